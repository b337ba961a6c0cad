// The sequence names of a PHYLIP or MEGA file (imp_write::UniqueNames): a
// name already taken ends in the smallest running number that frees it,
// and the copies of a haplotype whose names are cut to the file's width are
// named with the same few look-ups however many copies came before.
#include "translate/imp_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// The rule as the user's guide states it, name by name and in full: the
// text cut to `width` characters (ASCII), or else the first of its start
// cut to width - d characters followed by 1, 2, 3, ... (d digits) that is
// not taken.
std::vector<std::string> names_by_the_rule(const std::vector<std::string>& texts,
                                           std::size_t width) {
    std::set<std::string> taken;
    std::vector<std::string> names;
    for (const std::string& text : texts) {
        const std::string start = text.substr(0, width);
        std::string name = start;
        for (long n = 1; taken.count(name) != 0; ++n) {
            const std::string number = std::to_string(n);
            name = start.substr(0, width > number.size() ? width - number.size() : 0) + number;
        }
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

// The names of copies `from` to `to` - 1 of a haplotype as a PHYLIP file
// asks for them: its name and the copy number.
std::vector<std::string> copy_names(imp_write::UniqueNames& names, const std::string& haplotype,
                                    int from, int to) {
    std::vector<std::string> given;
    for (int copy = from; copy < to; ++copy) {
        given.push_back(names.name(haplotype + std::to_string(copy)));
    }
    return given;
}

} // namespace

// A haplotype "h01" of 20,000 copies within 6 characters, as a haplotype of
// 3 characters of 1,000,000 copies and more is within PHYLIP's 9: the names
// of copies 0 to 999 stand whole; copy 1000 would be "h01100", taken by copy
// 100, and so would its numbered names up to "h01999" (copies 101 to 999), so
// it becomes "h01000", the first name of four digits after "h0", and copies
// 1001 to 1099 follow; the names of four digits from "h01100" to "h01999" are
// those of copies 100 to 999, so copy 1100 becomes "h02000" and copy k
// "h0" and k + 900, up to copy 9099, "h09999"; from copy 9100 on, the names of
// five digits after "h": copy k is "h" and k + 900. Past the first thousand
// the names cost about as many look-ups as below, where the numbers of each
// start were looked for from the start of their run again, thousands of
// look-ups for a name.
TEST(UniqueNames, CopiesWhoseNamesAreCutAreNumberedWithAFewLookUpsEach) {
    imp_write::UniqueNames names(6);
    std::vector<std::string> given = copy_names(names, "h01", 0, 1000);
    const long long below = names.look_ups();
    const std::vector<std::string> past = copy_names(names, "h01", 1000, 20000);
    const long long cost = names.look_ups() - below;
    given.insert(given.end(), past.begin(), past.end());

    struct Row {
        int copy;
        const char* name;
    };
    const Row rows[] = {{0, "h010"},       {999, "h01999"},  {1000, "h01000"}, {1099, "h01099"},
                        {1100, "h02000"},  {1234, "h02134"}, {9099, "h09999"}, {9100, "h10000"},
                        {15678, "h16578"}, {19999, "h20899"}};
    for (const Row& row : rows) {
        EXPECT_EQ(given[static_cast<std::size_t>(row.copy)], row.name) << "copy " << row.copy;
    }
    EXPECT_EQ(std::set<std::string>(given.begin(), given.end()).size(), given.size());
    // One look-up each below; past them, the name itself, the first name of
    // each run of digits up to the free one and the free name (7 at most),
    // and, once for each run, its names taken before it was first reached.
    EXPECT_EQ(below, 1000);
    EXPECT_LE(cost, 10LL * 19000) << static_cast<double>(cost) / 19000 << " look-ups a name";
}

// Names of many starts that take each other's numbered names, within 4
// characters: each is the one that the rule gives, in full, name by name.
TEST(UniqueNames, EveryNameIsTheFirstFreeOneThatTheRuleGives) {
    std::vector<std::string> texts;
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int k = 0; k < 1500; ++k) {
        std::string text = next(2) == 0 ? "a" : "b";
        for (std::uint32_t c = next(6); c > 0; --c) {
            text += static_cast<char>('0' + next(4));
        }
        texts.push_back(text);
    }
    imp_write::UniqueNames names(4);
    const std::vector<std::string> expected = names_by_the_rule(texts, 4);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        ASSERT_EQ(names.name(texts[k]), expected[k]) << "text " << k << " \"" << texts[k] << "\"";
    }
}
