// Whole runs of projects whose names hold the characters of markup (& < > "
// ') and letters beyond ASCII: one project per data type (haploid and
// diploid DNA), every task bit the data type allows and every print-out, run
// as a user runs them with an XML and with an HTML result document. A real
// parser reads each document (tests/support/markup_text.py: expat for XML,
// Python's HTML parser for HTML): the XML must be well-formed, no name may
// make an element, every name must read as the user wrote it, and the
// document keeps to ASCII, every other letter being a character reference,
// so that it reads the same whatever encoding it declares. The same projects
// are opened in a browser by the browser tests (browser.names_*).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMarkupData = fs::path(VARNEX_TEST_DATA_DIR) / "markup";

// Each name carries a tag of its own kind (xs sample, xg structure, xt title,
// xh haplotype, xi individual, xa allele, xm distance matrix): written raw,
// it would make an element of that name.
const char* const kNameElements[] = {"xs", "xg", "xt", "xh", "xi", "xa", "xm"};

const char* const kSamples[] = {"Bay & Delta <xs>", "N<5 km 'north'", "Côte d'Azur"};
const char* const kStructure = "Coasts & <xg> 'two'";

struct NamesRun {
    const char* project; // under tests/data/markup/; also names the row
    // The project's texts beside the sample and structure names that the
    // document shows, as the project file writes them.
    std::vector<std::string> shown;
};

const NamesRun kRuns[] = {
    {"dna_haploid",
     {"Bay & Delta <xt> survey, d'été", "Ærøskøbing >", "h<xh>1", "h&2", "h\"3'", "hé4"}},
    {"dna_diploid", {"i<xi>1", "i&2", "i\"3'", "iø4", "i>5", "i'8"}},
    {"rflp", {"Bay & Delta <xt> restriction sites, Ærø", "r<xh>1", "r&2", "r\"3'", "rø4"}},
    {"microsat", {"i<xi>1", "i&2", "i\"3'", "i>5", "i'8"}},
    {"standard", {"i<xi>1", "i&2", "A&1", "B\"2", "<xa>", "y'", "Lé", "M>"}},
    {"frequency", {"Bay & Delta <xt> haplotype counts, Çay", "h<xh>1", "h&2", "h\"3'", "hé4"}},
};

struct NamesCase {
    const NamesRun* run;
    bool xml;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.run->project << (c.xml ? ", XML" : ", HTML");
}

std::string case_name(const ::testing::TestParamInfo<NamesCase>& info) {
    return std::string(info.param.run->project) + (info.param.xml ? "_xml" : "_html");
}

std::vector<NamesCase> all_cases() {
    std::vector<NamesCase> cases;
    for (const NamesRun& run : kRuns) {
        cases.push_back({&run, true});
        cases.push_back({&run, false});
    }
    return cases;
}

// The settings of every run, with the result document's form chosen.
std::string settings_text(bool xml) {
    return settings_with(read_file((kMarkupData / "all_tasks.vxs").string()),
                         {{"XMLOutput", xml ? "1" : "0"}});
}

// What the parser read of a document: the elements met and the text.
struct Parsed {
    int status = -1;
    std::string elements; // blank-separated, with a blank before and after
    std::string text;
    std::string error;
};

Parsed parse(const std::string& kind, const std::string& document) {
    const RunResult run =
        run_at(std::filesystem::current_path(), "python3",
               shell_quoted(std::string(VARNEX_SOURCE_DIR) + "/tests/support/markup_text.py") +
                   " " + kind + " " + shell_quoted(document));
    Parsed p;
    p.status = run.status;
    p.error = run.err;
    const std::string& printed = run.out;
    const std::size_t rule = printed.find("\n----\n");
    if (rule != std::string::npos) {
        p.elements = " " + printed.substr(0, rule) + " ";
        p.text = printed.substr(rule + 6);
    }
    return p;
}

bool python_parsers_available() {
    return std::system("python3 -c 'import xml.dom.minidom, html.parser' > /dev/null 2>&1") == 0;
}

class MarkupNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(MarkupNames, EveryNameReadsAsTextInTheResultDocument) {
    if (!python_parsers_available()) {
        GTEST_SKIP() << "python3 with its XML and HTML parsers is not installed";
    }
    const NamesRun& row = *GetParam().run;
    const bool xml = GetParam().xml;
    const std::string stem = row.project;
    TempDir dir;
    fs::copy_file(kMarkupData / (stem + ".vxp"), dir.path() / (stem + ".vxp"));
    write_file(dir.file("names.vxs"), settings_text(xml));
    const RunResult r = run_in(dir, "varncore35_final", stem + ".vxp names.vxs run_silent");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = read_file(dir.file(stem + ".res/Varnex_log.txt"));
    EXPECT_NE(log.find("Successful run of " + stem + ".vxp"), std::string::npos) << log;

    const std::string document = dir.file(stem + ".res/" + stem + (xml ? ".xml" : ".htm"));
    const std::string raw = read_file(document);
    ASSERT_FALSE(raw.empty());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<unsigned char>(raw[i]) >= 0x80) {
            ADD_FAILURE() << "a byte beyond ASCII at offset " << i << ": "
                          << raw.substr(i > 60 ? i - 60 : 0, 120);
            break;
        }
    }
    if (xml) {
        EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    }

    const Parsed parsed = parse(xml ? "xml" : "html", document);
    ASSERT_EQ(parsed.status, 0) << "the parser refused the document: " << parsed.error;
    for (const char* element : kNameElements) {
        EXPECT_EQ(parsed.elements.find(std::string(" ") + element + " "), std::string::npos)
            << "a name made the element <" << element << ">; elements:" << parsed.elements;
    }
    std::vector<std::string> shown(std::begin(kSamples), std::end(kSamples));
    shown.push_back(kStructure);
    shown.insert(shown.end(), row.shown.begin(), row.shown.end());
    for (const std::string& name : shown) {
        EXPECT_NE(parsed.text.find(name), std::string::npos) << "not shown as written: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, MarkupNames, ::testing::ValuesIn(all_cases()), case_name);

} // namespace
