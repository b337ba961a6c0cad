/*
 * Checks how a Haplo_DB is filled from project text, tied to a distance matrix, searched, written
 * out and emptied. The read_project helpers play the part of the project reader: they offer one
 * line at a time to read_project_keyword_line, which may take further lines of a list body from
 * the same stream and move the shared line counter. The tests then compare three outcomes: the
 * definitions now in the list, the plain log lines, and the numbered reports held by a CapturedLog
 * that is created before the call under test. External lists also need a path resolver, and in a
 * run the run settings, placed in the profile before reading. The last tests cover open, which
 * reads the whole list section by itself and reports its failures differently.
 */
#include "datamodel/hapldb.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/dmat.h"
#include "foundation/keyvalue.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// The places that reports give for their origin. They are compared as text, so they have to match
// the strings used by the reader, whatever the functions are called in the code.
const char* const kNewRead = "Haplo_DB::NewReadHaplotypeList()";
const char* const kNewOpen = "Project::newOpen()";

// Without a separator each letter is a locus of its own, so "ACG T" becomes the text "ACGT" with 4
// loci.
ProfileSettings dna_profile() {
    return profile_of(DNA, LOCUS_SEPARATOR_NONE);
}

// What a project reader made of a text: the result of the last handled
// haplotype-list keyword, the lines it passed on (numbered), and the line
// counter at the end.
struct Reading {
    // Only a line that the list took changes this. Lines passed on later leave it alone, so a
    // closing [[Samples]] line does not hide the result of the HaplList line before it.
    HaplKeywordResult last = HAPL_KEYWORD_NOT_FOUND;
    std::vector<std::pair<int, std::string>> passed_on;
    // Counts lines of the project text, including the body of an inline list, but not the lines of
    // an external list.
    int line_no = 0;
};

// Reads the text line by line as the project reader does: cut the comment,
// make the upper-case copy, count the line, note [DATA], and hand the line
// to the haplotype list. Stops at the first failure.
Reading read_project(Haplo_DB& list, std::istream& in, ProfileSettings& profile,
                     HaplListKeywordsSeen& seen) {
    Reading r;
    while (in.good()) {
        my_string line;
        line.read_line(in);
        // A text that ends with a newline leaves the stream good after its last line, so one more
        // read is tried. It yields an empty line and a failed stream, and must not be counted. An
        // empty line in the middle of the text does not fail the stream and is counted.
        if (line.is_null() && in.fail()) {
            break; // nothing was left to read
        }
        ++r.line_no;
        // The comment is cut before the upper-case copy is made, so a keyword that stands only
        // behind a pound sign is seen neither here nor by the list.
        clearLineAfterPoundSign(line);
        my_string upper(line);
        upper.to_upper();
        // This has to be noted before the list sees the line, because the list logs a message when
        // its section begins while seen.data is still false.
        if (upper.contains("[DATA]")) {
            seen.data = true;
        }
        const HaplKeywordResult result =
            list.read_project_keyword_line(line, upper, r.line_no, seen, in, profile);
        if (result == HAPL_KEYWORD_NOT_FOUND) {
            r.passed_on.emplace_back(r.line_no, line.c_str());
            continue;
        }
        r.last = result;
        // HAPL_KEYWORD_END_AFTER_LINE does not break here. The loop then ends through its
        // in.good() condition, so a test that expects no further line relies on the state in which
        // the call leaves the stream.
        if (result == HAPL_KEYWORD_FAILED) {
            break;
        }
    }
    return r;
}

// Starts with no keyword seen. Use the other overload when the flags have to be inspected after
// the reading.
Reading read_project(Haplo_DB& list, const std::string& text, ProfileSettings& profile) {
    std::istringstream in(text);
    HaplListKeywordsSeen seen;
    return read_project(list, in, profile, seen);
}

// A failed ASSERT leaves only this helper, not the test that called it. It still keeps the element
// checks below from indexing a list that is too short.
void expect_three(const Haplo_DB& list) {
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->name(), "h1");
    EXPECT_EQ(list[0]->allele_text(), "ACGT");
    EXPECT_EQ(list[1]->name(), "h2");
    EXPECT_EQ(list[1]->allele_text(), "ACGA");
    EXPECT_EQ(list[2]->name(), "h3");
    EXPECT_EQ(list[2]->allele_text(), "TCGA");
}

// The prefix has 8 characters (six blanks, the pound sign, one blank), and 8 + 142 = 150. It must
// stay defined before kBody, which is built from it when the program starts.
const std::string kComment150 = "      # " + std::string(142, 'x');

// The three definitions as the body of a list.
const std::string kBody = "      h1 ACG T\n" + kComment150 +
                          "\n"
                          "      h2   ACGA  # second\n"
                          "\n"
                          "      h3 TCGA\n";

} // namespace

// An inline list from its header to the next section. The body mixes a blank inside the alleles, a
// full-line comment, a comment after the alleles and an empty line; none of them may add a
// definition or disturb the line count.
TEST(HaploList, ThreeDefinitionsAndTheirClosingBrace) {
    ASSERT_EQ(kComment150.size(), 150u);
    CapturedLog log;
    ProfileSettings project = dna_profile();
    Haplo_DB list;
    const Reading r = read_project(list,
                                   "[Data]\n"
                                   "  [[HaplotypeDefinition]]\n"
                                   "    HaplListName=\"three haplotypes\"\n"
                                   "    HaplList={\n" +
                                       kBody + "    }\n  [[Samples]]\n",
                                   project);
    EXPECT_EQ(r.last, HAPL_KEYWORD_HANDLED);
    expect_three(list);
    EXPECT_EQ(list.get_list_name(), "three haplotypes");
    EXPECT_EQ(list.DataType, DNA); // the list's own copy of the profile
    // Lines 5 to 10 belong to the list (the brace on line 10); the reader
    // goes on with line 11.
    ASSERT_EQ(r.passed_on.size(), 2u);
    // Only [Data] and [[Samples]] come back. The section header, the name line and the list line
    // were taken by the list, and the number 11 proves that the body lines were counted.
    EXPECT_EQ(r.passed_on[0], std::make_pair(1, std::string("[Data]")));
    EXPECT_EQ(r.passed_on[1], std::make_pair(11, std::string("  [[Samples]]")));
    EXPECT_TRUE(has_line(log, "Reading Haplotype List ..."));
    EXPECT_NE(log.text().find("\ndone ! ("), std::string::npos);
    EXPECT_EQ(report_lines(log).size(), 0u);
}

// Calls the body reader directly, without keyword lines. With a blank as separator the text keeps
// one blank before each allele (" A T G", 3 loci); without a separator the blanks are dropped
// ("ACGT", 4 loci). FREQUENCY definitions are names alone and have no loci.
TEST(HaploList, ListBodyCountsLociAndBuildsTheAlleleText) {
    struct Case {
        TDataType type;
        char separator;
        std::string body;
        std::vector<std::pair<const char*, const char*>> defs; // name, allele text
        int nb_loci;                                           // of the first definition
    };
    // A closing brace counts only when it stands apart from the alleles. In the STANDARD case it
    // becomes part of the last allele, so the body ends with its stream, which is accepted as
    // well. With DNA the same joined brace is not a valid letter, and ListFailures expects the
    // reading to fail.
    const std::vector<Case> cases = {
        {DNA, LOCUS_SEPARATOR_NONE, "H1 ACG T\n}\n", {{"H1", "ACGT"}}, 4},
        {DNA, ' ', "H1 A T G\n}\n", {{"H1", " A T G"}}, 3},
        {MICROSAT, ' ', "m1 112 140\nm2 112 ?\n}\n", {{"m1", " 112 140"}, {"m2", " 112 ?"}}, 2},
        {FREQUENCY, ' ', "f1\nf2\n}\n", {{"f1", ""}, {"f2", ""}}, 0},
        {STANDARD, ' ', "s1 a b}\n", {{"s1", " a b}"}}, 2}, // the brace joins the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CapturedLog log;
        ProfileSettings p;
        p.DataType = c.type;
        p.LocusSeparator = c.separator;
        Haplo_DB list;
        std::istringstream in(c.body);
        int line_no = 0;
        EXPECT_EQ(list.NewReadHaplotypeList(in, p, false, line_no), 1);
        ASSERT_EQ(list.size(), static_cast<int>(c.defs.size()));
        for (size_t i = 0; i < c.defs.size(); ++i) {
            EXPECT_EQ(list[static_cast<int>(i)]->name(), c.defs[i].first);
            EXPECT_EQ(list[static_cast<int>(i)]->allele_text(), c.defs[i].second);
        }
        // The loci are counted after build_haplovect has split the allele text. Each case gets its
        // own TAlleleDB, so alleles of one data type do not mix with those of another.
        TAlleleDB db;
        list[0]->build_haplovect(&db, c.separator, 0, 0.1);
        EXPECT_EQ(list[0]->nb_loci(), c.nb_loci);
        EXPECT_EQ(report_lines(log).size(), 0u);
    }
}

// Each case breaks off the reading of an inline list and checks the report, the message with its
// line number, and what is left in the list.
TEST(HaploList, ListFailures) {
    struct Case {
        const char* what;
        std::string body; // after the HaplList line (line 4)
        std::vector<ExpectedReport> reports;
        std::string log_line;
        // What remains depends on the kind of failure. A duplicate name leaves an empty list
        // although two definitions had been read, a locus mismatch keeps the one before it, and a
        // missing brace keeps both that were complete.
        int size_after;
    };
    const std::vector<Case> cases = {
        {"duplicate name",
         "h1 ACGT\nh2 ACGA\nh1 TCGA\n}\n",
         {{"ERROR", kNewRead, 31}},
         "\tHaplotype \"h1\" listed on line 7 is already defined previously, aborting reading "
         "procedure...",
         0},
        {"locus-count mismatch",
         "h1 ACGT\nh2 ACG\nh3 TCGA\n}\n",
         {{"ERROR", kNewRead, 69}},
         "\tNumber of loci for haplotype \"h2\" is different (3) from that previously defined (4) "
         "on line 6",
         1},
        {"missing brace before the samples",
         "h1 ACGT\nh2 ACGA\n[[Samples]]\n",
         {{"ERROR", kNewRead, 194}},
         "\tMissing closing brace in Haplotype definition list, aborting reading procedure",
         2},
        {"brace joined to DNA",
         "h1 ACGT}\n",
         {{"ERROR", "HaploDef::read_data()", 26}, {"ERROR", kNewRead, 33}},
         "\tUnable to read haplotype definition on line 5, aborting reading procedure",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        ProfileSettings project = dna_profile();
        Haplo_DB list;
        const Reading r = read_project(list,
                                       "[Data]\n[[HaplotypeDefinition]]\nHaplListName=\"l\"\n"
                                       "HaplList={\n" +
                                           c.body,
                                       project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_FAILED);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        EXPECT_EQ(list.size(), c.size_after);
    }
}

// The order of the section keywords matters to different degrees: a list before its own section
// header stops the reading, while a section before [Data] is only remarked on in the log.
TEST(HaploList, KeywordOrderAndListName) {
    {
        SCOPED_TRACE("HaplList before HaplotypeDefinition");
        CapturedLog log;
        ProfileSettings project = dna_profile();
        Haplo_DB list;
        const Reading r = read_project(list, "[Data]\nHaplList={\nh1 ACGT\n}\n", project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_FAILED);
        // The failure comes at the HaplList line itself, before any line of the body is consumed.
        EXPECT_EQ(r.line_no, 2);
        EXPECT_TRUE(has_line(log, "\tProject file, Line #2 : HaplList keyword declared before "
                                  "the beginning of the 'HaplotypeDefinition' section..."));
        EXPECT_TRUE(has_line(log, "\t Stopping reading input file!"));
        // These messages are plain log text and do not count as reports, so has_line is the check
        // that finds them.
        EXPECT_EQ(report_lines(log).size(), 0u);
    }
    {
        SCOPED_TRACE("HaplotypeDefinition before [Data], list emptied again");
        CapturedLog log;
        ProfileSettings project = dna_profile();
        Haplo_DB list;
        // A definition from before the reading must be gone afterwards, otherwise the size below
        // would be 2.
        list.add(new HaploDef("old"));
        const Reading r = read_project(list,
                                       "[[HaplotypeDefinition]]\nHaplListName=\"early\"\n"
                                       "HaplList={\nh1 ACGT\n}\n",
                                       project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_HANDLED);
        EXPECT_TRUE(has_line(log, "\tProject file, Line #1 : HaplotypeDefinition keyword declared "
                                  "before the beginning of the 'Data' section..."));
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0]->name(), "h1");
    }
    {
        SCOPED_TRACE("unquoted list name");
        CapturedLog log;
        ProfileSettings project = dna_profile();
        Haplo_DB list;
        std::istringstream in("[Data]\n[[HaplotypeDefinition]]\nHaplListName=three\n"
                              "HaplList={\nh1 ACGT\n}\n");
        // Kept outside read_project so that the flags can be checked: the name line counts as seen
        // even though its value could not be read, and the HaplList line was not reached.
        HaplListKeywordsSeen seen;
        const Reading r = read_project(list, in, project, seen);
        EXPECT_EQ(r.last, HAPL_KEYWORD_END_AFTER_LINE);
        EXPECT_EQ(r.line_no, 3); // reading ended after the name line
        EXPECT_TRUE(seen.hapl_list_name);
        EXPECT_FALSE(seen.hapl_list);
        EXPECT_EQ(list.get_list_name(), "");
        EXPECT_EQ(compare_reports(
                      log, {{"WARNING", "readStringContent(...)", 190}, {"WARNING", kNewOpen, 34}}),
                  "");
    }
    {
        // The word EXTERN is read in any case, as the other keywords are.
        SCOPED_TRACE("lower-case extern names the file of the list");
        TempDir dir;
        // The file holds the bare definitions without a closing brace, and the resolver looks for
        // "hl.txt" in the temporary folder. As the text has no HaplListName line, the list ends up
        // with the name "no_name".
        write_file(dir.file("hl.txt"), kBody);
        CapturedLog log;
        ProfileSettings project = dna_profile();
        project.set_path_resolver(external_source_resolver(dir.prefix().c_str()));
        Haplo_DB list;
        const Reading r = read_project(
            list, "[Data]\n[[HaplotypeDefinition]]\nHaplList=extern \"hl.txt\"\n", project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_HANDLED);
        expect_three(list);
        EXPECT_EQ(list.get_list_name(), "no_name");
    }
    {
        SCOPED_TRACE("UsedHaplList is not a list line");
        ProfileSettings project = dna_profile();
        Haplo_DB list;
        // "UsedHaplList" contains the word HaplList, so a plain substring match would take the
        // line for a list. It has to reach the caller unchanged, as the second line passed on
        // after [Data].
        const Reading r =
            read_project(list, "[Data]\n[[HaplotypeDefinition]]\nUsedHaplList=\"x\"\n", project);
        ASSERT_EQ(r.passed_on.size(), 2u);
        EXPECT_EQ(r.passed_on[1].second, "UsedHaplList=\"x\"");
    }
}

TEST(HaploList, ExternalListReadsTheSameFromTheCleanedCopy) {
    TempDir dir;
    // The subfolder has to exist before write_file puts the list into it.
    std::filesystem::create_directories(dir.path() / "sub");
    // No closing brace: an external list may end with its file.
    write_file(dir.file("sub/hl.txt"), kBody);
    const std::string project_path = dir.file("proj.vxp");
    write_file(project_path, "[Data]\n[[HaplotypeDefinition]]\n"
                             "HaplListName=\"external\"\n"
                             "HaplList = EXTERN \"sub/hl.txt\"\n"
                             "[[Samples]]\n");
    cleaner copies;
    // Makes the copies of the project file and of the external list it names. This must come
    // before the source list is removed and before the copies folder is asked for.
    ASSERT_EQ(copies.execute(' ', project_path.c_str()), 1);
    // In a run only the copies are read: remove the source list.
    std::filesystem::remove(dir.file("sub/hl.txt"));

    settings run;
    run.set_project_dir(copies.get_copies_dir()); // as a run sets it
    CapturedLog log;
    ProfileSettings project = dna_profile();
    // The list gets both of these from the profile when it reads the HaplList line, so they have
    // to be set before read_project is called.
    project.set_run_settings(&run);
    project.set_path_resolver(cleaned_copy_resolver(run));
    Haplo_DB list;
    std::ifstream in(copies.get_clean_proj());
    HaplListKeywordsSeen seen;
    const Reading r = read_project(list, in, project, seen);
    // The copies may go only now: both the project text and the external list were read from them.
    copies.rm_clean_files();

    EXPECT_EQ(r.last, HAPL_KEYWORD_HANDLED);
    expect_three(list);
    // The project's counter did not move: the samples header is line 5 (the
    // copy ends with empty lines of its own).
    ASSERT_GE(r.passed_on.size(), 2u);
    EXPECT_EQ(r.passed_on[1], std::make_pair(5, std::string("[[Samples]]")));
    // The log names the file as the project wrote it, not the path of the copy that was opened.
    EXPECT_TRUE(has_line(log, "\tReading haplotype list in external file \"sub/hl.txt\""));
    EXPECT_EQ(report_lines(log).size(), 0u);
}

// Runs the same list through a relative and an absolute name. The first file ends with a closing
// brace and the second does not, and both must give the same three definitions.
TEST(HaploList, ExternalListOutsideARunIsFoundFromTheProjectFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    write_file(dir.file("sub/hl.txt"), kBody + "}\n");
    write_file(dir.file("abs.txt"), kBody);
    const std::vector<std::string> names = {"sub/hl.txt", dir.file("abs.txt")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CapturedLog log;
        ProfileSettings project = dna_profile(); // no run settings
        project.set_path_resolver(external_source_resolver(dir.prefix().c_str()));
        Haplo_DB list;
        const Reading r = read_project(
            list, "[Data]\n[[HaplotypeDefinition]]\nHaplList=EXTERN \"" + name + "\"\n", project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_HANDLED);
        expect_three(list);
        // The message contains the word ERROR, yet the reading succeeds. It tells only that the
        // profile has no run settings; the resolver alone finds the file.
        EXPECT_TRUE(has_line(log, "Pointer to project dir is not initialized. ERROR"));
    }
}

// Both failures stop the reading, but their reports differ in level: a file that cannot be opened
// is an ERROR, a missing file name only a WARNING. A caller must therefore go by the result and
// not by the level of the report.
TEST(HaploList, ExternalListFailures) {
    TempDir dir;
    settings run;
    run.set_project_dir(dir.prefix().c_str());
    {
        SCOPED_TRACE("file that cannot be opened");
        CapturedLog log;
        ProfileSettings project = dna_profile();
        project.set_run_settings(&run);
        project.set_path_resolver(cleaned_copy_resolver(run));
        Haplo_DB list;
        const Reading r = read_project(
            list, "[Data]\n[[HaplotypeDefinition]]\nHaplList=EXTERN \"nofile.txt\"\n", project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_FAILED);
        EXPECT_TRUE(has_line(log, "\tWarning: External file \"nofile.txt\" listed on line 3 cannot "
                                  "be open. Check that it exists. Aborting reading project"));
        EXPECT_EQ(compare_reports(log, {{"ERROR", kNewOpen, 200}}), "");
    }
    {
        SCOPED_TRACE("no file name");
        CapturedLog log;
        ProfileSettings project = dna_profile();
        project.set_run_settings(&run);
        project.set_path_resolver(cleaned_copy_resolver(run));
        Haplo_DB list;
        const Reading r =
            read_project(list, "[Data]\n[[HaplotypeDefinition]]\nHaplList=EXTERN\n", project);
        EXPECT_EQ(r.last, HAPL_KEYWORD_FAILED);
        EXPECT_EQ(compare_reports(log, {{"WARNING", "readStringContent(...)", 190}}), "");
    }
}

// Only the path is worked out here; none of these files has to exist.
TEST(HaploList, BuildExtNameIsRelativeToTheProjectFolder) {
    CapturedLog log;
    settings run;
    run.set_project_dir("/data/p.res/cleaned/");
    Haplo_DB list;
    list.set_run_settings(&run);
    list.set_path_resolver(cleaned_copy_resolver(run));
    // In a run: the cleaned copy in the folder of copies.
    EXPECT_EQ(list.build_ext_name("hl.txt"), "/data/p.res/cleaned/hl.txt");
    // A name with a subfolder is compared with clean_copy_path, the rule for naming the copies, so
    // that the place where a copy is looked for cannot drift from the place where it is put.
    EXPECT_EQ(list.build_ext_name("sub/hl.txt"),
              clean_copy_path("/data/p.res/cleaned/", "sub/hl.txt"));

    Haplo_DB outside;
    // Outside a run the prefix is put before a relative name, while an absolute name is returned
    // unchanged.
    outside.set_path_resolver(external_source_resolver("/data/"));
    EXPECT_EQ(outside.build_ext_name("sub/hl.txt"), "/data/sub/hl.txt");
    EXPECT_EQ(outside.build_ext_name("/lists/hl.txt"), "/lists/hl.txt");
}

// The blocks share one list, so each association has to replace the indices of the one before it.
// "h2", for example, gets index 0 in the first block and must be back at NO_MATRIX_INDEX in the
// second.
TEST(HaploList, AssociateWithMatrixLabels) {
    Haplo_DB list;
    for (const char* name : {"h1", "h2", "h3"}) {
        list.add(new HaploDef(name));
    }
    {
        SCOPED_TRACE("every definition named, one label more");
        CapturedLog log;
        DistMat m;
        m.initializeMatrixAndArrays(4);
        m.set_label(0, "h2");
        m.set_label(1, "hx");
        m.set_label(2, "h1");
        m.set_label(3, "h3");
        // Each definition gets the position of its label: "h1" stands at label 2, "h2" at 0 and
        // "h3" at 3. The surplus label "hx" brings a warning but does not make the call fail.
        EXPECT_EQ(list.associate_with1(m), 1);
        EXPECT_EQ(list[0]->matrix_index(), 2);
        EXPECT_EQ(list[1]->matrix_index(), 0);
        EXPECT_EQ(list[2]->matrix_index(), 3);
        EXPECT_EQ(compare_reports(log, {{"WARNING", "Haplo_DB::associate_with1()", 28}}), "");
        EXPECT_TRUE(has_line(log, "\tHaplotype \"hx\" defined in the labels of the user-defined"));
        EXPECT_TRUE(has_line(log, "      the haplotype list, 1 LABELS where found"));
        EXPECT_TRUE(has_line(log, "      check if all LABELS or Haplotype names are valid."));
    }
    {
        // The haplotype without a label is named with a sample that holds it
        // and the two mends, in the log and for standard error.
        SCOPED_TRACE("a definition without label");
        CapturedLog log;
        // The text of an analysis left undone outlives the call that sets it. Clearing it first
        // makes sure that the check below sees the text of this call, and clearing it again at the
        // end keeps it out of later tests.
        forget_analysis_left_undone();
        DistMat m;
        m.matrix_name = "Steps";
        m.initializeMatrixAndArrays(2);
        m.set_label(0, "h3");
        m.set_label(1, "h1");
        std::vector<std::string> asked;
        // The callback supplies the sample name for the message. It must be asked only about "h2",
        // the one haplotype without a label, and not about those that were matched.
        EXPECT_EQ(list.associate_with1(m,
                                       [&](const my_string& name) {
                                           asked.push_back(name.c_str());
                                           return my_string("Bay");
                                       }),
                  0);
        EXPECT_EQ(list[1]->matrix_index(), NO_MATRIX_INDEX);
        EXPECT_EQ(asked, (std::vector<std::string>{"h2"}));
        const std::string detail =
            "the haplotype \"h2\" of sample \"Bay\" is not among the labels of the distance "
            "matrix \"Steps\": add it to the matrix (its label, its row of distances and one more "
            "to MatrixSize), or compute the distances from the data "
            "(ComputeDistanceMatrixAMOVA=1 in the settings file)";
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Haplo_DB::associate_with1()", 173, detail}}),
                  "");
        EXPECT_EQ(analysis_left_undone(), detail);
        // Both labels name a definition, so the count of unmatched labels must not appear beside
        // the error.
        EXPECT_EQ(log.text().find("LABELS where found"), std::string::npos);
        forget_analysis_left_undone();
    }
    {
        // Without a sample to name, the first haplotype without a label is
        // named with the count of the others.
        SCOPED_TRACE("definitions without labels");
        CapturedLog log;
        DistMat m;
        m.matrix_name = "Steps";
        m.initializeMatrixAndArrays(1);
        m.set_label(0, "h2");
        // Only "h2" has a label. "h1" comes first in the list and is named, and "h3" is the "1
        // more" of the message.
        EXPECT_EQ(list.associate_with1(m), 0);
        EXPECT_EQ(compare_reports(
                      log, {{"ERROR", "Haplo_DB::associate_with1()", 173,
                             "the haplotype \"h1\" (and 1 more haplotype(s) of the samples) is "
                             "not among the labels of the distance matrix \"Steps\": add them "
                             "to the matrix (each its label, its row of distances and one more "
                             "to MatrixSize), or compute the distances from the data "
                             "(ComputeDistanceMatrixAMOVA=1 in the settings file)"}}),
                  "");
        forget_analysis_left_undone();
    }
    {
        SCOPED_TRACE("no labels");
        CapturedLog log;
        // A matrix that was not initialized has no labels at all. This gives a single warning
        // instead of the error about a haplotype that is not among the labels, but the result is 0
        // all the same.
        DistMat m;
        EXPECT_EQ(list.associate_with1(m), 0);
        EXPECT_EQ(list[0]->matrix_index(), NO_MATRIX_INDEX);
        EXPECT_EQ(compare_reports(log, {{"WARNING", "Haplo_DB::associate_with1()", 29}}), "");
    }
    {
        SCOPED_TRACE("by position");
        CapturedLog log;
        DistMat same;
        same.initializeMatrixAndArrays(3);
        // Here labels play no part: definition i takes row i, which requires as many rows as
        // definitions. Three against three works, two against three is an error.
        EXPECT_EQ(list.associate_with2(same), 1);
        EXPECT_EQ(list[2]->matrix_index(), 2);

        DistMat other;
        other.initializeMatrixAndArrays(2);
        EXPECT_EQ(list.associate_with2(other), 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Haplo_DB::associate_with2()", 30}}), "");

        // With this setting the size is no longer compared, so the matrix of 2 that was just
        // refused for three definitions is accepted.
        other.set_conventional_fst(1);
        EXPECT_EQ(list.associate_with2(other), 1);
        EXPECT_EQ(list[1]->matrix_index(), 1);
    }
}

TEST(HaploList, WriterLookupsAndReset) {
    Haplo_DB list;
    std::ostringstream empty;
    // An empty list writes nothing at all, not even the section header.
    empty << list;
    EXPECT_EQ(empty.str(), "");

    HaploDef* h1 = new HaploDef("h1");
    h1->set_allele_text("A-GT");
    list.add(h1);
    // This definition has no allele text and is written as a blank and its name, while "h1" is
    // written as name, tab and text. The list name "UNKNOWN" is replaced by a generated one in the
    // output; other names are written as they are.
    list.add(new HaploDef("f"));
    list.set_list_name("UNKNOWN");
    std::ostringstream os;
    os << list;
    EXPECT_EQ(os.str(), "\n\t[[HaplotypeDefinition]]\n\n"
                        "\t\tHaplListName=\"generated by varnex\"\n"
                        "\t\tHaplList={\n"
                        "h1\tA-GT\n"
                        " f\n"
                        "\t\t}\n\n");
    list.set_list_name("mine");
    std::ostringstream named;
    named << list;
    EXPECT_NE(named.str().find("\t\tHaplListName=\"mine\"\n\t\tHaplList={\n"), std::string::npos);

    // find looks up allele texts, not names.
    EXPECT_EQ(list.find("A-GT"), h1);
    EXPECT_EQ(list.find("h1"), nullptr);
    // Changes the texts of the definitions in place, so the pointer h1 still shows the result. It
    // is read before reset empties the list.
    list.rm_separators('-');
    EXPECT_EQ(h1->allele_text(), "AGT");

    list.reset();
    EXPECT_EQ(list.is_null(), 1);
    EXPECT_EQ(list.get_list_name(), "no_name");
}

// A name is found at the first definition that bears it through every
// change of the list: appending, releasing and handing back in another
// order, flushing and resetting.
TEST(HaploList, NamesAreFoundThroughEveryChangeOfTheList) {
    Haplo_DB list;
    HaploDef* a = new HaploDef("a");
    HaploDef* b = new HaploDef("b");
    // add accepts a second definition with the same name, which the readers refuse as a duplicate.
    HaploDef* second_a = new HaploDef("a");
    list.add(a);
    list.add(b);
    list.add(second_a);
    EXPECT_EQ(list.find_by_name("a"), a);
    EXPECT_EQ(list.find_by_name("b"), b);
    EXPECT_EQ(list.find_by_name("c"), nullptr);

    std::vector<HaploDef*> taken = list.release();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.find_by_name("a"), nullptr);
    // Handed back in reverse order, so the second "a" now stands first and is the one to be found.
    // An index that still remembered the old order would return the other one.
    list.add(taken[2]);
    list.add(taken[1]);
    list.add(taken[0]);
    EXPECT_EQ(list.find_by_name("a"), second_a);
    EXPECT_EQ(list[1]->name(), "b");
    EXPECT_EQ(list.find_by_name("b"), b);

    list.flush();
    EXPECT_EQ(list.find_by_name("a"), nullptr);
    // After a flush positions start again at 0, so a name added now must lead to the first
    // element.
    list.add(new HaploDef("c"));
    EXPECT_EQ(list.find_by_name("c"), list[0]);
    list.reset();
    EXPECT_EQ(list.find_by_name("c"), nullptr);
}

// Definitions left out of the list (haplotypes that the samples gave
// without data) leave it in order, with the index in step; a matrix label
// that names one is passed over in silence, while a label that names no
// haplotype at all is still reported.
TEST(HaploList, LeftOutDefinitionsLeaveTheListAndTheirLabelsAreNotReported) {
    Haplo_DB list;
    for (const char* name : {"a", "p", "b", "q", "c"}) {
        list.add(new HaploDef(name));
    }
    // Positions 1 and 3 go, so "b" moves from 2 to 1 and "c" from 4 to 2. The name lookups below
    // check that the index followed these moves.
    EXPECT_EQ(list.leave_out([](const HaploDef& d) { return d.name() == "p" || d.name() == "q"; }),
              2);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->name(), "a");
    EXPECT_EQ(list[1]->name(), "b");
    EXPECT_EQ(list[2]->name(), "c");
    EXPECT_EQ(list.find_by_name("b"), list[1]);
    EXPECT_EQ(list.find_by_name("c"), list[2]);
    EXPECT_EQ(list.find_by_name("p"), nullptr);
    EXPECT_TRUE(list.was_left_out("p"));
    EXPECT_TRUE(list.was_left_out("q"));
    EXPECT_FALSE(list.was_left_out("a"));
    // A call that removes nothing must not forget the names left out earlier: the label "p" below
    // is passed over only because the list still knows it.
    EXPECT_EQ(list.leave_out([](const HaploDef&) { return false; }), 0);
    EXPECT_EQ(list.size(), 3);

    CapturedLog log;
    DistMat m;
    m.initializeMatrixAndArrays(5);
    const char* labels[] = {"c", "p", "a", "hx", "b"};
    for (int i = 0; i < 5; ++i) {
        m.set_label(i, labels[i]);
    }
    EXPECT_EQ(list.associate_with1(m), 1);
    // The indices are positions among all five labels, with "p" and "hx" counted: "a" is at 2, "b"
    // at 4 and "c" at 0.
    EXPECT_EQ(list[0]->matrix_index(), 2);
    EXPECT_EQ(list[1]->matrix_index(), 4);
    EXPECT_EQ(list[2]->matrix_index(), 0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Haplo_DB::associate_with1()", 28}}), "");
    EXPECT_TRUE(has_line(log, "\tHaplotype \"hx\" defined in the labels of the user-defined"));
    EXPECT_FALSE(has_line(log, "\tHaplotype \"p\" defined in the labels of the user-defined"));
    // The count covers "hx" alone; a label of a definition that was left out is not added to it.
    EXPECT_TRUE(has_line(log, "      the haplotype list, 1 LABELS where found"));

    // A new list (flush, reset) knows no name left out.
    list.flush();
    EXPECT_FALSE(list.was_left_out("p"));
}

// ------------------------------------------------------- older reader

TEST(HaploList, OlderReader) {
    CapturedLog log;
    ProfileSettings project = dna_profile();
    Haplo_DB list;
    // open starts a new list, so this definition must not be among the two that are read.
    list.add(new HaploDef("stale"));
    std::istringstream in("\n  HaplListName=\"old\"\n  MissingData='N'\n  HaplList={\n"
                          "    \"h1\" ACGT\n"
                          "    h2 ACGA   # note\n"
                          "  }\n"
                          "[[Samples]]\n");
    // open reads its keyword lines itself, from the name to the closing brace, and skips the empty
    // line before them. The quotes around h1 belong to its name, as the next test shows; only the
    // allele texts are checked here.
    EXPECT_EQ(list.open(in, project), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.get_list_name(), "old");
    EXPECT_EQ(list[0]->allele_text(), "ACGT");
    EXPECT_EQ(list[1]->allele_text(), "ACGA");
    EXPECT_EQ(list.MissingData, 'N'); // the list's own profile
    // The MissingData line changes the profile held by the list and leaves that of the caller as
    // it was.
    EXPECT_EQ(project.MissingData, '?');
    EXPECT_EQ(report_lines(log).size(), 0u);
}

// A name is the first word of its line, as a run's reader takes it: quotes
// and brackets are part of it, and so is a first letter beyond ASCII.
TEST(HaploList, OlderReaderTakesNamesAsARunReadsThem) {
    // The last name starts with a two-byte UTF-8 letter. A hexadecimal escape runs on as long as
    // hexadecimal digits follow; the "h" ends it, where a letter from a to f would be drawn into
    // it.
    const std::vector<std::string> names = {"'a", "\"b\"", "[c", "{d", "=e", "\xc3\xa9h"};
    std::string text = "HaplList={\n";
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The last letter of each text comes from "ACGTAC", so name k can be checked against its
        // own alleles. More than six names would need a longer string here.
        text += "  " + names[k] + " ACG" + std::string(1, "ACGTAC"[k]) + "\n";
    }
    CapturedLog log;
    ProfileSettings project = dna_profile();
    Haplo_DB list;
    std::istringstream in(text + "    }\n[[Samples]]\n");
    ASSERT_EQ(list.open(in, project), 1);
    ASSERT_EQ(list.size(), static_cast<int>(names.size()));
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(list[static_cast<int>(k)]->name(), names[k].c_str());
        EXPECT_EQ(list[static_cast<int>(k)]->allele_text(),
                  ("ACG" + std::string(1, "ACGTAC"[k])).c_str());
    }
    EXPECT_EQ(report_lines(log).size(), 0u);
}

// A failure is reported at each level it passes, innermost first: the definition, then the
// keyword, then the settings as a whole. The reports have to be listed in that order.
TEST(HaploList, OlderReaderFailures) {
    // The report for a repeated name carries the name in its place text, and this long one is
    // expected there in full.
    const std::string long_name(130, 'n');
    const char* const id = "Haplo_DB::read_id_content()";
    const char* const settings_place = "Haplo_DB::get_settings(ifstream& ifs)";
    struct Case {
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    // Not every case passes through all levels. An unknown keyword such as "colour" brings only
    // the last warning. A missing external file is first announced with an INFO and then reported
    // as an ERROR. An invalid sample size is reported by the profile before the two warnings of
    // the list.
    const std::vector<Case> cases = {
        {"HaplList={\n" + long_name + " ACGT\n" + long_name + " ACGA\n}\n",
         {{"ERROR", "Haplo_DB::read_haplotype() (\"" + long_name + "\")", 31},
          {"ERROR", id, 40},
          {"WARNING", settings_place, 41}}},
        {"HaplList={\nh1\nh2 ACGT\n}\n",
         {{"ERROR", "Haplo_DB::read_haplotype() (\"h1\")", 32},
          {"ERROR", id, 40},
          {"WARNING", settings_place, 41}}},
        {"HaplList={\nh1 AC1\n}\n",
         {{"ERROR", "HaploDef::read_data()", 26},
          {"ERROR", "Haplo_DB::read_haplotype()", 33},
          {"ERROR", id, 40},
          {"WARNING", settings_place, 41}}},
        {"HaplList= extern2 \"x\"\n", {{"ERROR", id, 38}, {"WARNING", settings_place, 41}}},
        {"HaplList= (\n", {{"ERROR", id, 39}, {"WARNING", settings_place, 41}}},
        {"HaplList= EXTERN \"missing.txt\"\n",
         {{"INFO", id, 35}, {"ERROR", id, 36}, {"WARNING", settings_place, 41}}},
        {"HaplListName=\n[x\n", {{"ERROR", id, 34}, {"WARNING", settings_place, 41}}},
        {"colour=3\n", {{"WARNING", settings_place, 41}}},
        {"samplesize=3\n",
         {{"ERROR", "ProfileSettings::read_profile_id_content()", 98},
          {"WARNING", id, 41},
          {"WARNING", settings_place, 41}}},
    };
    // The folder stays empty, so "missing.txt" cannot be found in it.
    TempDir dir;
    settings run;
    run.set_project_dir(dir.prefix().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CapturedLog log;
        ProfileSettings project = dna_profile();
        project.set_run_settings(&run);
        project.set_path_resolver(cleaned_copy_resolver(run));
        Haplo_DB list;
        std::istringstream in(c.text);
        EXPECT_EQ(list.open(in, project), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        // Unlike the keyword reader, which may keep the definitions read before a failure, open
        // leaves nothing behind, even where the first definition was valid.
        EXPECT_EQ(list.size(), 0);
    }
}

TEST(HaploList, OlderReaderExternalList) {
    TempDir dir;
    write_file(dir.file("old.txt"), "h1 ACGT\nh2 ACGA\n");
    settings run;
    run.set_project_dir(dir.prefix().c_str());
    CapturedLog log;
    ProfileSettings project = dna_profile();
    project.set_run_settings(&run);
    project.set_path_resolver(cleaned_copy_resolver(run));
    Haplo_DB list;
    std::istringstream in("HaplList = EXTERN \"old.txt\"\n[[Samples]]\n");
    EXPECT_EQ(list.open(in, project), 1);
    EXPECT_EQ(list.size(), 2);
    // Opening an external list is reported here with an INFO even when it succeeds, whereas the
    // keyword reader leaves only a plain log line.
    EXPECT_EQ(compare_reports(log, {{"INFO", "Haplo_DB::read_id_content()", 35}}), "");
}
