// The project object: its parts, the check of the group structure for an
// AMOVA, the result and back-up names, the clean-up between projects and the
// mark of a failed read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/project.h"
#include "runenv/glbobj.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const char* const kAmova = "Project::IsAmovaStructure()";

// Gives the project's structure `groups` groups of the given sizes, over
// samples made for it.
void make_structure(Project& p, const std::vector<int>& sizes) {
    Structure& s = *p.structure;
    s.nb_groups = static_cast<int>(sizes.size());
    s.groups.resize(sizes.size());
    s.group_sizes = sizes;
    s.nb_grouped_samples = 0;
    int n = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
        for (int k = 0; k < sizes[g]; ++k) {
            auto* sample = new Population(my_string(("s" + std::to_string(n++)).c_str()));
            p.samples->sample_list.Add(sample);
            s.groups[g].Add(sample);
            ++s.nb_grouped_samples;
        }
    }
}

} // namespace

TEST(ProjectObject, ConstructedWithItsParts) {
    Project p;
    ASSERT_NE(p.samples, nullptr);
    ASSERT_NE(p.structure, nullptr);
    EXPECT_EQ(p.p_sam(), p.samples);
    EXPECT_EQ(p.p_str(), p.structure);
    EXPECT_EQ(p.get_struct(), p.structure);
    EXPECT_EQ(p.p_dmt(), &p.dist_mat);
    EXPECT_EQ(p.p_alldb(), &p.allele_db);
    EXPECT_EQ(p.p_pro(), static_cast<ProfileSettings*>(&p));
    EXPECT_EQ(p.run_settings_ptr, &p.run_settings);
    EXPECT_EQ(p.pooled_sample, nullptr);
    EXPECT_EQ(p.runnable + p.run_number + p.write_allowed + p.vectors_built, 0);
    EXPECT_EQ(p.mantel.y_matrix_type, "fst");
    ASSERT_EQ(p.mantel.YTypes.size(), 6u);
    EXPECT_EQ(p.mantel.YTypes[5], "custom");
}

TEST(ProjectObject, StructureForAnAmova) {
    struct Case {
        const char* name;
        std::vector<int> sizes;
        int result;
        std::vector<ExpectedReport> reports;
        int ungrouped = 0; // samples of the project in no group
    };
    const Case cases[] = {
        {"one group of one sample", {1}, 1, {}},
        // Samples and no group structure: that is what the warning says.
        {"three samples and no group structure",
         {},
         0,
         {{"WARNING", kAmova, 124,
           "no group structure was defined: the AMOVA needs the samples in groups, which the "
           "[[Structure]] section of the project file gives"}},
         3},
        // The groups and their one sample are named.
        {"two groups of one sample each",
         {1, 1},
         0,
         {{"WARNING", kAmova, 125,
           "each group holds one sample (Group #1: \"s0\", Group #2: \"s1\"): the AMOVA "
           "compares the samples within groups, and needs a group of two samples or more"}}},
        {"no samples and no groups",
         {},
         0,
         {{"WARNING", kAmova, 123}, {"WARNING", kAmova, 124}, {"WARNING", kAmova, 125}}},
        {"two groups of two and one samples", {2, 1}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Project p;
        make_structure(p, c.sizes);
        for (int k = 0; k < c.ungrouped; ++k) {
            p.samples->sample_list.Add(
                new Population(my_string(("u" + std::to_string(k)).c_str())));
        }
        EXPECT_EQ(p.IsAmovaStructure(), c.result);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(ProjectObject, ResultAndBackupNames) {
    struct Case {
        const char* project;
        const char* result;
        const char* backup;
        const char* folder;
    };
    const Case cases[] = {
        {"data/pop.vxp", "data/pop.htm", "data/pop.bac", "data/"},
        {"pop.vxp", "pop.htm", "pop.bac", ""},
        {"c:\\runs\\pop.vxp", "c:\\runs\\pop.htm", "c:\\runs\\pop.bac", "c:\\runs\\"},
    };
    const my_string before = settings::get_input_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        Project p;
        settings::set_input_file(my_string(c.project));
        p.build_res_bac_names();
        EXPECT_EQ(p.run_settings.get_result_file(), c.result);
        EXPECT_EQ(p.run_settings.get_backup_file(), c.backup);
        EXPECT_EQ(p.run_settings.get_project_dir(), c.folder);
    }
    settings::set_input_file(before);
}

TEST(ProjectObject, CleanEmptiesTheSectionsAndKeepsTheRest) {
    CapturedLog log;
    Project p;
    make_structure(p, {2, 1});
    p.dist_mat.initializeMatrixAndArrays(3);
    p.haplo_list.add(new HaploDef(my_string("h1")));
    p.Title = "kept";
    p.run_number = 2;
    p.clean();
    EXPECT_EQ(p.samples->NbPopulations(), 0);
    EXPECT_EQ(p.structure->nb_groups, 0);
    EXPECT_EQ(p.haplo_list.size(), 0);
    EXPECT_EQ(p.dist_mat.get_nb_labels(), 0);
    EXPECT_EQ(p.Title, "kept");
    EXPECT_EQ(p.run_number, 2);
    p.clean(); // twice is harmless
    EXPECT_EQ(p.samples->NbPopulations(), 0);
}

// Files under the names of the translation's work files are the user's:
// emptying a project leaves them (the translation removes its own).
TEST(ProjectObject, CleanLeavesFilesUnderTheNamesOfTheTranslationsWorkFiles) {
    TempDir dir;
    const InFolder in(dir);
    write_file(dir.file("dum_vxl.vxp"), "the user's project\n");
    write_file(dir.file("trans_out.txt"), "the user's text\n");
    Project p;
    p.clean();
    EXPECT_EQ(read_file(dir.file("dum_vxl.vxp")), "the user's project\n");
    EXPECT_EQ(read_file(dir.file("trans_out.txt")), "the user's text\n");
}

TEST(ProjectObject, FailedReadIsMarkedInTheEngineDirectory) {
    TempDir dir;
    const my_string before = VarnexExeDirectory;
    VarnexExeDirectory = my_string(dir.prefix().c_str());
    Project p;
    p.print_error_message();
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");

    // A long engine directory is no limit; a folder that does not exist is
    // said on standard error.
    VarnexExeDirectory = my_string((dir.prefix() + std::string(500, 'x') + "/").c_str());
    testing::internal::CaptureStderr();
    p.print_error_message();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vxl_pro.txt\" (or a file that no run wrote stands there): the failed "
                       "reading of the project is not recorded"),
              std::string::npos)
        << err;

    // A user's file under the name stays as it was.
    VarnexExeDirectory = my_string(dir.prefix().c_str());
    write_file(dir.file("vxl_pro.txt"), "the user's summary\n");
    testing::internal::CaptureStderr();
    p.print_error_message();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not recorded"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "the user's summary\n");
    EXPECT_NE(err.find(std::string(500, 'x')), std::string::npos);
    VarnexExeDirectory = before;
}

TEST(ProjectObject, ReadsTheProjectOfARunFromItsCleanedCopy) {
    // A run reads external files from the cleaned copies in its folder of
    // copies, whatever folder build_res_bac_names gave.
    CapturedLog log;
    TempDir dir;
    fs::create_directories(dir.path() / "copies");
    write_file(dir.file("copies/a.dat"), "h1 1 ACGT\n");
    write_file(dir.file("copies/p.vxp"),
               "[Profile]\nTitle=\"t\"\nNbSamples=1\nDataType=DNA\nGenotypicData=0\n"
               "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\nSampleName=\"a\"\n"
               "SampleSize=1\nSampleData= EXTERN \"a.dat\"\n");
    Project p;
    p.run_settings.set_project_dir(my_string((dir.prefix() + "copies/").c_str()));
    ASSERT_EQ(p.newOpen(my_string(dir.file("copies/p.vxp").c_str())), 1);
    EXPECT_EQ((*p.samples)[0]->sample_size, 1.0);
}
