/*
 * Builds a minimum spanning network over the caller's distance matrix and prints it in three
 * parts: the tree's links, a NEXUS block, and the alternative links of each OTU. The network is
 * made first, and every part then reads from that one object. Labels and the NEXUS block come from
 * the callbacks in the text settings, so this code fixes only the layout. The parts share the
 * stream, whose number format is set before each table of numbers.
 */
#include "popgen/spanning_network.h"

#include <algorithm>
#include <fstream>
#include <iomanip>

#include "foundation/markup_text.h"
#include "popgen/popgen_support.h"
#include "runenv/references.h"

namespace {

constexpr int LINK_PRECISION = 5;
constexpr int LINK_LENGTH_WIDTH = 18;

} // namespace

void print_spanning_network(std::fstream& out, RectMat& distances,
                            const SpanningNetworkText& text) {
    const int n = distances.dimension();
    const int w = text.width;
    TMinSpaNet net(&distances);
    (void)net.MakeNetwork();

    out << "\n\n===========================================\n"
        << "MINIMUM SPANNING TREE between " << std::setw(8) << n << " OTUs\n"
        << "===========================================\n";
    References(out, my_string("min_spanning_tree_1957"));

    out << "\n"
        << std::setw(w - 5) << " "
        << "OTU 1  " << std::setw(w - 5) << " "
        << "OTU 2  "
        << "  Connection length\n"
        << std::setw(w + 2) << "=====  " << std::setw(w) << "====="
        << "    =================\n";
    set_fixed_point(out);
    // A tree over n OTUs has n - 1 links, so a matrix of 0 or 1 OTU prints the headings and no
    // row.
    for (int k = 0; k < n - 1; ++k) {
        // setw holds for one insertion only, so each column sets its own; with w = 8 the second
        // label ends at column 18.
        out << std::setw(w) << as_text(text.name_of(net.leftlink(k))) << "  " << std::setw(w)
            << as_text(text.name_of(net.rightlink(k))) << "  " << std::setw(LINK_LENGTH_WIDTH)
            << std::setprecision(LINK_PRECISION) << net.linklength(k) << "\n";
    }
    if (text.line_after_links) {
        out << std::endl;
    }

    out << "\n-------------------------------------------\n"
        << "NEXUS notation for MST"
        << "\n-------------------------------------------\n\n";
    text.write_nexus(out, net);
    out << std::endl;

    out << "\n\n===================================================================\n"
        << "Alternative connections between OTUs\n"
        << "to extend the minimum spanning tree into a MINIMUM SPANNING NETWORK\n"
        << "===================================================================\n\n"
        << std::setw(w - 3) << " "
        << "OTU" << std::setw(30) << "List of alternative links\n"
        << std::setw(w) << "===" << std::setw(30) << "=========================\n";
    // The NEXUS callback wrote to this same stream, so notation and precision are set again rather
    // than assumed to have survived it.
    set_fixed_point(out);
    out << std::setprecision(LINK_PRECISION);
    for (int i = 0; i < n; ++i) {
        const int links = net.numAlternativeLinks(i);
        if (links == 0) {
            continue;
        }
        out << std::setw(w) << as_text(text.name_of(i));
        for (int j = 0; j < links; ++j) {
            const int p = net.AlternativeOTULink(i, j);
            // The larger number is passed as the row, so only the lower triangle is read: OTUs 2
            // and 5 use distances(5, 2) from either side.
            out << std::setw(w + 1) << as_text(text.name_of(p)) << " ("
                << distances(std::max(i, p), std::min(i, p)) << ") ";
        }
        out << "\n";
    }
    out << "\n" << std::endl;
}
