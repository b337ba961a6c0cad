// Translations through the engine's run list: foreign files into projects,
// projects into foreign files, round trips, and failed translations that
// leave the user's output file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs one translation in `dir`; extra run-list lines follow the file names.
RunResult translate(const TempDir& dir, const std::string& from, const std::string& to,
                    const std::string& input, const std::string& output,
                    const std::string& extra = "") {
    write_file(dir.file("vxl_run.txt"), dir.path().string() + "/\ntranslate\n" + from + "\n" + to +
                                            "\n" + dir.file(input) + "\n" + dir.file(output) +
                                            "\n" + extra);
    return run_in(dir, "varncore35_first", "");
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string w; in >> w;) {
        all.push_back(w);
    }
    return all;
}

// A GENEPOP file as a test reads it: per individual its name and per locus
// its two allele codes (tokens of 4 or 6 digits).
struct GenepopIndividual {
    std::string name;
    std::vector<std::pair<int, int>> genotype;
};
std::vector<std::vector<GenepopIndividual>> parse_genepop(const std::string& text) {
    std::vector<std::vector<GenepopIndividual>> samples;
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> w = words(lines[k]);
        if (lines[k].find(',') == std::string::npos) {
            if (!w.empty() && (w[0] == "POP" || w[0] == "Pop")) {
                samples.emplace_back();
            }
            continue;
        }
        if (samples.empty()) {
            continue;
        }
        GenepopIndividual ind;
        ind.name = words(lines[k].substr(0, lines[k].find(',')))[0];
        for (const std::string& token : words(lines[k].substr(lines[k].find(',') + 1))) {
            const std::size_t half = token.size() / 2;
            ind.genotype.emplace_back(std::stoi(token.substr(0, half)),
                                      std::stoi(token.substr(half)));
        }
        samples.back().push_back(ind);
    }
    return samples;
}

const char* const kGenepop = "Two samples of three loci\n"
                             "Loc1, Loc2\n"
                             "Loc3\n"
                             "Pop\n"
                             "ind a , 0107 0303 1011\n"
                             "ind b , 0707 0000\n"
                             "  0910\n"
                             "POP north\n"
                             "c1 , 0101 0303 1111\n";

} // namespace

TEST(Translate, GenepopIntoProjectAndBack) {
    TempDir dir;
    write_file(dir.file("in.gen"), kGenepop);
    RunResult r = translate(dir, "Genepop", "Varnex", "in.gen", "out.vxp", "1\n");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    const std::string project = read_file(dir.file("out.vxp"));
    EXPECT_EQ(project.rfind("#File created by Varnex translator on ", 0), 0u) << project;
    EXPECT_TRUE(contains(project, "\t NbSamples=2\n\t GenotypicData=1\n")) << project;
    EXPECT_TRUE(contains(project, "\t\t SampleName= \"Population2\"\n")) << project;
    ASSERT_GE(project.size(), 9u);
    EXPECT_EQ(project.substr(project.size() - 9), "     }\n\n\n") << project;
    // The temporary project and the result stream of the export are gone.
    EXPECT_FALSE(fs::exists(dir.file("dum_vxl.vxp")));
    EXPECT_FALSE(fs::exists(dir.file("trans_out.txt")));
    EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")), "... done.\n"));

    r = translate(dir, "Varnex", "Genepop", "out.vxp", "back.gen");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    const std::string back = read_file(dir.file("back.gen"));
    EXPECT_EQ(split_lines(back)[0].rfind("Title line:\"Two samples of three loci\"", 0), 0u)
        << back;
    EXPECT_TRUE(contains(back, "Locus_1\nLocus_2\nLocus_3\nPOP\n")) << back;
    const auto samples = parse_genepop(back);
    ASSERT_EQ(samples.size(), 2u) << back;
    ASSERT_EQ(samples[0].size(), 2u) << back;
    ASSERT_EQ(samples[1].size(), 1u) << back;
    EXPECT_EQ(samples[0][0].name, "ind_a_1");
    EXPECT_EQ(samples[0][1].name, "ind_b_2");
    EXPECT_EQ(samples[1][0].name, "c1_1");
    // Codes are renumbered by allele position, so the genotypes are compared
    // through the renaming: one code for one input allele per locus, 0 kept.
    const std::vector<std::vector<std::pair<int, int>>> input = {
        {{1, 7}, {3, 3}, {10, 11}}, {{7, 7}, {0, 0}, {9, 10}}, {{1, 1}, {3, 3}, {11, 11}}};
    const std::vector<const GenepopIndividual*> output = {&samples[0][0], &samples[0][1],
                                                          &samples[1][0]};
    std::vector<std::map<int, int>> renamed(3);
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(output[i]->genotype.size(), 3u) << back;
        for (std::size_t locus = 0; locus < 3; ++locus) {
            const auto [a, b] = input[i][locus];
            const auto [x, y] = output[i]->genotype[locus];
            for (const auto& [from, to] : {std::pair{a, x}, std::pair{b, y}}) {
                EXPECT_EQ(from == 0, to == 0) << back;
                const auto [it, fresh] = renamed[locus].emplace(from, to);
                EXPECT_EQ(it->second, to) << "locus " << locus << "\n" << back;
            }
        }
    }
    for (const auto& codes : renamed) {
        std::map<int, int> inverse;
        for (const auto& [from, to] : codes) {
            EXPECT_TRUE(inverse.emplace(to, from).second) << back;
        }
    }
}

TEST(Translate, PhylipAndMegaRoundTripsKeepSequences) {
    TempDir dir;
    write_file(dir.file("in.phy"), " 3 8\n"
                                   "alpha     ACGTACGT\n"
                                   "beta      ACGTTCGA\n"
                                   "gamma     TTGTACG?\n");
    RunResult r = translate(dir, "Phylip", "Varnex", "in.phy", "p.vxp");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    r = translate(dir, "Varnex", "Phylip", "p.vxp", "out.phy");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    EXPECT_EQ(read_file(dir.file("out.phy")), "3     8\n"
                                              "alpha0    ACGTACGT\n"
                                              "beta0     ACGTTCGA\n"
                                              "gamma0    TTGTACG?\n");
    r = translate(dir, "Varnex", "Mega", "p.vxp", "out.meg");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    const std::string mega = read_file(dir.file("out.meg"));
    EXPECT_TRUE(contains(mega, "\n#alpha0  ACGTACGT\n#beta0  ACGTTCGA\n#gamma0  TTGTACG?\n"))
        << mega;
    r = translate(dir, "Mega", "Phylip", "out.meg", "again.phy");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    EXPECT_EQ(read_file(dir.file("again.phy")), "3     8\n"
                                                "alpha00   ACGTACGT\n"
                                                "beta00    ACGTTCGA\n"
                                                "gamma00   TTGTACG?\n");
}

TEST(Translate, FailuresLeaveTheOutputAsItWas) {
    struct Case {
        std::string from, to, input_text, extra, said;
    };
    const Case cases[] = {
        // No input file.
        {"Genepop", "Varnex", "", "1\n", "cannot be opened"},
        // MEGA holds one character per allele.
        {"Genepop", "Mega", kGenepop, "1\n", "MEGA holds only data of one character"},
        // A PHYLIP file without taxa.
        {"Phylip", "Genepop", "0 0\n", "", "could not be translated"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (!c.input_text.empty()) {
            write_file(dir.file("in.txt"), c.input_text);
        }
        write_file(dir.file("out.txt"), "the user's earlier output\n");
        const RunResult r = translate(dir, c.from, c.to, "in.txt", "out.txt", c.extra);
        EXPECT_EQ(r.status, 2) << c.from << " " << c.to;
        EXPECT_EQ(read_file(dir.file("out.txt")), "the user's earlier output\n");
        const std::string log = read_file(dir.file("Varnex_log.txt"));
        EXPECT_TRUE(contains(log, c.said)) << log;
        EXPECT_FALSE(fs::exists(dir.file("dum_vxl.vxp")));
        EXPECT_FALSE(fs::exists(dir.file("trans_out.txt")));
    }
}
