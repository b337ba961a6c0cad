// The simulation of samples of the sample's size on its gene tree.
#include <memory>
#include <string>

#include "datamodel/hapldb.h"
#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

constexpr const char* SPRINKLE_PLACE = "PopGenetics::sprinkle_mutations()";
constexpr const char* READ_SIMULATED_PLACE = "PopGenetics::read_simulated sample()";

} // namespace

// Shared frame of the builds below: it checks the tree against the sample, prepares it, then runs
// the given drawing steps and turns their outcome into 1 or 0. On a size mismatch nothing is
// touched and draw is not called.
template <class Draw> int PopGenetics::build_on_gene_tree(Draw&& draw) {
    const int n = static_cast<int>(sample_size);
    // A build draws only on the nodes allocated for the sample size.
    if (n <= 0 || _geneTree.sample_size() != n) {
        return 0;
    }
    TNode::reset_node_count();
    _geneTree.set_sample_size(n);
    return draw() ? 1 : 0;
}

// The node counter is reset after the draw as well as before it, whether or not the draw
// succeeded, so its outcome is kept in a variable first.
int PopGenetics::fast_build_tree(const settings* run) {
    return build_on_gene_tree([&] {
        const bool drawn = _geneTree.build_tree(run) != 0;
        TNode::reset_node_count();
        return drawn;
    });
}

// The steps run strictly in this order, and the first that returns 0 ends the chain, leaving the
// tree as the earlier steps made it.
int PopGenetics::build_tree_fast_one_pop(double time, double factor, const int& generations,
                                         const settings* run) {
    return build_on_gene_tree([&] {
        return _geneTree.build_tree(run) != 0 && _geneTree.bottleneck(time, factor, run) != 0 &&
               _geneTree.scale_to_num_generations(generations, run) != 0;
    });
}

int PopGenetics::build_tree_fast_range_exp(double x, double y, const int& generations,
                                           const settings* run) {
    return build_on_gene_tree([&] {
        return _geneTree.build_tree_range_exp(x, y, run) != 0 &&
               _geneTree.scale_to_num_generations(generations, run) != 0;
    });
}

int PopGenetics::place_mutations(const double& rate, const int& sites, const Mut_Type& model,
                                 const double& gammaA, const double& gammaB, const double& gammaC,
                                 const double& transition, const settings* run) {
    // Cleared before any check, so that each failing return leaves a count of 0 and not that of an
    // earlier call.
    _numMutations = 0;
    const int n = _geneTree.sample_size();
    if (n <= 0 || sites < 0) {
        return 0;
    }
    if (prepare_site_tables(sites, gammaA, gammaB, gammaC, SPRINKLE_PLACE) == 0) {
        return 0;
    }
    long seed = 1;
    // A binary tree with n leaves has 2n - 1 nodes, so this index is the last one: 8 for n = 5,
    // and 0 for a single copy.
    const int placed =
        _geneTree[2 * n - 2]->add_mutations(rate, &seed, 0, sites, model, gammaA, transition, run);
    // Both codes are caught before the assignment below, so neither is ever stored as a number of
    // mutations.
    if (placed == MUTATION_PLACEMENT_FAILED || placed == kMutationPlacementStopped) {
        return 0;
    }
    _numMutations = placed;
    return 1;
}

// Returns the count and not a success flag: 0 means either that no mutation was placed or that the
// placement failed.
int PopGenetics::sprinkle_mutations(const double& rate, const int& sites, const Mut_Type& model,
                                    const double& gammaA, const double& gammaB,
                                    const double& gammaC, const double& transition) {
    (void)place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition);
    return _numMutations;
}

// Mutations are placed only on a tree that was just built. When the build fails, _numMutations
// still holds its earlier value, so read it only after a return of 1.
int PopGenetics::simulate_sample(const double& rate, const int& sites, const Mut_Type& model,
                                 const double& gammaA, const double& gammaB, const double& gammaC,
                                 const double& transition, const settings* run) {
    return fast_build_tree(run) != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition, run) != 0
               ? 1
               : 0;
}

int PopGenetics::simulate_sample_exp(const double& rate, const int& sites, const Mut_Type& model,
                                     const double& gammaA, const double& gammaB,
                                     const double& gammaC, const double& transition,
                                     const double& time, const double& factor,
                                     const int& generations, const settings* run) {
    return build_tree_fast_one_pop(time, factor, generations, run) != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition, run) != 0
               ? 1
               : 0;
}

int PopGenetics::simulate_range_exp(const double& rate, const int& sites, const Mut_Type& model,
                                    const double& gammaA, const double& gammaB,
                                    const double& gammaC, const double& transition, const double& x,
                                    const double& y, const int& generations, const settings* run) {
    return build_tree_fast_range_exp(x, y, generations, run) != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition, run) != 0
               ? 1
               : 0;
}

// Turns the leaves of a simulated tree into the sample's haplotype list, one entry for each
// distinct leaf with its count. The new definitions go to the given database, and the entries
// refer to them there.
int PopGenetics::read_simulated_sample(TTree& tree, Haplo_DB& definitions, const Mut_Type& model,
                                       const settings* run) {
    const int n = tree.sample_size();
    const TNode* first = n > 0 ? tree[0] : nullptr;
    // The first leaf sets the number of sites for the whole sample. With 0 sites the sample's
    // fields and lists stay as they were, and the call still succeeds.
    const int sites = first != nullptr && first->sequence != nullptr ? first->seq_length : 0;
    if (sites == 0) {
        // No mutations were ever placed on this tree: nothing to read.
        return 1;
    }
    // Must precede the loop, which relies on the leaves' is_distinct and hapl_count.
    if (tree.compute_hapl_freq(0, n, run) == 0) {
        // A stop is told apart first, so that it is not reported as a data error.
        if (run_is_stopped(run)) {
            // The stop left the classes unmade.
            return 0;
        }
        // A leaf without a sequence: the classes cannot be formed.
        E.report(ERROR, READ_SIMULATED_PLACE, MessageCode::ERROR_WHILE_READING_HAPLOTYPIC_DATA);
        return 0;
    }
    // Only the counter restarts here. Entries are appended to haplo_entries, so the two agree only
    // if the list was empty on entry.
    nb_haplo_entries = 0;
    sample_size = n;
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        // A stop here leaves the entries added so far in place.
        if (run_is_stopped_at(run, i + 1L)) {
            return 0;
        }
        const TNode& leaf = *tree[i];
        if (!leaf.is_distinct) {
            continue;
        }
        ++nb_haplo_entries;
        // Sites past the end of a shorter leaf sequence keep this 'A', so every text has the same
        // length.
        std::string text(static_cast<std::size_t>(sites), 'A');
        for (int site = 0; site < sites && site < leaf.seq_length; ++site) {
            text[static_cast<std::size_t>(site)] = allele_of_state((*leaf.sequence)[site], model);
        }
        // Named by the leaf's position counted from 1, not by the entry's rank: distinct leaves 0,
        // 2 and 3 give "1", "3" and "4".
        auto def = std::make_unique<HaploDef>(my_string(std::to_string(i + 1).c_str()));
        def->set_allele_text(my_string(text.c_str()));
        total += leaf.hapl_count;
        // Taken before release() empties the unique_ptr, because the entry below needs the same
        // definition.
        HaploDef* kept = def.get();
        definitions.add(def.release());
        haplo_entries.Add(new PHaploDef(leaf.hapl_count, kept));
    }
    // The class counts must add up to the number of leaves: for n = 10, counts of 5, 3 and 2 pass,
    // while 5 and 3 are reported as an error.
    if (static_cast<double>(total) != sample_size) {
        E.report(ERROR, READ_SIMULATED_PLACE, MessageCode::ERROR_WHILE_READING_HAPLOTYPIC_DATA);
        return 0;
    }
    return 1;
}
