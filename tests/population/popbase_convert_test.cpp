// Conversions of one sample: individuals into gametes, EM haplotypes into
// definitions and entries, definitions into entries, allele frequencies,
// pseudo-haplotypes, the recessive allele first, and the cleaning of a
// keyword-form data line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/memory_limit.h"
#include "population/popbase.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

// A sample of individuals given by their two allele strings as the block
// reader keeps them, with its allele database and the project's haplotype
// list. Members in this order: the sample goes before the list and the
// alleles.
struct Individuals {
    // Sets up a genotypic DNA sample whose allele pointer refers to this object's own `alleles`.
    // The list is not tied to the sample, so each test passes it to the conversion itself.
    explicit Individuals(char separator = LOCUS_SEPARATOR_NONE) {
        sample.sample_profile = profile_of(DNA, separator);
        sample.sample_profile.GenotypicData = 1;
        sample.sample_alleles = &alleles;
    }
    // A copy would carry over `sample.sample_alleles`, which points at the `alleles` member of the
    // object copied from, so two fixtures would share one database and one of them could outlive
    // it.
    Individuals(const Individuals&) = delete;
    Individuals& operator=(const Individuals&) = delete;

    // The strings are stored as given, with no splitting into loci, since how a conversion treats
    // the raw text is what several tests check.
    void add(const char* first, const char* second, double count) {
        TPhenotype individual(my_string("ind"), count);
        individual.allele_text(0) = first;
        individual.allele_text(1) = second;
        sample.sample_genotypes.Add(new TPhenotype(individual));
        // An individual carries two gene copies. The size takes the count with its fraction, so
        // counts 1.0 and 1.7 give 5.4 here although the conversion counts only whole individuals.
        sample.sample_size += 2 * count;
    }
    // `n` definitions "d1", "d2" ... with texts "X1", "X2" ...
    void define(int n) {
        // Numbering starts at 1 while the list is indexed from 0: `list[1]` is "d2" with the text
        // "X2".
        for (int i = 1; i <= n; ++i) {
            auto* def = new HaploDef(my_string(("d" + std::to_string(i)).c_str()));
            def->set_allele_text(my_string(("X" + std::to_string(i)).c_str()));
            list.add(def);
        }
    }
    // The entries as "text:count" in list order.
    std::vector<std::string> entries() const {
        // Only `haplo_entries` is read; the entries made one per gene copy are kept in
        // `gene_copy_entries` and have to be checked apart.
        std::vector<std::string> out;
        for (const PHaploDef* e : sample.haplo_entries) {
            out.push_back(std::string(e->definition()->allele_text().c_str()) + ":" +
                          std::to_string(e->count()));
        }
        return out;
    }

    TAlleleDB alleles;
    Haplo_DB list;
    Population sample;
};

// Returns the object it was given, so a call can set the tasks and take the address in one
// expression. The setting stays in `run` for later calls that pass `&run`.
settings& run_with_tasks(settings& run, int tasks) {
    run.TaskNumber = tasks;
    return run;
}

} // namespace

// Follows two heterozygotes through the conversion. ACGT is met twice and ends at 2; ACCT and X2
// are met once, as the count 1.7 is cut to 1. With five definitions in the list, the new texts
// become h6 and h7, and their matrix index is the position counted from 1.
TEST(GametesFromIndividuals, NewDefinitionsAreNumberedAfterTheList) {
    Individuals s;
    s.define(5);
    s.add("ACGT", "ACCT", 1.0);
    s.add("ACGT", "X2", 1.7); // counts are whole individuals; X2 is defined already
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, 0));

    // The assertion has to stop the test on a wrong size, because the lines after it index the
    // list directly.
    ASSERT_EQ(s.list.size(), 7);
    EXPECT_EQ(s.list[5]->name(), "h6");
    EXPECT_EQ(s.list[5]->allele_text(), "ACGT");
    EXPECT_EQ(s.list[5]->matrix_index(), 6);
    EXPECT_EQ(s.list[5]->total_count(), 2);
    EXPECT_EQ(s.list[6]->name(), "h7");
    EXPECT_EQ(s.list[6]->matrix_index(), 7);
    EXPECT_EQ(s.list[6]->total_count(), 1);
    EXPECT_EQ(s.list[6]->nb_loci(), 0); // no allele pointers yet
    EXPECT_EQ(s.list[1]->total_count(), 1);
    // Entries come in the order in which the texts are first met among the individuals, not in
    // list order: X2 stands last here although its definition is second in the list.
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"ACGT:2", "ACCT:1", "X2:1"}));
    EXPECT_EQ(s.sample.nb_haplo_entries, 3);
    EXPECT_EQ(s.sample.gametes_built, 1);
    EXPECT_DOUBLE_EQ(s.sample.sample_size, 2 * 2.7); // not changed
    // With no task that reads single gene copies, none are made.
    EXPECT_EQ(s.sample.gene_copy_entries.GetItemsInContainer(), 0);
}

// Of two definitions of one allele text the gametes take the first, as in
// the list before any gamete was made.
TEST(GametesFromIndividuals, ATextDefinedTwiceTakesItsFirstDefinition) {
    Individuals s;
    s.define(2);
    // The third definition repeats the text of the first. Both gametes of the homozygote, 2 + 2 =
    // 4 copies, must go to `list[0]`, and the total of `again` must stay at 0.
    auto* again = new HaploDef(my_string("again"));
    again->set_allele_text(my_string("X1"));
    s.list.add(again);
    s.add("X1", "X1", 2.0);
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, 0));
    EXPECT_EQ(s.list.size(), 3);
    EXPECT_EQ(s.list[0]->total_count(), 4);
    EXPECT_EQ(again->total_count(), 0);
    ASSERT_EQ(s.sample.haplo_entries.GetItemsInContainer(), 1);
    EXPECT_EQ(s.sample.haplo_entries[0]->definition(), s.list[0]);
}

TEST(GametesFromIndividuals, HomozygoteGivesOneEntryAndItsGeneCopies) {
    // Each of the two tasks alone is enough to have the gene copies made. The sample is built anew
    // for each, since a sample whose gametes are already built is not converted again.
    for (const int task : {TASK_AMOVA, TASK_PAIRWISE_FST}) {
        Individuals s;
        s.add("AAAA", "AAAA", 3.0);
        settings run;
        s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, task));
        // Both gametes of a homozygote fall into one entry, 3 + 3 = 6, and that entry is matched
        // by six gene copies of count 1, all pointing at the same definition.
        EXPECT_EQ(s.entries(), std::vector<std::string>{"AAAA:6"}) << task;
        EXPECT_EQ(s.list[0]->total_count(), 6) << task;
        ASSERT_EQ(s.sample.gene_copy_entries.GetItemsInContainer(), 6) << task;
        for (const PHaploDef* copy : s.sample.gene_copy_entries) {
            EXPECT_EQ(copy->count(), 1);
            EXPECT_EQ(copy->definition(), s.list[0]);
        }
    }
}

// Each of two samples holds a homozygote counted 10^9 times, 2 x 10^9 gene
// copies of one text (each within a sample's range), and the conversions of
// both add 4 x 10^9 to its definition's total, past the largest int. A
// sample that pools the list then cannot hold that count: it takes no entry,
// and says so (ERROR 179).
TEST(GametesFromIndividuals, TotalsOverSamplesPassTheLargestInt) {
    CapturedLog log;
    Individuals first;
    first.add("AAAA", "AAAA", 1e9);
    // Adds 3 to each text, so the first sample holds 2 × 10^9 + 3 copies of AAAA, still below
    // 2147483647, and the second sample brings the total to 4000000003.
    first.add("AAAA", "CCCC", 3.0);
    settings run;
    first.sample.phen_to_gam(&first.list, nullptr, &run_with_tasks(run, 0));
    Population second;
    // The second sample borrows the profile and the allele database of the first. Passing
    // `first.list` to its conversion is what makes the totals of both add up in the same
    // definitions.
    second.sample_profile = first.sample.sample_profile;
    second.sample_alleles = &first.alleles;
    TPhenotype individual(my_string("ind"), 1e9);
    individual.allele_text(0) = "AAAA";
    individual.allele_text(1) = "AAAA";
    second.sample_genotypes.Add(new TPhenotype(individual));
    second.phen_to_gam(&first.list, nullptr, &run);
    ASSERT_EQ(first.list.size(), 2);
    EXPECT_EQ(first.list[0]->total_count(), 4000000003LL);
    EXPECT_EQ(first.list[1]->total_count(), 3);
    EXPECT_EQ(first.entries(), (std::vector<std::string>{"AAAA:2000000003", "CCCC:3"}));

    Population pooled;
    // The message kept about a dropped analysis outlives the code that set it, so it is cleared
    // before the call whose message is compared, and again at the end for the tests that follow.
    forget_analysis_left_undone();
    pooled.haplotype_transf(first.list);
    // No definition gives an entry, not even h2, whose count of 3 would fit: the refusal holds for
    // the pooling as a whole.
    EXPECT_TRUE(pooled.haplo_entries.IsEmpty());
    // The refusal names the haplotype and its count, and says what to change.
    const std::string detail =
        "haplotype \"h1\" is counted 4000000003 times over the samples, more than one sample "
        "holds (2147483647 gene copies): the haplotypes of the samples are not pooled, and the "
        "distances between them are not computed from the data; lower the counts of the "
        "individuals or haplotypes that carry it";
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::haplotype_transf()", 179, detail}}), "");
    EXPECT_EQ(analysis_left_undone(), detail);
    forget_analysis_left_undone();
}

// Gene-copy entries are made only where they fit in the memory that the run
// may take. A homozygote counted 1000 times gives 2000 of them, of 40 bytes
// each (a slot of 8 bytes, an entry of 16 in a heap chunk of 32): 80,000
// bytes. Within what a bound leaves once what the process holds and the
// margin kept free are taken off (80,000 bytes of 80,000, of 100,000 with
// 20,000 held, or of 104,000 with 20,000 held and 4,000 kept free) they are
// made;
// beyond it they are refused before the first: the haplotype entries are
// made as ever, the AMOVA and the pairwise FST, which read the gene copies,
// are dropped from the run with the pairwise statistics, and one ERROR names
// the sample, its copies, the amounts and what to change, kept for standard
// error.
TEST(GametesFromIndividuals, GeneCopyEntriesBeyondTheMemoryAreRefused) {
    struct Row {
        double bound;
        double held;
        double margin;
        bool made;
        const char* detail; // of the refusal; null: not compared
    };
    // Three pairs of rows sit on either side of the limit: 80,000 bytes left are just enough,
    // 79,999 are one too few, as in 100,000 - 20,001 or 104,000 - 20,000 - 4,001. The last row
    // leaves 74,000 - 20,000 - 4,000 = 50,000, the 50.0 kB of its message.
    const Row rows[] = {
        {80000.0, 0.0, 0.0, true, nullptr},
        {79999.0, 0.0, 0.0, false, nullptr},
        {100000.0, 20000.0, 0.0, true, nullptr},
        {100000.0, 20001.0, 0.0, false, nullptr},
        {104000.0, 20000.0, 4000.0, true, nullptr},
        {104000.0, 20000.0, 4001.0, false, nullptr},
        {74000.0, 20000.0, 4000.0, false,
         "sample \"Big\" holds 2000 gene copies: one entry per gene copy for the AMOVA and the "
         "pairwise FST would take 80.0 kB, more than the 50.0 kB that the run may still take (its "
         "memory limit of 74.0 kB, less the 20.0 kB that it holds and 4.0 kB kept free); lower the "
         "counts of its individuals, or leave the AMOVA and the pairwise FST out (TaskNumber "
         "without 512 and 1024, and without 65536 for a Mantel test of the pairwise FSTs)"},
    };
    // The standard indices do not read the gene copies. Their bit is set to show that a refusal
    // removes the other two tasks and leaves this one in place.
    constexpr int kTasks = TASK_STANDARD_INDICES | TASK_AMOVA | TASK_PAIRWISE_FST;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bound) + " bytes less " + std::to_string(row.held) +
                     " and " + std::to_string(row.margin));
        CapturedLog log;
        forget_analysis_left_undone();
        Individuals s;
        s.sample.sample_name = "Big";
        s.add("AAAA", "AAAA", 1000.0);
        settings run;
        // Both pairwise switches start at 1, so that a refusal can be seen to reset them to 0
        // along with the task bits.
        run.ComputePairwiseFST = 1;
        run.PrintMissIntermatchs = 1;
        // This form of the conversion takes an index of the definitions by text, built from the
        // list, and a memory bound given by the caller. With fixed amounts in the bound the
        // outcome does not depend on the machine that runs the test.
        DefinitionsByText definitions(s.list);
        s.sample.phen_to_gam(definitions, &run_with_tasks(run, kTasks),
                             MemoryBound{row.bound, true, row.held, row.margin});

        // Holds on both sides of the limit: a refusal touches only the gene-copy entries, and the
        // sample still counts as converted.
        EXPECT_EQ(s.entries(), std::vector<std::string>{"AAAA:2000"}) << row.bound;
        EXPECT_EQ(s.sample.gametes_built, 1) << row.bound;
        EXPECT_EQ(s.sample.gene_copy_entries.GetItemsInContainer(), row.made ? 2000 : 0)
            << row.bound;
        EXPECT_EQ(run.TaskNumber, row.made ? kTasks : TASK_STANDARD_INDICES) << row.bound;
        EXPECT_EQ(run.ComputePairwiseFST, row.made ? 1 : 0) << row.bound;
        EXPECT_EQ(run.PrintMissIntermatchs, row.made ? 1 : 0) << row.bound;
        if (row.made) {
            EXPECT_EQ(compare_reports(log, {}), "") << row.bound;
            EXPECT_EQ(analysis_left_undone(), "") << row.bound;
            continue;
        }
        // Rows without a text pass an empty detail, for which only the kind, the place and the
        // number of the report are compared.
        const std::string detail = row.detail != nullptr ? row.detail : "";
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::phen_to_gam()", 209, detail}}), "")
            << row.bound;
        // `rfind` with position 0 can match only at the start, so this tests that the kept message
        // begins with the sample's name and its number of copies, in every refused row.
        EXPECT_EQ(analysis_left_undone().rfind("sample \"Big\" holds 2000 gene copies: ", 0), 0u)
            << analysis_left_undone();
        if (row.detail != nullptr) {
            EXPECT_EQ(analysis_left_undone(), detail);
        }
    }
    forget_analysis_left_undone();
}

// A heterozygote counted twice gives its two gametes in turn, once per individual. Grouping by
// text, AA AA CC CC, would have the same counts but lose which copies belong together.
TEST(GametesFromIndividuals, GeneCopiesComePairAfterPair) {
    Individuals s;
    s.add("AA", "CC", 2.0);
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, TASK_AMOVA));
    std::string order;
    for (const PHaploDef* copy : s.sample.gene_copy_entries) {
        order += copy->definition()->allele_text().c_str();
        order += " ";
    }
    // The trailing blank comes from the loop, which adds one after each text.
    EXPECT_EQ(order, "AA CC AA CC ");
}

// Once `gametes_built` is set, a further call must leave all as it is; counting again would turn
// the 7 copies of AAAA into 14. The 7 are 2 × 3 from the homozygote and 1 from the heterozygote,
// and with the single ACGT they make the 8 gene copies.
TEST(GametesFromIndividuals, SecondCallChangesNothing) {
    Individuals s;
    s.define(1);
    s.add("AAAA", "AAAA", 3.0);
    s.add("ACGT", "AAAA", 1.0);
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, TASK_AMOVA));
    const std::vector<std::string> entries = s.entries();
    // `run` still asks for the AMOVA, so the gene copies too would be doubled if the call did its
    // work again.
    s.sample.phen_to_gam(&s.list, nullptr, &run);
    EXPECT_EQ(s.entries(), entries);
    EXPECT_EQ(s.list.size(), 3);
    EXPECT_EQ(s.list[1]->total_count(), 7);
    EXPECT_EQ(s.list[2]->total_count(), 1);
    EXPECT_EQ(s.sample.gene_copy_entries.GetItemsInContainer(), 8);
}

// A count of 0 still registers both texts, with entries of count 0, but there is no copy to make a
// gene-copy entry for, even with the AMOVA asked for.
TEST(GametesFromIndividuals, CountZeroStillMakesDefinitionsAndEntries) {
    Individuals s;
    s.add("AC", "GT", 0.0);
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, TASK_AMOVA));
    EXPECT_EQ(s.list.size(), 2);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"AC:0", "GT:0"}));
    EXPECT_EQ(s.sample.gene_copy_entries.GetItemsInContainer(), 0);
}

TEST(GametesFromIndividuals, RunsOfTheSeparatorGiveTheSameDefinition) {
    Individuals s(':');
    // The two strings differ only in a doubled separator. Reduced to one form they are the same
    // text, so the individual counts as a homozygote with 1 + 1 = 2 copies; the separator in front
    // is kept.
    s.add(":12::140", ":12:140", 1.0);
    settings run;
    s.sample.phen_to_gam(&s.list, nullptr, &run_with_tasks(run, 0));
    ASSERT_EQ(s.list.size(), 1);
    EXPECT_EQ(s.list[0]->allele_text(), ":12:140");
    EXPECT_EQ(s.entries(), std::vector<std::string>{":12:140:2"});
}

TEST(GametesFromIndividuals, RunsOfADelimiterCollapse) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A run is reduced to one delimiter wherever it stands, so those at the start and the end do
    // not vanish. Characters other than the one given are left alone, as the two blanks show.
    for (const Case& c : std::vector<Case>{{"a::b", "a:b"},
                                           {":::a:b", ":a:b"},
                                           {"a:b::", "a:b:"},
                                           {"a:b", "a:b"},
                                           {"a  b", "a  b"},
                                           {"", ""}}) {
        // The output starts with a text of its own, so that the empty case shows it being
        // overwritten and not left as it was.
        my_string out("unchanged?");
        rm_mult_delim(my_string(c.in), out, ':');
        EXPECT_EQ(out, c.out) << c.in;
    }
}

namespace {

// A sample whose EM haplotypes are given by their alleles and frequencies.
struct EmHaplotypes {
    // A sample size of 20 gene copies turns a frequency into a count: 0.3 stands for 6 copies.
    EmHaplotypes() {
        sample.sample_alleles = &alleles;
        sample.sample_size = 20.0;
    }
    // `names` gives one allele per locus, in locus order. A null name puts a null allele at its
    // locus, which makes the incomplete haplotype that the conversion has to refuse.
    void add(const std::vector<const char*>& names, double freq, char separator = ':') {
        TPopHaplotype h(separator);
        for (int k = 0; k < static_cast<int>(names.size()); ++k) {
            const char* name = names[static_cast<size_t>(k)];
            if (name == nullptr) {
                (void)h.add_allele(nullptr);
                continue;
            }
            // The name is entered in the database at locus `k` and the haplotype gets the
            // database's own allele, which is why a test can compare alleles by pointer.
            const int i = alleles.InsertAllPos(k, my_string(name), 0.0);
            (void)h.add_allele(alleles(k, i));
        }
        h.set_freq(freq);
        (void)sample.em_haplotypes.insert(h, freq);
    }

    TAlleleDB alleles;
    Haplo_DB list;
    Population sample;
};

} // namespace

// Frequency times sample size is rounded to the nearest whole count, one half going up, and a
// haplotype that rounds to 0 gets neither definition nor entry. A text already in the list adds to
// its definition.
TEST(GametesFromEmHaplotypes, CountsAreRoundedFromTheSampleSize) {
    EmHaplotypes s;
    auto* known = new HaploDef(my_string("k1"));
    known->set_allele_text(my_string("A:B"));
    s.list.add(known);
    s.add({"A", "C"}, 0.024); // 0.48 copies: dropped
    s.add({"A", "D"}, 0.025); // 0.5 copies: 1
    s.add({"A", "B"}, 0.3);   // 6 copies of the known definition
    s.add({"T", "T"}, 0.674); // 13.48 copies: 13
    s.sample.h_pop_db_to_gam(&s.list, nullptr);

    ASSERT_EQ(s.list.size(), 3);
    // The dropped A:C uses up no number: the first haplotype kept as new is h2, after the one
    // definition that was there.
    EXPECT_EQ(s.list[1]->name(), "h2");
    EXPECT_EQ(s.list[1]->allele_text(), "A:D");
    EXPECT_EQ(s.list[1]->matrix_index(), 2);
    EXPECT_EQ(s.list[1]->total_count(), 1);
    // Unlike definitions made from individuals, those made from EM haplotypes get their allele
    // pointers at once.
    ASSERT_EQ(s.list[1]->nb_loci(), 2);
    EXPECT_EQ((*s.list[1])[1], s.alleles(1, my_string("D")));
    EXPECT_EQ(s.list[2]->name(), "h3");
    EXPECT_EQ(s.list[2]->total_count(), 13);
    EXPECT_EQ(known->total_count(), 6);
    ASSERT_EQ(s.sample.haplo_entries.GetItemsInContainer(), 3);
    // The entries follow the order of the EM haplotypes, so the known definition comes second
    // although it is first in the list.
    EXPECT_EQ(s.sample.haplo_entries[1]->definition(), known);
    EXPECT_EQ(s.sample.nb_haplo_entries, 3);
    EXPECT_EQ(s.sample.sample_size, 20.0); // 1 + 6 + 13
}

TEST(GametesFromEmHaplotypes, IntoAnotherListWithoutSeparator) {
    EmHaplotypes s;
    s.add({"A", "C"}, 0.5, LOCUS_SEPARATOR_NONE);
    s.add({"G", "C"}, 0.2, LOCUS_SEPARATOR_NONE);
    MY_TIArrayAsVector<PHaploDef> target;
    // The target already holds an entry of 3 copies, with no definition, to show that the
    // conversion appends to what is there.
    target.Add(new PHaploDef(3, nullptr));
    s.sample.h_pop_db_to_gam(&s.list, &target);
    EXPECT_EQ(s.list[0]->allele_text(), "AC");
    EXPECT_EQ(s.list[1]->allele_text(), "GC");
    EXPECT_EQ(target.GetItemsInContainer(), 3);
    // With a target given, the sample's own entries stay empty, yet the number of entries and the
    // sample size are taken from the target.
    EXPECT_EQ(s.sample.haplo_entries.GetItemsInContainer(), 0);
    EXPECT_EQ(s.sample.nb_haplo_entries, 3);
    // The size is summed anew over all the target's entries, the earlier 3 included: 0.5 × 20 = 10
    // and 0.2 × 20 = 4 make 17 in place of 20.
    EXPECT_EQ(s.sample.sample_size, 3.0 + 10.0 + 4.0);
}

TEST(GametesFromEmHaplotypes, HaplotypeWithoutAnAlleleStopsTheConversion) {
    CapturedLog log;
    EmHaplotypes s;
    s.add({"A", "C"}, 0.5);
    s.add({"A", nullptr}, 0.25);
    s.add({"G", "C"}, 0.25);
    // A value that the conversion could not arrive at by counting, so that finding 9 afterwards
    // proves the number was not written.
    s.sample.nb_haplo_entries = 9;
    s.sample.h_pop_db_to_gam(&s.list, nullptr);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::h_pop_db_to_gam()", 160}}), "");
    // What was converted before the incomplete haplotype stays, one definition and one entry; the
    // complete one after it is not reached. The number of entries and the sample size keep their
    // old values.
    EXPECT_EQ(s.list.size(), 1);
    EXPECT_EQ(s.sample.haplo_entries.GetItemsInContainer(), 1);
    EXPECT_EQ(s.sample.nb_haplo_entries, 9);
    EXPECT_EQ(s.sample.sample_size, 20.0);
}

TEST(EntriesFromDefinitions, OneEntryPerDefinitionWithItsTotalCount) {
    CapturedLog log;
    Individuals s;
    s.define(3);
    s.list[0]->set_total_count(4);
    s.list[2]->set_total_count(1);
    // An entry left from before, with a count of 9, is there to be replaced: the result has X2
    // with its definition's total, 0, and the replacement is reported as a warning.
    s.sample.haplo_entries.Add(new PHaploDef(9, s.list[1]));
    s.sample.sample_size = 9.0;
    s.sample.haplotype_transf(s.list);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"X1:4", "X2:0", "X3:1"}));
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Population::haplotype_transf()", 156}}), "");
    // The sample size is not derived from the new entries, whose counts add up to 5.
    EXPECT_EQ(s.sample.sample_size, 9.0);

    // A sample without earlier entries has nothing to replace, so the log still holds just the one
    // warning from above.
    Population empty;
    empty.haplotype_transf(s.list);
    EXPECT_EQ(empty.haplo_entries.GetItemsInContainer(), 3);
    EXPECT_EQ(report_lines(log).size(), 1u);
}

TEST(AlleleFrequenciesOfASample, NoCountsAtAllIsAnErrorAtTheFirstLocus) {
    CapturedLog log;
    TAlleleDB alleles = allele_db(AlleleFrequencies{{{"A", 0.4}, {"G", 0.6}}, {{"C", 1.0}}});
    Population sample;
    sample.sample_profile.GenotypicData = 1;
    sample.sample_profile.GameticPhase = 0;
    sample.sample_alleles = &alleles;
    sample.sample_genotypes.Add(
        new TPhenotype(phenotype_of(alleles, {"A", "C"}, {"G", "C"}, "ind", 0.0)));
    // The only individual has the count 0, so there is no total to divide by. The error comes once
    // for the two loci, and the frequencies set beforehand stay.
    sample.update_allele_freq();
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::update_allele_freq()", 158}}), "");
    EXPECT_EQ(alleles(0, my_string("A"))->freq(), 0.4);
    EXPECT_EQ(alleles(0, my_string("G"))->freq(), 0.6);
    EXPECT_EQ(alleles(1, my_string("C"))->freq(), 1.0);
}

TEST(PseudoHaplotypes, OneAllelePerCharacterWithHalfTheRelativeFrequency) {
    Individuals s;
    s.add("AC", "AG", 1.0);
    s.add("AC", "AC", 3.0);
    EXPECT_EQ(s.sample.build_allele_vectors(LOCUS_SEPARATOR_NONE), 1);

    // Relative frequencies are shares of the individuals' counts, 1 and 3 out of 4. Each of an
    // individual's two alleles at a locus adds half its share, so G at the second locus gets 0.25
    // / 2 = 1/8.
    EXPECT_EQ(s.sample.sample_genotypes[0]->rel_freq(), 0.25);
    EXPECT_EQ(s.sample.sample_genotypes[1]->rel_freq(), 0.75);
    ASSERT_EQ(s.alleles.nb_loci(), 2);
    // Gene copies: A 8 of 8 at the first locus; C 7 and G 1 of 8 at the second.
    EXPECT_DOUBLE_EQ(s.alleles(0, my_string("A"))->freq(), 1.0);
    EXPECT_DOUBLE_EQ(s.alleles(1, my_string("C"))->freq(), 7.0 / 8.0);
    EXPECT_DOUBLE_EQ(s.alleles(1, my_string("G"))->freq(), 1.0 / 8.0);
    const TPhenotype& first = *s.sample.sample_genotypes[0];
    ASSERT_EQ(first.pheno_length(), 2);
    // Compares pointers: the pseudo-haplotypes refer to the alleles of the database and hold no
    // alleles of their own.
    EXPECT_EQ(first.pseudo_hapl0(1), s.alleles(1, my_string("C")));
    EXPECT_EQ(first.pseudo_hapl1(1), s.alleles(1, my_string("G")));
    EXPECT_EQ(first.ps_hapl0()->separator(), LOCUS_SEPARATOR_NONE);
}

TEST(PseudoHaplotypes, TokensAtTheSeparatorSkippingEmptyOnes) {
    Individuals s(' ');
    // The blank in front and the doubled one give no empty allele, so both strings have three
    // loci. 98 stands on both sides and reaches 1.0; 153 stands on one and gets half.
    s.add(" 102 98  151", " 104 98 153", 1.0);
    (void)s.sample.build_allele_vectors(' ');
    ASSERT_EQ(s.alleles.nb_loci(), 3);
    const TPhenotype& individual = *s.sample.sample_genotypes[0];
    ASSERT_EQ(individual.pheno_length(), 3);
    EXPECT_EQ(individual.pseudo_hapl0(2)->name(), "151");
    EXPECT_EQ(individual.pseudo_hapl1(0)->name(), "104");
    EXPECT_EQ(individual.ps_hapl1()->separator(), ' ');
    EXPECT_DOUBLE_EQ(s.alleles(1, my_string("98"))->freq(), 1.0);
    EXPECT_DOUBLE_EQ(s.alleles(2, my_string("153"))->freq(), 0.5);
}

TEST(RecessiveAlleleFirst, WithoutSeparatorTheDatabaseIsRebuilt) {
    Individuals s;
    s.sample.sample_profile.RecessiveAllele = "null";
    s.add("ACG", "ACG", 1.0);
    (void)s.alleles.InsertAllPos(0, my_string("T"), 0.5); // dropped by the rebuild
    s.sample.make_all_blanks(LOCUS_SEPARATOR_NONE);
    ASSERT_EQ(s.alleles.nb_loci(), 3);
    // Each character of ACG is a locus, and each locus holds the recessive allele alone, with
    // frequency 0: the sample's own alleles are not entered at this step.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(s.alleles[k]->nb_alleles(), 1) << k;
        EXPECT_EQ(s.alleles(k, 0)->name(), "null") << k;
        EXPECT_EQ(s.alleles(k, 0)->freq(), 0.0) << k;
    }
    EXPECT_EQ(s.alleles.blanks_made, 1);

    // A second sample sharing the database changes nothing.
    Individuals other;
    // The second sample has five loci. The count staying at 3 shows that `blanks_made`, kept in
    // the database and not in the sample, stops a second pass.
    other.sample.sample_alleles = &s.alleles;
    other.add("ACGTT", "ACGTT", 1.0);
    other.sample.make_all_blanks(LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(s.alleles.nb_loci(), 3);
}

TEST(RecessiveAlleleFirst, WithSeparatorExistingLociAreKept) {
    CapturedLog log;
    Individuals s(' ');
    s.sample.sample_profile.RecessiveAllele = "0";
    s.add(" 102  98 151", " 104 98 153", 1.0);
    (void)s.alleles.InsertAllPos(0, my_string("102"), 0.0); // the first locus holds an allele
    // The first locus already holds 102, so the recessive allele can only come second there, which
    // is reported as an error; the two loci that are new get it at index 0.
    s.sample.make_all_blanks(' ');
    ASSERT_EQ(s.alleles.nb_loci(), 3);
    EXPECT_EQ(s.alleles(0, 0)->name(), "102");
    EXPECT_EQ(s.alleles(0, 1)->name(), "0");
    EXPECT_EQ(s.alleles(1, 0)->name(), "0");
    EXPECT_EQ(s.alleles(2, 0)->name(), "0");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::make_all_blanks()", 153}}), "");
}

TEST(RecessiveAlleleFirst, EmptySampleIsAWarningAndTheDatabaseIsDone) {
    CapturedLog log;
    // Both kinds of sample, with genotypes and without, take the same way out. The log spans both
    // rounds, hence two warnings below.
    for (const int genotypic : {1, 0}) {
        TAlleleDB alleles;
        Population sample;
        sample.sample_profile.GenotypicData = genotypic;
        sample.sample_alleles = &alleles;
        sample.make_all_blanks(LOCUS_SEPARATOR_NONE);
        EXPECT_EQ(alleles.blanks_made, 1);
        EXPECT_EQ(alleles.nb_loci(), 0);
    }
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Population::make_all_blanks()", 152},
                                    {"WARNING", "Population::make_all_blanks()", 152}}),
              "");
}

TEST(KeywordDataLine, CommentAndTrailingBlanksAreCut) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The line ends at the first `#`, then loses the blanks and tabs before it. The trimming never
    // removes the very first character, so a line of three blanks keeps one, while a `#` in first
    // place leaves nothing.
    for (const Case& c : std::vector<Case>{{"h1 2 ACGT  \t# first", "h1 2 ACGT"},
                                           {"h1 2 ACGT", "h1 2 ACGT"},
                                           {"   ", " "},
                                           {"\t \t#", "\t"},
                                           {"# only a comment", ""},
                                           {"", ""},
                                           {"a # b # c", "a"}}) {
        // The line is cut in place, so it needs a writable copy of the literal. The comparison
        // reads up to the first terminator and ignores what remains behind the cut.
        std::string buffer(c.in);
        buffer.push_back('\0');
        Population().rm_blanks_at_end(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.out) << '"' << c.in << '"';
    }
}
