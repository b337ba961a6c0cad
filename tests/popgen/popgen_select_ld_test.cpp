// The selection of loci in linkage disequilibrium: polymorphism evaluated
// first, the log lines, and the caller's flags filled and left to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"

namespace {

// A sample whose polymorphism evaluation counts its calls and flags the loci
// that show two alleles or more in the allele database.
class EvaluatedSample : public PopGenetics {
  public:
    int evaluate_polymorphism(settings const& /*run*/) override {
        ++evaluations;
        polym_flags.clear();
        for (int l = 0; l < sample_alleles->nb_loci(); ++l) {
            polym_flags.push_back((*sample_alleles)[l]->nb_alleles() > 1 ? 1 : 0);
        }
        return 1;
    }
    int evaluations = 0;
};

} // namespace

TEST(SelectLociInLD, FlagsTheTwoLinkedLociAndLeavesTheArrayToTheCaller) {
    CapturedLog log;
    // Loci 0 and 1 in complete disequilibrium (double homozygotes only),
    // locus 2 monomorphic.
    std::vector<GenotypeRow> rows;
    for (int k = 0; k < 20; ++k) {
        rows.push_back({1, k % 2 == 0 ? "A/A B/B C/C" : "a/a b/b C/C"});
    }
    GenotypeSample data(rows);
    settings run;
    run.EpsilonValue = 1e-10;
    EvaluatedSample sample;
    static_cast<Population&>(sample) = data.sample;
    sample.sample_alleles = &data.alleles;
    sample.polym_flags.clear();
    sample.sample_profile.set_run_settings(&run);
    seed_stream(-21);

    std::vector<int> selected(3, 7);
    sample.select_loci_in_LD(0.05, 0.3, selected.data());
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(sample.evaluations, 1);
    const std::string text = log.text();
    const size_t testing = text.find("\t\tTesting linkage disequilibrium (phenotypic data)...\n");
    ASSERT_NE(testing, std::string::npos) << text;
    EXPECT_NE(text.find("\t\tdone !\n", testing), std::string::npos) << text;
    // The flags are still the caller's: writing them again is sound.
    selected.assign(3, 0);
}
