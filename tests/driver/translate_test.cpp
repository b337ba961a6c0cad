// Translations through the engine's run list: foreign files into projects,
// projects into foreign files, round trips, and failed translations that
// leave the user's output file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/translate_run.h"

namespace fs = std::filesystem;

namespace {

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

// Genotypes of five individuals at eleven loci in two samples: locus 0
// holds four alleles, the longest ("1000") first; every other locus two;
// individual b2 misses its genotype at locus 5.
using Genotype = std::pair<std::string, std::string>;
struct Individual {
    std::string name;
    std::vector<Genotype> loci;
};
constexpr int kElevenLoci = 11;
std::vector<std::pair<std::string, std::vector<Individual>>> eleven_loci_samples() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> names = {
        {"North", {"a1", "a2", "a3"}}, {"South", {"b1", "b2"}}};
    const Genotype first_locus[] = {
        {"1000", "7"}, {"7", "7"}, {"12", "3"}, {"3", "7"}, {"7", "12"}};
    std::vector<std::pair<std::string, std::vector<Individual>>> samples;
    int i = 0;
    for (const auto& [sample, individuals] : names) {
        samples.emplace_back(sample, std::vector<Individual>());
        for (const std::string& name : individuals) {
            Individual ind{name, {first_locus[i]}};
            for (int locus = 1; locus < kElevenLoci; ++locus) {
                ind.loci.emplace_back(std::to_string(locus), std::to_string(locus + i % 2));
            }
            if (name == "b2") {
                ind.loci[5] = {"?", "?"};
            }
            samples.back().second.push_back(ind);
            ++i;
        }
    }
    return samples;
}

// The samples above as a project of genotypic data, with a structure when asked.
std::string genotypic_project(bool with_structure) {
    std::string text = "[Profile]\n"
                       "    Title=\"Eleven loci in two samples\"\n"
                       "    NbSamples=2\n"
                       "    DataType=STANDARD\n"
                       "    GenotypicData=1\n"
                       "    GameticPhase=0\n"
                       "    LocusSeparator=WHITESPACE\n"
                       "    MissingData='?'\n"
                       "[Data]\n"
                       "    [[Samples]]\n";
    for (const auto& [sample, individuals] : eleven_loci_samples()) {
        text += "        SampleName=\"" + sample +
                "\"\n        SampleSize=" + std::to_string(individuals.size()) +
                "\n        SampleData={\n";
        for (const Individual& ind : individuals) {
            std::string first = "            " + ind.name + " 1";
            std::string second = "                ";
            for (const Genotype& g : ind.loci) {
                first += " " + g.first;
                second += " " + g.second;
            }
            text += first + "\n" + second + "\n";
        }
        text += "        }\n";
    }
    if (with_structure) {
        text += "    [[Structure]]\n        StructureName=\"s\"\n        NbGroups=1\n"
                "        Group={\n            \"North\"\n            \"South\"\n        }\n";
    }
    return text;
}

// One sample of 1000 haplotypes, each with an allele of its own at one
// locus: more alleles than GENEPOP's three-digit codes number.
std::string thousand_alleles_project() {
    std::string text = "[Profile]\n"
                       "    Title=\"Many alleles\"\n"
                       "    NbSamples=1\n"
                       "    DataType=STANDARD\n"
                       "    GenotypicData=0\n"
                       "    LocusSeparator=WHITESPACE\n"
                       "[Data]\n"
                       "    [[Samples]]\n"
                       "        SampleName=\"s\"\n"
                       "        SampleSize=1000\n"
                       "        SampleData={\n";
    for (int h = 1; h <= 1000; ++h) {
        text += "            h" + std::to_string(h) + " 1 a" + std::to_string(h) + "\n";
    }
    return text + "        }\n";
}

// Haplotype counts in groups without a distance matrix between the haplotypes.
std::string frequency_project_without_matrix() {
    std::string text = frequency_project("North", "dist");
    const std::size_t from = text.find("    [[DistanceMatrix]]");
    return text.erase(from, text.find("    [[Samples]]") - from);
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string columns(const std::string& line, std::size_t from, std::size_t width) {
    return from < line.size() ? line.substr(from, width) : std::string();
}

// A BIOSYS file of data type 1 as a test reads it: the layout from the fixed
// columns that its format line "(An,bX,c(1X,Aw,Aw))" gives, then per
// population a head line and its records up to "NEXT", the file closed by
// "END;". A record whose length is not the layout's is kept as malformed.
struct BiosysFile {
    std::size_t width = 0;
    std::vector<std::vector<Individual>> populations;
    int malformed = 0;
    bool ended = false;
};
BiosysFile parse_biosys(const std::string& text) {
    BiosysFile f;
    const std::vector<std::string> lines = split_lines(text);
    std::size_t k = 0;
    while (k < lines.size() && lines[k] != "DATYP=1,ALPHA") {
        ++k;
    }
    std::smatch m;
    const std::regex format(R"(\(A(\d+),(\d+)X,(\d+)\(1X,A(\d+),A(\d+)\)\))");
    if (k + 1 >= lines.size() || !std::regex_match(lines[k + 1], m, format)) {
        return f;
    }
    const std::size_t n = std::stoul(m[1]);
    const std::size_t b = std::stoul(m[2]);
    const std::size_t c = std::stoul(m[3]);
    const std::size_t w1 = std::stoul(m[4]);
    const std::size_t w2 = std::stoul(m[5]);
    f.width = w1;
    bool in_population = false;
    for (k += 2; k < lines.size() && !f.ended; ++k) {
        const std::string& line = lines[k];
        if (line == "END;") {
            f.ended = true;
        } else if (line == "NEXT") {
            in_population = false;
        } else if (!in_population) {
            f.populations.emplace_back();
            in_population = true;
        } else {
            f.malformed += line.size() == n + b + c * (1 + w1 + w2) ? 0 : 1;
            Individual ind{trimmed(columns(line, 0, n)), {}};
            std::size_t col = n + b;
            for (std::size_t locus = 0; locus < c; ++locus) {
                ind.loci.emplace_back(trimmed(columns(line, col + 1, w1)),
                                      trimmed(columns(line, col + 1 + w1, w2)));
                col += 1 + w1 + w2;
            }
            f.populations.back().push_back(ind);
        }
    }
    return f;
}

std::vector<std::string> file_names_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Translate, GenepopIntoProjectAndBack) {
    TempDir dir;
    write_file(dir.file("in.gen"), kGenepop);
    ASSERT_TRUE(translated(dir, "Genepop", "Varnex", "in.gen", "out.vxp", "1\n"));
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

    ASSERT_TRUE(translated(dir, "Varnex", "Genepop", "out.vxp", "back.gen"));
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
    ASSERT_TRUE(translated(dir, "Phylip", "Varnex", "in.phy", "p.vxp"));
    ASSERT_TRUE(translated(dir, "Varnex", "Phylip", "p.vxp", "out.phy"));
    EXPECT_EQ(read_file(dir.file("out.phy")), "3     8\n"
                                              "alpha0    ACGTACGT\n"
                                              "beta0     ACGTTCGA\n"
                                              "gamma0    TTGTACG?\n");
    ASSERT_TRUE(translated(dir, "Varnex", "Mega", "p.vxp", "out.meg"));
    const std::string mega = read_file(dir.file("out.meg"));
    EXPECT_TRUE(contains(mega, "\n#alpha0  ACGTACGT\n#beta0  ACGTTCGA\n#gamma0  TTGTACG?\n"))
        << mega;
    ASSERT_TRUE(translated(dir, "Mega", "Phylip", "out.meg", "again.phy"));
    EXPECT_EQ(read_file(dir.file("again.phy")), "3     8\n"
                                                "alpha00   ACGTACGT\n"
                                                "beta00    ACGTTCGA\n"
                                                "gamma00   TTGTACG?\n");
}

TEST(Translate, FailuresLeaveTheOutputAsItWas) {
    // Haplotypes of one character per allele whose second holds "." where
    // the first holds "." (which MEGA gives back) and where it holds "C".
    std::string dotted = one_sample_dna_project("dots", 2, "{\nh1 1 A.CG\nh2 1 A..G\n}\n");
    dotted.replace(dotted.find("DNA"), 3, "STANDARD");
    // An allele holding "}", which ends a sample's data for a run's reader.
    std::string braced = genotypic_project(false);
    braced.replace(braced.find(" 1000 "), 6, " 10}0 ");
    // A site "?" of sequences whose missing data is "X".
    std::string asked = one_sample_dna_project("asked", 2, "{\nh1 1 AC?T\nh2 1 AXGT\n}\n");
    asked.replace(asked.find("DNA"), 3, "STANDARD");
    asked.replace(asked.find("[Data]"), 6, "    MissingData='X'\n[Data]");
    // An allele "?" of a project whose missing data is "-".
    std::string queried = genotypic_project(false);
    queried.replace(queried.find("MissingData='?'"), 15, "MissingData='-'");
    queried.replace(queried.find(" 1000 "), 6, " ? ");
    // A structure whose groups leave out the sample "Bay".
    std::string ungrouped = frequency_project("North", "dist");
    ungrouped.erase(ungrouped.find("            \"Bay\"\n"), 18);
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
        // BIOSYS holds genotypes only; Dravik haplotypes of samples in groups.
        {"Varnex", "Biosys", frequency_project("North", "dist"), "",
         "BIOSYS holds only genotypic data"},
        {"Varnex", "Dravik", frequency_project("North", "dist", false), "",
         "the project defines no group structure"},
        {"Varnex", "Dravik", genotypic_project(true), "", "Dravik holds only haplotypic data"},
        {"Varnex", "Dravik", ungrouped, "",
         "the sample \"Bay\" is in no group of the project's structure"},
        // Dravik holds haplotype counts with the matrix between the haplotypes.
        {"Varnex", "Dravik", frequency_project_without_matrix(), "",
         "Dravik needs the distance matrix between the haplotypes"},
        // GENEPOP numbers at most 999 alleles per locus.
        {"Varnex", "Genepop", thousand_alleles_project(), "",
         "GENEPOP holds at most 999 alleles per locus"},
        // Haplotypes known only by their names and counts have no alleles to write.
        {"Varnex", "Genepop", frequency_project("North", "dist"), "",
         "GENEPOP holds allele codes, and the project's haplotypes carry none"},
        {"Varnex", "Phylip", frequency_project("North", "dist"), "",
         "PHYLIP holds sequences, and the project's haplotypes carry none"},
        {"Varnex", "Mega", frequency_project("North", "dist"), "",
         "MEGA holds sequences, and the project's haplotypes carry none"},
        // PHYLIP holds one character per allele.
        {"Varnex", "Phylip", genotypic_project(false), "",
         "PHYLIP holds only data of one character per allele"},
        // A GENEPOP name ends at its first comma.
        {"Varnex", "Genepop", one_sample_dna_project("comma", 3, "{\nh1 2 ACGT\na,b 1 ACTT\n}\n"),
         "",
         "GENEPOP ends a name at its first comma, and the haplotype \"a,b\" of sample \"s\" "
         "holds one"},
        // Names and alleles that a run's reader cuts: a translation reads the
        // project as a run does, and refuses it alike.
        {"Varnex", "Biosys", braced, "",
         "Project file, Line #14 : 0 1 2 3 4 5 6 7 8 9 10 stands after the closing brace of "
         "the data of sample \"North\", where nothing is read: write each data line of the "
         "sample before its closing brace"},
        {"Varnex", "Phylip", one_sample_dna_project("hash", 3, "{\n'h#1' 2 ACGT\nh2 1 ACTT\n}\n"),
         "", "Unable to read haplotype \"'h\" frequency on line 12"},
        // PHYLIP and BIOSYS write missing data as "?", and their readers read "?" so.
        {"Varnex", "Phylip", asked, "",
         "the sequence of \"h1\" holds the allele \"?\" at site 3, which a PHYLIP file read "
         "back gives as missing data"},
        {"Varnex", "Biosys", queried, "",
         "the individual \"a1\" of sample \"North\" holds the allele \"?\", which a BIOSYS file "
         "read back gives as missing data"},
        // A name that a run's reader takes for the next sample's keyword.
        {"Mega", "Varnex", "#mega\nTITLE: t\n\n#SampleName=\"x\"  ACGT\n#b  ACTT\n", "",
         "the haplotype \"SampleName=\"x\"\" of sample \"Population1\" holds \"SampleName\" in "
         "its name \"SampleName=\"x\"\": a run's reader takes a line of a sample's data that "
         "holds it for the start of the next sample or section, so a run does not read it, nor "
         "the project written of it"},
        {"Mega", "Genepop", "#mega\nTITLE: t\n\n#SampleName=\"x\"  ACGT\n#b  ACTT\n", "",
         "so a run does not read it, nor the project that a Genepop file of it translates back "
         "into"},
        // MEGA reads "." as the first sequence's character at its site.
        {"Varnex", "Mega", dotted, "",
         "MEGA reads \".\" in a sequence as the first sequence's character at its site, and "
         "the sequence of \"h2\" holds the allele \".\" at site 3, where the first sequence "
         "(of \"h1\") holds \"C\""},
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
        // A refused Dravik export writes no population or matrix file either.
        for (const std::string& name : file_names_in(dir)) {
            EXPECT_FALSE(name.ends_with(".pop") || name == "dist") << name;
        }
    }
}

TEST(Translate, EachReaderSaysInTheLogWhyItRefusesItsInput) {
    // One input per reader that the reader refuses; the log gives the reason
    // in words a user can act on, before the refusal of the translation.
    struct Case {
        std::string from, input_text, extra, said;
    };
    const Case cases[] = {
        {"Genepop", "Title\nLoc1\nind1, 0101\n", "1\n",
         "No line of the GENEPOP file is a sample separator (a line whose first word is POP, "
         "without a comma)"},
        // A sample whose individuals are all missing data, which a run
        // leaves out, leaving the sample without data: haploid, and diploid
        // (an allele 03 of one copy is data, a locus 0300 not missing).
        {"Genepop", "Title\nLoc1\nLoc2\nPop\na1, 01 02\nPop\nb1, 00 00\nb2, 00 00\n", "0\n",
         "The sample 2 of the GENEPOP file (Population2, after the POP line on line 6) holds no "
         "known allele: every allele code of its 2 individuals is 0 (missing data)"},
        {"Genepop",
         "Title\nLoc1, Loc2\nPop\na1, 0300 0000\nPop\nb1, 0000 0000\nPop\nc1, 0101 0101\n", "1\n",
         "The sample 2 of the GENEPOP file (Population2, after the POP line on line 5) holds no "
         "known allele: every allele code of its 1 individual is 0 (missing data)"},
        {"Genepop", "Title\nLoc1\nPop\na1, 0101\nPop\nPop\nc1, 0101\n", "1\n",
         "The sample 2 of the GENEPOP file (Population2, after the POP line on line 5) holds no "
         "individual, and a run refuses a sample without data"},
        // Names padded to fewer than 10 characters, as R's ape::write.dna
        // writes them.
        {"Phylip", "3 8\nalpha ACGTACGT\nbeta  ACGTTCGA\ngamma TTGTACG?\n", "",
         "The PHYLIP data fit neither the sequential nor the interleaved layout of 3 taxa with 8 "
         "characters each (blanks not counted): the file is not read. Each name takes exactly "
         "the first 10 characters of its line"},
        {"Mega", "#mega\nTITLE: no sequences\n\nsome text\n", "",
         "The MEGA file holds no sequence"},
        {"Biosys", "Title\nNLOC=1\nLOCI00\nSTEP DATA:\nDATYP=1,ALPHA\n(A7,3X,1(1X,A1,A1))\n", "",
         "The header line gives no NOTU (number of populations): taken as 0"},
        {"Dravik", "1 Title\npopX\n\n", "dist\nd_\n",
         "d_popX.pop\" of identifier popX was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + ": " + c.said);
        TempDir dir;
        write_file(dir.file("in.txt"), c.input_text);
        write_file(dir.file("dist"), "h1\n0\n");
        const RunResult r = translate(dir, c.from, "Varnex", "in.txt", "out.vxp", c.extra);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(fs::exists(dir.file("out.vxp")));
        const std::vector<std::string> log = split_lines(read_file(dir.file("Varnex_log.txt")));
        EXPECT_EQ(missing_excerpt(log, {c.said, "\t\tThe input file \"" + dir.file("in.txt") +
                                                    "\" could not be translated."}),
                  "")
            << read_file(dir.file("Varnex_log.txt"));
    }
}

TEST(Translate, BiosysRoundTripKeepsIndividualsAndGenotypes) {
    TempDir dir;
    write_file(dir.file("geno.vxp"), genotypic_project(false));
    ASSERT_TRUE(translated(dir, "Varnex", "Biosys", "geno.vxp", "out.bio"));
    const std::string biosys = read_file(dir.file("out.bio"));
    const std::vector<std::string> lines = split_lines(biosys);
    ASSERT_GE(lines.size(), 8u) << biosys;
    EXPECT_EQ(lines[0], "Eleven loci in two samples");
    // NALL: the most alleles of a locus (locus 0 holds 1000, 7, 12 and 3).
    EXPECT_EQ(lines[1], "NOTU=2, NLOC=11, NALL=4, CRT;");
    EXPECT_EQ(lines[2], "(11(1X,A7))");
    // The eleventh locus is LOCI10.
    EXPECT_EQ(lines[3], "LOCI00 LOCI01 LOCI02 LOCI03 LOCI04 LOCI05 LOCI06 LOCI07 LOCI08 LOCI09 "
                        "LOCI10 ");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "STEP DATA:");
    EXPECT_EQ(lines[6], "DATYP=1,ALPHA");
    EXPECT_TRUE(contains(biosys, "\n   0North           \n")) << biosys;
    EXPECT_TRUE(contains(biosys, "\nNEXT\n   1South           \n")) << biosys;

    // The written file, read by its fixed columns: every allele whole (the
    // width is that of "1000", the first allele of its locus).
    const BiosysFile written = parse_biosys(biosys);
    EXPECT_EQ(written.width, 4u);
    EXPECT_EQ(written.malformed, 0);
    EXPECT_TRUE(written.ended);
    const auto samples = eleven_loci_samples();
    ASSERT_EQ(written.populations.size(), samples.size()) << biosys;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        ASSERT_EQ(written.populations[s].size(), samples[s].second.size()) << biosys;
        for (std::size_t i = 0; i < samples[s].second.size(); ++i) {
            EXPECT_EQ(written.populations[s][i].name, samples[s].second[i].name);
            EXPECT_EQ(written.populations[s][i].loci, samples[s].second[i].loci)
                << samples[s].second[i].name;
        }
    }

    // Read back as data type 1 and written again: the same individuals and genotypes.
    ASSERT_TRUE(translated(dir, "Biosys", "Varnex", "out.bio", "back.vxp"));
    const std::string project = read_file(dir.file("back.vxp"));
    EXPECT_TRUE(contains(project, "\na1 1 1000 1 2 3 4 5 6 7 8 9 10 \n")) << project;
    ASSERT_TRUE(translated(dir, "Varnex", "Biosys", "back.vxp", "again.bio"));
    const BiosysFile again = parse_biosys(read_file(dir.file("again.bio")));
    EXPECT_EQ(again.malformed, 0);
    ASSERT_EQ(again.populations.size(), written.populations.size());
    for (std::size_t s = 0; s < written.populations.size(); ++s) {
        ASSERT_EQ(again.populations[s].size(), written.populations[s].size());
        for (std::size_t i = 0; i < written.populations[s].size(); ++i) {
            EXPECT_EQ(again.populations[s][i].name, written.populations[s][i].name);
            EXPECT_EQ(again.populations[s][i].loci, written.populations[s][i].loci);
        }
    }
}

// Missing data of a project whose missing-data character is not "?" ("-"
// here) is written as "?", which the reader takes for missing data: it comes
// back as missing data, not as an allele "-".
TEST(Translate, BiosysWritesMissingDataAsItsReaderReadsIt) {
    TempDir dir;
    std::string text = genotypic_project(false);
    text.replace(text.find("MissingData='?'"), 15, "MissingData='-'");
    for (std::size_t at = text.find(" ? "); at != std::string::npos; at = text.find(" ? ", at)) {
        text.replace(at, 3, " - ");
    }
    write_file(dir.file("dashed.vxp"), text);
    ASSERT_TRUE(translated(dir, "Varnex", "Biosys", "dashed.vxp", "out.bio"));
    const std::string biosys = read_file(dir.file("out.bio"));
    const BiosysFile written = parse_biosys(biosys);
    const auto samples = eleven_loci_samples(); // b2's missing data as "?"
    ASSERT_EQ(written.populations.size(), samples.size()) << biosys;
    ASSERT_EQ(written.populations[1].size(), 2u) << biosys;
    EXPECT_EQ(written.populations[1][1].loci, samples[1].second[1].loci) << biosys;

    ASSERT_TRUE(translated(dir, "Biosys", "Varnex", "out.bio", "back.vxp"));
    const std::string project = read_file(dir.file("back.vxp"));
    EXPECT_TRUE(contains(project, "MissingData=\"?\"")) << project;
    EXPECT_TRUE(contains(project, "\nb2 1 7 1 2 3 4 ? 6 7 8 9 10 \n")) << project;
    EXPECT_FALSE(contains(project, " - ")) << project;
}

// The same in the sequence formats: missing data ("X"; "N" of sequences in
// lower case, or "n" of sequences in capitals, which a run compares in
// capitals) is written as "?", and comes back as missing data; the
// sequences are written as a run reads them, in capitals.
TEST(Translate, PhylipAndMegaWriteMissingDataAsTheirReadersReadIt) {
    struct Case {
        const char* missing;
        const char* sequences[3];
        const char* written[3]; // the sequences as the file holds them
    };
    const Case cases[] = {
        {"X", {"ACXT", "ACGT", "AXGA"}, {"AC?T", "ACGT", "A?GA"}},
        {"N", {"acnt", "acgt", "anga"}, {"AC?T", "ACGT", "A?GA"}},
        {"n", {"ACNT", "ACGT", "ANGA"}, {"AC?T", "ACGT", "A?GA"}},
    };
    for (const Case& c : cases) {
        std::string text =
            one_sample_dna_project("gaps", 3,
                                   std::string("{\nh1 1 ") + c.sequences[0] + "\nh2 1 " +
                                       c.sequences[1] + "\nh3 1 " + c.sequences[2] + "\n}\n");
        text.replace(text.find("[Data]"), 6,
                     std::string("    MissingData='") + c.missing + "'\n[Data]");
        for (const char* format : {"Phylip", "Mega"}) {
            SCOPED_TRACE(std::string(format) + ", missing data " + c.missing);
            TempDir dir;
            write_file(dir.file("gaps.vxp"), text);
            ASSERT_TRUE(translated(dir, "Varnex", format, "gaps.vxp", "out.txt"));
            const std::string written = read_file(dir.file("out.txt"));
            for (const char* sequence : c.written) {
                EXPECT_TRUE(contains(written, sequence)) << written;
            }
            ASSERT_TRUE(translated(dir, format, "Varnex", "out.txt", "back.vxp"));
            const std::string project = read_file(dir.file("back.vxp"));
            EXPECT_TRUE(contains(project, "MissingData=\"?\"")) << project;
            for (const char* sequence : c.written) {
                EXPECT_TRUE(contains(project, std::string(" 1 ") + sequence + "\n")) << project;
            }
        }
    }
}

// GENEPOP and BIOSYS write the missing data of genotypes of DNA sequences
// in lower case whose missing-data character is "N" as their missing data
// ("00", "?"), not as an allele "n".
TEST(Translate, GenepopAndBiosysWriteLowerCaseMissingDataOfSequencesAsMissing) {
    const std::string text = "[Profile]\n"
                             "    Title=\"lower case\"\n"
                             "    NbSamples=1\n"
                             "    DataType=DNA\n"
                             "    GenotypicData=1\n"
                             "    GameticPhase=1\n"
                             "    LocusSeparator=NONE\n"
                             "    MissingData='N'\n"
                             "[Data]\n"
                             "    [[Samples]]\n"
                             "        SampleName=\"s\"\n"
                             "        SampleSize=2\n"
                             "        SampleData={\n"
                             "i1 1 acn\n"
                             "     acg\n"
                             "i2 1 acg\n"
                             "     ncg\n"
                             "}\n";
    TempDir dir;
    write_file(dir.file("lower.vxp"), text);
    ASSERT_TRUE(translated(dir, "Varnex", "Genepop", "lower.vxp", "out.gen"));
    const std::vector<std::string> genepop = split_lines(read_file(dir.file("out.gen")));
    // The codes of each individual's loci, two digits a gene copy: one
    // missing copy each, "00" in its locus (3 of i1, 1 of i2) and nowhere
    // else.
    const std::map<std::string, size_t> missing_locus = {{"i1", 2}, {"i2", 0}};
    int individuals = 0;
    for (const std::string& line : genepop) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || missing_locus.count(line.substr(0, comma)) == 0) {
            continue;
        }
        ++individuals;
        const std::vector<std::string> loci = words(line.substr(comma + 1));
        ASSERT_EQ(loci.size(), 3u) << line;
        for (size_t l = 0; l < loci.size(); ++l) {
            ASSERT_EQ(loci[l].size(), 4u) << line;
            const int missing =
                (loci[l].substr(0, 2) == "00" ? 1 : 0) + (loci[l].substr(2) == "00" ? 1 : 0);
            EXPECT_EQ(missing, l == missing_locus.at(line.substr(0, comma)) ? 1 : 0) << line;
        }
    }
    EXPECT_EQ(individuals, 2) << read_file(dir.file("out.gen"));

    // BIOSYS: the two alleles of each locus side by side, "?" for the
    // missing copy.
    ASSERT_TRUE(translated(dir, "Varnex", "Biosys", "lower.vxp", "out.bio"));
    const std::string biosys = read_file(dir.file("out.bio"));
    individuals = 0;
    for (const std::string& line : split_lines(biosys)) {
        const std::vector<std::string> w = words(line);
        if (w.empty() || missing_locus.count(w[0]) == 0) {
            continue;
        }
        ++individuals;
        ASSERT_EQ(w.size(), 4u) << line;
        for (size_t l = 0; l < 3; ++l) {
            EXPECT_EQ(std::count(w[l + 1].begin(), w[l + 1].end(), '?'),
                      l == missing_locus.at(w[0]) ? 1 : 0)
                << line;
            EXPECT_EQ(std::count(w[l + 1].begin(), w[l + 1].end(), 'n'), 0) << line;
        }
    }
    EXPECT_EQ(individuals, 2) << biosys;
}

namespace {

// Two samples of DNA haplotypes at 10 sites, 25 gene copies in all: North
// 18 of four haplotypes, South 7, of which the one copy of h9 is missing at
// every site. The haplotypes' data stand in each form that a project gives
// them: in the samples' data lines, in a haplotype list, or in an external
// file that holds the list or a sample's data.
struct MissingHaplotypeForm {
    const char* what;
    std::string project;
    std::vector<std::pair<std::string, std::string>> files; // external files: name, text
};
std::vector<MissingHaplotypeForm> missing_haplotype_forms() {
    const std::vector<std::pair<std::string, std::string>> north = {
        {"h1", "ACGTACGTAA"}, {"h2", "ACGTTCGAAA"}, {"h3", "TTGTACGTAC"}, {"h4", "ACGTACGTAC"}};
    const std::vector<std::pair<std::string, std::string>> south = {
        {"h5", "ACCTACGTAA"}, {"h6", "ACGTACGGAA"}, {"h9", "??????????"}};
    const std::map<std::string, int> counts = {{"h1", 6}, {"h2", 5}, {"h3", 4}, {"h4", 3},
                                               {"h5", 3}, {"h6", 3}, {"h9", 1}};
    // The lines of a sample's data, with the sequences or without them.
    const auto lines = [&](const std::vector<std::pair<std::string, std::string>>& haplotypes,
                           bool sequences) {
        std::string text;
        for (const auto& [name, sequence] : haplotypes) {
            text += name + " " + std::to_string(counts.at(name)) +
                    (sequences ? " " + sequence : std::string()) + "\n";
        }
        return text;
    };
    std::string list;
    for (const auto* sample : {&north, &south}) {
        for (const auto& [name, sequence] : *sample) {
            list += name + " " + sequence + "\n";
        }
    }
    const auto project = [](const std::string& definitions, const std::string& north_data,
                            const std::string& south_data) {
        return "[Profile]\n"
               "    Title=\"A haplotype missing at every site\"\n"
               "    NbSamples=2\n"
               "    DataType=DNA\n"
               "    GenotypicData=0\n"
               "    LocusSeparator=NONE\n"
               "    MissingData='?'\n"
               "[Data]\n" +
               definitions +
               "    [[Samples]]\n"
               "        SampleName=\"North\"\n"
               "        SampleSize=18\n"
               "        SampleData=" +
               north_data +
               "        SampleName=\"South\"\n"
               "        SampleSize=7\n"
               "        SampleData=" +
               south_data +
               "    [[Structure]]\n"
               "        StructureName=\"two ponds\"\n"
               "        NbGroups=1\n"
               "        Group={\n"
               "            \"North\"\n"
               "            \"South\"\n"
               "        }\n";
    };
    const auto braced = [](const std::string& text) { return "{\n" + text + "}\n"; };
    const auto haplotype_list = [](const std::string& data) {
        return "    [[HaplotypeDefinition]]\n"
               "        HaplListName=\"list\"\n"
               "        HaplList=" +
               data;
    };
    return {
        {"in the samples' data lines",
         project("", braced(lines(north, true)), braced(lines(south, true))),
         {}},
        {"in a haplotype list",
         project(haplotype_list(braced(list)), braced(lines(north, false)),
                 braced(lines(south, false))),
         {}},
        {"in an external haplotype list",
         project(haplotype_list("EXTERN \"list.txt\"\n"), braced(lines(north, false)),
                 braced(lines(south, false))),
         {{"list.txt", list}}},
        {"in an external file of the sample's data",
         project("", braced(lines(north, true)), "EXTERN \"south.txt\"\n"),
         {{"south.txt", lines(south, true)}}},
    };
}

// The lines of a text that begin with `start`.
std::size_t lines_beginning(const std::string& text, const std::string& start) {
    const std::vector<std::string> all = split_lines(text);
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(),
                      [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

} // namespace

// A haplotype missing at every site, which a run leaves out of a sample that
// holds others, is written by every format that holds the project, with its
// count, in the format's code for missing data, whatever the form in which
// the project gives it: PHYLIP counts 25 sequences in its header, MEGA
// writes 25, GENEPOP 25 haploid individuals, h9's sequence all "?" or its
// codes all "00". BIOSYS and Dravik hold no DNA haplotypes: the project is
// refused whole, as before. Each file read back gives it again.
TEST(Translate, HaplotypeMissingAtEverySiteIsWrittenInTheFormatsCodeForMissingData) {
    struct Format {
        const char* name;
        const char* file;
        std::size_t copies_found; // the file's lines that begin with `copy`
        const char* copy;
        const char* missing;      // h9's line
        const char* header;       // what the file begins with
        const char* read_back;    // the extra run-list line of the file read back
        const char* written_back; // h9's line once the project read back is written again
    };
    const std::vector<Format> formats = {
        {"Phylip", "out.phy", 25, "h", "\nh90       ??????????\n", "25     10\n", "",
         "\nh900      ??????????\n"},
        {"Mega", "out.meg", 25, "#h", "\n#h90  ??????????\n", "#mega\n", "",
         "\n#h900  ??????????\n"},
        {"Genepop", "out.gen", 25, "h",
         "\nh6 , 02 02 02 02 02 02 02 04 02 02 \nh9 , 00 00 00 00 "
         "00 00 00 00 00 00 \n",
         "Title line:\"", "0\n", "\nh9_25 , 00 00 00 00 00 00 00 00 00 00 \n"},
    };
    const std::vector<MissingHaplotypeForm> forms = missing_haplotype_forms();
    for (const MissingHaplotypeForm& form : forms) {
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(format.name) + ", the haplotypes " + form.what);
            TempDir dir;
            write_file(dir.file("ponds.vxp"), form.project);
            for (const auto& [name, text] : form.files) {
                write_file(dir.file(name), text);
            }
            const RunResult r = translate(dir, "Varnex", format.name, "ponds.vxp", format.file);
            ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(contains(read_file(dir.file("Varnex_log.txt")), "left out"))
                << read_file(dir.file("Varnex_log.txt"));
            const std::string written = read_file(dir.file(format.file));
            EXPECT_EQ(written.rfind(format.header, 0), 0u) << written;
            EXPECT_EQ(lines_beginning(written, format.copy), format.copies_found) << written;
            EXPECT_TRUE(contains(written, format.missing)) << written;

            // Read back and written again, h9 comes back with the rest (the
            // file is the same whatever the project's form).
            if (&form != &forms.front()) {
                continue;
            }
            ASSERT_TRUE(
                translated(dir, format.name, "Varnex", format.file, "back.vxp", format.read_back));
            ASSERT_TRUE(translated(dir, "Varnex", format.name, "back.vxp", "again.txt"));
            const std::string again = read_file(dir.file("again.txt"));
            EXPECT_EQ(again.rfind(format.header, 0), 0u) << again;
            EXPECT_EQ(lines_beginning(again, format.copy), format.copies_found) << again;
            EXPECT_TRUE(contains(again, format.written_back)) << again;
        }
    }
    // The formats of genotypes and of haplotype counts refuse the project whole.
    for (const auto& [format, why] :
         {std::pair{"Biosys", "BIOSYS holds only genotypic data"},
          std::pair{"Dravik", "Dravik holds haplotype names with their counts"}}) {
        SCOPED_TRACE(format);
        TempDir dir;
        write_file(dir.file("ponds.vxp"), forms.front().project);
        const RunResult r = translate(dir, "Varnex", format, "ponds.vxp", "out.txt");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(contains(r.err, "failed")) << r.err;
        EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")), why))
            << read_file(dir.file("Varnex_log.txt"));
        EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    }
}

// The files that a project names after EXTERN, saved with line feeds, with
// carriage returns and line feeds, or with those after a UTF-8 byte order
// mark, are read by a translation as a run reads them: each translation
// writes what it writes from the same project with the data of those files
// written inline (DNA haplotypes of a haplotype list into GENEPOP, MEGA and
// PHYLIP; haplotype counts with their distance matrix into Dravik, with its
// population and matrix files), and leaves no copy of them behind.
TEST(Translate, ExternalFilesWithCarriageReturnsOrAByteOrderMarkTranslateAsWithLineFeeds) {
    struct Project {
        const char* what;
        std::string inline_text;                                // the data inline
        std::string extern_text;                                // the same after EXTERN
        std::vector<std::pair<std::string, std::string>> files; // named after EXTERN
        std::vector<std::string> targets;
    };
    const std::string dna_profile = "[Profile]\n    Title=\"External DNA\"\n    NbSamples=2\n"
                                    "    DataType=DNA\n    GenotypicData=0\n"
                                    "    LocusSeparator=NONE\n    MissingData='?'\n[Data]\n"
                                    "    [[HaplotypeDefinition]]\n        HaplListName=\"list\"\n";
    const auto dna_samples = [](const std::string& north) {
        return "    [[Samples]]\n        SampleName=\"North\"\n        SampleSize=3\n"
               "        SampleData= " +
               north +
               "        SampleName=\"South\"\n        SampleSize=2\n"
               "        SampleData= {\n            h1 1\n            h3 1\n        }\n";
    };
    const std::string list = "h1 ACGTACGTAA\nh2 ACGTACGTAG\nh3 ACGTTCGTAG\n";
    const std::string north = "h1 2\nh2 1\n";
    // The haplotype counts of the translation tests, their matrix named as
    // the Dravik export names the matrix file that it writes for the file
    // data/dist.
    std::string counts = frequency_project("North", "data/dist");
    std::string counts_extern = counts;
    const std::size_t matrix = counts_extern.find("        MatrixData={");
    counts_extern.replace(matrix, counts_extern.find("    [[Samples]]") - matrix,
                          "        MatrixData= EXTERN \"dist\"\n");
    const std::string north_counts = "        SampleData={\n            h1 3\n            h2 2\n"
                                     "        }\n";
    counts_extern.replace(counts_extern.find(north_counts), north_counts.size(),
                          "        SampleData= EXTERN \"north.dat\"\n");
    const Project projects[] = {
        {"DNA haplotypes",
         dna_profile + "        HaplList= {\n" + list + "        }\n" +
             dna_samples("{\n" + north + "        }\n"),
         dna_profile + "        HaplList= EXTERN \"list.hap\"\n" +
             dna_samples("EXTERN \"north.dat\"\n"),
         {{"list.hap", list}, {"north.dat", north}},
         {"Genepop", "Mega", "Phylip"}},
        {"haplotype counts",
         counts,
         counts_extern,
         {{"dist", "h1 h2 h3\n0\n1 0\n2 3 0\n"}, {"north.dat", "h1 3\nh2 2\n"}},
         {"Dravik"}},
    };
    // The files that a translation writes: its output and, into Dravik, the
    // population files and the matrix file.
    const auto written = [](const TempDir& dir) {
        std::map<std::string, std::string> files;
        for (const std::string& name : file_names_in(dir)) {
            if (name == "out.txt" || name.ends_with(".pop") || name == "data_dist") {
                files[name] = read_file(dir.file(name));
            }
        }
        return files;
    };
    // The files named from the working directory, as a user names them
    // there: the Dravik export names the matrix file data_dist.
    const auto translate_data = [](const TempDir& dir, const std::string& target) {
        const RunResult r = run_list_in(dir, dir.prefix() + "\ntranslate\nVarnex\n" + target +
                                                 "\ndata/p.vxp\nout.txt\n");
        return r.status == 0 ? ::testing::AssertionSuccess()
                             : ::testing::AssertionFailure()
                                   << "status " << r.status << "\n"
                                   << r.err << read_file(dir.file("Varnex_log.txt"));
    };
    const auto with_ends = [](const std::string& text, const std::string& mark) {
        std::string saved = mark;
        for (const std::string& line : split_lines(text)) {
            saved += line + "\r\n";
        }
        return saved;
    };
    for (const Project& project : projects) {
        for (const std::string& target : project.targets) {
            SCOPED_TRACE(std::string(project.what) + " into " + target);
            // The project stands in a folder of its own below the working
            // directory, where the Dravik export writes its files.
            TempDir inline_dir;
            fs::create_directory(inline_dir.file("data"));
            write_file(inline_dir.file("data/p.vxp"), project.inline_text);
            ASSERT_TRUE(translate_data(inline_dir, target));
            const std::map<std::string, std::string> expected = written(inline_dir);
            // Dravik: the project, three population files and the matrix.
            ASSERT_EQ(expected.size(), target == "Dravik" ? 5U : 1U);
            for (const char* const saved : {"LF", "CRLF", "CRLF after a byte order mark"}) {
                SCOPED_TRACE(saved);
                TempDir dir;
                fs::create_directory(dir.file("data"));
                write_file(dir.file("data/p.vxp"), project.extern_text);
                for (const auto& [name, text] : project.files) {
                    write_file(dir.file("data/" + name), saved == std::string("LF") ? text
                                                         : saved == std::string("CRLF")
                                                             ? with_ends(text, "")
                                                             : with_ends(text, "\xEF\xBB\xBF"));
                }
                ASSERT_TRUE(translate_data(dir, target));
                EXPECT_EQ(written(dir), expected);
                // The cleaned copies went with the result folder made for
                // them.
                EXPECT_FALSE(fs::exists(dir.file("data/p.res")));
            }
        }
    }
}

TEST(Translate, DravikRoundTripKeepsSamplesCountsGroupsAndMatrix) {
    TempDir dir;
    write_file(dir.file("freq.vxp"), frequency_project("North", "dist"));
    ASSERT_TRUE(translated(dir, "Varnex", "Dravik", "freq.vxp", "out.drv"));
    // The Dravik project lists the groups by sample number.
    EXPECT_EQ(read_file(dir.file("out.drv")), "2 Haplotype counts in two groups\n1 2 \n3 \n");
    EXPECT_EQ(read_file(dir.file("North1.pop")), "5 North\nh1  3\nh2  2\n");
    EXPECT_EQ(read_file(dir.file("North2.pop")), "2 Bay\nh2  2\n");
    EXPECT_EQ(read_file(dir.file("North3.pop")), "4 South\nh1  1\nh3  3\n");
    const std::vector<std::string> matrix = split_lines(read_file(dir.file("dist")));
    ASSERT_EQ(matrix.size(), 4u);
    EXPECT_EQ(matrix[0], "h1 h2 h3 ");
    const std::vector<std::vector<std::string>> rows = {
        {"0.00000"}, {"1.00000", "0.00000"}, {"2.00000", "3.00000", "0.00000"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(words(matrix[i + 1]), rows[i]) << matrix[i + 1];
    }

    // Read back with the matrix file and the prefix of the population files.
    ASSERT_TRUE(translated(dir, "Dravik", "Varnex", "out.drv", "back.vxp", "dist\nNorth\n"));
    const std::string project = read_file(dir.file("back.vxp"));
    EXPECT_TRUE(contains(project, "\t NbSamples=3\n")) << project;
    EXPECT_TRUE(contains(project, "\t\t     MatrixSize=3\n")) << project;
    EXPECT_TRUE(contains(project, "\t\t SampleName=\"North1\"\n\t\t SampleSize=5\n"
                                  "\t\t SampleData={\nh1  3\nh2  2\n"))
        << project;
    EXPECT_TRUE(contains(project, "\t\t SampleName=\"North2\"\n\t\t SampleSize=2\n"
                                  "\t\t SampleData={\nh2  2\n"))
        << project;
    EXPECT_TRUE(contains(project, "\t\t SampleName=\"North3\"\n\t\t SampleSize=4\n"
                                  "\t\t SampleData={\nh1  1\nh3  3\n"))
        << project;
    EXPECT_TRUE(contains(project, "\tNbGroups=2\n")) << project;
    EXPECT_TRUE(contains(project, "\t\tGroup={\n\"North1\"\n\"North2\"\n}\n \t\tGroup={\n"
                                  "\"North3\"\n}\n"))
        << project;

    // The project read back writes the same Dravik files again.
    ASSERT_TRUE(translated(dir, "Varnex", "Dravik", "back.vxp", "again.drv"));
    EXPECT_EQ(split_lines(read_file(dir.file("again.drv"))),
              (std::vector<std::string>{"2 2 Haplotype counts in two groups", "1 2 ", "3 "}));
    EXPECT_EQ(read_file(dir.file("North1.pop")), "5 North1\nh1  3\nh2  2\n");
}

// The closing brace of a distance matrix where a run finds it (ending the
// last row, joined to its last distance, on a later line with text after
// it): the run reads the project, and so does every translation, whose
// Dravik matrix file holds the distances. Without a brace the run refuses
// the project, and so does the translation, whose log names the matrix and
// the lines where the brace was looked for.
TEST(Translate, AMatrixBraceWhereARunFindsItTranslatesAsTheRunReadsIt) {
    struct Case {
        const char* name;
        const char* closing; // after the last distance of the matrix, "2 3 0"
        bool read;
    };
    const Case cases[] = {
        {"the brace ending the last row", " }\n", true},
        {"the brace joined to the last distance", "}\n", true},
        {"text after the brace on a later line", "\n        } x\n", true},
        {"no brace", "\n", false},
    };
    const std::string layout = "            2 3 0\n        }\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string project = frequency_project("North", "dist");
        project.replace(project.find(layout), layout.size(),
                        std::string("            2 3 0") + c.closing);
        write_file(dir.file("freq.vxp"), project);
        write_file(dir.file("freq.vxs"),
                   read_file(std::string(VARNEX_SOURCE_DIR) + "/examples/dna_groups/demo.vxs"));
        const RunResult run = run_in(dir, "varncore35_final", "freq.vxp freq.vxs");
        const RunResult translation = translate(dir, "Varnex", "Dravik", "freq.vxp", "out.drv");
        const std::string log = read_file(dir.file("Varnex_log.txt"));
        if (!c.read) {
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(translation.status, 2);
            EXPECT_TRUE(contains(log, "No closing brace in Matrix Data \"dist\"definition.") &&
                        contains(log, "The last row of the matrix data is on line 16, and no "
                                      "line after it up to line 17 holds the closing brace."))
                << log;
            continue;
        }
        EXPECT_EQ(run.status, 0) << read_file(dir.file("freq.res/Varnex_log.txt"));
        ASSERT_EQ(translation.status, 0) << log;
        const std::vector<std::string> matrix = split_lines(read_file(dir.file("dist")));
        ASSERT_EQ(matrix.size(), 4u);
        EXPECT_EQ(words(matrix[3]), (std::vector<std::string>{"2.00000", "3.00000", "0.00000"}));
    }
}

// A run reads DNA in capitals, 'a' and 'A' one base: in mixed_case.vxp
// (some gene copies in lower case) Ridge is polymorphic at site 5 alone and
// Valley at site 1 alone, both at sites 1 and 5 when a format pools them.
// Every export writes the sequences as the run reads them, so that a run on
// the project translated back counts those sites; one that kept the case
// would give each lower-case site a second allele (5 sites in Ridge, 3 in
// Valley).
TEST(Translate, MixedCaseDnaKeepsTheRunsPolymorphicSitesThroughEveryExport) {
    struct Case {
        const char* format;
        const char* back_lines; // extra run-list lines to read the file back
        std::vector<int> sites; // polymorphic sites (or loci) per sample
    };
    const Case cases[] = {
        {"Varnex", "", {1, 1}}, // the project itself
        {"Genepop", "1\n", {1, 1}}, {"Biosys", "", {1, 1}}, {"Phylip", "", {2}}, {"Mega", "", {2}},
    };
    const std::string settings =
        read_file(std::string(VARNEX_SOURCE_DIR) + "/examples/dna_diversity/dna_diversity.vxs");
    const std::regex sites_line(R"(No\. of polymorphic (sites|loci) *: *(\d+))");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        write_file(dir.file("mixed.vxp"),
                   read_file(std::string(VARNEX_TEST_DATA_DIR) + "/translate/mixed_case.vxp"));
        if (std::string(c.format) == "Varnex") {
            fs::copy_file(dir.file("mixed.vxp"), dir.file("back.vxp"));
        } else {
            ASSERT_TRUE(translated(dir, "Varnex", c.format, "mixed.vxp", "out.txt"));
            ASSERT_TRUE(translated(dir, c.format, "Varnex", "out.txt", "back.vxp", c.back_lines));
        }
        // The run in a folder of its own, beside no run list of a translation.
        TempDir run_dir;
        write_file(run_dir.file("back.vxp"), read_file(dir.file("back.vxp")));
        write_file(run_dir.file("back.vxs"), settings);
        const RunResult r = run_in(run_dir, "varncore35_final", "back.vxp back.vxs");
        ASSERT_EQ(r.status, 0) << r.err << read_file(run_dir.file("back.res/Varnex_log.txt"));
        const std::string document = read_file(run_dir.file("back.res/back.htm"));
        std::vector<int> sites;
        for (std::sregex_iterator m(document.begin(), document.end(), sites_line), end; m != end;
             ++m) {
            sites.push_back(std::stoi((*m)[2].str()));
        }
        EXPECT_EQ(sites, c.sites) << read_file(dir.file("out.txt"))
                                  << read_file(dir.file("back.vxp"));
    }
}

TEST(Translate, DravikExportNeverWritesOverAUsersFileOrItsOwnInput) {
    // A user's file under a side name (the matrix file that the project
    // reads after EXTERN, or a population file): the export is refused
    // before any file is written, the log names the file, and it stays as
    // it was.
    const std::string hapdist = "# distances of the user's own, with comments\n"
                                "h1 h2 h3\n0\n0.123456789 0\n2 3 0\n";
    std::string extern_project = frequency_project("North", "hapdist");
    const std::size_t data = extern_project.find("        MatrixData={");
    extern_project.replace(data, extern_project.find("    [[Samples]]") - data,
                           "        MatrixData=EXTERN \"hapdist\"\n");
    struct Case {
        const char* what;
        std::string project;
        std::string users_file; // its name; it holds `users_text`
        std::string users_text;
    };
    const Case cases[] = {
        {"the matrix file that the project reads", extern_project, "hapdist", hapdist},
        {"a population file of the user's", frequency_project("North", "dist"), "North2.pop",
         "the user's own population\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("freq.vxp"), c.project);
        write_file(dir.file(c.users_file), c.users_text);
        write_file(dir.file("out.drv"), "the user's earlier output\n");
        // The files named from the working directory, as a user names them
        // there: the matrix file is then "hapdist" itself.
        const RunResult r =
            run_list_in(dir, dir.prefix() + "\ntranslate\nVarnex\nDravik\nfreq.vxp\nout.drv\n");
        EXPECT_EQ(r.status, 2) << read_file(dir.file("Varnex_log.txt"));
        EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")),
                             "the file \"" + c.users_file +
                                 "\" in the working directory was not "
                                 "written by a run of this program"))
            << read_file(dir.file("Varnex_log.txt"));
        EXPECT_EQ(read_file(dir.file(c.users_file)), c.users_text);
        EXPECT_EQ(read_file(dir.file("out.drv")), "the user's earlier output\n");
        for (const std::string& name : file_names_in(dir)) {
            EXPECT_TRUE(!name.ends_with(".pop") || name == c.users_file) << name;
            EXPECT_NE(name, "dist") << name;
        }
    }
    // The same export twice in one folder: the second replaces what the
    // first wrote.
    TempDir dir;
    const auto export_in_dir = [&dir](const std::string& from, const std::string& to,
                                      const std::string& input, const std::string& output,
                                      const std::string& extra) {
        return run_list_in(dir, dir.prefix() + "\ntranslate\n" + from + "\n" + to + "\n" + input +
                                    "\n" + output + "\n" + extra);
    };
    write_file(dir.file("freq.vxp"), frequency_project("North", "dist"));
    ASSERT_EQ(export_in_dir("Varnex", "Dravik", "freq.vxp", "out.drv", "").status, 0);
    ASSERT_EQ(export_in_dir("Varnex", "Dravik", "freq.vxp", "out.drv", "").status, 0);
    EXPECT_EQ(read_file(dir.file("North2.pop")), "2 Bay\nh2  2\n");

    // Read back, the project names the matrix file "dist" that the export
    // wrote: exported again in the same folder, its matrix file would
    // replace the very file it reads. Refused, and nothing is written.
    ASSERT_EQ(export_in_dir("Dravik", "Varnex", "out.drv", "back.vxp", "dist\nNorth\n").status, 0);
    const std::string dist = read_file(dir.file("dist"));
    const std::string pop = read_file(dir.file("North1.pop"));
    EXPECT_EQ(export_in_dir("Varnex", "Dravik", "back.vxp", "again.drv", "").status, 2);
    EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")),
                         "the file \"dist\" is read or written by this translation"))
        << read_file(dir.file("Varnex_log.txt"));
    EXPECT_EQ(read_file(dir.file("dist")), dist);
    EXPECT_EQ(read_file(dir.file("North1.pop")), pop);
    EXPECT_FALSE(fs::exists(dir.file("again.drv")));
}

TEST(Translate, DravikFilesStayInTheWorkingDirectory) {
    struct Case {
        std::string first_sample, matrix_name;
        std::vector<std::string> files; // the population and matrix files written
    };
    const Case cases[] = {
        {"../x", "../m", {"___m", "___x1.pop", "___x2.pop", "___x3.pop"}},
        {"/tmp/abs", "a b.dis", {"_tmp_1.pop", "_tmp_2.pop", "_tmp_3.pop", "a_b_dis"}},
        {"North", "", {"North1.pop", "North2.pop", "North3.pop", "dist_mat.dis"}},
    };
    for (const Case& c : cases) {
        TempDir parent;
        fs::create_directory(parent.path() / "work");
        const std::string work = (parent.path() / "work").string();
        write_file(parent.file("work/freq.vxp"), frequency_project(c.first_sample, c.matrix_name));
        write_file(parent.file("work/vxl_run.txt"), work + "/\ntranslate\nVarnex\nDravik\n" + work +
                                                        "/freq.vxp\n" + work + "/out.drv\n");
        const RunResult r = run_at(work, program("varncore35_first"), "");
        EXPECT_EQ(r.status, 0) << c.first_sample << r.err << read_file(work + "/Varnex_log.txt");
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(work)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".pop") ||
                std::find(c.files.begin(), c.files.end(), name) != c.files.end()) {
                written.push_back(name);
            }
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files) << c.first_sample;
        EXPECT_EQ(file_names_in(parent), std::vector<std::string>{"work"}) << c.first_sample;
    }
}

TEST(Translate, MegaMatrixRowsOneRowPerSequence) {
    TempDir dir;
    // A MEGA file with a matrix, into a project and back: the same rows.
    write_file(dir.file("in.meg"), "#mega\n"
                                   "TITLE: three\n"
                                   "\n"
                                   "#one ACGT\n"
                                   "#two ACTT\n"
                                   "#three TCTT\n"
                                   "\n"
                                   "0.100\n"
                                   "0.200  0.300\n");
    ASSERT_TRUE(translated(dir, "Mega", "Varnex", "in.meg", "m.vxp"));
    ASSERT_TRUE(translated(dir, "Varnex", "Mega", "m.vxp", "out.meg"));
    const std::string mega = read_file(dir.file("out.meg"));
    EXPECT_TRUE(contains(mega, "\n#one0  ACGT\n#two0  ACTT\n#three0  TCTT\n\n\n"
                               "\n0.100  \n0.200  0.300  \n"))
        << mega;

    // Copies of one haplotype are sequences of their own, at distance 0.
    write_file(dir.file("copies.vxp"), "[Profile]\n"
                                       "    Title=\"copies\"\n"
                                       "    NbSamples=1\n"
                                       "    DataType=DNA\n"
                                       "    GenotypicData=0\n"
                                       "    LocusSeparator=NONE\n"
                                       "[Data]\n"
                                       "    [[DistanceMatrix]]\n"
                                       "        MatrixName=\"d\"\n"
                                       "        MatrixSize=2\n"
                                       "        LabelPosition=LINE\n"
                                       "        MatrixData={\n"
                                       "            h2 h1\n"
                                       "            0\n"
                                       "            2 0\n"
                                       "}\n"
                                       "    [[Samples]]\n"
                                       "        SampleName=\"s\"\n"
                                       "        SampleSize=3\n"
                                       "        SampleData={\n"
                                       "            h1 2 ACGT\n"
                                       "            h2 1 ACTT\n"
                                       "        }\n");
    ASSERT_TRUE(translated(dir, "Varnex", "Mega", "copies.vxp", "copies.meg"));
    const std::string copies = read_file(dir.file("copies.meg"));
    EXPECT_TRUE(contains(copies, "\n#h10  ACGT\n#h11  ACGT\n#h20  ACTT\n\n\n"
                                 "\n0.000  \n2.000  2.000  \n"))
        << copies;
}

// A haplotype missing at every site stands in a MEGA file with its row of
// the distance matrix. To one that the matrix gives no row (a run leaves
// such a haplotype out, so that its matrix may lack it) the file cannot give
// one: it is left out of the MEGA file, with its gene copies, and named on
// standard error and in the log; PHYLIP, which holds no matrix, writes it.
TEST(Translate, MegaLeavesOutAHaplotypeMissingAtEverySiteThatItsMatrixGivesNoRow) {
    // One sample of h1, h2 and h9, and the matrix of `labels` and `rows`.
    const auto project = [](const std::string& labels, const std::string& rows) {
        std::string text = one_sample_dna_project("missing", 4,
                                                  "{\n"
                                                  "            h1 2 ACGT\n"
                                                  "            h9 1 ????\n"
                                                  "            h2 1 ACTT\n"
                                                  "        }\n");
        const std::string matrix = "    [[DistanceMatrix]]\n"
                                   "        MatrixName=\"d\"\n"
                                   "        MatrixSize=" +
                                   std::to_string(words(labels).size()) +
                                   "\n"
                                   "        LabelPosition=LINE\n"
                                   "        MatrixData={\n"
                                   "            " +
                                   labels + "\n" + rows + "}\n";
        return text.replace(text.find("[Data]\n"), 7, "[Data]\n" + matrix);
    };
    TempDir dir;
    write_file(dir.file("rowless.vxp"), project("h2 h1", "0\n2 0\n"));
    RunResult r = translate(dir, "Varnex", "Mega", "rowless.vxp", "rowless.meg");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    const std::string why = "the haplotype \"h9\" (1 gene copy), missing at every site: the "
                            "distance matrix \"d\" gives it no row, and a MEGA file's matrix "
                            "holds a row for each sequence";
    EXPECT_EQ(r.err, "Translation of '" + dir.file("rowless.vxp") + "' into '" +
                         dir.file("rowless.meg") + "' left out " + why + "\n");
    EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")),
                         "\t\tLeft out of \"" + dir.file("rowless.meg") + "\": " + why + ".\n"))
        << read_file(dir.file("Varnex_log.txt"));
    const std::string rowless = read_file(dir.file("rowless.meg"));
    EXPECT_TRUE(contains(rowless, "\n#h10  ACGT\n#h11  ACGT\n#h20  ACTT\n\n\n"
                                  "\n0.000  \n2.000  2.000  \n"))
        << rowless;
    ASSERT_TRUE(translated(dir, "Varnex", "Phylip", "rowless.vxp", "rowless.phy"));
    EXPECT_TRUE(contains(read_file(dir.file("rowless.phy")), "4     4\n"))
        << read_file(dir.file("rowless.phy"));
    EXPECT_TRUE(contains(read_file(dir.file("rowless.phy")), "\nh90       ????\n"))
        << read_file(dir.file("rowless.phy"));

    // With its row, it is written with the rest.
    write_file(dir.file("row.vxp"), project("h2 h1 h9", "0\n2 0\n3 1 0\n"));
    r = translate(dir, "Varnex", "Mega", "row.vxp", "row.meg");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    EXPECT_EQ(r.err, "");
    const std::string row = read_file(dir.file("row.meg"));
    EXPECT_TRUE(contains(row, "\n#h10  ACGT\n#h11  ACGT\n#h90  ????\n#h20  ACTT\n\n\n"
                              "\n0.000  \n1.000  1.000  \n2.000  2.000  3.000  \n"))
        << row;
}

TEST(Translate, WritersOnHaplotypesAndOnRepeatedIndividuals) {
    const std::string haplotypes = one_sample_dna_project("long names", 3,
                                                          "{\n"
                                                          "            haplotype1 2 ACGT\n"
                                                          "            haplotype2 1 ACTT\n"
                                                          "        }\n");
    const std::string repeated = "[Profile]\n"
                                 "    Title=\"one individual twice\"\n"
                                 "    NbSamples=1\n"
                                 "    DataType=DNA\n"
                                 "    GenotypicData=1\n"
                                 "    GameticPhase=1\n"
                                 "    LocusSeparator=NONE\n"
                                 "[Data]\n"
                                 "    [[Samples]]\n"
                                 "        SampleName=\"s\"\n"
                                 "        SampleSize=4\n"
                                 "        SampleData={\n"
                                 "            ind 2 ACGT\n"
                                 "                  ACTT\n"
                                 "        }\n";
    struct Case {
        const char* what;
        std::string project, target;
        std::vector<std::string> expected; // the data lines: name field, then the rest
    };
    const Case cases[] = {
        {"GENEPOP: each copy of a haplotype is an individual named after it",
         haplotypes,
         "Genepop",
         {"haplotype1 ", "haplotype1 ", "haplotype2 "}},
        {"PHYLIP: names that agree in their first 6 characters stay unique",
         haplotypes,
         "Phylip",
         {"haplot0   ", "haplot1   ", "haplot01  "}},
        {"PHYLIP: an individual counted twice gives four gene copies",
         repeated,
         "Phylip",
         {"ind00     ", "ind01     ", "ind10     ", "ind11     "}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.vxp"), c.project);
        ASSERT_TRUE(translated(dir, "Varnex", c.target, "in.vxp", "out.txt")) << c.what;
        const std::vector<std::string> lines = split_lines(read_file(dir.file("out.txt")));
        std::vector<std::string> names;
        for (const std::string& line : lines) {
            if (c.target == "Genepop" && line.find(" , ") != std::string::npos) {
                names.push_back(line.substr(0, line.find(" , ") + 1));
            } else if (c.target == "Phylip" && line.size() > 10 && line[0] != ' ' &&
                       line.find_first_not_of("0123456789 ") != std::string::npos) {
                names.push_back(line.substr(0, 10));
            }
        }
        EXPECT_EQ(names, c.expected) << c.what << "\n" << read_file(dir.file("out.txt"));
    }
}

TEST(Translate, NamesBeyondAsciiInEveryFormatAndBack) {
    // Names of UTF-8 letters beyond ASCII: the fixtures of the markup runs
    // (RFLP haplotypes "rø4", diploid DNA individuals "iø4", haplotype counts
    // "hé4"), and haplotypes whose long name fills PHYLIP's name field.
    const fs::path markup = fs::path(VARNEX_TEST_DATA_DIR) / "markup";
    const std::string rflp = read_file((markup / "rflp.vxp").string());
    const std::string diploid = read_file((markup / "dna_diploid.vxp").string());
    const std::string counts = read_file((markup / "frequency.vxp").string());
    const std::string long_name =
        one_sample_dna_project("long name", 3,
                               "{\n    \xc3\x86r\xc3\xb8sk\xc3\xb8"
                               "bing 2 ACGT\n    h\xc3\xb8\x34 1 ACTT\n}\n");
    struct Case {
        std::string project, target;
        std::string written; // the file that holds the name: "out.txt" or a side file
        std::string wrote;   // a part of that file
        std::string extra;   // the run-list lines that read the output back
        std::string read;    // a part of the project read back from the output
    };
    const Case cases[] = {
        // GENEPOP: the name up to its comma, as it stands.
        {rflp, "Genepop", "out.txt",
         "\nr\xc3\xb8"
         "4 , ",
         "0\n",
         "r\xc3\xb8"
         "4_13   1"},
        // PHYLIP: a field of 10 characters, the name and its tag in at most
        // 9 bytes (a letter beyond ASCII is one character of 2 bytes).
        {rflp, "Phylip", "out.txt",
         "\nr\xc3\xb8"
         "40      1101101\n",
         "",
         "r\xc3\xb8"
         "40 1 1101101\n"},
        {long_name, "Phylip", "out.txt",
         "\n\xc3\x86r\xc3\xb8sk0    ACGT\n\xc3\x86r\xc3\xb8sk1    ACGT\nh\xc3\xb8"
         "40      ACTT\n",
         "", "\xc3\x86r\xc3\xb8sk1 1 ACGT\n"},
        // MEGA: the whole name after "#".
        {rflp, "Mega", "out.txt",
         "\n#r\xc3\xb8"
         "40  1101101\n",
         "",
         "r\xc3\xb8"
         "40 1 1101101\n"},
        // BIOSYS: 7 columns counted in bytes, the name cut between whole
        // characters and padded.
        {diploid, "Biosys", "out.txt",
         "\ni\xc3\xb8"
         "4       AA CC",
         "",
         "i\xc3\xb8"
         "4 1 "},
        // Dravik: the name in the population file, as it stands.
        {counts, "Dravik", "Bay__1.pop",
         "\nh\xc3\xa9"
         "4  1\n",
         "Steps____xm_\nBay__\n",
         "h\xc3\xa9"
         "4  1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " of " + c.project.substr(0, 60));
        TempDir dir;
        write_file(dir.file("in.vxp"), c.project);
        ASSERT_TRUE(translated(dir, "Varnex", c.target, "in.vxp", "out.txt"));
        const std::string text = read_file(dir.file(c.written));
        EXPECT_TRUE(contains(text, c.wrote)) << text;
        ASSERT_TRUE(translated(dir, c.target, "Varnex", "out.txt", "back.vxp", c.extra));
        const std::string back = read_file(dir.file("back.vxp"));
        EXPECT_TRUE(contains(back, c.read)) << back;
    }
}

TEST(Translate, TemporaryProjectGoesFromAnEngineDirectoryElsewhere) {
    TempDir dir;
    fs::create_directory(dir.path() / "engine");
    write_file(dir.file("in.gen"), kGenepop);
    const RunResult r =
        run_list_in(dir, dir.file("engine") + "/\ntranslate\nGenepop\nVarnex\n" +
                             dir.file("in.gen") + "\n" + dir.file("out.vxp") + "\n1\n");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
    EXPECT_TRUE(fs::exists(dir.file("out.vxp")));
    EXPECT_TRUE(fs::is_empty(dir.path() / "engine"));
    EXPECT_FALSE(fs::exists(dir.file("trans_out.txt")));
}

namespace {

// Every entry of a folder but the translation's log: a file's bytes, a
// link's target, "folder" for a folder; the register's entries in the order
// of their lines (each run enters its files anew, at the end).
std::map<std::string, std::string> folder_state(const TempDir& dir) {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "Varnex_log.txt") {
            continue;
        }
        if (name == ".varnex_work_files") {
            std::vector<std::string> lines = split_lines(read_file(entry.path().string()));
            std::sort(lines.begin(), lines.end());
            for (const std::string& line : lines) {
                state[name] += line + "\n";
            }
        } else if (entry.is_symlink()) {
            state[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            state[name] = "folder";
        } else {
            state[name] = read_file(entry.path().string());
        }
    }
    return state;
}

} // namespace

// A project of the engine's own format whose haplotype list, distance matrix
// and sample data stand in files beside it, named after EXTERN (the word in
// any case, the name in double or single quotes).
const char* const kExternProject = "[Profile]\n"
                                   "    Title=\"external files\"\n"
                                   "    NbSamples=1\n"
                                   "    DataType=DNA\n"
                                   "    GenotypicData=0\n"
                                   "    LocusSeparator=NONE\n"
                                   "[Data]\n"
                                   "    [[HaplotypeDefinition]]\n"
                                   "        HaplListName=\"list\"\n"
                                   "        HaplList= EXTERN \"hap.txt\"\n"
                                   "    [[DistanceMatrix]]\n"
                                   "        MatrixName=\"m\"\n"
                                   "        MatrixSize=2\n"
                                   "        LabelPosition=LINE\n"
                                   "        MatrixData= extern \"dist.txt\"\n"
                                   "    [[Samples]]\n"
                                   "        SampleName=\"s\"\n"
                                   "        SampleSize=3\n"
                                   "        SampleData= EXTERN 's1.txt'\n";

TEST(Translate, AnOutputThatIsTheInputTheRunListOrAFileOfTheProgramsIsRefused) {
    enum class Made { nothing, link, hard_link };
    // The translations of the table: the input, its format and the extra
    // run-list lines; each translates when its output is another file.
    struct Source {
        std::string from, input, extra;
    };
    const Source with_extern{"Varnex", "ext.vxp", ""};
    const Source dravik{"Dravik", "g.drv", "hapdist\npop\n"};
    const Source uneven{"Varnex", "uneven.vxp", ""};
    const Source commented{"Varnex", "commented.vxp", ""};
    const Source sites{"Varnex", "sites.vxp", ""};
    const Source between{"Varnex", "between.vxp", ""};
    const Source listed{"Varnex", "listed.vxp", ""};
    const Source unused{"Varnex", "unused.vxp", ""};
    const Source uncounted{"Varnex", "uncounted.vxp", ""};
    const Source end_byte{"Varnex", "end_byte.vxp", ""};
    const Source uneven_lines{"Varnex", "uneven_lines.vxp", ""};
    struct Case {
        std::string output; // in the folder of the input
        Made made;          // what the test puts under it first
        std::string target; // the file that a link or hard link leads to
        std::string said;   // the reason given; empty: the log says why
        Source source = {"Varnex", "p.vxp", ""};
        std::string to = "";     // the format written; empty: GENEPOP (Varnex from Dravik)
        std::string logged = ""; // a line of the log
        int status = 2;          // 0: translated, the output written
        std::string wrote = "";  // with status 0: a part of the output
    };
    const std::string input = "the output file is the input file";
    const std::string run_list = "the output file is the run list of this run";
    const std::string kept = "the output file is the register of work files, a lock file or a "
                             "work file, which this program and the grouping driver keep for "
                             "themselves";
    const std::string external = "the output file is a file that the input project names after "
                                 "EXTERN, which this translation reads";
    const std::string matrix = "the output file is the distance-matrix file of the Dravik input, "
                               "which this translation reads";
    const std::string population = "the output file is a population file of the Dravik input, "
                                   "which this translation reads";
    const std::string log = "the output file is the log of this translation";
    const auto same_format = [](const std::string& format) {
        return "the source and target formats are both " + format +
               ", and a file is not translated into its own format: copy it instead";
    };
    const Source genepop{"Genepop", "in.gen", "1\n"};
    const Case cases[] = {
        {"p.vxp", Made::nothing, "", input},
        {"./p.vxp", Made::nothing, "", input},
        {"link.gen", Made::link, "p.vxp", input},
        {"hard.gen", Made::hard_link, "p.vxp", input},
        {"vxl_run.txt", Made::nothing, "", run_list},
        {".varnex_work_files", Made::nothing, "", kept},
        {".varnex_run_lock", Made::nothing, "", kept},
        {".tarsel2_run_lock", Made::nothing, "", kept}, // the grouping driver's, not there
        {"varnex.ini", Made::nothing, "", kept},
        {"compfinished", Made::nothing, "", kept}, // the marker of the program run
        {"randseed.txt", Made::nothing, "", kept},
        {"proj_AMO.vxp", Made::nothing, "", kept}, // the grouping driver's, not there
        {"hap.txt", Made::nothing, "", external, with_extern},
        {"dist.txt", Made::nothing, "", external, with_extern},
        {"s1.txt", Made::nothing, "", external, with_extern},
        {"link.txt", Made::link, "s1.txt", external, with_extern},
        {"hard.txt", Made::hard_link, "hap.txt", external, with_extern},
        {"hapdist", Made::nothing, "", matrix, dravik},
        {"popB.pop", Made::nothing, "", population, dravik},
        {"hard.pop", Made::hard_link, "popA.pop", population, dravik},
        {"Varnex_log.txt", Made::nothing, "", log},
        {"log.txt", Made::link, "Varnex_log.txt", log, dravik},
        // A file into its own format, whether the output is another file or
        // the input (which the first reason names).
        {"same.vxp", Made::nothing, "", same_format("Varnex"), {"Varnex", "p.vxp", ""}, "Varnex"},
        {"same.gen", Made::nothing, "", same_format("Genepop"), genepop, "Genepop"},
        {"same.drv", Made::nothing, "", same_format("Dravik"), dravik, "Dravik"},
        {"in.gen", Made::nothing, "", input, genepop, "Genepop"},
    };
    // Data that the engine refuses for their shape are refused whatever the
    // format written, the individual or haplotype and its sample named; a
    // name that only a comment gives after EXTERN is no file the
    // translation reads. The sites of DNA loci written with a separator
    // count once the separators are removed: "ACG TAC" holds 3 + 3 = 6,
    // "ACG TACG" 3 + 4 = 7.
    const std::string haplotype_short =
        "\tNumber of sites of haplotype \"h2\" in sample \"A\" is different (6) from that of "
        "haplotype \"h1\" (7) once the locus separators are removed\n";
    const std::string sample_short =
        "\tNumber of sites of the first gene copy of \"i2\" in sample \"B\" is different (6) "
        "from that of the first gene copy of \"i1\" in sample \"A\" (7) once the locus "
        "separators are removed\n";
    const std::string listed_short =
        "\tNumber of sites of haplotype \"h2\" in sample \"B\" is different (6) from that of "
        "haplotype \"h1\" in sample \"A\" (7) once the locus separators are removed\n";
    // A run's reader, which a translation reads the project with, holds
    // every line of a sample's data to the loci of its first, a haplotype of
    // count 0 too; it ends a word at the byte 0xFF, so that "AAAAAA\xffT"
    // holds 7 sites.
    const auto lines_short = [](const std::string& entry, int found, int expected, int line,
                                const std::string& place) {
        return "\tNumber of loci for " + entry + " is different (" + std::to_string(found) +
               ") from that previously defined (" + std::to_string(expected) + ") on line " +
               std::to_string(line) + "\n   1 #[ERROR # 1] from function \"" + place +
               "\" : phenotypes have different number of loci\n";
    };
    const std::string genotypes = "Population::New_read_genotypic_data()";
    const std::string haplotypes = "Population::New_read_gametic_data()";
    const std::string site_short = lines_short("genotype \"ri2\"", 7, 8, 23, genotypes);
    const std::string uncounted_short = lines_short("haplotype \"h3\"", 5, 6, 14, haplotypes);
    const std::string end_byte_short = lines_short("genotype \"ri2\"", 7, 8, 22, genotypes);
    const std::string uneven_lines_short = lines_short("haplotype \"h2\"", 5, 6, 13, haplotypes);
    // Each project refused for its shape, the line of the log that says why
    // and the formats it is refused in.
    struct Refused {
        Source source;
        std::string logged;
        std::vector<std::string> formats;
    };
    const Refused refused[] = {
        {uneven, site_short, {"Genepop", "Phylip", "Mega", "Biosys", "Dravik"}},
        {sites, haplotype_short, {"Genepop", "Phylip"}},
        {between, sample_short, {"Biosys", "Phylip"}},
        {listed, listed_short, {"Genepop", "Phylip"}},
        {uncounted, uncounted_short, {"Genepop", "Phylip", "Mega", "Biosys", "Dravik"}},
        {end_byte, end_byte_short, {"Genepop", "Phylip", "Mega", "Biosys"}},
        {uneven_lines, uneven_lines_short, {"Genepop", "Mega"}},
    };
    std::vector<Case> more_cases = {
        {"old.txt", Made::nothing, "", "", commented, "", "", 0, "Title line:\"external files\"\n"},
        // A haplotype of the list that no sample holds is no data of the
        // run's, whatever its sites.
        {"unused.txt", Made::nothing, "", "", unused, "Genepop", "", 0, "\nPOP\nh3 , "},
    };
    for (const Refused& r : refused) {
        const std::string output = fs::path(r.source.input).replace_extension(".txt").string();
        for (const std::string& format : r.formats) {
            more_cases.push_back({output, Made::nothing, "", "", r.source, format, r.logged});
        }
    }
    // A folder where translations have run: the project, the run list, the
    // register, the lock file and the work files of those runs, a project
    // with external files and a Dravik set, each translated. Every case runs
    // in it: a refused translation changes nothing there, and the link or
    // hard link of a case goes again after it.
    TempDir dir;
    write_file(dir.file("in.gen"), kGenepop);
    ASSERT_TRUE(translated(dir, "Genepop", "Varnex", "in.gen", "p.vxp", "1\n"));
    write_file(dir.file("ext.vxp"), kExternProject);
    write_file(dir.file("hap.txt"), "h1 ACGT\nh2 ACTT\n");
    write_file(dir.file("dist.txt"), "h1 h2\n0\n1 0\n");
    write_file(dir.file("s1.txt"), "h1 2\nh2 1\n");
    write_file(dir.file("g.drv"), "2 Two sites\nA B\n\n");
    write_file(dir.file("popA.pop"), "3\nh1 2\nh2 1\n");
    write_file(dir.file("popB.pop"), "2\nh2 2\n");
    write_file(dir.file("hapdist"), "h1 h2\n0\n1 0\n");
    // The example of individuals with one base deleted from the second gene
    // copy of "ri2", which the engine refuses as it reads it.
    std::string uneven_project = read_file(
        (fs::path(VARNEX_SOURCE_DIR) / "examples/individual_groups/individuals.vxp").string());
    const std::size_t second_copy = uneven_project.find("AAAAAAAT\n            ri3 ");
    ASSERT_NE(second_copy, std::string::npos);
    uneven_project.erase(second_copy, 1);
    write_file(dir.file("uneven.vxp"), uneven_project);
    // The same example with the first gene copy of "ri2" holding the byte
    // 0xFF in place of a base.
    std::string end_byte_project = read_file(
        (fs::path(VARNEX_SOURCE_DIR) / "examples/individual_groups/individuals.vxp").string());
    const std::size_t first_copy = end_byte_project.find("ri2   1   AAAAAAAA");
    ASSERT_NE(first_copy, std::string::npos);
    end_byte_project.replace(first_copy + 10, 8, "AAAAAA\xffT");
    write_file(dir.file("end_byte.vxp"), end_byte_project);
    write_file(
        dir.file("uneven_lines.vxp"),
        one_sample_dna_project("uneven lines", 3, "{\n    h1  2  ACGTTA\n    h2  1  ACGTT\n}\n"));
    // A haplotype of count 0 a site short of the others of its sample.
    write_file(dir.file("uncounted.vxp"),
               one_sample_dna_project("uncounted", 3,
                                      "{\n    h1  2  ACGTTA\n    h2  1  ACGTTC\n"
                                      "    h3  0  ACGTT\n}\n"));
    write_file(dir.file("commented.vxp"),
               std::string("# The samples were once read from SampleData= EXTERN \"old.txt\"\n") +
                   kExternProject);
    write_file(dir.file("old.txt"), "h1 2\nh2 1\n");
    // DNA loci written with a separator, in two samples of two gene copies:
    // a haplotype a site short in its sample; an individual whose sample is
    // a site short of the first; a haplotype of the list a site short,
    // named in the second sample or in none.
    const auto separated = [](bool genotypic, const std::string& list, const std::string& a,
                              const std::string& b) {
        const auto sample = [](const std::string& name, const std::string& lines) {
            return "        SampleName=\"" + name +
                   "\"\n        SampleSize=2\n        SampleData= {\n" + lines + "        }\n";
        };
        return std::string("[Profile]\n    Title=\"separated\"\n    NbSamples=2\n") +
               "    DataType=DNA\n    LocusSeparator=WHITESPACE\n    MissingData='?'\n" +
               (genotypic ? "    GenotypicData=1\n    GameticPhase=0\n" : "    GenotypicData=0\n") +
               "[Data]\n" + list + "    [[Samples]]\n" + sample("A", a) + sample("B", b);
    };
    write_file(dir.file("sites.vxp"),
               separated(false, "", "h1 1 ACG TACG\nh2 1 ACG TAC\n", "h3 2 ACG TACC\n"));
    write_file(dir.file("between.vxp"),
               separated(true, "", "i1 1 ACG TACG\n   ACG TACA\n", "i2 1 ACG TAC\n   ACG TAA\n"));
    const std::string list = "    [[HaplotypeDefinition]]\n        HaplListName=\"list\"\n"
                             "        HaplList= {\nh1 ACG TACG\nh2 ACG TAC\nh3 ACG TACC\n}\n";
    write_file(dir.file("listed.vxp"), separated(false, list, "h1 2\n", "h2 2\n"));
    write_file(dir.file("unused.vxp"), separated(false, list, "h1 2\n", "h3 2\n"));
    for (const Source& s : {with_extern, dravik}) {
        ASSERT_TRUE(translated(dir, s.from, s.from == "Dravik" ? "Varnex" : "Genepop", s.input,
                               "translated.txt", s.extra));
    }
    // A translation whose output is not refused seeds the random stream,
    // which writes the seed file and enters it in the register.
    const auto without_seed = [](std::map<std::string, std::string> state) {
        state.erase("randseed.txt");
        std::string entries;
        for (const std::string& line : split_lines(state[".varnex_work_files"])) {
            if (!contains(line, "\trandseed.txt")) {
                entries += line + "\n";
            }
        }
        state[".varnex_work_files"] = entries;
        return state;
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(more_cases), std::end(more_cases));
    for (const Case& c : all) {
        SCOPED_TRACE(c.output + (c.to.empty() ? "" : " as " + c.to));
        if (c.made == Made::link) {
            fs::create_symlink(c.target, dir.file(c.output));
        } else if (c.made == Made::hard_link) {
            fs::create_hard_link(dir.file(c.target), dir.file(c.output));
        }
        // The run list that the refused translation reads, in place before
        // the state is taken.
        const Source& s = c.source;
        const std::string to = !c.to.empty() ? c.to : (s.from == "Dravik" ? "Varnex" : "Genepop");
        const std::string lines = dir.prefix() + "\ntranslate\n" + s.from + "\n" + to + "\n" +
                                  dir.file(s.input) + "\n" + dir.file(c.output) + "\n" + s.extra;
        write_file(dir.file("vxl_run.txt"), lines);
        std::map<std::string, std::string> before = folder_state(dir);

        const RunResult r = run_in(dir, "varncore35_first", "");
        const std::string text = read_file(dir.file("Varnex_log.txt"));
        EXPECT_TRUE(contains(text, c.logged)) << text;
        std::map<std::string, std::string> after = folder_state(dir);
        if (c.status == 0) {
            // Translated into the output; nothing else changed.
            EXPECT_EQ(r.status, 0) << r.err << text;
            EXPECT_TRUE(contains(after[c.output], c.wrote)) << after[c.output];
            before.erase(c.output);
            after.erase(c.output);
            EXPECT_EQ(without_seed(after), without_seed(before));
            continue;
        }
        EXPECT_EQ(r.status, 2);
        const std::string failed = "into '" + dir.file(c.output) + "' failed";
        EXPECT_TRUE(
            contains(r.err, failed + (c.said.empty() ? " (see the log file)" : ": " + c.said)))
            << r.err;
        EXPECT_TRUE(contains(text, "\" failed: " + (c.said.empty() ? "nothing" : c.said))) << text;
        // What became of the output file: left as it was, or the log that
        // holds the refusal.
        const std::string became = c.said == log
                                       ? "holds the log of this translation, this refusal included"
                                       : "was left as it was";
        EXPECT_TRUE(contains(r.err, "; '" + dir.file(c.output) + "' " + became)) << r.err;
        EXPECT_TRUE(
            contains(text, "nothing was translated, and \"" + dir.file(c.output) + "\" " + became))
            << text;
        // Nothing written or changed: the input, the file under the output's
        // name, the register; every file of the folder as it was.
        if (c.said.empty()) {
            EXPECT_EQ(without_seed(after), without_seed(before));
        } else {
            EXPECT_EQ(after, before);
        }
        if (c.made != Made::nothing) {
            fs::remove(dir.file(c.output));
        }
    }
}

TEST(Translate, AnOutputUnderTheMarkersNameIsRefusedBeforeTheMarkerIsWritten) {
    // The first run in a folder: the marker is written only at the run's
    // end, so the name is still free when the output is refused.
    TempDir dir;
    write_file(dir.file("in.gen"), kGenepop);
    const RunResult r = translate(dir, "Genepop", "Varnex", "in.gen", "compfinished", "1\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(read_file(dir.file("compfinished")), "true\n");
    EXPECT_EQ(read_file(dir.file("in.gen")), kGenepop);
    // Nothing in the way of the later runs in the folder.
    EXPECT_TRUE(translated(dir, "Genepop", "Varnex", "in.gen", "out.vxp", "1\n"));
}
