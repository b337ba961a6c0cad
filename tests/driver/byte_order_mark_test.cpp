// A text file saved with a UTF-8 byte order mark (EF BB BF at its start, as
// several text editors write it) reads as the same file without it: every
// reader of the engine takes the same values, makes the same reports and
// writes the same output from both; and a whole run of a project and a
// settings file both saved with the mark computes what its settings ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/public.h"
#include "population/popbase.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/engine_run.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/translate_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kMark = "\xEF\xBB\xBF";

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string matrix_text(const TriMat& m) {
    std::ostringstream os;
    for (int i = 0; i < m.dimension(); ++i) {
        for (int j = 0; j <= i; ++j) {
            os << " " << m(i, j);
        }
        os << " /";
    }
    return os.str();
}

// The profile, the samples with their entries, the haplotype list, the
// distance matrix with its labels and the Mantel matrix that a reading gave
// the project.
std::string project_dump(Project& p) {
    std::ostringstream os;
    os << "title=" << p.Title << " type=" << p.DataType << " nbsamples=" << p.NbSamples << ";";
    for (int i = 0; i < p.samples->NbPopulations(); ++i) {
        const Population* s = (*p.samples)[i];
        os << " " << s->sample_name << ":" << s->sample_size << "[";
        for (const PHaploDef* e : s->haplo_entries) {
            os << " " << e->name() << "x" << e->count();
        }
        os << " ]";
    }
    os << "; list=";
    for (int i = 0; i < p.haplo_list.size(); ++i) {
        const HaploDef* d = p.haplo_list.get_definitions()[i];
        os << " " << d->name() << "=" << d->allele_text();
    }
    os << "; distances=";
    for (int i = 0; i < p.dist_mat.nb_labels_held(); ++i) {
        os << " " << p.dist_mat.get_labels()[i];
    }
    os << ":" << matrix_text(p.dist_mat) << "; mantel=" << matrix_text(p.mantel.x1_matrix);
    return os.str();
}

// A project of three DNA samples whose haplotype list, distance matrix, first
// sample and Mantel matrix are read from files named after EXTERN.
const std::string kExternProject = "[Profile]\nTitle=\"t\"\nNbSamples=3\nDataType=DNA\n"
                                   "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n"
                                   "[Data]\n"
                                   "[[HaplotypeDefinition]]\nHaplList= EXTERN \"list.hap\"\n"
                                   "[[DistanceMatrix]]\nMatrixSize=2\nLabelPosition=COLUMN\n"
                                   "MatrixData= EXTERN \"m.dist\"\n"
                                   "[[Samples]]\n"
                                   "SampleName=\"a\"\nSampleSize=3\nSampleData= EXTERN \"a.dat\"\n"
                                   "SampleName=\"b\"\nSampleSize=2\nSampleData= {\nh2 2\n}\n"
                                   "SampleName=\"c\"\nSampleSize=1\nSampleData= {\nh1 1\n}\n"
                                   "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\n"
                                   "YMatrixLabels={\"a\" \"b\" \"c\"}\n"
                                   "DistMatMantel= EXTERN \"x1.txt\"\n";
const std::vector<std::pair<std::string, std::string>> kExternFiles = {
    {"p.vxp", kExternProject},
    {"list.hap", "h1 ACGT\nh2 ACGA\n"},
    {"m.dist", "h1 0\nh2 3 0\n"},
    {"a.dat", "h1 2\nh2 1\n"},
    {"x1.txt", "0\n12 0\n40 28 0\n"}};

// A project of one DNA sample, whose first line is its profile's header.
const std::string kProject = "[Profile]\n  Title=\"T\"\n  NbSamples=1\n  DataType=DNA\n"
                             "  GenotypicData=0\n  LocusSeparator=NONE\n[Data]\n  [[Samples]]\n"
                             "    SampleName=\"A\"\n    SampleSize=3\n    SampleData= {\n"
                             "      h1 2 ACGTACGTAA\n      h2 1 ACGTACGTAG\n    }\n";
// Settings that ask for molecular diversity (TaskNumber 2), with the keys
// that it reads.
const std::string kSettings = "TaskNumber=2\nXMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\n"
                              "TranversionWeight=1\nAllowedLevelOfMissingData=0.05\n"
                              "ComputeTheta=15\n";

// The project of the keyword form read as Project::open reads it, from the
// current folder.
std::string keyword_form(const std::string& file) {
    Project p;
    settings::set_input_file(my_string(file.c_str()));
    const int read = p.open(my_string("./"));
    return "read=" + std::to_string(read) + " " + project_dump(p);
}

// The project read as a run's reader reads its cleaned copy, with the
// external files from the current folder.
std::string run_reader(const TempDir& dir, const std::string& file) {
    Project p;
    p.run_settings.set_project_dir(my_string(dir.prefix().c_str()));
    const int read = p.newOpen(my_string(file.c_str()));
    return "read=" + std::to_string(read) + " " + project_dump(p);
}

// The cleaned copies that the cleaner writes of the project and of the
// files it names after EXTERN.
std::string cleaned_copies() {
    cleaner copies;
    std::string got = "cleaned=" + std::to_string(copies.execute(' ', "p.vxp")) + "\n";
    for (const char* name : {"p.vxp", "list.hap", "m.dist", "a.dat", "x1.txt"}) {
        const std::string copy = std::string(copies.get_copies_dir()) + name;
        got += std::string(name) + ":\n" + (fs::exists(copy) ? read_file(copy) : "none") + "\n";
    }
    return got;
}

// A translation through the engine program from the format `from` into a
// project, with the run list's lines `extra` after the file names: its
// status, what it said and the project it wrote, without the line that
// dates it.
std::string translation(const TempDir& dir, const std::string& from, const std::string& extra) {
    const RunResult r = translate(dir, from, "Varnex", "in.txt", "out.txt", extra);
    std::string got = "status=" + std::to_string(r.status) + "\nerr=" + r.err + "\nout.txt:\n";
    for (const std::string& line : split_lines(read_file(dir.file("out.txt")))) {
        if (line.rfind("#File created by", 0) != 0) {
            got += line + "\n";
        }
    }
    return got;
}

// One reader of a text file: the files it reads, the one of them that is
// saved with the mark, and the reading, which gives what the reader took.
struct MarkRow {
    const char* reader;
    std::vector<std::pair<std::string, std::string>> files; // "{dir}" is the folder
    std::string marked;
    std::function<std::string(const TempDir&, const CapturedLog&)> read;
    // A part of what the reader takes from the first line of the marked file.
    std::string shows;
};

// What the row's reader takes from its files written into a fresh folder,
// which is the working folder, the row's file with or without the mark: the
// reading, then the reports it made, the folder's name replaced by "{dir}"
// and the times a reader takes by "(N ms)".
std::string read_row(const MarkRow& row, bool with_mark) {
    TempDir dir;
    InFolder here(dir);
    for (auto [name, text] : row.files) {
        replace_all(text, "{dir}", dir.path().string());
        write_file(dir.file(name), (with_mark && name == row.marked ? kMark : "") + text);
    }
    CapturedLog log;
    std::string got = row.read(dir, log) + "\nreports:\n";
    const std::vector<std::string> reports = report_lines(log);
    const std::vector<std::string> details = lines_after_reports(log);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        got += reports[i] + "\n" + details[i] + "\n";
    }
    replace_all(got, dir.path().string(), "{dir}");
    return strip_times(got);
}

} // namespace

TEST(ByteOrderMark, EveryReaderReadsAFileWithTheMarkAsTheFileWithoutIt) {
    std::vector<MarkRow> rows = {
        {"the settings reader",
         {{"s.vxs", kSettings}},
         "s.vxs",
         [](const TempDir&, const CapturedLog&) {
             settings s;
             my_string file("s.vxs");
             const int read = s.read_settings(file);
             return "read=" + std::to_string(read) + " TaskNumber=" + std::to_string(s.TaskNumber) +
                    " XMLOutput=" + std::to_string(s.XMLOutput);
         },
         "TaskNumber=2"},
        {"the run's reader of the project",
         {{"p.vxp", kProject}},
         "p.vxp",
         [](const TempDir& dir, const CapturedLog&) { return run_reader(dir, "p.vxp"); },
         "read=1 title=T"},
        {"the cleaner of the project",
         {{"p.vxp", kProject}},
         "p.vxp",
         [](const TempDir&, const CapturedLog&) { return cleaned_copies(); },
         "p.vxp:\n[Profile]\n"},
        {"the cleaner of a file named after EXTERN", kExternFiles, "a.dat",
         [](const TempDir&, const CapturedLog&) { return cleaned_copies(); }, "a.dat:\nh1 2\n"},
        {"the reader of glbstreams.txt",
         {{"glbstreams.txt", "batch/\n_GENE_DIVERSITY_\n"}},
         "glbstreams.txt",
         [](const TempDir&, const CapturedLog&) {
             read_global_flags("./");
             const std::string got = "batch=" + std::string(_batch_dir.c_str()) +
                                     " gene diversity=" + std::to_string(_GENE_DIVERSITY_);
             read_global_flags("/nonexistent-folder-for-flags/");
             return got;
         },
         "batch=batch/ "},
        {"the run list",
         {{"vxl_run.txt", "{dir}\nuse_interf_settings\np.vxp\n0\n0\nend\n"},
          {"vxl_run.vxs", kSettings},
          {"p.vxp", kProject}},
         "vxl_run.txt",
         [](const TempDir& dir, const CapturedLog&) {
             const RunResult r = run_in(dir, "varncore35_final", "");
             return "status=" + std::to_string(r.status) + "\nout=" + r.out + "\nerr=" + r.err +
                    "\ndocument=" + std::to_string(fs::exists(dir.file("p.res/p.htm")));
         },
         "status=0"},
        {"the parameter file of the linkage test with inbreeding",
         {{"HapFreqPar.txt", "1 inbreeding\n0.0 carry\n2 starts\n0 compaction\n"
                             "30 iterations\n7 ignored\n1e-9 epsilon\n2 permutations\n"}},
         "HapFreqPar.txt",
         [](const TempDir&, const CapturedLog& log) {
             GenotypeSample s({{10, "A/A B/B"}, {10, "a/a b/b"}});
             settings run;
             run.MakeExactTestLD = 1;
             std::ostringstream out;
             seed_stream(-14);
             s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 1, 100, 50, 1e-3);
             std::string got;
             for (const std::string& line : log.lines()) {
                 if (line.find("HapFreqPar.txt") != std::string::npos) {
                     got += line + "\n";
                 }
             }
             return got;
         },
         "inbreeding=1,"},
    };
    // The readers of the files that a project names after EXTERN, in a run
    // (from the folder that stands for the folder of cleaned copies) and in
    // the keyword form. (The keyword form's reader of a Mantel matrix passes
    // over any character before a number, the mark included.)
    const std::pair<std::string, std::string> externals[] = {
        {"list.hap", "h1=ACGT"},
        {"m.dist", "distances= h1 h2: 0 / 3 0 /"},
        {"a.dat", "a:3[ h1x2 h2x1 ]"},
        {"x1.txt", "mantel= 0 / 12 0 / 40 28 0 /"}};
    for (const auto& [file, shows] : externals) {
        rows.push_back(
            {"the run's reader of an EXTERN file", kExternFiles, file,
             [](const TempDir& dir, const CapturedLog&) { return run_reader(dir, "p.vxp"); },
             shows});
        if (file != "x1.txt") {
            rows.push_back(
                {"the keyword form's reader of an EXTERN file", kExternFiles, file,
                 [](const TempDir&, const CapturedLog&) { return keyword_form("p.vxp"); }, shows});
        }
    }
    // The translator's inputs, each translated into a project; a Dravik
    // project file names its populations, whose files are named with a
    // prefix, and a file of the distance matrix between haplotypes.
    const std::vector<std::pair<std::string, std::string>> dravik = {
        {"in.txt", "2 title\npopA\npopB\n\n"},
        {"dist", "h1 h2 \n0\n1 0\n"},
        {"d_popA.pop", "3 first\nh1 2\nh2 1\n"},
        {"d_popB.pop", "2 second\nh2 2\n"}};
    const struct {
        const char* reader;
        const char* format;
        std::vector<std::pair<std::string, std::string>> files;
        std::string marked;
        std::string extra;
        std::string shows;
    } translations[] = {
        {"the GENEPOP reader",
         "Genepop",
         {{"in.txt", "title\nLoc1\nPOP\nsample_datum, 0102\n"}},
         "in.txt",
         "1\n",
         "Title=\"title\""},
        {"the PHYLIP reader",
         "Phylip",
         {{"in.txt", "2 4\nalpha     ACGT\nbeta      ACGA\n"}},
         "in.txt",
         "",
         "alpha 1 ACGT"},
        {"the MEGA reader",
         "Mega",
         {{"in.txt", "#mega\nTITLE: t\n\n#alpha ACGT\n#beta ACGA\n"}},
         "in.txt",
         "",
         "alpha 1 ACGT"},
        {"the BIOSYS reader",
         "Biosys",
         {{"in.txt", "Test data\nNOTU=2, NLOC=3, NALL=2, CRT;\n(3(1X,A7))\nLOCI00 LOCI01 LOCI02\n"
                     "\nSTEP DATA:\nDATYP=1,ALPHA\n(A7,3X,3(1X,A1,A1))\n   0pop1\n"
                     "ind1       AB AA BB\nind2       AA BB BA\nNEXT\n   1pop2\n"
                     "i3         BB AB AB\nNEXT\nEND;\n"}},
         "in.txt",
         "",
         "Title= \" Test data \""},
        {"the Dravik reader of its project file", "Dravik", dravik, "in.txt", "dist\nd_\n",
         "Title=\"2 title\""},
        {"the Dravik reader of a population file", "Dravik", dravik, "d_popA.pop", "dist\nd_\n",
         "SampleSize=3"},
    };
    for (const auto& t : translations) {
        const std::string format = t.format;
        const std::string extra = t.extra;
        rows.push_back({t.reader, t.files, t.marked,
                        [format, extra](const TempDir& dir, const CapturedLog&) {
                            return translation(dir, format, extra);
                        },
                        t.shows});
    }

    for (const MarkRow& row : rows) {
        SCOPED_TRACE(std::string(row.reader) + ", " + row.marked + " saved with the mark");
        const std::string without = read_row(row, false);
        EXPECT_NE(without.find(row.shows), std::string::npos) << without;
        EXPECT_EQ(read_row(row, true), without);
    }
}

TEST(ByteOrderMark, ARunOfAProjectAndSettingsSavedWithTheMarkComputesWhatTheyAskFor) {
    TempDir dir;
    write_file(dir.file("p.vxp"), kMark + kProject);
    write_file(dir.file("s.vxs"), kMark + kSettings);
    const RunResult r = run_in(dir, "varncore35_final", "p.vxp s.vxs");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string log = read_file(dir.file("p.res/Varnex_log.txt"));
    EXPECT_EQ(log.find("is no key"), std::string::npos) << log;
    EXPECT_EQ(log.find("missing required keywords"), std::string::npos) << log;
    const std::string document = read_file(dir.file("p.res/p.htm"));
    // Molecular diversity of the three gene copies: two pairs differ at one
    // site of ten and one pair at none, so the mean number of pairwise
    // differences is (1 + 1 + 0) / 3 = 0.666667.
    EXPECT_NE(document.find("Molecular diversity"), std::string::npos) << document;
    EXPECT_NE(document.find("0.666667"), std::string::npos) << document;
    // The settings copy is the user's file byte for byte, the mark included.
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kMark + kSettings);
}
