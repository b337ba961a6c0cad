// One-locus samples: the samples of a structure reduced to one locus, one
// definition per distinct allele, gene copies and entry counts by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "datamodel/pheno.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

constexpr const char* kPlace = "Samples::build_one_loci_sample(..)";

// Genotypic samples over two loci; `rows` per sample: count, the alleles of
// the first and of the second gene copy at each locus.
struct Individual {
    double count;
    std::vector<const char*> first;
    std::vector<const char*> second;
};

class OneLocusProject {
  public:
    OneLocusProject() {
        source.GenotypicData = 1;
        source.MissingData = '?';
        for (const char* name : {"A", "B", "C", "?"}) {
            for (int l = 0; l < 2; ++l) {
                (void)alleles.InsertAllPos(l, my_string(name), 0.0);
            }
        }
    }

    Population& genotypic(const char* name, const std::vector<Individual>& rows) {
        auto* p = new Population(my_string(name), source.NbPopulations(), source);
        p->sample_profile.set_run_settings(&run);
        p->sample_alleles = &alleles;
        for (const Individual& r : rows) {
            p->sample_genotypes.Add(
                new TPhenotype(phenotype_of(alleles, r.first, r.second, "ind", r.count)));
        }
        (void)source.sample_list.Add(p);
        return *p;
    }

    // A haplotypic sample: entries (count, allele at locus 0, at locus 1).
    Population& haplotypic(const char* name,
                           const std::vector<std::pair<int, std::vector<const char*>>>& entries) {
        auto* p = new Population(my_string(name), source.NbPopulations(), source);
        p->sample_profile.GenotypicData = 0;
        p->sample_profile.set_run_settings(&run);
        for (const auto& [count, names] : entries) {
            auto* def = new HaploDef(my_string(("d" + std::to_string(defs.size())).c_str()));
            for (size_t l = 0; l < names.size(); ++l) {
                (void)def->add_allele(alleles(static_cast<int>(l), my_string(names[l])));
            }
            defs.add(def);
            (void)p->haplo_entries.Add(new PHaploDef(count, def));
        }
        (void)source.sample_list.Add(p);
        return *p;
    }

    void group(const std::vector<Population*>& members) {
        structure.nb_groups = 1;
        structure.groups.resize(1);
        structure.group_sizes = {static_cast<int>(members.size())};
        for (Population* m : members) {
            (void)structure.groups[0].Add(m);
        }
        structure.nb_grouped_samples = static_cast<int>(members.size());
    }

    int build(int locus) { return one.build_one_loci_sample(locus, &source, &structure, &list); }

    // The entries of a one-locus sample as "name:count" words.
    static std::string entries(const MY_TIArrayAsVector<PHaploDef>& list) {
        std::string out;
        for (const PHaploDef* e : list) {
            out += std::string(out.empty() ? "" : " ") + e->name().c_str() + ":" +
                   std::to_string(e->count());
        }
        return out;
    }

    settings run;
    TAlleleDB alleles;
    Haplo_DB defs; // the source definitions
    Samples source;
    Structure structure;
    Haplo_DB list; // filled: the one-locus definitions
    Samples one;   // filled: the one-locus samples
};

} // namespace

TEST(OneLocusSample, IndividualLevelDecidesOnHalfMissingIndividuals) {
    struct Case {
        int individual_level;
        std::string entries;
        int copies;
        int total_a;
    };
    // Individuals at locus 0: A/B, A/? and A/A counted 2.5 (three passes).
    // Without the individual level the half-missing one gives its A.
    const Case cases[] = {{0, "h0:8 h1:1", 9, 8}, {1, "h0:7 h1:1", 8, 7}};
    for (const Case& c : cases) {
        OneLocusProject p;
        p.run.IncludeIndividualLevel = c.individual_level;
        Population& north = p.genotypic("North", {{1.0, {"A", "C"}, {"B", "C"}},
                                                  {1.0, {"A", "C"}, {"?", "C"}},
                                                  {2.5, {"A", "C"}, {"A", "C"}}});
        p.group({&north});
        ASSERT_EQ(p.build(0), 1) << c.individual_level;
        ASSERT_EQ(p.one.NbPopulations(), 1);
        const Population& s = *p.one[0];
        EXPECT_EQ(OneLocusProject::entries(s.haplo_entries), c.entries) << c.individual_level;
        EXPECT_EQ(s.gene_copy_entries.GetItemsInContainer(), c.copies);
        EXPECT_EQ(s.nb_haplo_entries, c.copies);
        EXPECT_EQ(s.nb_haplotypes_before_merge, c.copies);
        EXPECT_EQ(s.sample_size, c.copies);
        EXPECT_EQ(s.perm_size, 2);
        ASSERT_EQ(p.list.size(), 2);
        EXPECT_EQ(p.list[0]->total_count(), c.total_a);
        EXPECT_EQ(std::string(p.list[0]->allele_text().c_str()), "A");
        EXPECT_EQ(p.list[1]->matrix_index(), 1);
    }
}

TEST(OneLocusSample, AlleleInFiveCopiesAndSharedDefinitions) {
    OneLocusProject p;
    // At locus 1: North A/A; Outside A/A; South A/A twice and A/B once.
    Population& north = p.genotypic("North", {{1.0, {"C", "A"}, {"A", "A"}}});
    (void)p.genotypic("Outside", {{1.0, {"A", "A"}, {"A", "A"}}});
    Population& south =
        p.genotypic("South", {{2.0, {"A", "A"}, {"B", "A"}}, {1.0, {"B", "A"}, {"A", "B"}}});
    p.group({&north, &south});
    ASSERT_EQ(p.build(1), 1);
    // A sample outside the structure gets no copy.
    ASSERT_EQ(p.one.NbPopulations(), 2);
    EXPECT_EQ(std::string(p.one[1]->sample_name.c_str()), "South");
    // A in five copies: one entry of 5 and five gene-copy entries of 1.
    const Population& s = *p.one[1];
    EXPECT_EQ(OneLocusProject::entries(s.haplo_entries), "h0:5 h1:1");
    EXPECT_EQ(OneLocusProject::entries(s.gene_copy_entries), "h0:1 h0:1 h0:1 h0:1 h0:1 h1:1");
    // The definitions follow the order in which alleles are first met,
    // sample after sample: A (North) before B (South); North's A and
    // South's A share one definition.
    ASSERT_EQ(p.list.size(), 2);
    EXPECT_EQ(std::string(p.list[0]->allele_text().c_str()), "A");
    EXPECT_EQ(std::string(p.list[1]->allele_text().c_str()), "B");
    EXPECT_EQ(p.list[0]->total_count(), 7);
    EXPECT_EQ(p.one[0]->haplo_entries[0]->definition(), p.list[0]);
}

TEST(OneLocusSample, SampleWithoutDataAtTheLocusEndsWithWarning208) {
    CapturedLog log;
    OneLocusProject p;
    Population& north = p.genotypic("North", {{1.0, {"A", "A"}, {"B", "B"}}});
    Population& south = p.genotypic("South", {{2.0, {"A", "?"}, {"B", "?"}}});
    Population& west = p.genotypic("West", {{1.0, {"A", "A"}, {"B", "B"}}});
    p.group({&north, &south, &west});
    EXPECT_EQ(p.build(1), 0);
    // The sample without data is added; the later one is not made.
    EXPECT_EQ(p.one.NbPopulations(), 2);
    EXPECT_EQ(
        compare_reports(
            log, {{"WARNING", kPlace,
                   static_cast<int>(
                       MessageCode::A_POPULATION_DOES_NOT_CONTAIN_ANY_DATA_FOR_A_GIVEN_LOCUS)}}),
        "");
    EXPECT_NE(log.text().find("Population 'South' does not contain any data at locus #2.\n\t\tIt "
                              "is therefore impossible to make an AMOVA for this locus"),
              std::string::npos);
}

TEST(OneLocusSample, HaplotypicEntriesKeepTheirCountsAndTotals) {
    OneLocusProject p;
    Population& north = p.haplotypic("North", {{3, {"A", "B"}}, {2, {"C", "B"}}, {1, {"A", "?"}}});
    Population& south = p.haplotypic("South", {{4, {"?", "B"}}, {1, {"C", "C"}}});
    p.group({&north, &south});
    ASSERT_EQ(p.build(0), 1);
    EXPECT_EQ(OneLocusProject::entries(p.one[0]->haplo_entries), "h0:4 h1:2");
    EXPECT_EQ(OneLocusProject::entries(p.one[1]->haplo_entries), "h1:1");
    EXPECT_EQ(p.one[0]->sample_size, 6.0);
    EXPECT_EQ(p.one[1]->sample_size, 1.0);
    EXPECT_EQ(p.one[1]->nb_haplotypes_before_merge, 1);
    EXPECT_EQ(p.one[0]->gene_copy_entries.GetItemsInContainer(), 0);
    // The totals count the gene copies that carry each allele.
    EXPECT_EQ(p.list[0]->total_count(), 4);
    EXPECT_EQ(p.list[1]->total_count(), 3);
}

TEST(OneLocusSample, LocusBeyondTheDataIsSaidInTheLog) {
    CapturedLog log;
    OneLocusProject p;
    Population& north = p.haplotypic("North", {{3, {"A", "B"}}});
    p.group({&north});
    EXPECT_EQ(p.build(2), 0);
    EXPECT_NE(log.text().find("\t\tSamples::build_one_loci_sample(..): ERROR the selected loci is "
                              "too large"),
              std::string::npos);
    EXPECT_TRUE(report_lines(log).empty());
}
