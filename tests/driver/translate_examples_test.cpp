// Round trips of the bundled example projects through every foreign format
// that can hold their data (project -> format -> project, both halves run by
// the engine program), the refusals of the formats that cannot, the
// translated Dravik project opened from another folder, and the work files of
// translate mode, which never take the place of a user's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"
#include "support/translate_run.h"

namespace fs = std::filesystem;

namespace {

// What a project holds, as this test reads a project file on its own: per
// sample, in order, one unit per haplotype copy (one gene copy) or per
// individual copy (two gene copies), each gene copy a list of alleles.
struct Unit {
    std::string name;
    std::vector<std::vector<std::string>> copies;
};
struct ProjectData {
    std::vector<std::string> sample_names;
    std::vector<std::vector<Unit>> samples;
};

std::string without_comment(const std::string& line) {
    return line.substr(0, line.find('#'));
}

// The value after "Key=" on a line (blanks around the sign allowed).
bool key_value(const std::string& line, const std::string& key, std::string& value) {
    const std::vector<std::string> w = words(without_comment(line));
    std::string joined;
    for (const std::string& part : w) {
        joined += part;
    }
    if (joined.rfind(key + "=", 0) != 0) {
        return false;
    }
    value = joined.substr(key.size() + 1);
    return true;
}

std::vector<std::string> alleles_of(const std::vector<std::string>& data, bool separated) {
    if (separated) {
        return data;
    }
    std::vector<std::string> sites;
    for (const std::string& part : data) {
        for (char c : part) {
            sites.emplace_back(1, c);
        }
    }
    return sites;
}

// The data of a project as a run reads them: the sites of DNA sequences in
// capitals ('a' and 'A' one base), the alleles of other data as written.
ProjectData parse_project(const std::string& text) {
    ProjectData p;
    bool genotypic = false;
    bool separated = true;
    bool dna = false;
    const auto as_read = [&dna](std::vector<std::string> alleles) {
        for (std::string& allele : alleles) {
            if (dna) {
                std::transform(allele.begin(), allele.end(), allele.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            }
        }
        return alleles;
    };
    std::map<std::string, std::vector<std::string>> definitions; // haplotypes defined so far
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string value;
        if (key_value(lines[k], "GenotypicData", value)) {
            genotypic = value == "1";
        } else if (key_value(lines[k], "DataType", value)) {
            dna = value == "DNA";
        } else if (key_value(lines[k], "LocusSeparator", value)) {
            separated = value != "NONE";
        } else if (key_value(lines[k], "SampleName", value)) {
            const std::size_t open = lines[k].find('"');
            const std::size_t close = lines[k].rfind('"');
            p.sample_names.push_back(open < close ? lines[k].substr(open + 1, close - open - 1)
                                                  : value);
        } else if (key_value(lines[k], "HaplList", value) && value == "{") {
            for (++k; k < lines.size(); ++k) {
                const std::vector<std::string> w = words(without_comment(lines[k]));
                if (!w.empty() && w[0] == "}") {
                    break;
                }
                if (!w.empty()) {
                    definitions[w[0]] = as_read(
                        alleles_of(std::vector<std::string>(w.begin() + 1, w.end()), separated));
                }
            }
        } else if (key_value(lines[k], "SampleData", value) && value == "{") {
            std::vector<Unit>& units = p.samples.emplace_back();
            for (++k; k < lines.size(); ++k) {
                const std::vector<std::string> w = words(without_comment(lines[k]));
                if (w.empty()) {
                    continue;
                }
                if (w[0] == "}") {
                    break;
                }
                const int count = static_cast<int>(std::stod(w[1]) + 0.5);
                Unit unit{w[0], {}};
                std::vector<std::string> data(w.begin() + 2, w.end());
                if (!genotypic) {
                    if (!data.empty()) {
                        definitions[w[0]] = as_read(alleles_of(data, separated));
                    }
                    unit.copies.push_back(definitions[w[0]]);
                } else {
                    unit.copies.push_back(as_read(alleles_of(data, separated)));
                    ++k;
                    unit.copies.push_back(
                        as_read(alleles_of(words(without_comment(lines.at(k))), separated)));
                }
                units.insert(units.end(), static_cast<std::size_t>(count), unit);
            }
        }
    }
    return p;
}

// The units of all samples pooled into one sample, each individual split
// into its two gene copies: what a format of one population of sequences holds.
ProjectData pooled(const ProjectData& p) {
    ProjectData one;
    one.sample_names.push_back("");
    std::vector<Unit>& units = one.samples.emplace_back();
    for (const std::vector<Unit>& sample : p.samples) {
        for (const Unit& u : sample) {
            for (const std::vector<std::string>& copy : u.copies) {
                units.push_back({u.name, {copy}});
            }
        }
    }
    return one;
}

// The units of `back` are those of `original`, in order: as many gene copies
// and loci, each locus's alleles renamed one for one, and each name begins
// with the first `kept` characters of the original name.
::testing::AssertionResult same_units(const ProjectData& original, const ProjectData& back,
                                      std::size_t kept) {
    if (back.samples.size() != original.samples.size()) {
        return ::testing::AssertionFailure()
               << back.samples.size() << " samples, wanted " << original.samples.size();
    }
    std::vector<std::map<std::string, std::string>> forward;
    std::vector<std::map<std::string, std::string>> backward;
    for (std::size_t s = 0; s < original.samples.size(); ++s) {
        const std::vector<Unit>& want = original.samples[s];
        const std::vector<Unit>& got = back.samples[s];
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure()
                   << "sample " << s << ": " << got.size() << " units, wanted " << want.size();
        }
        for (std::size_t u = 0; u < want.size(); ++u) {
            const std::string prefix = want[u].name.substr(0, kept);
            if (got[u].name.rfind(prefix, 0) != 0 ||
                got[u].copies.size() != want[u].copies.size()) {
                return ::testing::AssertionFailure() << "sample " << s << ": unit " << got[u].name
                                                     << " stands for " << want[u].name;
            }
            for (std::size_t c = 0; c < want[u].copies.size(); ++c) {
                const std::vector<std::string>& a = want[u].copies[c];
                const std::vector<std::string>& b = got[u].copies[c];
                if (a.size() != b.size()) {
                    return ::testing::AssertionFailure()
                           << want[u].name << ": " << b.size() << " loci, wanted " << a.size();
                }
                forward.resize(std::max(forward.size(), a.size()));
                backward.resize(std::max(backward.size(), a.size()));
                for (std::size_t locus = 0; locus < a.size(); ++locus) {
                    const auto there = forward[locus].emplace(a[locus], b[locus]).first;
                    const auto here = backward[locus].emplace(b[locus], a[locus]).first;
                    if (there->second != b[locus] || here->second != a[locus]) {
                        return ::testing::AssertionFailure()
                               << want[u].name << " locus " << locus << ": " << a[locus]
                               << " became " << b[locus] << ", elsewhere " << there->second
                               << " (and " << here->second << " became " << b[locus] << ")";
                    }
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The project of a row: a file of the examples folder, a fixture of the
// test data ("data/" and its path under tests/data), or haplotype counts with
// their distance matrix (what the Dravik format holds).
std::string project_text(const std::string& example) {
    if (example == "frequencies") {
        return frequency_project("North", "hapdist");
    }
    const std::string data = "data/";
    if (example.rfind(data, 0) == 0) {
        return read_file((fs::path(VARNEX_TEST_DATA_DIR) / example.substr(data.size())).string());
    }
    return read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / example).string());
}

} // namespace

TEST(TranslateExamples, RoundTripsKeepSamplesIndividualsHaplotypesAndGenotypes) {
    struct Case {
        const char* project; // as project_text takes it
        const char* format;
        const char* back_lines;  // extra run-list lines to read the file back
        bool pooled;             // one population of sequences: samples merged, genotypes split
        std::size_t kept;        // characters of a name that the file keeps
        bool as_written = false; // the alleles come back as they were written, not renamed
        bool matrix = false;     // the file holds the distance matrix, and the project read back
    };
    // The Mantel example: its samples' data, the Mantel section left out.
    // An individual of count 0 carries no gene copy, as in a run: no format
    // holds it. The names and alleles of standard.vxp hold ' and ", which
    // BIOSYS fields hold as they stand. The names, alleles and sample names
    // of the bracket fixtures hold quotes, "=", "[", "]" and "{" (and sample
    // names "#"), which a run takes as they stand, and so does every format
    // that holds them; the haplotype h"3' of frequency.vxp keeps its 4 copies
    // in a Dravik population file. The haplotypes of name_starts.vxp, defined
    // in a list, begin with a quote, "=", a bracket, "." or "?", and label a
    // distance matrix whose closing brace is indented, as a run reads them.
    // The sequences of mixed_case.vxp, some gene copies in lower case, come
    // back as a run reads them, in capitals: 'a' and 'A' one allele.
    const Case cases[] = {
        {"dna_groups/demo.vxp", "Genepop", "0\n", false, 10},
        {"dna_groups/demo.vxp", "Phylip", "", true, 6},
        {"dna_groups/demo.vxp", "Mega", "", true, 10},
        {"microsat_groups/microsat.vxp", "Genepop", "1\n", false, 10},
        {"microsat_groups/microsat.vxp", "Biosys", "", false, 7, true},
        {"individual_groups/individuals.vxp", "Genepop", "1\n", false, 10},
        {"individual_groups/individuals.vxp", "Phylip", "", true, 6},
        {"individual_groups/individuals.vxp", "Mega", "", true, 10},
        {"individual_groups/individuals.vxp", "Biosys", "", false, 7, true},
        {"mantel/mantel.vxp", "Genepop", "0\n", false, 10},
        {"mantel/mantel.vxp", "Phylip", "", true, 6, true},
        {"mantel/mantel.vxp", "Mega", "", true, 10, true},
        {"data/golden/count_zero_individual.vxp", "Genepop", "1\n", false, 10},
        {"data/golden/count_zero_individual.vxp", "Phylip", "", true, 6, true},
        {"data/golden/count_zero_individual.vxp", "Mega", "", true, 10, true},
        {"data/golden/count_zero_individual.vxp", "Biosys", "", false, 7, true},
        {"data/markup/standard.vxp", "Biosys", "", false, 7, true},
        {"data/translate/brackets_genotypes.vxp", "Biosys", "", false, 7, true},
        {"data/translate/brackets_genotypes.vxp", "Genepop", "1\n", false, 10},
        {"data/translate/brackets_sequences.vxp", "Phylip", "", true, 6, true},
        {"data/translate/brackets_sequences.vxp", "Genepop", "0\n", false, 10},
        {"data/translate/name_starts.vxp", "Mega", "", true, 10, true, true},
        {"data/translate/name_starts.vxp", "Phylip", "", true, 6, true},
        {"data/translate/name_starts.vxp", "Genepop", "0\n", false, 10},
        {"data/translate/mixed_case.vxp", "Genepop", "1\n", false, 10},
        {"data/translate/mixed_case.vxp", "Phylip", "", true, 6, true},
        {"data/translate/mixed_case.vxp", "Mega", "", true, 10, true},
        {"data/translate/mixed_case.vxp", "Biosys", "", false, 7, true},
        {"frequencies", "Dravik", "hapdist\nNorth\n", false, 10},
        {"data/markup/frequency.vxp", "Dravik", "Steps____xm_\nBay__\n", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " through " + c.format);
        TempDir dir;
        const std::string original = project_text(c.project);
        write_file(dir.file("in.vxp"), original);
        RunResult r = translate(dir, "Varnex", c.format, "in.vxp", "out.txt");
        ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"));
        if (contains(original, "[[Mantel]]")) {
            const std::string log = read_file(dir.file("Varnex_log.txt"));
            EXPECT_TRUE(contains(log, "The Mantel section of \"" + dir.file("in.vxp") +
                                          "\" (lines 42 to 54) is left out"))
                << log;
        }
        r = translate(dir, c.format, "Varnex", "out.txt", "back.vxp", c.back_lines);
        ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("Varnex_log.txt"))
                               << read_file(dir.file("out.txt"));
        const std::string back = read_file(dir.file("back.vxp"));
        if (c.matrix) {
            EXPECT_TRUE(contains(back, "[[DistanceMatrix]]")) << read_file(dir.file("out.txt"));
        }
        const ProjectData before = parse_project(original);
        ASSERT_GE(before.samples.size(), 2u);
        for (const std::vector<Unit>& sample : before.samples) {
            ASSERT_FALSE(sample.empty());
        }
        const ProjectData want = c.pooled ? pooled(before) : before;
        EXPECT_TRUE(same_units(want, parse_project(back), c.kept))
            << read_file(dir.file("out.txt")) << back;
        if (c.as_written) {
            const ProjectData got = parse_project(back);
            for (std::size_t s = 0; s < want.samples.size() && s < got.samples.size(); ++s) {
                for (std::size_t u = 0; u < want.samples[s].size(); ++u) {
                    ASSERT_LT(u, got.samples[s].size());
                    EXPECT_EQ(got.samples[s][u].copies, want.samples[s][u].copies)
                        << want.samples[s][u].name << "\n"
                        << read_file(dir.file("out.txt")) << back;
                }
            }
        }
        // The samples keep their order; a format that holds sample names keeps them.
        if (std::string(c.format) == "Biosys") {
            const ProjectData got = parse_project(back);
            ASSERT_EQ(got.sample_names.size(), before.sample_names.size());
            for (std::size_t s = 0; s < before.sample_names.size(); ++s) {
                EXPECT_TRUE(contains(got.sample_names[s], before.sample_names[s]))
                    << got.sample_names[s];
            }
        }
    }
}

TEST(TranslateExamples, FormatsThatCannotHoldAnExampleLeaveTheOutputAndSayWhy) {
    struct Case {
        const char* project;
        const char* format;
        const char* said; // in the log
    };
    const Case cases[] = {
        {"dna_groups/demo.vxp", "Biosys", "BIOSYS holds only genotypic data"},
        {"dna_groups/demo.vxp", "Dravik", "Dravik holds haplotype names with their counts"},
        {"microsat_groups/microsat.vxp", "Phylip",
         "PHYLIP holds only data of one character per allele"},
        {"microsat_groups/microsat.vxp", "Mega",
         "MEGA holds only data of one character per allele"},
        {"microsat_groups/microsat.vxp", "Dravik", "Dravik holds only haplotypic data"},
        {"individual_groups/individuals.vxp", "Dravik", "Dravik holds only haplotypic data"},
        {"mantel/mantel.vxp", "Biosys", "BIOSYS holds only genotypic data"},
        {"mantel/mantel.vxp", "Dravik", "the project defines no group structure"},
        // A double quote in a MEGA sequence opens a comment.
        {"data/translate/brackets_sequences.vxp", "Mega",
         "MEGA takes the text between double quotes in a sequence for a comment, and the "
         "sequence of \"h'2\" holds the allele \" at site 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " into " + c.format);
        TempDir dir;
        write_file(dir.file("in.vxp"), project_text(c.project));
        write_file(dir.file("out.txt"), "the user's earlier output\n");
        const RunResult r = translate(dir, "Varnex", c.format, "in.vxp", "out.txt");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(read_file(dir.file("out.txt")), "the user's earlier output\n");
        const std::string log = read_file(dir.file("Varnex_log.txt"));
        EXPECT_TRUE(contains(log, c.said)) << log;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_FALSE(entry.path().extension() == ".pop") << entry.path();
        }
    }
}

// A Dravik set read into a project of another folder: the project names the
// matrix file from its own folder, and opens from there and from elsewhere.
TEST(TranslateExamples, DravikProjectFindsItsMatrixFromItsOwnFolder) {
    TempDir dir;
    for (const char* folder : {"engine", "dravik", "projects", "elsewhere"}) {
        fs::create_directory(dir.path() / folder);
    }
    write_file(dir.file("dravik/groups.drv"), "2 Two sites\nA B\nC\n");
    write_file(dir.file("dravik/popA.pop"), "3\nh1 2\nh2 1\n");
    write_file(dir.file("dravik/popB.pop"), "2\nh2 2\n");
    write_file(dir.file("dravik/popC.pop"), "2\nh1 1\nh3 1\n");
    // Tab-separated labels, as the Dravik program writes them.
    write_file(dir.file("dravik/hapdist"), "h1\th2\th3\n0\n1 0\n2 1 0\n");
    const RunResult r =
        run_list_in(dir, dir.file("engine") + "/\ntranslate\nDravik\nVarnex\ndravik/groups.drv\n"
                                              "projects/back.vxp\ndravik/hapdist\ndravik/pop\n");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("dravik/Varnex_log.txt"));
    const std::string project = read_file(dir.file("projects/back.vxp"));
    EXPECT_TRUE(contains(project, "MatrixData=EXTERN \"../dravik/hapdist\"\n")) << project;
    EXPECT_TRUE(fs::is_empty(dir.path() / "engine"));

    // A run of the project from its own folder and from another one.
    fs::copy_file(fs::path(VARNEX_TEST_DATA_DIR) / "golden" / "minimal.vxs",
                  dir.path() / "projects" / "minimal.vxs");
    for (const char* place : {"projects", "elsewhere"}) {
        SCOPED_TRACE(place);
        const RunResult run =
            run_at(dir.file(place), program("varncore35_final"),
                   shell_quoted(dir.file("projects/back.vxp")) + " " +
                       shell_quoted(dir.file("projects/minimal.vxs")) + " run_silent");
        EXPECT_EQ(run.status, 0) << run.out << run.err
                                 << read_file(dir.file("projects/back.res/Varnex_log.txt"));
    }
}

// A project of the engine's own format whose sample data stand in an
// external file beside it, translated with the engine directory elsewhere.
TEST(TranslateExamples, ProjectSourceReadsItsExternalFilesFromItsOwnFolder) {
    TempDir dir;
    fs::create_directory(dir.path() / "engine");
    fs::create_directory(dir.path() / "data");
    write_file(dir.file("data/ext.vxp"),
               one_sample_dna_project("external sample", 3, " EXTERN \"s1.txt\"\n"));
    write_file(dir.file("data/s1.txt"), "h1 2 ACGT\nh2 1 ACTT\n");
    const RunResult r = run_list_in(
        dir, dir.file("engine") + "/\ntranslate\nVarnex\nPhylip\ndata/ext.vxp\ndata/out.phy\n");
    ASSERT_EQ(r.status, 0) << r.err << read_file(dir.file("data/Varnex_log.txt"));
    EXPECT_EQ(read_file(dir.file("data/out.phy")), "3     4\n"
                                                   "h10       ACGT\n"
                                                   "h11       ACGT\n"
                                                   "h20       ACTT\n");
}

// The temporary project and the result stream of the export never take the
// place of a user's file under their names, whether the translation
// succeeds or fails, nor of the input itself.
TEST(TranslateExamples, WorkFilesLeaveTheUsersFilesUnderTheirNames) {
    const std::string demo = project_text("dna_groups/demo.vxp");
    struct Case {
        const char* what;
        const char* input; // written with the example project unless it is a planted file
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"a translation that succeeds", "in.vxp", "Genepop", 0},
        {"a translation that fails", "in.vxp", "Biosys", 2},
        {"the input under the temporary project's name", "dum_vxl.vxp", "Phylip", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string planted_project =
            std::string(c.input) == "dum_vxl.vxp" ? demo : std::string("the user's project\n");
        write_file(dir.file("dum_vxl.vxp"), planted_project);
        write_file(dir.file("trans_out.txt"), "the user's notes\n");
        write_file(dir.file("dum_vxl_2.vxp"), "the user's second project\n");
        if (std::string(c.input) != "dum_vxl.vxp") {
            write_file(dir.file(c.input), demo);
        }
        const RunResult r = translate(dir, "Varnex", c.target, c.input, "out.txt");
        EXPECT_EQ(r.status, c.status) << read_file(dir.file("Varnex_log.txt"));
        EXPECT_EQ(read_file(dir.file("dum_vxl.vxp")), planted_project);
        EXPECT_EQ(read_file(dir.file("dum_vxl_2.vxp")), "the user's second project\n");
        EXPECT_EQ(read_file(dir.file("trans_out.txt")), "the user's notes\n");
        // No work file stays behind.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.rfind("dum_vxl_", 0) == 0 && name != "dum_vxl_2.vxp") << name;
            EXPECT_FALSE(name.rfind("trans_out_", 0) == 0) << name;
        }
        EXPECT_EQ(fs::exists(dir.file("out.txt")), c.status == 0);
    }
}
