/*
 * Checks what the reporter E counts, writes and throws by comparing log files and result documents
 * with expected text. A report takes a running number and a number within its kind, then goes to
 * the open log. Kinds other than DEBUG also go to an attached result document, or are held for it
 * until show_held_reports() writes them. A MEMORY report throws once it has been written. E, its
 * counters and the stream pointer _AOS_ are shared between tests, so the fixture resets the
 * counters before a test and detaches the document and closes the log after it.
 */
#include "foundation/errors.h"

#include "foundation/markup_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace {

// Opens a fresh log in a temporary folder with all counters at 1.
class ReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log_ = dir_.file("Varnex_log.txt");
        E.init_log_file(log_.c_str(), false);
        // Opening a log does not reset the counters, so without this call the numbers would carry
        // on from the test that ran before.
        E.error(ERROR, "", RESET_COUNTERS);
    }
    void TearDown() override {
        // The document streams are locals of the test bodies and are already destroyed when this
        // runs. The pointer is cleared first so that nothing can be written through it.
        E.set_result_file(nullptr);
        E.CloseLog_file();
    }
    // Reads the file while the log is usually still open, which works only if each report reaches
    // the file at once instead of waiting in a buffer.
    std::vector<std::string> log_lines() { return split_lines(read_file(log_)); }

    TempDir dir_;
    std::string log_;
};

} // namespace

TEST(MessageTable, HoldsTheFixedTexts) {
    EXPECT_EQ(E.message(0) == "not enough memory", 1);
    EXPECT_EQ(E.message(14) == "no value assigned to \"MatrixSize\"", 1);
    EXPECT_EQ(E.message(105) == "numerical error", 1);
    EXPECT_EQ(E.message(164) ==
                  "a nucleotide is not found, impossible to apply Tajima-Nei correction ",
              1);
    EXPECT_EQ(E.message(208) == "A population does not contain any data for a given locus", 1);
    // Both codes of a pair carry the same text, so a text found in a log does not tell which code
    // was reported.
    const std::pair<int, int> same[] = {{13, 24}, {46, 56}, {48, 57}, {145, 159}};
    for (const auto& p : same) {
        EXPECT_EQ(E.message(p.first) == E.message(p.second), 1) << p.first;
    }
    EXPECT_EQ(E.message(209) == "not enough memory for one entry per gene copy", 1);
    EXPECT_EQ(E.message(210) == "no locus usable at the allowed level of missing data: "
                                "identical haplotypes not merged",
              1);
    EXPECT_EQ(E.message(211) == "no locus used by a sample at the allowed level of missing data: "
                                "its statistics over loci not computed",
              1);
    // A code past the last text, or a negative one, gives a text that holds the number instead of
    // reading outside the table.
    EXPECT_EQ(E.message(212) == "unknown message code 212", 1);
    EXPECT_EQ(E.message(-7) == "unknown message code -7", 1);
}

// The number after the kind is counted per kind, but DEBUG and unknown kinds share the counter of
// ERROR: ERROR 1, DEBUG 2, ERROR 3, then kind 7 as ERROR 4. DEBUG prints its text alone and
// ignores the code, so message 5 does not appear. A code without a text, 250, still gets its
// numbered line.
TEST_F(ReporterTest, LogLinesForEachKind) {
    E.error(WARNING, "TriMat::operator()", 1);
    E.error(ERROR, "Samples::Read()", 63);
    E.error(INFO, "Project::run()", 126);
    E.error(DEBUG, "checkpoint reached", 5);
    E.error(ERROR, "Samples::Read()", 64);
    E.error(static_cast<ErrorType>(7), "odd kind", 2);
    E.error(WARNING, "x()", 250);
    const std::vector<std::string> expected = {
        "   1 #[WARNING # 1] from function \"TriMat::operator()\" : array out of bounds",
        "   2 #[ERROR # 1] from function \"Samples::Read()\" : unable to read sample data",
        "   3 #[INFO # 1] from function \"Project::run()\" : unable to open project file",
        "   4 #[DEBUG # 2] checkpoint reached",
        "   5 #[ERROR # 3] from function \"Samples::Read()\" : missing closing brace in sample "
        "definition",
        "   6 #[ERROR # 4] from function \"odd kind\" : ill-defined genetic structure",
        "   7 #[WARNING # 2] from function \"x()\" : unknown message code 250",
    };
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(ReporterTest, ResultDocumentGetsKindCounterAndText) {
    const std::string doc_path = dir_.file("result.htm");
    std::fstream doc(doc_path, std::ios::in | std::ios::out | std::ios::trunc);
    // Reported before the document is attached, so it takes WARNING number 1 in the log and the
    // document starts with number 2. The document shows the counter of the kind, not the running
    // number.
    E.error(WARNING, "a()", 1);
    E.set_result_file(&doc);
    E.error(WARNING, "b()", 29);
    E.error(DEBUG, "not copied", 0);
    E.set_result_file(nullptr);
    doc.close();
    EXPECT_EQ(read_file(doc_path),
              " #[WARNING # 2] : warning, no labels defined for distance matrix\n");
    EXPECT_EQ(log_lines().back(), "   3 #[DEBUG # 1] not copied");
}

TEST_F(ReporterTest, CountersRunOnAcrossLogsAndThroughClosedLogs) {
    E.error(WARNING, "first()", 1);
    E.error(ERROR, "first()", 2);
    E.CloseLog_file();
    // This is the third report and the second ERROR. Nothing shows it, but the next log starts at
    // 4 with ERROR 3, so a gap in the numbers reveals a lost report.
    E.error(ERROR, "while closed()", 2); // counted, lost to the closed log
    const std::string second = dir_.file("second_log.txt");
    E.init_log_file(second.c_str(), false);
    E.error(ERROR, "second()", 2);
    E.error(WARNING, "second()", 1);
    const std::vector<std::string> got = split_lines(read_file(second));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("   4 #[ERROR # 3] ", 0), 0u) << got[0];
    EXPECT_EQ(got[1].rfind("   5 #[WARNING # 2] ", 0), 0u) << got[1];
    // The first log keeps its two lines; opening the second one did not redirect or add anything
    // to it.
    EXPECT_EQ(log_lines().size(), 2u);
}

TEST_F(ReporterTest, RunningNumberOfFiveDigitsTakesItsOwnWidth) {
    // Writes reports 1 to 9999, and the call after the loop is number 10000. The number is
    // right-aligned in four places, so 9 gets three blanks in front, while 10000 takes five places
    // and moves the rest of its line by one. Index 8 holds report 9.
    for (int k = 1; k < 10000; ++k) {
        E.error(INFO, "loop()", 105);
    }
    E.error(INFO, "last()", 105);
    const std::vector<std::string> got = log_lines();
    ASSERT_EQ(got.size(), 10000u);
    EXPECT_EQ(got[8].rfind("   9 #[INFO # 9] ", 0), 0u);
    EXPECT_EQ(got[9998].rfind("9999 #[INFO # 9999] ", 0), 0u);
    EXPECT_EQ(got[9999].rfind("10000 #[INFO # 10000] ", 0), 0u);
}

TEST_F(ReporterTest, MemoryReportThrowsAfterWriting) {
    EXPECT_THROW(E.error(MEMORY, "TriMat::allocate_matrix()", 0), ExceptionType);
    ASSERT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(log_lines()[0],
              "   1 #[MEMORY # 1] from function \"TriMat::allocate_matrix()\" : not enough memory");
    E.CloseLog_file();
    // The throw does not depend on a log: callers rely on a MEMORY report not returning, even when
    // nothing can be written.
    EXPECT_THROW(E.error(MEMORY, "after close()", 0), ExceptionType);
}

TEST_F(ReporterTest, ResetCodeResetsCountersAndWritesNothing) {
    E.error(WARNING, "a()", 1);
    E.error(WARNING, "a()", 1);
    E.error(ERROR, "", RESET_COUNTERS);
    E.error(WARNING, "b()", 1);
    const std::vector<std::string> got = log_lines();
    // Four calls give three lines, since the reset leaves none. Both the running number and the
    // WARNING number start again at 1 after it.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].rfind("   1 #[WARNING # 1] ", 0), 0u);
}

TEST(ReporterWithoutLog, DropsReportsButMemoryStillThrows) {
    // A separate reporter without a log, so the state of E plays no part in this test.
    Errors local;
    local.error(WARNING, "a()", 1); // nothing open: nothing happens
    EXPECT_EQ(local.is_log_open(), 0);
    EXPECT_THROW(local.error(MEMORY, "no log()", 0), ExceptionType);
}

TEST(ReporterWithoutLog, FailedOpenDropsReports) {
    TempDir dir;
    Errors local;
    // The folder does not exist, so the open fails. Callers get no exception and have to ask
    // is_log_open().
    local.init_log_file((dir.prefix() + "missing/folder/log.txt").c_str(), false);
    EXPECT_EQ(local.is_log_open(), 0);
    local.error(ERROR, "a()", 1); // dropped without a trace
    _AOS_ = nullptr;              // the failed local stream is about to go away
}

TEST(ContainerAllocation, FailureIsReportedAndEndsTheComputation) {
    // Runs outside the fixture and opens no log, and the exception has to come all the same.
    EXPECT_THROW(report_container_allocation_failure("MY_TArrayAsVector::Resize()"), ExceptionType);
}

TEST_F(ReporterTest, ReportWithADetailWritesItOnItsOwnLogLine) {
    const std::string doc_path = dir_.file("result.htm");
    std::fstream doc(doc_path, std::ios::in | std::ios::out | std::ios::trunc);
    E.set_result_file(&doc);
    E.report(ERROR, "settings::print_settings()", MessageCode::INVALID_DATA_OR_OUTPUT,
             "unable to create settings file /x/y.vxs");
    // Without a detail the report ends after its numbered line; no line with a lone tab follows.
    // The detail line above takes no number either, so this report is 2.
    E.report(WARNING, "TriMat::operator()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    E.report(INFO, "Project::run()", MessageCode::UNABLE_TO_OPEN_PROJECT_FILE, "");
    E.set_result_file(nullptr);
    doc.close();
    const std::vector<std::string> expected = {
        "   1 #[ERROR # 1] from function \"settings::print_settings()\" : invalid data or output",
        "\tunable to create settings file /x/y.vxs",
        "   2 #[WARNING # 1] from function \"TriMat::operator()\" : array out of bounds",
        "   3 #[INFO # 1] from function \"Project::run()\" : unable to open project file",
    };
    EXPECT_EQ(log_lines(), expected);
    // The result document gets the numbered lines without the place, each
    // with its detail under it as the log has it.
    EXPECT_EQ(read_file(doc_path), " #[ERROR # 1] : invalid data or output\n"
                                   "\tunable to create settings file /x/y.vxs\n"
                                   " #[WARNING # 1] : array out of bounds\n"
                                   " #[INFO # 1] : unable to open project file\n");
}

// A detail of several lines stands under its report line by line, each after
// a tab, in the log and in the result document; the document, which holds
// markup, gets it escaped.
TEST_F(ReporterTest, ADetailOfSeveralLinesIsIndentedLineByLineAndEscapedInTheDocument) {
    const std::string doc_path = dir_.file("result.htm");
    std::fstream doc(doc_path, std::ios::in | std::ios::out | std::ios::trunc);
    // The mark belongs to this stream. The log receives the same detail with its quotes, angle
    // brackets and ampersand unchanged.
    set_markup_stream(doc, true);
    E.set_result_file(&doc);
    // The tab is put in front of both lines, and the second keeps its own two blanks after it.
    E.report(WARNING, "settings::read_settings()", MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
             "\"a<b>.vxs\" lacks:\n  A & B");
    E.set_result_file(nullptr);
    doc.close();
    const std::vector<std::string> expected = {
        "   1 #[WARNING # 1] from function \"settings::read_settings()\" : invalid value assigned "
        "to keyword",
        "\t\"a<b>.vxs\" lacks:",
        "\t  A & B",
    };
    EXPECT_EQ(log_lines(), expected);
    EXPECT_EQ(read_file(doc_path), " #[WARNING # 1] : invalid value assigned to keyword\n"
                                   "\t&quot;a&lt;b&gt;.vxs&quot; lacks:\n"
                                   "\t  A &amp; B\n");
}

// The reports that a log receives before a result document is attached are
// held for the document, which gets them, detail and escapes as every report,
// where the run shows them; then no report is held any longer. A new log, or
// the log's closing, drops what the earlier log held.
TEST_F(ReporterTest, ReportsBeforeTheDocumentAreShownWhereTheRunShowsThem) {
    const std::string doc_path = dir_.file("result.htm");
    std::fstream doc(doc_path, std::ios::in | std::ios::out | std::ios::trunc);
    set_markup_stream(doc, true);
    // This report and the INFO after it are held, as no document is attached yet. The DEBUG report
    // is not held, but it takes number 1 of the ERROR counter.
    E.report(WARNING, "settings::read_settings()", MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
             "line 2 of \"a.vxs\": \"X<Y\" is no key");
    E.report(INFO, "Project::run()", MessageCode::UNABLE_TO_OPEN_PROJECT_FILE);
    E.error(DEBUG, "not for the document", 0);
    E.set_result_file(&doc);
    // With a document attached this is written at once, so it stands above the held reports
    // although it came after them. Held reports keep the numbers they got when they were made.
    E.report(ERROR, "Project::run()", MessageCode::INVALID_DATA_OR_OUTPUT);
    doc << "RUN NUMBER 1\n";
    E.show_held_reports();
    E.report(WARNING, "TriMat::operator()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    E.set_result_file(nullptr);
    // Once a document has been attached, a later report without one goes to the log alone and is
    // not held, so the second show_held_reports() adds nothing.
    E.report(WARNING, "after the document()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    E.set_result_file(&doc);
    E.show_held_reports();
    E.set_result_file(nullptr);
    doc.close();
    // DEBUG counts with the errors.
    EXPECT_EQ(read_file(doc_path), " #[ERROR # 2] : invalid data or output\n"
                                   "RUN NUMBER 1\n"
                                   " #[WARNING # 1] : invalid value assigned to keyword\n"
                                   "\tline 2 of &quot;a.vxs&quot;: &quot;X&lt;Y&quot; is no key\n"
                                   " #[INFO # 1] : unable to open project file\n"
                                   " #[WARNING # 2] : array out of bounds\n");
    // Six reports and one detail line.
    EXPECT_EQ(log_lines().size(), 7u);

    // Runs both ways of dropping held reports: opening another log over the open one, and closing
    // the log first. The document has to stay empty in both, or a run would show the reports of an
    // earlier one.
    for (const bool close_first : {false, true}) {
        SCOPED_TRACE(close_first ? "log closed" : "new log");
        const std::string second = dir_.file("second_log.txt");
        E.init_log_file(second.c_str(), false);
        E.report(WARNING, "first log()", MessageCode::ARRAY_OUT_OF_BOUNDS);
        if (close_first) {
            E.CloseLog_file();
        }
        E.init_log_file(log_.c_str(), true);
        const std::string other_path = dir_.file("other.htm");
        std::fstream other(other_path, std::ios::in | std::ios::out | std::ios::trunc);
        E.set_result_file(&other);
        E.show_held_reports();
        E.set_result_file(nullptr);
        other.close();
        EXPECT_EQ(read_file(other_path), "");
    }
}

TEST_F(ReporterTest, MemoryReportWithADetailWritesItThenThrows) {
    // The exception comes last, so the detail, here the size asked for, is already in the file
    // when a caller catches it.
    EXPECT_THROW(E.report(MEMORY, "RectMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY,
                          "3000 x 3000 doubles"),
                 ExceptionType);
    const std::vector<std::string> expected = {
        "   1 #[MEMORY # 1] from function \"RectMat::allocate_matrix()\" : not enough memory",
        "\t3000 x 3000 doubles",
    };
    EXPECT_EQ(log_lines(), expected);
}

TEST(LogAccessor, DropsTextWhileNoLogIsOpenAndWritesToTheLogOtherwise) {
    // The pointer is global and is put back before the final check. Otherwise it would still refer
    // to the local target after that stream is destroyed.
    std::ostream* saved = _AOS_;
    _AOS_ = nullptr;
    engine_log() << "nowhere" << std::endl;
    // A standard stream without a buffer goes into a bad state on its first write. The accessor
    // must not stay in such a state, or later writes through it would be lost.
    EXPECT_TRUE(engine_log().good()) << "a dropped write leaves the accessor usable";
    std::ostringstream target;
    _AOS_ = &target;
    engine_log() << "to the log" << std::endl;
    _AOS_ = saved;
    EXPECT_EQ(target.str(), "to the log\n");
}
