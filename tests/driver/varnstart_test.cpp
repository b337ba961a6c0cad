// The outcome of a run list as the engine programs end it: a file whose
// reading fails is a refusal that names it, in a run, an exploration and a
// translation, and an exploration or a translation that reports an error
// ends with the failure status.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/unreadable_file.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char* kProject = "[Profile]\n  Title=\"T\"\n  NbSamples=1\n  DataType=DNA\n"
                       "  GenotypicData=0\n  LocusSeparator=NONE\n[Data]\n  [[Samples]]\n"
                       "    SampleName=\"A\"\n    SampleSize=2\n    SampleData= {\n"
                       "      h1 2 ACGT\n    }\n";
const char* kSettings = "TaskNumber=2\nXMLOutput=0\n";

// The project with a second sample whose data are read from `data`.
std::string project_with_external(const std::string& data) {
    std::string project = std::string(kProject) +
                          "    SampleName=\"B\"\n    SampleSize=1\n    SampleData= EXTERN \"" +
                          data + "\"\n";
    project.replace(project.find("NbSamples=1"), 11, "NbSamples=2");
    return project;
}

// Every name under the folder, its subfolders included.
std::vector<std::string> all_names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

} // namespace

TEST(ReadErrors, AFileWhoseReadingFailsIsARefusalThatNamesIt) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    struct Case {
        const char* name;
        // Writes the files of the case into the folder and gives the
        // arguments of the engine (empty: it reads the run list written).
        std::function<std::string(const TempDir&)> set_up;
        const char* log;    // the log that names the file, in the folder
        std::string unread; // the file named as unread
    };
    const std::string mem = unreadable_file();
    const Case cases[] = {
        {"the external sample data of a run",
         [&](const TempDir& dir) {
             write_file(dir.file("p.vxp"), project_with_external(mem));
             write_file(dir.file("a.vxs"), kSettings);
             return std::string("p.vxp a.vxs");
         },
         "p.res/Varnex_log.txt", mem},
        {"the project file of a run",
         [&](const TempDir& dir) {
             fs::create_symlink(mem, dir.file("m.vxp"));
             write_file(dir.file("a.vxs"), kSettings);
             return std::string("m.vxp a.vxs");
         },
         "m.res/Varnex_log.txt", "m.vxp"},
        {"the settings file of a run list",
         [&](const TempDir& dir) {
             write_file(dir.file("p.vxp"), kProject);
             fs::create_symlink(mem, dir.file("m.vxs"));
             write_file(dir.file("vxl_run.txt"),
                        dir.prefix() + "\nuse_spe_settings\nm.vxs\np.vxp\n0\n0\nend\n");
             return std::string();
         },
         "p.res/Varnex_log.txt", "m.vxs"},
        {"an explored project",
         [&](const TempDir& dir) {
             fs::create_symlink(mem, dir.file("m.vxp"));
             write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\nm.vxp\n0\n0\nend\n");
             return std::string();
         },
         "m.res/Varnex_log.txt", "m.vxp"},
        {"a GENEPOP file to translate",
         [&](const TempDir& dir) {
             fs::create_symlink(mem, dir.file("in.gen"));
             write_file(dir.file("vxl_run.txt"), dir.prefix() + "\ntranslate\nGenepop\nVarnex\n" +
                                                     dir.file("in.gen") + "\n" +
                                                     dir.file("out.txt") + "\n1\n");
             return std::string();
         },
         "Varnex_log.txt", "in.gen"},
        {"the matrix file of a Dravik set",
         [&](const TempDir& dir) {
             write_file(dir.file("g.drv"), "1 Title\npopA\n\n");
             write_file(dir.file("d_popA.pop"), "2\nh1 2\n");
             fs::create_symlink(mem, dir.file("m.dis"));
             write_file(dir.file("vxl_run.txt"), dir.prefix() + "\ntranslate\nDravik\nVarnex\n" +
                                                     dir.file("g.drv") + "\n" +
                                                     dir.file("out.txt") + "\nm.dis\nd_\n");
             return std::string();
         },
         "Varnex_log.txt", "m.dis"},
        {"the external file of a project to translate",
         [&](const TempDir& dir) {
             write_file(dir.file("p.vxp"), project_with_external(mem));
             write_file(dir.file("vxl_run.txt"), dir.prefix() + "\ntranslate\nVarnex\nGenepop\n" +
                                                     dir.file("p.vxp") + "\n" +
                                                     dir.file("out.txt") + "\n");
             return std::string();
         },
         "Varnex_log.txt", mem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("out.txt"), "the user's earlier output\n");
        const RunResult r = run_in(dir, "varncore35_final", c.set_up(dir));
        EXPECT_EQ(r.status, 2) << r.err;
        const std::string log = read_file(dir.file(c.log));
        EXPECT_TRUE(contains(log, "#[ERROR # ")) << log;
        EXPECT_TRUE(contains(log, c.unread + "\" could not be read (the system reported a read "
                                             "error): nothing of it is used"))
            << log;
        // Nothing of the run stays behind, and no output is replaced.
        for (const std::string& name : all_names(dir)) {
            EXPECT_FALSE(name.starts_with("cleaned")) << name;
            EXPECT_FALSE(name.starts_with("dum_vxl")) << name;
            EXPECT_FALSE(name.starts_with("trans_out")) << name;
        }
        EXPECT_EQ(read_file(dir.file("out.txt")), "the user's earlier output\n");
    }
}

TEST(ReadErrors, ARunListWhoseReadingFailsRunsNothingAndFails) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    TempDir dir;
    write_file(dir.file("vxl_run.vxs"), kSettings);
    fs::create_symlink(unreadable_file(), dir.file("vxl_run.txt"));
    const RunResult r = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "could not be read (the system reported a read error)")) << r.err;
}

TEST(BatchOutcome, AnExplorationThatReportsAnErrorFails) {
    // "-0" is no data type: the reader reports an invalid character, and the
    // summary of what it could read is still written.
    TempDir dir;
    std::string project = kProject;
    project.replace(project.find("DataType=DNA"), 12, "DataType=-0");
    write_file(dir.file("p.vxp"), project);
    write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\np.vxp\n0\n0\nend\n");
    const RunResult r = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(r.status, 2);
    const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "invalid character in input file")) << log;
    EXPECT_TRUE(contains(log, "The exploration of p.vxp reported an error (see above): it failed"))
        << log;
    // The same project without the error explores with status 0.
    write_file(dir.file("p.vxp"), kProject);
    EXPECT_EQ(run_in(dir, "varncore35_final", "").status, 0);
}

TEST(BatchOutcome, ATranslationThatReportsAnErrorFailsAndWritesNothing) {
    TempDir dir;
    std::string project = kProject;
    project.replace(project.find("DataType=DNA"), 12, "DataType=-0");
    write_file(dir.file("p.vxp"), project);
    write_file(dir.file("out.gen"), "the user's earlier output\n");
    write_file(dir.file("vxl_run.txt"), dir.prefix() + "\ntranslate\nVarnex\nGenepop\n" +
                                            dir.file("p.vxp") + "\n" + dir.file("out.gen") + "\n");
    const RunResult r = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir.file("out.gen")), "the user's earlier output\n");
    const std::string log = read_file(dir.file("Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "invalid character in input file")) << log;
    // Without the error the same translation is written.
    write_file(dir.file("p.vxp"), kProject);
    EXPECT_EQ(run_in(dir, "varncore35_final", "").status, 0);
    EXPECT_NE(read_file(dir.file("out.gen")), "the user's earlier output\n");
}
