// Reading files whose reading fails: the line reader of the foundation takes
// a read error for no line (never for the end of a shorter file), and the
// report of a read error names the file.
#include <gtest/gtest.h>

#include <fstream>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "foundation/public.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/unreadable_file.h"

namespace {

// A stream buffer that hands out its text and then fails as the buffer of a
// file stream fails when the system cannot read the file: it throws.
class FailingBuffer : public std::streambuf {
  public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

  private:
    std::string text_;
};

} // namespace

TEST(PublicRead, BoundedLineTakesAReadErrorForNoLine) {
    // The same text read to its end and then failing: the last line, which
    // has no line end, is a line only when the input really ends there.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "ending");
        std::istringstream ending("first\nsecond");
        FailingBuffer failing("first\nsecond");
        std::istream failing_stream(&failing);
        std::istream& in = fails ? failing_stream : static_cast<std::istream&>(ending);
        std::string line;
        EXPECT_EQ(read_bounded_line(in, line, 100), BoundedLine::LINE);
        EXPECT_EQ(line, "first");
        EXPECT_EQ(read_bounded_line(in, line, 100),
                  fails ? BoundedLine::READ_ERROR : BoundedLine::LINE);
        EXPECT_EQ(in.bad(), fails);
        if (!fails) {
            EXPECT_EQ(line, "second");
        }
    }
}

TEST(PublicRead, ReadErrorOfAFileIsReportedWithItsName) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    const CapturedLog log;
    std::ifstream in(unreadable_file(), std::ios::binary);
    std::string line;
    EXPECT_EQ(read_bounded_line(in, line, 100), BoundedLine::READ_ERROR);
    EXPECT_TRUE(report_read_error(in, "reader()", my_string("data/s.txt")));
    // A stream read to its end had no read error.
    std::istringstream whole("a\n");
    while (read_bounded_line(whole, line, 100) == BoundedLine::LINE) {
    }
    EXPECT_FALSE(report_read_error(whole, "reader()", my_string("data/t.txt")));
    EXPECT_EQ(compare_reports(log, {{"ERROR", "reader()", 101,
                                     "\"data/s.txt\" could not be read (the system reported a read "
                                     "error): nothing of it is used"}}),
              "");
}

TEST(PublicRead, CopyOfAFileThatCannotBeReadFails) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    TempDir tmp;
    EXPECT_EQ(MY_CopyFile(unreadable_file().c_str(), tmp.file("dst.txt").c_str()), 0);
    std::string bytes = "old";
    EXPECT_EQ(MY_ReadFile(unreadable_file().c_str(), bytes), 0);
    EXPECT_EQ(bytes, "");
}
