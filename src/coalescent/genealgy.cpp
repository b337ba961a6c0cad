// Genealogies of one population: node and tree storage, the standard and range-expansion
// coalescent, the bottleneck and generation scaling, and the classes of identical leaves.
#include "coalescent/genealgy.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "runenv/settings.h"

// The shared simulation tables, defined in this one file so that they are constructed at
// program start in this order (hits, mut_rates, matchingNodes, nodeWeights) and destroyed in
// the reverse order at exit.
int TNode::node_count = 0;
int TNode::_tot_mut = 0;
MY_TArrayAsVector<long> TNode::hits(0, 100);
GammaRates TNode::mut_rates(0, 0.0, 1.0, 0.0);
MY_TIArrayAsVector<TNode> TTree::matchingNodes(0, 0);
MY_TArrayAsVector<double> TTree::nodeWeights(0, 0);

namespace {

// Allocations left before a simulated exhaustion; negative: no limit.
int allocations_left = -1;

// Whether the next allocation may be tried: false once a simulated exhaustion has used up its
// allocations (each one tried under a limit counts).
bool allocation_allowed() {
    if (allocations_left == 0) {
        return false;
    }
    if (allocations_left > 0) {
        --allocations_left;
    }
    return true;
}

// Sizes `v` to n elements. A failed allocation is reported as a MEMORY error at `place`, which
// throws; `v` is then empty.
template <class T> void allocate_or_report(std::vector<T>& v, int n, const char* place) {
    assert(n >= 0);
    try {
        if (!allocation_allowed()) {
            throw std::bad_alloc();
        }
        v.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        std::vector<T>().swap(v);
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        throw MEMORY_EXHAUSTED; // not reached: a MEMORY report throws
    }
}

// The slots of the table of the classes of `count` identical leaves: a power of 2, at least 16,
// that keeps the table at most half full.
std::size_t leaf_class_slots(double count) {
    std::size_t slots = 16;
    while (static_cast<double>(slots) < 2.0 * count) {
        slots *= 2;
    }
    return slots;
}

// The next draw of the engine's stream, continued through a seed cell holding 1.
double draw() {
    long seed = 1;
    return ran3(&seed);
}

} // namespace

double genealogy_node_bytes(int sites) {
    const double states =
        sites > 0 ? heap_bytes_of(static_cast<std::size_t>(sites) * sizeof(int)) : 0.0;
    return static_cast<double>(sizeof(TNode)) + heap_bytes_of(sizeof(myVectInt)) + states;
}

double lineage_list_bytes(double leaves) {
    return leaves > 0.0 ? heap_bytes_of(static_cast<std::size_t>(leaves) * sizeof(TNode*)) : 0.0;
}

double leaf_classes_bytes(double leaves) {
    return heap_bytes_of(leaf_class_slots(leaves) * sizeof(int));
}

double genealogy_sequence_bytes(double leaves, int sites) {
    return leaves > 0.0 ? (2.0 * leaves - 1.0) * (genealogy_node_bytes(sites) - sizeof(TNode))
                        : 0.0;
}

double genealogy_bytes(double leaves, int sites, int work_lists, double reading) {
    if (leaves <= 0.0) {
        return 0.0;
    }
    const double nodes = (2.0 * leaves - 1.0) * genealogy_node_bytes(sites);
    return nodes +
           std::max({work_lists * lineage_list_bytes(leaves), leaf_classes_bytes(leaves), reading});
}

void limit_genealogy_allocations(int remaining) {
    allocations_left = remaining;
}

int prepare_site_tables(int sites, double shape, double rate_b, double rate_c, const char* place) {
    if (TNode::hits.GetItemsInContainer() == 0) {
        for (int s = 0; s < sites; ++s) {
            TNode::hits.Add(0);
        }
    } else if (TNode::hits.GetItemsInContainer() != sites) {
        E.report(WARNING, place, MessageCode::HITS_VECTOR_HAS_A_BAD_SIZE);
        return 0;
    } else {
        for (int s = 0; s < sites; ++s) {
            TNode::hits[s] = 0;
        }
    }
    if (shape != 0.0) {
        if (TNode::mut_rates.size() == 0) {
            TNode::mut_rates.build(sites, shape, rate_b, rate_c);
        } else {
            TNode::mut_rates.get_new_rates(sites, shape, rate_b, rate_c);
        }
        // Without a rate for every site no site can be drawn (the table could not be
        // allocated; the rate table said so in the log).
        if (TNode::mut_rates.size() < sites) {
            return 0;
        }
    }
    return 1;
}

char allele_of_state(int state, const Mut_Type& model) {
    if (model == MUT_TWO_STATE) {
        return state == 1 ? '1' : '0';
    }
    constexpr char NUCLEOTIDES[] = {'A', 'G', 'C', 'T'};
    return state >= 0 && state < 4 ? NUCLEOTIDES[state] : 'A';
}

// ---------------------------------------------------------------------------------------------
// myVectInt

myVectInt::myVectInt(const int& size) {
    allocate_or_report(data_, size, "myIntVect::myIntVect(const int& size) {");
}

myVectInt& myVectInt::operator=(const myVectInt& other) {
    if (this == &other) {
        return *this;
    }
    if (other.size() != size()) {
        std::vector<int>().swap(data_);
        allocate_or_report(data_, other.size(), "myVectInt& myVectInt::operator=()");
    }
    std::copy(other.data_.begin(), other.data_.end(), data_.begin());
    return *this;
}

// ---------------------------------------------------------------------------------------------
// TNode

TNode::TNode() : number(++node_count) {}

void TNode::reset_node_count() {
    node_count = 0;
    _tot_mut = 0;
}

int TNode::count_desc(StopReads* stop) {
    if (left == nullptr && right == nullptr) {
        return 1;
    }
    if (stop != nullptr && stop->stopped()) {
        return 0;
    }
    int below = 0;
    if (left != nullptr) {
        below += left->count_desc(stop);
    }
    if (right != nullptr) {
        below += right->count_desc(stop);
    }
    desc_count = below;
    return below;
}

// ---------------------------------------------------------------------------------------------
// TListNode

TListNode::TListNode(int n, TNode* tree) : count(0) {
    allocate_or_report(slots_, n, "TListNode::TListNode(const int size, TNode * tree)");
    for (int i = 0; i < n; ++i) {
        TNode* leaf = &tree[i];
        leaf->time = 0.0;
        leaf->left = nullptr;
        leaf->right = nullptr;
        slots_[static_cast<size_t>(i)] = leaf;
    }
    count = n;
}

// ---------------------------------------------------------------------------------------------
// TTree

TTree::TTree() {
    // The candidate list holds pointers into a tree; it never deletes them.
    matchingNodes.owns(0);
}

void TreeNodeStorage::operator()(TNode* first) const {
    for (int k = made - 1; k >= 0; --k) {
        first[k].~TNode();
    }
    ::operator delete(static_cast<void*>(first));
}

int TTree::allocate_tree(const int& n, const settings* run) {
    nodes.reset();
    num_nodes = 0;
    num_leaves = 0;
    active_lineages = 0;
    if (n <= 0) {
        return 0;
    }
    const long long total = 2LL * n - 1;
    if (!allocation_allowed()) {
        return 0;
    }
    void* storage = ::operator new(sizeof(TNode) * static_cast<size_t>(total), std::nothrow);
    if (storage == nullptr) {
        return 0;
    }
    nodes =
        std::unique_ptr<TNode[], TreeNodeStorage>(static_cast<TNode*>(storage), TreeNodeStorage{});
    for (long long k = 0; k < total; ++k) {
        if (run_is_stopped_at(run, k + 1)) {
            nodes.reset();
            return 0;
        }
        new (nodes.get() + k) TNode();
        ++nodes.get_deleter().made;
    }
    num_nodes = static_cast<int>(total);
    num_leaves = n;
    active_lineages = n;
    return 1;
}

bool TTree::release_nodes(const settings* run) {
    StopReads stop(run);
    for (int i = num_nodes - 1; i >= 0; --i) {
        if (stop.stopped()) {
            keep_until_the_process_ends(nodes.release());
            (void)allocate_tree(0);
            return false;
        }
        nodes[static_cast<size_t>(i)].sequence.reset();
    }
    (void)allocate_tree(0);
    return true;
}

TNode* TTree::operator[](int i) const {
    assert(i >= 0 && i < num_nodes);
    return &nodes[static_cast<size_t>(i)];
}

void TTree::join_two(TNode** list, int k, TNode* x, double t) {
    x->time = t;
    const int i = static_cast<int>(draw() * k);
    list[i]->ancestor = x;
    x->left = list[i];
    list[i] = list[k - 1];
    const int j = static_cast<int>(draw() * (k - 1));
    list[j]->ancestor = x;
    x->right = list[j];
    list[j] = x;
}

int TTree::build_tree(const settings* run) {
    const int n = num_leaves;
    assert(n >= 1 && 2 * n - 1 <= num_nodes);
    StopReads stop(run);
    TListNode list(n, nodes.get());
    double t = 0.0;
    for (int k = n; k >= 2; --k) {
        if (stop.stopped()) {
            return 0;
        }
        t += -2.0 * std::log(1.0 - draw()) / (static_cast<double>(k) * (k - 1));
        nodes[static_cast<size_t>(2 * n - k)].time = t;
    }
    for (int k = n; k >= 2; --k) {
        if (stop.stopped()) {
            return 0;
        }
        TNode* x = &nodes[static_cast<size_t>(2 * n - k)];
        join_two(list.slots(), k, x, x->time);
    }
    root()->ancestor = nullptr;
    return 1;
}

int TTree::build_tree_range_exp(const double& tau, const double& M, const settings* run) {
    const int n = num_leaves;
    assert(n >= 1 && 2 * n - 1 <= num_nodes);
    StopReads stop(run);
    TListNode in_deme(n, nodes.get());
    TListNode emigrants(n, nodes.get());
    int k = n; // lineages in the sampled deme
    int e = 0; // lineages that left it
    int c = 0; // joins made
    double t = 0.0;
    while (k + e > 1) {
        if (stop.stopped()) {
            return 0;
        }
        if (t < tau) {
            if (k == 0) {
                t = tau;
            } else {
                const double rate = k * ((k - 1) / 2.0 + M);
                const double u = draw();
                // With no event possible in the deme (one lineage, no emigration) the lineages
                // wait for the return of the emigrants at tau.
                t = rate > 0.0 ? t + (-1.0 / rate) * std::log(1.0 - u) : tau;
            }
            if (t >= tau) {
                for (int i = 0; i < e; ++i) {
                    in_deme[k + i] = emigrants[i];
                }
                k += e;
                e = 0;
                t = tau;
                continue;
            }
            const double p = 2.0 * M / (2.0 * M + (k - 1));
            if (draw() < p) {
                const int i = static_cast<int>(draw() * k);
                emigrants[e] = in_deme[i];
                in_deme[i] = in_deme[k - 1];
                ++e;
                --k;
                continue;
            }
        } else {
            t += (-1.0 / (static_cast<double>(k) * (k - 1) / 2.0)) * std::log(1.0 - draw());
        }
        join_two(in_deme.slots(), k, &nodes[static_cast<size_t>(n + c)], t);
        --k;
        ++c;
    }
    root()->ancestor = nullptr;
    return 1;
}

int TTree::bottleneck(double T, double f, const settings* run) {
    for (int i = num_leaves; i < 2 * num_leaves - 1; ++i) {
        if (run_is_stopped_at(run, i - num_leaves + 1L)) {
            return 0;
        }
        TNode& x = nodes[static_cast<size_t>(i)];
        if (x.time > T) {
            x.time = T + (x.time - T) * f;
        }
    }
    return 1;
}

int TTree::scale_to_num_generations(const long& g, const settings* run) {
    for (int i = num_leaves; i < 2 * num_leaves - 1; ++i) {
        if (run_is_stopped_at(run, i - num_leaves + 1L)) {
            return 0;
        }
        nodes[static_cast<size_t>(i)].time *= static_cast<double>(g);
    }
    return 1;
}

int TTree::make_sequences(int sites, const settings* run) {
    const int length = sites > 0 ? sites : 0;
    for (int i = 0; i < num_nodes; ++i) {
        if (run_is_stopped_at(run, i + 1L)) {
            return kMutationPlacementStopped;
        }
        if (!nodes[static_cast<size_t>(i)].ensure_sequence(length)) {
            return MUTATION_PLACEMENT_FAILED;
        }
    }
    return 1;
}

int TTree::compute_hapl_freq() {
    return compute_hapl_freq(0, num_leaves);
}

int TTree::compute_hapl_freq(int first, int count, const settings* run) {
    if (first < 0 || count < 0 || first > num_leaves - count) {
        return 0;
    }
    TNode* leaf = nodes.get() + first;
    for (int i = 0; i < count; ++i) {
        if (leaf[i].sequence == nullptr || run_is_stopped_at(run, i + 1L)) {
            return 0;
        }
    }
    // Each leaf joins the class of the first earlier leaf of the same sequence, found through a
    // table of the first leaves by the hash of their sequences (open addressing, at most half
    // full): time in proportion to the leaves and their sites.
    const std::size_t slots = leaf_class_slots(count);
    const std::size_t mask = slots - 1;
    std::vector<int> leader;
    try {
        if (!allocation_allowed()) {
            throw std::bad_alloc();
        }
        leader.assign(slots, -1);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "TTree::compute_hapl_freq()", MessageCode::NOT_ENOUGH_MEMORY);
        throw MEMORY_EXHAUSTED; // not reached: a MEMORY report throws
    }
    for (int i = 0; i < count; ++i) {
        if (run_is_stopped_at(run, i + 1L)) {
            return 0;
        }
        const myVectInt& seq = *leaf[i].sequence;
        // Four running hashes over the sites in turn, which need not wait on
        // each other, mixed at the end.
        std::uint64_t lane[4] = {static_cast<std::uint64_t>(seq.size()), 1, 2, 3};
        const int n = seq.size();
        int s = 0;
        for (; s + 3 < n; s += 4) {
            for (int k = 0; k < 4; ++k) {
                lane[k] = (lane[k] ^ static_cast<std::uint32_t>(seq[s + k])) * 0x100000001B3ULL;
            }
        }
        for (; s < n; ++s) {
            lane[0] = (lane[0] ^ static_cast<std::uint32_t>(seq[s])) * 0x100000001B3ULL;
        }
        std::uint64_t h = lane[0];
        for (int k = 1; k < 4; ++k) {
            h = (h ^ (h >> 31) ^ lane[k]) * 0x9E3779B97F4A7C15ULL;
        }
        h ^= h >> 29;
        std::size_t at = static_cast<std::size_t>(h) & mask;
        while (leader[at] >= 0 && !(*leaf[leader[at]].sequence == seq)) {
            at = (at + 1) & mask;
        }
        leaf[i].hapl_count = 1;
        if (leader[at] < 0) {
            leader[at] = i;
            leaf[i].is_distinct = true;
        } else {
            leaf[i].is_distinct = false;
            ++leaf[leader[at]].hapl_count;
        }
    }
    return 1;
}

int TTree::countAllNodeDescendentsForSNPs(StopReads* stop) {
    if (num_leaves > 0) {
        root()->count_desc(stop);
    }
    return 1;
}
