#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// A run of the haplotype-frequency operation: the result document and the
// allele-frequency batch file in a temporary folder; the batch switch is
// on while the run lives.
class FrequencyRun {
  public:
    explicit FrequencyRun(int all_alleles, bool batch = true) {
        result_.open(dir_.file("result.htm"), std::ios::out | std::ios::trunc);
        // A section before left 3 decimals on the document, which the
        // frequency tables do not take.
        result_.precision(3);
        run_.set_ofs(&result_);
        run_.set_project_file(my_string("proj.vxp"));
        run_.ComputeAllAllelesEM = all_alleles;
        if (batch) {
            batch_.open(dir_.file("allele_freqs.sum"));
            saved_switch_ = _ALLELE_FREQS_;
            saved_stream_ = ofs_allele_freqs;
            _ALLELE_FREQS_ = 1;
            ofs_allele_freqs = &batch_;
        }
    }
    FrequencyRun(const FrequencyRun&) = delete;
    FrequencyRun& operator=(const FrequencyRun&) = delete;
    ~FrequencyRun() {
        if (batch_.is_open()) {
            _ALLELE_FREQS_ = saved_switch_;
            ofs_allele_freqs = saved_stream_;
        }
    }

    // The operation, which writes the sample's batch line.
    void operator()(PopGeneticsFixture& f) {
        run_.allele_db_ptr = &f.db;
        f.sample.calc_hapl_dat_hapl_freq(run_);
    }
    // The precision that the operation left on the document.
    std::streamsize precision_left() const { return result_.precision(); }
    std::string result() {
        result_.flush();
        return read_file(dir_.file("result.htm"));
    }
    std::string batch() {
        batch_.flush();
        return read_file(dir_.file("allele_freqs.sum"));
    }

  private:
    TempDir dir_;
    std::fstream result_;
    std::ofstream batch_;
    settings run_;
    int saved_switch_ = 0;
    std::ofstream* saved_stream_ = nullptr;
};

const char* const kHaplotypeTable = "\nHaplotype database content:\n\n"
                                    "  No.     Freq.      s.d.    Haplotype:\n"
                                    "    1  0.750000  0.250000    ACGT\n"
                                    "    2  0.250000  0.250000    ACTT\n";

// Two names with the same alleles are one haplotype; the row shows the
// allele text of the first.
void dna_sample(PopGeneticsFixture& f) {
    f.add("h1", "ACGT", 2);
    f.add("h2", "ACGT", 1);
    f.add("h3", "ACTT", 1);
}

// The allele frequencies of the example's four sites, counted by hand: A, C,
// then G 3 and T 1 of 4 copies, then T.
const char* const kDnaLine =
    "\"proj.vxp\"\t\tSample \"North\"\tLocus_1\t1\tLocus_2\t1\tLocus_3\t0.75\t0.25\tLocus_4\t1\n";

TEST(HaplotypeFrequencies, DnaSampleWithoutAlleles) {
    FrequencyRun run(0);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = "North";
    dna_sample(f);
    run(f);
    // The section shows the haplotypes alone; the batch line holds the
    // allele frequencies all the same, which its switch asks for. The table
    // leaves the document's precision as it found it.
    EXPECT_EQ(run.result(), kHaplotypeTable);
    EXPECT_EQ(run.batch(), kDnaLine);
    EXPECT_EQ(run.precision_left(), 3);
}

TEST(HaplotypeFrequencies, DnaSampleWithItsSites) {
    FrequencyRun run(1);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = "North";
    dna_sample(f);
    run(f);
    EXPECT_EQ(run.result(), std::string(kHaplotypeTable) + "\nAllele Data base content:\n\n"
                                                           "Site#\tStates\tState frequencies\n"
                                                           "=====\t======\t=================\n"
                                                           "    1\t1\tA : 1.0000\t\n"
                                                           "    2\t1\tC : 1.0000\t\n"
                                                           "    3\t2\tG : 0.7500\tT : 0.2500\t\n"
                                                           "    4\t1\tT : 1.0000\t\n");
    EXPECT_EQ(run.batch(), kDnaLine);
}

TEST(HaplotypeFrequencies, StandardSampleWithOneTablePerLocus) {
    FrequencyRun run(1);
    PopGeneticsFixture f(STANDARD, ';');
    f.sample.pop_name() = "S";
    f.add("a", "x;1", 1);
    f.add("b", "y;1", 3);
    run(f);
    EXPECT_EQ(run.result(), "\nHaplotype database content:\n\n"
                            "  No.     Freq.      s.d.    Haplotype:\n"
                            "    1  0.250000  0.250000    x;1\n"
                            "    2  0.750000  0.250000    y;1\n"
                            "\nAllele Data base content:\n\n"
                            "\nAlleles for the locus 1:\n\n"
                            "  No.     Freq.      s.d.  Allele:\n"
                            "    1  0.250000  0.250000   x\n"
                            "    2  0.750000  0.250000   y\n"
                            "\nAlleles for the locus 2:\n\n"
                            "  No.     Freq.      s.d.  Allele:\n"
                            "    1  1.000000  0.000000   1\n");
    EXPECT_EQ(run.batch(), "\"proj.vxp\"\t\tSample \"S\"\tLocus_1\t0.25\t0.75\tLocus_2\t1\n");
}

// Frequency data: haplotypes are told apart by name only.
void frequency_sample(PopGeneticsFixture& f) {
    f.sample.pop_name() = "F";
    HaploDef* a = f.add("A", "", 2);
    f.add("B", "", 1);
    f.add(a, 1);
}

const char* const kFrequencyTable = "\nHaplotype database content:\n\n"
                                    "  No.     Freq.      s.d.    Ext ID:\n"
                                    "    1  0.750000  0.250000    A\n"
                                    "    2  0.250000  0.250000    B\n";

TEST(HaplotypeFrequencies, FrequencySample) {
    for (const int all_alleles : {0, 1}) {
        SCOPED_TRACE(all_alleles);
        FrequencyRun run(all_alleles);
        PopGeneticsFixture f(FREQUENCY, ' ');
        frequency_sample(f);
        run(f);
        if (all_alleles == 0) {
            EXPECT_EQ(run.result(), kFrequencyTable);
        } else {
            EXPECT_EQ(run.result(),
                      std::string(kFrequencyTable) + "\nAllele Data base content:\n\n");
        }
        // Without loci the sample has no allele frequencies: no line.
        EXPECT_EQ(run.batch(), "");
    }
}

TEST(HaplotypeFrequencies, SameAllelesUnderTwoNamesAreTwoFrequencyHaplotypes) {
    FrequencyRun run(0, false);
    PopGeneticsFixture f(FREQUENCY, ';');
    f.add("A", "1;2", 1);
    f.add("B", "1;2", 1);
    run(f);
    EXPECT_NE(run.result().find("    2  0.500000"), std::string::npos) << run.result();
}

// The (frequency, s.d.) pairs of the haplotype table.
std::vector<std::pair<double, double>> table_rows(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::pair<double, double>> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int number = 0;
        double f = 0.0;
        double sd = 0.0;
        if (fields >> number >> f >> sd) {
            rows.emplace_back(f, sd);
        }
    }
    return rows;
}

struct FrequencyCase {
    std::vector<int> counts;
    double sample_size;
    std::vector<double> frequencies;
    std::vector<double> sds; // sqrt(f (1 - f)) / max(1, sqrt(n - 1)), typed out
};

TEST(HaplotypeFrequencies, FrequenciesAndStandardDeviations) {
    const std::vector<FrequencyCase> cases = {
        {{3, 1},
         4,
         {0.75, 0.25},
         {std::sqrt(0.1875) / std::sqrt(3.0), std::sqrt(0.1875) / std::sqrt(3.0)}},
        {{5, 3, 2}, 10, {0.5, 0.3, 0.2}, {0.5 / 3.0, std::sqrt(0.21) / 3.0, 0.4 / 3.0}},
        {{4}, 4, {1.0}, {0.0}},
        {{1, 0, 1}, 2, {0.5, 0.5}, {0.5, 0.5}},
    };
    for (const FrequencyCase& c : cases) {
        SCOPED_TRACE(c.frequencies.size());
        FrequencyRun run(0, false);
        PopGeneticsFixture f(STANDARD, ';');
        int n = 0;
        for (int count : c.counts) {
            // Distinct alleles for every entry but one of count 0, which
            // repeats the first.
            const std::string text = count == 0 ? "0" : std::to_string(n);
            f.add(("h" + std::to_string(n++)).c_str(), text.c_str(), count);
        }
        f.sample.sample_size = c.sample_size;
        run(f);
        const auto rows = table_rows(run.result());
        ASSERT_EQ(rows.size(), c.frequencies.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NEAR(rows[k].first, c.frequencies[k], 5e-4);
            EXPECT_NEAR(rows[k].second, c.sds[k], 5e-4);
        }
    }
}

TEST(HaplotypeFrequencies, OneGeneCopyHasNoStandardDeviation) {
    // sqrt(f (1 - f) / (n - 1)) is 0/0 for one copy: "N.A.", in the table
    // of haplotypes and in those of the alleles.
    FrequencyRun run(1, false);
    PopGeneticsFixture f(STANDARD, ';');
    f.add("a", "x;1", 1);
    f.sample.sample_size = 1.0;
    run(f);
    EXPECT_EQ(run.result(), "\nHaplotype database content:\n\n"
                            "  No.     Freq.      s.d.    Haplotype:\n"
                            "    1  1.000000      N.A.    x;1\n"
                            "\nAllele Data base content:\n\n"
                            "\nAlleles for the locus 1:\n\n"
                            "  No.     Freq.      s.d.  Allele:\n"
                            "    1  1.000000      N.A.   x\n"
                            "\nAlleles for the locus 2:\n\n"
                            "  No.     Freq.      s.d.  Allele:\n"
                            "    1  1.000000      N.A.   1\n");
}

TEST(HaplotypeFrequencies, AZeroTotalIsReportedAndWritesNoBatchLine) {
    CapturedLog log;
    FrequencyRun run(1);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.add("h1", "AC", 0);
    f.add("h2", "AT", 0);
    run(f);
    EXPECT_EQ(run.result(), "");
    EXPECT_EQ(run.batch(), "");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::calc_hapl_dat_hapl_freq()", 170}}), "");

    // The next sample's line is the file's first.
    PopGeneticsFixture next(DNA, LOCUS_SEPARATOR_NONE);
    next.add("h1", "AC", 1);
    run(next);
    EXPECT_EQ(run.batch(), "\"proj.vxp\"\t\tSample \"\"\tLocus_1\t1\tLocus_2\t1\n");
}

} // namespace
