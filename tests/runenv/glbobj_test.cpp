#include "runenv/glbobj.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/shared_append.h"
#include "foundation/work_files.h"
#include "support/captured_log.h"
#include "support/lock_calls.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "\n\n" + std::string(67, '-') + "\nVarnex batch run summary file\"\n";

int* const kAllSwitches[] = {
    &_GENE_DIVERSITY_, &_NUCLEOTIDE_COMPOSITION_, &_MOLECULAR_DIVERSITY_, &_MISMATCH_,
    &_THETA_,          &_LINKAGE_DISEQUILIBRIUM_, &_HARDY_WEINBERG_,      &_TAJIMA_,
    &_FU_FS_,          &_EWENS_WATTERSON_,        &_CHAKRABORTY_,         &_PAIRWISE_DIST_,
    &_AMOVA_RES_,      &_ALLELE_FREQS_,           &_DETECT_SELECTION_,
};

int switches_on() {
    int n = 0;
    for (int* s : kAllSwitches) {
        n += *s;
    }
    return n;
}

// A working folder holding "glbstreams.txt" and a batch folder "batch/".
class GlobalStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = (fs::temp_directory_path() /
                ("glbobj_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                   .string() +
               "/";
        fs::create_directories(dir_ + "batch");
    }
    void TearDown() override {
        close_all_global_streams();
        read_global_flags("/nonexistent-folder-for-flags/");
        E.CloseLog_file();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write_flags(const std::string& text) { write_file(dir_ + "glbstreams.txt", text); }
    static void write_file(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string batch(const std::string& name) const { return dir_ + "batch/" + name; }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> batch_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ + "batch")) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A project's line in gen_div.sum, mold_div.sum and theta.sum, of which
    // only mold_div.sum stands, with an earlier line.
    void project_lines_in_three_files() {
        for (const char* name : {"gen_div.sum", "mold_div.sum", "theta.sum"}) {
            fs::remove(batch(name));
        }
        write_file(batch("mold_div.sum"), "earlier\n");
        write_flags(dir_ + "batch/\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n_THETA_\n");
        read_global_flags(dir_.c_str());
        initialize_varnex_global_objects();
        for (std::ofstream* s : {ofs_gen_div, ofs_mol_div, ofs_theta}) {
            ASSERT_NE(s, nullptr);
            *s << "this\t\"A\"\n";
        }
    }

    std::string dir_;
};

} // namespace

TEST_F(GlobalStreams, OneSwitchOpensExactlyItsFilesWithTheirHeaders) {
    write_flags(dir_ + "batch/\n_PAIRWISE_DIST_\n");
    read_global_flags(dir_.c_str());
    EXPECT_EQ(_PAIRWISE_DIST_, 1);
    EXPECT_EQ(switches_on(), 1);
    EXPECT_EQ(_batch_dir, (dir_ + "batch/").c_str());

    initialize_varnex_global_objects();
    ASSERT_NE(ofs_pairw_dist, nullptr);
    EXPECT_EQ(ofs_gen_div, nullptr);
    EXPECT_EQ(ofs_mismatch, nullptr);
    *ofs_pairw_dist << "proj\t0.5\n";
    // Nothing stands in the batch folder until a project is complete.
    EXPECT_TRUE(batch_files().empty());
    add_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(ofs_pairw_dist, nullptr);

    const std::vector<std::string> expected_files = {
        "FSTdist.sum",  "NM_value.sum", "VCompdist.sum", "coanst_c.sum",
        "pairdiff.sum", "pairdist.sum", "slatkin.sum",   "tau_uneq.sum"};
    EXPECT_EQ(batch_files(), expected_files);
    // The titles name the project's name, then the first value of the matrix.
    const std::string pairdist_titles =
        "file_name\tFST of the lower triangle with its diagonal, one row per line\n";
    const std::string vcompdist_titles = "file_name\tVa and total variance of each pair of the "
                                         "lower triangle with its diagonal, row by row\n";
    EXPECT_EQ(read(batch("pairdist.sum")), kHeader + pairdist_titles + "proj\t0.5\n");
    EXPECT_EQ(read(batch("VCompdist.sum")), kHeader + vcompdist_titles);
    EXPECT_EQ(read(batch("NM_value.sum")),
              kHeader + "file_name\tM values below the diagonal, row by row\n");

    // A second process appends a second header block with its first
    // complete project, even one that wrote no line.
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    add_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(read(batch("pairdist.sum")),
              kHeader + pairdist_titles + "proj\t0.5\n" + kHeader + pairdist_titles);
    EXPECT_EQ(read(batch("VCompdist.sum")),
              kHeader + vcompdist_titles + kHeader + vcompdist_titles);
}

TEST_F(GlobalStreams, MismatchFilesAndTheRewrittenOne) {
    write_flags(dir_ + "batch/\n_MISMATCH_\n_AMOVA_RES_\n_HARDY_WEINBERG_");
    read_global_flags(dir_.c_str());
    EXPECT_EQ(switches_on(), 3);
    for (int process = 0; process < 2; ++process) {
        initialize_varnex_global_objects();
        *ofs_only_mismatch << "process " << process << "\n";
        add_project_batch_lines();
        close_all_global_streams();
        read_global_flags(dir_.c_str());
    }
    const std::string mismatch_block =
        kHeader +
        "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\t"
        "tau\ttheta1\tMismatch distribution starting from the zero difference class\n";
    EXPECT_EQ(read(batch("mismatch.sum")), mismatch_block + mismatch_block);
    EXPECT_EQ(read(batch("only_mismatch_sp.txt")),
              "Mismatch distributions\nfile_name\tpop_name\tMismatch distribution starting from "
              "the zero difference class\nprocess 1\n");
    const std::string amova_block =
        "\nAMOVA computations ...\nfile_name\tdf_Va\tdf_Vb\tdf_Vc\tdf_Vd\tVa\tVb\tVc\tVd\t"
        "index_1\tindex_2\tindex_3\tindex_4\tnum_permutations\tp_Va\tp_Vb\tp_Vc\tp_Vd\tlocus\n";
    EXPECT_EQ(read(batch("amovares.sum")), amova_block + amova_block);
    EXPECT_EQ(read(batch("hw.sum")),
              kHeader + "Hardy-Weinberg equilibrium indices\tfile_name\tpop_name\n" + kHeader +
                  "Hardy-Weinberg equilibrium indices\tfile_name\tpop_name\n");
    EXPECT_EQ(batch_files().size(), 6u);
}

TEST_F(GlobalStreams, SwitchFileReadingRules) {
    struct Row {
        std::string text;
        int switches;
        const char* which; // a switch expected on, or null
    };
    const std::string long_switch_line(99, 'x');
    const std::string long_folder(800, 'f');
    const Row rows[] = {
        {"out/\n", 0, nullptr},
        {"out/\n_THETA_ \n", 0, nullptr},
        {"out/\n_theta_\n", 0, nullptr},
        {"out/\n_THETA_\n_THETA_\nnot a switch\n_TAJIMA_", 2, "_TAJIMA_"},
        {"out/\n_THETA_\n" + long_switch_line + "\n_TAJIMA_\n", 1, "_THETA_"},
        // CR LF line ends, as a file written on Windows has them.
        {"out/\r\n_THETA_\r\n_TAJIMA_\r\n", 2, "_TAJIMA_"},
        {"out/\r\n_THETA_\r\n_TAJIMA_", 2, "_TAJIMA_"},
        {long_folder + "\n_THETA_\n", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Row& r : rows) {
        write_flags(r.text);
        read_global_flags(dir_.c_str());
        EXPECT_EQ(switches_on(), r.switches) << r.text.substr(0, 60);
        if (r.which != nullptr) {
            EXPECT_EQ(std::string(r.which) == "_TAJIMA_" ? _TAJIMA_ : _THETA_, 1);
        }
    }
    write_flags(long_folder + "\n_THETA_\n");
    read_global_flags(dir_.c_str());
    EXPECT_EQ(_batch_dir.length(), 799);
    write_flags("out/\r\n_THETA_\r\n");
    read_global_flags(dir_.c_str());
    EXPECT_EQ(_batch_dir, "out/");

    // No file, or a directory prefix beyond 350 characters: nothing is set.
    write_flags("out/\n_THETA_\n");
    read_global_flags(dir_.c_str());
    EXPECT_EQ(_THETA_, 1);
    read_global_flags((dir_ + "missing/").c_str());
    EXPECT_EQ(switches_on(), 0);
    const std::string long_prefix = dir_ + std::string(351, 'd') + "/";
    read_global_flags(long_prefix.c_str());
    EXPECT_EQ(switches_on(), 0);
}

TEST_F(GlobalStreams, DistanceNamesFilled) {
    read_global_flags((dir_ + "missing/").c_str());
    initialize_varnex_global_objects();
    EXPECT_EQ(DistanceNames[0], "Pairwise difference");
    EXPECT_EQ(DistanceNames[3], "Proportion of difference");
    EXPECT_EQ(DistanceNames[8], "Sum of squared size difference (RST)");
    EXPECT_EQ(DistanceNames[9], "");
    EXPECT_TRUE(batch_files().empty());
}

// The row of the distance names for every method number the settings take,
// at the edges of each data type's named methods: the distance each one
// computes, with no arithmetic on the method number.
TEST(DistanceNameRows, EveryMethodNumberNamesTheDistanceItComputes) {
    constexpr int kLargest = 2147483647;
    struct Case {
        TDataType type;
        int method;
        int row;
    };
    const Case cases[] = {
        // DNA: the seven methods, then pairwise differences.
        {DNA, 0, 0},
        {DNA, 1, 1},
        {DNA, 6, 6},
        {DNA, 7, 0},
        {DNA, 9, 0},
        {DNA, kLargest, 0},
        // RFLP: 1 proportion of differences, any other number differences.
        {RFLP, 0, 0},
        {RFLP, 1, 3},
        {RFLP, 2, 0},
        {RFLP, 9, 0},
        {RFLP, kLargest, 0},
        // Microsatellites: 0 different sizes, any other number squared sizes.
        {MICROSAT, 0, 7},
        {MICROSAT, 1, 8},
        {MICROSAT, 2, 8},
        {MICROSAT, 9, 8},
        {MICROSAT, kLargest, 8},
        // Standard and frequency data: different alleles, whatever the number.
        {STANDARD, 0, 0},
        {STANDARD, 1, 0},
        {STANDARD, 9, 0},
        {STANDARD, kLargest, 0},
        {FREQUENCY, 0, 0},
        {FREQUENCY, 9, 0},
        {FREQUENCY, kLargest, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " / " + std::to_string(c.method));
        EXPECT_EQ(distance_name_row(c.type, c.method), c.row);
    }
    EXPECT_EQ(distance_name_row(static_cast<TDataType>(5), 0), -1);
}

// A batch file that cannot be opened is said on standard error and, once,
// in the log, with the system's reason; a batch folder that does not exist
// is said once for all its files, with what to do.
TEST_F(GlobalStreams, UnopenedBatchFileIsReportedOnceWithTheReason) {
    struct Case {
        const char* what;
        std::string folder; // the first line of glbstreams.txt
        std::string said;   // the report's detail line
    };
    write_file(dir_ + "plain-file", "");
    const Case cases[] = {
        {"no such folder", dir_ + "no-such-folder/",
         "cannot open the batch summary files in \"" + dir_ +
             "no-such-folder\" (No such file or directory): make that folder, or correct the "
             "first line of glbstreams.txt (\"" +
             dir_ + "no-such-folder/\"), which names the batch folder"},
        {"a file where the folder should be", dir_ + "plain-file/",
         "cannot open the batch summary files in \"" + dir_ +
             "plain-file\" (Not a directory): make that folder, or correct the first line of "
             "glbstreams.txt (\"" +
             dir_ + "plain-file/\"), which names the batch folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two switches, three files in the folder: said once all the same.
        write_flags(c.folder + "\n_THETA_\n_MISMATCH_\n");
        read_global_flags(dir_.c_str());
        ::testing::internal::CaptureStderr();
        initialize_varnex_global_objects();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.said + "\n");
        EXPECT_EQ(ofs_theta, nullptr);

        const std::string log = dir_ + "log.txt";
        E.init_log_file(log.c_str(), false);
        report_unopened_batch_files();
        report_unopened_batch_files();
        E.CloseLog_file();
        const std::string text = read(log);
        // The place names the function; the file is the report's detail line.
        const std::string report =
            "] from function \"initialize_varnex_global_objects()\" : invalid data or "
            "output\n\t" +
            c.said + "\n";
        const size_t first = text.find(report);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find("#[WARNING # "), std::string::npos);
        EXPECT_EQ(text.find(report, first + 1), std::string::npos) << "reported once";
        close_all_global_streams();
    }
    // A file the run may not write to: its name and the reason.
    if (::geteuid() != 0) {
        write_file(batch("theta.sum"), "earlier\n");
        fs::permissions(batch("theta.sum"), fs::perms::owner_read);
        write_flags(dir_ + "batch/\n_THETA_\n");
        read_global_flags(dir_.c_str());
        ::testing::internal::CaptureStderr();
        initialize_varnex_global_objects();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "cannot open batch summary file " + batch("theta.sum") + " (" +
                           std::strerror(EACCES) + ")\n");
        EXPECT_EQ(ofs_theta, nullptr);
    }
}

// A batch summary file is added to only when a regular file (or nothing)
// stands under its name: a link, even a dangling one, or a folder gets no
// stream, the log says which and why, and nothing outside is written. The
// file rewritten by each process replaces a link under its name.
TEST_F(GlobalStreams, BatchFileThatIsNoRegularFileGetsNoStream) {
    const std::string outside = dir_ + "outside.txt";
    std::ofstream(outside) << "the user's file\n";
    fs::create_symlink(outside, batch("gen_div.sum"));
    fs::create_symlink(dir_ + "nowhere.sum", batch("fu_fs.sum"));
    fs::create_directory(batch("tajima.sum"));
    fs::create_symlink(outside, batch("only_mismatch_sp.txt"));
    write_flags(dir_ + "batch/\n_GENE_DIVERSITY_\n_FU_FS_\n_TAJIMA_\n_MISMATCH_\n_THETA_\n");
    read_global_flags(dir_.c_str());
    ::testing::internal::CaptureStderr();
    initialize_varnex_global_objects();
    const std::string err = ::testing::internal::GetCapturedStderr();

    struct Row {
        const char* file;
        std::ofstream* stream;
        bool opened;
    };
    const Row rows[] = {
        {"gen_div.sum", ofs_gen_div, false},  {"fu_fs.sum", ofs_fu_fs, false},
        {"tajima.sum", ofs_tajima, false},    {"only_mismatch_sp.txt", ofs_only_mismatch, true},
        {"mismatch.sum", ofs_mismatch, true}, {"theta.sum", ofs_theta, true},
    };
    const std::string log_path = dir_ + "log.txt";
    E.init_log_file(log_path.c_str(), false);
    report_unopened_batch_files();
    E.CloseLog_file();
    const std::string log = read(log_path);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(row.stream != nullptr, row.opened);
        const std::string said = "\tbatch summary file \"" + batch(row.file) +
                                 "\" is a link, a folder or something else that is no regular "
                                 "file: nothing is added to it, and it is left as it is\n";
        EXPECT_EQ(log.find(said) != std::string::npos, !row.opened) << log;
        EXPECT_EQ(err.find(batch(row.file)) != std::string::npos, !row.opened) << err;
    }
    add_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(read(outside), "the user's file\n");
    EXPECT_FALSE(fs::exists(dir_ + "nowhere.sum"));
    EXPECT_TRUE(fs::is_symlink(batch("gen_div.sum")));
    EXPECT_TRUE(fs::is_directory(batch("tajima.sum")));
    EXPECT_FALSE(fs::is_symlink(batch("only_mismatch_sp.txt")));
    EXPECT_EQ(read(batch("only_mismatch_sp.txt")),
              "Mismatch distributions\nfile_name\tpop_name\tMismatch distribution starting from "
              "the zero difference class\n");
}

TEST_F(GlobalStreams, LineThatNamesNoSwitchIsWarnedOnceInTheLog) {
    struct Row {
        std::string text;
        // line number and text of each line that names no switch
        std::vector<std::pair<int, std::string>> unknown;
    };
    const Row rows[] = {
        {"out/\n_THETA_\n_TAJIMA_\n", {}},
        // Blank lines are no switch names and are passed over.
        {"out/\r\n_THETA_\r\n_THETA\r\n\r\n", {{3, "_THETA"}}},
        {"out/\n_THETA_ \n_theta_\n\n  \nnot a switch\n_TAJIMA_",
         {{2, "_THETA_ "}, {3, "_theta_"}, {6, "not a switch"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        write_flags(r.text);
        ::testing::internal::CaptureStderr();
        read_global_flags(dir_.c_str());
        const std::string err = ::testing::internal::GetCapturedStderr();
        const CapturedLog log;
        report_unknown_batch_switches();
        report_unknown_batch_switches();
        const std::string text = log.text();
        EXPECT_EQ(log.count("\"read_global_flags()\""), static_cast<int>(r.unknown.size())) << text;
        for (const auto& [line, name] : r.unknown) {
            const std::string detail = dir_ + "glbstreams.txt, line " + std::to_string(line) +
                                       ": unknown batch summary switch \"" + name + "\" (ignored)";
            EXPECT_NE(text.find("#[WARNING # "), std::string::npos) << text;
            EXPECT_NE(
                text.find("from function \"read_global_flags()\" : invalid data or output\n\t" +
                          detail + "\n"),
                std::string::npos)
                << text;
            EXPECT_NE(err.find(detail), std::string::npos) << err;
        }
    }
}

// A project's lines reach the batch files only when it is complete, all at
// once and after the file's header block when they are the first lines of
// the process; the lines of a project that did not complete (stopped, or
// failed before its result document took its name) are dropped, and a
// process whose projects all were leaves every batch file as it was and
// creates none.
TEST_F(GlobalStreams, OnlyCompleteProjectsAddTheirLines) {
    write_file(batch("gen_div.sum"), "earlier\n");
    write_flags(dir_ + "batch/\n_GENE_DIVERSITY_\n_THETA_\n");
    const std::string gen_div_block =
        kHeader +
        "Gene diversity indices:\nfile_name\tpop_name\tnb_gene_copies\tnb_haplotypes\tnum_loci\t"
        "_nb_usable_loci\t_nb_pol_sites\tgene_diversity\n";
    const std::string theta_block = kHeader + "file_name\tpop_name\ttheta\testimator\n";

    // A process whose one project was stopped.
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    *ofs_gen_div << "stopped\t\"A\"\n";
    *ofs_theta << "stopped\t\"A\"\n";
    drop_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(read(batch("gen_div.sum")), "earlier\n");
    EXPECT_EQ(batch_files(), std::vector<std::string>{"gen_div.sum"});

    // A process of three projects, the second stopped or failed; a process
    // that ends with lines not added (an early end) drops them too.
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    *ofs_gen_div << "first\t\"A\"\n";
    add_project_batch_lines();
    *ofs_gen_div << "second\t\"A\"\n";
    *ofs_theta << "second\t\"A\"\n";
    drop_project_batch_lines();
    *ofs_gen_div << "third\t\"A\"\n";
    *ofs_theta << "third\t\"A\"\n";
    add_project_batch_lines();
    *ofs_gen_div << "unfinished\t\"A\"\n";
    close_all_global_streams();
    EXPECT_EQ(read(batch("gen_div.sum")),
              "earlier\n" + gen_div_block + "first\t\"A\"\nthird\t\"A\"\n");
    EXPECT_EQ(read(batch("theta.sum")), theta_block + "third\t\"A\"\n");
}

// A batch file that cannot take a complete project's lines (a link put
// under its name since the process began) gets none of them and is named
// in the log; nothing is written through the link, and the header block
// waits for the next lines that the file can take.
TEST_F(GlobalStreams, AFileThatCannotTakeTheLinesGetsNoneAndIsNamed) {
    write_flags(dir_ + "batch/\n_THETA_\n");
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    ASSERT_NE(ofs_theta, nullptr);
    const std::string outside = dir_ + "outside.txt";
    std::ofstream(outside) << "the user's file\n";
    fs::create_symlink(outside, batch("theta.sum"));
    *ofs_theta << "one\t\"A\"\n";
    std::string text;
    {
        const CapturedLog log;
        ::testing::internal::CaptureStderr();
        add_project_batch_lines();
        (void)::testing::internal::GetCapturedStderr();
        text = log.text();
    }
    EXPECT_NE(text.find("from function \"add_project_batch_lines()\" : invalid data or output\n"
                        "\tbatch summary file \"" +
                        batch("theta.sum") +
                        "\" is a link, a folder or something else that is no regular file: "
                        "nothing is added to it, and it is left as it is\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(read(outside), "the user's file\n");
    EXPECT_TRUE(fs::is_symlink(batch("theta.sum")));

    fs::remove(batch("theta.sum"));
    *ofs_theta << "two\t\"A\"\n";
    add_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(read(batch("theta.sum")),
              kHeader + "file_name\tpop_name\ttheta\testimator\ntwo\t\"A\"\n");
}

// Where the file system takes no lock, each project's lines go to every
// batch file in one write without it, after the header block the first
// time; standard error and the log say so once for the run, with the
// reason.
TEST_F(GlobalStreams, BatchFilesThatCannotBeLockedTakeTheLinesWithoutTheLock) {
    write_flags(dir_ + "batch/\n_GENE_DIVERSITY_\n_THETA_\n");
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    const LockCallForTests stand_in(no_locks);
    const CapturedLog log;
    ::testing::internal::CaptureStderr();
    for (const char* project : {"one", "two"}) {
        *ofs_gen_div << project << "\t\"A\"\n";
        *ofs_theta << project << "\t\"A\"\n";
        add_project_batch_lines();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    close_all_global_streams();
    EXPECT_EQ(read(batch("theta.sum")),
              kHeader + "file_name\tpop_name\ttheta\testimator\none\t\"A\"\ntwo\t\"A\"\n");
    EXPECT_EQ(read(batch("gen_div.sum")).find(kHeader, 1), std::string::npos);
    const std::string said =
        "batch summary file \"" + batch("gen_div.sum") + "\" cannot be locked (" +
        std::strerror(ENOLCK) +
        "): this run adds its lines to it, and to any other batch summary file that cannot be "
        "locked, without the lock, each file's lines in one write; the lines of a run that adds "
        "to the same file at that moment may stand among them";
    EXPECT_EQ(err, said + "\n");
    EXPECT_EQ(log.count(said), 1) << log.text();
    EXPECT_EQ(log.count("#[WARNING # "), 1) << log.text();
}

// A batch file whose lock is refused for another reason gets none of the
// project's lines, and the header block waits for the next project's; one
// whose closing fails once every line was written holds them, and the
// next project's lines follow them without a second header block. Either
// way standard error and the log say what happened, with the reason.
TEST_F(GlobalStreams, ALockRefusedOrAClosingThatFailsIsSaidAsItIs) {
    struct Case {
        const char* what;
        LockCall lock;
        CloseCall close;
        const char* said; // after the file's name
        bool first_stands;
    };
    const Case cases[] = {
        {"lock refused", refuse_lock, nullptr,
         "\" cannot be locked (Bad file descriptor): the lines of the project were not added to "
         "it",
         false},
        {"closing failed", ::flock, close_then_fail,
         "\" took every line of a project, but closing it failed (Input/output error): the lines "
         "were written to it, yet the system may not have kept them all",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refused_lock_error = EBADF;
        fs::remove(batch("theta.sum"));
        write_flags(dir_ + "batch/\n_THETA_\n");
        read_global_flags(dir_.c_str());
        initialize_varnex_global_objects();
        std::string text;
        std::string err;
        {
            const CapturedLog log;
            const LockCallForTests stand_in(c.lock, c.close);
            *ofs_theta << "one\t\"A\"\n";
            ::testing::internal::CaptureStderr();
            add_project_batch_lines();
            err = ::testing::internal::GetCapturedStderr();
            text = log.text();
        }
        const std::string said = "batch summary file \"" + batch("theta.sum") + c.said;
        EXPECT_EQ(err, said + "\n");
        EXPECT_NE(text.find("from function \"add_project_batch_lines()\" : invalid data or "
                            "output\n\t" +
                            said + "\n"),
                  std::string::npos)
            << text;
        *ofs_theta << "two\t\"A\"\n";
        add_project_batch_lines();
        close_all_global_streams();
        EXPECT_EQ(read(batch("theta.sum")), kHeader + "file_name\tpop_name\ttheta\testimator\n" +
                                                (c.first_stands ? "one\t\"A\"\n" : "") +
                                                "two\t\"A\"\n");
    }
}

// While another process holds a batch file's lock, the project's batch
// files wait for it, and standard error names it after a moment; a stop
// then ends the wait, and no file gets a line of the project, neither the
// one waited for nor one held before it. The next complete project's
// lines come with the header block.
TEST_F(GlobalStreams, AStopWhileAnotherProcessHoldsABatchFileAddsNoLineAnywhere) {
    write_file(batch("gen_div.sum"), "earlier\n");
    write_file(batch("theta.sum"), "earlier\n");
    write_flags(dir_ + "batch/\n_GENE_DIVERSITY_\n_THETA_\n");
    read_global_flags(dir_.c_str());
    initialize_varnex_global_objects();
    const int holder = hold_file_lock(batch("theta.sum"));
    ASSERT_GE(holder, 0);
    *ofs_gen_div << "stopped\t\"A\"\n";
    *ofs_theta << "stopped\t\"A\"\n";
    // The stop comes once the wait has lasted the moment after which it is
    // said: the tries of the lock, one every RunLock::kStopLookMs from the
    // first, have found it held that long, and the one that finds it so at
    // that moment says the wait before it looks at the stop.
    const LockWatch watch;
    const WatchedLock& theta = watch.watch(0, batch("theta.sum"));
    const auto stop = [&] { return theta.found_held > kSayLockWaitMs / RunLock::kStopLookMs; };
    ::testing::internal::CaptureStderr();
    {
        ProjectBatchFiles held(stop);
        EXPECT_TRUE(held.stopped());
        EXPECT_FALSE(held.add());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "The batch summary file '" + batch("theta.sum") +
                       "' is locked by another process (another run adding its lines, say): this "
                       "run waits until it is let go to add the lines of its project\n");
    EXPECT_EQ(read(batch("gen_div.sum")), "earlier\n");
    EXPECT_EQ(read(batch("theta.sum")), "earlier\n");
    ASSERT_EQ(::close(holder), 0);

    drop_project_batch_lines();
    *ofs_theta << "next\t\"A\"\n";
    add_project_batch_lines();
    close_all_global_streams();
    EXPECT_EQ(read(batch("theta.sum")),
              "earlier\n" + kHeader + "file_name\tpop_name\ttheta\testimator\nnext\t\"A\"\n");
}

// A batch file that another run makes while this run holds the others (or
// waits for one of them) is taken out of the order of the table only when
// no one holds it: when the other run holds it, and waits for a file that
// this run holds, this run lets every file go and takes them again in the
// order, so the other run goes on. Here "mold_div.sum" stands, "gen_div.sum",
// before it in the table, is made by the other run and held by it, which
// then takes "mold_div.sum" as soon as this run lets it go, adds its line to
// both and lets them go; this run then adds its lines after it. A stop that
// comes while this run waits for "gen_div.sum" ends the wait: no file gets a
// line of the project, and "theta.sum", which nothing stood under, is not
// made.
TEST_F(GlobalStreams, AFileMadeWhileTheOthersAreHeldIsTakenInTheOrderOfTheTable) {
    struct Case {
        const char* what;
        bool made_during_the_wait; // else once the files are held, before the lines go
        bool stopped;
    };
    const Case cases[] = {
        {"made while the run waits for another file", true, false},
        {"made once the files are held", false, false},
        {"made while the run waits for another file, then a stop", true, true},
        {"made once the files are held, then a stop", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(project_lines_in_three_files());
        std::atomic<bool> stop = false;
        const auto stop_when_asked = [&] { return stop.load(); };
        const LockWatch watch;
        const WatchedLock& mold = watch.watch(0, batch("mold_div.sum"));
        int holder = -1; // the first holder of "mold_div.sum"
        if (c.made_during_the_wait) {
            holder = hold_file_lock(batch("mold_div.sum"));
            ASSERT_GE(holder, 0);
        }
        std::unique_ptr<ProjectBatchFiles> held;
        bool added = true;
        const auto hold_and_add = [&] {
            if (held == nullptr) {
                held = std::make_unique<ProjectBatchFiles>(stop_when_asked);
            }
            added = held->add();
        };
        if (!c.made_during_the_wait) {
            held = std::make_unique<ProjectBatchFiles>(stop_when_asked);
        }
        const CapturedLog log;
        ::testing::internal::CaptureStderr();
        std::thread run;
        if (c.made_during_the_wait) {
            run = std::thread(hold_and_add);
            EXPECT_TRUE(comes_to_hold([&] { return mold.found_held > 0; })); // the run waits
        }
        // The other run makes "gen_div.sum" and holds it, then waits for
        // "mold_div.sum", which this run holds or waits for; add() starts
        // once "gen_div.sum" is held.
        write_file(batch("gen_div.sum"), "");
        const int other_gen = hold_file_lock(batch("gen_div.sum"));
        ASSERT_GE(other_gen, 0);
        if (!c.made_during_the_wait) {
            run = std::thread(hold_and_add);
        }
        if (holder >= 0) {
            ASSERT_EQ(::close(holder), 0);
            // The run takes "mold_div.sum" first.
            EXPECT_TRUE(comes_to_hold([&] { return mold.taken > 0; }));
        }
        const int other_mold =
            take_file_lock_when_let_go(batch("mold_div.sum"), std::chrono::seconds(20));
        const bool went_on = other_mold >= 0;
        if (went_on) {
            EXPECT_EQ(::write(other_gen, "other\n", 6), 6);
            EXPECT_EQ(::write(other_mold, "other\n", 6), 6);
        }
        if (c.stopped && went_on) {
            stop = true;
            run.join(); // the stop ends the wait while the other run still holds its files
        }
        ::close(other_gen);
        if (went_on) {
            ::close(other_mold);
        }
        if (run.joinable()) {
            run.join();
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(went_on) << "the run kept \"mold_div.sum\" while it waited for the other "
                                "run's \"gen_div.sum\"";
        close_all_global_streams();
        if (c.stopped) {
            EXPECT_FALSE(added);
            EXPECT_EQ(read(batch("gen_div.sum")), "other\n");
            EXPECT_EQ(read(batch("mold_div.sum")), "earlier\nother\n");
            EXPECT_FALSE(fs::exists(batch("theta.sum")));
            // Once the document has taken its name, the stop is said.
            const std::string said =
                "the run was stopped while it waited for a batch summary file that another "
                "process holds: the project's result document stands, but none of its lines "
                "were added to the batch summary files";
            EXPECT_EQ(contains(err, said), !c.made_during_the_wait) << err;
            EXPECT_EQ(log.count(said), c.made_during_the_wait ? 0 : 1) << log.text();
            continue;
        }
        EXPECT_TRUE(added);
        const std::string gen_div = read(batch("gen_div.sum"));
        const std::string mold_div = read(batch("mold_div.sum"));
        EXPECT_EQ(gen_div.rfind("other\n" + kHeader, 0), 0u) << gen_div;
        EXPECT_EQ(mold_div.rfind("earlier\nother\n" + kHeader, 0), 0u) << mold_div;
        for (const std::string& text : {gen_div, mold_div, read(batch("theta.sum"))}) {
            EXPECT_TRUE(text.ends_with("\nthis\t\"A\"\n")) << text;
        }
        EXPECT_EQ(read(batch("theta.sum")),
                  kHeader + "file_name\tpop_name\ttheta\testimator\n" + "this\t\"A\"\n");
    }
}

// A file that add() makes, before it finds a file that another run made
// meanwhile held by that run and waits for it again, is removed when a stop
// ends that wait, while it is still empty and no other process holds it:
// the stopped project leaves no batch file behind. Here "mold_div.sum"
// stands; add() makes "gen_div.sum", and as it takes its lock the other run
// makes "theta.sum" and holds it. Or the other run takes the lock of the
// made file first, just before add() tries it, and makes and holds
// "theta.sum" then: add() lets "mold_div.sum" go and waits for the made file
// in the order, takes it once the other run lets it go, and waits for
// "theta.sum"; the file stays the one add() made. A run that waits for the
// made file meanwhile adds its lines to a file under its name, whichever
// takes the file first: never to a file that the removal took away from
// under it. Let go, the other run's file takes this run's lines, as the made
// file does.
TEST_F(GlobalStreams, AFileMadeByARunThatAStopEndsIsRemovedWhileEmpty) {
    struct Case {
        const char* what;
        bool stopped;
        bool another_waits;     // another run waits for the made file when the stop comes
        bool held_at_first_try; // the other run holds the made file at add()'s first try
    };
    const Case cases[] = {
        {"a stop", true, false, false},
        {"a stop while another run waits for the made file", true, true, false},
        {"let go", false, false, false},
        {"a stop after the other run held the made file at the first try", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(project_lines_in_three_files());
        std::atomic<bool> stop = false;
        LockWatch watch;
        const WatchedLock& theta = watch.watch(0, batch("theta.sum"));
        const WatchedLock& gen_div = watch.watch(1, batch("gen_div.sum"));
        int other_theta = -1;
        int other_gen_div = -1;
        // The other run's move, once, when add() takes the lock of the file
        // it made or is about to try it.
        const auto other_run_moves = [&](int fd) {
            struct stat locked {};
            struct stat named {};
            if (other_theta < 0 && ::fstat(fd, &locked) == 0 &&
                ::stat(batch("gen_div.sum").c_str(), &named) == 0 &&
                locked.st_ino == named.st_ino) {
                if (c.held_at_first_try) {
                    other_gen_div = hold_file_lock(batch("gen_div.sum"));
                }
                write_file(batch("theta.sum"), "");
                other_theta = hold_file_lock(batch("theta.sum"));
                watch.watch(0, batch("theta.sum"));
                watch.watch(1, batch("gen_div.sum"));
            }
        };
        (c.held_at_first_try ? on_lock_try : on_lock_taken) = other_run_moves;
        ProjectBatchFiles held([&] { return stop.load(); });
        bool added = true;
        const CapturedLog log;
        ::testing::internal::CaptureStderr();
        std::thread run([&] { added = held.add(); });
        if (c.held_at_first_try) {
            // The first try found the made file held; the run waits for it
            // in the order, and the other run lets it go, unwritten.
            EXPECT_TRUE(comes_to_hold([&] { return gen_div.found_held > 1; }));
            ::close(other_gen_div);
            EXPECT_TRUE(comes_to_hold([&] { return gen_div.taken > 0; }));
        }
        EXPECT_TRUE(comes_to_hold([&] { return theta.found_held > 0; })); // waits again
        WholeAppend other;
        std::thread waiting;
        if (c.another_waits) {
            waiting =
                std::thread([&] { other = SharedAppend(batch("gen_div.sum")).add("other\n"); });
            EXPECT_TRUE(comes_to_hold([&] { return gen_div.found_held > 0; }));
        }
        if (c.stopped) {
            stop = true;
            run.join();
        }
        ::close(other_theta);
        if (run.joinable()) {
            run.join();
        }
        if (waiting.joinable()) {
            waiting.join();
        }
        (void)::testing::internal::GetCapturedStderr();
        close_all_global_streams();
        EXPECT_EQ(read(batch("mold_div.sum")).rfind("earlier\n", 0), 0u);
        if (c.stopped) {
            EXPECT_FALSE(added);
            EXPECT_EQ(read(batch("mold_div.sum")), "earlier\n");
            EXPECT_EQ(read(batch("theta.sum")), ""); // the other run's, which it holds
            if (c.another_waits) {
                EXPECT_TRUE(other.whole);
                EXPECT_EQ(read(batch("gen_div.sum")), "other\n");
            } else {
                EXPECT_FALSE(fs::exists(batch("gen_div.sum")));
            }
            continue;
        }
        EXPECT_TRUE(added);
        for (const char* name : {"gen_div.sum", "theta.sum"}) {
            const std::string text = read(batch(name));
            EXPECT_EQ(text.rfind(kHeader, 0), 0u) << name << ":\n" << text;
            EXPECT_TRUE(text.ends_with("\nthis\t\"A\"\n")) << name << ":\n" << text;
        }
    }
}
