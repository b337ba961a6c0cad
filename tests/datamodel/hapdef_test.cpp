/*
 * Follows a HaploDef from its text to its use in a sample. Tables of inputs check which characters
 * read_data accepts for a data type and separator, what text it keeps and what it reports. Other
 * tests set the text directly and call build_haplovect, which splits it into loci and enters the
 * alleles in a TAlleleDB shared by several definitions; the loci can be indexed only after that
 * step. The TAlleleDB is declared ahead of the definitions built on it and so outlives them.
 * Copies, comparisons and PHaploDef entries are then checked largely by whether they point to the
 * same alleles or definition.
 */
#include "datamodel/hapdef.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datamodel/profile.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"
#include "support/self_assignment.h"

namespace {

constexpr char NONE = LOCUS_SEPARATOR_NONE;
const char* const kPlace = "HaploDef::read_data()";

} // namespace

TEST(HaploDef, ReadDataFromAText) {
    struct Case {
        TDataType type;
        char separator;
        const char* text;
        int result;
        // After a refusal the definition still holds the text accepted before the offending
        // character: "0121" as RFLP leaves "01".
        const char* allele_text;
        int code; // 0: no report
    };
    // The verdict on a character depends on the separator as well as the type: "12-4" passes for
    // MICROSAT when '-' separates the loci, but " 12 -4" with a blank as separator stops at the
    // '-'. An empty DNA text fails without a report, whereas a lone tab fails with one. FREQUENCY
    // succeeds and keeps no text.
    const std::vector<Case> cases = {
        {DNA, NONE, "ACGT", 1, "ACGT", 0},
        {DNA, NONE, "AC GT", 1, "ACGT", 0},   // a blank is skipped
        {DNA, ' ', " A T G", 1, " A T G", 0}, // the separator is kept
        {DNA, NONE, "ac?-N", 1, "ac?-N", 0},  // missing data and gaps
        {DNA, NONE, "AC\nGT", 1, "AC", 0},    // a line end ends the text
        {DNA, NONE, "AC# gt", 1, "AC", 0},    // the rest is a comment
        {DNA, NONE, "AC#1", 0, "AC", 26},     // but still tested
        {DNA, NONE, "ACGT}", 0, "ACGT", 26},
        {DNA, NONE, "", 0, "", 0},
        {DNA, NONE, "\t", 0, "", 26}, // a tab is no blank
        {DNA, ' ', "  ", 1, " ", 0},  // the first character stays
        {RFLP, NONE, "01-1?", 1, "01-1?", 0},
        {RFLP, NONE, "0121", 0, "01", 25},
        {MICROSAT, ' ', " 12 140 ?", 1, " 12 140 ?", 0},
        {MICROSAT, ' ', " 12 -4", 0, " 12 ", 27},
        {MICROSAT, '-', "12-4", 1, "12-4", 0},
        {STANDARD, ' ', " a b } \t ", 1, " a b }", 0},
        {STANDARD, ' ', "x\t", 1, "x\t", 0}, // trimmed only after a blank
        {FREQUENCY, ' ', "ACGT", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text \"" + c.text + "\"");
        CapturedLog log;
        ProfileSettings p = profile_of(c.type, c.separator);
        HaploDef def("h");
        my_string text(c.text);
        EXPECT_EQ(def.read_data(text, p), c.result);
        EXPECT_EQ(def.allele_text(), c.allele_text);
        std::vector<ExpectedReport> expected;
        // With code 0 the list stays empty, and the comparison then requires that nothing was
        // reported.
        if (c.code != 0) {
            expected.push_back({"ERROR", kPlace, c.code});
        }
        EXPECT_EQ(compare_reports(log, expected), "");
    }
}

TEST(HaploDef, ReadDataFromAStream) {
    struct Case {
        TDataType type;
        char separator;
        std::string input;
        int result;
        const char* allele_text;
        int code;
        int next; // the next character of the stream afterwards, or -1
    };
    // A text cut off by the end of the stream is refused although its characters are kept; DNA
    // does this silently, MICROSAT with a report. A refused character is itself consumed: after
    // '*' the line end is next. FREQUENCY moves past the blank line and the comment to the next
    // entry, h2. In "AC\xFFGT" the hex escape ends at G because G is no hex digit; a letter from A
    // to F there would be taken into the escape.
    const std::vector<Case> cases = {
        {DNA, NONE, "ACGT\nh2", 1, "ACGT", 0, 'h'},
        {DNA, NONE, "ACGT", 0, "ACGT", 0, -1},      // no line end
        {DNA, NONE, "AC\xFFGT\n", 1, "AC", 0, 'G'}, // the end byte
        {DNA, NONE, "\xFF", 0, "", 0, -1},
        {DNA, NONE, "AxCGT*\n", 0, "AxCGT", 26, '\n'},
        {MICROSAT, ' ', " 12 13", 0, " 12 13", 27, -1},
        {MICROSAT, ' ', " 12 13  \nx", 1, " 12 13", 0, 'x'},
        {STANDARD, ' ', "  a b  \nx", 1, "  a b", 0, 'x'},
        {FREQUENCY, ' ', "  \n# note\nh2 3", 1, "", 0, 'h'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\"");
        CapturedLog log;
        ProfileSettings p = profile_of(c.type, c.separator);
        HaploDef def("h");
        std::istringstream in(c.input);
        EXPECT_EQ(def.read_data(in, p), c.result);
        EXPECT_EQ(def.allele_text(), c.allele_text);
        std::vector<ExpectedReport> expected;
        if (c.code != 0) {
            expected.push_back({"ERROR", kPlace, c.code});
        }
        EXPECT_EQ(compare_reports(log, expected), "");
        // peek() returns the end-of-file value at the end of the input and also on a stream that
        // has already failed, so -1 covers both.
        EXPECT_EQ(in.peek(), c.next == -1 ? std::char_traits<char>::eof() : c.next);
    }
}

TEST(HaploDef, BuildHaplovectWithASeparator) {
    TAlleleDB db;
    HaploDef h1("H1");
    HaploDef h2("H2");
    h1.set_allele_text(" A T G");
    h2.set_allele_text(" A C G");
    // The last argument is the frequency this definition adds to each of its alleles. The text
    // begins with the separator, yet three loci result, since the empty field before A is not
    // counted.
    h1.build_haplovect(&db, ' ', 0, 0.1);
    h2.build_haplovect(&db, ' ', 0, 0.1);

    ASSERT_EQ(db.nb_loci(), 3);
    ASSERT_EQ(h1.nb_loci(), 3);
    ASSERT_EQ(h2.nb_loci(), 3);
    EXPECT_EQ(db[0]->nb_alleles(), 1);
    EXPECT_EQ(db[1]->nb_alleles(), 2);
    // Compares pointers, not names: the second build must find the A entered by the first and
    // reuse it. At locus 1, T and C are two alleles.
    EXPECT_EQ(h1[0], h2[0]); // one allele A at locus 0, shared
    EXPECT_NE(h1[1], h2[1]);
    EXPECT_EQ(h1[1]->name(), "T");
    EXPECT_EQ(h2[1]->name(), "C");
    EXPECT_DOUBLE_EQ(h1[0]->freq(), 0.2); // 0.1 from each definition
    EXPECT_DOUBLE_EQ(h2[1]->freq(), 0.1);
    EXPECT_EQ(h1.hasSameAllelicContent(h2), 0);

    // Building again enters the alleles once more and keeps one per locus.
    h1.build_haplovect(&db, ' ', 0, 0.1);
    EXPECT_EQ(h1.nb_loci(), 3);
    // Rebuilding replaces the loci of h1 but adds to the database again: A now has 0.1 from h1,
    // 0.1 from h2 and 0.1 from this call. The comparison tolerates rounding, as three times 0.1 is
    // not exactly 0.3 in binary.
    EXPECT_DOUBLE_EQ(h1[0]->freq(), 0.3);

    // Empty fields between separators are no loci.
    TAlleleDB sizes;
    HaploDef m("M");
    m.set_allele_text("12//14/16");
    m.build_haplovect(&sizes, '/', 0, 1.0);
    ASSERT_EQ(m.nb_loci(), 3);
    EXPECT_EQ(m[1]->name(), "14");
    // An allele knows the index of its locus. 16 is the third non-empty field, so its locus is 2,
    // not 3 as it would be if the empty field counted.
    EXPECT_EQ(m[2]->is_in_loci(), 2);
}

TEST(HaploDef, BuildHaplovectWithoutSeparator) {
    TAlleleDB db;
    HaploDef a("a");
    HaploDef b("b");
    a.set_allele_text("ACGT");
    b.set_allele_text("ACCT");
    // Without a separator each character is a locus. ACGT and ACCT differ at index 2 alone, so
    // that locus gets two alleles and the final T is shared with frequency 0.1 + 0.1.
    a.build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.1);
    b.build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.1);
    ASSERT_EQ(db.nb_loci(), 4);
    ASSERT_EQ(a.nb_loci(), 4);
    EXPECT_EQ(db[2]->nb_alleles(), 2);
    EXPECT_EQ(a[2]->name(), "G");
    EXPECT_EQ(b[2]->name(), "C");
    EXPECT_EQ(a[3], b[3]);
    EXPECT_DOUBLE_EQ(a[3]->freq(), 0.2);

    HaploDef same(a);
    EXPECT_EQ(same.hasSameAllelicContent(a), 1);
    EXPECT_EQ(a.hasSameAllelicContent(b), 0);
}

TEST(HaploDef, CopiesShareTheAllelesAndCarryEveryField) {
    TAlleleDB db;
    HaploDef a("h1");
    a.set_allele_text("AC");
    a.build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 1.0);
    // The index and the count are moved off their initial values so that a field forgotten in a
    // copy would show; the two additions accumulate to 5.
    a.set_matrix_index(4);
    a.add_to_total_count(3);
    a.add_to_total_count(2);

    HaploDef copy(a);
    HaploDef assigned;
    assigned = a;
    for (const HaploDef* d : {&copy, &assigned}) {
        EXPECT_EQ(d->name(), "h1");
        EXPECT_EQ(d->allele_text(), "AC");
        EXPECT_EQ(d->matrix_index(), 4);
        EXPECT_EQ(d->total_count(), 5);
        ASSERT_EQ(d->nb_loci(), 2);
        // Pointer equality again: a copy refers to the alleles of the original and makes none of
        // its own.
        EXPECT_EQ((*d)[1], a[1]);
    }
    assign_to_itself(assigned);
    EXPECT_EQ(assigned.nb_loci(), 2);
    EXPECT_EQ(HaploDef().matrix_index(), NO_MATRIX_INDEX);

    std::ostringstream os;
    os << a;
    HaploDef freq("f7");
    os << "|" << freq;
    // A definition with allele text prints its name, a tab and the text; one without prints a
    // blank and the name. The bar between them is written by the test.
    EXPECT_EQ(os.str(), "h1\tAC| f7");
}

TEST(HaploDef, SampleEntries) {
    TAlleleDB db;
    HaploDef a("h1");
    HaploDef b("h1"); // same name, another definition
    a.set_allele_text("AG");
    a.build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 1.0);
    b.set_allele_text("AG");
    b.build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 1.0);

    PHaploDef e1(3, &a);
    PHaploDef e2(1, &a);
    PHaploDef e3(1, &b);
    // An entry may have no definition; its name is then the word ERROR instead of an access
    // through the null pointer.
    PHaploDef none(2, nullptr);
    EXPECT_EQ(e1.name(), "h1");
    EXPECT_EQ(none.name(), "ERROR");
    EXPECT_EQ(e1(1), "G");
    EXPECT_EQ(e1[0], a[0]);
    // Entries are equal when they point to the same definition, whatever their numbers, here 3 and
    // 1. Hence e1 and e3 differ although both definitions have the same name and alleles, and
    // comparing a with b directly gives 1.
    EXPECT_EQ(e1 == e2, 1);
    EXPECT_EQ(e1 == e3, 0);
    EXPECT_TRUE(e1.hasSameAllelicContent(e3));
    EXPECT_EQ(a == b, 1);
}
