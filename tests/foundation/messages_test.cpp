// The named message codes and the message table come from the same rows;
// these tests check that each name stands at its code and says what its text
// says, and spot-check texts word for word.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "foundation/errors.h"

namespace {

// Including the table once for each definition of MESSAGE turns every row into one array element,
// here the name as a string. MESSAGE is undefined afterwards so that the next inclusion can give
// it another meaning.
const char* const kNames[] = {
#define MESSAGE(name, text) #name,
#include "foundation/messages.inc"
#undef MESSAGE
};

// Built from the same rows in the same order, so kCodes[i] and kNames[i] belong to one row, and i
// is that row's position in the table.
const int kCodes[] = {
#define MESSAGE(name, text) static_cast<int>(MessageCode::name),
#include "foundation/messages.inc"
#undef MESSAGE
};

// The words of a text in upper case, without punctuation.
std::set<std::string> words_of(const std::string& text) {
    std::string cleaned;
    for (char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Anything but a letter or digit becomes a blank, so punctuation separates words instead
        // of joining them: "section [Profile]" gives SECTION and PROFILE. The comparisons are
        // plain ASCII ranges and do not depend on the locale.
        cleaned += alnum ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : ' ';
    }
    std::istringstream in(cleaned);
    std::set<std::string> out;
    for (std::string w; in >> w;) {
        out.insert(w);
    }
    return out;
}

} // namespace

TEST(MessageCodes, EveryNameStandsAtItsCode) {
    // A wrong size must end the test here, since the loop below indexes both arrays up to
    // NUMBER_OF_MESSAGES.
    ASSERT_EQ(sizeof(kNames) / sizeof(kNames[0]), static_cast<size_t>(NUMBER_OF_MESSAGES));
    std::set<std::string> seen;
    for (int code = 0; code < NUMBER_OF_MESSAGES; ++code) {
        EXPECT_EQ(kCodes[code], code) << kNames[code];
        EXPECT_TRUE(seen.insert(kNames[code]).second) << "twice: " << kNames[code];
    }
}

TEST(MessageCodes, EveryNameSaysWhatItsTextSays) {
    // Words that only tell apart codes whose texts are the same (or nearly).
    const std::set<std::string> qualifiers = {"DB", "FOR", "IN", "SECTION", "STRUCTURE", "WITH"};
    for (int code = 0; code < NUMBER_OF_MESSAGES; ++code) {
        const std::set<std::string> text = words_of(E.message(code).c_str());
        // The check goes one way and ignores order: each part of the name between underscores must
        // occur in the text or be a qualifier, while the text may say more.
        // MISSING_SIGN_IN_KEYWORD_DEFINITION passes although its text goes on with "in project
        // file".
        std::istringstream name{std::string(kNames[code])};
        for (std::string w; std::getline(name, w, '_');) {
            EXPECT_TRUE(text.count(w) == 1 || qualifiers.count(w) == 1)
                << "code " << code << " " << kNames[code] << ": \"" << w << "\" is not in \""
                << E.message(code) << "\"";
        }
    }
}

TEST(MessageCodes, TextsAsDocumented) {
    struct Row {
        MessageCode code;
        int number;
        const char* text;
    };
    const Row rows[] = {
        {MessageCode::NOT_ENOUGH_MEMORY, 0, "not enough memory"},
        {MessageCode::INVALID_DATA_OR_OUTPUT, 59, "invalid data or output"},
        {MessageCode::INVALID_KEYWORD_IN_SECTION_PROFILE, 98,
         "invalid keyword in section [Profile]"},
        {MessageCode::NUMERICAL_ERROR, 105, "numerical error"},
        {MessageCode::MISSING_SIGN_IN_KEYWORD_DEFINITION, 188,
         "missing '=' sign in keyword definition in project file"},
        {MessageCode::SAMPLENAME_KEYWORD_NOT_FOUND, 207, "\"SampleName\" keyword not found"},
        {MessageCode::A_POPULATION_DOES_NOT_CONTAIN_ANY_DATA_FOR_A_GIVEN_LOCUS, 208,
         "A population does not contain any data for a given locus"},
        {MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY, 209,
         "not enough memory for one entry per gene copy"},
        {MessageCode::NO_USABLE_LOCUS_HAPLOTYPES_NOT_MERGED, 210,
         "no locus usable at the allowed level of missing data: identical haplotypes not merged"},
        {MessageCode::NO_LOCUS_USED_BY_SAMPLE, 211,
         "no locus used by a sample at the allowed level of missing data: its statistics over "
         "loci not computed"},
    };
    for (const Row& r : rows) {
        // Pins the code to a written number: comparing names with positions cannot notice a row
        // inserted earlier in the table, which moves both by one.
        EXPECT_EQ(static_cast<int>(r.code), r.number);
        EXPECT_STREQ(E.message(r.code).c_str(), r.text) << r.number;
    }
    // Pairs of codes with one text.
    EXPECT_EQ(E.message(MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX),
              E.message(MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_SECTION));
    EXPECT_EQ(E.message(MessageCode::MISSING_HAPLOTYPE_DEFINITION),
              E.message(MessageCode::MISSING_HAPLOTYPE_DEFINITION_IN_DB));
}
