// Names that hold the byte 0xFF, at which the readers end a word: every
// reader of sample names (the samples, the groups of the structure, the
// exploration's lists) cuts such a name there, so a project whose names hold
// it runs as the same project with its names cut. A group's name without its
// double quotes is refused by an exploration as by a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The grouped DNA example with its names as given.
std::string example_with_names(const std::string& north, const std::string& south) {
    std::string text =
        read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups" / "demo.vxp").string());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"North\"", north},
                                   std::pair<std::string, std::string>{"\"South\"", south}}) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), "\"" + to + "\"");
            at += to.size() + 2;
        }
    }
    return text;
}

// The grouped DNA example with its first group given as `group`, the
// "Group=" item with its braces.
std::string example_with_first_group(const std::string& group) {
    std::string text =
        read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups" / "demo.vxp").string());
    const std::string first = "Group={\n            \"North\"\n            \"Bay\"\n        }";
    const size_t at = text.find(first);
    if (at != std::string::npos) {
        text.replace(at, first.size(), group);
    }
    return text;
}

// The example's settings without the permutations of the AMOVA (drawn from
// the clock), so that two runs of one project write the same document.
std::string settings_without_permutations() {
    return settings_with(
        read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups" / "demo.vxs").string()),
        {{"NumPermutationsAMOVA", "0"}});
}

// The lines of a result document without its times and timings.
std::vector<std::string> untimed_lines(const std::string& document) {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(strip_times(document))) {
        if (line.find("computing time") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

TEST(NameEndByte, AProjectWhoseNamesHoldTheByteRunsAsTheProjectWithTheNamesCut) {
    TempDir held;
    TempDir cut;
    write_file(held.file("demo.vxp"), example_with_names("North\xFF"
                                                         "ern coast",
                                                         "South\xFF"));
    write_file(cut.file("demo.vxp"), example_with_names("North", "South"));
    std::vector<std::string> documents[2];
    int k = 0;
    for (const TempDir* dir : {&held, &cut}) {
        write_file(dir->file("demo.vxs"), settings_without_permutations());
        const RunResult r = run_in(*dir, "varncore35_final", "demo.vxp demo.vxs run_silent");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        documents[k++] = untimed_lines(read_file(dir->file("demo.res/demo.htm")));
    }
    // The AMOVA of the three samples in their two groups, and everything
    // else the run writes, as with the names cut.
    // (17 gene copies: 16 degrees of freedom in all.)
    EXPECT_EQ(missing_excerpt(documents[1], {"AMOVA design and results", "Source of",
                                             " Total           16", "FST :"}),
              "");
    EXPECT_EQ(documents[0], documents[1]);

    // An exploration lists the samples and the groups by the same names.
    for (const TempDir* dir : {&held, &cut}) {
        write_file(dir->file("vxl_run.txt"), dir->prefix() + "\nexplore\ndemo.vxp\n0\n0\nEND\n");
        ASSERT_EQ(run_in(*dir, "varncore35_final", "").status, 0);
        EXPECT_EQ(read_file(dir->file("samples.txt")), "3\nNorth\nBay\nSouth\n");
        EXPECT_EQ(read_file(dir->file("groups.txt")), "2\n{\nNorth\nBay\n}\n{\nSouth\n}\n");
    }
}

TEST(NameEndByte, AnExplorationListsTheGroupsAsWithTheNamesCut) {
    // The first group as the structure gives it with a member holding the
    // byte, and as it reads with that name cut; the exploration lists the
    // same groups for both, each sample in one group.
    struct Case {
        std::string held, cut;
    };
    const Case cases[] = {
        {"Group={\n \"North\"\n \"Bay\xFFSouth\"\n }", "Group={\n \"North\"\n \"Bay\"\n }"},
        {"Group={\n \"North\" \"Bay\xFFSouth\"\n }", "Group={\n \"North\" \"Bay\"\n }"},
        {"Group={\n \"North\" \"Bay\xFFSo\xFFuth\"\n }", "Group={\n \"North\" \"Bay\"\n }"},
        {"Group={ \"North\xFF\" \"Bay\" }", "Group={ \"North\" \"Bay\" }"},
        {"Group={ \"North\" \"Bay\xFFSouth\"}", "Group={ \"North\" \"Bay\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        std::string groups[2];
        int k = 0;
        for (const std::string& group : {c.held, c.cut}) {
            TempDir dir;
            write_file(dir.file("demo.vxp"), example_with_first_group(group));
            write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\ndemo.vxp\n0\n0\nEND\n");
            const RunResult r = run_in(dir, "varncore35_final", "");
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            groups[k++] = read_file(dir.file("groups.txt"));
        }
        EXPECT_EQ(groups[0], "2\n{\nNorth\nBay\n}\n{\nSouth\n}\n");
        EXPECT_EQ(groups[0], groups[1]);
    }
    // Without their double quotes the names are refused, at their line, by
    // a run and by an exploration.
    for (const bool explore : {false, true}) {
        SCOPED_TRACE(explore ? "explore" : "run");
        TempDir dir;
        write_file(dir.file("demo.vxp"),
                   example_with_first_group("Group={\n North\n Bay\xFFSouth\n }"));
        write_file(dir.file("demo.vxs"), settings_without_permutations());
        if (explore) {
            write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\ndemo.vxp\n0\n0\nEND\n");
        }
        const RunResult r =
            run_in(dir, "varncore35_final", explore ? "" : "demo.vxp demo.vxs run_silent");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("\tProject file, Line #38 : the name North in Group #1 stands without "
                             "double quotes: write \"North\"\n"),
                  std::string::npos)
            << r.err;
    }
}
