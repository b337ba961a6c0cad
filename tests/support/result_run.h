// Test support: a run whose result document (HTML) and tree-menu data lie in
// a temporary folder, for analyses that write a section of the document.
#pragma once

#include <fstream>
#include <string>

#include "runenv/settings.h"
#include "support/output_mode.h"
#include "support/tempdir.h"

class ResultRun {
  public:
    ResultRun() : doc_path_(dir_.file("proj.htm")), js_path_(dir_.file("proj.js")) {
        run.set_run_id("proj");
        run.set_result_file(doc_path_.c_str());
        run.set_js_file(js_path_.c_str());
        doc_.open(doc_path_, std::ios::out | std::ios::trunc);
        run.set_ofs(&doc_);
    }
    ResultRun(const ResultRun&) = delete;
    ResultRun& operator=(const ResultRun&) = delete;
    ~ResultRun() { run.set_ofs(nullptr); }

    std::fstream& doc() { return doc_; }
    std::string document() {
        doc_.flush();
        return read_file(doc_path_);
    }
    std::string tree_menu() const { return read_file(js_path_); }

    settings run;

  private:
    OutputMode html_{false};
    TempDir dir_;
    std::string doc_path_;
    std::string js_path_;
    std::fstream doc_;
};
