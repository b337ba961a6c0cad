// The two halves of a translation between data formats, which stand with the
// project object because they read the temporary project: the import half
// writes the temporary project from the input file (a foreign reader, or a
// cleaned copy of a project of the engine's own format), the export half
// reads it back as a project, prepares its data as for an analysis and hands
// what the writers read to the writer of the target format.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/work_files.h"
#include "project/project.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "translate/imp_exp.h"
#include "translate/imp_write.h"

namespace {

// The lines of the [[Mantel]] subsection that a copy turned into comments,
// counted from 1; none when `first` is 0.
struct MantelLines {
    int first = 0;
    int last = 0;
};

// Copies the cleaned project at `path` onto `os` line for line, the lines of
// its [[Mantel]] subsection (its header up to the next header of a section
// or subsection) each made a comment: the other formats hold no Mantel test,
// so the section has no place in a translation, and the copy keeps the
// project's line numbers for the messages of its reader. False when the
// file does not open or cannot be read.
bool copy_without_mantel(const char* path, std::ostream& os, MantelLines& mantel) {
    std::ifstream in = input_stream(path);
    if (!in.is_open()) {
        return false;
    }
    bool inside = false;
    int number = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++number;
        const my_string text(line.substr(0, find_comment_start(line.data(), line.size())).c_str());
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') {
            inside = is_header_line(text, "[MANTEL]");
        }
        if (inside) {
            mantel.first = mantel.first == 0 ? number : mantel.first;
            // The section ends at its last line that is not blank (the
            // cleaner's copy may end in blank lines of its own).
            mantel.last = first == std::string::npos ? mantel.last : number;
            os << "#";
        }
        os << line << "\n";
    }
    return !in.bad();
}

} // namespace

int imp_exp::run_reader() {
    switch (format) {
    case kGenepop:
        return read_gen_pop();
    case kPhylip:
        return read_phylip();
    case kMega:
        return read_mega();
    case kBiosys:
        return read_biosys();
    case kDravik:
        return read_dravik();
    case kVarnex:
        return read_varnex();
    default:
        return 0;
    }
}

int imp_exp::run_writer(const ExportParts& parts) {
    // The keyword form takes whole a name or allele that a run's reader cuts.
    if (const std::string why = imp_write::data_line_refusal(parts, format_name(format));
        !why.empty()) {
        imp_write::log_refusal(output_file_name, why.c_str());
        return 0;
    }
    switch (format) {
    case kGenepop:
        return write_gen_pop(parts);
    case kPhylip:
        return write_phylip(parts);
    case kMega:
        return write_mega(parts);
    case kBiosys:
        return write_biosys(parts);
    case kDravik:
        return write_dravik(parts);
    case kVarnex:
        return write_varnex();
    default:
        return 0;
    }
}

int imp_exp::import_data(int code, const char* input, const char* temporary,
                         std::ofstream* stream) {
    input_file_name = input;
    output_file_name = temporary;
    std::ostream& log = engine_log();
    log << "\tReading  " << input << " ..." << std::endl;
    out = stream;
    format = code;
    if (!named_file_is_there(input)) {
        log << "\t\tThe input file \"" << input << "\" cannot be opened." << std::endl;
        return 0;
    }
    if (code != kVarnex) {
        write_header();
    }
    // A project of the engine's own format names its external files from
    // its own folder; the foreign readers name theirs from the output's.
    if (code == kVarnex) {
        external_folder = input;
        external_folder.extract_path();
    } else {
        external_folder = output_folder;
    }
    has_external_folder = true;
    refusals_.clear();
    const int read = run_reader();
    if (stopped()) {
        // Nothing was refused: the driver says that the translation stopped.
        return 0;
    }
    if (read == 0) {
        for (const std::string& why : refusals_) {
            log << "\t\t" << why << std::endl;
        }
        log << "\t\tThe input file \"" << input << "\" could not be translated." << std::endl;
        return 0;
    }
    log << "\tdone." << std::endl;
    return 1;
}

int imp_exp::read_varnex() {
    if (out == nullptr) {
        return 0;
    }
    release_copies();
    // The cleaner writes its copies into the input project's result folder;
    // a folder made here for them goes again with them.
    my_string stem = input_file_name;
    stem.remove_extension();
    const std::filesystem::path result_dir((stem + ".res").c_str());
    if (create_new_folder(result_dir.c_str())) {
        copies_result_dir_ = result_dir.string();
    }

    // The input's own locus separator is the one turned into blanks.
    copies_ = std::make_unique<cleaner>();
    int copied = 0;
    if (copies_->execute(declared_locus_separator(input_file_name), input_file_name.c_str()) == 0) {
        engine_log() << "\nAn error has occurred while cleaning-up the project...\n"
                     << input_file_name << "\n"
                     << std::endl;
    } else {
        MantelLines mantel;
        copied = copy_without_mantel(copies_->get_clean_proj(), *out, mantel) ? 1 : 0;
        if (copied != 0 && mantel.first != 0) {
            engine_log() << "\t\tThe Mantel section of \"" << input_file_name << "\" (lines "
                         << mantel.first << " to " << mantel.last
                         << ") is left out: the other formats hold no Mantel test, and the data "
                            "of the samples are translated without it."
                         << std::endl;
        }
    }
    // The copies of the external files stay for the export half.
    if (copied == 0) {
        release_copies();
    }
    return copied;
}

void imp_exp::release_copies() {
    if (copies_ != nullptr) {
        copies_->rm_clean_files();
        copies_.reset();
    }
    if (!copies_result_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove(copies_result_dir_, ec); // only when empty
        copies_result_dir_.clear();
    }
}

imp_exp::imp_exp() = default;

imp_exp::~imp_exp() {
    release_copies();
}

int imp_exp::export_data(int code, const char* temporary, const char* output,
                         std::ofstream* stream) {
    input_file_name = temporary;
    output_file_name = output;
    out = stream;
    format = code;
    left_out_.clear();
    if (project == nullptr) {
        return 0;
    }
    Project& p = *project;
    std::ostream& log = engine_log();
    settings& run = p.run_settings;

    settings::set_input_file(input_file_name);
    // The result stream of the preparation: a held work file of the working
    // directory under a name that no file had, removed at the end.
    HeldWorkFile held_results("", kTranslationResultsSeries);
    const my_string results_name(held_results.path().c_str());
    std::fstream results;
    if (held_results.made()) {
        (void)open_append_file(results, results_name.c_str(), 0);
    }
    run.set_result_file(results_name.is_null() ? my_string(kTranslationResultsSeries.stem)
                                               : results_name);
    run.set_ofs(&results);

    int written = 0;
    // The text of a file that a project of the engine's own format names
    // after EXTERN is read from its cleaned copy, as a run reads it; the
    // messages name the file itself. A file that has no copy (it is not
    // there) is looked for under its own name.
    if (copies_ != nullptr) {
        const my_string copies_dir(copies_->get_copies_dir());
        p.set_copy_resolver([copies_dir](const my_string& name) {
            const my_string copy = clean_copy_path(copies_dir, name);
            return is_regular_file_path(copy.c_str()) ? copy : my_string();
        });
    }
    // The temporary project of another format holds its names and alleles
    // whole, for the writers' refusal to name the one that a run's reader
    // would cut; a project of the engine's own format is read as a run reads
    // it.
    p.samples->section_words_are_data = copies_ == nullptr;
    const int opened = has_external_folder ? p.open(external_folder) : p.open();
    p.samples->section_words_are_data = false;
    p.samples->keep_untyped_entries = true;
    if (opened != 0 && !stopped()) {
        // DNA as a run reads it, in capitals: every writer then gives 'a' and
        // 'A' as one base, as the run counts them.
        p.turn_dna_to_capitals();
    }
    if (stopped()) {
        written = 0; // the reading may have ended at the stop: nothing is prepared
    } else if (opened == 0) {
        log << "\t\tTranslator is unable to open the Varnex File" << std::endl;
    } else if (p.samples->verify_gene_copies() == 0) {
        // Gene copies of uneven length, haplotypes or individuals', which a
        // run refuses.
        written = 0;
    } else if (p.genotypic_data() != 0) {
        // The individuals' two pseudo-haplotypes, as the per-sample pass of
        // the AMOVA task leaves them, with the EM estimates switched off.
        const int task = run.TaskNumber;
        const int initial_conditions = run.InitialConditionsEM;
        const int replicates = run.NumBootstrapReplicatesEM;
        p.set_gametic_phase(0);
        run.TaskNumber = TASK_AMOVA_PERMUTATIONS;
        run.InitialConditionsEM = 0;
        run.NumBootstrapReplicatesEM = 0;
        const int possible = p.make_run_possible();
        if (possible != 0) {
            (void)p.samples->compute_stuff(run);
        }
        run.TaskNumber = task;
        run.InitialConditionsEM = initial_conditions;
        run.NumBootstrapReplicatesEM = replicates;
        written = possible;
    } else {
        written = p.make_run_possible();
        if (written != 0 && p.vectors_built == 0) {
            (void)p.build_all_vectors(p.allele_db);
            p.vectors_built = 1;
        }
    }
    if (stopped()) {
        // The driver says that the translation stopped.
        written = 0;
    } else if (written == 0) {
        log << "\t\tThe temporary project \"" << input_file_name
            << "\" was refused: nothing was written into \"" << output_file_name << "\"."
            << std::endl;
    } else {
        ExportParts parts;
        parts.title = p.title();
        parts.genotypic = p.genotypic_data();
        parts.locus_separator = p.locus_separator();
        parts.missing = p.missing_data();
        parts.data_type = p.data_type();
        parts.samples = p.samples;
        parts.alleles = &p.allele_db;
        parts.matrix = &p.dist_mat;
        parts.structure = p.get_struct();
        parts.run = run_;
        written = run_writer(parts);
        if (stopped()) {
            written = 0; // a stopped run replaces no output
        }
        if (written != 0) {
            log << "    Writing  " << output_file_name << "... done." << std::endl;
        }
    }
    p.samples->keep_untyped_entries = false;
    run.set_ofs(nullptr);
    results.close();
    p.clean();
    p.set_copy_resolver(nullptr);
    held_results.remove();
    release_copies();
    return written;
}
