// The sample's matrix of distances between its haplotypes: its print-out
// with the list of haplotypes and the minimum spanning tree and network, and
// its replacement by the 0/1 distance of conventional FST.
#include <algorithm>
#include <cassert>
#include <fstream>
#include <iomanip>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "foundation/recmat.h"
#include "network/minspanet.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "popgen/spanning_network.h"
#include "runenv/output_switch.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

constexpr const char* CONVENTIONAL_FST_PLACE =
    "PopGenetics::compute_dist_mat_for_conventional_FST()";

// The narrowest label column, and the room kept beside the longest name.
constexpr int MIN_LABEL_WIDTH = 8;
constexpr int LABEL_MARGIN = 4;
// Number layout of the distances.
constexpr int DISTANCE_PRECISION = 4;
constexpr int CONVENTIONAL_FST_WIDTH = 8;

// Both tables align on one width: 8, or the longest name plus 4.
int label_width(const MY_TIArrayAsVector<PHaploDef>& entries) {
    // Starts from the minimum and only grows: a longest name of 10 characters gives 10 + 4 = 14,
    // while names of up to 4 characters leave the width at 8. An entry without a definition has no
    // say in the width.
    int w = MIN_LABEL_WIDTH;
    for (const PHaploDef* entry : entries) {
        const HaploDef* def = entry->definition();
        if (def != nullptr) {
            w = std::max(w, def->name().length() + LABEL_MARGIN);
        }
    }
    return w;
}

my_string entry_name(const PHaploDef* entry) {
    // An entry without a definition yields an empty name; the setw before it still pads the cell,
    // so the columns stay aligned.
    const HaploDef* def = entry->definition();
    return def != nullptr ? def->name() : my_string();
}

} // namespace

void PopGenetics::print_out_dist_mat(std::fstream* out, settings& s) {
    // The count is refreshed before the null test, so a call without a stream still updates it.
    // compute_dist_mat_for_conventional_FST() later takes its matrix size from this member, not
    // from the list.
    nb_haplo_entries = haplo_entries.GetItemsInContainer();
    if (out == nullptr) {
        return;
    }
    const int n = nb_haplo_entries;
    const int w = label_width(haplo_entries);
    // The drivers call this right after computing the matrix of the list:
    // its rows are the haplotypes, one by one (the network needs exactly one
    // row per haplotype to name every OTU).
    assert((s.PrintHaplDistMat == 0 || (_distMat != nullptr && (_distMat->conventional_fst() != 0 ||
                                                                _distMat->dimension() >= n))) &&
           "the distance matrix covers the haplotype list");
    // Stricter than the check above: the printed matrix may have more rows than the list, but the
    // network makes one node per row and looks each name up by row index, so the sizes must match.
    assert(
        (s.PrintMinSpannNetworkPop == 0 || (_distMat != nullptr && _distMat->dimension() == n)) &&
        "the distance matrix has one row per haplotype");
    std::fstream& os = *out;
    os.setf(std::ios::right, std::ios::adjustfield);

    if (s.PrintHaplDistMat != 0) {
        engine_log() << "\t\t\tWriting matrix to file ...\n";
        os << "\nInter-haplotypic distance matrix (s.d. above diagonal):\n\n";
        const TXmlTag element(my_string("interHapDistMatrix"), my_string("pop"), sample_name);
        if (xmlOutput) {
            os << element.open() << "\n";
        }
        // Blank corner cell above the row labels. A setw holds for one output item only, which is
        // why it is repeated for every cell.
        os << std::setw(w) << " ";
        for (int i = 0; i < n; ++i) {
            os << std::setw(w) << as_text(entry_name(haplo_entries[i]));
        }
        os << "\n" << std::endl;
        const TDataType type = sample_profile.DataType;
        // For MICROSAT and STANDARD data only the cells below the diagonal are printed; other
        // types also get those above it. With n = 3, row 1 shows column 0, then a blank diagonal
        // cell and column 2 only when both triangles are wanted.
        const bool both_triangles = type != MICROSAT && type != STANDARD;
        const RectMat& dist = *_distMat;
        set_fixed_point(os);
        os << std::setprecision(DISTANCE_PRECISION);
        for (int i = 0; i < n; ++i) {
            os << std::setw(w) << as_text(entry_name(haplo_entries[i]));
            for (int j = 0; j < i; ++j) {
                os << column(dist(i, j), w);
            }
            if (both_triangles) {
                os << std::setw(w) << " ";
                for (int j = i + 1; j < n; ++j) {
                    os << column(dist(i, j), w);
                }
            }
            os << "\n";
        }
        os << "\n";
        if (xmlOutput) {
            os << element.close() << "\n";
        }
    }

    os << "\nList of Haplotypes:\n\n";
    const TXmlTag labels(my_string("interHapDistMatrixLabels"), my_string("pop"), sample_name);
    if (xmlOutput) {
        os << labels.open() << "\n";
    }
    for (const PHaploDef* entry : haplo_entries) {
        const HaploDef* def = entry->definition();
        os << std::setw(w) << as_text(entry_name(entry)) << " : "
           << as_text(def != nullptr ? def->allele_text() : my_string()) << std::endl;
    }
    os << "\n";
    if (xmlOutput) {
        os << labels.close() << "\n";
    }

    if (s.PrintMinSpannNetworkPop != 0) {
        SpanningNetworkText text;
        // The callbacks capture by reference, which holds because text lives only in this block
        // and is used by the call below, while the list and the names outlive it.
        text.name_of = [&](int i) { return entry_name(haplo_entries[i]); };
        text.write_nexus = [&](std::ostream& nexus, const TMinSpaNet& net) {
            net.printMST(nexus, sample_name.c_str(), haplo_entries);
        };
        text.width = w;
        text.line_after_links = true;
        print_spanning_network(os, *_distMat, text);
    }
}

int PopGenetics::compute_dist_mat_for_conventional_FST(std::ofstream& out, settings* s) {
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, CONVENTIONAL_FST_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    const TDataType type = sample_profile.DataType;
    // The previous matrix is released before the new one is allocated, so the two never take up
    // memory together. A failure between here and the allocation leaves the sample with no matrix
    // at all.
    _distMat.reset();
    if (type == FREQUENCY) {
        // Frequency data get no pairwise comparison: a fixed 2 by 2 matrix marked as conventional
        // stands in, whatever the number of haplotypes, and nothing is written to the output
        // stream.
        _distMat = std::make_unique<RectMat>(2, 2);
        ++_distMatMade;
        _distMat->set_conventional_fst(1);
        return 1;
    }
    const int n = nb_haplo_entries;
    if (n == 0) {
        E.report(ERROR, CONVENTIONAL_FST_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    assert(n <= haplo_entries.GetItemsInContainer() && "the recorded count covers the list");
    try {
        _distMat = std::make_unique<RectMat>(n, _distMatStorage);
        ++_distMatMade;
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, CONVENTIONAL_FST_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    RectMat& dist = *_distMat;
    // Only these types are compared locus by locus. For the others, two different entries of the
    // list are at distance 1 without a look at their content, which relies on the list holding
    // each haplotype once.
    const bool by_loci = type == MICROSAT || type == STANDARD;
    assert((!by_loci || !_useSite.empty()) && "the loci were compared before");

    engine_log() << "\t\tBeginning distance computations ...\n";
    std::clock_t start = get_sys_clock();
    const HaploDef* first = haplo_entries[0]->definition();
    // The first haplotype sets the number of loci for all pairs. If it has no definition the count
    // is 0, and every locus-based distance stays 0.
    const int nb_loci = first != nullptr ? first->nb_loci() : 0;
    const my_string missing(sample_profile.MissingData);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            double d = 1.0;
            if (by_loci) {
                d = 0.0;
                for (int l = 0; l < nb_loci; ++l) {
                    if (usableSite(l) == 0) {
                        continue;
                    }
                    const TAllele* ai = allele_of_entry(*haplo_entries[i], l);
                    const TAllele* aj = allele_of_entry(*haplo_entries[j], l);
                    // Alleles are compared as objects, by pointer, and a missing copy on either
                    // side never counts as a difference. So (A, missing, C) against (A, B, C)
                    // gives 0, and against (A, B, D) gives 1.
                    if (ai != aj && !is_missing_copy(ai, missing) &&
                        !is_missing_copy(aj, missing)) {
                        d = 1.0;
                        // One difference settles the pair, since the distance is 0 or 1 and not a
                        // count of differing loci.
                        break;
                    }
                }
            }
            dist(i, j) = d;
        }
        // The stop request is polled once per row. Stopping returns 0 with the matrix only partly
        // filled and still held by the sample, so its values must not be used after a 0.
        if (s != nullptr) {
            s->print_message();
            if (s->is_stop() != 0) {
                return 0;
            }
        }
        dist(i, i) = 0.0;
    }
    engine_log() << "\t\tdone ! ("
                 << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << " ms)\n";

    // The print-out is optional: with a stream that is not in a good state the matrix is still
    // kept and the result is still 1.
    if (out.good()) {
        engine_log() << "\t\tWriting matrix to file ...\n";
        start = get_sys_clock();
        set_fixed_point(out);
        out << std::setprecision(DISTANCE_PRECISION);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                out << column(dist(i, j), CONVENTIONAL_FST_WIDTH);
            }
            // The diagonal is left blank but keeps its width, so the cells to its right stay under
            // their columns.
            out << std::setw(CONVENTIONAL_FST_WIDTH) << " ";
            for (int j = i + 1; j < n; ++j) {
                out << column(dist(i, j), CONVENTIONAL_FST_WIDTH);
            }
            out << std::endl;
        }
        engine_log() << "\t\tdone ! ("
                     << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start))
                     << " ms)\n";
    }
    return 1;
}
