// The molecular diversity table of the within-sample summary: the counts of
// DNA samples, private substitution sites, the sites with three states or
// more over all samples, "Pi", the theta rows with their "N.A." rule, and
// what the table hands to the batch collector. Expected numbers worked out
// by hand from the values set below.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datatypes/popdna.h"
#include "datatypes/poprflp.h"
#include "support/summary_run.h"
#include "support/summary_text.h"

namespace {

// An allele database as the project run leaves it: entry 0 of every locus
// is the blank allele, the observed alleles follow.
std::unique_ptr<TAlleleDB>
database_with_blanks(const std::vector<std::vector<const char*>>& sites) {
    auto db = std::make_unique<TAlleleDB>();
    for (size_t i = 0; i < sites.size(); ++i) {
        (void)db->InsertAllPos(static_cast<int>(i), my_string("null"), 0.0);
        for (const char* a : sites[i]) {
            (void)db->InsertAllPos(static_cast<int>(i), my_string(a), 1.0);
        }
    }
    db->blanks_made = 1;
    return db;
}

void flag_sites(std::initializer_list<int> flags) {
    for (int f : flags) {
        (void)PopGenetics::globalSubstPolymSites.Add(static_cast<char>(f));
    }
}

struct DnaCounts {
    int ts, tv, subst, del, ts_s, tv_s, subst_s, del_s;
};

// Three DNA samples over six sites. Sites 0 to 4 show substitutions over
// all samples: site 0 only in D1 (a transition), site 1 in D1 and D2, site 2
// only in D1 (a transversion), sites 3 and 4 only in D2; D3's transition at
// site 5 is not among them. So D1 and D2 have two private sites each.
// Site 1 alone has three states or more once gaps, missing data and
// ambiguity codes are set aside: site 2 holds a gap, A and C, two states
// whichever of them its first gene copy holds, as site 3 (A, a gap and C).
std::unique_ptr<TAlleleDB> three_dna_samples(SummaryRun& r) {
    const char* names[] = {"D1", "D2", "D3"};
    const DnaCounts counts[] = {
        {2, 1, 3, 0, 2, 1, 3, 0}, {4, 0, 4, 1, 3, 0, 3, 1}, {0, 0, 0, 2, 0, 0, 0, 1}};
    const std::vector<std::vector<int>> ts = {
        {1, 1, 0, 0, 0, 0}, {0, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1}};
    const std::vector<std::vector<int>> tv = {
        {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    const std::vector<std::vector<int>> polym = {
        {1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}};
    const std::vector<std::vector<int>> usable = {
        {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0}};
    const double pi[] = {1.5, 2.25, 0.0};
    const double theta_h[] = {1.0, 2.0, -1.0};
    const double sd_theta_pi[] = {0.1, 0.2, 0.3};
    auto db = database_with_blanks({{"A", "C"},
                                    {"A", "-", "C", "G"},
                                    {"-", "A", "C"},
                                    {"A", "-", "C"},
                                    {"A", "N", "C"},
                                    {"A", "C", "G"}});
    for (size_t k = 0; k < 3; ++k) {
        auto& p = r.add<PopulDNA>(names[k]);
        const DnaCounts& c = counts[k];
        p._numTs = c.ts;
        p._numTv = c.tv;
        p._numSubst = c.subst;
        p._numDel = c.del;
        p._numTsSites = c.ts_s;
        p._numTvSites = c.tv_s;
        p._numSubstSites = c.subst_s;
        p._numDelSites = c.del_s;
        p._tsSiteFlags = ts[k];
        p._tvSiteFlags = tv[k];
        p.polym_flags = polym[k];
        p._useSite = usable[k];
        p._pi = pi[k];
        p._thetaH = theta_h[k];
        p._sdThetaH = 0.5;
        p._thetaPi = pi[k];
        p._sdThetaPi = sd_theta_pi[k];
        p.sample_alleles = db.get();
        p.sample_profile.set_missing_data('?');
    }
    flag_sites({1, 1, 1, 1, 1, 0});
    return db;
}

const std::string kHeads = column_heads({"D1", "D2", "D3"});
const std::string kTop = "\n---------------------------\nMolecular diversity indexes";

TEST(SummaryMolecular, DnaTableInHtml) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 2; // the standard tables set the fixed notation first
    r.run.ComputeTheta = 1 | 8;
    SumStat.TOT_S = true;
    SumStat.MEAN_PI = true;
    const auto db = three_dna_samples(r);
    const std::string doc = r.write();
    EXPECT_EQ(
        summary_section(doc, "moldiv", false),
        summary_anchor("moldiv", false) + kTop + "\n" + dashes(85) + "               Statistics" +
            kHeads + "\n" + dashes(85) +
            "       No. of transitions           2           4           0       2.000       "
            "2.000\n"
            "     No. of transversions           1           0           0       0.333       "
            "0.577\n"
            "     No. of substitutions           3           4           0       2.333       "
            "2.082\n"
            "            No. of indels           0           1           2       1.000       "
            "1.000\n"
            "         No. of ts. sites           2           3           0       1.667       "
            "1.528\n"
            "         No. of tv. sites           1           0           0       0.333       "
            "0.577\n"
            "      No. of subst. sites           3           3           0       2.000       1.732"
            "  Total:           1\n"
            " No. private subst. sites           2           2           0       1.333       "
            "1.155\n"
            "       No. of indel sites           0           1           1       0.667       "
            "0.577\n"
            "                       Pi     1.50000     2.25000     0.00000     1.25000     "
            "1.14564\n\n"
            // One theta of -1: N.A. there and for the mean and s.d.
            "                  Theta_H     1.00000     2.00000        N.A.        N.A.        "
            "N.A.\n"
            "             s.d. Theta_H     0.50000     0.50000     0.50000     0.50000     "
            "0.00000\n"
            "                 Theta_pi     1.50000     2.25000     0.00000     1.25000     "
            "1.14564\n"
            "            s.d. Theta_pi     0.10000     0.20000     0.30000     0.20000     "
            "0.10000\n" +
            dashes(85));
    EXPECT_EQ(r.at<PopulDNA>(0)._numPrivateSubstSites, 2);
    EXPECT_EQ(SumStat.tot_S, 1.0);
    ASSERT_EQ(SumStat.prS_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.prS_[0], 2.0);
    EXPECT_EQ(SumStat.prS_[2], 0.0);
    ASSERT_EQ(SumStat.Pi_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.Pi_[1], 2.25);
    EXPECT_EQ(SumStat.mean_Pi, 1.25);
    EXPECT_EQ(SumStat.sd_Pi, 0.0); // SD_PI not set
}

// A sample that uses none of its sites (D3 made one here, with what its
// molecular diversity leaves: no theta(S), no theta(pi)) shows "N.A." for
// pi, theta(S) and theta(pi) and their s.d., and the rows' mean and s.d. are
// those of D1 and D2 alone: pi 1.5 and 2.25 (1.875, 0.53033), theta(S) 1
// and 1.5 (1.25, 0.35355), its s.d. 0.4 and 0.6 (0.5, 0.14142), the s.d.
// of theta(pi) 0.1 and 0.2 (0.15, 0.07071), and its private sites. Its
// other counts of sites, 0 each, stand in theirs. Theta(Hom), from the haplotypes as named, keeps
// its rule: D3's value not computed, no mean.
TEST(SummaryMolecular, SampleThatUsesNoSiteIsLeftOutOfTheMeans) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 2;
    r.run.ComputeTheta = 1 | 2 | 8;
    const auto db = three_dna_samples(r);
    const double theta_s[] = {1.0, 1.5};
    const double sd_theta_s[] = {0.4, 0.6};
    for (int k = 0; k < 2; ++k) {
        r.at<PopulDNA>(k)._thetaS = theta_s[k];
        r.at<PopulDNA>(k)._sdThetaS = sd_theta_s[k];
    }
    auto& d3 = r.at<PopulDNA>(2);
    d3._useSite = {0, 0, 0, 0, 0, 0};
    d3._thetaS = d3._sdThetaS = NOT_COMPUTED;
    d3._thetaPi = d3._sdThetaPi = NOT_COMPUTED;
    // A transition flagged at site 3, which D3 does not use: site 3 stays
    // D2's own, so D1 and D2 hold two private sites each (mean 2, s.d. 0)
    // and D3, which holds no site, none to show.
    d3._tsSiteFlags = {0, 0, 0, 1, 0, 0};
    const std::string table = summary_section(r.write(), "moldiv", false);
    ASSERT_EQ(SumStat.prS_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.prS_[1], 2.0);
    EXPECT_EQ(SumStat.prS_[2], NOT_COMPUTED);
    for (const char* row :
         {"         No. of ts. sites           2           3           0       1.667       1.528\n",
          " No. private subst. sites           2           2        N.A.       2.000       0.000\n",
          "                       Pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "                  Theta_H     1.00000     2.00000        N.A.        N.A.        N.A.\n",
          "                  Theta_S     1.00000     1.50000        N.A.     1.25000     0.35355\n",
          "             s.d. Theta_S     0.40000     0.60000        N.A.     0.50000     0.14142\n",
          "                 Theta_pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "            s.d. Theta_pi     0.10000     0.20000        N.A.     0.15000     "
          "0.07071\n"}) {
        EXPECT_NE(table.find(row), std::string::npos) << row << table;
    }
}

// In XML output the open tag is followed by a line end and the close tag
// comes before the closing dash line.
TEST(SummaryMolecular, XmlWrapper) {
    SummaryRun r(DNA, true);
    r.run.TaskNumber = 1 | 2;
    const auto db = three_dna_samples(r);
    const std::string table = summary_section(r.write(), "moldiv", true);
    EXPECT_EQ(table.rfind(summary_anchor("moldiv", true) + kTop +
                              "</data> <sumMolecDivIndexes samp=\"moldiv\" time=\"T\">\n\n" +
                              dashes(85),
                          0),
              0U)
        << table;
    const std::string end = "</sumMolecDivIndexes> <data>\n\n" + dashes(85);
    EXPECT_EQ(table.substr(table.size() - end.size()), end);
}

// A first sample with a transition weight of 0 leaves every sample's count
// of private sites as it was.
TEST(SummaryMolecular, TransitionWeightZeroKeepsPrivateCounts) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 2;
    const auto db = three_dna_samples(r);
    r.at<PopulDNA>(0).set_transition_weight(0.0);
    r.at<PopulDNA>(1)._numPrivateSubstSites = 7;
    EXPECT_NE(r.write().find(" No. private subst. sites           0           7           0"),
              std::string::npos);
}

// RFLP data: no count rows; the sites with three states are counted (no
// ambiguity codes for RFLP) and stored under TOT_S only; theta rows of
// haplotypic data include Theta_k.
TEST(SummaryMolecular, RflpOnlyThetaRows) {
    for (bool tot_s : {false, true}) {
        SummaryRun r(RFLP, false);
        r.run.TaskNumber = 1 | 2;
        r.run.ComputeTheta = 4;
        SumStat.TOT_S = tot_s;
        auto db = database_with_blanks({{"0", "1", "N"}, {"0", "1"}});
        for (const char* name : {"R1", "R2"}) {
            auto& p = r.add<PopulRFLP>(name);
            p.polym_flags = {1, 1};
            p._useSite = {1, 1};
            p.sample_alleles = db.get();
            p._thetaK = 2.0;
            p._thetaKInf = 1.0;
            p._thetaKSup = 4.0;
        }
        flag_sites({1, 1});
        EXPECT_EQ(
            summary_section(r.write(), "moldiv", false),
            summary_anchor("moldiv", false) + kTop + "\n" + dashes(73) +
                "               Statistics" + column_heads({"R1", "R2"}) + "\n" + dashes(73) +
                "                  Theta_k     2.00000     2.00000     2.00000     0.00000\n"
                "            Theta_k_lower     1.00000     1.00000     1.00000     0.00000\n"
                "            Theta_k_upper     4.00000     4.00000     4.00000     0.00000\n" +
                dashes(73));
        EXPECT_EQ(SumStat.tot_S, tot_s ? 1.0 : 0.0);
    }
}

// Unphased genotypes never give the Theta_k rows.
TEST(SummaryMolecular, NoThetaKForUnphasedGenotypes) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 2;
    r.run.ComputeTheta = 4;
    r.set_form(2);
    const auto db = three_dna_samples(r);
    EXPECT_EQ(r.write().find("Theta_k"), std::string::npos);
}

} // namespace
