// The named anchor that opens a sample's section of the result document,
// with the sample's link line in the tree menu.
#include <cassert>
#include <string>

#include "foundation/errors.h"
#include "population/popbase.h"
#include "runenv/html_out.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kAnchorPlace = "Population::print_population_anchor()";

} // namespace

void Population::print_population_anchor(int level, settings& run, const char* name) {
    assert(run.ofs() != nullptr && "the result document must be open");
    std::string suffix = "_";
    suffix += name != nullptr ? name : "";
    suffix += std::to_string(sample_index);
    if (!append_js_doc_entry(run, level, suffix.c_str(), sample_name.c_str())) {
        E.report(WARNING, kAnchorPlace, MessageCode::INVALID_DATA_OR_OUTPUT, run.get_js_file());
    }
}
