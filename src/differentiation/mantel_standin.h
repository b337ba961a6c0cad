// Mantel: the Mantel section of a project (the matrices of a matrix
// correlation test and the labels it runs on). Stand-in until the Mantel
// test and its section readers are built: it knows the six Y-matrix type
// names and reads a Mantel section line by line to the end of the project
// file, noting which of its keywords it met, without keeping the matrices.
// The Mantel test replaces it; nothing is to be added to it meanwhile.
#pragma once

#include <istream>
#include <vector>

#include "datamodel/profile.h"
#include "foundation/cstring.h"
#include "foundation/keyvalue.h"
#include "foundation/tokenizer.h"

// The keywords of a Mantel section that the line-form reader has met; the
// project reader refuses a section that lacks any but `y_matrix`. The reader
// only ever raises them.
struct MantelKeywordsSeen {
    bool size = false;        // MatrixSize
    bool y_matrix = false;    // YMatrix
    bool number = false;      // MatrixNumber
    bool labels = false;      // YMatrixLabels
    bool dist_mat = false;    // DistMatMantel
    bool used_labels = false; // UsedYMatrixLabels
};

class Mantel {
  public:
    Mantel() : y_matrix_type("fst") { init_YTypes(); }
    Mantel(const Mantel&) = delete;
    Mantel& operator=(const Mantel&) = delete;
    ~Mantel() = default;

    // The six Y-matrix type names, in their order.
    void init_YTypes() {
        YTypes = {"fst", "log_fst", "slatkinlinearfst", "log_slatkinlinearfst", "nm", "custom"};
    }
    // Where each project's reading starts: the type of a new set-up.
    void reset_for_new_project() { y_matrix_type = "fst"; }

    // Reads the section from the line after its header to the end of the
    // project stream: `line_no` counts every line read, `line` receives each
    // of them, and `seen` records the keywords met (in the name part of a
    // line). Returns 1.
    [[nodiscard]] int NewOpenMantel(std::istream& in, ProfileSettings& /*profile*/, int& line_no,
                                    my_string& line, MantelKeywordsSeen& seen) {
        while (read_counted_line(in, line, line_no) == LineRead::LINE) {
            my_string text(line);
            clearLineAfterPoundSign(text);
            const my_string name = keyword_name(text);
            if (name.contains("USEDYMATRIXLABELS")) {
                seen.used_labels = true;
            } else if (name.contains("YMATRIXLABELS")) {
                seen.labels = true;
            } else if (name.contains("YMATRIX")) {
                seen.y_matrix = true;
            } else if (name.contains("MATRIXSIZE")) {
                seen.size = true;
            } else if (name.contains("MATRIXNUMBER")) {
                seen.number = true;
            } else if (name.contains("DISTMATMANTEL")) {
                seen.dist_mat = true;
            }
        }
        return 1;
    }

    my_string y_matrix_type;       // one of YTypes
    std::vector<my_string> YTypes; // the six type names
};
