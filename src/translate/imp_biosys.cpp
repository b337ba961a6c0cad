// BIOSYS input: a title, a header line of KEY=value pairs (NOTU populations,
// NLOC loci), a locus listing closed by "STEP DATA", the data type (DATYP 1:
// one record per individual; 2: genotype counts per locus; 3: genotype
// frequencies per locus), a Fortran-style format line that lays out the
// records, then the populations, each closed by "NEXT" (the last by "END;").
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datamodel/alldb.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "samples/sample.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"
#include "translate/imp_write.h"

namespace {

constexpr std::size_t kHeaderWindow = 100; // NOTU and NLOC stand in the first 100 characters
constexpr int kMaxFormatLines = 9;
// The most loci one format line may lay out: each locus adds at least two
// characters to a data line of the project, whose lines hold fewer than
// MY_STRING_MAX_LENGTH.
constexpr int kMaxLociPerFormatLine = MY_STRING_MAX_LENGTH / 2;
// The most genotypes that the counts or frequencies of data types 2 and 3
// may build into individuals of one population (individuals times loci):
// each becomes text of the temporary project.
constexpr double kMaxBuiltGenotypes = 1e7;
// The most characters those genotypes may make of one population (an allele
// name may be as long as a line): a few digits of a count never make the
// temporary project gigabytes long.
constexpr double kMaxBuiltCharacters = 2e8;

// A cursor over one line of a format with its blanks removed; the line must
// outlive the cursor.
class FormatReader {
  public:
    explicit FormatReader(std::string_view text) : text_(text) {}
    bool take(const char* expected) {
        const std::string_view e(expected);
        const std::string_view rest = pos_ < text_.size() ? text_.substr(pos_) : std::string_view();
        if (!rest.starts_with(e)) {
            return false;
        }
        pos_ += e.size();
        return true;
    }
    // The decimal number that runs up to the delimiter (the delimiter consumed).
    bool number_to(char delimiter, int& value) {
        const std::size_t end = text_.find(delimiter, pos_);
        if (end == std::string::npos || end == pos_ ||
            text_.find_first_not_of("0123456789", pos_) < end) {
            return false;
        }
        value = my_atoi(std::string(text_.substr(pos_, end - pos_)).c_str());
        pos_ = end + 1;
        return true;
    }
    // A width after its letter (I or F): digits, then anything up to ')'.
    bool width_to_close(int& value) {
        if (pos_ >= text_.size()) {
            return false;
        }
        ++pos_;
        const std::size_t end = text_.find(')', pos_);
        const std::size_t digits = text_.find_first_not_of("0123456789", pos_);
        if (end == std::string::npos || digits == pos_) {
            return false;
        }
        value = my_atoi(std::string(text_.substr(pos_, digits - pos_)).c_str());
        pos_ = end + 1;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The lines of a format: blanks removed, upper case, the leading "(" dropped,
// split at "/".
std::vector<std::string> format_lines(const std::string& format_line) {
    std::string text = imp_text::upper_case(imp_text::remove_blanks(format_line));
    if (!text.empty() && text[0] == '(') {
        text.erase(0, 1);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        std::string part = text.substr(start, slash == std::string::npos ? slash : slash - start);
        while (!part.empty() && part[0] == ',') {
            part.erase(0, 1);
        }
        parts.push_back(part);
        if (slash == std::string::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// One line's "c(sX,Aw1,Aw2" part; the counted formats go on with ",1X,Iw3".
bool read_items(FormatReader& r, imp_exp::BiosysLayout& layout, bool counted) {
    int c = 0;
    int s = 0;
    int w1 = 0;
    int w2 = 0;
    int w3 = 0;
    if (!r.number_to('(', c) || !r.number_to('X', s) || !r.take(",A") || !r.number_to(',', w1) ||
        !r.take("A")) {
        return false;
    }
    if (counted) {
        if (!r.number_to(',', w2) || !r.take("1X,") || !r.width_to_close(w3)) {
            return false;
        }
    } else if (!r.number_to(')', w2)) {
        return false;
    }
    if (c > kMaxLociPerFormatLine) {
        return false;
    }
    layout.loci.push_back(c);
    layout.skips.push_back(s);
    layout.width1.push_back(w1);
    layout.width2.push_back(w2);
    layout.width3.push_back(w3);
    return true;
}

int read_format(imp_exp::BiosysLayout& layout, const std::string& format_line, bool named,
                bool counted) {
    layout = imp_exp::BiosysLayout();
    const std::vector<std::string> parts = format_lines(format_line);
    bool ok = static_cast<int>(parts.size()) <= kMaxFormatLines;
    for (std::size_t k = 0; ok && k < parts.size(); ++k) {
        FormatReader r(parts[k]);
        if (k == 0) {
            ok = named ? r.take("A") && r.number_to(',', layout.name_width) &&
                             r.number_to('X', layout.blanks) && r.take(",")
                       : r.number_to('X', layout.blanks) && r.take(",");
        }
        ok = ok && read_items(r, layout, counted);
    }
    if (!ok) {
        layout = imp_exp::BiosysLayout();
        return 0;
    }
    return 1;
}

// The w characters from column col (fewer at the end of the line).
std::string field(const std::string& line, std::size_t col, int width) {
    if (col >= line.size() || width <= 0) {
        return std::string();
    }
    return line.substr(col, static_cast<std::size_t>(width));
}

// The missing-data character of the projects that the reader writes, which
// the writer writes for a gene copy of missing data whatever the character
// of the project it writes: so missing data comes back as missing data.
constexpr char kBiosysMissing = '?';

// An allele as one token of the project; a blank allele is missing data.
// Every character of a BIOSYS field is a character of the name or allele,
// as a reader of the format line's fixed columns takes it: a data line of
// the project holds it as it stands (quotes, "=" and brackets among them),
// but for "#" and "}".
std::string allele_token(const std::string& text) {
    const std::string a = imp_text::trim_blanks(text);
    return a.empty() ? std::string(1, kBiosysMissing) : imp_text::data_token(a);
}

bool is_keyword_line(const std::string& line, const char* keyword) {
    return imp_text::trim_blanks(line) == keyword;
}

// The next line of the input, empty at its end.
std::string take_line(const std::vector<std::string>& lines, std::size_t& next) {
    return next < lines.size() ? lines[next++] : std::string();
}

// The record of one individual (data type 1) or of one locus (2 and 3): one
// input line per format line.
std::vector<std::string> take_record(const std::vector<std::string>& lines, std::size_t& next,
                                     const imp_exp::BiosysLayout& layout) {
    std::vector<std::string> record;
    for (int k = 0; k < layout.lines(); ++k) {
        record.push_back(take_line(lines, next));
    }
    return record;
}

void write_as_comments(std::ostream& os, const std::vector<std::string>& record) {
    for (const std::string& line : record) {
        os << "#" << line << std::endl;
    }
}

// Fewer populations than the header announces refuse the input: the reason,
// or an empty text when every population is there.
std::string missing_populations(int done, int populations) {
    if (done >= populations) {
        return std::string();
    }
    return "The data hold " + std::to_string(done) + " of the " + std::to_string(populations) +
           " populations (NOTU)";
}

struct GenotypeItem {
    std::string first;
    std::string second;
    int count = 0;
};

// A frequency field: as written when it holds a decimal point, else its first
// character, a point, then the others (blanks read as 0).
double frequency(const std::string& text) {
    if (text.find('.') != std::string::npos) {
        return my_atof(text.c_str());
    }
    std::string digits = text.empty() ? std::string("0") : text;
    for (char& c : digits) {
        if (c == ' ') {
            c = '0';
        }
    }
    const std::string with_point = digits.substr(0, 1) + "." + digits.substr(1);
    return my_atof(with_point.c_str());
}

// How the genotype items of a locus record were read.
enum class LocusItems {
    DATA,          // the items, with their counts
    NOT_DATA,      // an allele holds "#" or "}", which no data line holds: the record is no data
    COUNT_REFUSED, // a count is negative or builds more genotypes than are held
};

// The genotype items of one locus record (at most `most` individuals each).
LocusItems read_items_of_locus(const std::vector<std::string>& record,
                               const imp_exp::BiosysLayout& layout, int data_type, int sample_size,
                               double most, std::vector<GenotypeItem>& items) {
    items.clear();
    for (int k = 0; k < layout.lines(); ++k) {
        const std::string& line = record[static_cast<std::size_t>(k)];
        const std::size_t index = static_cast<std::size_t>(k);
        std::size_t col = k == 0 ? static_cast<std::size_t>(layout.blanks) : 0;
        while (col < line.size()) {
            col += static_cast<std::size_t>(layout.skips[index]);
            const std::string a1 = field(line, col, layout.width1[index]);
            col += static_cast<std::size_t>(layout.width1[index]);
            const std::string a2 = field(line, col, layout.width2[index]);
            col += static_cast<std::size_t>(layout.width2[index]) + 1;
            // A width reads at most the rest of its line, however large it is
            // written in the format.
            const std::size_t rest = col < line.size() ? line.size() - col : 0;
            const std::size_t w3 =
                std::min(static_cast<std::size_t>(std::max(layout.width3[index], 0)), rest);
            std::string value = field(line, col, static_cast<int>(w3));
            value.resize(w3, ' ');
            col += w3;
            if (imp_text::cut_in_data_line(a1) || imp_text::cut_in_data_line(a2)) {
                return LocusItems::NOT_DATA;
            }
            const double count = data_type == 2 ? static_cast<double>(my_atoi(value.c_str()))
                                                : std::floor(frequency(value) * sample_size + 0.5);
            if (!(count >= 0.0 && count <= most)) {
                return LocusItems::COUNT_REFUSED;
            }
            items.push_back({allele_token(a1), allele_token(a2), static_cast<int>(count)});
        }
    }
    return LocusItems::DATA;
}

} // namespace

int imp_exp::read_format1(BiosysLayout& layout, const std::string& format_line) {
    return read_format(layout, format_line, true, false);
}

int imp_exp::read_format2(BiosysLayout& layout, const std::string& format_line) {
    return read_format(layout, format_line, false, true);
}

int imp_exp::read_format3(BiosysLayout& layout, const std::string& format_line) {
    return read_format(layout, format_line, false, true);
}

int imp_exp::read_biosys() {
    std::vector<std::string> lines;
    if (out == nullptr || !read_input_lines(lines)) {
        return 0;
    }
    std::ostream& os = *out;
    int result = 1;

    std::size_t next = 0;
    while (next < lines.size() && lines[next].empty()) {
        ++next;
    }
    const std::string title = take_line(lines, next);
    const std::string header = take_line(lines, next).substr(0, kHeaderWindow);
    int nb_pops = 0;
    int nb_loci = 0;
    bool has_notu = false;
    bool has_nloc = false;
    for (std::size_t pos = 0; pos < header.size();) {
        const std::size_t equal = header.find('=', pos);
        if (equal == std::string::npos) {
            break;
        }
        const std::string key = header.substr(pos, equal - pos);
        const std::size_t comma = header.find(',', equal);
        const std::string value =
            header.substr(equal + 1, comma == std::string::npos ? comma : comma - equal - 1);
        if (key == "NOTU") {
            nb_pops = my_atoi(value.c_str());
            has_notu = true;
        } else if (key == "NLOC") {
            nb_loci = my_atoi(value.c_str());
            has_nloc = true;
        }
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
        if (pos < header.size() && imp_text::is_blank(header[pos])) {
            ++pos;
        }
    }

    os << "[Profile]" << std::endl;
    os << "\t Title= \" " << imp_text::quoted_text(title) << " \"" << std::endl;
    os << "\t NbSamples=" << nb_pops << "\n"
       << "\t GenotypicData=1\n"
       << "\t GameticPhase=0\n"
       << "\t DataType=STANDARD\n"
       << "\t MissingData=\"" << kBiosysMissing << "\"\n"
       << "\t LocusSeparator=WHITESPACE\n\n";
    if (!has_notu) {
        refuse("The header line gives no NOTU (number of populations): taken as 0");
        result = 0;
    }
    if (!has_nloc) {
        refuse("The header line gives no NLOC (number of loci): taken as 0");
        result = 0;
    }

    os << "#The locus listing of Mega has been commented out" << std::endl;
    while (next < lines.size()) {
        const bool last = imp_text::upper_case(lines[next]).find("STEP DATA") != std::string::npos;
        os << "#" << lines[next++] << std::endl;
        if (last) {
            break;
        }
    }
    os << "#" << std::endl << "#" << std::endl;

    const std::string type_line = take_line(lines, next);
    const int data_type = type_line.rfind("DATYP=", 0) == 0 ? my_atoi(type_line.c_str() + 6) : 0;
    if (data_type < 1 || data_type > 3) {
        refuse("No data type 1, 2 or 3 is given at the start of the line after the locus "
               "listing (\"DATYP=\"): no data were read");
        return 0;
    }
    const std::string format_line = take_line(lines, next);
    BiosysLayout layout;
    const int parsed = data_type == 1   ? read_format1(layout, format_line)
                       : data_type == 2 ? read_format2(layout, format_line)
                                        : read_format3(layout, format_line);
    if (parsed == 0) {
        os << " ***** ERROR *****" << std::endl;
        refuse("The format line could not be read, so the data have no layout: no data were "
               "read");
        return 0;
    }

    os << "#Number of lines=" << layout.lines() << std::endl;
    if (data_type == 1) {
        os << "#Name field has length " << layout.name_width << " followed by " << layout.blanks
           << " blanks" << std::endl;
    } else {
        os << (data_type == 2 ? "#Name field has length " : "#Name field has lenght ") << 0
           << " then " << layout.blanks << " blanks" << std::endl;
    }
    os << (data_type == 1 ? "#There are " : "#We have ") << nb_loci << " loci, " << std::endl;
    int listed_loci = 0;
    for (int k = 0; k < layout.lines(); ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        listed_loci += layout.loci[i];
        os << "#\tformat of line number " << k << " : " << layout.loci[i] << " loci, "
           << "(" << layout.skips[i] << "X, A" << layout.width1[i] << ", A" << layout.width2[i];
        if (data_type != 1) {
            os << ", 1X, I" << layout.width3[i];
        }
        os << ")" << std::endl;
    }
    static const char* const kCompatible[] = {
        "#The given number of loci is compatible with the actual number of loci",
        "#Nb of Loci is compatible", "#Nb of Loci are compatible"};
    static const char* const kIncompatible[] = {
        "#!!!#The given number of loci is not compatible with the actual number of loci!!!",
        "#!!!!Nb of Loci is not compatible!!!", "#!!!!Nb of Loci are not compatible!!!"};
    const std::size_t t = static_cast<std::size_t>(data_type - 1);
    os << (listed_loci == nb_loci ? kCompatible[t] : kIncompatible[t]) << std::endl;
    os << std::endl << std::endl << "[Data]" << std::endl << "\t [[Samples]]" << std::endl;

    if (data_type == 1) {
        write_biosys_records(lines, next, layout, nb_pops, result);
    } else {
        write_biosys_counts(lines, next, layout, data_type, nb_pops, nb_loci, result);
    }
    return result;
}

// Data type 1: per population its name line, then one record per individual
// up to "NEXT" (or "END;", which also ends the data).
void imp_exp::write_biosys_records(const std::vector<std::string>& lines, std::size_t& next,
                                   const BiosysLayout& layout, int populations, int& result) {
    std::ostream& os = *out;
    const std::size_t name_width = static_cast<std::size_t>(layout.name_width);
    int done = 0;
    bool data_ended = false;
    while (done < populations && !data_ended && next < lines.size()) {
        const std::string pop_name = take_line(lines, next);
        os << "\t\t SampleName=\"" << imp_text::quoted_text(pop_name) << "\"" << std::endl;
        os << "\t\t SampleSize= 100"
           << "  #Wrong on purpose,  but it does not matter here " << std::endl;
        os << "\t\t SampleData={" << std::endl;
        bool closed = false;
        while (!closed && next < lines.size()) {
            if (stopped()) {
                return;
            }
            const std::string& line = lines[next];
            if (is_keyword_line(line, "NEXT") || is_keyword_line(line, "END;")) {
                data_ended = is_keyword_line(line, "END;");
                closed = true;
                ++next;
                continue;
            }
            if (is_line_blank(line)) {
                ++next;
                continue;
            }
            const std::vector<std::string> record = take_record(lines, next, layout);
            std::string first_copy;
            std::string second_copy;
            bool foreign = false;
            for (int k = 0; k < layout.lines(); ++k) {
                const std::size_t i = static_cast<std::size_t>(k);
                const std::string& text = record[i];
                std::size_t col = k == 0 ? name_width + static_cast<std::size_t>(layout.blanks) : 0;
                for (int locus = 0; locus < layout.loci[i]; ++locus) {
                    col += static_cast<std::size_t>(layout.skips[i]);
                    const std::string a1 = field(text, col, layout.width1[i]);
                    col += static_cast<std::size_t>(layout.width1[i]);
                    const std::string a2 = field(text, col, layout.width2[i]);
                    col += static_cast<std::size_t>(layout.width2[i]);
                    foreign =
                        foreign || imp_text::cut_in_data_line(a1) || imp_text::cut_in_data_line(a2);
                    first_copy += allele_token(a1) + " ";
                    second_copy += allele_token(a2) + " ";
                }
            }
            if (foreign) {
                write_as_comments(os, record);
                continue;
            }
            os << imp_text::data_token(record[0].substr(0, name_width)) << " 1 " << first_copy
               << std::endl;
            if (layout.width2[0] != 0) {
                os << "\t\t " << second_copy << std::endl;
            }
        }
        if (!closed) {
            refuse("The input ends inside population " + pop_name + ", before its \"NEXT\"");
            result = 0;
        }
        os << "}" << std::endl;
        ++done;
    }
    if (const std::string why = missing_populations(done, populations); !why.empty()) {
        refuse(why);
        result = 0;
    }
}

// Data types 2 and 3: per population its name line (and for type 3 its
// sample size), then per locus one record of genotype items with their
// counts or frequencies; individuals are built by stacking the genotypes of
// the successive loci in the order of the file.
void imp_exp::write_biosys_counts(const std::vector<std::string>& lines, std::size_t& next,
                                  const BiosysLayout& layout, int data_type, int populations,
                                  int nb_loci, int& result) {
    std::ostream& os = *out;
    int done = 0;
    while (done < populations && next < lines.size()) {
        std::string pop_name = take_line(lines, next);
        if (is_keyword_line(pop_name, "NEXT")) {
            pop_name = take_line(lines, next);
        }
        os << "\t\t SampleName=\"" << imp_text::quoted_text(pop_name) << "\"" << std::endl;
        int sample_size = 0;
        if (data_type == 3) {
            const std::string size_line = take_line(lines, next);
            sample_size = size_line.size() > 8 ? my_atoi(size_line.c_str() + 8) : 0;
        }

        std::vector<std::string> first_copies;
        std::vector<std::string> second_copies;
        std::vector<std::string> notes;
        const int loci = std::max(nb_loci, 1);
        // The individuals of the first locus, over all its items.
        const double most = kMaxBuiltGenotypes / loci;
        double individuals_counted = 0.0;
        double characters_built = 0.0;
        bool refused = false;
        for (int locus = 0; locus < loci && !refused; ++locus) {
            if (stopped()) {
                return;
            }
            if (next >= lines.size()) {
                // Fewer records than NLOC loci: the input is cut short.
                const std::string why = "The input ends before locus " + std::to_string(locus + 1) +
                                        " of population " + pop_name;
                notes.push_back("#" + why);
                note_refusal(why);
                result = 0;
                break;
            }
            const std::vector<std::string> record = take_record(lines, next, layout);
            std::vector<GenotypeItem> items;
            const LocusItems read =
                read_items_of_locus(record, layout, data_type, sample_size, most, items);
            double characters = 0.0;
            for (const GenotypeItem& item : items) {
                if (locus == 0) {
                    individuals_counted += item.count;
                }
                // Both copies of the genotype with their blanks.
                characters +=
                    item.count * static_cast<double>(item.first.size() + item.second.size() + 2);
            }
            characters_built += characters;
            const std::string place =
                "Population " + pop_name + ", locus " + std::to_string(locus + 1) + ": ";
            std::string refusal;
            if (read == LocusItems::COUNT_REFUSED || individuals_counted > most) {
                refusal = place + "a count is negative, or the counts give more than " +
                          std::to_string(static_cast<long>(most)) + " individuals of " +
                          std::to_string(loci) + " loci";
            } else if (characters_built > kMaxBuiltCharacters) {
                refusal = place + "the genotypes of the counts make more than " +
                          std::to_string(static_cast<long>(kMaxBuiltCharacters)) + " characters";
            }
            if (!refusal.empty()) {
                refusal += ", more than the translation holds: the input is refused";
                notes.push_back("#" + refusal);
                note_refusal(refusal);
                result = 0;
                refused = true;
                items.clear();
                first_copies.clear();
                second_copies.clear();
            } else if (read == LocusItems::NOT_DATA) {
                items.clear();
                for (const std::string& line : record) {
                    notes.push_back("#" + line);
                }
            }
            std::size_t placed = 0;
            long surplus = 0;
            for (const GenotypeItem& item : items) {
                const std::size_t count = static_cast<std::size_t>(item.count);
                if (locus == 0) {
                    first_copies.insert(first_copies.end(), count, item.first);
                    second_copies.insert(second_copies.end(), count, item.second);
                    continue;
                }
                const std::size_t taken = std::min(count, first_copies.size() - placed);
                for (std::size_t k = 0; k < taken; ++k, ++placed) {
                    first_copies[placed] += " " + item.first;
                    second_copies[placed] += " " + item.second;
                }
                surplus += static_cast<long>(count - taken);
            }
            if (surplus > 0) {
                notes.push_back("#Population " + pop_name + ", locus " + std::to_string(locus + 1) +
                                ": " + std::to_string(surplus) +
                                " genotypes beyond the individuals of the first locus were not "
                                "placed");
            }
            for (; locus > 0 && placed < first_copies.size(); ++placed) {
                first_copies[placed] += " ?";
                second_copies[placed] += " ?";
            }
        }

        for (const std::string& note : notes) {
            os << note << std::endl;
        }
        const std::size_t individuals = first_copies.size();
        os << "\t\t SampleSize=";
        if (data_type == 2) {
            os << individuals;
        } else {
            os << sample_size;
        }
        os << std::endl << "\t\t SampleData={" << std::endl;
        for (std::size_t i = 0; i < individuals; ++i) {
            if (stopped()) {
                return;
            }
            os << "ind" << i + 1 << "   1   " << first_copies[i] << std::endl;
            os << "      "
               << "       " << second_copies[i] << std::endl;
        }
        os << "}"
           << "\n\n";
        ++done;
    }
    if (const std::string why = missing_populations(done, populations); !why.empty()) {
        refuse(why);
        result = 0;
    }
}

namespace {

// The text padded with spaces to `width` characters and cut at `width`.
// The text in a field of `width` columns, which a BIOSYS format line counts
// in bytes: cut between whole characters (a letter beyond ASCII takes two to
// four bytes of UTF-8), padded with blanks.
std::string fixed_field(const std::string& text, std::size_t width) {
    std::string f = imp_text::whole_characters(text, width);
    f.resize(width, ' ');
    return f;
}

// The name of one individual's allele on gene copy `which` (0 or 1) at a
// locus, as the project holds it: the project's missing-data character
// beyond its own loci and for no allele.
std::string project_allele(const TPhenotype& individual, int locus, int which, char missing) {
    const TAllele* allele = locus >= individual.pheno_length() ? nullptr
                            : which == 0                       ? individual.pseudo_hapl0(locus)
                                                               : individual.pseudo_hapl1(locus);
    return allele == nullptr ? std::string(1, missing) : std::string(allele->name().c_str());
}

// That allele as the file writes it: missing data (the project's
// missing-data character, compared as a run compares the data) as "?".
std::string gene_copy(const TPhenotype& individual, int locus, int which,
                      const ExportParts& parts) {
    const std::string a = project_allele(individual, locus, which, parts.missing);
    return a.size() == 1 && parts.is_missing(a[0]) ? std::string(1, kBiosysMissing) : a;
}

// What the head of the file says of the genotypes written: the width of the
// longest allele name, so that no allele is cut, and the largest number of
// alleles of a locus (the missing-data character is no allele). Both are
// taken over the alleles of the genotypes, not over the allele lists, whose
// first entry at every locus is the recessive-allele place holder. Beside
// them, an allele named as the missing data that the file writes (a project
// whose own missing-data character is another may hold one), which would
// come back as missing data: empty when there is none.
struct AlleleSummary {
    std::size_t width = 1;
    std::size_t most = 0;
    std::string read_as_missing;
};
AlleleSummary summarise_alleles(const ExportParts& parts, int nb_samples, int nb_loci) {
    AlleleSummary summary;
    std::vector<std::set<std::string>> per_locus(static_cast<std::size_t>(nb_loci));
    const std::string missing(1, kBiosysMissing);
    for (int s = 0; s < nb_samples; ++s) {
        const Population& sample = *(*parts.samples)[s];
        for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
            const TPhenotype& individual = *sample.sample_genotypes[i];
            for (int locus = 0; locus < nb_loci; ++locus) {
                for (int which = 0; which < 2; ++which) {
                    const std::string a = gene_copy(individual, locus, which, parts);
                    summary.width = std::max(summary.width, a.size());
                    if (a != missing) {
                        per_locus[static_cast<std::size_t>(locus)].insert(a);
                    } else if (project_allele(individual, locus, which, parts.missing) == missing &&
                               !parts.is_missing(kBiosysMissing) &&
                               summary.read_as_missing.empty()) {
                        summary.read_as_missing = std::string("the individual \"") +
                                                  individual.name().c_str() + "\" of sample \"" +
                                                  sample.pop_name().c_str() + "\"";
                    }
                }
            }
        }
    }
    for (const std::set<std::string>& alleles : per_locus) {
        summary.most = std::max(summary.most, alleles.size());
    }
    return summary;
}

} // namespace

// Genotypic data as data type 1: one record per individual, the name in 7
// columns, 3 blank columns, then per locus a blank and the two alleles, each
// in the width of the longest allele name written, a gene copy of missing
// data as "?". A project whose own missing-data character is another and
// that holds an allele "?" is refused: read back, it would be missing data.
int imp_exp::write_biosys(const ExportParts& parts) {
    if (out == nullptr || parts.alleles == nullptr) {
        return 0;
    }
    std::ostream& os = *out;
    if (parts.genotypic == 0) {
        imp_write::log_refusal(output_file_name, "BIOSYS holds only genotypic data");
        return 0;
    }
    const TAlleleDB& alleles = *parts.alleles;
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    const int nb_loci = nb_samples == 0 ? 0 : alleles.nb_loci();
    const AlleleSummary summary = summarise_alleles(parts, nb_samples, nb_loci);
    if (!summary.read_as_missing.empty()) {
        const std::string why = summary.read_as_missing + " holds the allele \"" + kBiosysMissing +
                                "\", which a BIOSYS file read back gives as missing data";
        imp_write::log_refusal(output_file_name, why.c_str());
        return 0;
    }
    const std::size_t width = summary.width;

    os << parts.title << std::endl;
    os << "NOTU=" << nb_samples << ", NLOC=" << nb_loci << ", NALL=" << summary.most << ", CRT;"
       << std::endl;
    os << "(" << nb_loci << "(1X,A7))" << std::endl;
    for (int locus = 0; locus < nb_loci; ++locus) {
        os << (locus <= 9 ? "LOCI0" : "LOCI") << locus << " ";
    }
    os << "\n\n";
    os << "STEP DATA:\n"
       << "DATYP=1,ALPHA" << std::endl;
    os << "(A7,3X," << nb_loci << "(1X,A" << width << ",A" << width << "))" << std::endl;
    for (int s = 0; s < nb_samples; ++s) {
        const Population& sample = *(*parts.samples)[s];
        os << std::setw(4) << s << fixed_field(sample.pop_name().c_str(), 16) << std::endl;
        for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
            const TPhenotype& individual = *sample.sample_genotypes[i];
            for (int copy = 0; copy < imp_write::whole_count(individual.obs_count()); ++copy) {
                if (imp_write::stopped(parts)) {
                    return 0;
                }
                os << fixed_field(individual.name().c_str(), 7) << "   ";
                for (int locus = 0; locus < nb_loci; ++locus) {
                    os << " " << fixed_field(gene_copy(individual, locus, 0, parts), width)
                       << fixed_field(gene_copy(individual, locus, 1, parts), width);
                }
                os << std::endl;
            }
        }
        os << "NEXT" << std::endl;
    }
    os << "END;" << std::endl;
    return 1;
}
