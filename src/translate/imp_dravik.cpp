// Dravik input: a project file (line 1: the number of groups and the title;
// then one line per group listing its population identifiers, up to an empty
// line), one population file per identifier (prefix + identifier + ".pop":
// the sample size, then one haplotype line per line) and a distance-matrix
// file whose first line carries the haplotype labels.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/dmat.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "foundation/work_files.h"
#include "runenv/proj_prep.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"
#include "translate/imp_write.h"

namespace {

// Opens the name, else the name under the engine directory; gives the name
// last tried. Only a regular file is opened: a folder or a device (which may
// never end) is taken for no file.
std::string open_here_or_under(std::ifstream& in, const std::string& name,
                               const std::string& directory) {
    const std::string other = directory + name;
    for (const std::string& tried : {name, other}) {
        if (is_regular_file_path(tried.c_str())) {
            (void)open_input_file(in, tried.c_str());
            if (in.is_open()) {
                return tried;
            }
        }
    }
    return other;
}

// The path of `file` (as opened from the working directory) as the folder
// (ending in a separator; empty: the working directory) names it, so that a
// project in that folder finds the file from its own folder. An absolute
// path stays as given; the absolute path also when no relative one can be
// formed.
std::string named_from_folder(const std::string& file, const std::string& folder) {
    namespace fs = std::filesystem;
    if (fs::path(file).is_absolute()) {
        return file;
    }
    std::error_code ec;
    const fs::path target = fs::absolute(file, ec);
    if (ec) {
        return file;
    }
    const fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    const fs::path relative = ec ? fs::path() : fs::relative(target, base, ec);
    return ec || relative.empty() ? target.lexically_normal().string() : relative.string();
}

constexpr const char* kReaderPlace = "imp_exp::read_dravik()";

// The groups of a Dravik project file: its lines after line 1 up to an
// empty line, each the population identifiers of one group.
std::vector<std::vector<std::string>> group_lines(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> groups;
    for (std::size_t k = 1; k < lines.size() && !imp_exp::is_line_blank(lines[k]); ++k) {
        groups.push_back(imp_text::split_fields(lines[k]));
    }
    return groups;
}

// Whether an identifier names a population file: it names a file beside the
// others, never a path of its own.
bool names_a_file(const std::string& id) {
    return id.find_first_of("/\\") == std::string::npos;
}

// Reads the next line of a file of the set, its line end cut. False at the
// end of the input, at a line longer than MAX_SOURCE_LINE, which is never
// read whole (`unread` then says so), and when the file cannot be read (a
// read error, reported with the file's name; `failed` is then set).
bool read_line(std::istream& in, const std::string& file, std::string& line, std::string& unread,
               bool& failed) {
    const BoundedLine read = read_bounded_line(in, line, MAX_SOURCE_LINE);
    if (read == BoundedLine::TOO_LONG) {
        unread = "The file \"" + file + "\" holds a line longer than " +
                 std::to_string(MAX_SOURCE_LINE) + " characters: it is not read";
    } else if (report_read_error(in, kReaderPlace, my_string(file.c_str()))) {
        failed = true;
    }
    if (read != BoundedLine::LINE) {
        return false;
    }
    imp_text::strip_line_end(line);
    return true;
}

// The count in field `field` (from 0) of a population file's line: the
// sample size first on line 1, a haplotype's count second on the others.
// False when the field is a number below 0 or beyond the range of a count
// (an int); a line without that field, or a field that is no number, is left
// to the project reader.
bool count_usable(const std::string& line, std::size_t field, std::string& text) {
    const std::vector<std::string> fields = imp_text::split_fields(line);
    if (fields.size() <= field) {
        return true;
    }
    text = fields[field];
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) {
        return true;
    }
    return v >= 0.0 && v <= static_cast<double>(std::numeric_limits<int>::max());
}

// Why a count of a population file cannot be taken.
std::string refused_count(const std::string& file, int line_no, const std::string& count) {
    return "Population file \"" + file + "\", line " + std::to_string(line_no) + ": the count \"" +
           count + "\" is negative or more than a count can hold";
}

} // namespace

std::vector<imp_exp::SourceFile>
imp_exp::dravik_files(const std::vector<std::string>& lines) const {
    const std::string directory = export_dir.c_str();
    const std::string matrix = dravik_matrix_file.c_str();
    std::vector<SourceFile> files;
    for (const std::string& name : {matrix, directory + matrix}) {
        files.push_back({name, "the distance-matrix file of the Dravik input"});
    }
    for (const std::vector<std::string>& group : group_lines(lines)) {
        for (const std::string& id : group) {
            const std::string file = dravik_pop_prefix.c_str() + id + ".pop";
            if (names_a_file(id)) {
                for (const std::string& name : {file, directory + file}) {
                    files.push_back({name, "a population file of the Dravik input"});
                }
            }
        }
    }
    return files;
}

int imp_exp::read_dravik() {
    std::vector<std::string> lines;
    if (out == nullptr || !read_input_lines(lines)) {
        return 0;
    }
    std::ostream& os = *out;
    int result = 1;
    const std::string directory = export_dir.c_str();
    const std::string prefix = dravik_pop_prefix.c_str();

    std::ifstream matrix;
    const std::string matrix_name =
        open_here_or_under(matrix, dravik_matrix_file.c_str(), directory);
    std::string labels;
    std::string unread;
    bool failed = false;
    if (matrix.is_open()) {
        (void)read_line(matrix, matrix_name, labels, unread, failed);
    }
    if (!unread.empty()) {
        refuse(unread);
    }
    if (!unread.empty() || failed) {
        labels.clear();
        result = 0;
    }
    const std::size_t matrix_size = imp_text::split_fields(labels).size();

    const std::string first_line = lines.empty() ? std::string() : lines[0];
    const int declared_groups = my_atoi(first_line.c_str());
    const std::vector<std::vector<std::string>> groups = group_lines(lines);
    std::size_t nb_pops = 0;
    for (const std::vector<std::string>& group : groups) {
        nb_pops += group.size();
    }

    os << "[Profile]" << std::endl;
    os << "\t Title=\"" << imp_text::quoted_text(first_line) << "\"" << std::endl;
    os << "\t NbSamples=" << nb_pops << std::endl;
    os << "\t GenotypicData=0" << std::endl;
    os << "\t DataType=FREQUENCY" << std::endl;
    os << "\t LocusSeparator=NONE\n" << std::endl << std::endl;
    os << "[Data]" << std::endl;
    os << "\n\t\t[[DistanceMatrix]] " << std::endl;
    os << "\t\t     MatrixName=\"Generic Distmat\"" << std::endl;
    os << "\t\t     MatrixSize=" << matrix_size << std::endl;
    os << "\t\t     LabelPosition=LINE " << std::endl;
    // The project is read from the output's folder (and a translated
    // project opens from its own): the matrix file is named from there.
    const std::string extern_name =
        matrix.is_open() ? named_from_folder(matrix_name, output_folder.c_str()) : matrix_name;
    os << "\t\t     MatrixData=EXTERN \"" << extern_name << "\"" << std::endl;
    if (!matrix.is_open()) {
        refuse("The distance-matrix file \"" + matrix_name +
               "\" cannot be opened (it is looked up as named, then in the engine directory)");
        result = 0;
    }
    os << "\n\t [[Samples]]" << std::endl;

    for (const std::vector<std::string>& group : groups) {
        for (const std::string& id : group) {
            const std::string file = prefix + id + ".pop";
            std::ifstream pop;
            std::string tried = file;
            if (names_a_file(id)) {
                tried = open_here_or_under(pop, file, directory);
            }
            if (pop.is_open()) {
                std::string line;
                unread.clear();
                failed = false;
                (void)read_line(pop, tried, line, unread, failed);
                int line_no = 1;
                std::string count;
                if (!count_usable(line, 0, count)) {
                    refuse(refused_count(tried, line_no, count));
                    result = 0;
                }
                os << "# " << line << std::endl;
                os << "\t\t SampleName=\"" << imp_text::quoted_text(prefix + id) << "\""
                   << std::endl;
                os << "\t\t SampleSize=" << my_atoi(line.c_str()) << std::endl;
                os << "\t\t SampleData={" << std::endl;
                while (unread.empty() && !failed && read_line(pop, tried, line, unread, failed)) {
                    if (stopped()) {
                        return 0;
                    }
                    ++line_no;
                    if (!count_usable(line, 1, count)) {
                        refuse(refused_count(tried, line_no, count));
                        result = 0;
                    }
                    // A haplotype line is a data line of the project, with
                    // its quotes and brackets: one that holds "#" or "}",
                    // which no data line holds, is not data.
                    os << (imp_text::cut_in_data_line(line) ? "# " : "") << line << std::endl;
                }
                if (!unread.empty()) {
                    refuse(unread);
                }
                if (!unread.empty() || failed) {
                    result = 0;
                }
                os << std::endl;
            } else {
                os << "****ERROR**** Population " << imp_text::quoted_text(tried) << " not found"
                   << std::endl;
                note_refusal("The population file \"" + tried + "\" of identifier " + id +
                             " was not found (it is the prefix, the identifier and .pop, looked "
                             "up as named, then in the engine directory)");
                result = 0;
            }
            os << "}"
               << "\n\n";
        }
    }

    os << "     [[Structure]]" << std::endl;
    os << "     \tStructureName=\"Generic structure\"" << std::endl;
    os << "     \tNbGroups=" << groups.size() << std::endl;
    if (static_cast<std::size_t>(declared_groups) != groups.size()) {
        os << "#Line 1 of the Dravik project file gives " << declared_groups
           << " groups, its group lines give " << groups.size() << std::endl;
    }
    os << "     \tIndividualLevel=0" << std::endl;
    os << "\t\tGroup={" << std::endl;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            os << "}\n \t\tGroup={" << std::endl;
        }
        for (const std::string& id : groups[g]) {
            os << "\"" << imp_text::quoted_text(prefix + id) << "\"" << std::endl;
        }
    }
    os << "}"
       << "\n\n";
    if (nb_pops == 0) {
        refuse("The Dravik project file lists no population identifier: its line 1 gives the "
               "number of groups and the title, and each following line, up to an empty line, "
               "lists the identifiers of one group");
        return 0;
    }
    return result;
}

namespace {

constexpr std::size_t kPrefixLength = 5; // population files: the first sample's name cut to 5
constexpr const char* kDefaultMatrixFile = "dist_mat.dis";

// One file written beside the Dravik project file: its name in the working
// directory and its whole text.
struct SideFile {
    std::string name;
    std::string text;
};

// True when both names reach one file: the same file now, or, for a name
// under which nothing stands yet, the same place.
bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) {
        return true;
    }
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) {
        return false;
    }
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && pa == pb;
}

// The position of the sample in the collection, from 1; 0 when it is not there.
int sample_number(Samples& samples, const Population* sample) {
    for (int s = 0; s < samples.NbPopulations(); ++s) {
        if (samples[s] == sample) {
            return s + 1;
        }
    }
    return 0;
}

} // namespace

// Haplotype counts (data type FREQUENCY) with their distance matrix and a
// group structure: one population file per sample
// (its size and name, then one line per haplotype with its count), the
// distance-matrix file (its labels, then the lower triangle), and the Dravik
// project file (the number of groups and the title, then per group the
// numbers of its samples) into `out`. The side files lie in the working
// directory; the sample and matrix names that choose their names keep only
// letters, digits, "_" and "-". They are work files of the register there,
// all written before the project file, or none.
int imp_exp::write_dravik(const ExportParts& parts) {
    if (out == nullptr) {
        return 0;
    }
    std::ostream& os = *out;
    Structure* structure = parts.structure;
    if (structure == nullptr || structure->nb_groups == 0) {
        imp_write::log_refusal(output_file_name, "the project defines no group structure");
        return 0;
    }
    if (parts.genotypic != 0) {
        imp_write::log_refusal(output_file_name, "Dravik holds only haplotypic data");
        return 0;
    }
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    if (nb_samples == 0) {
        imp_write::log_refusal(output_file_name, "the project holds no sample");
        return 0;
    }
    // A population file holds haplotype names and counts, the matrix file the
    // distances between them: haplotypes defined by sequences or alleles
    // would lose their data, and counts without a matrix make no Dravik set.
    if (parts.alleles != nullptr && parts.alleles->nb_loci() > 0) {
        imp_write::log_refusal(output_file_name,
                               "Dravik holds haplotype names with their counts and a distance "
                               "matrix, not the sequences or alleles of this project's "
                               "haplotypes (data type FREQUENCY only)");
        return 0;
    }
    DistMat* matrix = parts.matrix;
    if (matrix == nullptr || matrix->dimension() == 0 ||
        matrix->nb_labels_held() < matrix->dimension()) {
        imp_write::log_refusal(output_file_name,
                               "Dravik needs the distance matrix between the haplotypes, with "
                               "their labels, and the project gives none");
        return 0;
    }
    Samples& samples = *parts.samples;
    // The project file lists the samples group by group, and its reader
    // reads only the samples listed: a sample in no group would be lost.
    for (int s = 0; s < nb_samples; ++s) {
        if (structure->has_population(samples[s]) == 0) {
            imp_write::log_refusal(output_file_name,
                                   ("the sample \"" + std::string(samples[s]->pop_name().c_str()) +
                                    "\" is in no group of the project's structure, and a Dravik "
                                    "project holds only the samples of its groups")
                                       .c_str());
            return 0;
        }
    }

    std::vector<SideFile> side_files;
    const std::string first_name = samples[0]->pop_name().c_str();
    const std::string prefix = imp_text::file_name_part(first_name.substr(0, kPrefixLength));
    for (int s = 0; s < nb_samples; ++s) {
        const Population& sample = *samples[s];
        std::ostringstream text;
        text << imp_write::whole_count(sample.sample_size) << " " << sample.pop_name() << "\n";
        for (int h = 0; h < sample.haplo_entries.GetItemsInContainer(); ++h) {
            const PHaploDef& entry = *sample.haplo_entries[h];
            text << entry.name() << "  " << entry.count() << "\n";
        }
        side_files.push_back({prefix + std::to_string(s + 1) + ".pop", text.str()});
    }

    const std::string matrix_name = matrix->matrix_name.c_str();
    std::ostringstream text;
    const my_string* labels = matrix->get_labels();
    for (int i = 0; i < matrix->nb_labels_held(); ++i) {
        text << labels[i] << " ";
    }
    text << "\n";
    matrix->print_data(text);
    text << "\n";
    side_files.push_back({matrix_name.empty() ? std::string(kDefaultMatrixFile)
                                              : imp_text::file_name_part(matrix_name),
                          text.str()});

    // The side files are work files of the working directory: one that an
    // earlier export wrote is replaced, a user's file under a side name
    // stops the export. Every name is checked before any file is written,
    // and none may be a file that this translation reads (the temporary
    // project and the files it names after EXTERN) or its output.
    my_string folder = external_folder;
    if (!has_external_folder) {
        folder = input_file_name;
        folder.extract_path();
    }
    std::vector<std::string> project_lines;
    std::string unread;
    (void)read_text_lines(input_file_name.c_str(), project_lines, unread);
    std::vector<std::string> read = external_files(project_lines, folder);
    read.emplace_back(input_file_name.c_str());
    read.emplace_back(output_file_name.c_str());
    for (const SideFile& side : side_files) {
        std::string refusal;
        if (!work_file_is_free(side.name)) {
            refusal = "the file \"" + side.name +
                      "\" in the working directory was not written by a run of this program: it "
                      "is left as it is, and no file is written (rename or remove it, or "
                      "translate in another directory)";
        }
        for (const std::string& other : read) {
            if (refusal.empty() && same_file(side.name, other)) {
                refusal = "the file \"" + side.name +
                          "\" is read or written by this "
                          "translation: it is left as it is, and no file is written";
            }
        }
        if (!refusal.empty()) {
            imp_write::log_refusal(output_file_name, refusal.c_str());
            return 0;
        }
    }
    // A stopped run writes no side file.
    if (imp_write::stopped(parts)) {
        return 0;
    }
    for (std::size_t f = 0; f < side_files.size(); ++f) {
        if (replace_work_file(side_files[f].name, side_files[f].text) == 0) {
            // None of this export's side files stays without its project file.
            for (std::size_t w = 0; w < f; ++w) {
                (void)remove_work_file(side_files[w].name);
            }
            imp_write::log_refusal(
                output_file_name,
                ("the file \"" + side_files[f].name + "\" cannot be written").c_str());
            return 0;
        }
    }

    os << structure->nb_groups << " " << parts.title << std::endl;
    for (int g = 0; g < structure->nb_groups; ++g) {
        const TGroup& group = structure->groups[static_cast<std::size_t>(g)];
        for (int k = 0; k < group.GetItemsInContainer(); ++k) {
            os << sample_number(samples, group[k]) << " ";
        }
        os << std::endl;
    }
    return 1;
}
