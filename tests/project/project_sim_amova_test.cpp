// One AMOVA of a collection of simulated samples on a matrix of its own.
#include <gtest/gtest.h>

#include <string>

#include "samples/sample.h"
#include "support/output_mode.h"
#include "support/project_run.h"

TEST(SimulatedSamplesAmova, OneFixationIndexAndTheProjectLeftAsItWas) {
    // A holds only ACGT, B only ACGA: every difference lies between the samples, FST = 1.
    const OutputMode html(false);
    ProjectRun r(project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                              sample_block("A", "2", "h1 2 ACGT") +
                                  sample_block("B", "2", "h2 2 ACGA") +
                                  "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\n"
                                  "Group={\n\"A\"\n\"B\"\n}\n"));
    ASSERT_EQ(r.readable, 1);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    s.TaskNumber = TASK_AMOVA;
    s.HaplAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.current_haplo_list = nullptr;
    const int rows_before = r.project.dist_mat.nb_labels_held();

    EXPECT_DOUBLE_EQ(r.project.samples->minimalAMOVA(r.project.haplo_list, r.project), 1.0);
    EXPECT_EQ(r.project.dist_mat.nb_labels_held(), rows_before);
    EXPECT_EQ(s.current_haplo_list, nullptr);
}
