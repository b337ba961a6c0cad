// Samples from simulated genealogies: mutations placed on the collection's genealogy, its leaves
// read back as samples shaped like the template samples, and loci accumulated into individuals.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/genealogy_trees.h"
#include "support/reports.h"

namespace {

// Template samples of the given names and sizes in gene copies.
void templates(Samples& samples, const std::vector<std::pair<const char*, double>>& sizes) {
    for (const auto& [name, size] : sizes) {
        auto* p = new Population(my_string(name));
        p->sample_size = size;
        samples.sample_list.Add(p);
    }
}

// A genealogy of n leaves (a caterpillar, ages 1, 2 ...) whose leaf i carries states[i].
void leaves_with_states(TTree& tree, const std::vector<std::vector<int>>& states) {
    const int n = static_cast<int>(states.size());
    std::vector<Join> joins;
    for (int j = 0; j + 1 < n; ++j) {
        joins.push_back({j == 0 ? 0 : n + j - 1, j + 1, static_cast<double>(j + 1)});
    }
    build_by_hand(tree, n, joins);
    for (int i = 0; i < n; ++i) {
        const std::vector<int>& s = states[static_cast<size_t>(i)];
        TNode* leaf = tree[i];
        leaf->sequence = std::make_unique<myVectInt>(static_cast<int>(s.size()));
        leaf->seq_length = static_cast<int>(s.size());
        for (size_t k = 0; k < s.size(); ++k) {
            (*leaf->sequence)[static_cast<int>(k)] = s[k];
        }
    }
}

// "name:text x count" of each haplotype entry of a sample, in order.
std::string entries_of(const Population& p) {
    std::string out;
    for (const PHaploDef* e : p.haplo_entries) {
        out += std::string(out.empty() ? "" : " ") + e->definition()->name().c_str() + ":" +
               e->definition()->allele_text().c_str() + "x" + std::to_string(e->count());
    }
    return out;
}

// "string1/string2" of each individual of a sample, in order, with the individual's name first.
std::string individuals_of(const Population& p) {
    std::string out;
    for (TPhenotype* ind : p.sample_genotypes) {
        out += std::string(out.empty() ? "" : " ") + ind->name().c_str() + "=" +
               ind->allele_text(0).c_str() + "/" + ind->allele_text(1).c_str();
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading the leaves

TEST(SimulatedSamples, LeafStatesBecomeAlleleTextsOfTheModelsClass) {
    struct Row {
        const char* what;
        Mut_Type model;
        std::vector<std::vector<int>> states; // one leaf each, one sample of all leaves
        std::string entries;
        TDataType type;
    };
    const Row rows[] = {
        {"DNA sites", MUT_DNA, {{0, 1, 2, 3}, {0, 1, 2, 2}}, "0_1_2_3:AGCTx1 0_1_2_2:AGCCx1", DNA},
        {"DNA, a state beyond T", MUT_DNA, {{7}}, "7:Ax1", DNA},
        {"two states", MUT_TWO_STATE, {{1, 0}, {2, 1}}, "1_0:10x1 2_1:01x1", RFLP},
        {"microsatellite state 15", MUT_STEPWISE, {{15}, {-1}}, "15:215 x1 -1:199 x1", MICROSAT},
        {"infinite alleles, two sites", MUT_INFINITE_ALLELES, {{3, 0}}, "3_0:203 200 x1", STANDARD},
        {"identical leaves form one class", MUT_DNA, {{2}, {1}, {2}}, "2:Cx2 1:Gx1", DNA},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Samples observed;
        templates(observed, {{"pop", static_cast<double>(r.states.size())}});
        Samples sims;
        leaves_with_states(sims.genealogy, r.states);
        Haplo_DB list;
        TAlleleDB alleles;
        sims.readPopDataFromSims(observed, list, &alleles, r.model, false);
        ASSERT_EQ(sims.NbPopulations(), 1);
        Population& p = *sims[0];
        EXPECT_EQ(entries_of(p), r.entries);
        EXPECT_EQ(p.sample_name, my_string("pop"));
        EXPECT_EQ(p.sample_index, 0);
        EXPECT_EQ(p.sample_alleles, &alleles);
        EXPECT_EQ(p.sample_profile.genotypic_data(), 0);
        EXPECT_EQ(p.sample_size, static_cast<double>(r.states.size()));
        EXPECT_EQ(p.nb_haplo_entries, p.haplo_entries.GetItemsInContainer());
        const bool right_class = r.type == DNA        ? dynamic_cast<PopulDNA*>(&p) != nullptr
                                 : r.type == RFLP     ? dynamic_cast<PopulRFLP*>(&p) != nullptr
                                 : r.type == MICROSAT ? dynamic_cast<PopulMicrosat*>(&p) != nullptr
                                                      : dynamic_cast<PopulStandard*>(&p) != nullptr;
        EXPECT_TRUE(right_class);
        // The list holds one new definition per class, no matrix row, total count 0.
        ASSERT_EQ(list.size(), p.haplo_entries.GetItemsInContainer());
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->matrix_index(), NO_MATRIX_INDEX);
            EXPECT_EQ(list[i]->total_count(), 0);
        }
    }
}

TEST(SimulatedSamples, EachSampleReadsItsOwnRangeOfLeavesAndSharesDefinitions) {
    // Leaves 0-2 belong to North, 3-4 to South; a state met in both samples is one definition.
    Samples observed;
    templates(observed, {{"North", 3}, {"South", 2}});
    observed.set_locus_separator('/');
    Samples sims;
    leaves_with_states(sims.genealogy, {{0}, {3}, {0}, {3}, {1}});
    Haplo_DB list;
    auto kept = std::make_unique<HaploDef>(my_string("1"));
    kept->set_allele_text("G");
    list.add(kept.release()); // met before: reused
    sims.readPopDataFromSims(observed, list, nullptr, MUT_DNA, false);
    ASSERT_EQ(sims.NbPopulations(), 2);
    EXPECT_EQ(entries_of(*sims[0]), "0:Ax2 3:Tx1");
    EXPECT_EQ(entries_of(*sims[1]), "3:Tx1 1:Gx1");
    EXPECT_EQ(sims[0]->haplo_entries[1]->definition(), sims[1]->haplo_entries[0]->definition());
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(sims[1]->sample_index, 1);
    // Each sample and the collection carry the template collection's profile.
    EXPECT_EQ(sims[1]->sample_profile.locus_separator(), '/');
    EXPECT_EQ(sims.locus_separator(), '/');
}

TEST(SimulatedSamples, StructureOrderGivesTheLeaves) {
    // Groups {South}, {North}: South's two copies are leaves 0-1, North's leaf 2.
    Samples observed;
    templates(observed, {{"North", 1}, {"South", 2}});
    Structure grouping;
    grouping.groups.resize(2);
    grouping.nb_groups = 2;
    grouping.groups[0].Add(observed[1]);
    grouping.groups[1].Add(observed[0]);
    Samples sims;
    leaves_with_states(sims.genealogy, {{1}, {1}, {0}});
    Haplo_DB list;
    sims.readPopDataFromSims(observed, grouping, list, nullptr, MUT_TWO_STATE, false);
    ASSERT_EQ(sims.NbPopulations(), 2);
    EXPECT_EQ(sims[0]->sample_name, my_string("South"));
    EXPECT_EQ(entries_of(*sims[0]), "1:1x2");
    EXPECT_EQ(sims[1]->sample_name, my_string("North"));
    EXPECT_EQ(entries_of(*sims[1]), "0:0x1");
    EXPECT_EQ(sims[1]->sample_index, 1);
}

TEST(SimulatedSamples, GenotypicLeavesPairIntoIndividuals) {
    CapturedLog log;
    Samples observed;
    templates(observed, {{"even", 4}, {"odd", 5}});
    Samples sims;
    leaves_with_states(sims.genealogy, {{1}, {2}, {1}, {1}, {3}, {4}, {5}, {6}, {7}});
    Haplo_DB list;
    sims.readPopDataFromSims(observed, list, nullptr, MUT_STEPWISE, true);
    ASSERT_EQ(sims.NbPopulations(), 2);
    // Identical leaves stay separate gene copies.
    EXPECT_EQ(individuals_of(*sims[0]), "simGen=201 /202  simGen=201 /201 ");
    EXPECT_EQ(sims[0]->sample_size, 4.0);
    EXPECT_EQ(sims[0]->sample_profile.genotypic_data(), 1);
    EXPECT_TRUE(sims[0]->haplo_entries.IsEmpty());
    EXPECT_EQ(list.size(), 0);
    // The fifth copy has no partner: two individuals, and the log says so.
    EXPECT_EQ(individuals_of(*sims[1]), "simGen=203 /204  simGen=205 /206 ");
    EXPECT_EQ(sims[1]->sample_size, 4.0);
    EXPECT_NE(log.text().find("the last gene copy of sample \"odd\" has no partner"),
              std::string::npos);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(SimulatedSamples, LeavesWithoutSitesGiveASampleWithoutData) {
    Samples observed;
    templates(observed, {{"a", 2}});
    Samples sims;
    build_by_hand(sims.genealogy, 2, {{0, 1, 1.0}});
    Haplo_DB list;
    sims.readPopDataFromSims(observed, list, nullptr, MUT_TWO_STATE, false);
    ASSERT_EQ(sims.NbPopulations(), 1);
    EXPECT_NE(dynamic_cast<PopulRFLP*>(sims[0]), nullptr);
    EXPECT_EQ(sims[0]->sample_name, my_string("a"));
    EXPECT_EQ(sims[0]->sample_index, 0);
    EXPECT_TRUE(sims[0]->haplo_entries.IsEmpty());
    EXPECT_EQ(sims[0]->sample_size, 0.0);
}

TEST(SimulatedSamples, LeavesThatMissTheSampleSizeAreRefused) {
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, double>> sizes;
        int made; // samples appended before the refused one
    };
    const Row rows[] = {
        {"a size that is not a whole number", {{"a", 2}, {"b", 1.5}}, 1},
        {"more copies than leaves", {{"a", 2}, {"b", 3}}, 1},
        {"the first sample", {{"a", 4}}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CapturedLog log;
        Samples observed;
        templates(observed, r.sizes);
        Samples sims;
        leaves_with_states(sims.genealogy, {{0}, {1}, {0}});
        Haplo_DB list;
        sims.readPopDataFromSims(observed, list, nullptr, MUT_DNA, false);
        EXPECT_EQ(sims.NbPopulations(), r.made);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Samples::readPopDataFromSims sample()", 147}}),
                  "");
    }
}

TEST(SimulatedSamples, AStopAmongTheLeavesAppendsNoneOfTheSampleUnderWay) {
    // A sample of 2 copies, then one of 70,000, whose leaves reach a read of the stop: with the
    // run to stop the first sample stands alone and nothing is reported; with the same run going
    // on both are read.
    struct Row {
        const char* what;
        Mut_Type model;
        bool genotypic;
    };
    const Row rows[] = {
        {"haplotypic, classes of identical leaves", MUT_DNA, false},
        {"genotypic, individuals", MUT_STEPWISE, true},
    };
    std::vector<std::vector<int>> states;
    for (int i = 0; i < 70002; ++i) {
        states.push_back({i % 2});
    }
    for (const Row& r : rows) {
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (stop ? ", stopped" : ", going on"));
            CapturedLog log;
            Samples observed;
            templates(observed, {{"small", 2}, {"large", 70000}});
            Samples sims;
            settings run;
            run.set_stop(stop ? 1 : 0);
            sims.set_run_settings(&run);
            leaves_with_states(sims.genealogy, states);
            Haplo_DB list;
            sims.readPopDataFromSims(observed, list, nullptr, r.model, r.genotypic);
            ASSERT_EQ(sims.NbPopulations(), stop ? 1 : 2);
            EXPECT_EQ(sims[0]->sample_name, my_string("small"));
            EXPECT_EQ(sims[0]->sample_size, 2.0);
            if (!stop) {
                EXPECT_EQ(sims[1]->sample_size, 70000.0);
            }
            EXPECT_EQ(compare_reports(log, {}), "");
        }
    }
}

TEST(SimulatedSamples, AStopAmongTheIndividualsGivenBackLeavesTheRestHeld) {
    // Genotypic leaves of 2 and 140,000 gene copies: 70,001 individuals, past a read of the
    // stop. Raised, the giving back ends with both samples still held and individuals left;
    // lowered, a second call empties the list.
    std::vector<std::vector<int>> states;
    for (int i = 0; i < 140002; ++i) {
        states.push_back({i % 2});
    }
    Samples observed;
    templates(observed, {{"small", 2}, {"large", 140000}});
    Samples sims;
    settings run;
    sims.set_run_settings(&run);
    leaves_with_states(sims.genealogy, states);
    Haplo_DB list;
    sims.readPopDataFromSims(observed, list, nullptr, MUT_STEPWISE, true);
    ASSERT_EQ(sims.NbPopulations(), 2);
    const auto held = [&sims] {
        long entries = 0;
        for (int k = 0; k < sims.NbPopulations(); ++k) {
            entries += sims[k]->sample_genotypes.GetItemsInContainer() +
                       sims[k]->gene_copy_entries.GetItemsInContainer() +
                       sims[k]->haplo_entries.GetItemsInContainer();
        }
        return entries;
    };
    const long before = held();
    ASSERT_GT(before, kCopiesBetweenStopReads);
    run.set_stop(1);
    EXPECT_FALSE(sims.clean_unless_stopped(&run));
    EXPECT_EQ(sims.NbPopulations(), 2);
    EXPECT_EQ(held(), before - (kCopiesBetweenStopReads - 1));
    run.set_stop(0);
    EXPECT_TRUE(sims.clean_unless_stopped(&run));
    EXPECT_EQ(sims.NbPopulations(), 0);

    // A project's clean-up at a stop empties the list all the same, what it did not give
    // back left to the end of the process (still reachable, so no leak is reported).
    sims.readPopDataFromSims(observed, list, nullptr, MUT_STEPWISE, true);
    ASSERT_EQ(sims.NbPopulations(), 2);
    run.set_stop(1);
    sims.clean_or_leave_to_the_process_end(&run);
    EXPECT_EQ(sims.NbPopulations(), 0);
}

// ---------------------------------------------------------------------------------------------
// Placing mutations

class SprinkledGenealogy : public FreshHitCounts {};

TEST_F(SprinkledGenealogy, HitCountsOfAnotherSizeAreRefused) {
    CapturedLog log;
    Samples sims;
    leaves_with_states(sims.genealogy, {{0}, {0}, {0}});
    prepare_hits(4);
    sims.nb_mutations = 7;
    EXPECT_EQ(sims.sprinkle_mutations(1.0, 1, MUT_STEPWISE, 0.0, 1.0, 1.0, 0.33, 0), 0);
    EXPECT_EQ(sims.nb_mutations, 0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Samples::sprinkle_mutations()", 177}}), "");
}

TEST_F(SprinkledGenealogy, OneSnpBelowABranchWithTheRunsShareOfTheLeaves) {
    // Leaves 0, 1, 2; node 3 = (0, 1) at 1.0; root 4 = (3, 2) at 2.0. A share of 2/3 leaves only
    // node 3: leaves 0 and 1 carry the derived allele. A share of 1 leaves only the root, so the
    // allele goes below any branch with the ancestral state marked 2.
    struct Row {
        double min_daf;
        int ancestral;
    };
    for (const Row& r : {Row{2.0 / 3.0, 0}, Row{1.0, 2}}) {
        SCOPED_TRACE(r.min_daf);
        settings run;
        run.MinDafFreq = r.min_daf;
        Samples sims;
        sims.set_run_settings(&run);
        build_by_hand(sims.genealogy, 3, {{0, 1, 1.0}, {3, 2, 2.0}});
        for (int rep = 0; rep < 20; ++rep) {
            EXPECT_EQ(sims.sprinkle_mutations(1.0, 1, MUT_DNA, 0.0, 1.0, 1.0, 0.33, 0), 1);
            EXPECT_EQ(sims.nb_mutations, 1);
            EXPECT_EQ((*sims.genealogy[4]->sequence)[0], r.ancestral);
            int derived = 0;
            for (int i = 0; i < 3; ++i) {
                const int v = (*sims.genealogy[i]->sequence)[0];
                EXPECT_TRUE(v == 1 || v == r.ancestral);
                derived += v == 1 ? 1 : 0;
            }
            if (r.ancestral == 0) {
                EXPECT_EQ((*sims.genealogy[0]->sequence)[0], 1);
                EXPECT_EQ((*sims.genealogy[1]->sequence)[0], 1);
                EXPECT_EQ((*sims.genealogy[2]->sequence)[0], 0);
            } else {
                EXPECT_GE(derived, 1);
            }
        }
    }
}

TEST_F(SprinkledGenealogy, OtherModelsPlaceMutationsAlongEveryBranch) {
    Samples sims;
    ASSERT_EQ(sims.genealogy.allocate_tree(8), 1);
    sims.genealogy.build_tree();
    const int placed = sims.sprinkle_mutations(3.0, 5, MUT_STEPWISE, 0.0, 1.0, 1.0, 0.33, 0);
    EXPECT_EQ(placed, sims.nb_mutations);
    int on_branches = 0;
    for (int i = 0; i < 15; ++i) {
        on_branches += i == 14 ? 0 : sims.genealogy[i]->num_mut;
        EXPECT_EQ(sims.genealogy[i]->seq_length, 5);
    }
    EXPECT_EQ(placed, on_branches);
    long hits = 0;
    for (int s = 0; s < 5; ++s) {
        hits += TNode::hits[s];
    }
    EXPECT_EQ(hits, placed);
    // The next placement starts from zeroed hit counts.
    const int again = sims.sprinkle_mutations(0.0, 5, MUT_STEPWISE, 0.0, 1.0, 1.0, 0.33, 0);
    EXPECT_EQ(again, 0);
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(TNode::hits[s], 0);
    }
}

TEST_F(SprinkledGenealogy, FailedSequenceIsReported) {
    CapturedLog log;
    Samples sims;
    build_by_hand(sims.genealogy, 3, {{0, 1, 1.0}, {3, 2, 2.0}});
    ExhaustedMemory one(1);
    EXPECT_EQ(sims.sprinkle_mutations(1.0, 1, MUT_TWO_STATE, 0.0, 1.0, 1.0, 0.33, 0),
              MUTATION_PLACEMENT_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Accumulating loci

namespace {

// A haplotypic source collection of one sample: `counts[i]` gene copies of a definition whose
// alleles at loci 0, 1 are names[i][0], names[i][1].
struct HaplotypicSource {
    Samples samples;
    std::vector<std::unique_ptr<TAllele>> alleles;
    std::vector<std::unique_ptr<HaploDef>> defs;

    HaplotypicSource(const std::vector<std::pair<std::vector<const char*>, int>>& haplotypes,
                     char separator) {
        samples.set_locus_separator(separator);
        auto* p = new Population(my_string("sim"));
        for (const auto& [names, count] : haplotypes) {
            defs.push_back(std::make_unique<HaploDef>(my_string(names[0])));
            for (const char* name : names) {
                alleles.push_back(std::make_unique<TAllele>(my_string(name)));
                defs.back()->add_allele(alleles.back().get());
            }
            p->haplo_entries.Add(new PHaploDef(count, defs.back().get()));
            p->sample_size += count;
        }
        samples.sample_list.Add(p);
    }
};

} // namespace

TEST(AccumulatedLoci, FiveGeneCopiesBecomeThreeIndividuals) {
    HaplotypicSource first({{{"a", "c"}, 3}, {{"b", "d"}, 2}}, ' ');
    Samples all;
    all.addLocus(first.samples, 0, 2, false);
    ASSERT_EQ(all.NbPopulations(), 1);
    EXPECT_EQ(all[0]->sample_name, my_string("sim"));
    EXPECT_EQ(individuals_of(*all[0]), "simPhen=a /a  simPhen=a /b  simPhen=b /");
    // Room for both loci: (1 + 1) x 2 characters.
    EXPECT_GE(all[0]->sample_genotypes[0]->allele_text(0).capacity(), 4);
    // The next locus goes to the individual of the same rank.
    all.addLocus(first.samples, 1, 2, false);
    EXPECT_EQ(individuals_of(*all[0]), "simPhen=a c /a c  simPhen=a c /b d  simPhen=b d /");
}

TEST(AccumulatedLoci, WithoutSeparatorTheAllelesFollowEachOther) {
    HaplotypicSource source({{{"A", "G"}, 1}, {{"T", "C"}, 1}}, LOCUS_SEPARATOR_NONE);
    Samples all;
    all.addLocus(source.samples, 0, 2, false);
    all.addLocus(source.samples, 1, 2, false);
    EXPECT_EQ(individuals_of(*all[0]), "simPhen=AG/TC");
}

TEST(AccumulatedLoci, GenotypicLociAppendedToTheIndividuals) {
    // The first call copies the individuals as they are; later calls append the alleles of the
    // pseudo-haplotypes of the individual of the same rank.
    Samples source;
    auto* p = new Population(my_string("sim"));
    TPhenotype ind(my_string("simGen"), 1.0);
    ind.allele_text(0) = "201 ";
    ind.allele_text(1) = "203 ";
    p->sample_genotypes.Add(new TPhenotype(ind));
    source.sample_list.Add(p);
    TAlleleDB db;
    p->sample_alleles = &db;
    (void)source.build_all_vectors(' ');
    Samples all;
    all.addLocus(source, 0, 3, true);
    EXPECT_EQ(individuals_of(*all[0]), "simGen=201 /203 ");
    all.addLocus(source, 0, 3, true);
    EXPECT_EQ(individuals_of(*all[0]), "simGen=201 201 /203 203 ");
    // A collection never adds itself when empty.
    Samples empty;
    empty.addLocus(empty, 0, 1, true);
    EXPECT_EQ(empty.NbPopulations(), 0);
}

// ---------------------------------------------------------------------------------------------
// One simulated locus from end to end

TEST_F(SprinkledGenealogy, IslandLocusReadBackSampleBySample) {
    // Samples of 3, 2 and 4 copies in 5 demes; one SNP (states 0, 1 or the marked 2).
    Samples observed;
    templates(observed, {{"N", 3}, {"S", 2}, {"T", 4}});
    settings run;
    Samples sims;
    sims.set_run_settings(&run);
    for (int rep = 0; rep < 20; ++rep) {
        ASSERT_EQ(sims.genealogy.build_tree_struct_pop(observed, 1.0, 0.2, 5), 1);
        ASSERT_EQ(sims.sprinkle_mutations(1.0, 1, MUT_DNA, 0.0, 1.0, 1.0, 0.33, 0), 1);
        Haplo_DB list;
        sims.readPopDataFromSims(observed, list, nullptr, MUT_DNA, false);
        sims.genealogy.cleanDemes();
        ASSERT_EQ(sims.NbPopulations(), 3);
        int derived = 0;
        for (int k = 0; k < 3; ++k) {
            const Population& p = *sims[k];
            EXPECT_EQ(p.sample_name, observed[k]->sample_name);
            int copies = 0;
            for (const PHaploDef* e : p.haplo_entries) {
                const std::string text = e->definition()->allele_text().c_str();
                EXPECT_TRUE(text == "A" || text == "G" || text == "C") << text;
                copies += e->count();
                derived += text == "G" ? e->count() : 0;
            }
            EXPECT_EQ(copies, static_cast<int>(observed[k]->sample_size));
        }
        // The derived allele sits below a branch, never on all nine copies.
        EXPECT_GE(derived, 1);
        EXPECT_LE(derived, 8);
        sims.clean();
    }
}

TEST_F(SprinkledGenealogy, HierarchicalMicrosatelliteLocusReadAsIndividuals) {
    // Groups {T, N} and {S}: T's four copies are leaves 0-3, N's three 4-6, S's two 7-8.
    Samples observed;
    templates(observed, {{"N", 3}, {"S", 2}, {"T", 4}});
    Structure grouping;
    grouping.nb_groups = 2;
    grouping.groups.resize(2);
    grouping.groups[0].Add(observed[2]);
    grouping.groups[0].Add(observed[0]);
    grouping.groups[1].Add(observed[1]);
    Samples sims;
    ASSERT_EQ(sims.genealogy.build_tree_struct_pop(observed, grouping, 1.0, 0.3, 0.1, 3, 2), 1);
    EXPECT_GE(sims.sprinkle_mutations(2.0, 1, MUT_STEPWISE, 0.0, 1.0, 1.0, 0.33, 0), 0);
    Haplo_DB list;
    sims.readPopDataFromSims(observed, grouping, list, nullptr, MUT_STEPWISE, true);
    sims.genealogy.cleanDemes();
    ASSERT_EQ(sims.NbPopulations(), 3);
    const char* names[] = {"T", "N", "S"};
    const int individuals[] = {2, 1, 1}; // N's third copy has no partner
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sims[k]->sample_name, my_string(names[k]));
        EXPECT_NE(dynamic_cast<PopulMicrosat*>(sims[k]), nullptr);
        ASSERT_EQ(sims[k]->sample_genotypes.GetItemsInContainer(), individuals[k]);
        for (TPhenotype* ind : sims[k]->sample_genotypes) {
            for (int which = 0; which < 2; ++which) {
                // One site: a repeat-number offset + 200 and a blank.
                const std::string text = ind->allele_text(which).c_str();
                ASSERT_EQ(text.size(), 4u) << text;
                EXPECT_EQ(text[3], ' ');
            }
        }
    }
}
