// The geographic file: fields split at runs of tabs, short lines, lines
// without a tab named in a warning, scaling in
// a box holding 0 with its long-log lines, the refusals of a missing file,
// of a file that is no regular file and of an axis whose coordinates are
// all 0, and the warning of coordinates that are not degrees.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "grouping/geographic_file.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

struct Read {
    int result;
    std::vector<std::string> log;
    std::string console;
};

Read readGeo(Sample& pops, const std::string& content) {
    ScratchFolder folder;
    folder.write("demo.geo", content);
    MemoryStreams s;
    Read r;
    r.result = readGeographicFile(pops, "demo.geo", s.io);
    r.log = split_lines(s.long_log.str());
    r.console = s.console.str();
    return r;
}

const std::vector<std::string> LOG_HEAD = {"", "", "---------------------------------",
                                           "Reading the geographic input file !"};

} // namespace

TEST(GeographicFile, CoordinatesFiveToTenScaleInABoxHoldingZero) {
    Sample pops;
    const Read r = readGeo(pops, "1\t\"A\"\t5\t10\t1\n2\t\"B\"\t10\t5\t1\n3\t\"C\"\t7.5\t6\t1\n");
    ASSERT_EQ(r.result, 1);
    std::vector<std::string> expected = LOG_HEAD;
    expected.insert(expected.end(), {"\"A\"\t0.5\t1", "\"B\"\t1\t0.5", "\"C\"\t0.75\t0.6"});
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(r.console, "");

    ASSERT_EQ(pops.size(), 3);
    EXPECT_STREQ(pops[2].name().c_str(), "\"C\"");
    EXPECT_EQ(pops[2].number(), 2);
    EXPECT_DOUBLE_EQ(pops[2].x(), 0.75);
    EXPECT_DOUBLE_EQ(pops[2].y(), 0.6);
    EXPECT_DOUBLE_EQ(pops[2].unscaled_x(), 7.5); // the values of the file, for the map
    EXPECT_DOUBLE_EQ(pops[2].unscaled_y(), 6.0);
    EXPECT_EQ(pops[2].group_index(), -1);
    EXPECT_EQ(pops[2].group(), nullptr);
}

TEST(GeographicFile, NegativeCoordinatesAndOneVerticalLine) {
    Sample pops;
    ASSERT_EQ(readGeo(pops, "1\tA\t-10\t3\t0\n2\tB\t10\t3\t0\n3\tC\t0\t-1\t0\n").result, 1);
    EXPECT_DOUBLE_EQ(pops[0].x(), 0.0);
    EXPECT_DOUBLE_EQ(pops[1].x(), 1.0);
    EXPECT_DOUBLE_EQ(pops[2].x(), 0.5);
    EXPECT_DOUBLE_EQ(pops[0].y(), 1.0); // y bounds -1 and 3
    EXPECT_DOUBLE_EQ(pops[2].y(), 0.0);

    Sample line;
    ASSERT_EQ(readGeo(line, "1\tA\t3\t1\t0\n2\tB\t3\t2\t0\n").result, 1);
    EXPECT_DOUBLE_EQ(line[0].x(), 1.0); // equal x, not 0: the box from 0 to 3
    EXPECT_DOUBLE_EQ(line[1].x(), 1.0);
}

TEST(GeographicFile, FieldsShortLinesAndLineEnds) {
    Sample pops;
    const Read r = readGeo(pops,
                           "Number\tName\tX\tY\n" // a header is a line like any other
                           "no tab on this line\n"
                           "1\t\t\"A\"\t\t2\t4\t\t1\n" // two tabs in a row are one separator
                           "\t2\t\"B\"\t1\t8\n"        // four fields, a leading tab
                           "3\t\"C\"\r\n"              // two fields, CR LF
                           "4\t\"D\"\t2\t2\t1");       // no line end at the end
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(pops.size(), 5);
    // The line without a tab makes no population, and is named by its number.
    EXPECT_EQ(r.console, "Warning: 1 line of the geographic file demo.geo holds no tab and made "
                         "no population, the first of them line 2: no tab on this line\n"
                         "The five fields of a line (number, name, x, y, number) are separated "
                         "by tabs, not by blanks; 5 populations were read\n");
    EXPECT_STREQ(pops[0].name().c_str(), "Name");
    EXPECT_DOUBLE_EQ(pops[0].unscaled_x(), 0.0); // "X" reads as 0
    EXPECT_STREQ(pops[1].name().c_str(), "\"A\"");
    EXPECT_DOUBLE_EQ(pops[1].unscaled_x(), 2.0);
    EXPECT_DOUBLE_EQ(pops[1].unscaled_y(), 4.0);
    EXPECT_STREQ(pops[2].name().c_str(), "\"B\"");
    EXPECT_DOUBLE_EQ(pops[2].unscaled_y(), 8.0);
    EXPECT_STREQ(pops[3].name().c_str(), "\"C\"");
    EXPECT_DOUBLE_EQ(pops[3].unscaled_x(), 0.0);
    EXPECT_DOUBLE_EQ(pops[3].unscaled_y(), 0.0);
    EXPECT_STREQ(pops[4].name().c_str(), "\"D\"");
    EXPECT_EQ(pops[4].number(), 4);
}

TEST(GeographicFile, Refusals) {
    struct Case {
        const char* content; // null: no file, or a pipe
        const char* message;
        bool pipe = false;
    };
    const Case cases[] = {
        {nullptr, "Unable to open the geographic file demo.geo !"},
        // A pipe that no one writes is never opened: that would wait for ever.
        {nullptr, "The geographic file demo.geo is not a regular file: it is not read !", true},
        {"1\tA\t0\t1\t0\n2\tB\t0\t2\t0\n",
         "All x coordinates of the geographic file demo.geo are 0 !"},
        {"1\tA\t1\t0\t0\n2\tB\t2\t0\t0\n",
         "All y coordinates of the geographic file demo.geo are 0 !"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        if (c.content != nullptr) {
            folder.write("demo.geo", c.content);
        }
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(folder.dir().file("demo.geo").c_str(), 0600), 0);
        }
        MemoryStreams s;
        Sample pops;
        EXPECT_EQ(readGeographicFile(pops, "demo.geo", s.io), 0) << c.message;
        const std::string shown =
            "\n-----------------------------\n" + std::string(c.message) + "\n";
        EXPECT_EQ(s.console.str(), shown);
        EXPECT_NE(s.long_log.str().find(shown), std::string::npos) << s.long_log.str();
    }
}

TEST(GeographicFile, ARefusedAxisLeavesThePositionsAsRead) {
    Sample pops;
    ASSERT_EQ(readGeo(pops, "1\tA\t0\t1\t0\n2\tB\t0\t4\t0\n").result, 0);
    EXPECT_DOUBLE_EQ(pops[1].y(), 4.0);
}

TEST(GeographicFile, AnEmptyFileGivesNoPopulations) {
    Sample pops;
    const Read r = readGeo(pops, "");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(pops.size(), 0);
    EXPECT_EQ(r.log, LOG_HEAD);
}

TEST(GeographicFile, CoordinatesThatAreNotDegreesAreWarnedOf) {
    // The map reads x as a longitude (-180 to 180) and y as a latitude (-90
    // to 90); a file of other coordinates is read all the same, with a
    // warning that names how many populations lie beyond and the first.
    struct Case {
        const char* name;
        std::string content;
        std::string warning; // empty: none
    };
    const std::string beyond_y = "1\t\"A\"\t120\t60\t1\n2\t\"B\"\t220\t375\t1\n"
                                 "3\t\"C\"\t330\t90.5\t1\n4\t\"D\"\t-180\t-90\t1\n";
    const Case cases[] = {
        {"x and y in grid units", beyond_y,
         "Warning: the coordinates of 2 of the 4 populations lie outside -180 to 180 (x, the "
         "longitude) or -90 to 90 (y, the latitude), the first of them \"B\" (220, 375)\n"
         "The web map reads the coordinates as degrees and cannot place these populations; the "
         "offline map draws all of them on a plain x/y grid\n"},
        {"x beyond 180", "1\t\"A\"\t180.5\t0\t1\n2\t\"B\"\t-10\t5\t1\n",
         "Warning: the coordinates of 1 of the 2 populations lie outside -180 to 180 (x, the "
         "longitude) or -90 to 90 (y, the latitude), the first of them \"A\" (180.5, 0)\n"
         "The web map reads the coordinates as degrees and cannot place these populations; the "
         "offline map draws all of them on a plain x/y grid\n"},
        {"the bounds themselves", "1\t\"A\"\t180\t90\t1\n2\t\"B\"\t-180\t-90\t1\n", ""},
    };
    for (const Case& c : cases) {
        Sample pops;
        const Read r = readGeo(pops, c.content);
        EXPECT_EQ(r.result, 1) << c.name;
        EXPECT_EQ(r.console, c.warning) << c.name;
        // On the long log, right after the heading of the file.
        std::string log;
        for (const std::string& line : r.log) {
            log += line + "\n";
        }
        const std::string head = "\n\n---------------------------------\nReading the geographic "
                                 "input file !\n";
        EXPECT_EQ(log.rfind(head + c.warning, 0), 0u) << c.name << log;
    }
}
