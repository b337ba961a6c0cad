// The driver's error reporter: the report line format with its five counters,
// the reset code, the result-document line, the memory kind, and silence
// while no log is open (the state the driver's own reporter stays in).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grouping/driver_errors.h"
#include "support/tempdir.h"

using namespace grouping;

TEST(DriverErrors, MessageTableHoldsOnlyTheTwoReportedTexts) {
    const Errors reporter;
    EXPECT_STREQ(reporter.message(MSG_NOT_ENOUGH_MEMORY).c_str(), "not enough memory");
    EXPECT_STREQ(reporter.message(MSG_ARRAY_OUT_OF_BOUNDS).c_str(), "array out of bounds");
    // Codes inside the table that have no text give an empty string, so a caller can print the
    // result without testing the code first.
    EXPECT_EQ(reporter.message(2).length(), 0);
    EXPECT_EQ(reporter.message(NUMBER_OF_MESSAGES - 1).length(), 0);
}

TEST(DriverErrors, ReportLinesNumberEachKindApart) {
    TempDir dir;
    const std::string log = dir.file("driver.log");
    Errors reporter;
    ASSERT_TRUE(reporter.init_log_file(log.c_str()));
    std::ostringstream document;
    reporter.set_result_file(&document);

    // The leading number counts all reports together and the number after # only those of one
    // kind: the INFO call below is the fourth report but the first of its kind, hence "4 <INFO #
    // 1>".
    reporter.error(WARNING, "A::f()", 1);
    reporter.error(ERROR, "B::g()", 1);
    reporter.error(DEBUG, "C::h()", 1); // counts with the errors
    reporter.error(INFO, "D::i()", 1);
    // A value outside the named kinds is reported as an error, the third here after ERROR and
    // DEBUG.
    reporter.error(static_cast<ErrorType>(7), "E::j()", 1);
    reporter.error(WARNING, "F::k()", 1);
    // The exception leaves only after the report is written: its line stands in both the log and
    // the document.
    EXPECT_THROW(reporter.error(MEMORY, "G::l()", 0), ExceptionType);
    // This call sets the running number and the counters of the kinds back without writing a line,
    // so the next report is "1 <ERROR # 1>".
    reporter.error(WARNING, "H::m()", RESET_COUNTERS);
    reporter.error(ERROR, "I::n()", 1);
    reporter.close_log_file();

    const std::vector<std::string> expected = {
        "   1 <WARNING # 1> from function \"A::f()\" : array out of bounds",
        "   2 <ERROR # 1> from function \"B::g()\" : array out of bounds",
        "   3 <ERROR # 2> from function \"C::h()\" : array out of bounds",
        "   4 <INFO # 1> from function \"D::i()\" : array out of bounds",
        "   5 <ERROR # 3> from function \"E::j()\" : array out of bounds",
        "   6 <WARNING # 2> from function \"F::k()\" : array out of bounds",
        "   7 <MEMORY # 1> from function \"G::l()\" : not enough memory",
        "   1 <ERROR # 1> from function \"I::n()\" : array out of bounds",
    };
    EXPECT_EQ(split_lines(read_file(log)), expected);
    // Document lines carry neither the running number nor the function name.
    EXPECT_EQ(split_lines(document.str())[0], " <WARNING # 1> : array out of bounds");
    EXPECT_EQ(split_lines(document.str())[6], " <MEMORY # 1> : not enough memory");
}

TEST(DriverErrors, NothingHappensWhileTheLogIsClosed) {
    Errors reporter;
    std::ostringstream document;
    reporter.set_result_file(&document);
    // With no open log even MEMORY returns normally, so a caller cannot count on the exception to
    // stop it.
    EXPECT_NO_THROW(reporter.error(MEMORY, "TriMat::allocate_matrix()", 0));
    reporter.error(ERROR, "TriMat::operator()", 1);
    EXPECT_EQ(document.str(), "");
    EXPECT_EQ(E.is_log_open(), 0); // the driver's own reporter stays silent

    TempDir dir;
    // The same reporter goes on, as a new one would start at 1 whatever the two silent calls did.
    ASSERT_TRUE(reporter.init_log_file(dir.file("late.log").c_str()));
    reporter.error(ERROR, "X", 1);
    reporter.close_log_file();
    // No counter moved while the log was closed.
    EXPECT_EQ(split_lines(read_file(dir.file("late.log")))[0],
              "   1 <ERROR # 1> from function \"X\" : array out of bounds");
}
