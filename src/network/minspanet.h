// TMinSpaNet: the minimum spanning tree between the OTUs (haplotypes) of a
// square distance matrix, built by Prim's method from OTU 0, widened to a
// minimum spanning network by alternative links of equal length, and written
// as a NEXUS tree block. It reads only the lower triangle of a matrix it does
// not own; it owns its link arrays, alternative lists and tree of TListElem
// nodes. It writes no link tables: those belong to the printers that use it.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "foundation/containers.h"
#include "foundation/recmat.h"

class Haplo_DB;
class PHaploDef;

// The largest single-precision value: the distance of an OTU that no tree
// member has reached yet.
inline constexpr double MST_UNREACHED = 3.4028234663852886e38;

// One node of the split tree. A node has no child or both; every added link
// splits the leaf of the OTU already in the tree into a left leaf of that OTU
// and a right leaf of the OTU that joins, the split node taking the link's
// length. Following left children from the node where an OTU first occurs
// leads through nodes of that OTU down to its leaf. The walks over the tree
// keep their place in the nodes' parent links or in a heap stack, never in
// the call stack, so a long chain of links cannot exhaust it.
class TListElem {
  public:
    // A leaf of the given OTU: no children, length 0.0, no flag set.
    TListElem(TListElem* parent, int otu);
    TListElem(const TListElem&) = delete;
    TListElem& operator=(const TListElem&) = delete;
    // Deletes the right subtree, then the left one.
    ~TListElem();

    // Splits the leaf of OTU a (the first node of OTU a met in the order
    // node, left subtree, right subtree, then its left children down to the
    // leaf) into a left leaf of a and a right leaf of b; the split node takes
    // length x. Sets found when the leaf was split.
    void AddSon(int a, int b, double x, bool& found);
    // Sets out when the search from the first node (node, left subtree, right
    // subtree) that carries OTU a or b to the other OTU meets a node of length
    // exactly x. Does nothing when started is already set; sets it otherwise.
    void CheckGivenLinkLength(int a, int b, double x, bool& started, bool& out);
    // The search behind CheckGivenLinkLength: walks the tree from this node,
    // each move (to the left child, the right child, the parent) taken at
    // most once per node as the visited flags allow, until it reaches a node
    // of OTU target; every node on the chain of moves that led there (the
    // target node excepted) whose length equals x sets out. Sets found when
    // the target was reached.
    void FindSecondOTU(int target, double x, bool& found, bool& out);
    // Clears the three visited flags of this node and of every node below.
    void ResetAllFlags();

    // Writes the subtree in NEXUS notation: "(left, right)" or a leaf's
    // label, then ";\n" at the root, ":0" after a left child and ":" with the
    // parent's length (in the stream's number format) after a right child.
    // Labels are the names of the definitions at the OTU's position in the
    // project's haplotype list or in a sample's haplotype entries; every OTU
    // of the tree must have an entry there.
    void print_tree_structure(std::ostream& os, const Haplo_DB& labels) const;
    void print_tree_structure(std::ostream& os, const MY_TIArrayAsVector<PHaploDef>& labels) const;

    const TListElem* parent_node() const { return parent; }
    const TListElem* left_child() const { return left; }
    const TListElem* right_child() const { return right; }
    int otu_number() const { return otu; }
    double split_length() const { return length; }
    bool is_parent_visited() const { return parent_visited; }
    bool is_left_visited() const { return left_visited; }
    bool is_right_visited() const { return right_visited; }

  private:
    // The node after n in the order node, left subtree, right subtree, within
    // the subtree of top; null after its last node.
    static TListElem* next_in_order(TListElem* n, const TListElem* top);
    template <class LabelOf> void print_tree(std::ostream& os, LabelOf label_of) const;

    TListElem* parent;   // not owned: null for the root
    TListElem* left;     // owned: child of the same OTU; null for a leaf
    TListElem* right;    // owned: child of the OTU that joined here; null for a leaf
    int otu;             // row of the distance matrix
    double length;       // length of the link that split this node; 0.0 for a leaf
    bool parent_visited; // search flags of FindSecondOTU
    bool left_visited;
    bool right_visited;
};

class TMinSpaNet {
  public:
    // The n x n distances, n being the matrix's dimension; distance (i, j) is
    // always read at row max(i, j), column min(i, j). Nothing is built yet.
    explicit TMinSpaNet(RectMat* distances);
    TMinSpaNet(const TMinSpaNet&) = delete;
    TMinSpaNet& operator=(const TMinSpaNet&) = delete;
    ~TMinSpaNet();

    // Builds the tree, its n - 1 links and the alternative links, replacing
    // whatever an earlier call built. A matrix of dimension 0 gives no link
    // and no tree. An OTU that no distance below MST_UNREACHED reaches joins
    // through OTU 0 at length MST_UNREACHED, with a warning (code 204).
    // Returns 1.
    int MakeNetwork();

    // Tree link k, 0 <= k < n - 1: the OTU already in the tree, the OTU
    // that joined, and the link's length.
    int leftlink(int const& k) const;
    int rightlink(int const& k) const;
    double& linklength(int const& k);

    // The alternative partners of OTU i (0 while nothing was built), and the
    // j-th of them.
    int numAlternativeLinks(int const& i) const;
    int AlternativeOTULink(int const& i, int const& j) const;

    // Writes the NEXUS tree block named after `name` (spaces and tabs
    // removed), labels from the project's haplotype list or from a sample's
    // haplotype entries; the block holds no tree before MakeNetwork().
    void printMST(std::ostream& os, const char* name, const Haplo_DB& labels) const;
    void printMST(std::ostream& os, const char* name,
                  const MY_TIArrayAsVector<PHaploDef>& labels) const;

  private:
    double distance(int i, int j) const;
    void build_tree(int n);
    void prune_alternatives(int n);
    void write_block_head(std::ostream& os, const char* name) const;

    std::vector<int> left_links;  // per tree link: the OTU already in the tree
    std::vector<int> right_links; // per tree link: the OTU that joined
    std::vector<double> link_lengths;
    // One list of alternative partners per OTU; empty until MakeNetwork().
    std::vector<MY_TArrayAsVector<int>> alt_links;
    RectMat* dist_mat;               // not owned: the distance matrix
    std::unique_ptr<TListElem> tree; // owned: the root; null until MakeNetwork()
};
