// imp_exp: the translator between the engine's project format and the GENEPOP,
// PHYLIP, MEGA, BIOSYS and Dravik formats. It holds the file names, the stream
// of the temporary project and one reader per foreign format; it owns neither
// the stream nor the project. The two halves that drive a whole translation
// (import_data, export_data, and the copies of the engine's own format) stand
// with the project object (src/project/project_translate.cpp), since they read
// the temporary project; the writers get what they read of it as ExportParts.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/datatype.h"

class Project;
class cleaner;
class Samples;
class settings;
class TAlleleDB;
class DistMat;
class Structure;

// What the writers read of the project prepared by the export half: not
// owned, valid while the export runs.
struct ExportParts {
    my_string title;
    int genotypic = 0;        // the profile's GenotypicData
    char locus_separator = 0; // the profile's locus separator, 0 for NONE
    char missing = '?';       // the profile's missing-data character
    // The profile's data type.
    TDataType data_type = _DataTypeDefault;
    Samples* samples = nullptr;
    const TAlleleDB* alleles = nullptr;
    DistMat* matrix = nullptr;
    Structure* structure = nullptr; // null when the project has none
    const settings* run = nullptr;  // the run's settings, whose stop ends the writing; may be null

    // Whether a character of the data is the missing-data character, compared
    // as a run compares the data: a DNA site in capitals, so that 'n' and 'N'
    // are one state there.
    bool is_missing(char c) const { return is_missing_data_char(data_type, c, missing); }
};

class imp_exp {
  public:
    // Format codes of the run list's format names.
    static constexpr int kGenepop = 1;
    static constexpr int kPhylip = 2;
    static constexpr int kMega = 3;
    static constexpr int kBiosys = 4;
    static constexpr int kDravik = 5;
    static constexpr int kVarnex = 7;
    // What no format name of a run list gives.
    static constexpr int kUnknownFormat = 0;
    // The code of a format named as a run list names it ("Genepop", "Phylip",
    // "Mega", "Biosys", "Dravik", "Varnex"), kUnknownFormat for another name;
    // and the name of a code ("" for an unknown one).
    static int format_code(const char* name);
    static const char* format_name(int code);

    imp_exp();
    imp_exp(const imp_exp&) = delete;
    imp_exp& operator=(const imp_exp&) = delete;
    // Removes the cleaned copies that are still there (release_copies).
    ~imp_exp();

    void set_project(Project* p) { project = p; }
    // The settings of the run (not owned; null: never stopped). Once the run
    // is to stop (its is_stop(): its stop flag, or a caught SIGINT, SIGTERM
    // or SIGHUP), the readers and writers end at their next line, sample or
    // gene copy, and import_data and export_data give 0 without noting a
    // refusal: nothing is translated.
    void set_run_settings(const settings* run) { run_ = run; }
    // True once the run of the translation is to stop.
    [[nodiscard]] bool stopped() const;
    void set_genotypic_data(int flag) { genepop_genotypic = flag; }
    // The two extra run-list lines of a Dravik source: the distance-matrix
    // file, then the text put before each population identifier.
    void set_auxiliary_files(const my_string& matrix_file, const my_string& pop_prefix) {
        dravik_matrix_file = matrix_file;
        dravik_pop_prefix = pop_prefix;
    }
    void set_export_dir(const char* dir) { export_dir = dir; }
    // The folder of the translation's output file, ending in a separator
    // (empty: the working directory). The Dravik reader names the matrix
    // file relative to it, so that a translated project finds its external
    // file from its own folder.
    void set_output_folder(const my_string& folder) { output_folder = folder; }
    // Names the foreign input, the temporary project and its stream for the
    // readers, and the format being read. Names are taken whole.
    void set_import_files(int code, const char* input, const char* temporary, std::ostream* stream);

    // A file that a translation reads besides its input, and what it is to
    // the translation (in the words of the log: "a file that the input
    // project names after EXTERN", say).
    struct SourceFile {
        std::string path;
        std::string what;
    };
    // The files that a translation from the source format `code` reads
    // besides the input, under each name under which it may read them: the
    // files that a project of the engine's own format names after EXTERN
    // (from its folder); the distance-matrix file and the population files
    // of a Dravik source (as named and under the export directory: set the
    // auxiliary files and the export directory first). Gathered before the
    // translation, without a report: what the input does not yet give (an
    // input that does not open) is left out, and its reader says why.
    [[nodiscard]] std::vector<SourceFile> source_files(int code, const char* input) const;
    // The files that the lines of a project name after EXTERN (its haplotype
    // list, matrix, sample data or structure), as the readers read them: from
    // `folder`, or as given when absolute; a name in a comment is none.
    static std::vector<std::string> external_files(const std::vector<std::string>& lines,
                                                   const my_string& folder);

    // Both return 1 after a translation and 0 when none was made.
    [[nodiscard]] int import_data(int format, const char* input, const char* project,
                                  std::ofstream* out);
    [[nodiscard]] int export_data(int format, const char* project, const char* output,
                                  std::ofstream* out);

    // The comment lines that open a temporary project: the time of the
    // translation, the input file and the label of the format being read.
    void write_header();

    // Readers: each reads `input_file_name` and writes the temporary project
    // to `out`. 1 when the input was read, 0 when it could not be opened or
    // was refused; problems are written into the project as comment lines,
    // and each reason for a refusal is kept (refusals()) for the log.
    [[nodiscard]] int read_gen_pop();
    [[nodiscard]] int read_phylip();
    [[nodiscard]] int read_mega();
    [[nodiscard]] int read_biosys();
    [[nodiscard]] int read_dravik();

    // The engine's own format: read_varnex copies the cleaned input project
    // onto `out`, write_varnex copies the temporary project onto `out`. The
    // cleaned copies of the files that the input project names after EXTERN,
    // which read_varnex makes as a run makes them (carriage returns, tabs and
    // the locus separator as blanks, comments left out), stay for the export
    // half, which reads those files from them as a run does, until
    // release_copies: export_data releases them when it ends.
    [[nodiscard]] int read_varnex();
    [[nodiscard]] int write_varnex();
    // Removes the cleaned copies that read_varnex made, their folder, and the
    // input project's result folder when read_varnex made it and it is left
    // empty.
    void release_copies();

    // Writers: each writes the prepared project to `out`. 1 when written,
    // 0 when the target format cannot hold the data (the log says why; the
    // caller then leaves the output file as it was).
    [[nodiscard]] int write_gen_pop(const ExportParts& parts);
    [[nodiscard]] int write_phylip(const ExportParts& parts);
    [[nodiscard]] int write_mega(const ExportParts& parts);
    [[nodiscard]] int write_biosys(const ExportParts& parts);
    // Also writes the population files and the distance-matrix file into
    // the working directory, under names made safe by imp_text::file_name_part,
    // as work files: never over a user's file or a file the translation reads.
    [[nodiscard]] int write_dravik(const ExportParts& parts);

    // The layout that a BIOSYS format line gives to one record: the name
    // width and blank columns of its first line, and per line of the record
    // the number of loci (or genotype items), the columns skipped before
    // each, the widths of the two alleles and of the count or frequency.
    struct BiosysLayout {
        int name_width = 0;
        int blanks = 0;
        std::vector<int> loci;
        std::vector<int> skips;
        std::vector<int> width1;
        std::vector<int> width2;
        std::vector<int> width3;
        int lines() const { return static_cast<int>(loci.size()); }
    };
    // Parse the format line of BIOSYS data type 1, 2 or 3 into the layout:
    // 1 when it was read, 0 after a format error (the layout is then empty).
    [[nodiscard]] static int read_format1(BiosysLayout& layout, const std::string& format_line);
    [[nodiscard]] static int read_format2(BiosysLayout& layout, const std::string& format_line);
    [[nodiscard]] static int read_format3(BiosysLayout& layout, const std::string& format_line);

    // The reasons for which the running reader refused its input, in the
    // words of the log: what the input lacks or holds, and what to change.
    const std::vector<std::string>& refusals() const { return refusals_; }
    // What the file that the export half wrote leaves out of the project,
    // since its format cannot hold it beside the rest (a haplotype and its
    // gene copies, with why), each a line of the log: for standard error
    // once the file is written.
    const std::vector<std::string>& left_out() const { return left_out_; }

    // Copies the lines of the file at `path` onto `os`, each with a line end;
    // false when the file does not open or cannot be read.
    static bool copy_lines(const char* path, std::ostream& os);
    // The lines of a text file, line ends cut; false when it does not open,
    // false with the reason in `why` when it is no regular file or holds a
    // line longer than MAX_SOURCE_LINE, and false after the ERROR report
    // that names it when it cannot be read; `lines` is then empty.
    static bool read_text_lines(const char* path, std::vector<std::string>& lines,
                                std::string& why);

    // True when the text holds only spaces and tabs (an empty text included).
    static bool is_line_blank(const std::string& text);
    // The same; a text that is not blank also loses its trailing spaces and tabs.
    static bool is_line_blank_rm(std::string& text);

  private:
    // The distance-matrix file and the population files that the Dravik
    // reader looks up for the project file of `lines`, under each name.
    std::vector<SourceFile> dravik_files(const std::vector<std::string>& lines) const;
    // The reader of the running format; 0 for a code without one.
    [[nodiscard]] int run_reader();
    // The writer of the running format; 0 for a code without one.
    [[nodiscard]] int run_writer(const ExportParts& parts);
    // The foreign input, read whole as lines; false as read_text_lines says
    // (it does not open, is no regular file, holds too long a line, or
    // cannot be read: a refusal for that reason).
    bool read_input_lines(std::vector<std::string>& lines);
    // Refuses the input for the reason given: a comment line of the
    // temporary project, and a line of the log when the import fails.
    void refuse(const std::string& why);
    // The same reason for the log only, where the reader writes its own
    // comment into the temporary project.
    void note_refusal(const std::string& why) { refusals_.push_back(why); }
    // Notes what the file being written leaves out (left_out), with a line of the log.
    void leave_out(const std::string& what);

    void write_biosys_records(const std::vector<std::string>& lines, std::size_t& next,
                              const BiosysLayout& layout, int populations, int& result);
    void write_biosys_counts(const std::vector<std::string>& lines, std::size_t& next,
                             const BiosysLayout& layout, int data_type, int populations,
                             int nb_loci, int& result);

    my_string input_file_name;   // the file the running half reads
    my_string export_dir;        // the engine directory, ending in a separator
    my_string output_file_name;  // the file the running half writes
    std::ostream* out = nullptr; // not owned: stream of output_file_name
    int format = 0;              // format code of the running half
    Project* project = nullptr;  // not owned: the project of the export half
    my_string dravik_pop_prefix;
    my_string dravik_matrix_file;
    int genepop_genotypic = 0;
    my_string output_folder; // the folder of the translation's output file
    // The folder from which the external file names of the temporary project
    // are read: the input project's folder for the engine's own format, the
    // output folder for a foreign format (whose readers name their external
    // files relative to it); empty: the temporary project's own folder.
    my_string external_folder;
    bool has_external_folder = false;
    std::vector<std::string> refusals_; // of the running reader
    std::vector<std::string> left_out_; // of the file of the running writer
    // The cleaned copies of a project of the engine's own format (owned),
    // while they stand; and the result folder made for them (empty: none).
    std::unique_ptr<cleaner> copies_;
    std::string copies_result_dir_;
    const settings* run_ = nullptr; // not owned: whose stop ends the translation
};
