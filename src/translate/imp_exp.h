// imp_exp: the translator between the engine's project format and foreign
// data formats. This build keeps its interface only: translation between
// formats is not built yet, and each call says so in the log (see README).
#pragma once

#include <fstream>

#include "foundation/cstring.h"

class Project;

class imp_exp {
  public:
    imp_exp() = default;
    imp_exp(const imp_exp&) = delete;
    imp_exp& operator=(const imp_exp&) = delete;
    ~imp_exp() = default;

    void set_project(Project* p) { project_ = p; }
    void set_genotypic_data(int flag) { genotypic_data_ = flag; }
    void set_auxiliary_files(const my_string& first, const my_string& second) {
        first_aux_ = first;
        second_aux_ = second;
    }
    void set_export_dir(const char* dir) { export_dir_ = dir; }

    // Both return 1 after a translation and 0 when none was made.
    [[nodiscard]] int import_data(int format, const char* input, const char* project,
                                  std::ofstream* out);
    [[nodiscard]] int export_data(int format, const char* project, const char* output,
                                  std::ofstream* out);

  private:
    Project* project_ = nullptr; // not owned
    int genotypic_data_ = 0;
    my_string first_aux_;
    my_string second_aux_;
    my_string export_dir_;
};
