// A text file saved with a UTF-8 byte order mark (EF BB BF at its start, as
// several text editors write it) reads as the same file without it: each
// reader of the grouping driver takes the same values and says the same from
// both, the input project read again from its start included.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grouping/batch_settings.h"
#include "grouping/distance_sums.h"
#include "grouping/engine_exchange.h"
#include "grouping/geographic_file.h"
#include "grouping/input_check.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

const std::string MARK = "\xEF\xBB\xBF";

// One reader of the driver: the files it reads, the one of them that is
// saved with the mark, and the reading, which gives what the reader took
// and said.
struct MarkRow {
    const char* reader;
    std::vector<std::pair<std::string, std::string>> files;
    std::string marked;
    std::function<std::string()> read;
    // A part of what the reader takes from the first line of the marked file.
    std::string shows;
};

std::string readRow(const MarkRow& row, bool with_mark) {
    ScratchFolder folder;
    for (const auto& [name, text] : row.files) {
        folder.write(name, (with_mark && name == row.marked ? MARK : "") + text);
    }
    return row.read();
}

// The distance sums of three populations that the engine writes in the
// order C, A, B, read back as the driver reads them.
std::string distanceSums() {
    FrontierFixture f({"\"A\"", "\"B\"", "\"C\""});
    f.frontier.amova().set_dimensions(f.populations.size(), 2);
    std::ostringstream got;
    got << "result=" << readDistanceSumFiles(f.frontier, 1) << "\n";
    for (int i = 0; i < f.populations.size(); ++i) {
        got << f.populations[i].name() << " copies=" << f.populations[i].gene_copies()
            << " ssdwp=" << f.populations[i].ssdwp() << "\n";
    }
    // The matrix is made once the files before it have been read.
    const TriMat& ssdp = f.frontier.amova().ssdp();
    if (ssdp.dimension() == 3) {
        got << "ssdp=" << ssdp(0, 0) << " " << ssdp(1, 0) << " " << ssdp(1, 1) << " " << ssdp(2, 0)
            << " " << ssdp(2, 1) << " " << ssdp(2, 2);
    }
    got << " ssdwi=" << f.frontier.amova().ssdwi() << "\nconsole:\n" << f.streams.console.str();
    return got.str();
}

const std::vector<std::pair<std::string, std::string>> SUMS = {
    {GENE_COPIES_FILE, "\"C\"\t6\n\"A\"\t4\n\"B\"\t20\n"},
    {SSDWP_FILE, "1\n2\n3\n"},
    {SSDWI_FILE, "1.5\n"},
    {SSDP_FILE, "1\n21 2\n31 12 3\n"}};

} // namespace

TEST(ByteOrderMark, EveryReaderOfTheDriverReadsAFileWithTheMarkAsTheFileWithoutIt) {
    std::vector<MarkRow> rows = {
        {"the batch file",
         {{"batch.txt", "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n"}},
         "batch.txt",
         [] {
             RunParameters params;
             MemoryStreams s;
             std::ostringstream got;
             got << "result=" << readBatchSettingsFile("batch.txt", params, s.io)
                 << " FILE_NAME=" << params.FILE_NAME << " NUM_GROUPS=" << params.NUM_GROUPS
                 << "\nconsole:\n"
                 << s.console.str();
             return got.str();
         },
         "FILE_NAME=demo "},
        {"the geographic file",
         {{"demo.geo", "Populations of the lake\n1\t\"A\"\t5\t10\t1\n2\t\"B\"\t10\t5\t1\n"}},
         "demo.geo",
         [] {
             Sample pops;
             MemoryStreams s;
             std::ostringstream got;
             got << "result=" << readGeographicFile(pops, "demo.geo", s.io)
                 << " populations=" << pops.size() << "\nconsole:\n"
                 << s.console.str() << "log:\n"
                 << s.long_log.str();
             return got.str();
         },
         "line 1: Populations of the lake\n"},
        // The genotypic data line is looked for once the project has been
        // read from its start again.
        {"the input project compared",
         {{"demo.vxp", "GenotypicData=1\n[Profile]\n  Title=\"t\"\n[Data]\n  [[Samples]]\n"
                       "    SampleName=\"A\"\n    SampleName=\"B\"\n"}},
         "demo.vxp",
         [] {
             Sample sample;
             sample.add(new TPopulation("\"A\"", 0.0, 0.0, 0));
             sample.add(new TPopulation("\"B\"", 0.0, 0.0, 1));
             RunParameters params;
             params.FILE_NAME = "demo";
             params.deriveFileNames();
             MemoryStreams s;
             TFrontier frontier(sample, params, s.io);
             std::ostringstream got;
             got << "result=" << static_cast<int>(compareInputFiles(frontier))
                 << " individual level=" << frontier.individual_level() << "\nconsole:\n"
                 << s.console.str();
             return got.str();
         },
         "individual level=1"},
    };
    const std::vector<std::string> shows = {"\"C\" copies=6 ", "\"A\" copies=4 ssdwp=2",
                                            "ssdwi=1.5", "ssdp=2 12 3 21 31 1"};
    for (std::size_t i = 0; i < SUMS.size(); ++i) {
        rows.push_back(
            {"the distance-sum files of the engine", SUMS, SUMS[i].first, distanceSums, shows[i]});
    }

    for (const MarkRow& row : rows) {
        SCOPED_TRACE(std::string(row.reader) + ", " + row.marked + " saved with the mark");
        const std::string without = readRow(row, false);
        EXPECT_NE(without.find(row.shows), std::string::npos) << without;
        EXPECT_EQ(readRow(row, true), without);
    }
}
