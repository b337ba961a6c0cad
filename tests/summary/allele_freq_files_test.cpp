// The side files of the samples' allele frequencies: "PopNames.txt", one
// table per locus beside the result document and the long table of all loci
// in the project's folder; their open modes, the name sort, the two number
// formats, and what happens to alleles or files that cannot be found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"
#include "support/reports.h"
#include "support/summary_run.h"

namespace {

// Two samples, North and South; at locus 1 allele A has the frequencies
// 0.25 and 1, allele B 0.75 and 0. The database over all samples lists B
// before A.
class AlleleFiles {
  public:
    explicit AlleleFiles(int append) : r(STANDARD, false) {
        r.run.append_results = append;
        r.run.allele_db_ptr = &project;
        (void)r.add<PopulStandard>("North");
        (void)r.add<PopulStandard>("South");
        for (const char* a : {"B", "A"}) {
            (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string(a), 1.0);
            (void)project.InsertAllPos(0, my_string(a), 1.0);
        }
        project.create_pop_freq_vector(2);
        set(0, "A", {0.25, 1.0});
        set(0, "B", {0.75, 0.0});
    }
    void set(int locus, const char* name, std::initializer_list<double> freqs) {
        TLocus& l = *project[locus];
        for (int j = 0; j < l.nb_alleles(); ++j) {
            if (l[j]->name() == my_string(name)) {
                int k = 0;
                for (double f : freqs) {
                    l[j]->pop_freq(k++) = f;
                }
            }
        }
    }
    void write() { r.samples.computeAndOutputAlleFreqPerPop(r.run); }
    std::string file(const char* name) const { return read_file(r.dir.file(name)); }

    TAlleleDB project;
    SummaryRun r;
};

const std::string kNames = "Pop_1\tNorth\nPop_2\tSouth\n";
const std::string kLocus = "      Allele       Pop_1       Pop_2\n"
                           "           A     0.25000     1.00000\n"
                           "           B     0.75000     0.00000\n";
const std::string kLong = "Locus_1\tA\t0.25\t1\t\nLocus_1\tB\t0.75\t0\t\n";

TEST(AlleleFreqFiles, ExampleWithAppendOffAndOn) {
    for (int append : {0, 1}) {
        AlleleFiles f(append);
        f.write();
        f.write();
        const int times = append != 0 ? 2 : 1;
        EXPECT_EQ(f.file("proj.res/PopNames.txt"), kNames) << append;
        std::string locus;
        std::string all;
        for (int t = 0; t < times; ++t) {
            locus += kLocus;
            all += kLong;
        }
        EXPECT_EQ(f.file("proj.res/AllFreqLocus_1.txt"), locus) << append;
        // Beside the result folder, in the project's own folder.
        EXPECT_EQ(f.file("AllAlleleFreqs.txt"), all) << append;
        EXPECT_FALSE(std::filesystem::exists(f.r.dir.file("proj.res/cleaned")));
        // The sort of the database over all samples stays.
        EXPECT_EQ(PopGenetics::globalAllelicDB(0, 0)->name(), my_string("A"));
    }
}

// Names sort in byte order: "100" before "98", upper case before lower.
TEST(AlleleFreqFiles, ByteOrderOfNames) {
    AlleleFiles f(0);
    for (const char* a : {"b", "98", "100"}) {
        (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string(a), 1.0);
        (void)f.project.InsertAllPos(0, my_string(a), 1.0);
    }
    f.project.create_pop_freq_vector(2);
    f.write();
    const std::string locus = f.file("proj.res/AllFreqLocus_1.txt");
    const auto at = [&](const char* name) { return locus.find(std::string(name) + "     0."); };
    EXPECT_LT(at("100"), at("98"));
    EXPECT_LT(at("98"), at("A"));
    EXPECT_LT(at("B"), at("b"));
}

// An allele, or a whole locus, of the samples that the project's database
// lacks gets 0 in every sample, with one warning per call.
TEST(AlleleFreqFiles, AlleleOrLocusLackingInProjectDatabase) {
    CapturedLog log;
    AlleleFiles f(0);
    (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string("C"), 1.0);
    (void)PopGenetics::globalAllelicDB.InsertAllPos(1, my_string("X"), 1.0);
    f.write();
    EXPECT_EQ(f.file("proj.res/AllFreqLocus_1.txt"),
              kLocus + "           C     0.00000     0.00000\n");
    EXPECT_EQ(f.file("proj.res/AllFreqLocus_2.txt"), "      Allele       Pop_1       Pop_2\n"
                                                     "           X     0.00000     0.00000\n");
    EXPECT_EQ(f.file("AllAlleleFreqs.txt"), kLong + "Locus_1\tC\t0\t0\t\nLocus_2\tX\t0\t0\t\n");
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Samples::computeAndOutputAlleFreqPerPop()",
                                     static_cast<int>(MessageCode::UNABLE_TO_FIND_SPECIFIED_ALLELE),
                                     "Locus_1 allele C"}}),
              "");
}

// A side file that cannot be opened is reported with its path; the others
// are written.
TEST(AlleleFreqFiles, FileThatCannotBeOpenedIsReported) {
    CapturedLog log;
    AlleleFiles f(0);
    const std::string blocked = f.r.dir.file("AllAlleleFreqs.txt");
    std::filesystem::create_directory(blocked);
    f.write();
    EXPECT_EQ(f.file("proj.res/AllFreqLocus_1.txt"), kLocus);
    EXPECT_EQ(
        compare_reports(log, {{"WARNING", "Samples::computeAndOutputAlleFreqPerPop()",
                               static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT), blocked}}),
        "");
}

// Links under the three names, leading to a file outside: written anew
// (append switch 0) the link is replaced; added to (switch 1) it is left as
// it is with a warning naming it. The file outside never changes.
TEST(AlleleFreqFiles, LinksAreNeverWrittenThrough) {
    const char* const names[] = {"proj.res/PopNames.txt", "proj.res/AllFreqLocus_1.txt",
                                 "AllAlleleFreqs.txt"};
    for (int append : {0, 1}) {
        SCOPED_TRACE(append);
        CapturedLog log;
        AlleleFiles f(append);
        const std::string outside = f.r.dir.file("outside.txt");
        write_file(outside, "the user's file\n");
        std::filesystem::create_directories(f.r.dir.file("proj.res"));
        for (const char* name : names) {
            std::filesystem::create_symlink(outside, f.r.dir.file(name));
        }
        f.write();
        EXPECT_EQ(read_file(outside), "the user's file\n");
        // "PopNames.txt" is always written anew.
        EXPECT_EQ(f.file("proj.res/PopNames.txt"), kNames);
        // The long table is opened before the locus tables.
        std::vector<ExpectedReport> said;
        for (const char* name : {"AllAlleleFreqs.txt", "proj.res/AllFreqLocus_1.txt"}) {
            const std::string path = f.r.dir.file(name);
            EXPECT_EQ(std::filesystem::is_symlink(path), append != 0) << name;
            if (append != 0) {
                said.push_back({"WARNING", "Samples::computeAndOutputAlleFreqPerPop()",
                                static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT),
                                "\"" + path +
                                    "\" is a link, a folder or something else that is no "
                                    "regular file: nothing is added to it, and it is left as it "
                                    "is"});
            }
        }
        if (append == 0) {
            EXPECT_EQ(f.file("proj.res/AllFreqLocus_1.txt"), kLocus);
            EXPECT_EQ(f.file("AllAlleleFreqs.txt"), kLong);
        }
        EXPECT_EQ(compare_reports(log, said), "");
    }
}

// Written by the summary with the standard indices and ComputeAllAlleleFreqs
// only; without loci only "PopNames.txt" and an empty long table.
TEST(AlleleFreqFiles, WrittenByTheSummaryWhenAsked) {
    for (int asked : {0, 1}) {
        SummaryRun r(STANDARD, false);
        r.run.TaskNumber = 1;
        r.run.ComputeAllAlleleFreqs = static_cast<char>(asked);
        (void)r.add<PopulStandard>("North");
        (void)r.write();
        EXPECT_EQ(std::filesystem::exists(r.dir.file("proj.res/PopNames.txt")), asked == 1);
        if (asked == 1) {
            EXPECT_EQ(read_file(r.dir.file("proj.res/PopNames.txt")), "Pop_1\tNorth\n");
            EXPECT_EQ(read_file(r.dir.file("AllAlleleFreqs.txt")), "");
            EXPECT_FALSE(std::filesystem::exists(r.dir.file("proj.res/AllFreqLocus_1.txt")));
        }
    }
}

} // namespace
