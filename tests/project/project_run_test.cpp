// The run of a project: run numbers over a run list, result documents
// continued by later runs (XML and HTML), a project that cannot be read, the
// settings of the pass over groups, the locus separator the cleaner is
// handed, and result documents that cannot be written or continued.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/engine_run.h"
#include "support/output_mode.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

// A DNA project of two samples in one group each.
std::string dna_project(const std::string& title, const std::string& separator = "NONE",
                        const std::string& first = "ACGT", const std::string& second = "ACGA") {
    return "[Profile]\n  Title=\"" + title +
           "\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=" + separator +
           "\n  MissingData='?'\n[Data]\n  [[Samples]]\n"
           "    SampleName=\"A\"\n    SampleSize=3\n    SampleData= {\n      h1 2 " +
           first + "\n      h2 1 " + second +
           "\n    }\n"
           "    SampleName=\"B\"\n    SampleSize=2\n    SampleData= {\n      h1 2\n    }\n"
           "  [[Structure]]\n    StructureName=\"two\"\n    NbGroups=2\n"
           "    Group={\n      \"A\"\n    }\n    Group={\n      \"B\"\n    }\n";
}

// The run list of the given project lines (each followed by its append
// switch and a 0), with one settings file for all.
void write_run_list(const TempDir& dir, const std::string& settings_text,
                    const std::vector<std::pair<std::string, int>>& projects) {
    // Both files are written anew on each call, so a test can run once, call this again with other
    // projects or append switches, and run again in the same folder.
    write_file(dir.file("s.vxs"), settings_text);
    std::string list = dir.prefix() + "\nuse_spe_settings\n" + dir.file("s.vxs") + "\n";
    for (const auto& [project, append] : projects) {
        // For {"p.vxp", 1} this adds the three lines "p.vxp", "1" and "0". The list keeps the
        // order of the vector, and the run numbers follow that order.
        list += project + "\n" + std::to_string(append) + "\n0\n";
    }
    write_file(dir.file("vxl_run.txt"), list + "end\n");
}

// No project is named in the arguments, so the projects come from the vxl_run.txt that
// write_run_list() left in the folder. Call that first.
RunResult run_list(const TempDir& dir) {
    return run_in(dir, "varncore35_final", "run_silent");
}

bool ends_with(const std::string& text, const std::string& end) {
    // The size test must come first: for a text shorter than the end the subtraction would wrap
    // around to a huge position, and compare() would throw instead of the function returning
    // false.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// XMLOutput decides which result document a test has to open: p.xml for 1, p.htm for 0. Both texts
// end in a newline with their section still open, so further settings can be appended as plain
// lines.
const char* const kXml = "[Setting for Calculations]\nTaskNumber=1\nXMLOutput=1\n";
const char* const kHtml = "[Setting for Calculations]\nTaskNumber=1\nXMLOutput=0\n";

} // namespace

TEST(ProjectRun, SecondProjectOfARunListIsRunNumberTwo) {
    TempDir dir;
    write_file(dir.file("a.vxp"), dna_project("first project"));
    write_file(dir.file("b.vxp"), dna_project("second project"));
    // Neither project is appended and each has its own result folder, so the number 2 in the
    // second document can only come from counting over the list, not from an earlier run found in
    // the document.
    write_run_list(dir, kHtml, {{"a.vxp", 0}, {"b.vxp", 0}});
    EXPECT_EQ(run_list(dir).status, 0);
    EXPECT_TRUE(contains(read_file(dir.file("a.res/a.htm")), "\nRUN NUMBER 1 ("));
    const std::string second = read_file(dir.file("b.res/b.htm"));
    // The leading newline tells the heading of the run from its closing line, where "RUN NUMBER 2
    // (" follows "END OF " on the same line.
    EXPECT_TRUE(contains(second, "\nRUN NUMBER 2 (")) << second;
    EXPECT_TRUE(contains(second, "\nEND OF RUN NUMBER 2 (")) << second;
    EXPECT_FALSE(contains(second, "RUN NUMBER 1")) << second;
    const std::string menu = read_file(dir.file("b.res/b.js"));
    // The menu of the second project has a root of its own, as its document was started afresh.
    EXPECT_EQ(occurrences(menu, "foldersTree = gFld("), 1) << menu;
    EXPECT_TRUE(contains(menu, "VARNEX RESULTS (b.vxp)")) << menu;
    // Each log names its own project's title.
    EXPECT_TRUE(contains(read_file(dir.file("a.res/Varnex_log.txt")),
                         "\nReading Project: first project\n"));
    EXPECT_TRUE(contains(read_file(dir.file("b.res/Varnex_log.txt")),
                         "\nReading Project: second project\n"));
}

TEST(ProjectRun, XmlDocumentIsContinuedAfterItsClosingDataElement) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    // The same project is listed twice: switch 0 starts the document, switch 1 continues it.
    write_run_list(dir, kXml, {{"p.vxp", 0}, {"p.vxp", 1}});
    ASSERT_EQ(run_list(dir).status, 0);
    const std::string doc = read_file(dir.file("p.res/p.xml"));
    EXPECT_EQ(occurrences(doc, "<?xml version="), 1) << doc;
    // One opening and one closing root element after two runs show that the second run took the
    // first closing tag away before writing on. A document merely appended to would hold two of
    // them.
    EXPECT_EQ(occurrences(doc, "<Varnex>"), 1) << doc;
    EXPECT_EQ(occurrences(doc, "</Varnex>"), 1) << doc;
    EXPECT_TRUE(ends_with(doc, "\n</data>\n\n</Varnex>\n\n")) << doc;
    const size_t first_end = doc.find("END OF RUN NUMBER 1 (");
    const size_t second = doc.find("\nRUN NUMBER 2 (");
    // Both positions must be found before the subtraction below, since npos would give a
    // meaningless range. ASSERT stops the test here, where EXPECT would go on.
    ASSERT_NE(first_end, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    const std::string between = doc.substr(first_end, second - first_end);
    // At the seam the data element of run 1 stays closed and a new one opens directly after it, so
    // each run has its own data element inside the one root.
    EXPECT_TRUE(contains(between, "\n</data>\n<data>\n")) << between;
    // The menu is continued too: its root is defined once, and each of the two runs adds its own
    // "Run of " entry.
    EXPECT_EQ(occurrences(read_file(dir.file("p.res/p.js")), "foldersTree = gFld("), 1);
    EXPECT_EQ(occurrences(read_file(dir.file("p.res/p.js")), "Run of "), 2);
}

TEST(ProjectRun, XmlDocumentWithCrLfLineEndsIsContinued) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    write_run_list(dir, kXml, {{"p.vxp", 0}});
    ASSERT_EQ(run_list(dir).status, 0);
    std::string crlf;
    // Each "\n" becomes "\r\n" and the other characters are copied, which gives the document the
    // line ends of a file saved by a Windows editor.
    for (const char c : read_file(dir.file("p.res/p.xml"))) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    write_file(dir.file("p.res/p.xml"), crlf);
    // The new list holds only the continuing run, so the document changed above is what the engine
    // finds.
    write_run_list(dir, kXml, {{"p.vxp", 1}});
    ASSERT_EQ(run_list(dir).status, 0);
    const std::string doc = read_file(dir.file("p.res/p.xml"));
    EXPECT_EQ(occurrences(doc, "</Varnex>"), 1) << doc;
    EXPECT_TRUE(ends_with(doc, "\n</data>\n\n</Varnex>\n\n")) << doc;
    EXPECT_TRUE(contains(doc, "END OF RUN NUMBER 1 (")) << doc;
    // The seam shows where the engine took over: the text of run 1 keeps its "\r\n" up to the
    // closing data element, and from the end of that element's line on the ends are plain "\n".
    // The final check on the closing lines relies on this as well.
    EXPECT_TRUE(contains(doc, "\r\n</data>\n<data>\n")) << doc;
}

TEST(ProjectRun, DocumentNotEndedByThisEngineIsLeftAsItWas) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    // The result folder has to exist before the run so that the foreign document can be put into
    // it.
    fs::create_directories(dir.path() / "p.res");
    // Both closing tags are present, but on one line and with a comment after them. Finding the
    // tags somewhere is thus not enough for a document to be continued; its very end has to match.
    const std::string foreign = "<Varnex><data>notes</data></Varnex>\n<!-- edited -->\n";
    write_file(dir.file("p.res/p.xml"), foreign);
    write_run_list(dir, kXml, {{"p.vxp", 1}});
    EXPECT_EQ(run_list(dir).status, 2);
    // The text is compared as a whole: the refusal must come before anything is cut from or added
    // to the document.
    EXPECT_EQ(read_file(dir.file("p.res/p.xml")), foreign);
    const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "from function \"Project::run()\" : invalid data or output")) << log;
    EXPECT_TRUE(contains(log, "\tthe result document p.res/p.xml does not end as this engine "
                              "ends its documents"))
        << log;
    EXPECT_TRUE(contains(log, "Error during run of p.vxp")) << log;
}

TEST(ProjectRun, HtmlDocumentKeepsTheEarlierRuns) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    write_run_list(dir, kHtml, {{"p.vxp", 0}, {"p.vxp", 1}});
    ASSERT_EQ(run_list(dir).status, 0);
    const std::string doc = read_file(dir.file("p.res/p.htm"));
    EXPECT_EQ(occurrences(doc, "<html>"), 1) << doc;
    EXPECT_EQ(occurrences(doc, "</html>"), 1) << doc;
    EXPECT_TRUE(contains(doc, "END OF RUN NUMBER 1 (")) << doc;
    EXPECT_TRUE(contains(doc, "END OF RUN NUMBER 2 (")) << doc;
    // The seam in HTML is like the one in XML: the PRE element of run 1 stays closed and a new one
    // opens, while the closing body and html tags are found only at the end of the document.
    EXPECT_TRUE(contains(doc, "</PRE>\n<PRE>\n")) << doc;
    EXPECT_TRUE(ends_with(doc, "\n</PRE>\n</body>\n</html>\n\n")) << doc;
}

TEST(ProjectRun, AMatrixSizeFarAboveTheRowsGivenIsRefusedInLittleMemory) {
    // A distance matrix declared of size 32767 and Mantel matrices of size
    // 30000, each given with 4 labels and 4 rows (inline or in a file of
    // their own, whose cleaned copy ends in an empty line): the project is
    // refused with the report of a matrix of too few labels or rows, as soon
    // as they run out. The matrices take their
    // memory as their rows are read, so that the run stays far below the
    // gigabytes that the declared sizes would take.
    const std::string haplotypes = "  [[HaplotypeDefinition]]\n    HaplListName=\"list\"\n"
                                   "    HaplList={\n      h1 ACGT\n      h2 ACGA\n"
                                   "      h3 ACCA\n      h4 TCCA\n    }\n";
    // Lower triangles with the diagonal: row n holds n numbers, so these are the four complete
    // rows of a matrix of size 4.
    const std::string rows = "0\n1 0\n1 2 0\n2 1 1 0\n";
    const std::string column_rows = "h1 0\nh2 1 0\nh3 1 2 0\nh4 2 1 1 0\n";
    // A triangle of 30000 rows has 30000 * 30001 / 2, about 450 million, values. At 4 bytes each
    // that would be 1.8 GB for one matrix, and two are declared.
    const std::string mantel_head = "  [[Mantel]]\n    YMatrix=\"fst\"\n    MatrixSize=30000\n"
                                    "    MatrixNumber=2\n";
    struct Case {
        const char* name;
        std::string before_samples; // the sections between [Data] and [[Samples]]
        std::string after_samples;  // the Mantel section
        std::string external;       // the text of "m.txt", when the project names it
        std::string log_line;
    };
    // The cases cover labels that run out and rows that run out, inline and in a file, for both
    // kinds of matrix. The expected lines carry the counts, such as 4 found against 32767
    // declared, so a changed size or number of rows must be changed in the message too.
    const Case cases[] = {
        {"distance matrix, labels on a line",
         haplotypes +
             "  [[DistanceMatrix]]\n    MatrixSize=32767\n    LabelPosition=LINE\n"
             "    MatrixData={\nh1 h2 h3 h4\n" +
             rows + "}\n",
         "", "",
         "Only 4 labels were found while 32767 were expected. Last correctly read label was "
         "\"h4\". Aborting reading Distance Matrix"},
        {"distance matrix in a file, labels in a column",
         haplotypes + "  [[DistanceMatrix]]\n    MatrixSize=32767\n    LabelPosition=COLUMN\n"
                      "    MatrixData= EXTERN \"m.txt\"\n",
         "", column_rows, "\tUnable to read label #5 on line 5. Aborting reading Distance Matrix"},
        {"Mantel labels", "",
         mantel_head + "    YMatrixLabels={\"A\" \"B\" \"C\" \"D\"}\n    DistMatMantel={\n" + rows +
             "}\n",
         "",
         "\tInsufficient number of labels defined in YMatrixLabels section (4 instead of "
         "30000). Aborting reading project"},
        {"Mantel matrix in a file", "", mantel_head + "    DistMatMantel= EXTERN \"m.txt\"\n", rows,
         "\tUnable to read distance #1 on line 5. Aborting reading distance matrix."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("p.vxp"),
                   "[Profile]\n  Title=\"sizes\"\n  NbSamples=2\n  DataType=DNA\n"
                   "  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n" +
                       c.before_samples +
                       "  [[Samples]]\n    SampleName=\"A\"\n    SampleSize=3\n"
                       "    SampleData= {\n      h1 2 ACGT\n      h2 1 ACGA\n    }\n"
                       "    SampleName=\"B\"\n    SampleSize=2\n"
                       "    SampleData= {\n      h3 1 ACCA\n      h4 1 TCCA\n    }\n" +
                       c.after_samples);
        // Only the two cases with EXTERN name "m.txt"; in the others the matrix stands in the
        // project itself.
        if (!c.external.empty()) {
            write_file(dir.file("m.txt"), c.external);
        }
        write_file(dir.file("s.vxs"), kHtml);
        // Here the project and its settings are named in the arguments, so no run list is written.
        const RunResult r =
            run_limited_in(dir, "varncore35_final", "p.vxp s.vxs run_silent", RunLimits{60, 512});
        // This is checked before the status and the log, which say nothing useful about a run that
        // was stopped. A failure ends the whole test, not just this case.
        ASSERT_NE(r.status, kTimedOut) << "the run did not end within its time";
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
        EXPECT_TRUE(contains(log, c.log_line)) << log;
        EXPECT_TRUE(contains(log, "Error opening project... p.vxp\n")) << log;
    }
}

TEST(ProjectRun, ProjectThatCannotBeReadIsMarkedAndItsDocumentClosed) {
    TempDir dir;
    // The profile has a title but neither a number of samples nor a data section, so the file
    // opens and the reading of it fails.
    write_file(dir.file("p.vxp"), "[Profile]\n  Title=\"nothing more\"\n");
    write_run_list(dir, kHtml, {{"p.vxp", 0}});
    EXPECT_EQ(run_list(dir).status, 2);
    // The failure is also marked in vxl_pro.txt, in the folder of the run and not in the project's
    // result folder.
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
    const std::string doc = read_file(dir.file("p.res/p.htm"));
    // The document is begun before the project is read, so the heading of the run is there
    // although no project information follows. It still gets the same closing lines as a
    // successful run, which the check of its end confirms.
    EXPECT_TRUE(contains(doc, "\nRUN NUMBER 1 (")) << doc;
    EXPECT_FALSE(contains(doc, "Project information:")) << doc;
    EXPECT_TRUE(ends_with(doc, "\n</PRE>\n</body>\n</html>\n\n")) << doc;
    EXPECT_TRUE(
        contains(read_file(dir.file("p.res/Varnex_log.txt")), "Error opening project... p.vxp\n"));
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned"))) << "the cleaned copies are removed";
}

TEST(ProjectRun, ResultDocumentThatCannotBeWrittenEndsTheProject) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    // A folder cannot be opened as a file for writing whatever rights the user has, so this fails
    // for an administrator too, where a read-only file might not.
    fs::create_directories(dir.path() / "p.res/p.htm"); // a folder under the document's name
    write_run_list(dir, kHtml, {{"p.vxp", 0}});
    EXPECT_EQ(run_list(dir).status, 2);
    const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "\tcannot write the result document p.res/p.htm\n")) << log;
    // The run stops at the document, before the input file is read.
    EXPECT_FALSE(contains(log, "Reading input file")) << log;
}

TEST(ProjectRun, LocusSeparatorThatEachProjectDeclaresIsRemoved) {
    // Both projects declare ';' between their DNA loci: each is cleaned with
    // its own separator, whatever the project before it left.
    TempDir dir;
    // The quotes belong to the value, so the project line reads LocusSeparator=';'. The sequences
    // carry the same character between their sites.
    write_file(dir.file("a.vxp"), dna_project("a", "';'", "A;C;G;T", "A;C;G;A"));
    write_file(dir.file("b.vxp"), dna_project("b", "';'", "A;C;G;T", "A;C;C;A"));
    write_run_list(dir, kHtml, {{"a.vxp", 0}, {"b.vxp", 0}});
    ASSERT_EQ(run_list(dir).status, 0);
    // Both projects are checked alike: had the second been cleaned with anything left over from
    // the first, its own warning or its successful end would be missing.
    for (const char* stem : {"a", "b"}) {
        SCOPED_TRACE(stem);
        const std::string folder = dir.file(std::string(stem) + ".res/");
        const std::string doc = read_file(folder + stem + ".htm");
        EXPECT_TRUE(contains(doc, "\nWarning: The locus separator has been removed\n-------\n\n"))
            << doc;
        const std::string log = read_file(folder + "Varnex_log.txt");
        EXPECT_TRUE(contains(log, "\nWarning: The locus separator has been removed\n\n")) << log;
        EXPECT_TRUE(contains(log, "Successful run of ")) << log;
    }
}

// A separator that the project reader refuses reaches the reader as written
// (the cleaner rewrites only the separators it removes), so the reader's
// warning is in the log; the run goes on with the blank.
TEST(ProjectRun, LocusSeparatorTheReaderRefusesIsWarnedInTheLog) {
    // The separator is written into the project exactly as given, quotes included. The flag tells
    // whether the reader is expected to warn.
    struct Case {
        const char* separator;
        bool refused;
    };
    // Refused are quoted values that are not exactly one character ('ab' has two, '' none, 'a b'
    // three) and a bare word that is not a keyword. One quoted character, the blank included, and
    // the two keywords are accepted.
    const Case cases[] = {
        {"'ab'", true}, {"''", true},   {"'a b'", true},       {"ab", true},
        {"';'", false}, {"' '", false}, {"WHITESPACE", false}, {"NONE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        TempDir dir;
        write_file(dir.file("a.vxp"), dna_project("a", c.separator));
        write_run_list(dir, kHtml, {{"a.vxp", 0}});
        // The status is 0 for the refused values as well, since the reader falls back to its
        // default and goes on.
        ASSERT_EQ(run_list(dir).status, 0);
        const std::string log = read_file(dir.file("a.res/Varnex_log.txt"));
        // Comparing with the flag checks both directions: the warning must be there for a refused
        // value and must be absent for an accepted one.
        EXPECT_EQ(contains(log, "invalid value for \"LocusSeparator\": setting to default\n"),
                  c.refused)
            << log;
        EXPECT_EQ(contains(log, "\tProject file, Line #6 : Invalid value ('"), c.refused) << log;
        EXPECT_TRUE(contains(log, "Successful run of ")) << log;
    }
}

TEST(ProjectRun, PhaseDistributionFolderInTheResultFolder) {
    TempDir dir;
    write_file(dir.file("p.vxp"), dna_project("p"));
    // The added lines fall into the section that kHtml leaves open. With two samples asked for,
    // the estimated phases are numbered #0 and #1.
    write_run_list(dir, std::string(kHtml) + "GibbsOutputGamPhase=1\nGibbsNumSamples=2\n",
                   {{"p.vxp", 0}});
    ASSERT_EQ(run_list(dir).status, 0);
    const std::string folder = dir.file("p.res/PhaseDistribution/");
    // The list names one project per line, the best phases first and then the estimated ones in
    // order of their number.
    EXPECT_EQ(read_file(folder + "Zephon_PhaseDistribution.vxb"),
              "Zephon_Best_Phases.vxp\nZephon_EstimatedPhase#0.vxp\nZephon_EstimatedPhase#1.vxp\n");
    for (const char* name :
         {"Zephon_Best_Phases.vxp", "Zephon_EstimatedPhase#0.vxp", "Zephon_EstimatedPhase#1.vxp"}) {
        // Each project written ends with a single group that holds both samples, not with the two
        // groups of the project that was read.
        EXPECT_TRUE(ends_with(read_file(folder + name), "    \"A\"\n    \"B\"\n\t}\n")) << name;
    }
}

namespace {

// A project run in this process, on a project object that the test can
// look at afterwards; the engine directory is the test's folder. The
// process-wide values a run sets are put back afterwards.
class InProcessRun {
  public:
    // The old values are saved in the initializer list, before the body replaces the engine
    // directory. Members are set up in the order of their declaration, so the folder already
    // exists when its prefix is taken.
    InProcessRun() : saved_engine_dir_(VarnexExeDirectory), saved_time_(TXmlTag::time) {
        VarnexExeDirectory = my_string(dir.prefix().c_str());
    }
    // A copy would put the saved values back a second time, at the end of its own life.
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;
    ~InProcessRun() {
        VarnexExeDirectory = saved_engine_dir_;
        TXmlTag::time = saved_time_;
    }

    // Does for Project::run() what has to be in place before it: the files, the result folder, the
    // names and the settings. Returns what run() returns, 1 for success. With the name "p" the
    // files are p.vxp and p.vxs, and the results go to p.res.
    int run(const std::string& name, const std::string& project_text,
            const std::string& settings_text) {
        const std::string path = dir.file(name + ".vxp");
        write_file(path, project_text);
        write_file(dir.file(name + ".vxs"), settings_text);
        fs::create_directories(dir.file(name + ".res"));
        // The input file is set first, because build_res_bac_names() is given no name and works on
        // what is already set.
        settings::set_input_file(my_string(path.c_str()));
        project.build_res_bac_names();
        my_string settings_file(dir.file(name + ".vxs").c_str());
        project.run_settings.set_settings_file(settings_file);
        project.run_settings.read_settings(settings_file);
        // Set after the settings are read, so that the run starts a new document whatever the
        // settings file brought.
        project.run_settings.append_results = 0;
        // Without this flag run() returns 0 at once with "No valid project is opened", as the last
        // test shows.
        project.runnable = 1;
        return project.run();
    }

    // Declared first and so destroyed last: the folder object outlives the project, the output
    // mode and the captured log.
    TempDir dir;
    CapturedLog log;
    OutputMode mode{false};
    Project project;

  private:
    my_string saved_engine_dir_;
    my_string saved_time_;
};

} // namespace

TEST(ProjectRun, SettingsOfTheTaskCheckHoldForThePassOverSamples) {
    // Haplotypic data cannot be tested for Hardy-Weinberg equilibrium: the
    // check drops bit 32, and it stays dropped after the pass over groups;
    // the dememorisation steps it raised stay raised.
    InProcessRun r;
    // TaskNumber 33 is 32 + 1, so dropping bit 32 has to leave 1. The 100 steps for HW are below
    // what the check accepts and become 1000. ComputeSumStatsWithinGroups=1 asks for the pass over
    // groups before the one over samples.
    const std::string settings_text =
        "[Setting for Calculations]\nTaskNumber=33\nXMLOutput=0\nComputeSumStatsWithinGroups=1\n"
        "MarkovChainDememorisationStepsHW=100\nMarkovChainDememorisationStepsLD=5000\n";
    ASSERT_EQ(r.run("p", dna_project("p"), settings_text), 1);
    EXPECT_EQ(r.project.run_settings.TaskNumber, 1);
    EXPECT_EQ(r.project.run_settings.MarkovChainDememorisationStepsHW, 1000);
    // The switch for the pass over groups is still as it was read, so nothing that this pass
    // needed for itself stays behind in the settings.
    EXPECT_EQ(r.project.run_settings.ComputeSumStatsWithinGroups, 1);
    const std::string log = r.log.text();
    EXPECT_TRUE(contains(log, "Hardy-Weinberg disequilibrium test is not possible on Haplotypic"))
        << log;
    // The log names the populations of a pass as it works through them. "Group1" stands for the
    // first group and "A" for the first sample, so their order gives the order of the passes.
    const size_t groups = log.find("Population 'Group1' : ");
    const size_t samples = log.find("Population 'A' : ");
    ASSERT_NE(groups, std::string::npos) << log;
    ASSERT_NE(samples, std::string::npos) << log;
    EXPECT_LT(groups, samples);
    const std::string doc = read_file(r.dir.file("p.res/p.htm"));
    EXPECT_TRUE(contains(doc, "== ANALYSES AT THE INTRA-GROUP LEVEL")) << doc;
    EXPECT_EQ(r.project.samples->NbPopulations(), 0) << "the project's own samples are back, "
                                                        "and emptied at the end";
    EXPECT_FALSE(r.project.samples->pooled_groups);
    // No stream is left attached to the settings once the run has ended.
    EXPECT_EQ(r.project.run_settings.ofs(), nullptr);
}

TEST(ProjectRun, GroupAndSampleNamesAreMarkupInTheDocument) {
    InProcessRun r;
    std::string project = dna_project("p");
    for (const char* from : {"\"A\"", "\"B\""}) {
        // from[1] is the letter after the opening quote. Between them the new names hold all three
        // characters that need escaping: &, < and >.
        const std::string to = from[1] == 'A' ? "\"A & <a>\"" : "\"B&b\"";
        // The search starts from the beginning each time and ends because the new name no longer
        // contains the old one with both its quotes. Every occurrence must go, since the group
        // lists the sample by the same name as the Samples section.
        for (size_t at = project.find(from); at != std::string::npos; at = project.find(from)) {
            // The 3 characters replaced are the letter and its two quotes.
            project.replace(at, 3, to);
        }
    }
    ASSERT_EQ(r.run("p", project,
                    "[Setting for Calculations]\nTaskNumber=1\nXMLOutput=1\n"
                    "ComputeSumStatsWithinGroups=1\n"),
              1);
    const std::string doc = read_file(r.dir.file("p.res/p.xml"));
    EXPECT_TRUE(contains(doc, "\"A &amp; &lt;a&gt;\"")) << doc;
    EXPECT_TRUE(contains(doc, "\"B&amp;b\"")) << doc;
    // The name must not appear unescaped anywhere in the document, or it would be read as an
    // element.
    EXPECT_FALSE(contains(doc, "<a>")) << doc;
}

// Both passes end with the summary over their samples, and the allele
// frequencies of the samples go to the side files: beside the result
// document, and in the project's folder (not among the cleaned copies, which
// the run removes).
TEST(ProjectRun, SummaryOfBothPassesAndAlleleFrequencyFiles) {
    InProcessRun r;
    ASSERT_EQ(r.run("p", dna_project("p"),
                    "[Setting for Calculations]\nTaskNumber=3\nXMLOutput=0\n"
                    "ComputeSumStatsWithinGroups=1\nComputeAllAlleleFreqs=1\n"),
              1);
    const std::string doc = read_file(r.dir.file("p.res/p.htm"));
    const size_t groups = doc.find("== Summary of computations done within groups\n");
    const size_t samples = doc.find("== Summary of computations done within populations\n");
    ASSERT_NE(groups, std::string::npos) << doc;
    ASSERT_NE(samples, std::string::npos) << doc;
    EXPECT_LT(groups, samples);
    // The search starts at the heading of the second summary, so that the same words in the
    // summary of the groups cannot satisfy it.
    EXPECT_NE(doc.find("Molecular diversity indexes", samples), std::string::npos);
    const std::string menu = read_file(r.dir.file("p.res/p.js"));
    EXPECT_NE(menu.find("\"Within-groups summary\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("\"Within-samples summary\""), std::string::npos) << menu;
    // The samples are numbered from 1 in the order of the project, with a tab between the number
    // and the name.
    EXPECT_EQ(read_file(r.dir.file("p.res/PopNames.txt")), "Pop_1\tA\nPop_2\tB\n");
    EXPECT_TRUE(fs::exists(r.dir.file("AllAlleleFreqs.txt")));
    for (const auto& entry : fs::directory_iterator(r.dir.file("p.res"))) {
        // rfind() with position 0 looks only at the start of the name, so any entry whose name
        // begins with "cleaned" fails the test.
        EXPECT_EQ(entry.path().filename().string().rfind("cleaned", 0), std::string::npos)
            << entry.path();
    }
}

TEST(ProjectRun, NoRunnableProjectAndVanishedProjectFile) {
    InProcessRun r;
    // run() is called on the project directly, as the helper would write the project file and set
    // the flag.
    r.project.runnable = 0;
    EXPECT_EQ(r.project.run(), 0);
    EXPECT_TRUE(contains(r.log.text(), "\n No valid project is opened....\n"));
    // The number rises only for a run that really starts; it is still 0 after both refusals.
    EXPECT_EQ(r.project.run_number, 0);

    // The name is set but no such file is written, which is the state of a project whose file
    // vanished after it was chosen.
    settings::set_input_file(my_string(r.dir.file("gone.vxp").c_str()));
    r.project.runnable = 1;
    EXPECT_EQ(r.project.run(), 0);
    // The one expected report must be the only one: the message of the first call is plain log
    // text and not a report, so it is not listed here.
    EXPECT_EQ(compare_reports(r.log, {{"ERROR", "Project::run()",
                                       static_cast<int>(MessageCode::UNABLE_TO_OPEN_PROJECT_FILE),
                                       r.dir.file("gone.vxp")}}),
              "");
    EXPECT_EQ(r.project.run_number, 0);
    EXPECT_FALSE(fs::exists(r.dir.file("gone.res")));
}
