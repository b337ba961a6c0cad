/*
 * Pins down the text that operator<< writes for a DistMat, in HTML and in XML mode, and checks
 * that ReadDistanceMatrix recovers the labels and values from it. The tests turn a matrix into
 * text with written() while an OutputMode object in scope selects the form. A default-constructed
 * matrix gives no text, and a conventional FST matrix gives a sentence in place of numbers.
 */
#include "projectfiles/dmat_section.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/captured_log.h"
#include "support/output_mode.h"
#include "support/reports.h"

namespace {

// A 3 x 3 matrix named "dm" with labels a, b, c and the given lower triangle.
void fill(DistMat& m, double d10, double d20, double d21) {
    m.initializeMatrixAndArrays(3);
    m.matrix_name = "dm";
    m.set_label(0, "a");
    m.set_label(1, "b");
    m.set_label(2, "c");
    // Arguments are value, row, column. The diagonal is left untouched, and the tests expect zeros
    // there.
    m.set_data(d10, 1, 0);
    m.set_data(d20, 2, 0);
    m.set_data(d21, 2, 1);
}

std::string written(DistMat& m) {
    std::ostringstream os;
    os << m;
    return os.str();
}

const char* const kHead = "\t[[DistanceMatrix]]\n\n"
                          "\t\tMatrixName= \"dm\"\n"
                          "\t\tMatrixSize= 3\n"
                          "\t\tLabelPosition=LINE\n"
                          "\t\tMatrixData={\n"
                          "\n"
                          "a b c \n";

} // namespace

TEST(DistMatSection, HtmlAndXmlText) {
    DistMat m;
    fill(m, 1.5, 2.0, 3.25);
    // Each value fills ten characters with five decimals. The last row has no line end because the
    // two modes continue differently after it.
    const std::string rows = "   0.00000\n   1.50000   0.00000\n   2.00000   3.25000   0.00000";
    {
        OutputMode html(false);
        EXPECT_EQ(written(m), std::string(kHead) + rows + "\n\t\t}\n");
    }
    {
        OutputMode xml(true);
        EXPECT_EQ(written(m), std::string(kHead) + "<hapDistMatrix>\n\n" + rows +
                                  "</hapDistMatrix>\n\n\n\t\t}\n");
    }
}

TEST(DistMatSection, NothingForNoLabelsSentenceForConventionalFst) {
    OutputMode html(false);
    DistMat empty;
    EXPECT_EQ(written(empty), "");

    DistMat fst(2);
    fst.set_nb_labels(2);
    fst.matrix_name = "dm";
    fst.set_conventional_fst(1);
    CapturedLog log;
    const std::string text = written(fst);
    // No labels: an INFO report, and the section without them.
    EXPECT_EQ(compare_reports(log, {{"INFO", "operator <<(ostream& os, DistMat& DM)", 11}}), "");
    EXPECT_NE(text.find("\t\tMatrixData={\n\n\n\nConventional FST Matrix: Dij=1 if i!=j and O "
                        "else:\n\n\n\t\t}\n"),
              std::string::npos)
        << text;
}

TEST(DistMatSection, WrittenSectionReadsBack) {
    OutputMode html(false);
    DistMat m;
    // Wide values keep a blank before them, so they read back one by one.
    fill(m, 1.5, 3.25, 12345.125);
    // With five decimals 12345.125 takes eleven characters, one more than the usual ten, so
    // padding alone would not part it from 3.25000.
    const std::string text = written(m);
    const std::string data_line = "MatrixData={\n";
    std::istringstream in(text.substr(text.find(data_line) + data_line.size()));

    DistMat back;
    // The text handed over starts after the header lines, so size and label position must be set
    // by hand.
    back.initializeMatrixAndArrays(3);
    back.label_position = LABELS_ON_LINE;
    int line_no = 0;
    ASSERT_EQ(back.ReadDistanceMatrix(in, false, line_no), 1) << text;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.get_labels()[i], m.get_labels()[i]);
        for (int j = 0; j <= i; ++j) {
            // Exact comparison holds because these values are exact in binary and need at most
            // three decimals.
            EXPECT_EQ(back(i, j), m(i, j)) << i << "," << j;
        }
    }
}
