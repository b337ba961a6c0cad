// Classes of identical haplotypes: the definitions of the project's list
// that lie at distance zero from each other, their frequencies in every
// sample, and the merging of each sample's entries of one class.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "runenv/output_switch.h"
#include "runenv/xml.h"
#include "samples/sample.h"

namespace {

// The size check reports from this place, with its leading blank.
constexpr const char* kSizePlace = " Samples::print_out_haplo_cl()";
constexpr const char* kMemoryPlace = "Samples::print_out_haplo_cl()";
// Separator of the classes in the class list.
constexpr int kClassEnd = -1;
// The column of the class definitions in the class list.
constexpr int kDefinitionColumn = 27;
// Ten blanks: the room kept beside the haplotype names.
constexpr const char* kTenBlanks = "          ";
// Ten is also the length of "Haplotype:" and of kTenBlanks, so headings, blank cells and name
// cells all end at the same column.
constexpr int kNameMargin = 10;
// A heading cell is the longest sample name plus 5. A value cell is that name plus kCountMargin
// (2), followed by three blanks, which gives the same width and keeps the columns aligned.
constexpr int kSampleMargin = 5;
constexpr int kCountMargin = 2;
// Significant digits rather than decimals, because the tables are written without a fixed float
// format: 2/3 prints as 0.667 and 0.0125 stays 0.0125.
constexpr int kRelativePrecision = 3;

// The classes of the list: members by list position, in class order.
struct HaplotypeClasses {
    // No class is empty. Its first member is the one the others were compared with, and the
    // positions ascend within the class.
    std::vector<std::vector<int>> members;
};

// The frequency tables: per class and sample the gene copies of the class.
struct ClassCounts {
    int nb_samples = 0;
    std::vector<double> cells; // class c, sample k at c * (nb_samples + 1) + k
    double& at(int c, int k) {
        // With 3 samples the row stride is 4, so class 2, sample 1 is cell 2 * 4 + 1 = 9. The
        // indices are not range-checked, and nb_samples must be set before the first access.
        return cells[static_cast<std::size_t>(c) * static_cast<std::size_t>(nb_samples + 1) +
                     static_cast<std::size_t>(k)];
    }
};

const my_string& member_name(Haplo_DB& list, int i) {
    return list[i]->name();
}

// The widths of the frequency tables: the longest sample name (P) and the
// longest haplotype name (Q).
struct TableWidths {
    int sample = 0;
    int haplotype = 0;
    int dash_line(int nb_samples) const {
        // With a longest sample name of 6, a longest haplotype name of 4 and 3 samples, the line
        // is (6 + 5) * 3 + 4 + 10 = 47 characters.
        return (sample + kSampleMargin) * nb_samples + haplotype + kNameMargin;
    }
};

void write_dashes(std::ostream& out, int n) {
    // A negative length would turn into a huge unsigned size, so it is raised to 0 first.
    out << std::string(static_cast<std::size_t>(std::max(n, 0)), '-') << "\n";
}

// The heading lines of a frequency table: sample names and sample sizes.
void write_table_heading(std::ostream& out, Samples& samples, const TableWidths& w) {
    const int n = samples.NbPopulations();
    out << std::setw(w.haplotype + kNameMargin) << "Haplotype:";
    for (int k = 0; k < n; ++k) {
        out << std::setw(w.sample + kSampleMargin) << as_text(samples[k]->sample_name);
    }
    out << "\n";
    out << std::setw(w.haplotype + kNameMargin) << kTenBlanks;
    for (int k = 0; k < n; ++k) {
        char size[32];
        // The size is formatted into one text first because setw applies only to the next item
        // written; streaming "(", the number and ")" separately would pad the parenthesis alone.
        // The fraction of a size is cut off.
        std::snprintf(size, sizeof size, "(%d)", static_cast<int>(samples[k]->sample_size));
        out << std::setw(w.sample + kSampleMargin) << size;
    }
    out << "\n";
}

// The rows of a frequency table: every member's name, the last member of a
// class followed by the class's value in every sample.
void write_table_rows(std::ostream& out, Haplo_DB& list, const HaplotypeClasses& classes,
                      ClassCounts& counts, const TableWidths& w) {
    const int blank_line = w.dash_line(counts.nb_samples);
    for (std::size_t c = 0; c < classes.members.size(); ++c) {
        const std::vector<int>& members = classes.members[c];
        for (std::size_t m = 0; m < members.size(); ++m) {
            out << std::setw(w.haplotype) << as_text(member_name(list, members[m]));
            out << kTenBlanks;
            // Members before the last get a line with their name alone. For a class of positions 0
            // and 2, the values stand on the line of 2 and hold for both.
            if (m + 1 < members.size()) {
                out << "\n";
                continue;
            }
            for (int k = 0; k < counts.nb_samples; ++k) {
                out << std::setw(w.sample + kCountMargin) << counts.at(static_cast<int>(c), k)
                    << "   ";
            }
            out << "\n" << std::string(static_cast<std::size_t>(blank_line), ' ') << "\n";
        }
    }
}

} // namespace

// Groups the definitions first, then counts gene copies per class and sample, and only then
// writes. Each early return therefore leaves the stream untouched and nb_hapl_classes at its
// former value.
void Samples::print_out_haplo_cl(std::fstream* out, DistMat const& distances,
                                 Haplo_DB* haplotypes) {
    assert(out != nullptr && haplotypes != nullptr);
    Haplo_DB& list = *haplotypes;
    const int h = list.size();
    // List positions serve as matrix indices below, so the two sizes must agree. The comparison is
    // made only when conventional_fst() is 0.
    if (distances.conventional_fst() == 0 && distances.dimension() != h) {
        E.report(ERROR, kSizePlace, MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX);
        return;
    }
    const int n = NbPopulations();

    // The classes: each unassigned definition starts a class with the later
    // unassigned definitions at distance 0 from it.
    std::vector<int> assigned;
    std::vector<int> class_list;
    HaplotypeClasses classes;
    ClassCounts counts;
    try {
        assigned.assign(static_cast<std::size_t>(h) + 1, 0);
        class_list.reserve(2 * static_cast<std::size_t>(h) + 1);
        for (int i = 0; i < h; ++i) {
            if (assigned[static_cast<std::size_t>(i)] != 0) {
                continue;
            }
            class_list.push_back(i);
            assigned[static_cast<std::size_t>(i)] = 1;
            // Starting at 0 is harmless: every position before i already has a class by now, so
            // only later ones can join. Candidates are compared with i alone, not with the members
            // already taken in.
            for (int j = 0; j < h; ++j) {
                if (assigned[static_cast<std::size_t>(j)] == 0 && distances(i, j) == 0.0) {
                    class_list.push_back(j);
                    assigned[static_cast<std::size_t>(j)] = 1;
                }
            }
            class_list.push_back(kClassEnd);
        }
        // Every definition must have a class, and h members with at most h separators cannot
        // exceed 2h entries. With h = 4 and 0 and 2 identical, the list is 0 2 -1 1 -1 3 -1, which
        // is 7 entries.
        const bool all_assigned =
            std::all_of(assigned.begin(), assigned.begin() + h, [](int a) { return a != 0; });
        if (!all_assigned || class_list.size() > 2 * static_cast<std::size_t>(h)) {
            engine_log() << "\n\tSamples::print_out_haplo_cl(): inconsistent class found.\n"
                         << std::endl;
            return;
        }
        std::vector<int> current;
        // Each class ends with a separator, the last one included, so no members remain in current
        // after the loop.
        for (const int member : class_list) {
            if (member == kClassEnd) {
                classes.members.push_back(current);
                current.clear();
            } else {
                current.push_back(member);
            }
        }
        counts.nb_samples = n;
        counts.cells.assign((classes.members.size() + 1) * (static_cast<std::size_t>(n) + 1), 0.0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kMemoryPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    const int nb_classes = static_cast<int>(classes.members.size());
    for (int c = 0; c < nb_classes; ++c) {
        // The representative is a list position while an entry brings its matrix index. Both go
        // into the same matrix, so the list and the matrix must be in the same order.
        const int representative = classes.members[static_cast<std::size_t>(c)].front();
        for (int k = 0; k < n; ++k) {
            for (const PHaploDef* entry : (*this)[k]->haplo_entries) {
                if (distances(representative, entry->definition()->matrix_index()) == 0.0) {
                    counts.at(c, k) += entry->count();
                }
            }
        }
    }

    TableWidths w;
    for (int k = 0; k < n; ++k) {
        w.sample = std::max(w.sample, (*this)[k]->sample_name.length());
    }
    for (int i = 0; i < h; ++i) {
        w.haplotype = std::max(w.haplotype, member_name(list, i).length());
    }

    // The table helpers rely on right alignment for their padded cells. Clearing the float format
    // lets whole counts print without decimals. Both settings stay on the caller's stream.
    std::fstream& os = *out;
    os.setf(std::ios::right, std::ios::adjustfield);
    os.unsetf(std::ios::floatfield);
    os << "\n\nHaplotype frequency distribution among the samples:\n"
       << "===================================================\n\n";
    os << "\nHaplotype list"
       << "\n==============\n";
    // The heading puts the definition after 12 + 7 + 11 = 30 characters. The rows below reach the
    // same column with 3 blanks, a name field of 26 and one blank.
    os << "Haplotype id" << std::setw(7) << " " << std::setw(11) << " "
       << "Haplotype definition\n";
    os << "------------" << std::setw(7) << " " << std::setw(11) << " "
       << "--------------------\n";
    for (const std::vector<int>& members : classes.members) {
        for (std::size_t m = 0; m < members.size(); ++m) {
            const my_string& member = member_name(list, members[m]);
            os << "   ";
            if (m + 1 == members.size()) {
                // The definition stands at a fixed column, one blank at least
                // after the name.
                os << std::left << std::setw(kDefinitionColumn - 1) << as_text(member) << std::right
                   << " " << as_text(list[members[m]]->allele_text());
            } else {
                os << as_text(member);
            }
            os << "\n";
        }
    }

    os << "\n\n"
       << "\nHaplotype frequencies in populations"
       << "\n====================================\n\n";
    const TXmlTag absolute(my_string("absHapFreq"), my_string("samp"), my_string("whatever"));
    if (xmlOutput) {
        os << absolute.open() << "\n";
    }
    write_dashes(os, w.dash_line(n));
    write_table_heading(os, *this, w);
    write_dashes(os, w.dash_line(n));
    nb_hapl_classes = 0;
    write_table_rows(os, list, classes, counts, w);
    nb_hapl_classes = nb_classes;
    if (xmlOutput) {
        os << absolute.close() << "\n";
    }

    // Relative frequencies: each sample's column divided by its total.
    for (int k = 0; k < n; ++k) {
        // The divisor is the sum over the classes, not the sample size shown in the heading.
        // Counts of 3 and 1 become 0.75 and 0.25. A sample without copies keeps its zeros, which
        // avoids 0 / 0. The cells are overwritten, so the absolute table has to be written before
        // this.
        double total = 0.0;
        for (int c = 0; c < nb_classes; ++c) {
            total += counts.at(c, k);
        }
        if (total > 0.0) {
            for (int c = 0; c < nb_classes; ++c) {
                counts.at(c, k) /= total;
            }
        }
    }
    os << "\n\nRelative frequencies:\n\n";
    const TXmlTag relative(my_string("relHapFreq"), my_string("samp"), my_string("whatever"));
    if (xmlOutput) {
        os << relative.open() << "\n";
    }
    write_table_heading(os, *this, w);
    write_dashes(os, w.dash_line(n));
    // The precision is not restored afterwards, so later numbers on this stream also print with 3
    // significant digits unless it is set again.
    os << std::setprecision(kRelativePrecision);
    write_table_rows(os, list, classes, counts, w);
    if (xmlOutput) {
        os << relative.close() << "\n";
    }
}

// Merges within each sample separately and returns the number of samples, not of merges. The
// caller's class_of is read by matrix index, so it needs an element for each index the entries
// use.
int Samples::IdentifyIdenticalHaplotypes(std::fstream* /*out*/, DistMat const& distances,
                                         Haplo_DB* /*haplotypes*/, int* class_of) {
    assert(class_of != nullptr);
    const int n = NbPopulations();
    for (int s = 0; s < n; ++s) {
        MY_TIArrayAsVector<PHaploDef>& entries = (*this)[s]->haplo_entries;
        const int count = entries.GetItemsInContainer();
        for (int j = 0; j < count; ++j) {
            PHaploDef& kept = *entries[j];
            HaploDef& kept_def = *kept.definition();
            const int a = kept_def.matrix_index();
            assert(a >= 0 && "the definitions were linked to the matrix");
            for (int q = j + 1; q < count; ++q) {
                PHaploDef& merged = *entries[q];
                HaploDef& merged_def = *merged.definition();
                const int b = merged_def.matrix_index();
                assert(b >= 0 && "the definitions were linked to the matrix");
                // Both conditions must hold: entries of one class stay apart if their own distance
                // is not exactly 0.
                if (class_of[a] != class_of[b] || distances(a, b) != 0.0) {
                    continue;
                }
                // The earlier entry takes over the copies and the later one is left at 0 as the
                // mark for removal. Counts 3, 2, 1 with the first and third identical become 4, 2,
                // 0. An emptied entry adds nothing if a later pass meets it again.
                kept.set_count(kept.count() + merged.count());
                kept_def.add_to_total_count(merged_def.total_count());
                merged.set_count(0);
                merged_def.set_total_count(0);
            }
        }
        Population& sample = *(*this)[s];
        sample.nb_haplotypes_before_merge = count;
        // Going from the last slot down, a removal cannot shift an entry that is still to be
        // visited. An entry that had count 0 from the start and gained nothing is removed too.
        for (int j = entries.GetItemsInContainer() - 1; j >= 0; --j) {
            if (entries[j]->count() == 0) {
                (void)entries.Destroy(j);
            }
        }
        // Taken after the removals, so it counts the distinct entries left: 2 in the example
        // above, against 3 in nb_haplotypes_before_merge.
        sample.nb_haplo_entries = entries.GetItemsInContainer();
    }
    return n;
}
