// The text of the minimum spanning network between haplotypes, as both the
// per-sample matrix print-out and the project's matrix print-out write it:
// the tree's links, its NEXUS block and the alternative links that widen
// the tree into the network. It builds the network over a matrix it does not
// own and keeps nothing once written.
#pragma once

#include <fstream>
#include <functional>
#include <ostream>

#include "foundation/cstring.h"
#include "foundation/recmat.h"
#include "network/minspanet.h"

struct SpanningNetworkText {
    // The label of OTU i (0 <= i < the matrix's dimension).
    std::function<my_string(int)> name_of;
    // Writes the NEXUS block of the built network.
    std::function<void(std::ostream&, const TMinSpaNet&)> write_nexus;
    int width = 8;                 // the label columns
    bool line_after_links = false; // a line end closes the table of links
};

// Builds the network over `distances` (one OTU per row) and writes its three
// sections to `out`; the stream keeps fixed notation, showpoint, right
// alignment and precision 5.
void print_spanning_network(std::fstream& out, RectMat& distances, const SpanningNetworkText& text);
