// The samples of the pass over groups: one sample per group pooling the
// data of the group's samples, in a flat structure of one group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popsta.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/tempdir.h"

namespace {

// A project of haplotypic samples, each of one haplotype with a count, in
// groups that list sample positions.
struct GroupedProject {
    // Owns the definitions, while the sample entries hold plain pointers to them. The unique_ptr
    // keeps each address fixed when the vector grows, and being declared before the project, the
    // definitions and alleles are destroyed after it.
    std::vector<std::unique_ptr<HaploDef>> definitions;
    TAlleleDB alleles;
    Project project;

    // Sample k gets its own haplotype "hk" with counts[k] copies. A position may occur in several
    // groups, and a group may be empty.
    GroupedProject(TDataType type, const std::vector<int>& counts,
                   const std::vector<std::vector<int>>& groups) {
        // The type is held by both the project and its sample collection, so both are set.
        project.DataType = type;
        project.samples->DataType = type;
        for (size_t k = 0; k < counts.size(); ++k) {
            definitions.push_back(
                std::make_unique<HaploDef>(my_string(("h" + std::to_string(k)).c_str())));
            // Samples at even and odd positions differ at the last site, so pooling neighbours
            // such as 0 and 1 must yield two haplotypes.
            definitions.back()->set_allele_text(my_string(k % 2 == 0 ? "ACGT" : "ACGA"));
            definitions.back()->build_haplovect(&alleles, '\0', 0, 0.1);
            // A plain Population whatever the data type, so a PopulDNA or PopulStandard found
            // among the pooled samples was chosen from the type and not copied from the source.
            auto* sample = new Population(my_string(("s" + std::to_string(k)).c_str()));
            sample->haplo_entries.Add(new PHaploDef(counts[k], definitions.back().get()));
            // Adding to the entry list does not touch these totals, so they are filled by hand.
            sample->nb_haplo_entries = 1;
            sample->sample_size = counts[k];
            project.samples->sample_list.Add(sample);
        }
        Structure& s = *project.structure;
        s.nb_groups = static_cast<int>(groups.size());
        s.groups.resize(groups.size());
        // One size is appended per group below, so sizes already present would shift the list
        // against the groups.
        s.group_sizes.clear();
        for (size_t g = 0; g < groups.size(); ++g) {
            for (const int k : groups[g]) {
                // The group points to the project's own sample, not to a copy. The counter rises
                // per listing: {0, 1}, {}, {1} gives 3 grouped samples out of 2 existing ones.
                s.groups[g].Add((*project.samples)[k]);
                ++s.nb_grouped_samples;
            }
            s.group_sizes.push_back(static_cast<int>(groups[g].size()));
        }
    }

    // The caller supplies both results and must keep the pooled samples alive while the flat
    // structure is in use, since its group points to them.
    void pool(Samples& pooled, Structure& flat) {
        project.poolSamplesInGroups(*project.samples, *project.structure, pooled, flat);
    }
};

} // namespace

TEST(PooledGroups, OneSampleOfTheDataTypePerGroupInAFlatStructure) {
    // Group sizes follow from the counts: 3 + 2 = 5, then 4 and 1.
    GroupedProject p(DNA, {3, 2, 4, 1}, {{0, 1}, {2}, {3}});
    Samples pooled;
    Structure flat;
    p.pool(pooled, flat);
    ASSERT_EQ(pooled.NbPopulations(), 3);
    const char* names[] = {"Group1", "Group2", "Group3"};
    const double sizes[] = {5.0, 4.0, 1.0};
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(names[g]);
        const Population& sample = *pooled[g];
        EXPECT_EQ(sample.sample_name, my_string(names[g]));
        EXPECT_EQ(sample.sample_index, g);
        EXPECT_TRUE(sample.is_group);
        EXPECT_NE(dynamic_cast<const PopulDNA*>(&sample), nullptr);
        EXPECT_EQ(sample.sample_size, sizes[g]);
    }
    // Group1 pools two different haplotypes.
    EXPECT_EQ(pooled[0]->haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(flat.structure_name, my_string("Pooled flat structure"));
    EXPECT_EQ(flat.nb_groups, 1);
    EXPECT_EQ(flat.nb_grouped_samples, 3);
    // The flat group counts pooled samples, one per original group, and not the haplotype copies
    // in them.
    ASSERT_EQ(flat.group_sizes, std::vector<int>{3});
    ASSERT_EQ(flat.groups.size(), 1u);
    ASSERT_EQ(flat.groups[0].GetItemsInContainer(), 3);
    for (int g = 0; g < 3; ++g) {
        // The same pointers are expected, so the flat structure refers to the pooled samples
        // themselves.
        EXPECT_EQ(flat.groups[0][g], pooled[g]);
    }
    // The project's own samples stay as they were.
    EXPECT_EQ(p.project.samples->NbPopulations(), 4);
    EXPECT_EQ((*p.project.samples)[0]->sample_size, 3.0);
    EXPECT_FALSE((*p.project.samples)[0]->is_group);
}

TEST(PooledGroups, EmptyGroupsAndSamplesListedTwice) {
    // The second sample is in the first and third groups and counts fully in each: 3 + 2 = 5 and
    // 2. The empty group still gives a sample, of size 0, which keeps sample positions equal to
    // group positions.
    GroupedProject p(STANDARD, {3, 2}, {{0, 1}, {}, {1}});
    Samples pooled;
    Structure flat;
    p.pool(pooled, flat);
    ASSERT_EQ(pooled.NbPopulations(), 3);
    EXPECT_NE(dynamic_cast<const PopulStandard*>(pooled[0]), nullptr);
    EXPECT_EQ(pooled[0]->sample_size, 5.0);
    EXPECT_EQ(pooled[1]->sample_size, 0.0);
    EXPECT_TRUE(pooled[1]->haplo_entries.IsEmpty());
    EXPECT_EQ(pooled[2]->sample_size, 2.0);
    EXPECT_EQ(flat.group_sizes, std::vector<int>{3});
}

TEST(PooledGroups, GenotypesBecomePseudoHaplotypes) {
    CapturedLog log;
    TempDir dir;
    write_file(dir.file("g.vxp"),
               "[Profile]\nTitle=\"genotypes\"\nNbSamples=2\nDataType=STANDARD\n"
               "GenotypicData=1\nGameticPhase=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n"
               "[Data]\n[[Samples]]\n"
               "SampleName=\"a\"\nSampleSize=2\nSampleData={\n"
               "i1 1 12 14\n     13 14\ni2 1 12 15\n     12 14\n}\n"
               "SampleName=\"b\"\nSampleSize=1\nSampleData={\n"
               "i3 1 13 15\n     12 15\n}\n"
               "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n\"a\"\n\"b\"\n}\n");
    Project project;
    ASSERT_EQ(project.newOpen(my_string(dir.file("g.vxp").c_str())), 1);
    project.run_settings.TaskNumber = TASK_STANDARD_INDICES;
    ASSERT_EQ(project.make_run_possible(), 1);
    // Reset after the run was prepared, so that the 1 expected below can come only from the
    // pooling.
    project.phenotypes_converted = 0;
    Samples pooled;
    // Copies the profile part of the project's samples, such as data type and phase, into the new
    // collection, and leaves its sample list empty for the pooling to fill.
    static_cast<ProfileSettings&>(pooled) = *project.samples;
    Structure flat;
    project.poolSamplesInGroups(*project.samples, *project.structure, pooled, flat);
    EXPECT_EQ(project.phenotypes_converted, 1);
    ASSERT_EQ(pooled.NbPopulations(), 1);
    // The 2 individuals of a and the 1 of b give three genotypes; the size counts two gene copies
    // for each, hence 6.
    EXPECT_EQ(pooled[0]->sample_genotypes.GetItemsInContainer(), 3);
    EXPECT_EQ(pooled[0]->sample_size, 6.0);
    EXPECT_FALSE(pooled[0]->haplo_entries.IsEmpty()) << "pseudo-haplotypes were made";
}

// Frequency data name their haplotypes and hold no alleles: a group keeps
// the haplotypes of its samples apart by name, summing the copies of each.
// A: h1 3, h2 2, h4 1; B: h1 2, h3 4; C: h2 4, h4 2; groups {A B} and {C}.
TEST(PooledGroups, FrequencyHaplotypesArePooledByName) {
    Project project;
    project.DataType = FREQUENCY;
    project.samples->DataType = FREQUENCY;
    std::vector<std::unique_ptr<HaploDef>> definitions;
    for (const char* name : {"h1", "h2", "h3", "h4"}) {
        // No allele text is set, so the name is all that can tell these haplotypes apart.
        definitions.push_back(std::make_unique<HaploDef>(my_string(name)));
    }
    // Each pair is a position in the definitions and a count, so {3, 1} means one copy of h4.
    const std::vector<std::vector<std::pair<int, int>>> samples = {
        {{0, 3}, {1, 2}, {3, 1}}, {{0, 2}, {2, 4}}, {{1, 4}, {3, 2}}};
    for (size_t k = 0; k < samples.size(); ++k) {
        auto* sample = new Population(my_string(("s" + std::to_string(k)).c_str()));
        for (const auto& [h, count] : samples[k]) {
            sample->haplo_entries.Add(
                new PHaploDef(count, definitions[static_cast<size_t>(h)].get()));
            // Each of the three samples sums to 6, which makes the group sizes 6 + 6 = 12 and 6.
            sample->sample_size += count;
        }
        sample->nb_haplo_entries = sample->haplo_entries.GetItemsInContainer();
        project.samples->sample_list.Add(sample);
    }
    Structure& s = *project.structure;
    s.nb_groups = 2;
    s.groups.resize(2);
    s.groups[0].Add((*project.samples)[0]);
    s.groups[0].Add((*project.samples)[1]);
    s.groups[1].Add((*project.samples)[2]);
    s.group_sizes = {2, 1};
    s.nb_grouped_samples = 3;

    Samples pooled;
    Structure flat;
    project.poolSamplesInGroups(*project.samples, *project.structure, pooled, flat);
    ASSERT_EQ(pooled.NbPopulations(), 2);
    // The order is part of the check: haplotypes stand in order of first appearance, so h3, met
    // first in the second sample, follows h4. Shared names are summed, h1 to 3 + 2 = 5.
    const std::vector<std::vector<std::pair<std::string, int>>> expected = {
        {{"h1", 5}, {"h2", 2}, {"h4", 1}, {"h3", 4}}, {{"h2", 4}, {"h4", 2}}};
    const double sizes[] = {12.0, 6.0};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const Population& group = *pooled[g];
        EXPECT_EQ(group.sample_size, sizes[g]);
        std::vector<std::pair<std::string, int>> entries;
        for (const PHaploDef* entry : group.haplo_entries) {
            entries.emplace_back(entry->name().c_str(), entry->count());
        }
        EXPECT_EQ(entries, expected[static_cast<size_t>(g)]);
        EXPECT_EQ(group.nb_haplo_entries,
                  static_cast<int>(expected[static_cast<size_t>(g)].size()));
    }
}
