// The keyword-form project reader's readings of the structure section: a
// translation's, read into the structure, and an exploration's, listed into
// the groups file; both through the one reader of the section that a run
// reads it with (Structure::read_section).
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "samples/sample.h"
#include "samples/struct.h"

int NbGroupsRead = 0;

namespace {

// The places of the reports of a translation's and of an exploration's
// reading, as their logs have always named them.
constexpr const char* kReadIdPlace = "Structure::read_id_content()";
constexpr const char* kExploreContentPlace = "Structure::explore_content()";

// The number of the header line that the keyword-form reader has just read
// (the input stands at the start of the next line), as a run counts it.
int header_line_number(std::istream& in) {
    return std::max(line_number_at(in) - 1, 0);
}

} // namespace

Structure::GroupNames Structure::listed_group_names(const SampleNames& samples, std::ostream& out) {
    const auto context = [this, samples](int g) {
        return GroupLineContext{
            samples,
            [this](int k) {
                for (const ListedName& listed : listed_names_) {
                    if (listed.sample == k && k != NOT_FOUND_INDEX) {
                        return listed.group;
                    }
                }
                return -1;
            },
            std::any_of(listed_names_.begin(), listed_names_.end(),
                        [g](const ListedName& listed) { return listed.group == g; }),
            true};
    };
    return {context,
            [this, context, &out](const my_string& line, int g, int line_no) {
                const GroupLineNames read = read_group_line_names(line.c_str(), g, context(g));
                for (size_t i = 0; i < read.names.size(); ++i) {
                    out << read.names[i] << std::endl;
                    listed_names_.push_back({read.samples[i], g});
                }
                if (read.fault == GroupLineNames::Fault::REFUSED) {
                    refuse_project_line(kExploreContentPlace, read.code, line_no, read.why);
                    return false;
                }
                return true;
            },
            kExploreContentPlace};
}

// ------------------------------------------------------------------ reading

int Structure::open(std::istream& in, ProfileSettings& profile, Samples& samples) {
    reset();
    ProfileSettings::operator=(profile);
    int line_no = header_line_number(in);
    my_string current;
    StructureKeywordsSeen seen;
    return read_section(in,
                        {sample_group_names(samples, kReadIdPlace), true, kReadIdPlace, nullptr},
                        line_no, current, seen);
}

// ---------------------------------------------------------------- exploring

int Structure::explore(std::istream& in, const char* file_name,
                       const std::vector<std::string>& sample_names) {
    std::ofstream out;
    (void)open_new_file(out, file_name); // the summary of the groups is lost when it fails
    reset();
    listed_names_.clear();
    const SampleNames samples(sample_names);
    int line_no = header_line_number(in);
    my_string current;
    StructureKeywordsSeen seen;
    // The groups are listed as they are read, and written after the count
    // that the section gives last, once it is known.
    std::ostringstream groups_listed;
    const int read = read_section(
        in,
        {listed_group_names(samples, groups_listed), true, kExploreContentPlace, &groups_listed},
        line_no, current, seen);
    if (seen.nb_groups) {
        out << nb_groups << std::endl;
    }
    out << groups_listed.str();
    return read;
}
