// Mutations on a genealogy: a Poisson number per branch under the four mutation models, with or
// without site rates, and the placement of exactly one SNP per locus.
#include <cassert>
#include <cmath>
#include <new>

#include "coalescent/genealgy.h"
#include "foundation/errors.h"
#include "foundation/random.h"
#include "foundation/specfunc.h"
#include "runenv/settings.h"

namespace {

// Below this absolute gamma shape no site-rate table is used.
constexpr double kNoRateShape = 1e-7;

double draw(long* idum) {
    return ran3(idum);
}

} // namespace

// What one placement call hands down the tree.
struct TNode::Placement {
    // Mean number of mutations per unit of time over the whole sequence: place() multiplies it by
    // a branch length to get the Poisson mean.
    double rate;
    long* idum;
    int sites;
    Mut_Type model;
    // Only compared with kNoRateShape, to decide whether mut_rates is read. The rates themselves
    // must be in that table beforehand.
    double shape;
    // Probability that a DNA mutation is a transition; the other models do not read it.
    double transition;
    // The structured form: uniform sites, and the rate walk from the last site down.
    bool structured;
    // The stop reads among the nodes, or null: each node placed is a step.
    StopReads* stop;
};

// A sequence of the right size is reused with its old states still in it, so callers must write
// every site. On failure the pointer is null and seq_length is 0.
bool TNode::ensure_sequence(int n) {
    if (sequence != nullptr && sequence->size() == n) {
        return true;
    }
    sequence.reset();
    try {
        sequence.reset(new myVectInt(n));
    } catch (const ExceptionType&) {
        sequence.reset();
    } catch (const std::bad_alloc&) {
        sequence.reset();
    }
    if (sequence == nullptr) {
        seq_length = 0;
        return false;
    }
    return true;
}

int TNode::choose_site(const Placement& p) {
    const int L = p.sites;
    if (std::fabs(p.shape) < kNoRateShape) {
        // While _tot_mut is below L it serves as the site itself and no random number is used:
        // with L = 5 and _tot_mut = 3 the mutation falls on site 3. From 5 on, sites are drawn
        // uniformly.
        if (!p.structured && _tot_mut < L) {
            return _tot_mut;
        }
        return static_cast<int>(L * draw(p.idum));
    }
    assert(mut_rates.size() >= L);
    const double u = draw(p.idum);
    double sum = 0.0;
    if (!p.structured) {
        int site = 0;
        sum = mut_rates[0];
        // Walks the cumulative rates until they pass u. With rates 0.2, 0.3, 0.5 and u = 0.4 the
        // sums are 0.2, then 0.5, giving site 1. The bound on site keeps the walk on the last site
        // if the rates add up to slightly less than u.
        while (sum <= u && site < L - 1) {
            ++site;
            sum += mut_rates[site];
        }
        return site;
    }
    // The same search from the other end: with the rates 0.2, 0.3, 0.5 and u = 0.4 the first sum
    // is already 0.5, giving site 2. The direction therefore changes the result for a given draw.
    // Site 0 takes whatever rounding leaves over.
    for (int site = L - 1; site >= 0; --site) {
        sum += mut_rates[site];
        if (sum > u) {
            return site;
        }
    }
    return 0;
}

void TNode::mutate_site(const Placement& p, int site) {
    int& state = (*sequence)[site];
    switch (p.model) {
    case MUT_STEPWISE:
        state += draw(p.idum) < 0.5 ? -1 : 1;
        break;
    case MUT_TWO_STATE:
        state = state == 0 ? 1 : 0;
        break;
    case MUT_DNA:
        // States 0 and 1 form one pair and 2 and 3 the other, so flipping the lowest bit stays
        // inside the pair. A transversion needs a second draw to choose between the two states of
        // the opposite pair.
        if (draw(p.idum) < p.transition) {
            state ^= 1; // A <-> G, C <-> T
        } else {
            const bool first = draw(p.idum) < 0.5;
            state = state < 2 ? (first ? 2 : 3) : (first ? 0 : 1);
        }
        break;
    case MUT_INFINITE_ALLELES:
        // place() has already raised hits[site] for this mutation, so the new state is the running
        // count and does not depend on the old state.
        state = static_cast<int>(hits[site]);
        break;
    default:
        assert(false && "unknown mutation model");
        break;
    }
}

// Fills this node from its parent, applies its m mutations, then draws a number for each child
// branch and recurses. The result counts the mutations on the branches below; m itself is left
// out, and each caller up the recursion adds it for its own child.
int TNode::place(const Placement& p, int m) {
    if (p.stop != nullptr && p.stop->stopped()) {
        return kMutationPlacementStopped;
    }
    const int L = p.sites > 0 ? p.sites : 0;
    seq_length = L;
    if (!ensure_sequence(L)) {
        return MUTATION_PLACEMENT_FAILED;
    }
    if (ancestor == nullptr) {
        for (int s = 0; s < L; ++s) {
            (*sequence)[s] = p.model == MUT_DNA ? static_cast<int>(4.0 * draw(p.idum)) : 0;
        }
    } else {
        // The parent's sequence is final by now, because a node recurses only after its own
        // mutations are done. The child therefore inherits all of them.
        assert(ancestor->sequence != nullptr && ancestor->sequence->size() == L);
        *sequence = *ancestor->sequence;
    }
    // Without sites no mutation can fall anywhere in the subtree.
    num_mut = L > 0 ? m : 0;
    // The order inside the loop matters: choose_site() reads _tot_mut before it is raised, and
    // mutate_site() reads hits[site] after it is raised.
    for (int k = 0; k < num_mut; ++k) {
        const int site = choose_site(p);
        assert(site >= 0 && site < L && site < hits.GetItemsInContainer());
        ++hits[site];
        mutate_site(p, site);
        ++_tot_mut;
    }
    int total = 0;
    for (TNode* c : {left, right}) {
        if (c == nullptr) {
            continue;
        }
        int k = 0;
        if (L > 0) {
            // Times grow towards the root, so the difference is the branch length. A parent at
            // 100, a child at 40 and a rate of 0.01 give a mean of 0.6.
            k = poidev(static_cast<float>((time - c->time) * p.rate), p.idum);
        }
        const int below = c->place(p, k);
        // The two codes are passed up before the addition, or they would be summed as if they were
        // mutation counts.
        if (below == MUTATION_PLACEMENT_FAILED || below == kMutationPlacementStopped) {
            return below;
        }
        total += below + k;
    }
    return total;
}

int TNode::add_mutations(const double& rate, long* idum, const int& m, const int& sites,
                         const Mut_Type& model, const double& shape, const double& transition,
                         const settings* run) {
    StopReads stop(run);
    const Placement p{rate, idum, sites, model, shape, transition, false, &stop};
    return place(p, m);
}

// Differs from the other overload only in setting structured, which changes how choose_site()
// picks sites; the range and step arguments are ignored.
int TNode::add_mutations(const double& rate, long* idum, const int& m, const int& sites,
                         const Mut_Type& model, const double& shape, const double& transition,
                         const int& /*range*/, double /*step*/, const settings* run) {
    StopReads stop(run);
    const Placement p{rate, idum, sites, model, shape, transition, true, &stop};
    return place(p, m);
}

// Writes one state per node from here down. The result is a state, not a number of mutations, so
// place_SNP() only tests it for the two failure codes.
int TNode::new_Add_SNP_Mutation(const int& site, TNode*& mutated, int value, int ancestral,
                                StopReads* stop) {
    assert(site == 0);
    if (stop != nullptr && stop->stopped()) {
        return kMutationPlacementStopped;
    }
    if (!ensure_sequence(1)) {
        return MUTATION_PLACEMENT_FAILED;
    }
    seq_length = 1;
    (*sequence)[site] = value;
    if (left == nullptr || right == nullptr) {
        return value;
    }
    for (TNode* c : {left, right}) {
        // The child whose branch carries the mutation gets 1 and hands it to its whole subtree;
        // other children inherit this node's value. If mutated is null no child matches, and the
        // whole tree keeps the starting value.
        const bool derived_here = c == mutated;
        const int below =
            c->new_Add_SNP_Mutation(site, mutated, derived_here ? 1 : value, ancestral, stop);
        if (below == MUTATION_PLACEMENT_FAILED || below == kMutationPlacementStopped) {
            return below;
        }
        if (derived_here) {
            value = ancestral;
        }
    }
    return value;
}

TNode* TTree::getRootNodeForMutation(int /*site*/, const double& f, StopReads* stop) {
    if (num_leaves <= 0) {
        return nullptr;
    }
    // The list is built only when empty and does not remember its f, so a caller must flush both
    // arrays before asking with another f or after the tree has changed.
    if (matchingNodes.GetItemsInContainer() == 0) {
        matchingNodes.Reallocate(2 * num_leaves - 1);
        nodeWeights.Reallocate(2 * num_leaves - 1);
        double total = 0.0;
        getListofMatchingNodesNoRec(root(), matchingNodes, nodeWeights, total, f, stop);
        if (stop != nullptr && stop->has_stopped()) {
            return nullptr;
        }
        // The total is 0 when no node qualifies or the qualifying branches have no length; the
        // weights then stay as they are instead of being divided by zero.
        if (total != 0.0) {
            for (int i = 0; i < nodeWeights.GetItemsInContainer(); ++i) {
                nodeWeights[i] /= total;
            }
        }
    }
    long seed = 1;
    const double u = ran3(&seed);
    double sum = 0.0;
    // Picks a node in proportion to its branch length: with weights 0.25 and 0.75, u = 0.6 selects
    // the second. Null comes back if the list is empty or the sum never reaches u.
    for (int i = 0; i < matchingNodes.GetItemsInContainer(); ++i) {
        sum += nodeWeights[i];
        if (u <= sum) {
            return matchingNodes[i];
        }
    }
    return nullptr;
}

void TTree::getListofMatchingNodesNoRec(TNode* x, MY_TIArrayAsVector<TNode>& list,
                                        MY_TArrayAsVector<double>& weights, double& total,
                                        const double& f, StopReads* stop) {
    if (num_leaves <= 0 || x == nullptr) {
        return;
    }
    const double n = num_leaves;
    std::vector<TNode*> pending{x};
    while (!pending.empty()) {
        if (stop != nullptr && stop->stopped()) {
            return;
        }
        TNode* y = pending.back();
        pending.pop_back();
        const bool leaf = y->left == nullptr && y->right == nullptr;
        // A leaf has one leaf below it (its own desc_count stays 0).
        const int below = leaf ? 1 : y->desc_count;
        // Dividing by a double keeps the fraction. With 10 leaves and f = 0.25, a node above 3
        // leaves passes at 0.3 and one above 2 fails at 0.2. Inner nodes need desc_count filled
        // beforehand, as place_SNP() does.
        if (below / n >= f) {
            const double b = y->ancestor != nullptr ? y->ancestor->time - y->time : 0.0;
            list.Add(y);
            weights.Add(b);
            total += b;
        }
        // Right goes on the stack first so that left is taken off first, which fixes the list
        // order and so the node a given draw selects.
        if (y->right != nullptr) {
            pending.push_back(y->right);
        }
        if (y->left != nullptr) {
            pending.push_back(y->left);
        }
    }
}

int TTree::place_SNP(const double& min_daf, const settings* run) {
    if (num_leaves <= 0) {
        return 0;
    }
    // One count of reads over the three walks of the nodes.
    StopReads stop(run);
    TNode* const top = root();
    countAllNodeDescendentsForSNPs(&stop);
    int ancestral = 0;
    // Entries left from an earlier call would be reused by getRootNodeForMutation(), whatever the
    // new min_daf, so both arrays are emptied together.
    matchingNodes.Flush();
    nodeWeights.Flush();
    TNode* node = stop.has_stopped() ? nullptr : getRootNodeForMutation(0, min_daf, &stop);
    // The root has no branch above it: drawing it places no derived allele.
    if (!stop.has_stopped() && (node == nullptr || node == top)) {
        // No branch carries the required share of the leaves: the derived allele goes below any
        // branch, drawn from a fresh list of all of them, and the ancestral state is marked 2.
        matchingNodes.Flush();
        nodeWeights.Flush();
        node = getRootNodeForMutation(0, 0.0, &stop);
        ancestral = 2;
    }
    if (stop.has_stopped()) {
        return kMutationPlacementStopped;
    }
    const int placed = top->new_Add_SNP_Mutation(0, node, ancestral, ancestral, &stop);
    if (placed == MUTATION_PLACEMENT_FAILED || placed == kMutationPlacementStopped) {
        return placed;
    }
    // 1 if a derived allele was placed, 0 if even the second draw gave no branch and all nodes
    // hold the ancestral state.
    return node != nullptr && node != top ? 1 : 0;
}
