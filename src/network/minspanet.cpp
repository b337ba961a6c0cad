/*
 * Builds a minimum spanning tree from a matrix of pairwise distances, adds alternative links of
 * equal length and prints the tree as text. MakeNetwork clears earlier results; build_tree then
 * joins one OTU per round, recording the link in parallel arrays, splitting a leaf of the
 * TListElem tree and listing equally distant partners. Last, prune_alternatives thins those lists
 * by searching the finished tree. The accessors and printMST work on what this left behind, so
 * MakeNetwork has to run first. The nodes themselves hold the visited flags of a search, which
 * must be cleared before the next one.
 */
#include "network/minspanet.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <numeric>

#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "foundation/cstring.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"

namespace {

constexpr const char* kMakeNetworkPlace = "TMinSpaNet::MakeNetwork()";
constexpr const char* kAddSonPlace = "TListElem::AddSon";
constexpr MessageCode kNotEnoughMemory = MessageCode::NOT_ENOUGH_MEMORY;
constexpr MessageCode kNoConnection =
    MessageCode::UNABLE_TO_MAKE_CONNECTIONS_IN_MINIMUM_SPANNING_TREE;

// Removes the first occurrence of v, the list's last entry taking its place.
void remove_partner(MY_TArrayAsVector<int>& list, int v) {
    const int at = list.Find(v);
    // An absent v leaves the list as it is; prune_alternatives relies on this when it removes a
    // pair in both directions without looking first.
    if (at != NOT_FOUND_INDEX) {
        list.RemoveItem(at);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TListElem

TListElem* TListElem::next_in_order(TListElem* n, const TListElem* top) {
    if (n->left != nullptr) {
        return n->left;
    }
    // At a leaf, climb until a node is left from its left side; coming up from a right child means
    // that the parent's subtree is finished. Stopping at top keeps the walk out of the subtrees
    // beside it.
    while (n != top) {
        TListElem* up = n->parent;
        if (n == up->left && up->right != nullptr) {
            return up->right;
        }
        n = up;
    }
    return nullptr;
}

TListElem::TListElem(TListElem* parent_, int otu_)
    : parent(parent_), left(nullptr), right(nullptr), otu(otu_), length(0.0), parent_visited(false),
      left_visited(false), right_visited(false) {}

TListElem::~TListElem() {
    // Deletes the nodes below bottom-up, right subtrees before left ones; each
    // node is childless when deleted, so no destructor goes deeper than one.
    TListElem* n = this;
    for (;;) {
        if (n->right != nullptr) {
            n = n->right;
        } else if (n->left != nullptr) {
            n = n->left;
        } else if (n == this) {
            return;
        } else {
            // The parent's pointer is cleared before the delete, so that the loop, back at the
            // parent, sees the other child or none and never the freed node.
            TListElem* up = n->parent;
            (up->right == n ? up->right : up->left) = nullptr;
            delete n;
            n = up;
        }
    }
}

void TListElem::AddSon(int a, int b, double x, bool& found) {
    TListElem* n = this;
    while (n != nullptr && n->otu != a) {
        // Once found is set, a search goes on in left children only.
        n = found ? n->left : next_in_order(n, this);
    }
    if (n == nullptr) {
        return;
    }
    // The node found may be split already. Left children keep the OTU, so the descent ends at the
    // leaf of a. With links 0-1 and then 0-2, the second call matches the root and splits its left
    // child, giving ((0, 2), 1).
    while (n->left != nullptr) {
        n = n->left;
    }
    // Both leaves are made before either is linked: if one allocation fails, the tree is
    // unchanged, found is not set, and no node is left with a single child.
    std::unique_ptr<TListElem> l(new (std::nothrow) TListElem(n, a));
    std::unique_ptr<TListElem> r(new (std::nothrow) TListElem(n, b));
    if (l == nullptr || r == nullptr) {
        l.reset();
        r.reset();
        E.report(MEMORY, kAddSonPlace, kNotEnoughMemory);
        return;
    }
    n->left = l.release();
    n->right = r.release();
    n->length = x;
    found = true;
}

void TListElem::CheckGivenLinkLength(int a, int b, double x, bool& started, bool& out) {
    if (started) {
        return;
    }
    for (TListElem* n = this; n != nullptr; n = next_in_order(n, this)) {
        // The caller passes out as false; were it true, the first node would be taken whatever its
        // OTU.
        if (n->otu == a || n->otu == b || out) {
            started = true;
            bool f = false;
            n->FindSecondOTU(n->otu == a ? b : a, x, f, out);
            return;
        }
    }
}

void TListElem::FindSecondOTU(int target, double x, bool& found, bool& out) {
    // Each frame is one visit of a node; `move` is the next move it tries:
    // 0 the left child, 1 the right child, 2 the parent, 3 none left.
    struct Frame {
        TListElem* node;
        int move;
    };
    std::vector<Frame> chain{{this, 0}};
    while (!chain.empty()) {
        Frame& frame = chain.back();
        TListElem* n = frame.node;
        TListElem* next = nullptr;
        if (n->otu != target) {
            while (next == nullptr && frame.move < 3) {
                // The move is counted before it is tried, so this frame goes on with the next one
                // when the visit it started is popped. A node can be on the chain twice, since a
                // child's move to its parent opens a new frame for it.
                const int move = frame.move++;
                // Once the target is reached, the frames below it use up their moves without
                // taking any, and the chain unwinds.
                if (found) {
                    continue;
                }
                if (move == 0 && n->left != nullptr && !n->left_visited) {
                    n->left_visited = true;
                    next = n->left;
                } else if (move == 1 && n->right != nullptr && !n->right_visited) {
                    n->right_visited = true;
                    next = n->right;
                } else if (move == 2 && n->parent != nullptr && !n->parent_visited) {
                    n->parent_visited = true;
                    next = n->parent;
                }
            }
        }
        if (next != nullptr) {
            // Adding to the vector may relocate its frames, so the reference `frame` is not used
            // after this.
            chain.push_back({next, 0});
            continue;
        }
        // Dead ends are popped while found is still false and so are not compared. The target's
        // own frame passes here before it sets found, which keeps its length out of the test too.
        if (found && n->length == x) {
            out = true;
        }
        if (n->otu == target) {
            found = true;
        }
        chain.pop_back();
    }
}

void TListElem::ResetAllFlags() {
    for (TListElem* n = this; n != nullptr; n = next_in_order(n, this)) {
        n->parent_visited = false;
        n->left_visited = false;
        n->right_visited = false;
    }
}

// For links 0-1 of length 2 and 0-2 of length 3, with the numbers as labels, the output is ((0:0,
// 2:3):0, 1:2); where each link length stands after the OTU that joined by it.
template <class LabelOf> void TListElem::print_tree(std::ostream& os, LabelOf label_of) const {
    const TListElem* n = this;
    for (;;) {
        // Going down: open every split node on the way to the leftmost leaf.
        while (n->left != nullptr) {
            os << "(";
            n = n->left;
        }
        os << as_text(label_of(n->otu));
        // Going up: close each finished node until a right child is due.
        for (;;) {
            if (n->parent == nullptr) {
                // A left child shares its parent's OTU, so no distance lies between them; a right
                // child is the OTU that joined and takes the parent's length.
                os << ";\n";
            } else if (n->parent->otu == n->otu) {
                os << ":"
                   << "0";
            } else {
                os << ":" << n->parent->length;
            }
            if (n == this) {
                return;
            }
            const TListElem* up = n->parent;
            if (n == up->left) {
                os << ", ";
                n = up->right;
                break;
            }
            os << ")";
            n = up;
        }
    }
}

void TListElem::print_tree_structure(std::ostream& os, const Haplo_DB& labels) const {
    print_tree(os, [&labels](int i) {
        assert(i >= 0 && i < labels.size());
        return labels[i]->name();
    });
}

void TListElem::print_tree_structure(std::ostream& os,
                                     const MY_TIArrayAsVector<PHaploDef>& labels) const {
    print_tree(os, [&labels](int i) {
        assert(i >= 0 && i < labels.GetItemsInContainer());
        return labels[i]->name();
    });
}

// ---------------------------------------------------------------------------
// TMinSpaNet

TMinSpaNet::TMinSpaNet(RectMat* distances) : dist_mat(distances) {
    assert(distances != nullptr);
}

TMinSpaNet::~TMinSpaNet() = default;

double TMinSpaNet::distance(int i, int j) const {
    return (*dist_mat)(std::max(i, j), std::min(i, j));
}

int TMinSpaNet::MakeNetwork() {
    const int n = dist_mat->dimension();
    // The test keeps n = 0 from turning n - 1 into a huge unsigned size.
    const size_t links = n > 1 ? static_cast<size_t>(n - 1) : 0;
    left_links.assign(links, 0);
    right_links.assign(links, 0);
    link_lengths.assign(links, 0.0);
    alt_links.assign(static_cast<size_t>(n), MY_TArrayAsVector<int>());
    tree.reset();
    if (n == 0) {
        return 1;
    }
    tree = std::make_unique<TListElem>(nullptr, 0);
    build_tree(n);
    prune_alternatives(n);
    return 1;
}

void TMinSpaNet::build_tree(int n) {
    std::vector<double> dist(static_cast<size_t>(n), MST_UNREACHED);
    // An OTU that nothing reaches joins through the root's OTU.
    std::vector<int> closest(static_cast<size_t>(n), 0);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Positions in `order`: c of the OTU that joined last, p of the first OTU
    // not yet in the tree; positions p to n - 1 hold exactly those OTUs.
    int c = 0;
    int p = 0;
    for (int k = 0; k < n - 1; ++k) {
        // The first outside OTU moves into the slot of the one that joined last, then p steps past
        // its old slot. With order 0 1 2 3 and OTU 3 just joined, position 3 receives 1 and
        // positions 2 to 3 hold 2 and 1.
        const int t = order[c];
        order[c] = order[p];
        ++p;
        double best = dist[order[p]];
        int best_pos = p;
        for (int q = p; q < n; ++q) {
            const int o = order[q];
            const double d = distance(t, o);
            // The strict comparison keeps the earlier tree member on a tie; the later one can
            // still become an alternative partner below.
            if (d < dist[o]) {
                dist[o] = d;
                closest[o] = t;
            }
            if (dist[o] < best) {
                best = dist[o];
                best_pos = q;
            }
        }
        const int r = order[best_pos];
        left_links[k] = closest[r];
        right_links[k] = r;
        link_lengths[k] = best;
        if (!(best < MST_UNREACHED)) {
            E.report(WARNING, kMakeNetworkPlace, kNoConnection);
        }
        bool found = false;
        tree->AddSon(closest[r], r, best, found);
        if (!found) {
            E.report(WARNING, kMakeNetworkPlace, kNoConnection);
        }
        // Partners at exactly the link's length. Each OTU joins once and its
        // list starts empty, so no partner can already be listed.
        for (int j = 0; j < n; ++j) {
            // OTUs not yet in the tree are listed as well; prune_alternatives decides which
            // partners stay once the tree is complete.
            if (j != closest[r] && distance(r, j) == best) {
                alt_links[r].Add(j);
            }
        }
        c = best_pos;
    }
}

void TMinSpaNet::prune_alternatives(int n) {
    // Tree links are no alternatives.
    for (size_t k = 0; k < left_links.size(); ++k) {
        remove_partner(alt_links[left_links[k]], right_links[k]);
        remove_partner(alt_links[right_links[k]], left_links[k]);
    }
    // A pair listed both ways stays with the OTU met first; an OTU listed as
    // its own partner loses that entry.
    for (int i = 0; i < n; ++i) {
        if (alt_links[i].GetItemsInContainer() == 0) {
            continue;
        }
        // The loop runs over OTU numbers, not list positions, because a removal reorders the list.
        for (int j = 0; j < n; ++j) {
            if (alt_links[i].HasMember(j)) {
                remove_partner(alt_links[j], i);
            }
        }
    }
    // A listed link stays only when the search between its OTUs meets a
    // node of exactly its length.
    for (int i = 0; i < n; ++i) {
        if (alt_links[i].GetItemsInContainer() == 0) {
            continue;
        }
        for (int j = 0; j < n; ++j) {
            if (!alt_links[i].HasMember(j)) {
                continue;
            }
            // Flags left by the previous search would block moves that this one needs.
            tree->ResetAllFlags();
            bool started = false;
            bool out = false;
            tree->CheckGivenLinkLength(i, j, distance(i, j), started, out);
            // With distances 0-1 = 5, 1-2 = 5, 1-3 = 3, 2-3 = 3 and 9 for the rest, OTU 1 lists 2
            // at length 5. The tree joins them through 3, the search meets only nodes of length 3,
            // and the partner is dropped.
            if (!out) {
                remove_partner(alt_links[i], j);
                remove_partner(alt_links[j], i);
            }
        }
    }
}

int TMinSpaNet::leftlink(int const& k) const {
    assert(k >= 0 && static_cast<size_t>(k) < left_links.size());
    return left_links[k];
}

int TMinSpaNet::rightlink(int const& k) const {
    assert(k >= 0 && static_cast<size_t>(k) < right_links.size());
    return right_links[k];
}

// Writing through the reference changes this array only; the tree's nodes hold their own copy,
// which printMST writes.
double& TMinSpaNet::linklength(int const& k) {
    assert(k >= 0 && static_cast<size_t>(k) < link_lengths.size());
    return link_lengths[k];
}

int TMinSpaNet::numAlternativeLinks(int const& i) const {
    if (alt_links.empty()) {
        return 0;
    }
    assert(i >= 0 && static_cast<size_t>(i) < alt_links.size());
    return alt_links[i].GetItemsInContainer();
}

int TMinSpaNet::AlternativeOTULink(int const& i, int const& j) const {
    // This 0 is also a valid OTU number, so callers should ask numAlternativeLinks first.
    if (alt_links.empty()) {
        return 0;
    }
    assert(i >= 0 && static_cast<size_t>(i) < alt_links.size());
    assert(j >= 0 && j < alt_links[i].GetItemsInContainer());
    return alt_links[i][j];
}

void TMinSpaNet::write_block_head(std::ostream& os, const char* name) const {
    my_string stripped(name);
    stripped.remove_blanks();
    // The line is left open for the tree text, whose ";" ends the statement. In HTML, &amp; shows
    // as &, so the mark reads [&U], an unrooted tree.
    os << "#NEXUS\n"
       << "begin trees;  [NEXUS Treefile section generated by Varnex]\n"
       << "tree " << as_text(stripped) << "_MST = [&amp;U] ";
}

void TMinSpaNet::printMST(std::ostream& os, const char* name, const Haplo_DB& labels) const {
    write_block_head(os, name);
    if (tree != nullptr) {
        tree->print_tree_structure(os, labels);
    }
    os << "end;\n"
       << "\n";
}

void TMinSpaNet::printMST(std::ostream& os, const char* name,
                          const MY_TIArrayAsVector<PHaploDef>& labels) const {
    write_block_head(os, name);
    if (tree != nullptr) {
        tree->print_tree_structure(os, labels);
    }
    os << "end;\n"
       << "\n";
}
