// The mean within-sample heterozygosity of each locus over a structure's
// samples, which the scan for loci under selection divides by 1 - FST.
#include <gtest/gtest.h>

#include "popgen/popgen.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/popgen_samples.h"

namespace {

class MeanHeterozygosity : public ::testing::Test {
  protected:
    void SetUp() override { PopGenetics::globalAllelicDB.destroy(); }
    void TearDown() override { PopGenetics::globalAllelicDB.destroy(); }
};

} // namespace

TEST_F(MeanHeterozygosity, GeneDiversityWeightedByGeneCopies) {
    // Sample 1: alleles a, a, b, b: gene diversity 4/3 x (1 - 0.5) = 2/3 over
    // 4 copies. Sample 2: six copies of a: 0. HetWP = (4 x 2/3 + 6 x 0) / 10.
    PopGeneticsFixture one(STANDARD, '\0');
    one.add("h1", "a", 2);
    one.add("h2", "b", 2);
    one.sample.pop_index() = 0;
    PopGeneticsFixture two(STANDARD, '\0');
    two.add("h1", "a", 6);
    two.sample.pop_index() = 1;
    one.db.create_pop_freq_vector(2);
    two.db.create_pop_freq_vector(2);

    Project project;
    project.DataType = STANDARD;
    project.run_settings.set_data_type(STANDARD);
    (void)project.p_alldb()->InsertAllPos(0, my_string("a"), 0.0);
    Structure grouping;
    grouping.nb_groups = 1;
    grouping.groups.resize(1);
    grouping.groups[0].Add(&one.sample);
    grouping.groups[0].Add(&two.sample);
    grouping.group_sizes = {2};
    grouping.nb_grouped_samples = 2;
    Samples observed;
    project.computeMeanHeterozygosityOverSamplesInStructure(observed, grouping);
    EXPECT_NEAR((*project.p_alldb())[0]->result(TLocus::MEAN_HET_WITHIN_SAMPLES),
                (4.0 * 2.0 / 3.0) / 10.0, 1e-12);

    // Without gene copies the mean is 0.
    Structure empty;
    project.computeMeanHeterozygosityOverSamplesInStructure(observed, empty);
    EXPECT_EQ((*project.p_alldb())[0]->result(TLocus::MEAN_HET_WITHIN_SAMPLES), 0.0);
}
