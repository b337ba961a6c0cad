// Links under every name that full runs write, leading to a file (and a
// folder) outside: the runs of one project of each data type with every task
// switched on, every batch summary file and the Gibbs sampler's phase output,
// first written anew and then added to (the run list's append switch 1). The
// names are taken from a plain run of the same projects; a second folder gets
// a link under each of them before its runs. Whatever the run does with a
// name, the files outside never change: a file written anew replaces the
// link, a file added to leaves it as it is and the log names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMarkupData = fs::path(VARNEX_TEST_DATA_DIR) / "markup";

const char* const kProjects[] = {"dna_haploid", "dna_diploid", "rflp",
                                 "microsat",    "standard",    "frequency"};

const char* const kBatchSwitches[] = {
    "_GENE_DIVERSITY_", "_NUCLEOTIDE_COMPOSITION_", "_MOLECULAR_DIVERSITY_", "_MISMATCH_",
    "_THETA_",          "_LINKAGE_DISEQUILIBRIUM_", "_HARDY_WEINBERG_",      "_TAJIMA_",
    "_FU_FS_",          "_EWENS_WATTERSON_",        "_CHAKRABORTY_",         "_PAIRWISE_DIST_",
    "_AMOVA_RES_",      "_ALLELE_FREQS_",           "_DETECT_SELECTION_",
};

// The names that the engine checks before it runs anything: a file that no
// run wrote under one of them stops the engine (status 1), which the tests
// of the work files show; they get no link here. The run list and the
// settings are the user's inputs; the run's lock file is only opened, never
// written, and a link under its name stops the run too, as one under the
// name of the lock file of a result folder ends the batch there.
const char* const kCheckedFirst[] = {"varnex.ini",       "compfinished_final", ".varnex_work_files",
                                     "vxl_run.txt",      "vxl_run.vxs",        "glbstreams.txt",
                                     ".varnex_run_lock", ".varnex_result_lock"};

// Names whose file already there is kept without a word: the page files of
// the engine directory, copied only where they are missing.
const char* const kKeptSilently[] = {"ftiens4.js", "ua.js", "VarnexStyleSheet.xsl"};

// Names the runs must write (so that the list taken from the plain run is a
// full one), relative to the working folder.
const char* const kMustWrite[] = {
    "AllAlleleFreqs.txt",
    "dna_haploid.res/PopNames.txt",
    "dna_haploid.res/AllFreqLocus_1.txt",
    "dna_haploid.res/dna_haploid.va",
    "dna_haploid.res/dna_haploid.vb",
    "dna_haploid.res/dna_haploid.vc",
    "dna_haploid.res/dna_haploid_sim1.vxp",
    "dna_haploid.res/fdist2_ObsOut.txt",
    "dna_haploid.res/fdist2_simOut.txt",
    "dna_haploid.res/dna_haploid.xml",
    "dna_haploid.res/dna_haploid.js",
    "dna_haploid.res/dna_haploid_main.htm",
    "dna_haploid.res/dna_haploid_tree.htm",
    "dna_haploid.res/Varnex_log.txt",
    "dna_haploid.res/MissDataPerLocus.txt",
    "dna_diploid.res/ld_dis.xl",
    "dna_diploid.res/PhaseDistribution",
    "gen_div.sum",
    "tajima.sum",
    "fu_fs.sum",
    "mismatch.sum",
    "only_mismatch_sp.txt",
    "amovares.sum",
    "pairdist.sum",
    "hw.sum",
    "l_d_pro.sum",
    "selectionDetection.sum",
    "allele_freqs.sum",
    "glob_res.xl",
    "randseed.txt",
};

bool listed(const char* const* begin, const char* const* end, const std::string& name) {
    return std::find(begin, end, name) != end;
}

// The projects, the settings (every task, the phase output and the null
// distributions kept), the batch switches and the run list of the projects
// with the given append switch.
void prepare(const TempDir& dir, int append) {
    for (const char* p : kProjects) {
        fs::copy_file(kMarkupData / (std::string(p) + ".vxp"),
                      dir.path() / (std::string(p) + ".vxp"), fs::copy_options::overwrite_existing);
    }
    write_file(dir.file("vxl_run.vxs"),
               settings_with(read_file((kMarkupData / "all_tasks.vxs").string()),
                             {{"GibbsOutputGamPhase", "1"}, {"KeepNullDistrib", "1"}}));
    std::string flags = "\n";
    for (const char* s : kBatchSwitches) {
        flags += std::string(s) + "\n";
    }
    write_file(dir.file("glbstreams.txt"), flags);
    std::string run_list = dir.path().string() + "\nuse_interf_settings\n";
    for (const char* p : kProjects) {
        run_list += std::string(p) + ".vxp\n" + std::to_string(append) + "\n1\n";
    }
    write_file(dir.file("vxl_run.txt"), run_list + "end\n");
}

bool is_input(const std::string& name) {
    for (const char* p : kProjects) {
        if (name == std::string(p) + ".vxp") {
            return true;
        }
    }
    return listed(std::begin(kCheckedFirst), std::end(kCheckedFirst), name) ||
           fs::path(name).filename() == ".varnex_result_lock";
}

// The names the runs wrote in the folder (relative to it): every file but
// the inputs, and the folders of the phase output (not the files in them).
std::vector<std::string> written_names(const TempDir& dir) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(dir.path());
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), dir.path()).string();
        if (it->path().filename() == "PhaseDistribution") {
            names.push_back(name);
            it.disable_recursion_pending();
        } else if (!it->is_directory() && !is_input(name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file and a folder outside the working folder, which links lead to.
struct Outside {
    TempDir dir;
    std::string file = dir.file("t.txt");
    std::string folder = dir.file("folder");
    Outside() {
        write_file(file, "the user's file outside\n");
        fs::create_directory(folder);
    }
    void expect_unchanged() const {
        EXPECT_EQ(read_file(file), "the user's file outside\n");
        EXPECT_TRUE(fs::is_empty(folder));
        int entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 2) << "nothing new outside";
    }
};

// Puts a link under each name (a file there goes first): to the folder
// outside for the phase output's folder, else to the file outside.
void plant_links(const TempDir& dir, const std::vector<std::string>& names,
                 const Outside& outside) {
    for (const std::string& name : names) {
        const fs::path at = dir.path() / name;
        fs::create_directories(at.parent_path());
        fs::remove_all(at);
        if (at.filename() == "PhaseDistribution") {
            fs::create_directory_symlink(outside.folder, at);
        } else {
            fs::create_symlink(outside.file, at);
        }
    }
}

// The logs of the runs and what the engine said on its standard streams.
std::string everything_said(const TempDir& dir, const RunResult& r) {
    std::string said = r.out + r.err;
    for (const char* p : kProjects) {
        said += read_file(dir.file(std::string(p) + ".res/Varnex_log.txt"));
    }
    return said;
}

// After a run over planted links: nothing outside changed, and each name
// holds a file of the run, or still the link when the run did not write
// there, which the run said (the page files aside, which are kept as they
// stand).
void check_links(const TempDir& dir, const std::vector<std::string>& names, const Outside& outside,
                 const RunResult& r) {
    outside.expect_unchanged();
    const std::string said = everything_said(dir, r);
    for (const std::string& name : names) {
        const fs::path at = dir.path() / name;
        if (!fs::is_symlink(at)) {
            EXPECT_TRUE(fs::exists(at)) << name << ": the link went, and no file of the run came";
            continue;
        }
        if (listed(std::begin(kKeptSilently), std::end(kKeptSilently), name)) {
            continue;
        }
        EXPECT_NE(said.find(at.filename().string()), std::string::npos)
            << name << " is still a link, and no log names it";
    }
}

TEST(PlantedLinks, NoRunWritesThroughALinkUnderANameItWrites) {
    // The names, from a plain run of the projects.
    TempDir plain;
    prepare(plain, 0);
    const RunResult first = run_in(plain, "varncore35_final", "");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> names = written_names(plain);
    for (const char* name : kMustWrite) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(name)))
            << "the runs did not write " << name;
    }

    // Written anew over links under every name.
    TempDir dir;
    const Outside outside;
    prepare(dir, 0);
    plant_links(dir, names, outside);
    const RunResult anew = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(anew.status, 0) << anew.err;
    check_links(dir, names, outside, anew);
    EXPECT_FALSE(fs::is_symlink(dir.file("dna_haploid.res/PopNames.txt")));
    EXPECT_FALSE(fs::is_symlink(dir.file("dna_diploid.res/PhaseDistribution")));
    EXPECT_TRUE(fs::is_symlink(dir.file("gen_div.sum"))); // added to: refused

    // Added to, over links again; the result document of one project is a
    // link too, which fails that project's run (its other names get no
    // link) and leaves the link.
    std::vector<std::string> appended;
    for (const std::string& name : names) {
        const bool rflp = name.rfind("rflp.res/", 0) == 0;
        if (rflp ? name == "rflp.res/rflp.xml" : fs::path(name).extension() != ".xml") {
            appended.push_back(name);
        }
    }
    prepare(dir, 1);
    plant_links(dir, appended, outside);
    const RunResult added = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(added.status, 2) << added.err;
    check_links(dir, appended, outside, added);
    for (const char* name : {"AllAlleleFreqs.txt", "dna_haploid.res/AllFreqLocus_1.txt",
                             "dna_haploid.res/dna_haploid.js", "rflp.res/rflp.xml"}) {
        EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name;
    }
    EXPECT_NE(read_file(dir.file("rflp.res/Varnex_log.txt")).find("rflp.xml"), std::string::npos);
}

} // namespace
