#include "phase/gp_gibbs_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "support/captured_log.h"
#include "support/gibbs_data.h"
#include "support/tempdir.h"

namespace {

constexpr int M = GIBBS_MISSING_ALLELE;

std::string allele_text(const TGenotSample& s, const TGamete& g) {
    std::ostringstream out;
    s.writeAlleleText(out, g);
    return out.str();
}

// The phase-distribution outputs of one run, in a temporary folder: file t
// is "phase_t.vxp".
struct PhaseFiles {
    TempDir dir;

    void prepare(settings& s, int samples) {
        s.GibbsOutputGamPhase = 1;
        s.make_phase_outputs(samples + 1);
        for (int t = 0; t <= samples; ++t) {
            s.phase_file_name(t) = path(t).c_str();
        }
    }
    std::string path(int t) const { return dir.file("phase_" + std::to_string(t) + ".vxp"); }
    bool exists(int t) const { return std::filesystem::exists(path(t)); }
    std::string text(int t) const { return read_file(path(t)); }
};

// Keeps the progress counter and message of other tests apart.
struct ProgressGuard {
    double done = settings::work_done();
    double to_do = settings::work_to_do();
    ~ProgressGuard() {
        settings::set_work_done(done);
        settings::set_to_do_work(to_do);
    }
};

TEST(GibbsSample, ConstructionCodesPolymorphicLociInTheInputPhase) {
    // Entry 0 of every locus is the blank. Locus 0: one observed allele;
    // locus 1: two; locus 2: one and the missing-data allele; locus 3: two
    // with the missing-data allele between them; locus 4: the blank alone.
    GibbsData d({{"A"}, {"A", "B"}, {"A", "?"}, {"A", "?", "B"}, {}});
    d.add("first", {"A", "B", "?", "B", "0"}, {"A", "A", "A", "?", "0"});
    d.add("second", {"A", "A", "A", "A", "0"}, {"A", "B", "A", "B", "0"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');

    EXPECT_EQ(s.num_polymorphic(), 2);
    EXPECT_EQ(s.polymorphic(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(s.num_loci(), 5);
    EXPECT_EQ(s.num_individuals(), 2);
    ASSERT_EQ(s.ref_alleles().size(), 5u);
    EXPECT_EQ(std::string(s.ref_alleles()[0]->name().c_str()), "A");
    EXPECT_EQ(std::string(s.ref_alleles()[3]->name().c_str()), "A");
    EXPECT_EQ(s.ref_alleles()[4], nullptr);

    // Gametes over loci 1 and 3 in the phase of the input lines: B at locus
    // 3 is entry 3, behind the missing-data allele.
    const TGenotIndividual& first = s.individuals()[0];
    EXPECT_EQ(alleles_of(first.first()), (std::vector<int>{2, 3}));
    EXPECT_EQ(alleles_of(first.second()), (std::vector<int>{1, M}));
    EXPECT_EQ(alleles_of(s.individuals()[1].first()), (std::vector<int>{1, 1}));
    EXPECT_EQ(alleles_of(s.individuals()[1].second()), (std::vector<int>{2, 3}));
    EXPECT_FALSE(s.has_missing_data());

    // The allele texts: reference alleles at the monomorphic loci, the
    // missing-data character for a missing allele and for a locus without
    // reference allele.
    EXPECT_EQ(allele_text(s, first.first()), "A B A B ? ");
    EXPECT_EQ(allele_text(s, first.second()), "A A A ? ? ");

    // Once the phenotypes are gone nothing reads them: the phases are
    // written from the individuals alone (polymorphic loci, count first).
    s.releasePhenotypes();
    EXPECT_EQ(s.phenotypes(), nullptr);
    std::ostringstream out;
    s.writeSample(out, d.alleles);
    EXPECT_EQ(out.str(), "0\tB B \n\tA ? \n0\tA A \n\tB B \n");
}

TEST(GibbsSample, NoPolymorphicLocusGivesEmptyGametes) {
    GibbsData d({{"A"}, {"A", "?"}});
    d.add("one", {"A", "A"}, {"A", "?"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    EXPECT_EQ(s.num_polymorphic(), 0);
    EXPECT_TRUE(s.polymorphic().empty());
    EXPECT_TRUE(s.ref_alleles().empty());
    EXPECT_EQ(s.individuals()[0].first().nb_loci(), 0);
}

TEST(GibbsSample, MicrosatelliteMissingAlleleIsMissing) {
    GibbsData d({{"10", "12", "14"}, {"20", "22"}}, MICROSAT);
    d.add("gap", {"10", "20"}, {"?", "22"});
    d.add("full", {"10", "20"}, {"12", "22"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    const TGenotIndividual& gap = s.individuals()[0];
    EXPECT_EQ(gap.first().repeat(0), 10);
    EXPECT_EQ(gap.second().repeat(0), M);
    EXPECT_EQ(gap.second()[0], M);
    EXPECT_EQ(gap.second().repeat(1), 22);
    s.prepareIndividuals();
    // The working values are repeat numbers; the missing one is never a
    // heterozygote, and the sample counts with missing data.
    EXPECT_EQ(gap.work_alleles2()[0], M);
    EXPECT_EQ(gap.num_het(), 1);
    EXPECT_FALSE(gap.is_ambiguous());
    EXPECT_TRUE(gap.has_missing());
    EXPECT_TRUE(s.has_missing_data());
    EXPECT_TRUE(s.individuals()[1].is_ambiguous());
    EXPECT_EQ(s.num_ambiguous(), 1);
    EXPECT_EQ(s.ambiguous(), std::vector<int>{1});
}

// Twenty AB|AB and twenty ab|ab homozygotes and one double heterozygote read
// as Ab / aB.
std::unique_ptr<GibbsData> two_haplotype_sample() {
    auto d = std::make_unique<GibbsData>(GibbsLoci{{"A", "a"}, {"B", "b"}});
    d->add_copies(20, "AB", {"A", "B"}, {"A", "B"});
    d->add_copies(20, "ab", {"a", "b"}, {"a", "b"});
    d->add("double", {"A", "b"}, {"a", "B"});
    return d;
}

// A run of the two-haplotype sample with its phase files, from a cleared
// progress counter.
struct TwoHaplotypeRun {
    std::unique_ptr<GibbsData> data = two_haplotype_sample();
    PhaseFiles files;
    std::unique_ptr<TGenotSample> sample;

    TwoHaplotypeRun(int burn_in, int interval, int samples) {
        data->short_run(burn_in, interval, samples);
        files.prepare(data->sett, samples);
    }
    TGenotSample& perform(long seed) {
        sample = std::make_unique<TGenotSample>(data->phenotypes, &data->alleles, data->sett, '?');
        settings::set_work_done(0.0);
        seed_stream(-seed);
        sample->performGibbs();
        return *sample;
    }
};

TEST(GibbsSample, DoubleHeterozygoteTakesThePhaseOfTheSample) {
    const ProgressGuard guard;
    TwoHaplotypeRun run(1000, 5, 200);
    const TGenotSample& s = run.perform(4242);
    EXPECT_EQ(s.num_ambiguous(), 1);
    const TGenotIndividual& best = s.best_phases()[40];
    // AB | ab (entries: A = 1, a = 2, B = 1, b = 2), in either gamete order.
    const std::set<std::vector<int>> gametes{alleles_of(best.first()), alleles_of(best.second())};
    EXPECT_EQ(gametes, (std::set<std::vector<int>>{{1, 1}, {2, 2}}));
    EXPECT_GT(best.count() / 200.0, 0.99);
    // A homozygote has one configuration, sampled every time.
    EXPECT_EQ(s.best_phases()[0].count(), 200);
    EXPECT_TRUE(s.best_phases()[0] == s.individuals()[0]);
    // The site weights live for one estimation.
    EXPECT_TRUE(TGenotIndividual::siteWeight.empty());
}

TEST(GibbsSample, ProgressTextsAndWorkUnits) {
    struct Case {
        const char* label;
        int burn_in, samples;
        std::vector<std::string> lines;
        double work;
    };
    const std::vector<Case> cases{
        {"short", 499, 9, {}, 0.0},
        {"reported",
         1000,
         20,
         {" burnin  Zephon algorithm: 500/1000", " burnin  Zephon algorithm: 1000/1000",
          " Gibbs sampling Zephon algorithm: 10/20 ", " Gibbs sampling Zephon algorithm: 20/20 "},
         800.0},
    };
    const ProgressGuard guard;
    const char silent = silentVarnex;
    silentVarnex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<GibbsData> p = two_haplotype_sample();
        GibbsData& d = *p;
        d.short_run(c.burn_in, 2, c.samples);
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        settings::set_to_do_work(0.0);
        settings::set_work_done(0.0);
        settings::set_message("before");
        settings::old_message = "";
        seed_stream(-1);
        testing::internal::CaptureStdout();
        s.performGibbs();
        std::istringstream printed(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(printed, line);) {
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(settings::work_done(), c.work);
        // The best phases leave their message set, not printed.
        EXPECT_EQ(std::string(settings::message.c_str()), "Writing phase Individual #41/41 ");
    }
    silentVarnex = silent;
}

TEST(GibbsSample, NoSamplesDerivesNoBestPhaseAndWritesNoFile) {
    const ProgressGuard guard;
    TwoHaplotypeRun run(600, 5, 0);
    const TGenotSample& s = run.perform(3);
    EXPECT_EQ(settings::work_done(), 100.0); // the burn-in ran
    EXPECT_FALSE(s.phases_estimated());
    EXPECT_EQ(s.best_phases()[40].count(), 0);
    EXPECT_EQ(s.best_phases()[40].first().nb_loci(), 0);
    EXPECT_FALSE(run.files.exists(0));
}

// The counts of the sampler at and beyond their limits: none below 1 draws
// anything of its own (a burn-in, steps between samples, samples), every
// influence zone is a zone, and the largest int is counted as it is (the stop
// flag ends such a run at its first progress report).
TEST(GibbsSample, CountsAtTheirLimits) {
    constexpr int kLargest = 2147483647;
    struct Row {
        const char* what;
        int burn_in, interval, samples, zone;
        bool stop;
        bool phases_estimated;
        double work;
    };
    const Row rows[] = {
        {"no burn-in, no steps between samples", 0, 0, 10, 5, false, true, 300.0},
        {"negative burn-in and interval", -1, -5, 10, 5, false, true, 300.0},
        {"no sample", 10, 2, 0, 5, false, false, 0.0},
        {"negative number of samples", 10, 2, -1, 5, false, false, 0.0},
        {"largest negative number of samples", 10, 2, -kLargest, 5, false, false, 0.0},
        {"largest zone", 10, 2, 10, kLargest, false, true, 300.0},
        {"negative zone", 10, 2, 10, -7, false, true, 300.0},
        {"largest burn-in", kLargest, 2, 10, 5, true, false, 100.0},
        {"largest number of samples", 0, 1, kLargest, 5, true, false, 300.0},
    };
    const ProgressGuard guard;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TwoHaplotypeRun run(r.burn_in, r.interval, r.samples > 0 ? 2 : r.samples);
        run.data->sett.GibbsNumSamples = r.samples;
        run.data->sett.GibbsHetSiteInfluenceZone = r.zone;
        run.data->sett.set_stop(r.stop ? 1 : 0);
        const TGenotSample& s = run.perform(9);
        EXPECT_EQ(s.phases_estimated(), r.phases_estimated);
        EXPECT_EQ(settings::work_done(), r.work);
        if (r.phases_estimated) {
            // Every individual's best phase was drawn in every sample or some.
            for (const TGenotIndividual& b : s.best_phases()) {
                EXPECT_GE(b.count(), 1);
                EXPECT_LE(b.count(), r.samples);
            }
        }
    }
}

TEST(GibbsSample, WithoutAmbiguousIndividualsEveryFileSaysSo) {
    const ProgressGuard guard;
    GibbsData d({{"A", "a"}, {"B", "b"}});
    d.add_copies(3, "AB", {"A", "B"}, {"A", "B"});
    d.add("single", {"A", "B"}, {"a", "B"});
    d.short_run(1000, 5, 3);
    PhaseFiles files;
    files.prepare(d.sett, 3);
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    settings::set_work_done(0.0);
    seed_stream(-3);
    s.performGibbs();
    EXPECT_EQ(s.num_ambiguous(), 0);
    EXPECT_EQ(settings::work_done(), 0.0); // no burn-in, no sampling
    EXPECT_EQ(s.best_phases()[3].count(), 0);
    for (int t = 0; t <= 3; ++t) {
        EXPECT_EQ(files.text(t), "#No ambiguous individuals") << "file " << t;
    }
}

TEST(GibbsSample, SampleWithoutIndividuals) {
    GibbsData d(GibbsLoci{{"A", "a"}});
    d.short_run(1000, 5, 2);
    PhaseFiles files;
    files.prepare(d.sett, 2);
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    EXPECT_EQ(s.num_individuals(), 0);
    EXPECT_EQ(s.num_loci(), 0);
    seed_stream(-3);
    s.performGibbs();
    EXPECT_EQ(s.num_ambiguous(), 0);
    EXPECT_TRUE(s.best_phases().empty());
    EXPECT_EQ(files.text(2), "#No ambiguous individuals");
}

// The unordered pair of alleles per locus of two gamete lines.
std::vector<std::set<std::string>> locus_pairs(const std::string& a, const std::string& b) {
    std::istringstream x(a);
    std::istringstream y(b);
    std::vector<std::set<std::string>> out;
    for (std::string p, q; x >> p && y >> q;) {
        out.push_back({p, q});
    }
    return out;
}

TEST(GibbsSample, DrawnPhaseFilesHoldTwoLinesPerIndividual) {
    // Locus 1 is monomorphic (reference allele M); "gap" lacks an allele.
    GibbsData d({{"A", "a"}, {"M"}, {"B", "b"}, {"C", "c"}});
    d.add("ambiguous", {"A", "M", "B", "C"}, {"a", "M", "b", "C"});
    d.add("gap", {"A", "M", "b", "c"}, {"?", "M", "b", "C"});
    d.add("homozygote", {"a", "M", "b", "c"}, {"a", "M", "b", "c"});
    d.short_run(10, 2, 5);
    PhaseFiles files;
    files.prepare(d.sett, 5);
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    seed_stream(-11);
    s.performGibbs();
    EXPECT_FALSE(files.exists(0)); // the best-phase file is the results' own
    const std::vector<std::pair<std::string, std::vector<std::set<std::string>>>> expected{
        {"ambiguous", {{"A", "a"}, {"M"}, {"B", "b"}, {"C"}}},
        {"gap", {{"A", "?"}, {"M"}, {"b"}, {"c", "C"}}},
        {"homozygote", {{"a"}, {"M"}, {"b"}, {"c"}}},
    };
    for (int t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        std::istringstream in(files.text(t));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 6u);
        for (size_t k = 0; k < expected.size(); ++k) {
            const std::string head = "\t\t\t" + expected[k].first + "\t1 \t";
            const std::string& one = lines[2 * k];
            const std::string& two = lines[2 * k + 1];
            ASSERT_EQ(one.substr(0, head.size()), head);
            ASSERT_EQ(two.substr(0, 16), "\t\t\t\t           \t");
            EXPECT_EQ(locus_pairs(one.substr(head.size()), two.substr(16)), expected[k].second);
            EXPECT_EQ(one.back(), ' ');
        }
        EXPECT_EQ(lines[4], "\t\t\thomozygote\t1 \ta M b c ");
    }
}

// A sample with some uncertainty: 30 individuals over six loci.
std::unique_ptr<GibbsData> mixed_sample() {
    const std::vector<std::string> ab{"1", "2"};
    auto d = std::make_unique<GibbsData>(GibbsLoci{ab, ab, ab, ab, ab, ab});
    const char* lines[][2] = {{"111111", "222222"}, {"112211", "221122"}, {"121212", "212121"},
                              {"111222", "222111"}, {"111111", "111111"}, {"222222", "222222"}};
    for (int i = 0; i < 30; ++i) {
        const char* a = lines[i % 6][0];
        const char* b = lines[(i * 5 + 1) % 6][1];
        std::vector<std::string> x;
        std::vector<std::string> y;
        for (int l = 0; l < 6; ++l) {
            x.emplace_back(1, a[l]);
            y.emplace_back(1, b[l]);
        }
        d->add("ind" + std::to_string(i), x, y);
    }
    return d;
}

TEST(GibbsSample, FixedSeedReproducesTheRun) {
    std::vector<std::string> texts[2];
    std::vector<int> counts[2];
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<GibbsData> p = mixed_sample();
        GibbsData& d = *p;
        d.short_run(200, 3, 20);
        d.sett.GibbsPercentageOfRecSteps = 0.3;
        PhaseFiles files;
        files.prepare(d.sett, 20);
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        seed_stream(-606);
        s.performGibbs();
        ASSERT_GT(s.num_ambiguous(), 10);
        for (int t = 1; t <= 20; ++t) {
            texts[run].push_back(files.text(t));
        }
        for (const TGenotIndividual& b : s.best_phases()) {
            counts[run].push_back(b.count());
        }
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(counts[0], counts[1]);
    // Every individual's best phase was sampled at least once.
    for (int c : counts[0]) {
        EXPECT_GE(c, 1);
    }
}

TEST(GibbsSample, EveryInfluenceZoneRunsWithMissingData) {
    for (int zone : {-1, 0, 1, 5}) {
        SCOPED_TRACE(zone);
        std::unique_ptr<GibbsData> p = mixed_sample();
        GibbsData& d = *p;
        d.add("gaps", {"1", "?", "2", "1", "?", "2"}, {"2", "1", "?", "2", "?", "1"});
        d.short_run(300, 3, 20);
        d.sett.GibbsHetSiteInfluenceZone = zone;
        d.sett.GibbsPercentageOfRecSteps = 0.5;
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        seed_stream(-77);
        s.performGibbs();
        EXPECT_TRUE(s.has_missing_data());
        for (const TGenotIndividual& b : s.best_phases()) {
            EXPECT_GE(b.count(), 1);
            EXPECT_LE(b.count(), 20);
        }
    }
}

TEST(GibbsSample, StopFlagEndsTheRunWithoutFiles) {
    const ProgressGuard guard;
    TwoHaplotypeRun run(2000, 5, 10);
    run.data->sett.set_stop(1);
    const TGenotSample& s = run.perform(5);
    EXPECT_EQ(settings::work_done(), 100.0); // stopped at the first report
    EXPECT_EQ(s.best_phases()[40].count(), 0);
    for (int t = 0; t <= 10; ++t) {
        EXPECT_FALSE(run.files.exists(t));
    }
    EXPECT_TRUE(TGenotIndividual::siteWeight.empty());
}

// The log of a run that raises the run's stop flag once a report names
// `path`, as a stop signal would be noted while the file under that name is
// being written; the log as it was when the object goes.
class StopWhenLogged : public std::streambuf {
  public:
    StopWhenLogged(settings& s, std::string path)
        : s_(s), path_(std::move(path)), stream_(this), saved_(_AOS_) {
        _AOS_ = &stream_;
    }
    StopWhenLogged(const StopWhenLogged&) = delete;
    StopWhenLogged& operator=(const StopWhenLogged&) = delete;
    ~StopWhenLogged() override { _AOS_ = saved_; }

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            text_ += static_cast<char>(c);
            note();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* p, std::streamsize n) override {
        text_.append(p, static_cast<size_t>(n));
        note();
        return n;
    }

  private:
    void note() {
        if (text_.find(path_) != std::string::npos) {
            s_.set_stop(1);
        }
    }
    settings& s_;
    std::string path_;
    std::string text_;
    std::ostream stream_;
    std::ostream* saved_;
};

TEST(GibbsSample, StopNotedWhilePhaseFilesAreWrittenEndsTheWritingBeforeTheNextFile) {
    struct Case {
        const char* label;
        bool ambiguous;   // the two-haplotype sample, else one without ambiguous individuals
        int unopenable;   // the file whose opening is reported, and the stop then noted; -1:
                          // the stop flag is raised before the run
        int last_written; // the last file written whole
    };
    const Case cases[] = {
        {"no ambiguous individual, stop raised before", false, -1, -1},
        {"no ambiguous individual, stop noted at file 1", false, 1, 0},
        {"drawn phases, stop noted at file 2", true, 2, 1},
    };
    constexpr int kSamples = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgressGuard guard;
        std::unique_ptr<GibbsData> p = two_haplotype_sample();
        if (!c.ambiguous) {
            p = std::make_unique<GibbsData>(GibbsLoci{{"A", "a"}, {"B", "b"}});
            p->add_copies(3, "AB", {"A", "B"}, {"A", "B"});
        }
        GibbsData& d = *p;
        d.short_run(10, 2, kSamples);
        PhaseFiles files;
        files.prepare(d.sett, kSamples);
        const CapturedLog log; // reports are written while a log is open
        std::unique_ptr<StopWhenLogged> stop;
        if (c.unopenable < 0) {
            d.sett.set_stop(1);
        } else {
            std::filesystem::create_directory(files.path(c.unopenable));
            stop = std::make_unique<StopWhenLogged>(d.sett, files.path(c.unopenable));
        }
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        seed_stream(-5);
        s.performGibbs();
        stop.reset();
        EXPECT_EQ(s.num_ambiguous() > 0, c.ambiguous);
        EXPECT_EQ(d.sett.is_stop(), 1);
        // The best-phase file (0) is the results' own when phases are drawn.
        for (int t = c.ambiguous ? 1 : 0; t <= c.last_written; ++t) {
            EXPECT_EQ(files.text(t).empty(), false) << "file " << t;
        }
        for (int t = std::max(c.last_written + 1, c.unopenable + 1); t <= kSamples; ++t) {
            EXPECT_FALSE(files.exists(t)) << "file " << t;
        }
    }
}

TEST(GibbsSample, CopyWorksOnItsOwnValues) {
    std::unique_ptr<GibbsData> p = two_haplotype_sample();
    GibbsData& d = *p;
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    s.prepareIndividuals();
    GibbsData other(GibbsLoci{{"A", "a"}});
    TGenotSample copy(other.phenotypes, &other.alleles, other.sett, '?');
    copy = s;
    EXPECT_EQ(copy.num_individuals(), 41);
    EXPECT_EQ(copy.num_ambiguous(), 1);
    const TGenotIndividual& mine = copy.individuals()[40];
    const TGenotIndividual& theirs = s.individuals()[40];
    EXPECT_NE(mine.work_alleles1(), theirs.work_alleles1());
    EXPECT_EQ(mine.work_alleles1()[0], theirs.work_alleles1()[0]);
    copy.individual(40).exchangeAlleles(0);
    EXPECT_NE(mine.work_alleles1()[0], theirs.work_alleles1()[0]);
    // A best phase copied out of the sample designates its own gametes too.
    const TGenotIndividual out(theirs);
    EXPECT_EQ(out.work_alleles1(), out.first().working_values());
}

} // namespace
