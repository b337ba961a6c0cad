// The sections of Tajima's and Fu's tests of DNA and RFLP samples with their coalescent
// simulations, on a fixed seed. The text of each section is compared line by line with its
// layout, in which the simulated values stand as placeholders; the observed values are worked
// out by hand and the simulated means and standard deviations are checked against the textbook
// moments of the neutral coalescent under infinite sites (the samples have enough sites for
// every simulated mutation to fall on a site of its own):
//   S (Watterson 1975): E = theta a1, Var = theta a1 + theta^2 a2, a1 = sum_{i<n} 1/i,
//     a2 = sum_{i<n} 1/i^2; theta(S) = S / a1.
//   pi (Tajima 1983): E = theta, Var = (n + 1) theta / (3 (n - 1))
//     + 2 (n^2 + n + 3) theta^2 / (9 n (n - 1)).
//   k, the number of haplotypes (Ewens 1972): E = sum_{i<n} theta / (theta + i),
//     Var = sum_{i<n} theta i / (theta + i)^2.
// The sample is pop1 of the driver tests spread over 60 sites: 6 copies in three haplotypes
// (3, 2, 1 copies) at 1, 2 and 3 differences, S = 3, pi = 18/15 = 1.2, k = 3: theta(S) =
// 3 / (137/60) = 1.31387, D = -0.44736 (Tajima 1989), Fs = 0.11694 and E(k) = 2.63049 at
// theta(pi) = 1.2 (Fu 1997).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/poprflp.h"
#include "support/captured_log.h"
#include "support/driver_run.h"
#include "support/popgen_samples.h"
#include "support/random_stream.h"

namespace {

constexpr int kSimulations = 1000;

// Moments of the neutral coalescent of n copies at theta (see the head of this file).
struct Moments {
    double mean;
    double sd;
};

Moments theta_s_moments(int n, double theta) {
    double a1 = 0.0;
    double a2 = 0.0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    return {theta, std::sqrt(theta * a1 + theta * theta * a2) / a1};
}

Moments pi_moments(int n, double theta) {
    const double dn = n;
    const double var = (dn + 1.0) * theta / (3.0 * (dn - 1.0)) +
                       2.0 * (dn * dn + dn + 3.0) * theta * theta / (9.0 * dn * (dn - 1.0));
    return {theta, std::sqrt(var)};
}

Moments k_moments(int n, double theta) {
    double mean = 0.0;
    double var = 0.0;
    for (int i = 0; i < n; ++i) {
        mean += theta / (theta + i);
        var += theta * i / ((theta + i) * (theta + i));
    }
    return {mean, std::sqrt(var)};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Matches the lines of `doc` from the first line that begins as layout[0] does after the line
// holding `title`. In the layout a run of '#' stands for a number printed right-aligned in
// exactly that many characters with five decimals; the numbers are returned in order. A test
// failure, and no numbers, when a line does not follow its layout.
std::vector<double> match_layout(const std::string& doc, const std::string& title,
                                 const std::vector<std::string>& layout) {
    const std::vector<std::string> lines = lines_of(doc);
    size_t at = 0;
    while (at < lines.size() && lines[at].find(title) == std::string::npos) {
        ++at;
    }
    const std::string start = layout[0].substr(0, layout[0].find(':'));
    while (at < lines.size() && lines[at].rfind(start, 0) != 0) {
        ++at;
    }
    std::vector<double> values;
    for (const std::string& want : layout) {
        if (at >= lines.size()) {
            ADD_FAILURE() << "the section ends before \"" << want << "\"\n" << doc;
            return {};
        }
        const std::string& got = lines[at++];
        bool follows = got.size() == want.size();
        for (size_t i = 0; follows && i < want.size();) {
            if (want[i] != '#') {
                follows = got[i] == want[i];
                ++i;
                continue;
            }
            size_t w = 0;
            while (i + w < want.size() && want[i + w] == '#') {
                ++w;
            }
            const std::string field = got.substr(i, w);
            static const std::regex number(" *-?[0-9]+\\.[0-9]{5}");
            follows = std::regex_match(field, number);
            values.push_back(std::strtod(field.c_str(), nullptr));
            i += w;
        }
        if (!follows) {
            ADD_FAILURE() << "line \"" << got << "\" does not follow \"" << want << "\"";
            return {};
        }
    }
    return values;
}

// A simulated mean within four standard errors of the moment, and a simulated standard
// deviation within 15 % of it (its own sampling error is near 3 % for 1000 values).
void expect_simulated(double mean, double sd, const Moments& m, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(mean, m.mean, 4.0 * m.sd / std::sqrt(static_cast<double>(kSimulations)));
    EXPECT_NEAR(sd, m.sd, 0.15 * m.sd);
}

// pop1's three haplotypes at 1, 2 and 3 differences, spread over 60 sites.
std::string padded(const char* head, char fill) {
    return std::string(head) + std::string(54, fill);
}

const std::vector<std::string> kFuLayout = {
    "Original No. of alleles(k)   :           3",
    "Theta(Pi)                    :     1.20000",
    "Exp. No. of alleles          :     2.63049",
    "Fs                           :     0.11694",
    "",
    "No. of simulations           :        1000",
    "Mean Theta(Pi)               :############",
    "S.D. Theta(Pi)               :############",
    "Mean k                       :############",
    "S.D. k                       :############",
    "",
    "Prob(sim_Fs &lt;=obs_Fs)        :############",
};

// The Fu section's simulated values against the moments at theta(pi) = 1.2, and its P-value
// against the batch line.
void expect_fu_section(const std::string& doc, const std::string& sample,
                       const std::string& batch) {
    const std::vector<double> fu =
        match_layout(doc, "== Fu's Fs test of selective neutrality : (" + sample + ")", kFuLayout);
    ASSERT_EQ(fu.size(), 5u);
    expect_simulated(fu[0], fu[1], pi_moments(6, 1.2), "theta(pi)");
    expect_simulated(fu[2], fu[3], k_moments(6, 1.2), "k");
    EXPECT_GE(fu[4], 0.0);
    EXPECT_LE(fu[4], 1.0);
    // "name pair, n, k, theta(pi), Fs, P, q, simulations"
    const std::regex line("\"proj\\.vxp\"\t\"" + sample +
                          "\"\t6\t3\t1\\.200000\t0\\.116936\t([0-9.]+)\t([0-9.]+)\t1000\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(batch, m, line)) << batch;
    EXPECT_NEAR(std::strtod(m.str(1).c_str(), nullptr), fu[4], 5e-6);
}

// Runs the sample's Tajima and Fu sections on a fixed seed; the document and both batch lines.
template <class Fixture, class Fill>
std::vector<std::string> run_sections(TDataType type, Fill fill) {
    DriverRun r(type);
    r.run.TaskNumber = TASK_TAJIMA | TASK_FU_FS;
    r.run.NumSimulFuTest = kSimulations;
    Fixture f(type, LOCUS_SEPARATOR_NONE);
    fill(f);
    seed_stream(-4242);
    f.sample.test_methods(r.run);
    return {r.document(), r.batch("tajima.sum"), r.batch("fu_fs.sum")};
}

// The lines of Tajima's section that every data type shares, after its own head.
std::vector<std::string> tajima_layout(std::vector<std::string> head) {
    for (const char* line : {"", "No. of simulations                    :     1000",
                             "Obs. Theta(S)                         :  1.31387",
                             "Mean Theta(S)                         : ########",
                             "S.D. Theta(S)                         : ########",
                             "Mean D                                : ########",
                             "S.D. D                                : ########", "",
                             "P(D simul &lt; D obs)                    : ########"}) {
        head.emplace_back(line);
    }
    return head;
}

// Runs the sections of the sample `name` (filled by `fill`) twice on the same seed and checks
// them: Tajima's section against its layout, the simulated theta(S) at the observed theta(S),
// both batch lines, Fu's section, and the same text from the same seed. `reports` checks the
// log of the first run.
template <class Fixture, class Fill, class Reports>
void expect_sections(TDataType type, const std::string& name, Fill fill,
                     const std::vector<std::string>& tajima_head, Reports reports) {
    CapturedLog log;
    const std::vector<std::string> first = run_sections<Fixture>(type, fill);
    const std::string& doc = first[0];
    const std::vector<double> tajima =
        match_layout(doc, "== Tajima's test of selective neutrality : (" + name + ")",
                     tajima_layout(tajima_head));
    ASSERT_EQ(tajima.size(), 5u);
    expect_simulated(tajima[0], tajima[1], theta_s_moments(6, 3.0 / (137.0 / 60.0)), "theta(S)");
    EXPECT_GE(tajima[4], 0.0);
    EXPECT_LE(tajima[4], 1.0);
    // "name pair, n, S, theta(S), pi, D, P from the project, then P, q, simulations"
    const std::regex tajima_line("\"proj\\.vxp\"\t\"" + name +
                                 "\"\t6\t3\t1\\.313869\t1\\.200000\t"
                                 "-0\\.447361\t[-0-9.]+\t([0-9.]+)\t([0-9.]+)\t1000\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first[1], m, tajima_line)) << first[1];
    EXPECT_NEAR(std::strtod(m.str(1).c_str(), nullptr), tajima[4], 5e-6);
    expect_fu_section(doc, name, first[2]);
    reports(log);
    // The same seed gives the same sections and lines.
    EXPECT_EQ(run_sections<Fixture>(type, fill), first);
}

} // namespace

TEST(SimulatedSections, DnaTajimaAndFuOnAFixedSeed) {
    using DnaFixture = SampleFixtureOf<PopulDNA>;
    const auto fill = [](DnaFixture& f) {
        f.sample.pop_name() = my_string("pop1");
        f.sample.pop_index() = 0;
        f.add("h1", padded("ACGTAC", 'G').c_str(), 3);
        f.add("h2", padded("ACGTAT", 'G').c_str(), 2);
        f.add("h3", padded("GCGAAC", 'G').c_str(), 1);
    };
    expect_sections<DnaFixture>(
        DNA, "pop1", fill,
        {
            "Sample size                           :        6",
            "No. of sites with substitutions (S)   :        3",
            "Mean No. of pairwise differences (Pi) :  1.20000",
            "Distance method                       : Pairwise difference "
            "(no Gamma correction, indels not taken into account)",
            "",
            "Tajima's D                            : -0.44736",
        },
        [](const CapturedLog& log) { EXPECT_EQ(log.count("#["), 0) << log.text(); });
}

TEST(SimulatedSections, RflpTajimaAndFuOnAFixedSeed) {
    using RflpFixture = SampleFixtureOf<PopulRFLP>;
    const auto fill = [](RflpFixture& f) {
        f.sample.pop_name() = my_string("r6");
        f.sample.pop_index() = 0;
        f.add("h1", padded("000000", '0').c_str(), 3);
        f.add("h2", padded("000001", '0').c_str(), 2);
        f.add("h3", padded("100100", '0').c_str(), 1);
    };
    // The RFLP layout: four decimals for pi and D, no blank line before D. The RFLP member
    // reports each simulated sample without a segregating site in Fu's loop: no mutation on a
    // genealogy of n copies at theta has probability prod_{i<n} i/(theta + i).
    expect_sections<RflpFixture>(
        RFLP, "r6", fill,
        {
            "No. of segregating sites (S)          :        3",
            "Mean No. of pairwise differences (Pi) :   1.2000",
            "Distance method                       : Pairwise difference (no Gamma correction)",
            "Tajima's D                            :  -0.4474",
        },
        [](const CapturedLog& log) {
            const int none =
                log.count("No molecular diversity within a sample while performing Fu's test");
            EXPECT_EQ(log.count("#["), none) << log.text();
            double p_none = 1.0;
            for (int i = 1; i < 6; ++i) {
                p_none *= i / (1.2 + i);
            }
            EXPECT_NEAR(none, kSimulations * p_none,
                        4.0 * std::sqrt(kSimulations * p_none * (1 - p_none)));
        });
}

TEST(SimulatedSections, AStopWithinASimulationEndsTheTestAsStopped) {
    // 70,000 gene copies: each simulation walks the 139,999 nodes of its genealogy as it draws
    // them and as it places the mutations, and its leaves as it reads them, and each walk reads
    // the stop every 65,536 steps. A stop read within the simulations ends the test without a
    // P-value, as a stopped test, whatever the data type: the DNA test reads the stop before
    // each simulation too, the RFLP test only every 50 simulations. (Fu's test of so large a
    // sample has no Fs to simulate; its simulations are those of Tajima's test.)
    struct Row {
        const char* what;
        TDataType type;
        int task;
    };
    const Row rows[] = {
        {"DNA, Tajima's test", DNA, TASK_TAJIMA},
        {"RFLP, Tajima's test", RFLP, TASK_TAJIMA},
    };
    const int copies = 70000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The section with `simulations` simulations and the run to stop from read `stop_at`
        // on (0: never); the document and the reads of the stop made.
        const auto section = [&](int simulations, long stop_at) {
            DriverRun run(r.type);
            run.run.TaskNumber = r.task;
            run.run.NumSimulFuTest = simulations;
            const bool dna = r.type == DNA;
            SampleFixtureOf<PopulDNA> dna_sample(DNA, LOCUS_SEPARATOR_NONE);
            SampleFixtureOf<PopulRFLP> rflp_sample(RFLP, LOCUS_SEPARATOR_NONE);
            const auto fill = [&](auto& f, const char* a, const char* b, const char* c) {
                f.sample.pop_name() = my_string("big");
                f.sample.pop_index() = 0;
                f.add("h1", a, copies / 2);
                f.add("h2", b, copies / 4);
                f.add("h3", c, copies / 4);
            };
            if (dna) {
                fill(dna_sample, "ACGTAC", "ACGTAT", "GCGAAC");
            } else {
                fill(rflp_sample, "000000", "000001", "100100");
            }
            seed_stream(-4242);
            run.run.stop_from_read(stop_at);
            if (dna) {
                (void)dna_sample.sample.test_methods(run.run);
            } else {
                (void)rflp_sample.sample.test_methods(run.run);
            }
            return std::make_pair(run.document(), run.run.stops_read());
        };
        const auto [one_doc, one] = section(1, 0);
        ASSERT_TRUE(one_doc.find("No. of simulations") != std::string::npos) << one_doc;
        const long two = section(2, 0).second;
        // The draw of the genealogy and the placement of its mutations each read the stop at
        // least twice among its nodes.
        EXPECT_GE(two - one, 4);
        // The read at which the section of one simulation ended falls within the second
        // simulation of a section of many, or a later one.
        const std::string stopped = section(1000, one).first;
        EXPECT_EQ(stopped.find("No. of simulations"), std::string::npos) << stopped;
    }
}
