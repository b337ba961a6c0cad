/*
 * Checks how TSumStat turns the words of a definition into flags and then writes a title line and
 * a value line with a tab after each column. The flags come first, then the value lists or means,
 * then outputHeader and outputStats with the data type. Both calls add to the header and stats
 * strings, which writeToFile puts into the output file.
 */
#include "runenv/sumstat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

TEST(SumStat, DefinitionLinesSetFlags) {
    TSumStat s;
    // Case does not matter in a definition, and what follows '#' is ignored.
    s.checkForStat("all_k #MEAN_H");
    EXPECT_TRUE(s.ALL_K);
    EXPECT_FALSE(s.MEAN_H);
    EXPECT_FALSE(s.SD_K);

    TSumStat t;
    // One word sets two flags here, ALLSD_K and SD_K, but not ALL_K.
    t.checkForStat("ALLSD_K");
    EXPECT_TRUE(t.ALLSD_K);
    EXPECT_TRUE(t.SD_K);
    EXPECT_FALSE(t.ALL_K);
    t.checkForStat("GLOBAL_FSTAT");
    EXPECT_TRUE(t.globalFstat);
    t.resetComputationFlags();
    EXPECT_FALSE(t.ALLSD_K);
    EXPECT_FALSE(t.globalFstat);
}

TEST(SumStat, NoFlagsGiveBareLineEnds) {
    TSumStat s;
    s.outputHeader(DNA);
    s.outputStats(DNA);
    EXPECT_EQ(s.header, "\n");
    EXPECT_EQ(s.stats, "\n");
}

TEST(SumStat, PairwiseTitlesRunOverPairsOfSamples) {
    TSumStat s;
    s.checkForStat("PAIRWISE_FST");
    // Six values are the 4 x 3 / 2 pairs of four samples. They have to be added in the order of
    // the titles, row by row below the diagonal: 2_1, 3_1, 3_2, 4_1 and so on.
    for (double v : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}) {
        s.FST_.Add(v);
    }
    s.outputHeader(STANDARD);
    s.outputStats(STANDARD);
    EXPECT_EQ(s.header, "FST_2_1\tFST_3_1\tFST_3_2\tFST_4_1\tFST_4_2\tFST_4_3\t\n");
    EXPECT_EQ(s.stats, "0.1\t0.2\t0.3\t0.4\t0.5\t0.6\t\n");
}

TEST(SumStat, BothLevelsShareOneLine) {
    TSumStat s;
    s.checkForStat("POP_LEVEL GROUP_LEVEL ALL_K");
    s.groupLevelPass = true;
    s.K_.Add(1.0);
    s.K_.Add(2.0);
    s.outputHeader(DNA);
    s.outputStats(DNA);
    s.groupLevelPass = false;
    // Without the flush the second pass would write the group values 1 and 2 again. The group pass
    // comes first and leaves its line open for the sample pass to continue.
    s.K_.Flush();
    for (double v : {3.0, 4.0, 5.0}) {
        s.K_.Add(v);
    }
    s.outputHeader(DNA);
    s.outputStats(DNA);
    EXPECT_EQ(s.header, "gr_K_1\tgr_K_2\tK_1\tK_2\tK_3\t\n");
    EXPECT_EQ(s.stats, "1\t2\t3\t4\t5\t\n");

    // Only the group level: the group-level part ends its own line.
    TSumStat g;
    g.checkForStat("GROUP_LEVEL MEAN_K");
    g.groupLevelPass = true;
    g.mean_K = 2.5;
    g.outputHeader(DNA);
    g.outputStats(DNA);
    EXPECT_EQ(g.header, "gr_mean_K\t\n");
    EXPECT_EQ(g.stats, "2.5\t\n");
}

TEST(SumStat, DataTypeSelectsTheStatistics) {
    struct Row {
        TDataType type;
        const char* header;
    };
    const Row rows[] = {
        {DNA, "mean_H\tprS_1\tmean_S\tmean_D\tmean_Pi\t\n"},
        {RFLP, "mean_H\tmean_S\tmean_D\tmean_Pi\t\n"},
        {MICROSAT, "mean_H\tmean_GW\tmean_NGW\tmean_R\t\n"},
        {STANDARD, "mean_H\t\n"},
        {FREQUENCY, "mean_H\t\n"},
    };
    for (const Row& r : rows) {
        TSumStat s;
        s.checkForStat("MEAN_H MEAN_S PRIVATE_S MEAN_TAJIMAD MEAN_PI MEAN_GW MEAN_NGW MEAN_RANGE");
        // PRIVATE_S gets a column per value added, so one value gives the single title prS_1, and
        // for DNA alone.
        s.prS_.Add(4.0);
        s.outputHeader(r.type);
        EXPECT_EQ(s.header, r.header) << "data type " << r.type;
    }
}

TEST(SumStat, MicrosatelliteNgwMeanAndDeviationFromSamples) {
    // Values 2, 4, 6: mean 4, sample standard deviation 2.
    TSumStat s;
    s.checkForStat("MEAN_NGW SD_NGW");
    for (double v : {2.0, 4.0, 6.0}) {
        s.NGW_.Add(v);
    }
    s.outputStats(MICROSAT);
    EXPECT_DOUBLE_EQ(s.mean_NGW, 4.0);
    // The squared distances 4, 0 and 4 are divided by n - 1 = 2, which gives 4 and its root 2.
    EXPECT_DOUBLE_EQ(s.sd_NGW, 2.0);
    EXPECT_EQ(s.stats, "4\t2\t\n");

    // One value: only the mean is replaced.
    TSumStat one;
    // A mark that has to survive: one value has no sample deviation. The mean is worked out even
    // though no flag is set.
    one.sd_NGW = 9.0;
    one.NGW_.Add(3.0);
    one.outputStats(MICROSAT);
    EXPECT_DOUBLE_EQ(one.mean_NGW, 3.0);
    EXPECT_DOUBLE_EQ(one.sd_NGW, 9.0);
}

TEST(SumStat, DefinitionFileAndWriter) {
    const fs::path dir = fs::temp_directory_path() / ("sumstat_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string def = (dir / "stats.def").string();
    {
        std::ofstream out(def);
        out << "# statistics wanted\nMEAN_K\nTOT_K # and the total\n";
    }
    TSumStat s;
    s.checkForStat("ALL_H");
    s.readDefSSFile(def.c_str());
    EXPECT_FALSE(s.ALL_H) << "reading starts from cleared flags";
    EXPECT_TRUE(s.MEAN_K);
    EXPECT_TRUE(s.TOT_K);
    EXPECT_FALSE(s.active);
    s.mean_K = 1.5;
    s.tot_K = 3;
    s.outputHeader(DNA);
    s.outputStats(DNA);
    s.outFileName = (dir / "out.txt").string().c_str();
    // With 1 the title line goes before the values, with 0 the values go alone; append keeps what
    // the file holds, hence one title line and two value lines.
    s.writeToFile(1);
    s.append = true;
    s.writeToFile(0);
    std::ifstream in((dir / "out.txt").string());
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "mean_K\ttot_K\t\n1.5\t3\t\n1.5\t3\t\n");
    std::error_code ec;
    fs::remove_all(dir, ec);
}
