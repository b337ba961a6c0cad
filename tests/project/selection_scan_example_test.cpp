// The bundled example of the scan for loci under selection
// (examples/selection_scan), read with the project reader: four samples of
// 20 diploid individuals at 20 microsatellite loci in two groups of two, and
// one planted locus whose allele frequencies differ strongly between the
// groups while the other loci drift apart only as much as an island model
// lets them. The differentiation of each locus
// is worked out here from the genotypes read, so the test checks the example
// data themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datamodel/pheno.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

constexpr int kLoci = 20;
constexpr int kPlantedLocus = 7; // counted from 1, as in make_example.py

std::string example_file(const std::string& name) {
    return std::string(VARNEX_SOURCE_DIR) + "/examples/selection_scan/" + name;
}

// Allele counts of one group at one locus: allele size -> gene copies.
using AlleleCounts = std::map<int, double>;

double squared_frequency_sum(const AlleleCounts& counts) {
    double total = 0.0;
    for (const auto& [allele, n] : counts) {
        total += n;
    }
    double sum = 0.0;
    for (const auto& [allele, n] : counts) {
        sum += (n / total) * (n / total);
    }
    return sum;
}

// The allele frequency distance between two groups in the form of FST:
// (HT - HS) / HT, HS the mean gene diversity within the groups and HT that
// of the groups pooled with equal weights.
double between_group_fst(const AlleleCounts& a, const AlleleCounts& b) {
    auto freqs = [](const AlleleCounts& c) {
        double total = 0.0;
        for (const auto& [allele, n] : c) {
            total += n;
        }
        std::map<int, double> f;
        for (const auto& [allele, n] : c) {
            f[allele] = n / total;
        }
        return f;
    };
    const std::map<int, double> fa = freqs(a);
    const std::map<int, double> fb = freqs(b);
    std::map<int, double> pooled;
    for (const auto& [allele, p] : fa) {
        pooled[allele] += p / 2.0;
    }
    for (const auto& [allele, p] : fb) {
        pooled[allele] += p / 2.0;
    }
    double pooled_sum = 0.0;
    for (const auto& [allele, p] : pooled) {
        pooled_sum += p * p;
    }
    const double ht = 1.0 - pooled_sum;
    const double hs = 1.0 - (squared_frequency_sum(a) + squared_frequency_sum(b)) / 2.0;
    return (ht - hs) / ht;
}

std::vector<int> alleles_of(const my_string& text) {
    std::istringstream in(text.c_str());
    std::vector<int> alleles;
    int a = 0;
    while (in >> a) {
        alleles.push_back(a);
    }
    return alleles;
}

struct ReadExample {
    CapturedLog log;
    TempDir dir;
    Project project;
    int status = 0;
    ReadExample() {
        project.run_settings.set_project_dir(my_string(dir.prefix().c_str()));
        status = project.newOpen(my_string(example_file("selection_scan.vxp").c_str()));
    }
};

} // namespace

TEST(SelectionScanExample, HasFourSamplesOfTwentyIndividualsAtTwentyLociInTwoGroups) {
    ReadExample r;
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(compare_reports(r.log, {}), "");
    Project& p = r.project;
    EXPECT_EQ(p.DataType, 2); // microsatellites
    EXPECT_EQ(p.GenotypicData, 1);
    ASSERT_EQ(p.samples->NbPopulations(), 4);
    for (int i = 0; i < 4; ++i) {
        Population* s = (*p.samples)[i];
        SCOPED_TRACE(s->sample_name.c_str());
        EXPECT_EQ(s->sample_size, 40.0); // 20 diploid individuals
        EXPECT_EQ(s->evaluate_nb_loci(), kLoci);
    }
    ASSERT_NE(p.structure, nullptr);
    EXPECT_EQ(p.structure->nb_groups, 2);
    EXPECT_EQ(p.structure->group_sizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(p.structure->nb_grouped_samples, 4);
}

// Allele counts of each sample at each locus, read from the individuals'
// two allele strings (one per gene copy).
std::vector<std::vector<AlleleCounts>> sample_counts(Project& p) {
    std::vector<std::vector<AlleleCounts>> counts;
    for (int i = 0; i < p.samples->NbPopulations(); ++i) {
        Population* s = (*p.samples)[i];
        counts.emplace_back(kLoci);
        double copies = 0.0;
        for (int e = 0; e < s->sample_genotypes.GetItemsInContainer(); ++e) {
            TPhenotype* individual = s->sample_genotypes[e];
            const double n = individual->obs_count();
            for (int copy = 0; copy < 2; ++copy) {
                const std::vector<int> alleles = alleles_of(individual->allele_text(copy));
                EXPECT_EQ(static_cast<int>(alleles.size()), kLoci);
                copies += n;
                for (int l = 0; l < kLoci && l < static_cast<int>(alleles.size()); ++l) {
                    counts.back()[l][alleles[l]] += n;
                }
            }
        }
        EXPECT_EQ(copies, 40.0) << s->sample_name.c_str();
    }
    return counts;
}

TEST(SelectionScanExample, PlantedLocusIsFarMoreDifferentiatedBetweenGroupsThanEveryNeutralLocus) {
    ReadExample r;
    ASSERT_EQ(r.status, 1);
    Project& p = r.project;
    ASSERT_EQ(p.samples->NbPopulations(), 4);
    // Samples 1 and 2 form the first group, samples 3 and 4 the second.
    const std::vector<std::vector<AlleleCounts>> samples = sample_counts(p);
    std::vector<std::vector<AlleleCounts>> groups(2, std::vector<AlleleCounts>(kLoci));
    for (int i = 0; i < 4; ++i) {
        for (int l = 0; l < kLoci; ++l) {
            for (const auto& [allele, n] : samples[i][l]) {
                groups[i < 2 ? 0 : 1][l][allele] += n;
            }
        }
    }
    double largest_neutral = 0.0;
    for (int l = 0; l < kLoci; ++l) {
        const double fst = between_group_fst(groups[0][l], groups[1][l]);
        if (l + 1 == kPlantedLocus) {
            EXPECT_GT(fst, 0.2) << "planted locus";
        } else {
            EXPECT_LT(fst, 0.1) << "locus " << l + 1;
            largest_neutral = std::max(largest_neutral, fst);
        }
    }
    const int planted = kPlantedLocus - 1;
    EXPECT_GT(between_group_fst(groups[0][planted], groups[1][planted]), 3.0 * largest_neutral);
    // The planted locus stays moderately heterozygous overall, so it falls
    // inside the range of heterozygosities a null distribution covers.
    AlleleCounts all = groups[0][planted];
    for (const auto& [allele, n] : groups[1][planted]) {
        all[allele] += n;
    }
    const double h = 1.0 - squared_frequency_sum(all);
    EXPECT_GT(h, 0.5);
    EXPECT_LT(h, 0.85);
}

// The neutral loci also differ between the two samples of a group, as in an
// island model with some drift within the groups. Without it the null model
// of a hierarchical scan would be one of near-free migration within groups.
TEST(SelectionScanExample, NeutralLociDifferBetweenTheSamplesOfAGroup) {
    ReadExample r;
    ASSERT_EQ(r.status, 1);
    Project& p = r.project;
    ASSERT_EQ(p.samples->NbPopulations(), 4);
    const std::vector<std::vector<AlleleCounts>> samples = sample_counts(p);
    double sum = 0.0;
    int neutral = 0;
    for (int l = 0; l < kLoci; ++l) {
        if (l + 1 == kPlantedLocus) {
            continue;
        }
        sum += between_group_fst(samples[0][l], samples[1][l]);
        sum += between_group_fst(samples[2][l], samples[3][l]);
        neutral += 2;
    }
    EXPECT_GT(sum / neutral, 0.01);
    EXPECT_LT(sum / neutral, 0.1);
}
