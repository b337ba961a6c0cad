/*
 * Writes small key=value files, reads them into a settings object and checks its fields, then
 * checks the object's defaults, task test, progress line and assignment. An absent key among 1-102
 * reads as 0, while one among 103-122 keeps the value the object held, so the order of readings on
 * one object matters. The progress values, the message and silentVarnex are shared by the whole
 * program, so the test that changes them zeroes the work values and the silent flag at its end.
 */
#include "runenv/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own, named from the process id and a counter that outlives
// the fixture object, so that files of two tests or two running processes cannot meet.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("settings_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    my_string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps the bytes as given, CR LF included. The destructor closes the stream
        // as write returns, so the text is in the file before the caller reads it.
        std::ofstream out(path, std::ios::binary);
        out << text;
        return my_string(path.c_str());
    }

    fs::path dir_;
};

} // namespace

TEST_F(SettingsFile, HandWrittenFileReadsIntoTheRightValues) {
    // Blanks around '=', keys out of order, longer keys before the keys they
    // contain, comment lines naming keys, CR LF line ends.
    my_string file = write("hand.vxs", "[Setting for Calculations]\r\n"
                                       "#TaskNumber=99 would be wrong\r\n"
                                       "  # GammaAValue=9\r\n"
                                       "MismatchGammaAValue=0.5\r\n"
                                       "GammaAValue = 0.2\r\n"
                                       "DistanceMethodAMOVA=4\r\n"
                                       "MismatchDistanceMethod=3\r\n"
                                       "DistanceMethod=2\r\n"
                                       "MismatchSpatialExpNumParams=3\r\n"
                                       "MismatchSpatialExp=1\r\n"
                                       "GibbsEpsilonValue=0.02\r\n"
                                       "EpsilonValue=1.000000e-07\r\n"
                                       "TaskNumber = 5\r\n"
                                       "\tXMLOutput\t=\t0\r\n"
                                       "AllowedLevelOfMissingData=0.1\r\n"
                                       "SimFileNameForFDist2=sims/run 1.txt\r\n"
                                       "NumPermutationsAMOVA=100.5\r\n"
                                       "GibbsBurnIn=5\r\n");
    settings s;
    s.read_settings(file);
    EXPECT_EQ(s.TaskNumber, 5);
    EXPECT_EQ(s.XMLOutput, 0);
    EXPECT_DOUBLE_EQ(s.GammaAValue, 0.2);
    // This key ends with the name GammaAValue and stands before it in the file; matching on part
    // of a key could put 0.5 into the other field.
    EXPECT_DOUBLE_EQ(s.MismatchGammaAValue, 0.5);
    EXPECT_EQ(s.DistanceMethod, 2);
    EXPECT_EQ(s.MismatchDistanceMethod, 3);
    EXPECT_EQ(s.DistanceMethodAMOVA, 4);
    EXPECT_EQ(s.MismatchSpatialExp, 1);
    EXPECT_EQ(s.MismatchSpatialExpNumParams, 3);
    EXPECT_DOUBLE_EQ(s.EpsilonValue, 1e-7);
    EXPECT_DOUBLE_EQ(s.GibbsEpsilonValue, 0.02);
    EXPECT_DOUBLE_EQ(s.AllowedLevelOfMissingData, 0.1);
    EXPECT_EQ(s.SimFileNameForFDist2, "sims/run 1.txt");
    // The text is 100.5; an integer field takes the whole part.
    EXPECT_EQ(s.NumPermutationsAMOVA, 100);
    EXPECT_EQ(s.GibbsBurnIn, 5);
    // Keys 1-102 that the file lacks read as 0, whatever their default.
    EXPECT_EQ(s.NumBootExpDem, 0);
    // The default is 1, so the 0 shows that an absent key overwrites the field rather than leaving
    // it.
    EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 0);
    EXPECT_DOUBLE_EQ(s.TargetHetHighBound, 0.0);
    EXPECT_EQ(s.DiffusionMode, 0);
    // Keys 103-122 that it lacks keep their values.
    EXPECT_EQ(s.GibbsSamplingInterval, 500);
    EXPECT_EQ(s.EMWinSize, 1);
    EXPECT_DOUBLE_EQ(s.GibbsAlphaInitValue, 0.01);
}

TEST_F(SettingsFile, LaterKeysCarryOverBetweenReadings) {
    my_string first = write("first.vxs", "GibbsBurnIn=7\nGibbsOutputGamPhase=1\nNumBootExpDem=30\n"
                                         "EMEstimHaplFreqs=1\nComputeAllHaplotypesEM=0\n");
    my_string second = write("second.vxs", "TaskNumber=2\n");
    settings s;
    s.read_settings(first);
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 1) << "EMEstimHaplFreqs is read after it";
    EXPECT_EQ(s.haplotype_estimation, 1);
    s.read_settings(second);
    EXPECT_EQ(s.TaskNumber, 2);
    EXPECT_EQ(s.NumBootExpDem, 0);
    EXPECT_EQ(s.GibbsBurnIn, 7);
    EXPECT_EQ(s.GibbsOutputGamPhase, 1);
    // In the first file EMEstimHaplFreqs=1 raised this field from the 0 given to 1. The second
    // file names neither key, so nothing raises it.
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 0);
    // The default is 1, so this 0, not the 1 found after the first reading, shows that a reading
    // sets the field.
    EXPECT_EQ(s.haplotype_estimation, 0);

    // A missing file: keys 1-102 become 0, keys 103-122 stay.
    my_string missing((dir_ / "none.vxs").string().c_str());
    s.read_settings(missing);
    EXPECT_EQ(s.TaskNumber, 0);
    EXPECT_EQ(s.XMLOutput, 0);
    EXPECT_EQ(s.GibbsBurnIn, 7);
}

TEST_F(SettingsFile, LineRuleCases) {
    struct Row {
        const char* text;
        int task_number;
    };
    const std::string pad87(87, ' ');
    const std::string pad89(89, ' ');
    // A line counts up to its 100th character: the key with '=' and 87 blanks take 98, which
    // leaves room for the 12 of 1234.
    const std::string near_limit = "TaskNumber=" + pad87 + "1234\n";
    // Here 10 letters and 89 blanks put '=' at place 100, so the 5 at place 101 is lost and the
    // value reads as 0.
    const std::string beyond_limit = "TaskNumber" + pad89 + "=5\n";
    // The first line that gives the key a value wins: 3 before 4, but 7 when the earlier line has
    // nothing after '='. A line without '=' is passed over, which gives 6, and the last line needs
    // no line end. The key must match whole.
    const Row rows[] = {
        {"TaskNumber=3\nTaskNumber=4\n", 3},
        {"TaskNumber=\nTaskNumber=7\n", 7},
        {"TaskNumber=\n", 0},
        {"TaskNumberX=3\n", 0},
        {"XTaskNumber=3\n", 0},
        {"Task Number=3\n", 0},
        {"# TaskNumber=3\n", 0},
        {"TaskNumber 3\nTaskNumber=6", 6},
        {"TaskNumber==8\n", 0},
        {"TaskNumber=9=10\n", 9},
        {near_limit.c_str(), 12},
        {beyond_limit.c_str(), 0},
        {"[Setting for Calculations]\nTaskNumber=16384\n", 16384},
    };
    int n = 0;
    for (const Row& r : rows) {
        my_string file = write("rule" + std::to_string(n++) + ".vxs", r.text);
        settings s;
        s.read_settings(file);
        EXPECT_EQ(s.TaskNumber, r.task_number) << "file: " << r.text;
    }
}

TEST_F(SettingsFile, PopulationDistanceMatrixKeyAlsoSetsHaplotypeKey) {
    settings s;
    // The haplotype key is read as 0 here, yet ends as 1 because the population key forces it. The
    // second file shows that the reverse does not hold.
    my_string both = write("both.vxs", "PrintHaplDistMat=0\nPrintPopDistMat=1\n");
    s.read_settings(both);
    EXPECT_EQ(s.PrintHaplDistMat, 1);
    EXPECT_EQ(s.PrintPopDistMat, 1);

    my_string only_hapl = write("hapl.vxs", "PrintHaplDistMat=1\n");
    s.read_settings(only_hapl);
    EXPECT_EQ(s.PrintHaplDistMat, 1);
    EXPECT_EQ(s.PrintPopDistMat, 0);
}

TEST_F(SettingsFile, BufferFormOfTheLineRule) {
    my_string file = write("buf.vxs", "# SimFileNameForFDist2=no\nSimFileNameForFDist2 =a.txt\r\n");
    char buffer[400];
    // The result is 1 for found and 0 for not found, unlike the Windows function of this name,
    // which returns the number of characters copied, 5 for a.txt. The key is found although the
    // file has no section line.
    EXPECT_EQ(
        GetPrivateProfileString("Setting", "SimFileNameForFDist2", "", buffer, 400, file.c_str()),
        1);
    EXPECT_STREQ(buffer, "a.txt");
    EXPECT_EQ(GetPrivateProfileString("Setting", "Absent", "", buffer, 400, file.c_str()), 0);
    // The buffer held a.txt from the call before, so an absent key has to overwrite it.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileString("Setting", "SimFileNameForFDist2", "", buffer, 400,
                                      (dir_ / "missing").string().c_str()),
              0);
}

TEST(Settings, DefaultsAfterReset) {
    settings s;
    EXPECT_EQ(s.XMLOutput, 1);
    EXPECT_DOUBLE_EQ(s.DeletionWeight, 1.0);
    EXPECT_DOUBLE_EQ(s.AllowedLevelOfMissingData, 0.05);
    EXPECT_EQ(s.MarkovChainStepsHW, 1000000);
    EXPECT_EQ(s.MarkovChainStepsLD, 100000);
    EXPECT_EQ(s.SignificanceLevelHW, 2);
    EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 1);
    EXPECT_DOUBLE_EQ(s.EpsilonValue, 1e-7);
    EXPECT_DOUBLE_EQ(s.FrequencyThreshold, 1e-5);
    EXPECT_EQ(s.NumOfGroups, 1);
    EXPECT_EQ(s.DiffusionMode, 2);
    EXPECT_EQ(s.GibbsBurnIn, 100000);
    EXPECT_EQ(s.GibbsHetSiteInfluenceZone, 5);
    EXPECT_EQ(s.get_data_type(), FREQUENCY);
    EXPECT_EQ(s.ofs(), nullptr);
    EXPECT_EQ(s.is_stop(), 0);
    EXPECT_EQ(s.append_results, 1);
    EXPECT_EQ(s.haplotype_estimation, 1);
    EXPECT_DOUBLE_EQ(s.hw_pvalue_slot, 1.0);
    EXPECT_EQ(s.get_spare_name(), "none");
    EXPECT_EQ(s.get_ld_histogram_file(), "ld_dis.xl");

    // Unphased genotypes at reset time: fewer replicates of the LD test.
    s.set_genotypic_data(1);
    s.set_gametic_phase(0);
    // The reset reads both flags, so they have to be set before it; the constructor ran without
    // them and gave 100000.
    s.reset_initial_values();
    EXPECT_EQ(s.MarkovChainStepsLD, 1000);
}

TEST(Settings, WithinSampleTaskCheck) {
    struct Row {
        int task;
        int expected;
    };
    // In these rows a task passes when bit 14 or one of bits 0 to 8 is set: 16895 is 16384 + 511,
    // all ten of them. Two other bits together, 2048 | 512, do not pass.
    const Row rows[] = {{16384, 1}, {512, 0},   {1, 1},     {256, 1},  {2048 | 512, 0},
                        {0, 0},     {65536, 0}, {32768, 0}, {8192, 0}, {16895, 1}};
    settings s;
    for (const Row& r : rows) {
        s.TaskNumber = r.task;
        EXPECT_EQ(s.check_intrap_pop_task(), r.expected) << "TaskNumber " << r.task;
    }
}

TEST(Settings, ProgressLine) {
    struct Row {
        double to_do;
        double done;
        const char* message;
        const char* printed;
    };
    // The percentage is done / to_do * 100 with its fraction cut off: 25 of 200 is 12.5 and prints
    // 12. More than the whole is held at 100, a negative amount is not raised to 0, and with
    // nothing to do the message stands alone.
    const Row rows[] = {
        {200.0, 25.0, "Computing AMOVA", "12% : Computing AMOVA\n"},
        {200.0, 250.0, "Computing AMOVA", "100% : Computing AMOVA\n"},
        {0.0, 5.0, "Opening Project...", "Opening Project...\n"},
        {200.0, -10.0, "Back", "-5% : Back\n"},
        {3.0, 2.0, "Two of three", "66% : Two of three\n"},
    };
    silentVarnex = 0;
    for (const Row& r : rows) {
        settings::set_to_do_work(r.to_do);
        settings::set_work_done(r.done);
        settings::set_message(r.message);
        ::testing::internal::CaptureStdout();
        settings::print_message();
        settings::print_message(); // the same line is printed once
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed) << r.message;
    }

    settings::inc_work_done();
    EXPECT_DOUBLE_EQ(settings::work_done(), 3.0);
    // The text has to be new: print_message drops a repeated line, so silence after the old
    // message would prove nothing about silentVarnex.
    settings::set_message("Silent line");
    silentVarnex = 1;
    ::testing::internal::CaptureStdout();
    settings::print_message();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    silentVarnex = 0;
    settings::set_to_do_work(0.0);
    settings::set_work_done(0.0);
}

TEST(Settings, AssignmentKeepsStopFlagStreamAndPhaseOutputs) {
    settings a;
    settings b;
    a.TaskNumber = 512;
    a.SimFileNameForFDist2 = "sim.txt";
    a.set_result_file("out/proj.htm");
    a.set_graphics_folder("out/Graphics/");
    b.is_stop() = 1;
    b.make_phase_outputs(3);
    b = a;
    EXPECT_EQ(b.TaskNumber, 512);
    EXPECT_EQ(b.SimFileNameForFDist2, "sim.txt");
    EXPECT_EQ(b.get_result_file(), "out/proj.htm");
    // Assignment does not carry this field over: a holds out/Graphics/, yet b keeps its own empty
    // folder.
    EXPECT_EQ(b.get_graphics_folder(), "");
    EXPECT_EQ(b.is_stop(), 1);
    EXPECT_EQ(b.nb_phase_outputs(), 3);
    b.make_phase_outputs(2);
    EXPECT_EQ(b.nb_phase_outputs(), 2);
    EXPECT_EQ(b.phase_file_name(1), "");
}
