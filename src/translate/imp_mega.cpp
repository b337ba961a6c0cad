// MEGA input: "#mega", a title line, free comment lines, then sequences, each
// line "#name sequence", in one block or in interleaved blocks, and optionally
// the lower triangle of a distance matrix between the sequences.
#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "samples/sample.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"
#include "translate/imp_write.h"

namespace {

bool begins_with_hash(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

// Sequence text without blanks and without its double-quoted comments.
std::string sequence_text(const std::string& text) {
    std::string kept;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && !imp_text::is_blank(c)) {
            kept += c;
        }
    }
    return kept;
}

// The matrix row of a haplotype: the row labelled with its name, else the
// row the project gave its definition; -1 when neither is a row.
int matrix_row(const DistMat& matrix, const imp_write::Sequence& s) {
    const my_string* labels = matrix.get_labels();
    const int held = labels == nullptr ? 0 : std::min(matrix.nb_labels_held(), matrix.dimension());
    for (int row = 0; row < held; ++row) {
        if (s.name == labels[row].c_str()) {
            return row;
        }
    }
    return s.matrix_index >= 0 && s.matrix_index < matrix.dimension() ? s.matrix_index : -1;
}

// A haplotype of which copies were left out, and how many.
struct CopiesLeftOut {
    std::string name;
    int copies = 0;
};

// Takes out of the sequences of a MEGA file that holds a distance matrix the
// copies of a haplotype missing at every site to which the matrix gives no
// row (a run leaves such a haplotype out, so that a matrix may lack it): the
// file's matrix holds a row for each sequence. The haplotypes taken out, in
// the order of the file.
std::vector<CopiesLeftOut> take_out_rowless_missing(const DistMat& matrix,
                                                    std::vector<imp_write::Sequence>& sequences) {
    std::vector<CopiesLeftOut> taken;
    const auto rowless_missing = [&](const imp_write::Sequence& s) {
        if (!imp_write::missing_throughout(s) || matrix_row(matrix, s) >= 0) {
            return false;
        }
        if (taken.empty() || taken.back().name != s.name) {
            taken.push_back({s.name, 0});
        }
        ++taken.back().copies;
        return true;
    };
    sequences.erase(std::remove_if(sequences.begin(), sequences.end(), rowless_missing),
                    sequences.end());
    return taken;
}

// Why MEGA would not give the sequences back as they are written: in a
// sequence of MEGA a double quote opens a comment, and "." stands for the
// character of the first sequence at its site. The first allele that would
// not come back is named, with its sequence; empty when every one does.
std::string unreadable_allele(const std::vector<imp_write::Sequence>& sequences) {
    const std::string first =
        sequences.empty() ? std::string() : imp_text::remove_blanks(sequences[0].text);
    for (std::size_t j = 0; j < sequences.size(); ++j) {
        const std::string text = imp_text::remove_blanks(sequences[j].text);
        const std::string of = " of \"" + sequences[j].name + "\"";
        for (std::size_t site = 0; site < text.size(); ++site) {
            const std::string at = " at site " + std::to_string(site + 1);
            if (text[site] == '"') {
                return "MEGA takes the text between double quotes in a sequence for a comment, "
                       "and the sequence" +
                       of + " holds the allele \"" + at;
            }
            if (j > 0 && text[site] == '.' && site < first.size() && first[site] != '.') {
                return "MEGA reads \".\" in a sequence as the first sequence's character at its "
                       "site, and the sequence" +
                       of + " holds the allele \".\"" + at + ", where the first sequence (of \"" +
                       sequences[0].name + "\") holds \"" + first[site] + "\"";
            }
        }
    }
    return std::string();
}

} // namespace

int imp_exp::read_mega() {
    std::vector<std::string> lines;
    if (out == nullptr || !read_input_lines(lines)) {
        return 0;
    }
    std::ostream& os = *out;
    const std::size_t n = lines.size();

    os << "# A data file tranlated from " << (n > 0 ? lines[0] : std::string()) << std::endl;
    os << "[Profile]" << std::endl;
    const std::string title = n > 1 && lines[1].size() > 5 ? lines[1].substr(5) : std::string();
    os << "\t Title= \" " << imp_text::quoted_text(title) << " \"" << std::endl;
    std::size_t next = 2;
    for (; next < n && !begins_with_hash(lines[next]); ++next) {
        if (!lines[next].empty()) {
            os << "#" << lines[next] << std::endl;
        }
    }

    // Sequences, joined by name across interleaved blocks. A blank line may
    // separate blocks; a blank line followed by anything but a sequence line
    // ends them, and that line is the first candidate matrix row.
    std::vector<std::string> names;
    std::vector<std::string> sequences;
    std::unordered_map<std::string, std::size_t> position_of_name;
    std::size_t current = 0;
    std::size_t end_of_sequences = n;
    while (next < n) {
        if (stopped()) {
            return 0;
        }
        const std::string& line = lines[next];
        std::string text;
        if (begins_with_hash(line)) {
            std::size_t pos = 1;
            while (pos < line.size() && !imp_text::is_blank(line[pos])) {
                ++pos;
            }
            const std::string name = line.substr(1, pos - 1);
            text = line.substr(pos);
            const auto [found, added] = position_of_name.emplace(name, names.size());
            current = found->second;
            if (added) {
                names.push_back(name);
                sequences.emplace_back();
            }
        } else {
            text = line;
        }
        sequences[current] += sequence_text(text);
        ++next;
        if (next < n && is_line_blank(lines[next])) {
            ++next;
            if (next < n && !begins_with_hash(lines[next])) {
                end_of_sequences = next;
                break;
            }
        }
    }
    // "." stands for the first sequence's character at the same site.
    for (std::size_t j = 1; j < sequences.size(); ++j) {
        std::string& s = sequences[j];
        for (std::size_t site = 0; site < s.size() && site < sequences[0].size(); ++site) {
            if (s[site] == '.') {
                s[site] = sequences[0][site];
            }
        }
    }

    int nb_written = 0;
    for (const std::string& s : sequences) {
        if (!imp_text::cut_in_data_line(s)) {
            ++nb_written;
        }
    }
    os << "\t NbSamples=1\n"
       << "\t GenotypicData=0\n"
       << "\t DataType=STANDARD\n"
       << "\t MissingData=\"?\"\n"
       << "\t LocusSeparator=NONE\n\n"
       << "[Data]\n"
       << "\t [[Samples]]\n"
       << "\t\t SampleName=\"Population1\"\n"
       << "\t\t SampleSize=" << nb_written << std::endl
       << "\t\t SampleData={\n";
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (stopped()) {
            return 0;
        }
        // A sequence that holds "#" or "}", which no data line holds, is
        // not data.
        const char* lead = imp_text::cut_in_data_line(sequences[j]) ? "# " : "";
        os << lead << imp_text::data_token(names[j]) << " 1 " << sequences[j] << "\n";
    }
    os << "       }\n" << std::endl;

    std::vector<std::string> rows;
    bool foreign_rows = false;
    for (std::size_t k = end_of_sequences; k < n; ++k) {
        if (!is_line_blank(lines[k])) {
            rows.push_back(lines[k]);
            foreign_rows = foreign_rows || imp_text::holds_project_syntax(lines[k]);
        }
    }
    if (foreign_rows) {
        os << "# The lines after the sequences hold text that is not a distance matrix:"
           << std::endl;
        for (const std::string& row : rows) {
            os << "#" << row << std::endl;
        }
    } else if (!rows.empty()) {
        os << "\t\t[[DistanceMatrix]] " << std::endl;
        os << "\t\t     MatrixName=\"Generic Distmat\"" << std::endl;
        os << "\t\t     MatrixSize=" << names.size() << std::endl;
        os << "\t\t     LabelPosition=LINE " << std::endl;
        os << "\t\t     MatrixData={ " << std::endl;
        for (const std::string& name : names) {
            os << imp_text::data_token(name) << " ";
        }
        os << std::endl << "0.0" << std::endl;
        for (const std::string& row : rows) {
            os << row << " 0.0" << std::endl;
        }
        os << "}" << std::endl;
    }
    if (names.empty()) {
        refuse("The MEGA file holds no sequence: after the line #mega and the title line, each "
               "sequence stands on a line that begins with # and its name, so nothing is read");
        return 0;
    }
    return 1;
}

int imp_exp::write_mega(const ExportParts& parts) {
    if (out == nullptr) {
        return 0;
    }
    std::vector<imp_write::Sequence> sequences;
    if (!imp_write::sequences_to_write(parts,
                                       {"MEGA", imp_write::UniqueNames::kAnyWidth,
                                        parts.matrix != nullptr && parts.matrix->dimension() > 0},
                                       output_file_name, sequences)) {
        return 0;
    }
    // The distance matrix, a row per sequence written (copies of one
    // haplotype at distance 0); gene copies of individuals have no row.
    const DistMat* matrix = parts.matrix;
    const bool with_matrix = matrix != nullptr && matrix->dimension() > 0 && parts.genotypic == 0;
    const std::vector<CopiesLeftOut> taken =
        with_matrix ? take_out_rowless_missing(*matrix, sequences) : std::vector<CopiesLeftOut>();
    if (const std::string refusal = unreadable_allele(sequences); !refusal.empty()) {
        imp_write::log_refusal(output_file_name, refusal.c_str());
        return 0;
    }
    for (const CopiesLeftOut& h : taken) {
        const std::string matrix_name = matrix->matrix_name.c_str();
        leave_out("the haplotype \"" + h.name + "\" (" + std::to_string(h.copies) +
                  (h.copies == 1 ? " gene copy" : " gene copies") +
                  "), missing at every site: the distance matrix" +
                  (matrix_name.empty() ? std::string() : " \"" + matrix_name + "\"") +
                  " gives it no row, and a MEGA file's matrix holds a row for each sequence");
    }
    std::ostream& os = *out;
    os << "#mega" << std::endl;
    os << "TITLE:" << parts.title << std::endl;
    os << std::endl;
    // Every name once: readers of the format join the lines of a repeated
    // name as blocks of one sequence.
    imp_write::UniqueNames names(imp_write::UniqueNames::kAnyWidth);
    for (const imp_write::Sequence& s : sequences) {
        if (imp_write::stopped(parts)) {
            return 0;
        }
        os << "#" << names.name(s.name + s.tag) << "  " << s.text << std::endl;
    }
    os << "\n\n";
    if (!with_matrix) {
        return 1;
    }
    std::vector<int> rows;
    rows.reserve(sequences.size());
    for (const imp_write::Sequence& s : sequences) {
        rows.push_back(matrix_row(*matrix, s));
        if (rows.back() < 0) {
            engine_log() << "\t\tThe haplotype \"" << s.name
                         << "\" has no row in the distance matrix: no matrix was written."
                         << std::endl;
            return 1;
        }
    }
    os << std::fixed << std::setprecision(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (imp_write::stopped(parts)) {
            return 0;
        }
        for (std::size_t j = 0; j < i; ++j) {
            os << std::setw(5) << (rows[i] == rows[j] ? 0.0 : (*matrix)(rows[i], rows[j])) << "  ";
        }
        os << std::endl;
    }
    return 1;
}
