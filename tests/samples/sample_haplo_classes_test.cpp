// Classes of identical haplotypes: the class list and the frequency tables
// of the samples, and the merging of identical entries within each sample.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/output_mode.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// A haplotype list of named definitions with their allele texts; each
// definition's matrix index is its position.
void add_definitions(Haplo_DB& list, const std::vector<std::pair<const char*, const char*>>& defs) {
    for (const auto& [name, alleles] : defs) {
        auto* def = new HaploDef(my_string(name));
        def->set_allele_text(my_string(alleles));
        // The index is read before the add, while size() still equals the position the new
        // definition is about to take. Set after the add, it would be one too high.
        def->set_matrix_index(list.size());
        list.add(def);
    }
}

// A sample of the collection with entries (definition position, count).
Population& add_sample(Samples& samples, Haplo_DB& list, const char* name,
                       const std::vector<std::pair<int, int>>& entries) {
    auto* sample = new Population(my_string(name));
    for (const auto& [def, count] : entries) {
        (void)sample->haplo_entries.Add(new PHaploDef(count, list[def]));
        // The size grows with the counts, so it is the sample's number of gene copies. The tables
        // print it in brackets below the sample name and relate the counts to it.
        sample->sample_size += count;
    }
    sample->nb_haplo_entries = sample->haplo_entries.GetItemsInContainer();
    (void)samples.sample_list.Add(sample);
    return *sample;
}

// The distances between three haplotypes h1, h2, h3: d(h1, h2) = 0, the
// others 1.
void two_classes(DistMat& d) {
    d.create(3);
    // The value comes first, then row and column, with the row the larger index: (1, 0) is the
    // pair h2, h1.
    d.set_data(0.0, 1, 0);
    d.set_data(1.0, 2, 0);
    d.set_data(1.0, 2, 1);
}

// The stream is declared after the folder, so it is destroyed, and its file closed, before the
// folder goes.
struct Document {
    TempDir dir;
    std::fstream out;
    Document() { out.open(dir.file("doc.htm"), std::ios::out | std::ios::trunc); }
    std::string text() {
        // The file is read back by name, so text still in the stream's buffer would be missed
        // without the flush.
        out.flush();
        return read_file(dir.file("doc.htm"));
    }
};

} // namespace

// Distance 0 puts h1 and h2 in one class and leaves h3 alone. pop1 has 2 copies of h1 and 1 of h3,
// giving 2/3 = 0.667 and 1/3 = 0.333; pop2 has 3 copies of h2, giving 1 and 0.
TEST(IdenticalHaplotypeClasses, ClassListAndFrequencyTablesOfTwoClasses) {
    const OutputMode html(false);
    Haplo_DB list;
    add_definitions(list, {{"h1", "AAA"}, {"h2", "AAA"}, {"h3", "AAC"}});
    Samples samples;
    add_sample(samples, list, "pop1", {{0, 2}, {2, 1}});
    add_sample(samples, list, "pop2", {{1, 3}});
    DistMat d;
    two_classes(d);
    Document doc;

    samples.print_out_haplo_cl(&doc.out, d, &list);

    // P = 4 (sample names), Q = 2 (haplotype names): columns of 9 per sample
    // after a name column of 12, dash lines of 30, count fields of 6.
    const std::string dashes(30, '-');
    const std::string blanks(30, ' ');
    const std::string heading = "  Haplotype:     pop1     pop2\n"
                                "                  (3)      (3)\n";
    // A class prints one line per member, and its last member carries the allele text or the
    // counts: h1 stands alone and h2 shows 2 and 3. In a count row, 2 characters of name, 15
    // blanks and 1 digit make 18, the name column of 12 plus a field of 6.
    const std::string expected =
        "\n\nHaplotype frequency distribution among the samples:\n"
        "===================================================\n\n"
        "\nHaplotype list\n==============\n"
        "Haplotype id                  Haplotype definition\n"
        "------------                  --------------------\n"
        "   h1\n"
        "   h2" +
        std::string(25, ' ') +
        "AAA\n"
        "   h3" +
        std::string(25, ' ') +
        "AAC\n"
        "\n\n\nHaplotype frequencies in populations\n====================================\n\n" +
        dashes + "\n" + heading + dashes + "\n" +
        "h1          \n"
        "h2" +
        std::string(15, ' ') + "2" + std::string(8, ' ') + "3   \n" + blanks + "\n" + "h3" +
        std::string(15, ' ') + "1" + std::string(8, ' ') + "0   \n" + blanks + "\n" +
        "\n\nRelative frequencies:\n\n" + heading + dashes + "\n" +
        "h1          \n"
        "h2" +
        std::string(11, ' ') + "0.667" + std::string(8, ' ') + "1   \n" + blanks + "\n" + "h3" +
        std::string(11, ' ') + "0.333" + std::string(8, ' ') + "0   \n" + blanks + "\n";
    EXPECT_EQ(doc.text(), expected);
    EXPECT_EQ(samples.nb_hapl_classes, 2);
}

TEST(IdenticalHaplotypeClasses, ConventionalFstMatrixGivesOneClassPerDefinition) {
    const OutputMode html(false);
    Haplo_DB list;
    add_definitions(list, {{"a", "1"}, {"b", "1"}, {"c", "2"}});
    Samples samples;
    add_sample(samples, list, "s", {{0, 1}, {1, 1}, {2, 1}});
    DistMat d;
    // Two rows for three definitions: without the conventional Fst setting on the next line, the
    // same sizes are refused, as the next test shows.
    d.create(2);
    d.set_conventional_fst(1);
    Document doc;

    samples.print_out_haplo_cl(&doc.out, d, &list);

    EXPECT_EQ(samples.nb_hapl_classes, 3);
    // The allele text directly after a, with b on the following line, shows that a closes its own
    // class although both have the text 1.
    EXPECT_NE(doc.text().find("   a" + std::string(26, ' ') + "1\n   b"), std::string::npos);
}

TEST(IdenticalHaplotypeClasses, MatrixOfAnotherSizeIsReportedAndNothingWritten) {
    CapturedLog log;
    Haplo_DB list;
    add_definitions(list, {{"a", "1"}, {"b", "1"}, {"c", "2"}});
    Samples samples;
    add_sample(samples, list, "s", {{0, 1}});
    // A value that is neither 0 nor the number of definitions, so a reset or a recount before the
    // refusal would show.
    samples.nb_hapl_classes = 7;
    DistMat d;
    d.create(2);
    Document doc;

    samples.print_out_haplo_cl(&doc.out, d, &list);

    EXPECT_EQ(compare_reports(log, {{"ERROR", " Samples::print_out_haplo_cl()", 135}}), "");
    EXPECT_EQ(doc.text(), "");
    EXPECT_EQ(samples.nb_hapl_classes, 7);
}

// The second sample has size 0, so a plain division of its count by its size would be 0/0. Its
// column must show 0, beside 4/4 = 1 for the first.
TEST(IdenticalHaplotypeClasses, SampleWithoutGeneCopiesKeepsRelativeFrequenciesOfZero) {
    const OutputMode html(false);
    Haplo_DB list;
    add_definitions(list, {{"h1", "A"}});
    Samples samples;
    add_sample(samples, list, "full", {{0, 4}});
    add_sample(samples, list, "none", {});
    DistMat d;
    d.create(1);
    Document doc;

    samples.print_out_haplo_cl(&doc.out, d, &list);

    const std::string text = doc.text();
    // Searching from this heading on keeps the table of counts out of the match. Were the heading
    // absent, substr would throw and the test would fail.
    const std::string relative = text.substr(text.find("Relative frequencies:"));
    // Name column of 2 and ten blanks, then count fields of 6 and three blanks.
    const std::string row = "h1" + std::string(15, ' ') + "1" + std::string(8, ' ') + "0   \n";
    EXPECT_NE(relative.find(row), std::string::npos) << relative;
}

// Both conditions are needed: the same class and a distance of 0. Each of the last two cases
// breaks one of them.
TEST(IdenticalHaplotypeClasses, MergingMovesCountsOfOneClassAtDistanceZero) {
    struct Case {
        const char* name;
        std::vector<int> class_of; // by matrix index
        double distance;           // between the two definitions
        int entries_after;
        int first_count_after;
        int first_total_after;
    };
    const std::vector<Case> cases = {
        {"one class at distance 0: merged", {0, 0}, 0.0, 1, 5, 5},
        {"two classes at distance 0: kept apart", {0, 1}, 0.0, 2, 2, 2},
        {"one class at distance 1: kept apart", {0, 0}, 1.0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Haplo_DB list;
        add_definitions(list, {{"ha", "AC"}, {"hb", "AC"}});
        // add_sample leaves the definitions' totals alone, so they are set here to agree with the
        // entries of 2 and 3.
        list[0]->set_total_count(2);
        list[1]->set_total_count(3);
        Samples samples;
        Population& sample = add_sample(samples, list, "s", {{0, 2}, {1, 3}});
        DistMat d;
        d.create(2);
        d.set_data(c.distance, 1, 0);
        // The case is const and would give only a pointer to const; the copy gives a writable
        // array.
        std::vector<int> class_of = c.class_of;

        // The result is 1 whether or not entries were merged, so it does not tell how many were.
        EXPECT_EQ(samples.IdentifyIdenticalHaplotypes(nullptr, d, &list, class_of.data()), 1);

        EXPECT_EQ(sample.nb_haplotypes_before_merge, 2);
        EXPECT_EQ(sample.nb_haplo_entries, c.entries_after);
        // Stops here on a wrong number, before entry 0 is read below.
        ASSERT_EQ(sample.haplo_entries.GetItemsInContainer(), c.entries_after);
        // The first entry stays and takes the other's count, 2 + 3 = 5; the definition's total
        // moves in the same way. Unmerged, both stay at 2.
        EXPECT_EQ(sample.haplo_entries[0]->count(), c.first_count_after);
        EXPECT_EQ(list[0]->total_count(), c.first_total_after);
        EXPECT_EQ(sample.sample_size, 5.0);
        // The definitions stay in the project's list.
        EXPECT_EQ(list.size(), 2);
    }
}
