// PopGenetics: the statistics layer shared by every sample. This build holds
// its process-wide allele database over all samples, the simulation of
// samples of the sample's size on its own gene tree (coalescent genealogy and
// mutations), and, as a stand-in until the sample statistics are built, only
// the results of the mismatch computation that the expansion fits read and
// the sample size; the statistics themselves are not built yet (see README).
// It owns its gene tree; the per-site hit counts it fills are shared by every
// tree of the process.
#pragma once

#include <vector>

#include "datamodel/alldb.h"
#include "demography/genealgy.h"

class PopGenetics {
  public:
    PopGenetics() = default;
    PopGenetics(const PopGenetics&) = delete;
    PopGenetics& operator=(const PopGenetics&) = delete;
    // Empties the shared per-site hit counts when the gene tree has leaves.
    virtual ~PopGenetics();

    // The alleles of all samples of a run; emptied at the start of a run list.
    static TAlleleDB globalAllelicDB;

    // Largest number of pairwise differences observed in the sample.
    int max_mismatch() const { return _maxMismatch; }
    // Largest mismatch class (up to twice max_mismatch()) whose expected
    // frequency under the sudden expansion model exceeds 1e-5; 0 when none.
    int exp_max_mismatch() const { return _expMaxMismatch; }
    // The observed mismatch histogram: the number of pairs of gene copies with
    // 0, 1, 2 ... differences, classes 0 to twice max_mismatch().
    const std::vector<int>& obs_mismatch() const { return _obsMismatch; }

    // The sample size in gene copies; simulations use it truncated.
    double& nb_genes() { return sample_size; }
    const double& nb_genes() const { return sample_size; }

    // ---- Simulated samples of the sample's size ----
    // The genealogy of the simulations; its caller allocates it for the
    // sample size (TTree::allocate_tree) before the first simulation.
    TTree& getGeneTree() { return _geneTree; }

    // Tree builders: reset the node and mutation counters and draw a genealogy
    // of the sample size: a constant-size coalescent; one whose node ages
    // beyond `time` are stretched by `factor`; or a range expansion (sampled
    // deme left at rate y per lineage until x), the last two scaled to
    // `generations` per time unit. 0, and nothing drawn, when the gene tree is
    // not allocated for the sample size.
    int fast_build_tree();
    int build_tree_fast_one_pop(double time, double factor, const int& generations);
    int build_tree_fast_range_exp(double x, double y, const int& generations);

    // A genealogy (constant size, sudden expansion, range expansion; the last
    // three values go to the tree builder) with mutations placed by
    // sprinkle_mutations. 1 when the leaves hold a new data set; 0 when the
    // tree could not be drawn or the mutations were refused, and then the
    // leaves must not be read.
    int simulate_sample(const double& rate, const int& sites, const Mut_Type& model,
                        const double& gammaA, const double& gammaB, const double& gammaC,
                        const double& transition);
    int simulate_sample_exp(const double& rate, const int& sites, const Mut_Type& model,
                            const double& gammaA, const double& gammaB, const double& gammaC,
                            const double& transition, const double& time, const double& factor,
                            const int& generations);
    int simulate_range_exp(const double& rate, const int& sites, const Mut_Type& model,
                           const double& gammaA, const double& gammaB, const double& gammaC,
                           const double& transition, const double& x, const double& y,
                           const int& generations);

    // Places mutations on the gene tree from its root: a Poisson number per
    // branch (mean: branch length x rate) on `sites` sites under `model`. The
    // shared hit counts are created (one per site) or zeroed; a different
    // number of sites is refused with warning 177 and no mutation. A gamma
    // shape other than 0 draws the site rates afresh (gammaB and gammaC are
    // the rate and share of the first sites when the shape is 0 or below).
    // Returns the number of mutations placed (0 when refused).
    int sprinkle_mutations(const double& rate, const int& sites, const Mut_Type& model,
                           const double& gammaA, const double& gammaB, const double& gammaC,
                           const double& transition);

  protected:
    // Stand-in fields, filled by the mismatch computation once it is built.
    int _maxMismatch = 0;
    int _expMaxMismatch = 0;
    std::vector<int> _obsMismatch;
    // Stand-in: the sample size in gene copies, held by the population layer
    // once it is built.
    double sample_size = 0.0;

  private:
    // The tree builders' common frame around `draw`.
    template <class Draw> int build_on_gene_tree(Draw&& draw);
    // sprinkle_mutations; 1 when the leaves hold the new mutations, 0 when
    // they were refused or a sequence could not be allocated.
    int place_mutations(const double& rate, const int& sites, const Mut_Type& model,
                        const double& gammaA, const double& gammaB, const double& gammaC,
                        const double& transition);

    TTree _geneTree;       // owned: genealogy of the simulations
    int _numMutations = 0; // mutations placed by the last simulation
};
