/*
 * Checks the state of a Population through its life: construction, short names, copying, pooling
 * with +=, the counts used in permutations, and the reading of a data block. Two helpers build the
 * input: dna_definition turns text into a HaploDef whose alleles are entered in a TAlleleDB, and
 * add_entries wraps such definitions in counted PHaploDef entries. The copying and pooling tests
 * use one TAlleleDB for their definitions, because += recognises equal haplotypes by their
 * alleles, not by name or pointer. Expected values are then read from the sample's public fields.
 */
#include "population/popbase.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/datamodel_fixtures.h"
#include "support/self_assignment.h"

namespace {

// A definition of DNA data whose alleles are entered into `db`, so that
// definitions of equal text point at the same alleles.
HaploDef* dna_definition(Haplo_DB& list, TAlleleDB& db, const char* name, const char* text) {
    auto* def = new HaploDef(my_string(name));
    def->set_allele_text(my_string(text));
    // The text has to be set before this call, which turns it into the vector of alleles entered
    // in db.
    def->build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.0);
    list.add(def);
    return def;
}

// A haplotypic sample of the given entries (definition, count).
void add_entries(Population& p, const std::vector<std::pair<HaploDef*, int>>& entries) {
    for (const auto& [def, count] : entries) {
        p.haplo_entries.Add(new PHaploDef(count, def));
        // The size grows by the count of each entry, so {h1, 3} and {h2, 1} give 4. The inverse
        // size is left alone, and a test that needs it sets it itself.
        p.sample_size += count;
    }
    // Taken from the length of the list, not from the number added here, so it stays right if the
    // sample already had entries.
    p.nb_haplo_entries = p.haplo_entries.GetItemsInContainer();
}

} // namespace

TEST(Population, ConstructionGivesTheEmptyState) {
    ProfileSettings profile = profile_of(MICROSAT, LOCUS_SEPARATOR_TAB);
    const Population plain;
    const Population named(my_string("North"));
    const Population read_as(my_string("noName"), -1, profile);
    EXPECT_EQ(plain.sample_name, "");
    EXPECT_EQ(plain.sample_index, -1);
    EXPECT_EQ(named.sample_name, "North");
    EXPECT_EQ(read_as.sample_profile.DataType, MICROSAT);
    EXPECT_EQ(read_as.sample_profile.LocusSeparator, '\t');
    for (const Population* p : {&plain, &named, &read_as}) {
        // The pointer refers to a member of its own object, so its target differs from sample to
        // sample and cannot simply be copied along with the other fields.
        EXPECT_EQ(p->amova_entries, &p->haplo_entries);
        EXPECT_EQ(p->sample_size, 0.0);
        EXPECT_EQ(p->inv_sample_size, 0.0);
        EXPECT_EQ(p->nb_haplo_entries, 0);
        EXPECT_EQ(p->nb_haplotypes_before_merge, 0);
        EXPECT_EQ(p->sample_alleles, nullptr);
        EXPECT_EQ(p->assignment_haplotypes, nullptr);
        EXPECT_FALSE(p->is_group);
        EXPECT_TRUE(p->polym_flags.empty());
        // No flags are stored yet, and asking for a position then gives 0.
        EXPECT_EQ(p->polymSite(0), 0);
        EXPECT_EQ(p->perm_size, 0);
        EXPECT_TRUE(p->hw_table.empty());
        EXPECT_EQ(p->recessive_loci(), 0);
        EXPECT_EQ(p->monomorphic, 0);
    }
}

// Short names keep the first six characters. From nine characters on, the last three are appended
// in reverse with blanks dropped: "Population" gives "Popula" and then "noi", and "ABCDEF  Z"
// gains only "Z". Names of seven or eight characters are just cut, as "ABCDEFGH" shows. The blank
// inside the first six characters stays, hence "North cit".
TEST(Population, SmallNames) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Population", "Populanoi"},  {"Pop A", "Pop A"},       {"ABCDEFGH", "ABCDEF"},
        {"ABCDEFG  XY", "ABCDEFYXG"}, {"ABCDEFG", "ABCDEF"},    {"", ""},
        {"ABCDEF   ", "ABCDEF"},      {"ABCDEF  Z", "ABCDEFZ"}, {"North Atlantic", "North cit"},
    };
    for (const auto& [name, small] : cases) {
        EXPECT_EQ(Population(my_string(name)).get_small_name(), small) << name;
    }
}

TEST(Population, EqualityIsByNameWithCase) {
    EXPECT_TRUE(Population(my_string("North")) == Population(my_string("North")));
    EXPECT_FALSE(Population(my_string("North")) == Population(my_string("north")));
}

TEST(Population, CopyTakesDataButNotTheWorkingLists) {
    TAlleleDB db;
    Haplo_DB list;
    HaploDef* h1 = dna_definition(list, db, "h1", "ACGT");
    HaploDef* h2 = dna_definition(list, db, "h2", "ACGA");

    Population src(my_string("North"));
    src.sample_index = 4;
    add_entries(src, {{h1, 3}, {h2, 1}});
    src.inv_sample_size = 0.25;
    src.gene_copy_entries.Add(new PHaploDef(1, h1));
    // Moved off its default target, so that the check on the copy can tell a reset pointer from a
    // copied one.
    src.amova_entries = &src.gene_copy_entries;
    src.polym_flags = {1, 0, 0, 1};
    src.sample_genotypes.Add(new TPhenotype(my_string("ind1"), 2.0));
    src.em_haplotypes.insert(TPopHaplotype(), 0.5);
    src.sample_alleles = &db;
    src.ssd_within_pop = 1.5;
    src.is_group = true;
    src.init_front_settings(46.5, 6.6);
    src.numpop() = 7;
    src.ethnie() = "coastal";
    src.gametes_built = 1;
    src.sample_profile.Title = "project";

    const Population copy(src);
    EXPECT_EQ(copy.sample_name, "North");
    EXPECT_EQ(copy.sample_index, 4);
    EXPECT_EQ(copy.sample_size, 4.0);
    EXPECT_EQ(copy.inv_sample_size, 0.25);
    ASSERT_EQ(copy.haplo_entries.GetItemsInContainer(), 2);
    // The entries are new objects, but the definitions they point at are shared with the source,
    // so the definitions must outlive both samples.
    EXPECT_NE(copy.haplo_entries[0], src.haplo_entries[0]);
    EXPECT_EQ(copy.haplo_entries[0]->definition(), h1);
    EXPECT_EQ(copy.haplo_entries[1]->count(), 1);
    // The copy points at its own entries, although the source pointed at gene_copy_entries.
    // Keeping the source's pointer would tie the copy to the lifetime of another sample.
    EXPECT_EQ(copy.amova_entries, &copy.haplo_entries);
    EXPECT_TRUE(copy.gene_copy_entries.IsEmpty());
    EXPECT_EQ(copy.polym_flags, (std::vector<int>{1, 0, 0, 1}));
    ASSERT_EQ(copy.sample_genotypes.GetItemsInContainer(), 1);
    EXPECT_EQ(copy.sample_genotypes[0]->name(), "ind1");
    EXPECT_EQ(copy.em_haplotypes.nb_haplotypes(), 1);
    // A copy starts without an allele database, whereas pooling with += does take one over from
    // the added sample.
    EXPECT_EQ(copy.sample_alleles, nullptr);
    EXPECT_EQ(copy.ssd_within_pop, 1.5);
    EXPECT_TRUE(copy.is_group);
    EXPECT_EQ(copy.latitude(), 46.5);
    EXPECT_EQ(copy.longitude(), 6.6);
    EXPECT_EQ(copy.location_number, 7);
    EXPECT_EQ(copy.description_label, "coastal");
    EXPECT_EQ(copy.gametes_built, 0);
    EXPECT_EQ(copy.sample_profile.Title, "project");

    // Self-assignment changes nothing; a sample without entries has no flags.
    Population again(src);
    assign_to_itself(again);
    EXPECT_EQ(again.haplo_entries.GetItemsInContainer(), 2);
    Population no_entries(my_string("x"));
    // Flags without entries to back them are not carried over by assignment.
    no_entries.polym_flags = {1};
    Population target;
    target = no_entries;
    EXPECT_TRUE(target.polym_flags.empty());
}

// Group1 starts empty and takes h1 with 2 and h2 with 1 from A. From B, x1 has the alleles of h1
// and raises its count to 2 + 4 = 6, h2 becomes 1 + 2 = 3, and x3 matches nothing and is appended.
// The size is 3 + 7 = 10 and its inverse 0.1.
TEST(Population, PoolingMergesEntriesOfIdenticalAllelicContent) {
    TAlleleDB db;
    Haplo_DB list;
    HaploDef* h1 = dna_definition(list, db, "h1", "ACGT");
    HaploDef* h2 = dna_definition(list, db, "h2", "ACGA");
    HaploDef* x1 = dna_definition(list, db, "x1", "ACGT"); // h1's alleles under another name
    HaploDef* x3 = dna_definition(list, db, "x3", "TTTT");

    Population a(my_string("A"));
    add_entries(a, {{h1, 2}, {h2, 1}});
    Population b(my_string("B"));
    add_entries(b, {{x1, 4}, {x3, 1}, {h2, 2}});
    // Only B has an allele database and a recessive count, so the values found in the group later
    // must come from the second addition.
    b.sample_alleles = &db;
    b.recessive = 1;

    Population group(my_string("Group1"));
    group += a;
    group += b;
    ASSERT_EQ(group.haplo_entries.GetItemsInContainer(), 3);
    EXPECT_EQ(group.haplo_entries[0]->definition(), h1); // kept under the first definition
    EXPECT_EQ(group.haplo_entries[0]->count(), 6);
    EXPECT_EQ(group.haplo_entries[1]->definition(), h2);
    EXPECT_EQ(group.haplo_entries[1]->count(), 3);
    EXPECT_EQ(group.haplo_entries[2]->definition(), x3);
    EXPECT_EQ(group.nb_haplo_entries, 3);
    EXPECT_EQ(group.sample_size, 10.0);
    EXPECT_DOUBLE_EQ(group.inv_sample_size, 0.1);
    EXPECT_EQ(group.sample_alleles, &db);
    EXPECT_EQ(group.recessive_loci(), 1);
    // The pooled samples are unchanged.
    EXPECT_EQ(a.haplo_entries[0]->count(), 2);

    // Pooling a sample into itself doubles it.
    group += group;
    // Source and target are the same object here, so the merge must neither append entries while
    // walking the list nor count one twice: 6 + 6 = 12, and the size goes from 10 to 20.
    EXPECT_EQ(group.haplo_entries[0]->count(), 12);
    EXPECT_EQ(group.sample_size, 20.0);
}

TEST(Population, PoolingIndividualsAndEmptySamples) {
    Population a(my_string("A"));
    a.sample_genotypes.Add(new TPhenotype(my_string("i1"), 2.0));
    a.sample_size = 4.0;
    a.nb_haplo_entries = 2;
    Population group;
    group += a;
    group += a;
    // Individuals are appended without merging, so adding the same sample twice leaves two entries
    // for i1.
    ASSERT_EQ(group.sample_genotypes.GetItemsInContainer(), 2);
    EXPECT_EQ(group.sample_genotypes[1]->obs_count(), 2.0);
    EXPECT_EQ(group.nb_haplo_entries, 0); // individuals leave the entry count alone
    EXPECT_EQ(group.sample_size, 8.0);

    Population empty;
    empty += Population();
    EXPECT_EQ(empty.sample_size, 0.0);
    // The inverse of a zero size is kept at 0, not computed by a division.
    EXPECT_EQ(empty.inv_sample_size, 0.0);
}

TEST(Population, PermutationCountsAndCleaning) {
    Population p(my_string("A"));
    p.perm_size = 4;
    p.perm_freqs = {0.0, 3.0, 0.0, 2.0};
    p.perm_index = {1, 3};
    p.nb_present_haplotypes = 2;
    // The argument is a rank among the haplotypes present, translated by perm_index: rank 0 leads
    // to slot 1 with 3.0, rank 1 to slot 3 with 2.0. Slots 0 and 2 are empty and have no rank.
    EXPECT_EQ(p.FrequencyOfHaplotype(0), 3.0);
    EXPECT_EQ(p.FrequencyOfHaplotype(1), 2.0);
    p.DeletePermutationVectors();
    EXPECT_TRUE(p.perm_freqs.empty());
    EXPECT_TRUE(p.perm_index.empty());
    EXPECT_EQ(p.nb_present_haplotypes, 0);
    // Cleaning drops the vectors and the number present but keeps the size they were made for.
    EXPECT_EQ(p.perm_size, 4);

    p.polym_flags = {0, 1};
    EXPECT_EQ(p.polymSite(1), 1);
    p.sample_genotypes.Add(new TPhenotype(my_string("i1"), 1.0));
    p.initialize();
    EXPECT_EQ(p.sample_name, "");
    EXPECT_TRUE(p.sample_genotypes.IsEmpty());
    EXPECT_TRUE(p.polym_flags.empty());
}

// With the flag at 0, one line is one haplotype and puts a definition in the list. With 1, two
// lines form one individual, which goes to sample_genotypes and leaves the list empty.
TEST(Population, TheBlockReaderFollowsTheGenotypicFlag) {
    const std::pair<int, const char*> cases[] = {{0, "x 1 ACGT\n}\n"}, {1, "x 1 ACGT\n ACGA\n}\n"}};
    for (const auto& [genotypic, block] : cases) {
        ProfileSettings profile = profile_of(DNA, LOCUS_SEPARATOR_NONE);
        profile.GenotypicData = genotypic;
        Population p(my_string("A"), 0, profile);
        p.sample_size = 1.0;
        Haplo_DB list;
        std::istringstream in(block);
        int line_no = 0;
        my_string current;
        EXPECT_EQ(p.New_read_genetic_data(in, list, 0, line_no, current), 1);
        EXPECT_EQ(p.sample_genotypes.GetItemsInContainer(), genotypic);
        EXPECT_EQ(list.size(), 1 - genotypic);
    }
}
