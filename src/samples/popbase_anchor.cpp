// The anchor that opens a sample's (or a pooled group's) section of the
// result document, with its link line in the tree-menu script.
#include <string>

#include "runenv/html_out.h"
#include "runenv/settings.h"
#include "samples/popbase.h"

void Population::print_population_anchor(int level, settings& run, const char* name) {
    // The anchor is the run identifier (blanks removed, separators as '_'),
    // then "_", the name and the sample's index.
    std::string suffix = "_";
    suffix += name != nullptr ? name : "";
    suffix += std::to_string(sample_index);
    print_js_doc_entry(run, level, suffix.c_str(), sample_name.c_str());
}
