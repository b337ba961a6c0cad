// Haplotype frequencies of haplotypic data: the distinct haplotypes of a
// sample counted and listed with their frequencies and sampling s.d., and
// the allele frequencies of every locus, listed on demand and written to the
// allele-frequency batch line.
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

constexpr const char* HAPL_FREQ_PLACE = "PopGenetics::calc_hapl_dat_hapl_freq()";

// Distinct items (haplotype definitions or alleles) in order of discovery,
// each with its summed count; turned into relative frequencies by `relative`.
template <class Item> struct CountedItems {
    std::vector<const Item*> items;
    std::vector<double> counts;

    void add(const Item* item, double count, std::size_t found) {
        if (found < items.size()) {
            counts[found] += count;
        } else {
            items.push_back(item);
            counts.push_back(count);
        }
    }
    // The total of the counts; when it is above 0 the counts become
    // frequencies. Returns whether they did.
    bool relative() {
        double total = 0.0;
        for (const double c : counts) {
            total += c;
        }
        if (!(total > 0.0)) {
            return false;
        }
        for (double& c : counts) {
            c /= total;
        }
        return true;
    }
};

// The decimals of a frequency and its s.d. in the tables of haplotypes and
// alleles, whatever section wrote to the document before.
constexpr int kFrequencyDecimals = 6;

// One row of a frequency table: number, frequency and s.d., sqrt(f (1 -
// f)) / d with d the square root of n - 1 (at least 1); "N.A." for the s.d.
// of a sample of one gene copy, where it is 0/0. The row leaves the
// document's precision as it found it.
void write_frequency_row(std::ostream& os, int number, double f, double d, bool one_copy) {
    set_fixed_point(os);
    const std::streamsize kept = os.precision(kFrequencyDecimals);
    os << column(number, 5) << column(f, 10);
    if (one_copy) {
        os << std::setw(10) << NOT_AVAILABLE;
    } else {
        os << column(std::sqrt(f * (1.0 - f)) / d, 10);
    }
    os.precision(kept);
}

} // namespace

void PopGenetics::calc_hapl_dat_hapl_freq(settings& s) {
    std::ofstream discard;
    std::ostream& out = s.ofs() != nullptr ? static_cast<std::ostream&>(*s.ofs()) : discard;
    const TDataType type = sample_profile.DataType;
    const bool by_name = type == FREQUENCY;
    const int nb_loci = s.allele_db_ptr != nullptr ? s.allele_db_ptr->nb_loci() : num_loci();

    // Distinct haplotypes: by name for frequency data, else by the allele
    // objects at every locus.
    CountedItems<HaploDef> haplotypes;
    for (const PHaploDef* entry : haplo_entries) {
        const HaploDef* def = entry->definition();
        std::size_t found = 0;
        for (; found < haplotypes.items.size(); ++found) {
            const HaploDef* known = haplotypes.items[found];
            bool same = true;
            if (def == nullptr || known == nullptr) {
                same = def == known;
            } else if (by_name) {
                same = def->name() == known->name();
            } else {
                for (int l = 0; l < nb_loci && same; ++l) {
                    same = allele_of_definition(def, l) == allele_of_definition(known, l);
                }
            }
            if (same) {
                break;
            }
        }
        haplotypes.add(def, entry->count(), found);
    }
    if (!haplotypes.relative()) {
        E.report(ERROR, HAPL_FREQ_PLACE, MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_IS_ZERO);
        return;
    }
    const double below = sample_size - 1.0 > 1.0 ? std::sqrt(sample_size - 1.0) : 1.0;

    out << "\nHaplotype database content:\n" << std::endl;
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(5) << "No." << std::setw(10) << "Freq." << std::setw(10) << "s.d."
        << (by_name ? "    Ext ID:" : "    Haplotype:") << std::endl;
    for (std::size_t h = 0; h < haplotypes.items.size(); ++h) {
        write_frequency_row(out, static_cast<int>(h) + 1, haplotypes.counts[h], below,
                            one_gene_copy());
        const HaploDef* def = haplotypes.items[h];
        out << "    ";
        if (def != nullptr) {
            out << as_text(by_name ? def->name() : def->allele_text());
        }
        out << std::endl;
    }

    // The allele frequencies of each locus: on the page with
    // ComputeAllAllelesEM, and on the sample's line of the allele-frequency
    // batch file whenever its switch is on. Frequency data have no loci:
    // neither shows any, and the sample writes no line.
    std::ofstream* batch = _ALLELE_FREQS_ != 0 ? ofs_allele_freqs : nullptr;
    const bool shown = s.ComputeAllAllelesEM != 0;
    if (!shown && (batch == nullptr || type == FREQUENCY)) {
        return;
    }
    if (shown) {
        out << "\nAllele Data base content:\n" << std::endl;
        if (type == DNA) {
            out << "Site#\tStates\tState frequencies\n"
                << "=====\t======\t=================\n";
        }
    }
    // The line: the project, an empty cell, the sample, then each locus's
    // name and the frequencies of its alleles.
    std::ostringstream line;
    line << "\"" << s.get_project_file() << "\"\t\tSample \"" << sample_name << "\"";
    bool any_locus = false;
    for (int l = 0; l < nb_loci; ++l) {
        // Every entry's allele at the locus, missing-data alleles included.
        CountedItems<TAllele> alleles;
        for (const PHaploDef* entry : haplo_entries) {
            const TAllele* allele = allele_of_entry(*entry, l);
            std::size_t found = 0;
            while (found < alleles.items.size() && alleles.items[found] != allele) {
                ++found;
            }
            alleles.add(allele, entry->count(), found);
        }
        if (!alleles.relative()) {
            E.report(ERROR, HAPL_FREQ_PLACE, MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_IS_ZERO);
            return;
        }
        if (type == FREQUENCY) {
            continue;
        }
        any_locus = true;
        line << "\tLocus_" << l + 1;
        for (const double f : alleles.counts) {
            line << "\t" << f;
        }
        if (!shown) {
            continue;
        }
        const my_string missing(sample_profile.MissingData);
        const auto name_of = [&missing](const TAllele* a) -> const my_string& {
            return a != nullptr ? a->name() : missing;
        };
        if (type == DNA) {
            out.setf(std::ios::right, std::ios::adjustfield);
            out << std::setw(5) << l + 1 << "\t" << alleles.items.size() << "\t";
            set_fixed_point(out);
            out << std::setprecision(4);
            for (std::size_t a = 0; a < alleles.items.size(); ++a) {
                out << as_text(name_of(alleles.items[a])) << " : " << alleles.counts[a] << "\t";
            }
            out << "\n";
        } else {
            out << "\nAlleles for the locus " << l + 1 << ":\n" << std::endl;
            out.setf(std::ios::right, std::ios::adjustfield);
            out << std::setw(5) << "No." << std::setw(10) << "Freq." << std::setw(10) << "s.d."
                << "  Allele:" << std::endl;
            for (std::size_t a = 0; a < alleles.items.size(); ++a) {
                write_frequency_row(out, static_cast<int>(a) + 1, alleles.counts[a], below,
                                    one_gene_copy());
                out << "   " << as_text(name_of(alleles.items[a])) << std::endl;
            }
        }
    }
    if (batch != nullptr && any_locus) {
        *batch << line.str() << "\n";
    }
}
