// The run of one project: the cleaned copy, the result document with its
// frames, tree menu and banners, the reading, the check of the tasks, the
// pass over pooled groups, the pass over the samples, the scan for loci
// under selection, and the closing banners with the run's computing time.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "differentiation/diffpop.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "foundation/side_files.h"
#include "foundation/stop_signals.h"
#include "foundation/work_files.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/proj_prep.h"
#include "runenv/references.h"
#include "runenv/sumstat.h"
#include "runenv/xml.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kRunPlace = "Project::run()";
// A continued document is recognised by the last bytes of its ending.
constexpr std::uintmax_t kEndingBytes = 4096;
// Names of the pages: the result document's name less its extension and dot.
constexpr int kExtensionLength = 4;

const std::string kRunRule(68, '/');
const std::string kPassRule(78, '=');
const std::string kLogRule(72, '-');

constexpr const char* kDataTypeWords[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};

// The analyses between samples of a pass: AMOVA, pairwise FST, the Mantel
// test and the exact test of differentiation.
bool between_sample_tasks(const settings& run) {
    return run.has_task(TASK_AMOVA) || run.has_task(TASK_PAIRWISE_FST) ||
           run.has_task(TASK_MANTEL) || run.has_task(TASK_EXACT_DIFFERENTIATION);
}

// The local time as the banners show it, "dd/mm/yy at hh:mm:ss".
my_string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    char text[80] = "";
    if (localtime_r(&now, &parts) == nullptr ||
        std::strftime(text, sizeof text, "%d/%m/%y at %H:%M:%S", &parts) == 0) {
        text[0] = '\0';
    }
    return my_string(text);
}

my_string without_last(const my_string& text, int n) {
    my_string cut;
    for (int i = 0; i + n < text.length(); ++i) {
        cut += text[i];
    }
    return cut;
}

// What a project file declares of itself in its profile, read before the
// file is cleaned: its title and its locus separator, by the rules of the
// project reader (the last line that gives a keyword holds; no report). A
// separator value that the reader refuses gives no separator to clean (0):
// the cleaner then leaves that LocusSeparator line as written, so that the
// reader's warning reaches the log, and the reader takes its default.
struct DeclaredProfile {
    my_string title;
    char separator = _LocusSeparatorDefault;
};

DeclaredProfile declared_profile(const my_string& path) {
    DeclaredProfile declared;
    std::ifstream in = input_stream(path.c_str()); // a text file: no byte order mark
    std::string raw;
    // A line longer than the cleaner reads ends the look (the cleaner
    // refuses the file there).
    while (read_bounded_line(in, raw, MAX_SOURCE_LINE) == BoundedLine::LINE) {
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        my_string text(raw.c_str());
        clearLineAfterPoundSign(text);
        if (!text.contains('=')) {
            continue;
        }
        const my_string name = keyword_name(text);
        my_string value;
        if (name.contains("TITLE")) {
            declared.title = quoted_value(text, value) == QuotedValue::QUOTED ? value : my_string();
        } else if (name.contains("LOCUSSEPARATOR")) {
            my_string upper = text.extract_after('=');
            upper.to_upper();
            if (char named = 0; locus_separator_word(upper, named)) {
                declared.separator = named;
                continue;
            }
            (void)quoted_value(text, value);
            const bool written = value.length() > 0;
            value.remove_blanks();
            if (value.length() == 1) {
                declared.separator = value[0];
            } else if (value.length() == 0 && written) {
                declared.separator = _LocusSeparatorDefault; // a quoted blank: the blank
            } else {
                declared.separator = LOCUS_SEPARATOR_NONE; // refused by the reader
            }
        }
    }
    return declared;
}

// The offset just after the first of the `closing` tags when the file ends
// with these tags in order, with nothing but blanks and line ends between
// and after them, as this engine ends its documents; -1 when it does not, or
// when the name is not a plain file.
std::int64_t continuation_offset(const my_string& path, const std::vector<std::string>& closing) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path.c_str(), ec))) {
        return -1;
    }
    const std::uintmax_t size = std::filesystem::file_size(path.c_str(), ec);
    if (ec) {
        return -1;
    }
    const std::uintmax_t start = size > kEndingBytes ? size - kEndingBytes : 0;
    std::ifstream in = input_stream(path.c_str(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start));
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    // A document whose reading fails is not known to end as it should.
    if (in.bad()) {
        return -1;
    }
    tail.resize(static_cast<std::size_t>(in.gcount()));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t end = tail.size();
    for (std::size_t k = closing.size(); k-- > 0;) {
        while (end > 0 && blank(tail[end - 1])) {
            --end;
        }
        const std::string& tag = closing[k];
        if (end < tag.size() || tail.compare(end - tag.size(), tag.size(), tag) != 0) {
            return -1;
        }
        if (k > 0) {
            end -= tag.size();
        }
    }
    return static_cast<std::int64_t>(start + end);
}

// The closing tags of a result document, as its footer writes them.
std::vector<std::string> closing_tags(bool xml) {
    if (xml) {
        const auto tag = [](const TXmlTag& t) { return "</" + std::string(t.name.c_str()) + ">"; };
        return {tag(VxlXmlTags::dataTag), tag(VxlXmlTags::rootTag)};
    }
    return {"</PRE>", "</body>", "</html>"};
}

void report_unwritten_page(const my_string& path) {
    E.report(WARNING, kRunPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("cannot write the tree-menu data ") + path);
}

// Copies the first `bytes` bytes of the file at `from` into the empty work
// file at `to`; false when either cannot be read or written whole.
bool copy_start(const my_string& from, const std::string& to, std::uintmax_t bytes) {
    std::ifstream in = input_stream(from.c_str(), std::ios::binary);
    std::ofstream out;
    if (!in.is_open() ||
        open_append_file(out, to.c_str(), std::ios::out | std::ios::binary) != AppendOpen::OPENED) {
        return false;
    }
    std::vector<char> buffer(65536);
    while (bytes > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, buffer.size()));
        in.read(buffer.data(), static_cast<std::streamsize>(want));
        if (static_cast<std::size_t>(in.gcount()) != want) {
            return false;
        }
        out.write(buffer.data(), static_cast<std::streamsize>(want));
        bytes -= want;
    }
    out.close();
    return !out.fail();
}

// The project's samples and structure replaced by pooled groups for the
// pass over groups, and put back when the pass ends, however it ends.
class PooledGroups {
  public:
    explicit PooledGroups(Project& project)
        : project_(project), kept_samples_(project.samples), kept_structure_(project.structure),
          pooled_(std::make_unique<Samples>()), flat_(std::make_unique<Structure>()) {}
    PooledGroups(const PooledGroups&) = delete;
    PooledGroups& operator=(const PooledGroups&) = delete;
    ~PooledGroups() { put_back(); }

    void put_in() {
        project_.samples = pooled_.get();
        project_.structure = flat_.get();
        project_.unpooled_samples = kept_samples_;
    }
    void put_back() {
        project_.samples = kept_samples_;
        project_.structure = kept_structure_;
        project_.unpooled_samples = nullptr;
        if (project_.run_settings.current_samples == pooled_.get()) {
            project_.run_settings.current_samples = kept_samples_;
        }
    }

    Samples& kept_samples() { return *kept_samples_; }
    Structure& kept_structure() { return *kept_structure_; }
    Samples& pooled() { return *pooled_; }
    Structure& flat() { return *flat_; }

  private:
    Project& project_;
    Samples* kept_samples_;     // not owned: the project's
    Structure* kept_structure_; // not owned: the project's
    std::unique_ptr<Samples> pooled_;
    std::unique_ptr<Structure> flat_;
};

// The project's haplotype list and distance matrix as the pass over groups
// finds them, put back when the pass ends, however it ends: the definitions
// that the conversion of the pooled groups made are deleted and every count
// is put back, and the matrix computed and labelled for the groups gives way
// to the one before, so that the pass over the samples finds the list and
// the matrix as it does without a pass over groups.
class KeptHaplotypeList {
  public:
    explicit KeptHaplotypeList(Project& project)
        : list_(project.haplo_list), matrix_(project.dist_mat), counts_(list_.total_counts()) {
        kept_matrix_ = matrix_;
    }
    KeptHaplotypeList(const KeptHaplotypeList&) = delete;
    KeptHaplotypeList& operator=(const KeptHaplotypeList&) = delete;
    ~KeptHaplotypeList() {
        list_.keep_first(static_cast<int>(counts_.size()));
        list_.set_total_counts(counts_);
        matrix_ = kept_matrix_;
    }

  private:
    Haplo_DB& list_;                   // not owned: the project's
    DistMat& matrix_;                  // not owned: the project's
    std::vector<std::int64_t> counts_; // the total count of each definition
    DistMat kept_matrix_;
};

// Adds a folder without a link of its own to the tree menu.
void add_menu_folder(const settings& run, int level, const char* name) {
    std::ofstream js;
    if (!open_append_file_or_warn(js, run.get_js_file().c_str(), kRunPlace)) {
        return;
    }
    TJSOut(js).aux(level, name, "");
    js.close();
    if (js.fail()) {
        report_unwritten_page(run.get_js_file());
    }
}

void write_pass_banner(std::ostream& doc, const char* title) {
    doc << "\n" << kPassRule << "\n== " << title << "\n" << kPassRule << "\n";
}

// The phase files and the side files that the run writes into its work
// folders: removed however the run ends, a failure that unwinds it
// included, unless they were put in place when its result document took its
// name.
class RunFilesAside {
  public:
    RunFilesAside(settings& run, const my_string& result_folder)
        : run_(run), side_files_(result_folder.c_str()) {
        run.set_side_files(&side_files_);
    }
    RunFilesAside(const RunFilesAside&) = delete;
    RunFilesAside& operator=(const RunFilesAside&) = delete;
    ~RunFilesAside() {
        run_.set_side_files(nullptr);
        discard_phase_files(run_);
    }

    // Puts them under their names, once the result document stands.
    void place() {
        place_phase_files(run_);
        side_files_.place();
    }

  private:
    settings& run_;
    SideFiles side_files_; // removed, when not placed, once the settings forget it
};

} // namespace

// The result document of one run and its tree-menu data, both written under
// work names beside their final names (RunWorkFile) and put in place by
// finish() when the run ends as it should: a stopped run, or a document that
// could not be written whole, leaves the earlier document and menu as they
// were. It owns the document's stream, which the run settings and the error
// reporter see while it is open.
class ResultDocument {
  public:
    explicit ResultDocument(settings& run) : run_(run) {}
    ResultDocument(const ResultDocument&) = delete;
    ResultDocument& operator=(const ResultDocument&) = delete;
    ~ResultDocument() { detach(); }

    // A new document, to replace whatever stands under `path` (a link there
    // is replaced, never followed).
    bool open_new(const my_string& path) {
        // A folder, a device, a pipe or a socket under the name is left as
        // it is: no document is written.
        std::error_code ec;
        const std::filesystem::file_status there =
            std::filesystem::symlink_status(path.c_str(), ec);
        if (std::filesystem::exists(there) && !std::filesystem::is_regular_file(there) &&
            !std::filesystem::is_symlink(there)) {
            return false;
        }
        work_ = std::make_unique<RunWorkFile>(path.c_str());
        return work_->made() && open_work(0);
    }
    // The earlier document at `path`, continued just after its closing
    // data element (XML) or preformatted block (HTML): the work copy starts
    // with the earlier document up to there. Empty when it is open; else,
    // with the file untouched, the words of why it is not: it is no regular
    // file, it does not end as this engine ends its documents, or it cannot
    // be opened to add to it (its rights forbid writing it, as a umask that
    // takes the owner's write right makes them) or copied.
    std::string open_continued(const my_string& path, bool xml) {
        constexpr const char* kNoFile = " is a link, a folder or something else that is no "
                                        "regular file";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path.c_str(), ec))) {
            return kNoFile;
        }
        const std::int64_t offset = continuation_offset(path, closing_tags(xml));
        if (offset < 0) {
            return " does not end as this engine ends its documents";
        }
        // A document that its rights keep from being added to is not
        // continued under another name either.
        {
            std::ofstream probe;
            const AppendOpen opened = open_append_file(probe, path.c_str());
            const int error = errno;
            if (opened != AppendOpen::OPENED) {
                return opened == AppendOpen::NOT_A_FILE
                           ? std::string(kNoFile)
                           : " cannot be opened to add to it (" +
                                 std::string(std::strerror(error)) + ")";
            }
        }
        work_ = std::make_unique<RunWorkFile>(path.c_str());
        const auto kept = static_cast<std::uintmax_t>(offset);
        if (!work_->made() || !copy_start(path, work_->path(), kept) || !open_work(kept)) {
            const int error = errno;
            work_->discard();
            return " cannot be copied under a work name beside it to add to it (" +
                   std::string(std::strerror(error)) + ")";
        }
        return "";
    }

    // The tree-menu data at `path` under a work name: empty, or, when
    // `continued`, a copy of the earlier menu. The work name, or an empty
    // text when none could be made.
    std::string open_menu(const my_string& path, bool continued) {
        menu_ = std::make_unique<RunWorkFile>(path.c_str());
        std::error_code ec;
        const std::uintmax_t size =
            continued ? std::filesystem::file_size(path.c_str(), ec) : std::uintmax_t{0};
        if (!menu_->made() || ec || (continued && !copy_start(path, menu_->path(), size))) {
            menu_->discard();
            return "";
        }
        return menu_->path();
    }

    // Puts the document and its menu under their final names when `keep`
    // and the document was closed whole; else removes their work files. True
    // when the document now stands under its final name.
    bool finish(bool keep) {
        detach();
        const bool whole = keep && stream_ != nullptr && !stream_->is_open() && !stream_->fail();
        const bool placed = whole && work_->commit();
        if (whole && !placed) {
            E.report(ERROR, kRunPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string("cannot write the result document ") + work_->final_path().c_str());
        }
        if (!placed) {
            if (work_ != nullptr) {
                work_->discard();
            }
            if (menu_ != nullptr) {
                menu_->discard();
            }
            return false;
        }
        if (menu_ != nullptr && menu_->path().size() > 0 && !menu_->commit()) {
            report_unwritten_page(menu_->final_path().c_str());
        }
        return true;
    }

  private:
    bool open_work(std::uintmax_t kept) {
        stream_ = std::make_unique<std::fstream>();
        if (open_append_file(*stream_, work_->path().c_str(), kept) != AppendOpen::OPENED) {
            return false;
        }
        run_.set_ofs(stream_.get());
        E.set_result_file(stream_.get());
        return true;
    }
    void detach() {
        if (stream_ == nullptr) {
            return;
        }
        if (run_.ofs() == stream_.get()) {
            run_.set_ofs(nullptr);
        }
        if (E.get_result_file() == stream_.get()) {
            E.set_result_file(nullptr);
        }
    }

    settings& run_;
    std::unique_ptr<RunWorkFile> work_;    // owned: the document's work file
    std::unique_ptr<RunWorkFile> menu_;    // owned: the menu's work file, or null
    std::unique_ptr<std::fstream> stream_; // owned: the document's stream
};

namespace {

// Says in the log that the run was stopped before its result document
// `result_file` took its name, which `existed` or not before the run.
void say_run_stopped(std::ostream& log, const my_string& result_file, bool existed) {
    log << "The run was stopped";
    if (const int signal = caught_stop_signal(); signal != 0) {
        log << " by signal " << signal << " (" << stop_signal_name(signal) << ")";
    }
    log << ": its result document was not put in place, and " << result_file
        << (existed ? " was left as it was, with its tree menu" : " was not written")
        << "; every other file of the result folder but this log was left as it was" << std::endl;
}

} // namespace

char declared_locus_separator(const my_string& path) {
    return declared_profile(path).separator;
}

int Project::run() {
    xmlOutput = run_settings.XMLOutput != 0;
    std::ostream& log = engine_log();
    document_placed = false;
    batch_lines_added = true;
    if (runnable == 0) {
        log << "\n No valid project is opened...." << std::endl;
        return 0;
    }
    // The project path as the run list names it; the cleaned copy's path
    // travels as a parameter and never replaces it in the settings.
    const my_string project_path(settings::get_input_file());
    if (!is_regular_file_path(project_path.c_str()) ||
        !input_stream(project_path.c_str()).is_open()) {
        E.report(ERROR, kRunPlace, MessageCode::UNABLE_TO_OPEN_PROJECT_FILE, project_path);
        return 0;
    }
    // The cleaner turns the locus separator that this project declares into
    // blanks, whatever the project before it declared.
    const DeclaredProfile declared = declared_profile(project_path);
    cleaner copies;
    if (copies.execute(declared.separator, project_path.c_str()) == 0) {
        // The project is never read uncleaned: the run ends here.
        log << "\nAn error has occurred while cleaning-up the project...\n" << std::endl;
        copies.rm_clean_files();
        return 0;
    }
    const my_string cleaned_path(copies.get_clean_proj());
    // The readers of the sections read external files from their cleaned
    // copies, which lie in the cleaner's folder of copies.
    run_settings.set_project_dir(my_string(copies.get_copies_dir()));
    my_string stem = project_path;
    stem.remove_extension();
    const my_string result_folder = stem + ".res/";
    my_string name = stem;
    name.rm_path();
    const my_string result_file = result_folder + name + (xmlOutput ? ".xml" : ".htm");
    run_settings.set_result_folder(result_folder);
    run_settings.set_ld_histogram_file(result_folder + "ld_dis.xl");
    run_settings.set_result_file(result_file);
    link_profile();
    start_clock = get_sys_clock();

    std::error_code ec;
    const bool existed =
        std::filesystem::exists(std::filesystem::symlink_status(result_file.c_str(), ec));
    ResultDocument document(run_settings);
    RunFilesAside run_files(run_settings, result_folder);
    const bool continued = run_settings.append_results != 0 && existed;
    if (const std::string why = continued ? document.open_continued(result_file, xmlOutput) : "";
        !why.empty()) {
        if (run_settings.is_stop() != 0) {
            say_run_stopped(log, result_file, existed);
        } else {
            E.report(ERROR, kRunPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string("the result document ") + result_file + why.c_str() +
                         ", so this run cannot be added to it; it was left as it was");
        }
        copies.rm_clean_files();
        return 0;
    }
    if (!continued && !document.open_new(result_file)) {
        // A stop that ended the wait for the lock of the result folder's
        // register made no work page: the run is stopped, not failed.
        if (run_settings.is_stop() != 0) {
            say_run_stopped(log, result_file, existed);
        } else {
            E.report(ERROR, kRunPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string("cannot write the result document ") + result_file);
        }
        copies.rm_clean_files();
        return 0;
    }
    vectors_built = 0;
    phenotypes_converted = 0;
    ++run_number;
    const int result = run_opened(cleaned_path, declared.title, continued, copies, document);
    copies.rm_clean_files();
    // The pages take their final names only now, and the phase files, the
    // side files and the project's batch lines with them: a stopped run
    // leaves the earlier document, its tree menu, its frames and every other
    // file of the result folder as they were, and adds no batch line. The
    // batch files are held first, so that a stop while the run waits for one
    // that another run holds is the stop of a project not complete. The
    // stop is read here once: a run whose document took its name is
    // complete, and a stop that comes later ends the run list after it.
    ProjectBatchFiles batch_files([this] { return run_settings.is_stop() != 0; });
    const bool stopped = run_settings.is_stop() != 0;
    const bool placed = document.finish(!stopped);
    document_placed = placed;
    if (placed) {
        batch_lines_added = batch_files.add();
        run_files.place();
    }
    const my_string pages_stem = without_last(result_file, kExtensionLength);
    run_settings.set_js_file(pages_stem + ".js");
    if (placed) {
        if (run_settings.append_results == 0) {
            (void)MY_DeleteFile((pages_stem + "_tree.htm").c_str());
        }
        New_print_html_frames_output(false);
        return result;
    }
    if (stopped) {
        say_run_stopped(log, result_file, existed);
    }
    return 0;
}

void Project::turn_dna_to_capitals() {
    samples->convert_dna_upper();
    if (DataType != DNA) {
        return;
    }
    // The samples' data and missing-data character are in capitals now: so
    // is the character of the project's own profile and of its parts.
    const char missing = compared_data_char(DNA, MissingData);
    for (ProfileSettings* profile :
         {static_cast<ProfileSettings*>(this), static_cast<ProfileSettings*>(&haplo_list),
          static_cast<ProfileSettings*>(&dist_mat), static_cast<ProfileSettings*>(structure)}) {
        if (profile != nullptr) {
            profile->set_missing_data(missing);
        }
    }
}

int Project::run_opened(const my_string& cleaned_path, const my_string& declared_title,
                        bool continued, cleaner& copies, ResultDocument& document) {
    std::ostream& log = engine_log();
    std::fstream& doc = *run_settings.ofs();
    settings& run = run_settings;

    const my_string start_text = local_time_text();
    my_string run_id = start_text;
    run_id.remove_blanks();
    run.set_run_id(run_id.c_str());
    my_string engine_dir = VarnexExeDirectory;
    engine_dir.convert_to_slash();
    run.set_varnex_directory(engine_dir.c_str());

    const my_string& result_file = run.get_result_file();
    const my_string pages_stem = without_last(result_file, kExtensionLength);
    run.set_html_result_file(result_file);
    run.set_tree_file(pages_stem + "_tree.htm");
    run.set_js_file(pages_stem + ".js");
    run.set_main_file(pages_stem + "_main.htm");
    run.set_style_sheet_file(engine_dir + "ftie4style.css");
    run.set_tree_script_file(engine_dir + "ftiens4.js");

    if (continued) {
        if (xmlOutput) {
            doc << "\n" << VxlXmlTags::dataTag.write() << "\n";
        } else {
            doc << "\n<PRE>\n";
        }
    }
    // Continued: the regular file of an earlier run stands under the menu's
    // name. Added to: something else stands there (a link is never
    // followed, and is left as it is; the menu is then refused below).
    // Otherwise, and when continued, the menu is written under a work name.
    std::error_code ec;
    const std::filesystem::file_status menu_status =
        std::filesystem::symlink_status(run.get_js_file().c_str(), ec);
    const bool menu_continued =
        run.append_results != 0 && std::filesystem::is_regular_file(menu_status);
    const bool menu_refused =
        run.append_results != 0 && std::filesystem::exists(menu_status) && !menu_continued;
    bool menu_lost = false;
    if (!menu_refused) {
        const std::string work = document.open_menu(run.get_js_file(), menu_continued);
        if (work.empty()) {
            // No entry is written, never into the earlier menu.
            report_unwritten_page(run.get_js_file());
            run.set_js_file(my_string());
            menu_lost = true;
        } else {
            run.set_js_file(my_string(work.c_str()));
        }
    }
    if (!menu_continued && !menu_lost) {
        std::ofstream js;
        const bool opened =
            menu_refused ? open_append_file_or_warn(js, run.get_js_file().c_str(), kRunPlace)
                         : open_append_file(js, run.get_js_file().c_str()) == AppendOpen::OPENED;
        if (opened) {
            my_string project_name = settings::get_input_file();
            project_name.rm_path();
            TJSOut(js).foldersTree(engine_dir, run.get_result_folder(),
                                   my_string("VARNEX RESULTS (") + project_name + ")", "");
            js.close();
        }
        if ((!opened && !menu_refused) || (opened && js.fail())) {
            report_unwritten_page(run.get_js_file());
        }
        print_js_varnex_log_entry(run);
    }
    if (!continued) {
        New_print_html_results_header(xmlOutput);
    }
    doc << THeader("Varnex results");
    print_js_aux_entry(run, 1, "", (my_string("Run of ") + start_text).c_str());
    TXmlTag run_tag("run");
    TXmlTag::time = start_text;
    if (xmlOutput) {
        doc << run_tag.open();
    }
    doc << "\n"
        << kRunRule << "\n"
        << "RUN NUMBER " << run_number << " (" << start_text << ")" << std::endl
        << kRunRule << "\n\n";
    if (xmlOutput) {
        doc << run_tag.close();
    }
    // The reports made before the document was attached (the reading of the
    // settings file among them) stand at the head of the run, as in the log.
    E.show_held_reports();
    log << kRunRule << "\n"
        << "RUN NUMBER " << run_number << " (" << start_text << ")" << std::endl
        << kRunRule << "\n"
        << std::endl
        << "\nReading Project: " << declared_title << std::endl;

    // Reading and checking.
    ProfileSettings::initialize();
    link_profile();
    settings::set_message("Opening Project...");
    settings::print_message();
    PopGenetics::globalAllelicDB.destroy();
    // Data that cannot be read as a project: the run fails. A run that is to
    // stop ends there too, having refused nothing.
    const auto refuse_data = [&] {
        const bool stopped = run.is_stop() != 0;
        if (!stopped) {
            log << "Error opening project... " << settings::get_input_file() << std::endl;
        }
        clean();
        if (!stopped) {
            print_error_message();
        }
        (void)close_result_document();
        copies.rm_clean_files();
        return 0;
    };
    // The distances as the settings file asks for them: reading the project
    // may change them (a Mantel section of pairwise FSTs computes them).
    const DistanceChoice asked{run.ComputeDistanceMatrixAMOVA, run.ComputeConventionalFST};
    if (newOpen(cleaned_path) == 0 || run.is_stop() != 0) {
        return refuse_data();
    }
    // The project's distance matrix, which the check of the tasks drops when
    // the distances are computed.
    const bool matrix_given = dist_mat.get_nb_labels() > 0;
    const my_string matrix_name = dist_mat.matrix_name;
    print_js_doc_entry(run, 1, "_run_information", "Settings");

    turn_dna_to_capitals();
    if ((DataType == DNA || DataType == RFLP) && LocusSeparator != LOCUS_SEPARATOR_NONE) {
        samples->rm_separators();
        if (samples->verify_joined_loci() == 0) {
            return refuse_data();
        }
        LocusSeparator = LOCUS_SEPARATOR_NONE;
        haplo_list.LocusSeparator = LOCUS_SEPARATOR_NONE;
        dist_mat.LocusSeparator = LOCUS_SEPARATOR_NONE;
        structure->LocusSeparator = LOCUS_SEPARATOR_NONE;
        doc << "\nWarning: The locus separator has been removed\n-------\n\n";
        log << "\nWarning: The locus separator has been removed\n\n";
    }

    doc << "\nProject information:"
        << "\n--------------------\n"
        << "\tNbSamples      =  " << NbSamples << "\n"
        << "\tDataType       =  ";
    if (DataType >= DNA && DataType <= FREQUENCY) {
        doc << kDataTypeWords[DataType];
    }
    doc << "\n"
        << "\tGenotypicData  =  " << GenotypicData << "\n";
    if (GenotypicData != 0) {
        doc << "\tGameticPhase   =  " << GameticPhase << "\n"
            << "\tRecessiveData  =  " << run.RecessiveAllelesEM << "\n";
    }
    doc << std::endl;

    run.set_data_type(DataType);
    run.set_genotypic_data(GenotypicData);
    run.set_gametic_phase(GameticPhase);
    run.settle_project_defaults();
    run.print_pretty_settings(doc);
    log << "\n" << kLogRule << std::endl;

    const char kept_separator = LocusSeparator;
    runnable = 0;
    if (make_run_possible() == 0) {
        if (run.is_stop() == 0) {
            doc << "\nOne of the scheduled task is not possible with these data," << std::endl
                << "for more details look into 'Varnex_log.txt'" << std::endl;
        }
        clean();
        (void)close_result_document();
        copies.rm_clean_files();
        return 0;
    }
    runnable = 1;
    if (matrix_given) {
        report_unused_matrix(matrix_name, asked);
    }
    // The keys the file lacked that the analyses left by the check read.
    run.report_absent_keys();
    samples->evaluate_work(run);
    if (GenotypicData == 0 || (GameticPhase == 0 && run.ComputeConventionalFST != 0)) {
        run.IncludeIndividualLevel = 0;
    }

    if (run.ComputeSumStatsWithinGroups != 0) {
        run_group_pass();
    }
    if (run.is_stop() == 0) {
        run_population_pass();
    }
    if (run.is_stop() == 0) {
        settings::finish_work();
    }

    // End.
    const my_string end_text = local_time_text();
    LocusSeparator = kept_separator;
    clean();
    copies.rm_clean_files();
    settings::set_to_do_work(0.0);
    if (run.is_stop() == 0) {
        settings::set_message(" Computations are over");
    } else {
        const char* stopped = " WARNING !!! Process stopped by user. The results may be incorrect";
        settings::set_message(stopped);
        log << stopped << std::endl;
    }
    settings::print_message();

    elapsed_ms = static_cast<unsigned>(
        toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start_clock)));
    const unsigned hours = elapsed_ms / 3600000U;
    const unsigned minutes = (elapsed_ms - hours * 3600000U) / 60000U;
    const unsigned seconds = (elapsed_ms - hours * 3600000U - minutes * 60000U) / 1000U;
    const unsigned rest = elapsed_ms - hours * 3600000U - minutes * 60000U - seconds * 1000U;
    for (std::ostream* out : {&log, static_cast<std::ostream*>(&doc)}) {
        *out << "\n"
             << kRunRule << "\n"
             << "END OF RUN NUMBER " << run_number << " (" << end_text << ")"
             << "\nTotal computing time for this run : " << hours << "h " << minutes << "m "
             << seconds << "s " << rest << " ms" << std::endl
             << kRunRule << "\n"
             << std::endl;
    }
    return close_result_document() ? 1 : 0;
}

void Project::run_group_pass() {
    settings& run = run_settings;
    std::fstream& doc = *run.ofs();
    // The settings as the task check left them: the group pass may change
    // them, and the pass over the samples runs with them again.
    settings checked;
    checked = run;
    const ProfileSettings kept_profile = *this;
    const int kept_converted = phenotypes_converted;
    {
        // Declared first, so that it is put back after the pooled samples,
        // which point into the list, are gone.
        const KeptHaplotypeList kept_list(*this);
        PooledGroups groups(*this);
        groups.pooled().nb_hapl_classes = groups.kept_samples().nb_hapl_classes;
        static_cast<ProfileSettings&>(groups.pooled()) = groups.kept_samples();
        static_cast<ProfileSettings&>(groups.flat()) = groups.kept_structure();
        poolSamplesInGroups(groups.kept_samples(), groups.kept_structure(), groups.pooled(),
                            groups.flat());
        groups.put_in();
        // The analyses of the pooled groups join the run's work.
        const double work_done = settings::work_done();
        const double work_to_do = settings::work_to_do();
        samples->evaluate_work(run);
        settings::set_to_do_work(work_to_do + settings::work_to_do());
        settings::set_work_done(work_done);
        samples->pooled_groups = true;
        SumStat.groupLevelPass = true;
        run.current_samples = samples;

        if (run.has_task(TASK_ASSIGNMENT)) {
            run_assignment_test();
        }
        if (run.check_intrap_pop_task() != 0) {
            add_menu_folder(run, 2, "Groups");
            write_pass_banner(doc, "ANALYSES AT THE INTRA-GROUP LEVEL");
            doc << "\n" << groups.kept_structure() << std::endl;
        }
        PopGenetics::globalSubstPolymSites.Flush();
        (void)samples->compute_stuff(run);
        if (between_sample_tasks(run) && run.is_stop() == 0) {
            GenStructCalculations(run.ofs());
        }
        groups.put_back();
        ProfileSettings::operator=(kept_profile);
        run = checked;
    }
    if (settings::num_proj_done == 0) {
        SumStat.outputHeader(DataType);
    }
    SumStat.outputStats(DataType);
    phenotypes_converted = kept_converted;
}

void Project::run_population_pass() {
    settings& run = run_settings;
    std::fstream& doc = *run.ofs();
    samples->pooled_groups = false;
    SumStat.groupLevelPass = false;
    run.current_samples = samples;
    vectors_built = 0;
    if (run.has_task(TASK_ASSIGNMENT)) {
        run_assignment_test();
    }
    if (run.check_intrap_pop_task() != 0) {
        add_menu_folder(run, 2, "Samples");
        write_pass_banner(doc, "ANALYSES AT THE INTRA-POPULATION LEVEL");
    }
    PopGenetics::globalSubstPolymSites.Flush();
    // The totals over all samples count each gene copy once: the pass over
    // the groups has already counted the same copies in their pooled samples.
    PopGenetics::globalAllelicDB.destroy();
    (void)samples->compute_stuff(run);
    // A stopped run computes nothing more.
    if (between_sample_tasks(run) && run.is_stop() == 0) {
        GenStructCalculations(run.ofs());
    }
    if (run.DetectSelectedLoci != 0 && run.is_stop() == 0) {
        write_pass_banner(doc, "DETECTION OF LOCI UNDER SELECTION FROM GENOME SCANS BASED ON "
                               "F-STATISTICS");
        References(doc, "FST_outlier_scan_1996", 0);
        References(doc, "hierarchical_island_scan_2009", 2);
        print_js_aux_entry(run, 2, "_fdist2_", "Loci under selection");
        std::ostream& log = engine_log();
        log << "Detecting loci under selection based on F-statistics\n";
        const std::clock_t start = get_sys_clock();
        detectSelectedLociFromFSTHetComparison(run.UseHierarchicalIslandModel != 0);
        log << "done with detection of loci under selection! ("
            << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << " ms)\n";
    }
    if (settings::num_proj_done == 0) {
        SumStat.outputHeader(DataType);
    }
    SumStat.outputStats(DataType);
}

void Project::run_assignment_test() {
    settings& run = run_settings;
    const int kept_phase = run.get_gametic_phase();
    if (run.get_genotypic_data() != 0 && kept_phase != 0) {
        run.set_gametic_phase(0);
        samples->GameticPhase = 0;
    }
    (void)IndLikelihood(&run, samples).run();
    run.set_gametic_phase(kept_phase);
    samples->GameticPhase = kept_phase;
}

bool Project::close_result_document() {
    std::fstream* doc = run_settings.ofs();
    if (doc == nullptr) {
        return false;
    }
    New_print_html_results_footer(false, xmlOutput);
    doc->close();
    run_settings.set_ofs(nullptr);
    if (E.get_result_file() == doc) {
        E.set_result_file(nullptr);
    }
    if (doc->fail()) {
        E.report(ERROR, kRunPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("the result document ") + run_settings.get_result_file() +
                     " could not be written completely");
        return false;
    }
    return true;
}
