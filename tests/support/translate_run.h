// Translations through the engine program's run list, as a user runs them,
// and the project of haplotype counts in groups that the Dravik format
// holds, shared by the translation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

// Writes the run list of `lines` (from the engine directory on) into `dir`
// and runs the engine there.
inline RunResult run_list_in(const TempDir& dir, const std::string& lines) {
    write_file(dir.file("vxl_run.txt"), lines);
    return run_in(dir, "varncore35_first", "");
}

// Runs one translation in `dir`, which is the engine directory too; extra
// run-list lines follow the file names.
inline RunResult translate(const TempDir& dir, const std::string& from, const std::string& to,
                           const std::string& input, const std::string& output,
                           const std::string& extra = "") {
    return run_list_in(dir, dir.path().string() + "/\ntranslate\n" + from + "\n" + to + "\n" +
                                dir.file(input) + "\n" + dir.file(output) + "\n" + extra);
}

// Runs a translation that must succeed; a failure shows the log.
inline ::testing::AssertionResult translated(const TempDir& dir, const std::string& from,
                                             const std::string& to, const std::string& input,
                                             const std::string& output,
                                             const std::string& extra = "") {
    const RunResult r = translate(dir, from, to, input, output, extra);
    if (r.status == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << from << " -> " << to << ": status " << r.status << "\n"
                                         << r.err << read_file(dir.file("Varnex_log.txt"));
}

// A project of one sample "s" of DNA haplotypes, the sample data given as
// the text that follows "SampleData=" (braced lines, or EXTERN and a name).
inline std::string one_sample_dna_project(const std::string& title, int size,
                                          const std::string& sample_data) {
    return "[Profile]\n"
           "    Title=\"" +
           title +
           "\"\n"
           "    NbSamples=1\n"
           "    DataType=DNA\n"
           "    GenotypicData=0\n"
           "    LocusSeparator=NONE\n"
           "[Data]\n"
           "    [[Samples]]\n"
           "        SampleName=\"s\"\n"
           "        SampleSize=" +
           std::to_string(size) + "\n        SampleData=" + sample_data;
}

// Haplotype counts of three samples in two groups with a distance matrix
// between the haplotypes, laid out as the user's guide shows them (the brace
// that closes the matrix data indented); the first sample's name and the
// matrix name as given.
inline std::string frequency_project(const std::string& first_sample,
                                     const std::string& matrix_name, bool with_structure = true) {
    std::string text = "[Profile]\n"
                       "    Title=\"Haplotype counts in two groups\"\n"
                       "    NbSamples=3\n"
                       "    DataType=FREQUENCY\n"
                       "    GenotypicData=0\n"
                       "    LocusSeparator=NONE\n"
                       "[Data]\n"
                       "    [[DistanceMatrix]]\n"
                       "        MatrixName=\"" +
                       matrix_name +
                       "\"\n"
                       "        MatrixSize=3\n"
                       "        LabelPosition=LINE\n"
                       "        MatrixData={\n"
                       "            h1 h2 h3\n"
                       "            0\n"
                       "            1 0\n"
                       "            2 3 0\n"
                       "        }\n"
                       "    [[Samples]]\n"
                       "        SampleName=\"" +
                       first_sample +
                       "\"\n"
                       "        SampleSize=5\n"
                       "        SampleData={\n"
                       "            h1 3\n"
                       "            h2 2\n"
                       "        }\n"
                       "        SampleName=\"Bay\"\n"
                       "        SampleSize=2\n"
                       "        SampleData={\n"
                       "            h2 2\n"
                       "        }\n"
                       "        SampleName=\"South\"\n"
                       "        SampleSize=4\n"
                       "        SampleData={\n"
                       "            h1 1\n"
                       "            h3 3\n"
                       "        }\n";
    if (with_structure) {
        text += "    [[Structure]]\n"
                "        StructureName=\"Two coasts\"\n"
                "        NbGroups=2\n"
                "        Group={\n"
                "            \"" +
                first_sample +
                "\"\n"
                "            \"Bay\"\n"
                "        }\n"
                "        Group={\n"
                "            \"South\"\n"
                "        }\n";
    }
    return text;
}
