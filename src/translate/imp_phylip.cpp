// PHYLIP input: a header with the number of taxa and of characters, then the
// taxa, each a 10-character name and its sequence, either sequential (each
// sequence whole, possibly wrapped over several lines) or interleaved (blocks
// of one line per taxon, names in the first block only). Blanks inside
// sequences and blank lines carry nothing.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "foundation/public.h"
#include "samples/sample.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"
#include "translate/imp_write.h"

namespace {

constexpr std::size_t kNameWidth = 10;

struct Taxon {
    std::string name;
    std::string sequence;
    bool operator==(const Taxon&) const = default;
};

// The name field: the first 10 bytes of the line, and the rest of a letter
// beyond ASCII that they cut (no character is a site).
Taxon named_line(const std::string& line) {
    Taxon t;
    std::size_t width = kNameWidth;
    while (width < line.size() && (static_cast<unsigned char>(line[width]) & 0xC0) == 0x80) {
        ++width;
    }
    t.name = line.substr(0, width);
    if (line.size() > width) {
        t.sequence = imp_text::remove_blanks(line.substr(width));
    }
    return t;
}

// Each taxon's sequence runs on until it holds the declared number of characters.
bool read_sequential(const std::vector<std::string>& data, int nb_taxa, std::size_t nb_chars,
                     std::vector<Taxon>& taxa) {
    taxa.clear();
    std::size_t k = 0;
    for (int t = 0; t < nb_taxa; ++t) {
        if (k >= data.size()) {
            return false;
        }
        Taxon taxon = named_line(data[k++]);
        while (taxon.sequence.size() < nb_chars && k < data.size()) {
            taxon.sequence += imp_text::remove_blanks(data[k++]);
        }
        if (taxon.sequence.size() != nb_chars) {
            return false;
        }
        taxa.push_back(taxon);
    }
    return k == data.size();
}

// Line k belongs to taxon k modulo the number of taxa; names stand in the first block.
bool read_interleaved(const std::vector<std::string>& data, int nb_taxa, std::size_t nb_chars,
                      std::vector<Taxon>& taxa) {
    taxa.clear();
    const std::size_t block = static_cast<std::size_t>(nb_taxa);
    if (block == 0 || data.empty() || data.size() % block != 0) {
        return false;
    }
    for (std::size_t k = 0; k < block; ++k) {
        taxa.push_back(named_line(data[k]));
    }
    for (std::size_t k = block; k < data.size(); ++k) {
        taxa[k % block].sequence += imp_text::remove_blanks(data[k]);
    }
    for (const Taxon& t : taxa) {
        if (t.sequence.size() != nb_chars) {
            return false;
        }
    }
    return true;
}

} // namespace

int imp_exp::read_phylip() {
    std::vector<std::string> lines;
    if (out == nullptr || !read_input_lines(lines)) {
        return 0;
    }
    std::ostream& os = *out;

    std::size_t next = 0;
    while (next < lines.size() && is_line_blank(lines[next])) {
        ++next;
    }
    int nb_taxa = 0;
    int nb_chars = 0;
    if (next < lines.size()) {
        const std::vector<std::string> fields = imp_text::split_fields(lines[next++]);
        nb_taxa = fields.empty() ? 0 : my_atoi(fields[0].c_str());
        nb_chars = fields.size() < 2 ? 0 : my_atoi(fields[1].c_str());
    }
    std::vector<std::string> data;
    for (; next < lines.size(); ++next) {
        if (stopped()) {
            return 0;
        }
        if (!is_line_blank(lines[next])) {
            data.push_back(lines[next]);
        }
    }

    std::vector<Taxon> sequential;
    std::vector<Taxon> interleaved;
    bool fits_sequential = false;
    bool fits_interleaved = false;
    if (nb_taxa > 0 && nb_chars > 0) {
        const std::size_t chars = static_cast<std::size_t>(nb_chars);
        fits_sequential = read_sequential(data, nb_taxa, chars, sequential);
        fits_interleaved = read_interleaved(data, nb_taxa, chars, interleaved);
    }
    if (nb_taxa <= 0 || nb_chars <= 0) {
        refuse("The first line of a PHYLIP file gives the number of taxa and the number of "
               "characters of each sequence, two numbers above 0: this file gives " +
               std::to_string(nb_taxa) + " taxa of " + std::to_string(nb_chars) +
               " characters, so it is not read");
        return 0;
    }
    if (fits_sequential && fits_interleaved && !(sequential == interleaved)) {
        refuse("The PHYLIP data fit both the sequential and the interleaved layout, with "
               "different sequences: the file is not read");
        return 0;
    }
    if (!fits_sequential && !fits_interleaved) {
        refuse("The PHYLIP data fit neither the sequential nor the interleaved layout of " +
               std::to_string(nb_taxa) + " taxa with " + std::to_string(nb_chars) +
               " characters each (blanks not counted): the file is not read. Each name takes "
               "exactly the first 10 characters of its line, padded with blanks, and the "
               "sequence follows: a file whose names are padded to fewer than 10 characters "
               "(as R's ape::write.dna writes them) fits neither layout. Pad every name to 10 "
               "characters, or check the two numbers of the first line");
        return 0;
    }
    const std::vector<Taxon>& taxa = fits_sequential ? sequential : interleaved;

    int nb_written = 0;
    for (const Taxon& t : taxa) {
        if (!imp_text::cut_in_data_line(t.sequence)) {
            ++nb_written;
        }
    }
    os << "[Profile]" << std::endl;
    os << "\t Title=\"File translated from  PHYLIP\"\n"
       << "\t NbSamples=1\n"
       << "\t GenotypicData=0\n"
       << "\t MissingData=\"?\"\n"
       << "\t DataType=STANDARD\n"
       << "\t LocusSeparator=NONE\n"
       << std::endl
       << "[Data]\n"
       << "\t [[Samples]]\n"
       << "\t\t SampleName= \"Population1\"\n"
       << "\t\t SampleSize= " << nb_written << "\n"
       << "\t\t SampleData={\n";
    for (const Taxon& t : taxa) {
        if (stopped()) {
            return 0;
        }
        // A sequence that holds "#" or "}", which no data line holds, is
        // not data.
        const char* lead = imp_text::cut_in_data_line(t.sequence) ? "# " : "";
        os << lead << imp_text::data_token(t.name) << " 1 " << t.sequence << std::endl;
    }
    os << "}" << std::endl;
    return 1;
}

int imp_exp::write_phylip(const ExportParts& parts) {
    if (out == nullptr) {
        return 0;
    }
    std::vector<imp_write::Sequence> sequences;
    if (!imp_write::sequences_to_write(parts, {"PHYLIP", kNameWidth - 1, false}, output_file_name,
                                       sequences)) {
        return 0;
    }
    std::ostream& os = *out;
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    const int nb_loci = nb_samples == 0 ? 0 : parts.alleles->nb_loci();
    os << sequences.size() << "     " << nb_loci << std::endl;
    // The name field: the name cut to 6 characters and the copy tag, unique
    // within its first 9 bytes, so that a blank always parts it from the
    // sequence (as the relaxed form of the format wants), padded to 10
    // characters. A letter beyond ASCII is one character of two to four
    // bytes: a reader that counts the field in bytes (PHYLIP's programs,
    // this translator) finds the whole name and blanks in its first 10
    // bytes, one that counts characters (Biopython) the name and blanks in
    // its 10 characters, and both read the same sequence after them.
    // The name gives way to the tag where its letters beyond ASCII would
    // take the 9 bytes (ASCII names keep their 6 characters).
    imp_write::UniqueNames names(kNameWidth - 1);
    for (const imp_write::Sequence& s : sequences) {
        if (imp_write::stopped(parts)) {
            return 0;
        }
        const std::size_t room = kNameWidth - 1 - std::min(kNameWidth - 1, s.tag.size());
        std::string field = names.name(
            imp_text::whole_characters(s.name, std::max<std::size_t>(room, 6), 6) + s.tag);
        field.append(kNameWidth - imp_text::character_count(field), ' ');
        os << field << s.text << std::endl;
    }
    return 1;
}
