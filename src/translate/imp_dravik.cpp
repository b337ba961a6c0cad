// Dravik input: a project file (line 1: the number of groups and the title;
// then one line per group listing its population identifiers, up to an empty
// line), one population file per identifier (prefix + identifier + ".pop":
// the sample size, then one haplotype line per line) and a distance-matrix
// file whose first line carries the haplotype labels.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/public.h"
#include "translate/imp_exp.h"
#include "translate/imp_text.h"

namespace {

// Opens the name, else the name under the engine directory; gives the name last tried.
std::string open_here_or_under(std::ifstream& in, const std::string& name,
                               const std::string& directory) {
    in.open(name);
    if (in.is_open()) {
        return name;
    }
    const std::string other = directory + name;
    in.open(other);
    return other;
}

bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        return false;
    }
    imp_text::strip_line_end(line);
    return true;
}

} // namespace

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
    if (matrix.is_open()) {
        read_line(matrix, labels);
    }
    const std::size_t matrix_size = imp_text::split_fields(labels).size();

    const std::string first_line = lines.empty() ? std::string() : lines[0];
    const int declared_groups = my_atoi(first_line.c_str());
    std::vector<std::vector<std::string>> groups;
    std::size_t nb_pops = 0;
    for (std::size_t k = 1; k < lines.size() && !is_line_blank(lines[k]); ++k) {
        groups.push_back(imp_text::split_fields(lines[k]));
        nb_pops += groups.back().size();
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
    os << "\t\t     MatrixData=EXTERN \"" << matrix_name << "\"" << std::endl;
    if (!matrix.is_open()) {
        os << "#The distance-matrix file \"" << imp_text::quoted_text(matrix_name)
           << "\" cannot be opened" << std::endl;
        result = 0;
    }
    os << "\n\t [[Samples]]" << std::endl;

    for (const std::vector<std::string>& group : groups) {
        for (const std::string& id : group) {
            const std::string file = prefix + id + ".pop";
            std::ifstream pop;
            std::string tried = file;
            // An identifier names a file beside the others, never a path of its own.
            if (id.find_first_of("/\\") == std::string::npos) {
                tried = open_here_or_under(pop, file, directory);
            }
            if (pop.is_open()) {
                std::string line;
                read_line(pop, line);
                os << "# " << line << std::endl;
                os << "\t\t SampleName=\"" << imp_text::quoted_text(prefix + id) << "\""
                   << std::endl;
                os << "\t\t SampleSize=" << my_atoi(line.c_str()) << std::endl;
                os << "\t\t SampleData={" << std::endl;
                while (read_line(pop, line)) {
                    // A line that holds project-file syntax is not data.
                    os << (imp_text::holds_project_syntax(line) ? "# " : "") << line << std::endl;
                }
                os << std::endl;
            } else {
                os << "****ERROR**** Population " << imp_text::quoted_text(tried) << " not found"
                   << std::endl;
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
    return nb_pops > 0 ? result : 0;
}
