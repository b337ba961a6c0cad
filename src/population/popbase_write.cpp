// The data block writer of a sample: the SampleName, SampleSize and
// SampleData lines of a project's samples section, as the block reader
// reads them back.
#include <cmath>
#include <iomanip>
#include <string>

#include "foundation/numfmt.h"
#include "population/popbase.h"

namespace {

constexpr int kNameWidth = 16;
constexpr int kCountWidth = 10;
constexpr int kLabelWidth = 30;
// The blanks before the second gene copy: the name and count fields.
constexpr int kSecondCopyIndent = kNameWidth + kCountWidth;

// A name right-aligned in its field; a longer name is written whole.
void write_name(std::ostream& os, const my_string& name, int width) {
    os << std::setw(width) << std::right << name.c_str();
}

} // namespace

std::ostream& operator<<(std::ostream& os, Population const& sample) {
    const bool genotypic = sample.sample_profile.GenotypicData != 0;
    os << "\t\tSampleName=\"" << sample.sample_name << "\"\n";
    // Genotypic data give the number of individuals, as the reader expects.
    const double size = genotypic ? sample.individual_gene_copies() / 2.0 : sample.sample_size;
    os << "\t\tSampleSize=" << fixed_text(std::trunc(size), 0) << "\n";
    os << "\t\tSampleData={\n";

    const TPhenDB& individuals = sample.sample_genotypes;
    if (genotypic && !individuals.IsEmpty()) {
        for (TPhenotype* individual : individuals) {
            write_name(os, individual->name(), kNameWidth);
            write_separated_fixed(os, individual->obs_count(), kCountWidth, 2);
            os << "\t" << individual->allele_text(0) << "\n";
            os << std::string(kSecondCopyIndent, ' ') << "\t" << individual->allele_text(1) << "\n";
        }
    } else if (individuals.IsEmpty()) {
        for (const PHaploDef* entry : sample.haplo_entries) {
            write_name(os, entry->name(), kNameWidth);
            write_separated_fixed(os, entry->count(), kCountWidth, 0);
            const HaploDef* def = entry->definition();
            if (def != nullptr && !def->allele_text().is_null()) {
                os << "\t" << def->allele_text();
            }
            os << "\n";
        }
    } else {
        // Individuals of haplotypic data: each gene copy becomes one line,
        // labelled by the sample name and a running number.
        const my_string stem = sample.sample_name.convert_blank_to_underline();
        int number = 0;
        for (TPhenotype* individual : individuals) {
            for (int copy = 0; copy < 2; ++copy) {
                const my_string& alleles = individual->allele_text(copy);
                if (alleles.is_null()) {
                    continue;
                }
                ++number;
                my_string label(stem);
                label += "_";
                label += my_string(std::to_string(number).c_str());
                write_name(os, label, kLabelWidth);
                write_separated_fixed(os, individual->obs_count(), kCountWidth, 2);
                os << "\t" << alleles << "\n";
            }
        }
    }
    os << "\t\t}\n";
    return os;
}
