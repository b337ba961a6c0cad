// GENEPOP input: a title line, the locus names up to the first separator line,
// then samples of individuals ("name, genotype tokens"), each sample opened by
// a separator line. GENEPOP output: the title, one "Locus_i" line per locus,
// then per sample "POP" and one line per individual with the allele codes
// (two per locus for genotypes, one for haplotypes: haploid GENEPOP).
#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "samples/sample.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"
#include "translate/imp_write.h"

namespace {

constexpr const char* kTokenSeparators = " \t,";

// A sample separator: a line without comma whose first word is POP in any case.
bool is_separator(const std::string& line) {
    if (line.find(',') != std::string::npos) {
        return false;
    }
    const std::vector<std::string> words = imp_text::split_fields(line);
    return !words.empty() && imp_text::upper_case(words[0]) == "POP";
}

// The text right-aligned in a field of 35 characters.
std::string in_label_field(const std::string& text) {
    constexpr std::size_t kWidth = 35;
    return text.size() < kWidth ? std::string(kWidth - text.size(), ' ') + text : text;
}

void write_codes(std::ostream& os, const std::vector<int>& codes) {
    for (int code : codes) {
        if (code == 0) {
            os << "? ";
        } else {
            os << code << " ";
        }
    }
}

// What the reader has seen of one sample of the file: where its POP line
// stands (counted from 1), how many individuals it wrote, and whether one
// of them holds a known allele.
struct SampleSeen {
    int number = 0;
    std::size_t pop_line = 0;
    int individuals = 0;
    bool known_allele = false;
};

// Why a run cannot read the sample: it holds no individual, or every allele
// of its individuals is missing (code 0), and a run leaves such individuals
// out and refuses a sample left without data. Empty when it holds data.
std::string sample_without_data(const SampleSeen& sample) {
    if (sample.known_allele) {
        return std::string();
    }
    const std::string head = "The sample " + std::to_string(sample.number) +
                             " of the GENEPOP file (Population" + std::to_string(sample.number) +
                             ", after the POP line on line " + std::to_string(sample.pop_line) +
                             ") ";
    if (sample.individuals == 0) {
        return head + "holds no individual, and a run refuses a sample without data";
    }
    return head + "holds no known allele: every allele code of its " +
           std::to_string(sample.individuals) +
           (sample.individuals == 1 ? " individual" : " individuals") +
           " is 0 (missing data), and a run leaves such individuals out and refuses the sample "
           "left without data";
}

void write_sample_head(std::ostream& os, int sample, const char* size_comment) {
    os << "\t\t SampleName= \"Population" << sample << "\"" << std::endl;
    os << "\t\t SampleSize=100" << size_comment << std::endl;
    os << "\t\t SampleData={" << std::endl;
}

} // namespace

int imp_exp::read_gen_pop() {
    std::vector<std::string> lines;
    if (out == nullptr || !read_input_lines(lines)) {
        return 0;
    }
    std::ostream& os = *out;
    const std::size_t n = lines.size();

    std::size_t next = 0;
    while (next < n && is_line_blank(lines[next])) {
        ++next;
    }
    std::string title;
    if (next < n) {
        title = lines[next++];
        is_line_blank_rm(title);
    }
    const std::size_t body = next;
    int nb_samples = 0;
    for (std::size_t k = body; k < n; ++k) {
        if (is_separator(lines[k])) {
            ++nb_samples;
        }
    }

    os << "[Profile]\n" << std::endl;
    os << "\t Title=\"" << imp_text::quoted_text(title) << "\"\n";
    os << "\t NbSamples=" << nb_samples << "\n";
    os << (genepop_genotypic != 0 ? "\t GenotypicData=1\n" : "\t GenotypicData=0\n");
    os << "\t GameticPhase=0\n"
       << "\t DataType=STANDARD\n"
       << "\t LocusSeparator=WHITESPACE\n"
       << "\t MissingData=\"?\"\n";
    os << "# The names of the loci taken from the GenePop file are listed below as comments"
       << std::endl;
    while (next < n && !is_separator(lines[next])) {
        os << "# " << lines[next] << "\n";
        ++next;
    }
    // Why a run could not read a sample, for each sample without data.
    std::vector<std::string> without_data;
    SampleSeen seen{1, next + 1};
    const auto close_sample = [&] {
        if (const std::string why = sample_without_data(seen); !why.empty()) {
            without_data.push_back(why);
        }
    };
    ++next; // the separator line
    os << std::endl << std::endl << "[Data]" << std::endl << "\t [[Samples]]" << std::endl;

    int sample = 1;
    int individual = 0;
    write_sample_head(os, sample, "  #Wrong on purpose,  but it does not matter here ");
    while (next < n) {
        if (stopped()) {
            return 0;
        }
        if (is_line_blank(lines[next])) {
            ++next;
            continue;
        }
        if (is_separator(lines[next])) {
            close_sample();
            seen = SampleSeen{sample + 1, next + 1};
            ++next;
            ++sample;
            // An individual of a genotypic project belongs to its sample, and
            // is numbered within it; a haploid individual is a haplotype, whose
            // name is the project's, so it is numbered through the file: the
            // labels that samples repeat (ind1 in each) or leave blank stay
            // haplotypes of names of their own.
            if (genepop_genotypic != 0) {
                individual = 0;
            }
            os << "     }\n" << std::endl;
            write_sample_head(os, sample, "  #Wrong on purpose, but it does not matter here");
            continue;
        }
        // One individual: its line and the continuation lines that follow it.
        ++individual;
        std::vector<std::size_t> source{next};
        const std::string& first = lines[next++];
        const std::size_t comma = first.find(',');
        const std::string name = first.substr(0, comma);
        std::vector<std::string> tokens;
        if (comma != std::string::npos) {
            tokens = imp_text::split_fields(first.substr(comma + 1), kTokenSeparators);
        }
        while (next < n) {
            if (is_line_blank(lines[next])) {
                ++next;
                continue;
            }
            if (lines[next].find(',') != std::string::npos || is_separator(lines[next])) {
                break;
            }
            source.push_back(next);
            for (const std::string& token :
                 imp_text::split_fields(lines[next++], kTokenSeparators)) {
                tokens.push_back(token);
            }
        }

        bool foreign = false;
        for (const std::string& token : tokens) {
            foreign = foreign || imp_text::holds_project_syntax(token);
        }
        if (foreign) {
            for (std::size_t k : source) {
                os << "# " << lines[k] << "\n";
            }
            continue;
        }

        std::vector<int> first_codes;
        std::vector<int> second_codes;
        for (const std::string& token : tokens) {
            int a = 0;
            int b = 0;
            if (token.size() == 4 || token.size() == 6) {
                const std::size_t half = token.size() / 2;
                a = my_atoi(token.substr(0, half).c_str());
                b = my_atoi(token.substr(half).c_str());
            } else if (genepop_genotypic == 0 && (token.size() == 2 || token.size() == 3)) {
                a = my_atoi(token.c_str());
            } else {
                os << "# error in definition of allele " << token << std::endl;
            }
            first_codes.push_back(a);
            second_codes.push_back(b);
        }

        // An individual without any locus is none that a run leaves out.
        ++seen.individuals;
        const auto known = [](int code) { return code != 0; };
        seen.known_allele = seen.known_allele || first_codes.empty() ||
                            std::any_of(first_codes.begin(), first_codes.end(), known) ||
                            (genepop_genotypic != 0 &&
                             std::any_of(second_codes.begin(), second_codes.end(), known));

        const std::string label =
            imp_text::data_token(name) + "_" + std::to_string(individual) + "   1  ";
        os << in_label_field(label);
        write_codes(os, first_codes);
        os << std::endl;
        if (genepop_genotypic != 0) {
            os << in_label_field(" ");
            write_codes(os, second_codes);
            os << std::endl;
        }
    }
    os << "     }\n" << std::endl;
    if (genepop_genotypic == 0 && nb_samples > 1) {
        engine_log() << "\t\tThe individuals of the haploid GENEPOP file are numbered through the "
                        "file, not within each sample: each is a haplotype of a name of its own, "
                        "also where samples give the same label or none."
                     << std::endl;
    }
    if (nb_samples == 0) {
        refuse("No line of the GENEPOP file is a sample separator (a line whose first word is "
               "POP, without a comma): a GENEPOP file holds a title line, the locus names, then "
               "each sample after a line POP, so no sample is read");
        return 0;
    }
    close_sample();
    if (!without_data.empty()) {
        for (const std::string& why : without_data) {
            refuse(why);
        }
        return 0;
    }
    return 1;
}

namespace {

// An allele code in `digits` digits, zeros in front.
void write_code(std::ostream& os, int code, int digits) {
    os << std::setw(digits) << std::setfill('0') << code << std::setfill(' ');
}

// Why GENEPOP cannot hold the names of the project: a line of GENEPOP ends
// its name at the first comma and reads the rest as allele codes, so the
// first haplotype or individual written (one of count 0 is not) whose name
// holds a comma is named; empty when none does.
std::string comma_refusal(const ExportParts& parts, int nb_samples) {
    for (int s = 0; s < nb_samples; ++s) {
        const Population& sample = *(*parts.samples)[s];
        std::vector<std::string> names;
        if (parts.genotypic == 0) {
            for (int h = 0; h < sample.haplo_entries.GetItemsInContainer(); ++h) {
                if (sample.haplo_entries[h]->count() > 0) {
                    names.emplace_back(sample.haplo_entries[h]->name().c_str());
                }
            }
        } else {
            for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
                const TPhenotype& individual = *sample.sample_genotypes[i];
                if (imp_write::whole_count(individual.obs_count()) > 0) {
                    names.emplace_back(individual.name().c_str());
                }
            }
        }
        for (const std::string& name : names) {
            if (name.find(',') != std::string::npos) {
                return std::string("GENEPOP ends a name at its first comma, and the ") +
                       (parts.genotypic == 0 ? "haplotype" : "individual") + " \"" + name +
                       "\" of sample \"" + sample.pop_name().c_str() +
                       "\" holds one (rename it without a comma)";
            }
        }
    }
    return std::string();
}

} // namespace

int imp_exp::write_gen_pop(const ExportParts& parts) {
    if (out == nullptr || parts.alleles == nullptr) {
        return 0;
    }
    std::ostream& os = *out;
    const TAlleleDB& alleles = *parts.alleles;
    // Two-digit codes as long as every code fits them; else every code of
    // the file in three digits, which GENEPOP reads as 6-character tokens.
    const int most = imp_write::most_alleles(alleles);
    if (most > 999) {
        imp_write::log_refusal(output_file_name, "GENEPOP holds at most 999 alleles per locus");
        return 0;
    }
    const int digits = most > 99 ? 3 : 2;
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    const int nb_loci = nb_samples == 0 ? 0 : alleles.nb_loci();
    if (nb_loci == 0) {
        imp_write::log_refusal(
            output_file_name,
            "GENEPOP holds allele codes, and the project's haplotypes carry none");
        return 0;
    }

    if (const std::string refusal = comma_refusal(parts, nb_samples); !refusal.empty()) {
        imp_write::log_refusal(output_file_name, refusal.c_str());
        return 0;
    }

    os << "Title line:\"" << parts.title << "\"" << std::endl;
    for (int locus = 1; locus <= nb_loci; ++locus) {
        os << "Locus_" << locus << std::endl;
    }
    for (int s = 0; s < nb_samples; ++s) {
        const Population& sample = *(*parts.samples)[s];
        os << "POP" << std::endl;
        if (parts.genotypic == 0) {
            for (int h = 0; h < sample.haplo_entries.GetItemsInContainer(); ++h) {
                const PHaploDef& entry = *sample.haplo_entries[h];
                const int loci = std::min(nb_loci, entry.definition()->nb_loci());
                for (int copy = 0; copy < entry.count(); ++copy) {
                    if (imp_write::stopped(parts)) {
                        return 0;
                    }
                    os << entry.name() << " , ";
                    // Haploid data: one code per locus.
                    for (int locus = 0; locus < loci; ++locus) {
                        write_code(os, imp_write::allele_code(alleles, locus, entry[locus], parts),
                                   digits);
                        os << " ";
                    }
                    os << std::endl;
                }
            }
            continue;
        }
        for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
            const TPhenotype& individual = *sample.sample_genotypes[i];
            const int loci = std::min(nb_loci, individual.pheno_length());
            for (int copy = 0; copy < imp_write::whole_count(individual.obs_count()); ++copy) {
                if (imp_write::stopped(parts)) {
                    return 0;
                }
                os << individual.name() << ", ";
                for (int locus = 0; locus < loci; ++locus) {
                    write_code(os,
                               imp_write::allele_code(alleles, locus,
                                                      individual.pseudo_hapl0(locus), parts),
                               digits);
                    write_code(os,
                               imp_write::allele_code(alleles, locus,
                                                      individual.pseudo_hapl1(locus), parts),
                               digits);
                    os << " ";
                }
                os << std::endl;
            }
        }
    }
    return 1;
}
