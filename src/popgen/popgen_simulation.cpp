// The simulation of samples of the sample's size on its gene tree.
#include "popgen/popgen.h"

#include "runenv/errors.h"

namespace {

constexpr const char* SPRINKLE_PLACE = "PopGenetics::sprinkle_mutations()";

} // namespace

template <class Draw> int PopGenetics::build_on_gene_tree(Draw&& draw) {
    const int n = static_cast<int>(sample_size);
    // A build draws only on the nodes allocated for the sample size.
    if (n <= 0 || _geneTree.sample_size() != n) {
        return 0;
    }
    TNode::reset_node_count();
    _geneTree.set_sample_size(n);
    draw();
    return 1;
}

int PopGenetics::fast_build_tree() {
    return build_on_gene_tree([this] {
        _geneTree.build_tree();
        TNode::reset_node_count();
    });
}

int PopGenetics::build_tree_fast_one_pop(double time, double factor, const int& generations) {
    return build_on_gene_tree([&] {
        _geneTree.build_tree();
        _geneTree.bottleneck(time, factor);
        _geneTree.scale_to_num_generations(generations);
    });
}

int PopGenetics::build_tree_fast_range_exp(double x, double y, const int& generations) {
    return build_on_gene_tree([&] {
        _geneTree.build_tree_range_exp(x, y);
        _geneTree.scale_to_num_generations(generations);
    });
}

int PopGenetics::place_mutations(const double& rate, const int& sites, const Mut_Type& model,
                                 const double& gammaA, const double& gammaB, const double& gammaC,
                                 const double& transition) {
    _numMutations = 0;
    const int n = _geneTree.sample_size();
    if (n <= 0 || sites < 0) {
        return 0;
    }
    if (TNode::hits.GetItemsInContainer() == 0) {
        for (int s = 0; s < sites; ++s) {
            TNode::hits.Add(0);
        }
    } else if (TNode::hits.GetItemsInContainer() != sites) {
        E.report(WARNING, SPRINKLE_PLACE, MessageCode::HITS_VECTOR_HAS_A_BAD_SIZE);
        return 0;
    } else {
        for (int s = 0; s < sites; ++s) {
            TNode::hits[s] = 0;
        }
    }
    if (gammaA != 0.0) {
        if (TNode::mut_rates.size() == 0) {
            TNode::mut_rates.build(sites, gammaA, gammaB, gammaC);
        } else {
            TNode::mut_rates.get_new_rates(sites, gammaA, gammaB, gammaC);
        }
        // Without a rate for every site no site can be drawn (the table could
        // not be allocated; the rate table said so in the log).
        if (TNode::mut_rates.size() < sites) {
            return 0;
        }
    }
    long seed = 1;
    const int placed =
        _geneTree[2 * n - 2]->add_mutations(rate, &seed, 0, sites, model, gammaA, transition);
    if (placed == MUTATION_PLACEMENT_FAILED) {
        return 0;
    }
    _numMutations = placed;
    return 1;
}

int PopGenetics::sprinkle_mutations(const double& rate, const int& sites, const Mut_Type& model,
                                    const double& gammaA, const double& gammaB,
                                    const double& gammaC, const double& transition) {
    (void)place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition);
    return _numMutations;
}

int PopGenetics::simulate_sample(const double& rate, const int& sites, const Mut_Type& model,
                                 const double& gammaA, const double& gammaB, const double& gammaC,
                                 const double& transition) {
    return fast_build_tree() != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition) != 0
               ? 1
               : 0;
}

int PopGenetics::simulate_sample_exp(const double& rate, const int& sites, const Mut_Type& model,
                                     const double& gammaA, const double& gammaB,
                                     const double& gammaC, const double& transition,
                                     const double& time, const double& factor,
                                     const int& generations) {
    return build_tree_fast_one_pop(time, factor, generations) != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition) != 0
               ? 1
               : 0;
}

int PopGenetics::simulate_range_exp(const double& rate, const int& sites, const Mut_Type& model,
                                    const double& gammaA, const double& gammaB,
                                    const double& gammaC, const double& transition, const double& x,
                                    const double& y, const int& generations) {
    return build_tree_fast_range_exp(x, y, generations) != 0 &&
                   place_mutations(rate, sites, model, gammaA, gammaB, gammaC, transition) != 0
               ? 1
               : 0;
}
