// The distance matrix between haplotypes as the analyses between samples use
// it, with its list of haplotypes, and the minimum spanning network between
// the haplotypes.
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "popgen/spanning_network.h"
#include "project/project.h"
#include "projectfiles/dmat_section.h"
#include "runenv/glbobj.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/references.h"
#include "runenv/xml.h"
#include "samples/sample.h"

namespace {

// Writes two independent parts into the result document, each behind its own print switch: the
// matrix with its haplotype list, and the network drawn from that matrix. Both read the project's
// dist_mat and haplo_list, so the matrix must have been computed first; GenStructCalculations
// calls in only after calc_dist_matrix succeeds. The two may differ in size, and the network part
// then keeps to the rows they share.
constexpr const char* kPlace = "Project::print_distance_matrix()";
constexpr int kMinLabelWidth = 8;
constexpr int kLabelMargin = 4;

// The citations of the seven nucleotide distances, in method order.
constexpr const char* kDistanceCitations[] = {"pairwise_difference_1987",
                                              "JC_distance_1969",
                                              "K2P_distance_1980",
                                              "proportion_difference_1987",
                                              "unequal_base_freq_distance_1984",
                                              "T92_distance_1992",
                                              "TN93_distance_1993"};

std::string rule(int length, char c) {
    return std::string(static_cast<std::size_t>(length), c);
}

} // namespace

void Project::print_distance_matrix() {
    settings& run = run_settings;
    std::fstream& out = *run.ofs();
    const bool pooled = samples->pooled_groups;

    if (run.PrintDistanceMatrix != 0) {
        print_js_doc_entry(run, 2, pooled ? "_gr_amova_dm" : "_pop_amova_dm",
                           "Euclidean distances");
        out << rule(75, '-') << "\n"
            << "Matrix of Euclidian square distances used in the genetic structure section:\n"
            << rule(75, '-') << "\n\n";
        // The loop prints all seven citations whichever method is selected. The third argument
        // marks the position in the series: 0 for i = 0, 1 for i = 1 to 5, and 2 for i = 6.
        const int last = static_cast<int>(std::size(kDistanceCitations)) - 1;
        for (int i = 0; i <= last; ++i) {
            References(out, my_string(kDistanceCitations[i]), i == 0 ? 0 : i == last ? 2 : 1);
        }
        out << "\nEuclidean square distance matrix used for AMOVA computations: " << as_text(Title)
            << "\n\n";
        out << "     Distance method: ";
        // A negative row means there is no name to show; the test keeps it from indexing
        // DistanceNames, and the method is left blank.
        if (const int row = distance_name_row(DataType, run.DistanceMethodAMOVA); row >= 0) {
            out << DistanceNames[row];
        }
        out << "\n\n";
        // The format follows xmlOutput as it stands here; Project::write turns that flag off
        // around the same insertion to get plain rows.
        out << dist_mat;
        out << "\n\n"
            << rule(66, '=') << "\n\n"
            << "Corresponding list of Haplotypes: " << as_text(Title) << "\n\n"
            << "\n";
        const TXmlTag labels("hapDistMatrixLabels");
        // This condition must match the one around the closing tag below, or the XML would be left
        // unbalanced.
        if (xmlOutput) {
            out << labels.open() << "\n";
        }
        out << "Ext_Id  \tFreq." << std::endl;
        for (int i = 0; i < haplo_list.size(); ++i) {
            const HaploDef& def = *haplo_list[i];
            out << as_text(def.name()) << "\t" << def.total_count() << "\t"
                << as_text(def.allele_text()) << "\n";
        }
        if (xmlOutput) {
            out << labels.close() << "\n";
        }
        out << rule(66, '=') << "\n\n";
    }

    if (run.PrintMinSpannNetworkGlob != 0) {
        // A pooled pass gets no menu entry here, but its network is still printed below.
        if (!pooled) {
            print_js_doc_entry(run, 2, "_pop_glob_spann", "Minimum Spanning Network");
        }
        // The tree is built over the rows that both the matrix and the list
        // have: one OTU per definition, named after it.
        const int n = haplo_list.size();
        const int rows = dist_mat.conventional_fst() != 0
                             ? dist_mat.get_nb_labels()
                             : std::min(dist_mat.get_nb_labels(), dist_mat.dimension());
        const int k = std::min(n, rows);
        // The warning is given whichever side is longer. With 8 rows and 10 definitions k is 8;
        // with 12 rows and 10 definitions k is 10.
        if (rows != n) {
            E.report(WARNING, kPlace, MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX,
                     my_string(("the network relates the first " + std::to_string(k) +
                                " haplotypes: the matrix has " + std::to_string(rows) +
                                " rows for " + std::to_string(n) + " haplotype definitions")
                                   .c_str()));
        }
        // The network is built from this trimmed copy, so dist_mat keeps its full size and values
        // for the AMOVA that follows the print-out.
        RectMat copy(k, k);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                copy(i, j) = dist_mat(i, j);
            }
        }
        SpanningNetworkText text;
        text.name_of = [&](int i) { return haplo_list[i]->name(); };
        text.write_nexus = [&](std::ostream& os, const TMinSpaNet& net) {
            net.printMST(os, "MST_AMOVA", haplo_list);
        };
        text.width = kMinLabelWidth;
        // Four is added to the longest name, with a floor of 8: a longest name of 3 gives 8, one
        // of 10 gives 14. Names beyond the first k count too.
        for (int i = 0; i < n; ++i) {
            text.width = std::max(text.width, haplo_list[i]->name().length() + kLabelMargin);
        }
        print_spanning_network(out, copy, text);
    }
}
