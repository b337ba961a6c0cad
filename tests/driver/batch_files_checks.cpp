// Checks of the batch summary files of a whole run with every switch of
// "glbstreams.txt" on (row "batch_titles_name_the_cells"): each file's
// column titles name the cells of its lines in order, one title a cell. A
// title says what its cell holds (the project's name, a sample's name, a
// word, a number), so a title that stands over another cell shows. Where a
// line ends in a run of values whose length depends on the data (the
// classes of a distribution, the cells of a matrix, the loci), the last
// title stands over the run's first value and the run follows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kBatchHeader = "Varnex batch run summary file\"";

bool is_number(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return false;
    }
    text = text.substr(first);
    char* end = nullptr;
    (void)std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && text != "inf" && text != "nan";
}

bool is_quoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The titles of the observed part of a line of "amovares.sum": each locus
// of a locus-by-locus AMOVA prints no section and leaves these cells empty.
bool amova_observed(const std::string& title) {
    static const std::set<std::string> observed = {"df_Va",   "df_Vb",   "df_Vc",   "df_Vd",
                                                   "Va",      "Vb",      "Vc",      "Vd",
                                                   "index_1", "index_2", "index_3", "index_4"};
    return observed.count(title) != 0;
}

// The tab-separated cells of a line of "amovares.sum", an empty last cell
// (the locus of the AMOVA of the whole data) included.
std::vector<std::string> amova_cells(const std::string& line) {
    std::vector<std::string> cells = split_fields(line);
    if (!line.empty() && line.back() == '\t') {
        cells.emplace_back();
    }
    return cells;
}

bool is_whole_number(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a cell holds what its title names.
bool fits(const std::string& title, const std::string& cell) {
    if (title == "file_name") {
        return cell == "\"demo.vxp\"" || cell == "demo.vxp";
    }
    if (title == "fileName") {
        return cell == "demo.vxp";
    }
    if (title == "pop_name") {
        return is_quoted(cell);
    }
    if (title.empty()) {
        return cell.empty();
    }
    if (title == "Distance" || title == "dist_met") {
        return cell.rfind('#', 0) == 0;
    }
    if (title == "gamma_a") {
        return cell == " inf" || is_number(cell);
    }
    if (title == "estimator") {
        return cell == "(Hom)" || cell == "(k)" || cell == "(S)" || cell == "(Pi)";
    }
    if (title == "sample") {
        return cell.rfind("Sample \"", 0) == 0 && cell.back() == '"';
    }
    if (title == "locus") {
        return cell.rfind("Locus_", 0) == 0;
    }
    if (amova_observed(title)) {
        return cell.empty() || is_number(cell);
    }
    return is_number(cell);
}

// How the lines of a file end: with the last titled cell, or in a run of
// values after it, of which `run_cell` tells each one.
enum class Shape { kExact, kRun };
struct FileShape {
    const char* name;
    Shape shape;
    bool (*run_cell)(size_t k, const std::string& cell); // k: 0 for the first after the titles
};

bool number_or_inf(size_t /*k*/, const std::string& cell) {
    return is_number(cell) || cell == "inf";
}
// The further estimators of theta.sum, each a value and its name.
bool theta_pair(size_t k, const std::string& cell) {
    return k % 2 == 0 ? is_number(cell) : fits("estimator", cell);
}
bool locus_or_frequency(size_t /*k*/, const std::string& cell) {
    return is_number(cell) || fits("locus", cell);
}

const FileShape kFiles[] = {
    {"gen_div.sum", Shape::kExact, nullptr},
    {"nucl_comp.sum", Shape::kExact, nullptr},
    {"mold_div.sum", Shape::kExact, nullptr},
    {"mismatch.sum", Shape::kRun, number_or_inf},
    {"mismatch_sp3.sum", Shape::kRun, number_or_inf},
    {"mismatch_sp4.sum", Shape::kExact, nullptr},
    {"only_mismatch_sp.txt", Shape::kRun, number_or_inf},
    {"theta.sum", Shape::kRun, theta_pair},
    {"l_d_pro.sum", Shape::kExact, nullptr},
    {"l_d_val.sum", Shape::kExact, nullptr},
    {"tajima.sum", Shape::kExact, nullptr},
    {"fu_fs.sum", Shape::kExact, nullptr},
    {"ewens.sum", Shape::kExact, nullptr},
    {"chakra.sum", Shape::kExact, nullptr},
    {"pairdist.sum", Shape::kRun, number_or_inf},
    {"FSTdist.sum", Shape::kRun, number_or_inf},
    {"VCompdist.sum", Shape::kRun, number_or_inf},
    {"pairdiff.sum", Shape::kRun, number_or_inf},
    {"tau_uneq.sum", Shape::kRun, number_or_inf},
    {"coanst_c.sum", Shape::kRun, number_or_inf},
    {"slatkin.sum", Shape::kRun, number_or_inf},
    {"NM_value.sum", Shape::kRun, number_or_inf},
    {"amovares.sum", Shape::kExact, nullptr},
    {"selectionDetection.sum", Shape::kExact, nullptr},
    {"allele_freqs.sum", Shape::kRun, locus_or_frequency},
};

// The files that get their header alone: no analysis writes a line there.
const char* const kHeaderOnly[] = {"hw.sum", "l_d_proIBD.sum"};

// The column titles of a file: its first line that begins with the title
// of the project's name.
std::vector<std::string> column_titles(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind("file_name", 0) == 0 || line.rfind("fileName", 0) == 0) {
            return split_fields(line);
        }
    }
    return {};
}

// The lines of the run's project: those that begin with its name.
std::vector<std::string> project_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind("\"demo.vxp\"\t", 0) == 0 || line.rfind("demo.vxp\t", 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Whether a cell of the file holds what its title names: the "locus" of
// "amovares.sum" is a locus number, or empty on the line of the AMOVA of
// the whole data.
bool fits_in(const FileShape& f, const std::string& title, const std::string& cell) {
    if (std::string(f.name) == "amovares.sum" && title == "locus") {
        return cell.empty() || is_whole_number(cell);
    }
    return fits(title, cell);
}

void check_file(const TempDir& dir, const FileShape& f) {
    SCOPED_TRACE(f.name);
    const std::string text = read_file(dir.file(f.name));
    const std::vector<std::string> lines = split_lines(text);
    const std::vector<std::string> titles = column_titles(lines);
    ASSERT_FALSE(titles.empty()) << text;
    const std::vector<std::string> values = project_lines(lines);
    ASSERT_FALSE(values.empty()) << text;
    const bool amova = std::string(f.name) == "amovares.sum";
    for (const std::string& line : values) {
        const std::vector<std::string> cells = amova ? amova_cells(line) : split_fields(line);
        if (f.shape == Shape::kExact) {
            EXPECT_EQ(cells.size(), titles.size()) << line;
        } else {
            EXPECT_GE(cells.size(), titles.size()) << line;
        }
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k < titles.size()) {
                EXPECT_TRUE(fits_in(f, titles[k], cells[k]))
                    << "\"" << titles[k] << "\" over \"" << cells[k] << "\" in " << line;
            } else if (f.run_cell != nullptr) {
                EXPECT_TRUE(f.run_cell(k - titles.size(), cells[k]))
                    << "run value " << k << " \"" << cells[k] << "\" in " << line;
            }
        }
    }
}

// "link_dis.sum" names no project: a line of the loci's numbers under three
// empty cells, then one line per level with the three titled values and a
// value per locus.
void check_linked_loci(const TempDir& dir) {
    SCOPED_TRACE("link_dis.sum");
    const std::vector<std::string> lines = split_lines(read_file(dir.file("link_dis.sum")));
    std::vector<std::string> titles;
    size_t loci = 0;
    int rows = 0;
    for (const std::string& line : lines) {
        if (line.empty() || line.find_first_not_of('-') == std::string::npos ||
            line == kBatchHeader || line == "Linkage disequilibrium indices") {
            continue;
        }
        std::vector<std::string> cells = split_fields(line);
        if (titles.empty()) {
            titles = cells;
            ASSERT_EQ(titles, (std::vector<std::string>{"alpha_lev", "y", "#usable_loci"}));
            continue;
        }
        if (line.rfind("\t\t\t", 0) == 0) {
            loci = cells.size() - 3;
            continue;
        }
        ASSERT_GT(loci, 0u) << line;
        EXPECT_EQ(cells.size(), titles.size() + loci) << line;
        for (const std::string& cell : cells) {
            EXPECT_TRUE(is_number(cell)) << line;
        }
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

// The loci of the sections' tables of the locus-by-locus AMOVA, in order
// (one table a pass over the samples or the groups): the first number of
// each row under the line "AMOVA Results for polymorphic loci only:" and
// its heading, up to the line after them that is no row.
std::vector<int> page_amova_loci(const std::string& document) {
    const std::string title = "AMOVA Results for polymorphic loci only:";
    std::vector<int> loci;
    for (size_t at = document.find(title); at != std::string::npos;
         at = document.find(title, at + title.size())) {
        bool in_rows = false;
        bool any = false;
        for (const std::string& line : split_lines(document.substr(at))) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first == "Locus") {
                in_rows = true;
            } else if (in_rows && is_whole_number(first)) {
                loci.push_back(std::stoi(first));
                any = true;
            } else if (any) {
                break;
            }
        }
    }
    return loci;
}

// "amovares.sum": the AMOVA of the whole data fills every observed cell and
// leaves the locus empty, each locus of the locus-by-locus AMOVA fills no
// observed cell and names its locus as the section's table numbers it (the
// example's polymorphic sites, 3, 5, 8 and 10, counted by hand from its
// sequences); both lines end in the count of permutations and the P-values
// under their titles.
void check_amova_lines(const TempDir& dir) {
    SCOPED_TRACE("amovares.sum");
    const std::string text = read_file(dir.file("amovares.sum"));
    const std::vector<std::string> lines = split_lines(text);
    const std::vector<std::string> titles = column_titles(lines);
    ASSERT_EQ(titles.size(), 19u) << text;
    ASSERT_EQ(titles.back(), "locus");
    int whole = 0;
    std::vector<int> loci;
    for (const std::string& line : project_lines(lines)) {
        const std::vector<std::string> cells = amova_cells(line);
        ASSERT_EQ(cells.size(), titles.size()) << line;
        size_t empty = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            if (amova_observed(titles[k])) {
                empty += cells[k].empty() ? 1 : 0;
            }
        }
        EXPECT_TRUE(empty == 0 || empty == 12) << line;
        if (empty == 0) {
            EXPECT_EQ(cells.back(), "") << line;
            ++whole;
        } else {
            ASSERT_TRUE(is_whole_number(cells.back())) << line;
            loci.push_back(std::stoi(cells.back()));
        }
    }
    // One AMOVA of the whole data and one locus by locus in each pass (the
    // groups, then the samples).
    EXPECT_EQ(whole, 2) << text;
    EXPECT_EQ(loci, (std::vector<int>{3, 5, 8, 10, 3, 5, 8, 10})) << text;
    EXPECT_EQ(loci, page_amova_loci(read_file(dir.file("demo.res/demo.xml"))));
}

} // namespace

void check_batch_titles(const TempDir& dir, const GoldenResult& /*result*/) {
    // Every file of the switches, and nothing else.
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".sum" || name == "only_mismatch_sp.txt") {
            written.insert(name);
        }
    }
    std::set<std::string> expected = {"link_dis.sum"};
    for (const FileShape& f : kFiles) {
        expected.insert(f.name);
    }
    for (const char* name : kHeaderOnly) {
        expected.insert(name);
    }
    EXPECT_EQ(written, expected);

    for (const FileShape& f : kFiles) {
        check_file(dir, f);
    }
    check_linked_loci(dir);
    check_amova_lines(dir);
    for (const char* name : kHeaderOnly) {
        const std::string text = read_file(dir.file(name));
        EXPECT_EQ(text.find("demo.vxp"), std::string::npos) << name << ": " << text;
    }
}
