// Mutated input for the readers of the engine: the project readers (the
// cleaner, the line-by-line reader of a run, the keyword-form reader and the
// exploration of translate and explore runs), the settings reader and the
// five translation readers (each followed, when it reads its input, by the
// keyword-form reader on the temporary project it wrote, as a translation
// goes on). Every input comes from a seed (the example projects and settings
// files of the source tree, and small files of each foreign format) changed
// by a few random edits: bytes, numbers and keywords put in, lines deleted,
// doubled or taken from another seed. Now and then a file that a reader
// opens is one whose reading fails (a link to /proc/self/mem, which the
// system never lets a reader read from its start): the input file, an
// external file of a project, a settings file, a file of a Dravik set.
//
// Built with AddressSanitizer and UndefinedBehaviorSanitizer, a memory error
// or undefined behaviour ends the program with the sanitizer's report; an
// input that keeps a reader busy longer than the time limit ends it too, and
// so does an exception that the engine's readers let through (the harness
// catches only what a run of the engine takes as its normal end: a MEMORY
// report and a failed allocation), with status 1. The
// input being read lies in the work folder named at the start, with its
// target and number in "input_number"; the folder stays when the program
// does not end normally. Each input depends only on the
// seed, the target and its number, so that
//     reader_fuzz --target project --seed 1 --first 4711 --iterations 1
// reads input 4711 of that run again.
//
// Usage: reader_fuzz [--target NAME] [--seed N] [--iterations N]
//                    [--first N] [--seconds S]
// --iterations gives the inputs of each target (default 100); --seconds, when
// given, runs each target for that long instead.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "support/tempdir.h"
#include "translate/imp_exp.h"

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ random draws

// A small generator of its own (splitmix64), so that an input depends on
// nothing but its seed, target and number.
class Draws {
  public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number from 0 to n - 1 (n at least 1).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }

  private:
    std::uint64_t state_;
};

std::uint64_t text_hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

// ------------------------------------------------------------- mutations

// Texts that readers treat with care: numbers at and past the limits of
// their types, signs, the syntax of project files and of the foreign
// formats, keywords, a device that never ends its line, long runs.
const char* const kTokens[] = {
    "-1",
    "-999999",
    "0",
    "1",
    "2147483647",
    "2147483648",
    "-2147483648",
    "4294967296",
    "99999999999999999999",
    "1e308",
    "1e-320",
    "-0",
    "0.5",
    "nan",
    "inf",
    "-inf",
    "\n",
    "\r\n",
    "\t",
    " ",
    "{",
    "}",
    "[",
    "]",
    "\"",
    "'",
    "=",
    "#",
    ",",
    "/",
    "(",
    ")",
    "?",
    "-",
    "[Profile]",
    "[Data]",
    "[[Samples]]",
    "[[Structure]]",
    "[[DistanceMatrix]]",
    "[[HaplotypeDefinition]]",
    "[[Mantel]]",
    "[[strtcture]]",
    "SampleName=",
    "SampleSize=",
    "SampleData=",
    "NbSamples=",
    "NbGroups=",
    "Group={",
    "MatrixSize=",
    "MatrixData=",
    "DataType=",
    "GenotypicData=1",
    "LocusSeparator=WHITESPACE",
    "Frequency=REL",
    "EXTERN \"/dev/zero\"",
    "EXTERN \"ext.txt\"",
    "EXTERN \"..\"",
    "Pop",
    "NOTU=",
    "NLOC=",
    "DATYP=",
    "STEP DATA",
    "NEXT",
    "END;",
    "(A7,3X,2147483647(1X,A1,A1))",
    "(2X,1(1X,A1,A1,1X,I2147483647))",
    "#mega",
    "TITLE:",
    "TaskNumber=",
    "XMLOutput=",
    "NumPermutationsAMOVA=",
};

// Lines and runs that a seed never holds.
std::string long_run(Draws& d) {
    const char fill[] = "AC?-0 \t";
    return std::string(1 + d.below(4000), fill[d.below(sizeof fill - 1)]);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l;
    }
    return text;
}

// A position at the start of a number of the text, or anywhere when the
// text holds none.
std::size_t number_position(const std::string& text, Draws& d) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (digit && (i == 0 || !(text[i - 1] >= '0' && text[i - 1] <= '9'))) {
            starts.push_back(i);
        }
    }
    return starts.empty() ? d.below(text.size() + 1) : starts[d.below(starts.size())];
}

constexpr std::size_t kMaxInput = 1 << 17;

// One random edit of the text; `other` is another seed to take lines from.
void edit(std::string& text, const std::string& other, Draws& d) {
    const std::size_t at = d.below(text.size() + 1);
    switch (d.below(9)) {
    case 0: // a byte changed
        if (!text.empty()) {
            text[d.below(text.size())] = static_cast<char>(d.below(256));
        }
        break;
    case 1: // a token put in
        text.insert(at, kTokens[d.below(std::size(kTokens))]);
        break;
    case 2: { // a number replaced by a token
        const std::size_t from = number_position(text, d);
        std::size_t to = from;
        while (to < text.size() && ((text[to] >= '0' && text[to] <= '9') || text[to] == '.')) {
            ++to;
        }
        text.replace(from, to - from, kTokens[d.below(12)]);
        break;
    }
    case 3: // a range deleted
        text.erase(at, d.below(64));
        break;
    case 4: { // a line doubled
        std::vector<std::string> lines = split_lines(text);
        const std::size_t k = d.below(lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k), lines[k]);
        text = joined(lines);
        break;
    }
    case 5: { // a line deleted
        std::vector<std::string> lines = split_lines(text);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(d.below(lines.size())));
        text = joined(lines);
        break;
    }
    case 6: { // a line of another seed
        const std::vector<std::string> theirs = split_lines(other);
        std::vector<std::string> lines = split_lines(text);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(d.below(lines.size() + 1)),
                     theirs[d.below(theirs.size())]);
        text = joined(lines);
        break;
    }
    case 7: // a long run
        text.insert(at, long_run(d));
        break;
    default: // the text cut short
        text.resize(at);
        break;
    }
    if (text.size() > kMaxInput) {
        text.resize(kMaxInput);
    }
}

std::string mutated(const std::vector<std::string>& seeds, Draws& d) {
    std::string text = seeds[d.below(seeds.size())];
    const std::string& other = seeds[d.below(seeds.size())];
    const std::size_t edits = 1 + d.below(d.one_in(4) ? 12 : 4);
    for (std::size_t k = 0; k < edits; ++k) {
        edit(text, other, d);
    }
    return text;
}

// ------------------------------------------------------------------ seeds

// The files of the source tree with the extension, under the folders given.
std::vector<std::string> tree_files(const std::string& extension) {
    std::vector<std::string> texts;
    for (const char* folder : {"examples", "tests/data"}) {
        const fs::path root = fs::path(VARNEX_SOURCE_DIR) / folder;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().extension() == extension &&
                entry.file_size() <= kMaxInput) {
                texts.push_back(read_file(entry.path().string()));
            }
        }
    }
    return texts;
}

// A project whose data stand in external files, which the harness writes
// beside it ("ext.txt" is also a token of the mutations).
const char* const kExternalProject =
    "[Profile]\n  Title=\"ext\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n"
    "  LocusSeparator=NONE\n[Data]\n  [[HaplotypeDefinition]]\n"
    "    HaplListName=\"list\"\n    HaplList= EXTERN \"hapl.txt\"\n"
    "  [[DistanceMatrix]]\n    MatrixName=\"m\"\n    MatrixSize=3\n"
    "    MatrixData= EXTERN \"matrix.txt\"\n"
    "  [[Samples]]\n    SampleName=\"A\"\n    SampleSize=3\n    SampleData= EXTERN \"ext.txt\"\n"
    "    SampleName=\"B\"\n    SampleSize=2\n    SampleData= {\n      h2 1\n      h3 1\n    }\n"
    "  [[Structure]]\n    StructureName=\"s\"\n    NbGroups=2\n    Group={ \"A\" }\n"
    "    Group={ \"B\" }\n";
const char* const kExternalSamples = "h1 2\nh2 1\n";
const char* const kExternalHaplotypes = "h1 ACGT\nh2 ACGA\nh3 ACCA\n";
const char* const kExternalMatrix = "h1 h2 h3\n0\n1 0\n2 1 0\n";

const std::vector<std::string> kGenepop = {
    "Microsat\nLoc1, Loc2\nPop\nind1, 0102 0303\nind2, 0101 0000\nPop\na, 0202 0303\n",
    "Haploid\nL1\nL2\nPOP\nx, 01 02\ny, 02 02\npop\nz, 03 01\n",
};
const std::vector<std::string> kPhylip = {
    "3 10\nAlpha     ACGTACGTAA\nBeta      ACGTACGTAC\nGamma     ACGTACG-A?\n",
    "2 12\nOne       ACGTAC\n          GTACGT\nTwo       ACGTTC\n          GTACGA\n",
};
const std::vector<std::string> kMega = {
    "#mega\nTITLE: Small test\n\n#one ACGTA CGTAA\n#two AC.TA CG..A\n#three ..... .....\n",
    "#MEGA\n!Title t;\n#a ACGT\n#b AC-T\n",
};
const std::vector<std::string> kBiosys = {
    "Test data\nNOTU=2, NLOC=3, NALL=2, CRT;\n(3(1X,A7))\nLOCI00 LOCI01 LOCI02 \n\n"
    "STEP DATA:\nDATYP=1,ALPHA\n(A7,3X,3(1X,A1,A1))\n   0pop1            \n"
    "ind1    AB AA BB\nind2    AA    BA\nNEXT\n   1pop2            \ni3      BB AB AB\n"
    "NEXT\nEND;\n",
    "t\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=2\n(2X,1(1X,A1,A1,1X,I2))\npop\n   AA  2\n AB  1\n"
    "NEXT\nEND;\n",
    "t\nNOTU=1, NLOC=1\nSTEP DATA\nDATYP=3\n(2X,1(1X,A1,A1,1X,F3.2))\npop\nSAMPLE: 20\n"
    "   AA  25\n   AB  75\nNEXT\nEND;\n",
};
// A Dravik set: the project file (two groups), two population files with
// the prefix "d_" and the distance-matrix file.
const std::vector<std::string> kDravikProject = {"2 My title\npopA popB\npopC\n\n"};
const std::vector<std::string> kDravikPopulation = {"3 first pop\nh1 2\nh2 1\n", "2\r\nh1 2\r\n",
                                                    "1\nh3 1\n"};
const std::vector<std::string> kDravikMatrix = {"h1 h2\th3 \n0\n1 0\n2 1 0\n"};

// -------------------------------------------------------------- the runs

std::string g_work;          // the work folder
const char* g_current = "";  // the target being read, for the time limit
std::string g_current_input; // the file of the input being read
unsigned g_time_limit = 30;  // seconds one input may take
long g_read_whole = 0;       // inputs of the target that its first reader read to the end

void on_time_limit(int) {
    const char* text = "reader_fuzz: an input kept a reader busy past the time limit: ";
    ssize_t ignored = ::write(2, text, std::strlen(text));
    ignored = ::write(2, g_current, std::strlen(g_current));
    ignored = ::write(2, " ", 1);
    ignored = ::write(2, g_current_input.c_str(), g_current_input.size());
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    std::_Exit(3);
}

std::string work_file(const std::string& name) {
    return g_work + "/" + name;
}

// A file whose reading fails: for the kernel the file is regular, but no
// read of it from its start succeeds.
constexpr const char* kUnreadable = "/proc/self/mem";

// Puts under `path` a link to the unreadable file, in place of what stood there.
void plant_unreadable(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::create_symlink(kUnreadable, path, ec);
}

// Removes the links of the work folder, so that no file of the next input is
// written through one.
void remove_links() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_work, ec)) {
        if (entry.is_symlink(ec)) {
            fs::remove(entry.path(), ec);
        }
    }
}

// What is left of a project between two readers: the allele database over
// all samples.
void forget_project_state() {
    PopGenetics::globalAllelicDB.destroy();
}

// The keyword-form reader of translate mode on a project file.
void read_keyword_form(const std::string& path) {
    settings::set_input_file(my_string(path.c_str()));
    Project project;
    (void)project.open();
    project.clean();
    forget_project_state();
}

void run_project(const std::string& text, Draws& d) {
    const std::string path = work_file("proj.vxp");
    write_file(path, text);
    write_file(work_file("ext.txt"), kExternalSamples);
    write_file(work_file("hapl.txt"), kExternalHaplotypes);
    write_file(work_file("matrix.txt"), kExternalMatrix);
    if (d.one_in(3)) {
        const char* files[] = {"ext.txt", "hapl.txt", "matrix.txt"};
        const std::string name = files[d.below(3)];
        std::string external = read_file(work_file(name));
        edit(external, kExternalSamples, d);
        write_file(work_file(name), external);
    }
    if (d.one_in(8)) {
        const char* files[] = {"ext.txt", "hapl.txt", "matrix.txt", "proj.vxp"};
        plant_unreadable(work_file(files[d.below(4)]));
    }
    g_current_input = path;
    // As a run: the cleaner, then the line-by-line reader on its copies.
    {
        cleaner copies;
        if (copies.execute(' ', path.c_str()) != 0) {
            Project project;
            project.run_settings.set_project_dir(my_string(copies.get_copies_dir()));
            g_read_whole += project.newOpen(my_string(copies.get_clean_proj())) != 0 ? 1 : 0;
            project.clean();
        }
        copies.rm_clean_files();
        forget_project_state();
    }
    // As a translation from the project format reads it, and as explored.
    read_keyword_form(path);
    {
        settings::set_input_file(my_string(path.c_str()));
        Project project;
        (void)project.explore((g_work + "/").c_str());
        project.clean();
        forget_project_state();
    }
}

void run_settings(const std::string& text, Draws& d) {
    const std::string path = work_file("run.vxs");
    write_file(path, text);
    if (d.one_in(8)) {
        plant_unreadable(path);
    }
    g_current_input = path;
    settings s;
    my_string name(path.c_str());
    s.read_settings(name);
    ++g_read_whole;
}

// A translation reader on its input; when it reads the input, the
// temporary project it wrote is read as a translation reads it.
void run_translation(int format, int (imp_exp::*reader)(), const std::string& text, Draws& d) {
    const std::string input = work_file("input.txt");
    write_file(input, text);
    if (d.one_in(8)) {
        plant_unreadable(input);
    }
    g_current_input = input;
    std::ostringstream project;
    {
        imp_exp translator;
        translator.set_genotypic_data(d.one_in(2) ? 1 : 0);
        translator.set_export_dir((g_work + "/").c_str());
        translator.set_auxiliary_files(my_string("matrix.dis"),
                                       my_string((g_work + "/d_").c_str()));
        translator.set_import_files(format, input.c_str(), work_file("dum.vxp").c_str(), &project);
        if ((translator.*reader)() == 0) {
            return;
        }
    }
    ++g_read_whole;
    write_file(work_file("dum.vxp"), project.str());
    read_keyword_form(work_file("dum.vxp"));
}

void run_dravik(const std::string&, Draws& d) {
    // One of the four files of the set is the mutated one.
    std::string files[4] = {kDravikPopulation[0], kDravikPopulation[1], kDravikPopulation[2],
                            kDravikMatrix[0]};
    const std::size_t which = d.below(5);
    std::string project = kDravikProject[0];
    if (which == 4) {
        project = mutated(kDravikProject, d);
    } else {
        edit(files[which], files[(which + 1) % 4], d);
        if (d.one_in(2)) {
            edit(files[which], files[(which + 2) % 4], d);
        }
    }
    write_file(work_file("d_popA.pop"), files[0]);
    write_file(work_file("d_popB.pop"), files[1]);
    write_file(work_file("d_popC.pop"), files[2]);
    write_file(work_file("matrix.dis"), files[3]);
    if (d.one_in(8)) {
        const char* names[] = {"d_popA.pop", "d_popB.pop", "d_popC.pop", "matrix.dis"};
        plant_unreadable(work_file(names[d.below(4)]));
    }
    run_translation(imp_exp::kDravik, &imp_exp::read_dravik, project, d);
}

struct Target {
    const char* name;
    std::vector<std::string> seeds;
    void (*run)(const std::string& input, Draws& d);
};

template <int Format, int (imp_exp::*Reader)()>
void run_foreign(const std::string& text, Draws& d) {
    run_translation(Format, Reader, text, d);
}

struct Options {
    std::string target; // empty: every target
    std::uint64_t seed = 1;
    long first = 0;
    long iterations = 100;
    double seconds = 0.0;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--target") {
            o.target = value;
        } else if (key == "--seed") {
            o.seed = std::strtoull(value, nullptr, 10);
        } else if (key == "--first") {
            o.first = std::strtol(value, nullptr, 10);
        } else if (key == "--iterations") {
            o.iterations = std::strtol(value, nullptr, 10);
        } else if (key == "--seconds") {
            o.seconds = std::strtod(value, nullptr);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// The fuzzing of the targets; an exception that escapes it is one the
// engine's readers let through.
int fuzz(const Options& options, std::vector<Target>& targets);

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: reader_fuzz [--target NAME] [--seed N] [--iterations N] [--first N] "
                     "[--seconds S]"
                  << std::endl;
        return 2;
    }
    std::vector<Target> targets = {
        {"project", tree_files(".vxp"), &run_project},
        {"settings", tree_files(".vxs"), &run_settings},
        {"genepop", kGenepop, &run_foreign<imp_exp::kGenepop, &imp_exp::read_gen_pop>},
        {"phylip", kPhylip, &run_foreign<imp_exp::kPhylip, &imp_exp::read_phylip>},
        {"mega", kMega, &run_foreign<imp_exp::kMega, &imp_exp::read_mega>},
        {"biosys", kBiosys, &run_foreign<imp_exp::kBiosys, &imp_exp::read_biosys>},
        {"dravik", kDravikProject, &run_dravik},
    };
    targets[0].seeds.push_back(kExternalProject);
    try {
        return fuzz(options, targets);
    } catch (const std::exception& e) {
        std::cerr << "reader_fuzz: " << g_current << " " << g_current_input
                  << ": an exception escaped the readers: " << e.what() << "; the input stays in "
                  << g_work << std::endl;
    } catch (...) {
        std::cerr << "reader_fuzz: " << g_current << " " << g_current_input
                  << ": an exception escaped the readers; the input stays in " << g_work
                  << std::endl;
    }
    return 1;
}

namespace {

int fuzz(const Options& options, std::vector<Target>& targets) {
    g_work = (fs::temp_directory_path() / ("reader_fuzz_" + std::to_string(::getpid()))).string();
    fs::create_directories(g_work);
    // Explorations write their lists in the working folder.
    const fs::path home = fs::current_path();
    fs::current_path(g_work);
    std::cout << "reader_fuzz: seed " << options.seed << ", work folder " << g_work << std::endl;
    std::signal(SIGALRM, on_time_limit);

    bool any = false;
    for (const Target& t : targets) {
        if (!options.target.empty() && options.target != t.name) {
            continue;
        }
        any = true;
        g_current = t.name;
        const std::time_t start = std::time(nullptr);
        long done = 0;
        g_read_whole = 0;
        for (long n = options.first;; ++n) {
            if (options.seconds > 0.0 ? std::difftime(std::time(nullptr), start) >= options.seconds
                                      : done >= options.iterations) {
                break;
            }
            Draws d(options.seed * 0x100000001B3ULL ^ text_hash(t.name) ^
                    static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ULL);
            const std::string input =
                t.name == std::string("dravik") ? std::string() : mutated(t.seeds, d);
            remove_links();
            // The number of the input being read, for a run that ends in it.
            write_file(work_file("input_number"),
                       std::string(t.name) + " " + std::to_string(n) + "\n");
            // A fresh log every input: the reports of one input stay small.
            E.init_log_file(my_string(work_file("Varnex_log.txt").c_str()), false);
            ::alarm(g_time_limit);
            try {
                t.run(input, d);
            } catch (ExceptionType) {
                // a MEMORY report: the engine stops such a run with its status
            } catch (const std::bad_alloc&) {
                // the engine's entry catches this too
            }
            ::alarm(0);
            E.CloseLog_file();
            forget_project_state();
            ++done;
        }
        std::cout << "reader_fuzz: " << t.name << ": " << done << " inputs from number "
                  << options.first << ", " << g_read_whole << " read to their end" << std::endl;
    }
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(g_work, ec);
    if (!any) {
        std::cerr << "reader_fuzz: no target named " << options.target << std::endl;
        return 2;
    }
    return 0;
}

} // namespace
