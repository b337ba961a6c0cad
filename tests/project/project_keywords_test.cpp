// The project file in its keyword form: whole projects read by Project::open
// (the twin of a line-form project, all five subsections), the refused ones,
// the exploration files of the explore mode, and the back-up writer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// Feeds whole projects, from the test data folder or written as text into temporary folders,
// through open(), explore() and write(), then checks the return value, the captured reports and
// what was read or written. The input path travels through a setting on the settings class, not
// through an argument, so it has to be set before each open() or explore(). Projects are compared
// through one-line dumps, which lets a keyword project, its line-form twin and a back-up be held
// against each other. Tests reuse one Project object where the point is that nothing of an earlier
// project survives.
const char* const kOpen = "Project::open()";
const char* const kExplore = "Project::explore()";

// The macro is a string literal supplied by the build; wrapping it in std::string makes the + a
// concatenation.
std::string fixture(const std::string& name) {
    return std::string(VARNEX_TEST_DATA_DIR) + "/" + name;
}

// The input path is set through the class, so it stays in force for other Project objects until it
// is set again. The result is that of open(): 1 when the project was read, 0 when it was refused.
int open_project(Project& p, const std::string& path) {
    settings::set_input_file(my_string(path.c_str()));
    return p.open();
}

// The profile, the samples with their entries, the group structure and the
// haplotype definitions of a project, on one line.
std::string dump(Project& p) {
    std::ostringstream os;
    // The cast prints the separator as a number, 0 for the DNA projects dumped here, instead of as
    // a raw character.
    os << "title=" << p.Title << " type=" << p.DataType << " genotypic=" << p.GenotypicData
       << " phase=" << p.GameticPhase << " separator=" << static_cast<int>(p.LocusSeparator)
       << " missing=" << p.MissingData << " nbsamples=" << p.NbSamples << ";";
    for (int i = 0; i < p.samples->NbPopulations(); ++i) {
        Population* s = (*p.samples)[i];
        // The dynamic_cast records which class the reader built for the sample, so two projects
        // with equal names and counts still differ in the dump if one did not create DNA
        // populations.
        os << " " << s->sample_name << ":" << s->sample_size
           << (dynamic_cast<PopulDNA*>(s) != nullptr ? ":DNA" : ":other") << "[";
        for (const PHaploDef* e : s->haplo_entries) {
            os << " " << e->name() << "x" << e->count();
        }
        os << " ]";
    }
    os << "; structure=" << p.structure->structure_name << " groups=" << p.structure->nb_groups
       << " [";
    // Each group is closed by a bar, which keeps the group borders visible and would show an empty
    // group too: groups {p1 p2} and {p3 p4} give "[ p1 p2 | p3 p4 | ]".
    for (size_t g = 0; g < p.structure->groups.size(); ++g) {
        for (const Population* s : p.structure->groups[g]) {
            os << " " << s->sample_name;
        }
        os << " |";
    }
    os << " ]; list=" << p.haplo_list.get_list_name() << " [";
    // The total of a definition runs over the samples, so it cross-checks the entries above: h1
    // occurs 3 times in p1 and 2 times in p2 of the DNA project, hence h1=ACGTACGTx5.
    for (int i = 0; i < p.haplo_list.size(); ++i) {
        const HaploDef* d = p.haplo_list.get_definitions()[i];
        os << " " << d->name() << "=" << d->allele_text() << "x" << d->total_count();
    }
    os << " ]";
    return os.str();
}

const std::string kProfile = "[Profile]\nTitle=\"t\" NbSamples=2 DataType=DNA\n"
                             "LocusSeparator=NONE\n[Data]\n";
// The second sample gives h1 without a sequence and relies on the definition made in the first, so
// the order of the two samples matters. The counts, 1 and 2, agree with the sample sizes.
const std::string kSamples = "[[Samples]]\nSampleName=\"a\" SampleSize=1 SampleData={\n"
                             "h1 1 ACGT\n}\nSampleName=\"b\" SampleSize=2 SampleData={\nh1 2\n}\n";

} // namespace

TEST(KeywordProject, TheKeywordTwinOfALineFormProjectReadsTheSame) {
    CapturedLog log;
    TempDir dir;
    Project line_form;
    line_form.run_settings.set_project_dir(my_string(dir.prefix().c_str()));
    ASSERT_EQ(line_form.newOpen(fixture("reader/ex_dna_struct_dm.vxp").c_str()), 1);

    Project keyword_form;
    ASSERT_EQ(open_project(keyword_form, fixture("keyword/dna_struct_dm.vxp")), 1);
    EXPECT_EQ(dump(keyword_form), dump(line_form));
    // Equal dumps alone would also pass if both readers made the same mistake; the literal text
    // pins the actual values.
    EXPECT_EQ(dump(keyword_form),
              "title=DNA with structure type=0 genotypic=0 phase=1 separator=0 missing=? "
              "nbsamples=4; p1:4:DNA[ h1x3 h2x1 ] p2:4:DNA[ h1x2 h3x2 ] p3:4:DNA[ h2x4 ] "
              "p4:4:DNA[ h2x1 h3x3 ]; structure=two groups groups=2 [ p1 p2 | p3 p4 | ]; "
              "list=list1 [ h1=ACGTACGTx5 h2=ACGTTCGTx6 h3=ACCTACGTx5 ]");
    EXPECT_EQ(keyword_form.dist_mat.matrix_name, "hapdist");
    // The dump leaves the distance matrix out, so its elements are compared separately.
    EXPECT_EQ(lower_triangle(keyword_form.dist_mat), lower_triangle(line_form.dist_mat));
    // An empty string from compare_reports() means that the captured reports match the expected
    // list; an empty list asks for none.
    EXPECT_EQ(compare_reports(log, {}), "");
    EXPECT_TRUE(has_line(log, "\tReading genetic structure ..."));
}

TEST(KeywordProject, AllFiveSubsectionsAreAccepted) {
    CapturedLog log;
    Project p;
    ASSERT_EQ(open_project(p, fixture("keyword/dna_five_subsections.vxp")), 1) << log.text();
    EXPECT_EQ(p.samples->NbPopulations(), 4);
    EXPECT_EQ(p.structure->nb_groups, 2);
    EXPECT_EQ(p.mantel.matrix_size, 4);
    EXPECT_EQ(p.mantel.x1_matrix(3, 2), 6.0);
    EXPECT_EQ(compare_reports(log, {}), "");
    EXPECT_TRUE(has_line(log, "\tReading mantel section ..."));
}

// One project object reads a project with a Mantel subsection, then one
// without: the second keeps nothing of the first's matrices and labels.
TEST(KeywordProject, AProjectWithoutMantelSubsectionKeepsNoEarlierSetUp) {
    CapturedLog log;
    TempDir dir;
    const std::string with_mantel = dir.file("with_mantel.vxp");
    // The label line is added at the very end, so it belongs to the last subsection of the text.
    // The count of three labels asserted below confirms that the Mantel reader took it.
    write_file(with_mantel, read_file(fixture("keyword/dna_five_subsections.vxp")) +
                                "usedymatrixlabels = { \"p1\" \"p2\" \"p4\" }\n");
    Project p;
    ASSERT_EQ(open_project(p, with_mantel), 1) << log.text();
    // These two values must be non-zero first, or the zeros checked after the second reading would
    // prove nothing.
    ASSERT_EQ(p.mantel.used_y_matrix_labels.GetItemsInContainer(), 3);
    ASSERT_EQ(p.mantel.matrix_size, 4);
    // The checks that follow cover clean() and the second open() together; they do not tell which
    // of the two empties the Mantel data.
    p.clean();
    ASSERT_EQ(open_project(p, fixture("keyword/dna_struct_dm.vxp")), 1);
    EXPECT_EQ(p.mantel.used_y_matrix_labels.GetItemsInContainer(), 0);
    EXPECT_EQ(p.mantel.matrix_size, 0);
    EXPECT_EQ(p.mantel.matrix_number, 0);
    EXPECT_TRUE(p.mantel.y_matrix_labels.empty());
    EXPECT_EQ(p.mantel.x1_matrix.dimension(), 0);
}

TEST(KeywordProject, ProjectsRefused) {
    // An expected report gives the severity, the reporting function and the message number, and
    // where the wording matters also the text.
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    // Used twice in one case, as second and as sixth subsection: HaplotypeDefinition,
    // DistanceMatrix, Samples, Structure, Mantel, then DistanceMatrix again. The block is read
    // without complaint the first time, so the refusal comes from its place in the project.
    const std::string sixth = "[[DistanceMatrix]]\nMatrixSize=1\nMatrixData={\nh1\n0\n}\n";
    // The first case has complete samples, so its profile alone causes the refusal, and open()
    // adds its own error to that of the profile reader. When a section reader fails, as in the
    // last case, its report stands alone. Structure and Mantel share message 172 because both need
    // samples read before them.
    const std::vector<Case> cases = {
        {"a profile that cannot be read",
         "[Profile]\nColour=1\n[Data]\n" + kSamples,
         {{"ERROR", "ProfileSettings::get_profile_settings(ifstream& ifs", 98},
          {"ERROR", kOpen, 127}}},
        {"no subsection", kProfile + "# nothing\n", {{"ERROR", kOpen, 128}}},
        {"a structure before any sample",
         kProfile + "[[Structure]]\nNbGroups=1 Group={\"a\"}\n",
         {{"ERROR", kOpen, 172}}},
        {"a Mantel section before any sample",
         kProfile + "[[Mantel]]\nmatrixsize=3\n",
         {{"ERROR", kOpen, 172}}},
        {"a sixth subsection",
         kProfile + "[[HaplotypeDefinition]]\nHaplList={\nh2 ACGA\n}\n" + sixth + kSamples +
             "[[Structure]]\nNbGroups=1 Group={\"a\" \"b\"}\n"
             "[[Mantel]]\nymatrix=\"fst\" matrixsize=3\n" +
             sixth,
         {{"ERROR", kOpen, 131}}},
        {"a section reader that fails",
         kProfile + "[[Samples]]\nSampleName=\"a\" SampleSize=3\n",
         {{"ERROR", "Samples::Read()", 68,
           "Project file, Line #6 : sample \"a\" has no SampleData before the end of the "
           "[[Samples]] section: write its data (SampleData= { and the data lines, then their "
           "closing brace) below its SampleName, or leave the sample out"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log and folder for each case keep the reports of one refusal out of the comparison
        // of the next.
        CapturedLog log;
        TempDir dir;
        write_file(dir.file("p.vxp"), c.text);
        Project p;
        EXPECT_EQ(open_project(p, dir.file("p.vxp")), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(KeywordProject, WarningsThatLetTheReadingGoOn) {
    CapturedLog log;
    TempDir dir;
    // The matrix stands before the samples, so the reader has to get past the skipped block to
    // reach them; the sample count checked below shows that it does. The individual i1 takes two
    // data lines because the data are genotypic.
    write_file(dir.file("p.vxp"),
               "[Profile]\nNbSamples=1 DataType=DNA GenotypicData=1 UsedHaplList=\"list1\"\n"
               "[Data]\n[[DistanceMatrix]]\nMatrixSize=1\nMatrixData={\nh1\n0\n}\n"
               "[[Samples]]\nSampleName=\"a\" SampleSize=1 SampleData={\ni1 1 AC\nGT\n}\n");
    Project p;
    // A caller may have the distance matrix skipped; the profile names a
    // haplotype list of which no definition was read.
    p.GivenDistMat = 0;
    ASSERT_EQ(open_project(p, dir.file("p.vxp")), 1);
    EXPECT_EQ(p.dist_mat.dimension(), 0);
    EXPECT_EQ(p.samples->NbPopulations(), 1);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kOpen, 129}, {"WARNING", kOpen, 130}}), "");

    // A separate log starts here so that the two warnings above are not counted again. An absent
    // project is reported as a warning, yet open() still returns 0.
    CapturedLog second;
    Project none;
    settings::set_input_file(my_string(dir.file("absent.vxp").c_str()));
    EXPECT_EQ(none.open(), 0);
    EXPECT_EQ(compare_reports(second, {{"WARNING", kOpen, 126, dir.file("absent.vxp")}}), "");
}

TEST(KeywordProject, ExternalFilesAreReadFromTheProjectsFolder) {
    CapturedLog log;
    TempDir dir;
    write_file(dir.file("a.txt"), "h1 1 ACGT\n");
    write_file(dir.file("p.vxp"),
               kProfile + "[[Samples]]\nSampleName=\"a\" SampleSize=1 SampleData= EXTERN "
                          "\"a.txt\"\nSampleName=\"b\" SampleSize=2 SampleData={\nh1 2\n}\n");
    TempDir elsewhere;
    // The current folder is moved away from the project, so the relative name "a.txt" can be found
    // only through the folder of the project itself.
    InFolder here(elsewhere);
    Project p;
    ASSERT_EQ(open_project(p, dir.file("p.vxp")), 1);
    // The sequence stands in a.txt alone, so finding it proves that the external data were read;
    // sample b then uses h1 by name.
    EXPECT_EQ(p.haplo_list.find_by_name("h1")->allele_text(), "ACGT");
    EXPECT_EQ(compare_reports(log, {{"INFO", "Samples::Read()", 191}}), "");
}

// ------------------------------------------------------------------ explore

TEST(KeywordProject, ExploringWritesTheSummaryTheSamplesAndTheGroups) {
    CapturedLog log;
    TempDir work;
    // Two folders tell the destinations apart: the summary goes to the folder passed to explore(),
    // the sample and group lists to the current one.
    TempDir engine;
    InFolder here(work);
    Project p;
    settings::set_input_file(my_string(fixture("keyword/dna_five_subsections.vxp").c_str()));
    ASSERT_EQ(p.explore(engine.prefix().c_str()), 1);
    const std::vector<std::string> summary = split_lines(read_file(engine.file("vxl_pro.txt")));
    // The comparison is literal, including the blanks after some semicolons. NbGroups is the value
    // of the profile, 0 here, although the structure holds two groups, as groups.txt shows.
    EXPECT_EQ(summary,
              (std::vector<std::string>{"DNA with structure=Title;", "4=NbSamples;", "0=NbGroups; ",
                                        "0=GenotypicData;", "1=GameticPhase;", "DNA=DataType;",
                                        "NONE=LocusSeparator;", "?=MissingData;", "=DistMatLabel;",
                                        "NONE=UsedHaplList; ", "=ExtHaplFile; ", "0=Interleave; ",
                                        "0=IndividualLevel;", "0=Frequency; ", "0=RecessiveData; ",
                                        "null=RecessiveAllele;", "1=GivenDistMat; ",
                                        "1e-07=EpsilonValue;", "1e-05=FrequencyThreshold;"}));
    EXPECT_EQ(read_file(work.file("samples.txt")), "4\np1\np2\np3\np4\n");
    EXPECT_EQ(read_file(work.file("groups.txt")), "2\n{\np1\np2\n}\n{\np3\np4\n}\n");
    EXPECT_EQ(p.dist_mat.matrix_name, "Defined In project file");
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(KeywordProject, EachExplorationShowsItsOwnProjectOnly) {
    CapturedLog log;
    TempDir work;
    InFolder here(work);
    // Sets a title, a group count, a missing-data character and a separator that the second
    // project leaves out, so any value carried over would show in the second summary. Its NbGroups
    // differs from the 0 of its structure on purpose: the summary must give 3, groups.txt 0.
    write_file(work.file("first.vxp"), "[Profile]\nTitle=\"first\" NbSamples=0 NbGroups=3\n"
                                       "MissingData='-' LocusSeparator=WHITESPACE\n"
                                       "[Data]\n[[Samples]]\n[[Structure]]\nNbGroups=0\n");
    write_file(work.file("second.vxp"), "[Profile]\nNbSamples=0\n[Data]\n[[Samples]]\n");
    Project p;
    settings::set_input_file("first.vxp");
    ASSERT_EQ(p.explore(work.prefix().c_str()), 1);
    std::vector<std::string> summary = split_lines(read_file(work.file("vxl_pro.txt")));
    // Asserted before the lines are indexed, since a shorter summary would be read out of range.
    ASSERT_EQ(summary.size(), 19u);
    EXPECT_EQ(summary[2], "3=NbGroups; ");
    EXPECT_EQ(summary[6], "WHITESPACE=LocusSeparator;");
    EXPECT_EQ(read_file(work.file("groups.txt")), "0\n");

    p.ExtHaplFile = "list_of_an_earlier_run.txt";
    settings::set_input_file("second.vxp");
    ASSERT_EQ(p.explore(work.prefix().c_str()), 1);
    summary = split_lines(read_file(work.file("vxl_pro.txt")));
    ASSERT_EQ(summary.size(), 19u);
    EXPECT_EQ(summary[0], "=Title;");
    EXPECT_EQ(summary[2], "0=NbGroups; ");
    EXPECT_EQ(summary[5], "STANDARD=DataType;");
    EXPECT_EQ(summary[7], "?=MissingData;");
    EXPECT_EQ(summary[10], "=ExtHaplFile; ");
    // A project without a structure leaves the groups file with its 0.
    EXPECT_EQ(read_file(work.file("groups.txt")), "0\n");
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(KeywordProject, ExplorationsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    // The profile refused in the second case has no NbSamples, while a profile with nothing but
    // NbSamples=0 is accepted in the test above. In the last case the sample name is on the fifth
    // line, which gives "Line #5". As with open(), a failing sample reader is not followed by a
    // second error.
    const std::vector<Case> cases = {
        {"no [Data] section",
         "[Profile]\nTitle=\"t\"\n",
         {{"ERROR", "position_after() (5)", 102}, {"ERROR", kExplore, 128}}},
        {"a profile that cannot be read",
         "[Profile]\nNbGroups=0\n[Data]\n",
         {{"ERROR", "ProfileSettings::read_profile_id_content()", 97},
          {"ERROR", "ProfileSettings::get_profile_settings(ifstream& ifs", 98},
          {"ERROR", kExplore, 127}}},
        {"a name without data",
         "[Profile]\nNbSamples=3\n[Data]\n[[Samples]]\nSampleName=\"a\"\n",
         {{"ERROR", "Samples::explore()", 68,
           "Project file, Line #5 : sample \"a\" has no SampleData before the end of the "
           "[[Samples]] section: write its data (SampleData= { and the data lines, then their "
           "closing brace) below its SampleName, or leave the sample out"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        TempDir work;
        InFolder here(work);
        write_file(work.file("p.vxp"), c.text);
        Project p;
        settings::set_input_file("p.vxp");
        EXPECT_EQ(p.explore(work.prefix().c_str()), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        // A refused exploration must not leave a summary that could be taken for a valid one.
        EXPECT_FALSE(std::filesystem::exists(work.file("vxl_pro.txt")));
    }
}

// -------------------------------------------------------------------- write

TEST(KeywordProject, TheBackUpIsWrittenOnlyWhenAllowedAndReadsBack) {
    CapturedLog log;
    TempDir dir;
    Project p;
    ASSERT_EQ(open_project(p, fixture("keyword/dna_struct_dm.vxp")), 1);
    const std::string before = dump(p);
    p.run_settings.set_backup_file(my_string(dir.file("p.bac").c_str()));
    // Without write_allowed the call still succeeds; it just creates nothing.
    ASSERT_EQ(p.write(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.bac")));

    p.write_allowed = 1;
    ASSERT_EQ(p.write(), 1);
    EXPECT_TRUE(has_line(log, "Back-up file with input data written in " + dir.file("p.bac")));
    // The back-up is read by newOpen(), the reader of the line form, although the project came
    // from the keyword form. The dump must survive that change of form.
    Project back;
    back.run_settings.set_project_dir(my_string(dir.prefix().c_str()));
    ASSERT_EQ(back.newOpen(dir.file("p.bac").c_str()), 1)
        << log.text() << read_file(dir.file("p.bac"));
    EXPECT_EQ(dump(back), before);

    // The parent folders do not exist and writing is still allowed, so the attempt is made and
    // fails with a report naming the path.
    p.run_settings.set_backup_file(my_string(dir.file("no/such/folder/p.bac").c_str()));
    CapturedLog second;
    EXPECT_EQ(p.write(), 0);
    EXPECT_EQ(compare_reports(
                  second, {{"ERROR", "Project::write()", 133, dir.file("no/such/folder/p.bac")}}),
              "");
}

TEST(KeywordProject, DirectiveReaders) {
    // Leading blanks are skipped and the word comes back in lower case. The number reader gives
    // 12, then -1 when it meets "x", which is not a number.
    std::istringstream in("  RunMode 12 x");
    my_string token;
    EXPECT_EQ(read_directive_my_string(in, token), 1);
    EXPECT_EQ(token, "runmode");
    EXPECT_EQ(read_directive_value(in), 12);
    EXPECT_EQ(read_directive_value(in), -1);
}
