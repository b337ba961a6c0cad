// Coalescent genealogies of sampled gene copies and the mutations placed on them. A TTree owns
// the 2n - 1 nodes of one genealogy: leaves 0 .. n - 1 first, internal node n + j made by the
// (j + 1)-th join, root 2n - 2. Each node owns the state sequence of its sites. The per-site hit
// counts, the site rates and the SNP candidates are process-wide statics shared by every tree, so
// two simulations must never be interleaved. A tree is redrawn in place and never copied. For the
// structured coalescent it also owns the demes of an island model (genealgy_demes.cpp).
#pragma once

#include <memory>
#include <vector>

#include "foundation/containers.h"
#include "foundation/specfunc.h"

class Samples;
class Structure;
class settings;
class StopReads;

// The mutation model of simulated data; the engine passes it as a plain integer.
enum Mut_Type : int {
    MUT_STEPWISE = 0,        // repeat-number offsets, -1 or +1 per mutation
    MUT_TWO_STATE = 1,       // 0 and 1
    MUT_DNA = 2,             // 0 A, 1 G, 2 C, 3 T, with a transition probability
    MUT_INFINITE_ALLELES = 3 // a state not seen before at the site
};

// How the demes of a structured genealogy exchange migrants. Every build uses the island model
// (each deme sends migrants to every other); the lattice only lays out n x n demes.
enum migrationModel : int { ISLAND_MODEL = 0, LATTICE_MODEL = 1 };

// What a mutation placement returns when a node's sequence could not be allocated: the data set
// is unusable and the caller must not read the leaves.
inline constexpr int MUTATION_PLACEMENT_FAILED = -1;
// What a mutation placement returns when the stop of its run ended it among the nodes: the leaves
// are not all placed, and the caller must not read them.
inline constexpr int kMutationPlacementStopped = -2;

// Readies the shared per-site tables for a mutation placement on `sites` sites: hit counts are
// made (all 0) when there are none and zeroed when there are `sites` of them; with a gamma shape
// other than 0 the site rates are built (first time) or redrawn for `sites` sites, with the
// shape and the two further rate values. Returns 1; 0 after WARNING 177 from `place` when the
// hit counts were made for another number of sites, and 0 when the site rates could not be made
// for every site (no site could then be drawn).
[[nodiscard]] int prepare_site_tables(int sites, double shape, double rate_b, double rate_c,
                                      const char* place);

// The allele character of a site state: '1' for 1 and '0' otherwise under the two-state model;
// A, G, C, T for 0 to 3 and 'A' otherwise under any other model.
char allele_of_state(int state, const Mut_Type& model);

// For the tests of the out-of-memory paths: while `remaining` is 0 or more, that many further
// allocations of trees, site sequences, work lists and tables of identical leaves succeed and every
// later one fails as if memory were exhausted; a negative value (the default) lets every allocation
// through.
void limit_genealogy_allocations(int remaining);

// What a genealogy of the sample's size takes in memory, for the steps that weigh it before they
// draw the first (fits_in_memory of foundation/memory_limit.h).
//
// The bytes of one node whose sequence holds `sites` sites: the node in the block of the nodes,
// its sequence's vector in a heap chunk and its sites in another (none without sites).
double genealogy_node_bytes(int sites);
// The bytes of a list of `leaves` lineages as a build draws it (TListNode), or of one slot per
// gene copy.
double lineage_list_bytes(double leaves);
// The bytes of the table of the classes of identical leaves that TTree::compute_hapl_freq makes
// for `leaves` leaves.
double leaf_classes_bytes(double leaves);
// The bytes of the sequences of `sites` sites of the 2n - 1 nodes of a genealogy of `leaves` gene
// copies, small allocations of their own (the part of genealogy_bytes that the heap held free by
// a genealogy given back can hold: heap_bytes_held_free).
double genealogy_sequence_bytes(double leaves, int sites);
// The bytes of a genealogy of `leaves` gene copies at its peak, its nodes holding sequences of
// `sites` sites: the 2n - 1 nodes with their sequences, and the largest of the `work_lists` lists
// of n lineages that a build draws, the table of the classes of identical leaves that a reading
// of the leaves makes and the `reading` bytes that the caller's reading takes once the classes
// are made, which are never held at once.
double genealogy_bytes(double leaves, int sites, int work_lists, double reading = 0.0);

// The states of the sites of one simulated sequence: a fixed-size vector of int.
class myVectInt {
  public:
    // A failed allocation is reported as a MEMORY error (which throws).
    explicit myVectInt(const int& size);
    myVectInt(const myVectInt&) = delete;
    // Takes the size and elements of the source; when the sizes differ the old storage is freed
    // first, so a failed allocation (reported, throws) leaves an empty vector.
    myVectInt& operator=(const myVectInt& other);
    ~myVectInt() = default;

    bool operator==(const myVectInt& other) const { return data_ == other.data_; }
    int& operator[](const int& i) { return data_[static_cast<size_t>(i)]; }
    const int& operator[](const int& i) const { return data_[static_cast<size_t>(i)]; }
    int size() const { return static_cast<int>(data_.size()); }
    const int* beginning() const { return data_.data(); }

  private:
    std::vector<int> data_;
};

// One node of a genealogy: a leaf (no descendants) or the join of two lineages.
class TNode {
  public:
    TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode() = default;

    // Leaves below this node; internal nodes store it in desc_count, leaves store nothing. With
    // `stop` given, each node is a step of its reads: once it reads the stop, the count ends there
    // and some desc_count are left as they were.
    int count_desc(StopReads* stop = nullptr);
    // Zeroes node_count and _tot_mut.
    static void reset_node_count();

    // Places m mutations on the branch above this node, then a Poisson number on the branch above
    // each descendant (mean: branch length x rate), pre-order, left first. Returns the number of
    // mutations placed below this node, or MUTATION_PLACEMENT_FAILED when a sequence could not be
    // allocated. Without site rates (|shape| < 1e-7) the first `sites` mutations since the last
    // reset take the fresh sites 0, 1, 2 ...; TNode::hits must hold at least `sites` counts.
    // With `run` given, the stop of the run is read among the nodes (every
    // kCopiesBetweenStopReads of them): once it is, kMutationPlacementStopped, the nodes below
    // left as they are.
    int add_mutations(const double& rate, long* idum, const int& m, const int& sites,
                      const Mut_Type& model, const double& shape, const double& transition,
                      const settings* run = nullptr);
    // The form of the structured simulations: sites drawn uniformly, or by the site rates walked
    // from the last site down. The range flag and step are handed on unchanged and do not alter
    // the stepwise model (the engine passes 0 and 0.0). With `run` given, the stop of the run is
    // read among the nodes (every kCopiesBetweenStopReads of them): once it is,
    // kMutationPlacementStopped, the draws and the nodes below left as they are.
    int add_mutations(const double& rate, long* idum, const int& m, const int& sites,
                      const Mut_Type& model, const double& shape, const double& transition,
                      const int& range, double step, const settings* run = nullptr);

    // Gives this node and its subtree one site holding `value`; the subtree of `mutated` gets 1,
    // every other node `ancestral`. Returns the value held after the last descendant, or
    // MUTATION_PLACEMENT_FAILED when a sequence could not be allocated. Only site 0 exists. With
    // `stop` given, each node is a step of its reads: once it reads the stop,
    // kMutationPlacementStopped, the nodes not reached left as they are.
    int new_Add_SNP_Mutation(const int& site, TNode*& mutated, int value, int ancestral,
                             StopReads* stop = nullptr);

    double time = 0.0;                   // age; 0 for leaves
    TNode* left = nullptr;               // not owned: node of the same tree
    TNode* right = nullptr;              // not owned: node of the same tree
    TNode* ancestor = nullptr;           // not owned: null for the root
    int desc_count = 0;                  // leaves below an internal node; stays 0 on leaves
    std::unique_ptr<myVectInt> sequence; // owned: state of each site, null until placement
    int seq_length = 0;                  // number of sites of `sequence`
    int num_mut = 0;                     // mutations on the branch above this node
    int number;                          // node_count after this node's construction
    bool is_distinct = true;             // first leaf of its class of identical sequences
    int hapl_count = 1;                  // on a distinct leaf: leaves in its class

    static int node_count;               // incremented by every construction
    static int _tot_mut;                 // mutations placed since the last reset
    static MY_TArrayAsVector<long> hits; // per-site mutation counts of the current data set
    static GammaRates mut_rates;         // relative rate of each site, summing to 1

    // Gives the node a sequence of exactly n sites (one it has of that size is kept as it is);
    // false (node left without one) when the allocation failed.
    bool ensure_sequence(int n);

  private:
    struct Placement;
    int place(const Placement& p, int m);
    int choose_site(const Placement& p);
    void mutate_site(const Placement& p, int site);
};

// The work list of lineages while a tree is drawn.
class TListNode {
  public:
    // A list over the first n nodes of `tree`, whose times and descendant links are cleared.
    // A failed allocation is reported as a MEMORY error (which throws).
    TListNode(int n, TNode* tree);
    TNode*& operator[](int i) { return slots_[static_cast<size_t>(i)]; }
    TNode* operator[](int i) const { return slots_[static_cast<size_t>(i)]; }
    TNode** slots() { return slots_.data(); }

    int count;

  private:
    std::vector<TNode*> slots_; // not owning: nodes of the tree
};

// Gives back the storage of a genealogy's nodes once the nodes made in it are destroyed: the
// storage is taken at once and the nodes made in it one after another.
struct TreeNodeStorage {
    int made = 0; // nodes made from the start of the storage
    void operator()(TNode* first) const;
};

// A genealogy of n sampled gene copies held as 2n - 1 nodes.
class TTree {
  public:
    TTree();
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;
    ~TTree() = default;

    // Replaces the nodes by 2n - 1 fresh ones and sets the sample size to n. Returns 0 (tree left
    // without nodes, sample size 0) when n is not positive or the allocation failed. With `run`
    // given, the stop of the run is read among the nodes made (every kCopiesBetweenStopReads of
    // them: the 4 x 10^7 nodes of 2 x 10^7 gene copies take a second or more to make): once it
    // is, 0 and the tree left without nodes.
    [[nodiscard]] int allocate_tree(const int& n, const settings* run = nullptr);
    // The number of leaves; the n of the last allocate_tree is the only one a build accepts.
    void set_sample_size(const int& n) { num_leaves = n; }
    int sample_size() const { return num_leaves; }
    TNode* operator[](int i) const;

    // The draws of a tree and the changes of its ages read the stop of `run`, when given, among
    // their steps (every kCopiesBetweenStopReads ages, joins, events or nodes): once it is read
    // they return 0 and leave the tree in part, whose leaves must then not be read.
    //
    // Standard coalescent (each pair of lineages joins at rate 1): all n - 1 ages are drawn
    // first, then the joins. Returns 1.
    int build_tree(const settings* run = nullptr);
    // Range expansion: until tau the lineages of the sampled deme join at rate 1 per pair and
    // emigrate at rate M each; at tau every lineage returns to one population. Returns 1.
    int build_tree_range_exp(const double& tau, const double& M, const settings* run = nullptr);
    // Every internal node older than T gets age T + (age - T) x f. Returns 1.
    int bottleneck(double T, double f, const settings* run = nullptr);
    // Multiplies every internal age by g. Returns 1.
    int scale_to_num_generations(const long& g, const settings* run = nullptr);

    // Groups the leaves (all, or `count` leaves from `first`) into classes of identical
    // sequences: the first leaf of a class is distinct and holds the class size. Returns 0, and
    // changes nothing, when a leaf of the range has no sequence (no mutation placement gave it
    // one) or the range is not in the tree. A table of the classes that cannot be allocated is
    // no such case: it is reported as a MEMORY error (which throws), leaves unchanged. With `run`
    // given, the stop of the run is read among the leaves: once it is, 0, the classes made in
    // part, and the caller must not read them.
    [[nodiscard]] int compute_hapl_freq();
    [[nodiscard]] int compute_hapl_freq(int first, int count, const settings* run = nullptr);
    // Gives every node a sequence of `sites` sites (none below 0), in the order of the nodes, for
    // a placement to fill. A placement makes the sequences it lacks in the order it meets the
    // nodes, from the root down, which scatters them over the memory with respect to the order
    // of the nodes, in which they are freed: the genealogy of 2 x 10^7 gene copies took half a
    // minute to free so, and takes about two seconds with its sequences made here. 1;
    // MUTATION_PLACEMENT_FAILED when a sequence could not be allocated (a MEMORY report), the
    // nodes after it left without one; kMutationPlacementStopped once the stop of `run` (when
    // given) is read among the nodes, every kCopiesBetweenStopReads of them.
    [[nodiscard]] int make_sequences(int sites, const settings* run = nullptr);
    // Frees the nodes and their sequences, the sequences from the last node with the stop of
    // `run` read among them (every kCopiesBetweenStopReads of them), and leaves the tree without
    // nodes: the sequences of 2 x 10^7 nodes take seconds to free. Once the stop is read the
    // nodes left go with the process (keep_until_the_process_ends), which the stop ends within
    // moments, and false.
    bool release_nodes(const settings* run);
    // Fills desc_count of every internal node from the root. Returns 1. With `stop` given, the
    // nodes are steps of its reads, as in count_desc.
    int countAllNodeDescendentsForSNPs(StopReads* stop = nullptr);

    // Draws the node below which a SNP's derived allele sits, with probability proportional to
    // the length of the branch above it, among the nodes with at least the share f of the
    // leaves below them (a leaf counts 1). The candidate list is built when matchingNodes is
    // empty and reused otherwise. Null when no node is drawn. With `stop` given, the nodes walked
    // are steps of its reads: once it reads the stop, the list is left in part and null is
    // returned without a draw.
    TNode* getRootNodeForMutation(int site, const double& f, StopReads* stop = nullptr);
    void getListofMatchingNodesNoRec(TNode* x, MY_TIArrayAsVector<TNode>& list,
                                     MY_TArrayAsVector<double>& weights, double& total,
                                     const double& f, StopReads* stop = nullptr);
    // One SNP on the single site of every node (desc_count filled first): the derived allele
    // below a branch drawn among the nodes with at least the share min_daf of the leaves below,
    // ancestral value 0; when none qualifies, a fresh draw among all branches with ancestral
    // value 2. Returns 1 when a derived allele was placed, 0 when none could be (no branch of
    // positive length), MUTATION_PLACEMENT_FAILED when a sequence could not be allocated. With
    // `run` given, the stop of the run is read among the nodes of the candidate list and of the
    // placement: once it is, kMutationPlacementStopped, and the leaves must not be read.
    int place_SNP(const double& min_daf, const settings* run = nullptr);

    // ---- Structured coalescent (genealgy_demes.cpp) ----
    // The sampled gene copies sit in demes of an island model, each pair of lineages of one deme
    // joins at rate 1 per unit of deme_size generations, and each lineage migrates at rate
    // mig_rate x deme_size per unit. A build allocates the tree anew for the samples' total size
    // and gives the leaves to the samples consecutively, in the order the build names. The caller
    // places mutations and reads the samples, then calls cleanDemes. The deme arrays are made by
    // the first build and reused while the number of demes and their grouping stay the same.
    // With `run` given, a build reads the stop of the run among the gene copies it places in the
    // demes and among its events (every kCopiesBetweenStopReads of them): once it is read, the
    // build returns 0 without a log line, and leaves no tree and no lineage in the demes.

    // Finite island model of `demes` demes (a count below the number of samples becomes 20 plus
    // that number) at the target FST `fst`; theta is not used. Samples in collection order, each
    // in its own random deme. Returns 1, or 0 after the log line "\tTTree::build_tree_struct_pop():
    // unable to build Tree" (no gene copies, FST 0, a migration rate that is negative or not
    // finite, or no event possible while lineages remain); a refused build leaves no tree and no
    // lineage in the demes.
    [[nodiscard]] int build_tree_struct_pop(Samples& samples, const double& theta,
                                            const double& fst, int demes,
                                            const settings* run = nullptr);
    // Hierarchical island model of `groups` groups of `per_group` demes at the targets FST
    // and FCT; the samples argument and theta are not used. The structure's samples, group by
    // group, sit in distinct random demes of the simulated group of the same rank. Returns 1, or
    // 0 after the same log line when FCT is not inside (0, 1), FST does not exceed FCT, a group
    // has fewer than two demes, a structure group has more samples than a group has demes, the
    // structure has more groups than are simulated, there are no gene copies, a rate is negative
    // or not finite, or no event is possible while lineages remain.
    [[nodiscard]] int build_tree_struct_pop(Samples& samples, const Structure& structure,
                                            const double& theta, const double& fst,
                                            const double& fct, int per_group, int groups,
                                            const settings* run = nullptr);
    // Empties the demes (the deme arrays made first when absent or of another size), allocates
    // the tree for the samples' total size and places each sample of the collection in its own
    // random deme. Without gene copies, or when the tree or the demes cannot be allocated, it
    // leaves no tree and no lineage in the demes; so does a stop of `run` (when given) read among
    // the gene copies placed.
    void createInitialNodes(Samples& samples, const settings* run = nullptr);
    // The same for the structure's samples in `groups` groups of `per_group` demes, the arrays
    // made anew when their grouping differs; the samples of structure group g sit in distinct
    // demes of group g. A layout that does not fit the structure (more samples in a group than
    // demes per group, more structure groups than groups) leaves no tree either.
    void createInitialNodes(const Structure& structure, int per_group, int groups,
                            const settings* run = nullptr);
    // Makes `n` empty demes (n x n for the lattice); nothing when n is 0. Without a deme (another
    // model) or when they cannot be made, the tree is left without deme arrays.
    void createDemes(migrationModel model, const int& n);
    // Makes `groups` x `per_group` empty demes, deme d of group g being g x per_group + d.
    void createDemes(migrationModel model, int per_group, int groups);
    // Joins two lineages of a deme drawn by its coalescence rate into the next node, of age t.
    void coalesceWithinAPop(const double& t);
    // The deme in which a coalescence falls when `target` is drawn on the summed deme rates: the
    // first whose running rate sum reaches it among those holding two lineages or more (the last
    // such deme when rounding put the target above every sum); -1 when no deme holds two.
    int deme_for_coalescence(double target) const;
    // Moves a lineage drawn uniformly to another deme drawn uniformly.
    void sendMigrant();
    // Moves a lineage drawn uniformly, within its group (rate `within`) to another deme of the
    // group, or (rate `between`) to a random deme of another group.
    void sendMigrant2Levels(int per_group, int groups, double within, double between);
    // Empties every deme (the nodes stay in the tree).
    void cleanDemes();
    // Lineages not yet joined.
    int lineages_left() const { return active_lineages; }

    static MY_TIArrayAsVector<TNode> matchingNodes; // not owning: nodes of the current tree
    static MY_TArrayAsVector<double> nodeWeights;   // weight of each candidate

    // The state of the structured coalescent, changed only through the operations above.
    double mig_rate = 0.0;    // migration probability per lineage per generation
    double num_demes = 0.0;   // demes of the model
    double num_sampled = 0.0; // sampled populations
    double deme_size = 0.0;   // gene copies per deme (N)
    migrationModel mig_model = ISLAND_MODEL;
    std::vector<int> deme_lineages;              // per deme: lineages in it
    std::vector<int> occupied;                   // demes holding lineages, first num_occupied
    int num_occupied = 0;                        // valid slots of occupied
    std::vector<std::vector<TNode*>> deme_lists; // not owning: per deme its lineages, first
                                                 // deme_lineages entries valid, later ones stale
    double coal_rate_total = 0.0;                // sum of deme_coal_rate
    double mig_rate_total = 0.0;                 // lineages x mig_rate x deme_size
    std::vector<double> deme_coal_rate;          // per deme: k(k - 1)/2 for its k lineages
    int num_groups = 0;                          // groups of the hierarchical model
    int demes_per_group = 0;                     // demes per group of the hierarchical model
    std::vector<std::vector<int>> deme_index;    // [g][d]: deme number g x D + d

  private:
    TNode* root() const { return &nodes[static_cast<size_t>(2 * num_leaves - 2)]; }
    // Joins two lineages drawn from the first k of `list` into node x of age t.
    static void join_two(TNode** list, int k, TNode* x, double t);

    // Structured coalescent helpers (genealgy_demes.cpp).
    struct Migrant;
    Migrant take_migrant();
    void settle_migrant(const Migrant& m, int destination);
    void set_deme_count(int deme, int lineages);
    // Puts `copies` leaves from `first_leaf` in `deme`; false, the deme left in part, once the
    // stop of `run` is read among them.
    [[nodiscard]] bool place_sample(int deme, int first_leaf, int copies, const settings* run);
    // Frees the deme arrays; makes `count` empty demes (false, and no arrays, when it cannot).
    void release_demes();
    bool make_demes(long long count);
    // Draws coalescences and migrations until one lineage is left; 0 when no event can happen
    // while lineages remain, or once the stop of `run` is read among the events.
    [[nodiscard]] int run_events(bool hierarchical, double within, double between,
                                 const settings* run);
    // Empties the demes and the tree, writes the log line of a refused build, returns 0.
    int refuse_build();
    // Empties the demes and the tree of a build that a stop ended, returns 0.
    int end_stopped_build();

    int num_leaves = 0;
    int num_nodes = 0;
    std::unique_ptr<TNode[], TreeNodeStorage> nodes; // owned: num_nodes nodes
    int active_lineages = 0;                         // lineages not yet joined
};
