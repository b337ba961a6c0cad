#include "runenv/glbobj.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/shared_append.h"

int _GENE_DIVERSITY_ = 0;
int _NUCLEOTIDE_COMPOSITION_ = 0;
int _MOLECULAR_DIVERSITY_ = 0;
int _MISMATCH_ = 0;
int _THETA_ = 0;
int _LINKAGE_DISEQUILIBRIUM_ = 0;
int _HARDY_WEINBERG_ = 0;
int _TAJIMA_ = 0;
int _FU_FS_ = 0;
int _EWENS_WATTERSON_ = 0;
int _CHAKRABORTY_ = 0;
int _PAIRWISE_DIST_ = 0;
int _AMOVA_RES_ = 0;
int _ALLELE_FREQS_ = 0;
int _DETECT_SELECTION_ = 0;

my_string _batch_dir;

std::ofstream* ofs_gen_div = nullptr;
std::ofstream* ofs_nuc_comp = nullptr;
std::ofstream* ofs_mol_div = nullptr;
std::ofstream* ofs_mismatch = nullptr;
std::ofstream* ofs_mismatch_sp3 = nullptr;
std::ofstream* ofs_mismatch_sp4 = nullptr;
std::ofstream* ofs_only_mismatch = nullptr;
std::ofstream* ofs_theta = nullptr;
std::ofstream* ofs_link_dis = nullptr;
std::ofstream* ofs_link_dis_pro = nullptr;
std::ofstream* ofs_link_dis_pro_inbreeding = nullptr;
std::ofstream* ofs_distrib_LD = nullptr;
std::ofstream* ofs_HW = nullptr;
std::ofstream* ofs_tajima = nullptr;
std::ofstream* ofs_fu_fs = nullptr;
std::ofstream* ofs_ewens_watt = nullptr;
std::ofstream* ofs_chakra = nullptr;
std::ofstream* ofs_pairw_dist = nullptr;
std::ofstream* ofs_FST_dist = nullptr;
std::ofstream* ofs_varComp_dist = nullptr;
std::ofstream* ofs_pairw_diffs = nullptr;
std::ofstream* ofs_tau_uneq = nullptr;
std::ofstream* ofs_concest = nullptr;
std::ofstream* ofs_slatkins = nullptr;
std::ofstream* ofs_NM_vals = nullptr;
std::ofstream* ofs_amova_res = nullptr;
std::ofstream* ofs_selection_res = nullptr;
std::ofstream* ofs_allele_freqs = nullptr;

TSumStat SumStat;

my_string VarnexExeDirectory;
my_string EngineProgramDirectory;
my_string DistanceNames[NB_DISTANCE_NAMES];

namespace {

struct SwitchName {
    const char* name;
    int* value;
};

const SwitchName kSwitches[] = {
    {"_GENE_DIVERSITY_", &_GENE_DIVERSITY_},
    {"_NUCLEOTIDE_COMPOSITION_", &_NUCLEOTIDE_COMPOSITION_},
    {"_MOLECULAR_DIVERSITY_", &_MOLECULAR_DIVERSITY_},
    {"_MISMATCH_", &_MISMATCH_},
    {"_THETA_", &_THETA_},
    {"_LINKAGE_DISEQUILIBRIUM_", &_LINKAGE_DISEQUILIBRIUM_},
    {"_HARDY_WEINBERG_", &_HARDY_WEINBERG_},
    {"_TAJIMA_", &_TAJIMA_},
    {"_FU_FS_", &_FU_FS_},
    {"_EWENS_WATTERSON_", &_EWENS_WATTERSON_},
    {"_CHAKRABORTY_", &_CHAKRABORTY_},
    {"_PAIRWISE_DIST_", &_PAIRWISE_DIST_},
    {"_AMOVA_RES_", &_AMOVA_RES_},
    {"_ALLELE_FREQS_", &_ALLELE_FREQS_},
    {"_DETECT_SELECTION_", &_DETECT_SELECTION_},
};

// One batch summary file: its switch, its stream, its name, whether it gets
// the batch header, whether each process rewrites it, its title text (null
// when none; written with a line end) and its column titles, which form one
// tab-separated line (an empty list gives an empty line). The titles name
// the cells of the file's lines in order, one title a cell; where a line
// ends in a run of values whose length depends on the data (the classes of
// a distribution, the cells of a matrix, the loci), the last title names
// the first value of the run. A line that stops early (a test without
// simulations) holds the first cells that the titles name.
struct BatchFile {
    int* on;
    std::ofstream** stream;
    const char* file_name;
    bool batch_header;
    bool truncate;
    const char* title;
    std::vector<const char*> columns;
};

// A line of "mismatch.sum" or "mismatch_sp3.sum" holds the names, the
// distance and its gamma value, then, with its fit, the mean, the variance
// and the fit's estimates, then the counts of the classes from 0 on: the
// last title stands over the first count. A line of "mismatch_sp4.sum" ends
// after the gamma value.
const char* const kMismatchLast = "Mismatch distribution starting from the zero difference class";

// A line of "allele_freqs.sum" holds the project's name, an empty cell and
// the sample ("Sample \"North\""), then each locus: its name ("Locus_1") and
// the frequencies of its alleles. The last title stands over the first
// frequency of the first locus.
const char* const kAlleleFrequencies = "Allele frequencies of the locus, then the next locus";

// In opening order: the order of the switches, except that the selection
// file comes before the allele-frequency file.
const std::vector<BatchFile>& batch_files() {
    static const std::vector<BatchFile> files = {
        {&_GENE_DIVERSITY_,
         &ofs_gen_div,
         "gen_div.sum",
         true,
         false,
         "Gene diversity indices:",
         {"file_name", "pop_name", "nb_gene_copies", "nb_haplotypes", "num_loci", "_nb_usable_loci",
          "_nb_pol_sites", "gene_diversity"}},
        {&_NUCLEOTIDE_COMPOSITION_,
         &ofs_nuc_comp,
         "nucl_comp.sum",
         true,
         false,
         "Nucleotide composition",
         {"file_name", "pop_name", "C", "T", "A", "G", "sum(CTAG)"}},
        {&_MOLECULAR_DIVERSITY_,
         &ofs_mol_div,
         "mold_div.sum",
         true,
         false,
         "Molecular diversity indices",
         {"file_name", "pop_name", "indel_w", "ts_w", "tv_w", "miss_lev", "#ts_s", "#tv_s",
          "#subs_s", "#del_s", "#pol_s", "#nucl_s", "#usa_loci", "dist_met", "gamma_a", "mol_div",
          "nucl_div"}},
        {&_MISMATCH_,
         &ofs_mismatch,
         "mismatch.sum",
         true,
         false,
         "Mismatch distribution",
         {"file_name", "pop_name", "Distance", "gamma_a", "mean", "variance", "theta0", "tau",
          "theta1", kMismatchLast}},
        {&_MISMATCH_,
         &ofs_mismatch_sp3,
         "mismatch_sp3.sum",
         true,
         false,
         "Mismatch distribution",
         {"file_name", "pop_name", "Distance", "gamma_a", "mean", "variance", "theta0", "tau",
          "theta", "M", kMismatchLast}},
        {&_MISMATCH_,
         &ofs_mismatch_sp4,
         "mismatch_sp4.sum",
         true,
         false,
         "Mismatch distribution",
         {"file_name", "pop_name", "Distance", "gamma_a"}},
        {&_MISMATCH_,
         &ofs_only_mismatch,
         "only_mismatch_sp.txt",
         false,
         true,
         "Mismatch distributions",
         {"file_name", "pop_name", kMismatchLast}},
        {&_THETA_,
         &ofs_theta,
         "theta.sum",
         true,
         false,
         nullptr,
         {"file_name", "pop_name", "theta", "estimator"}},
        {&_LINKAGE_DISEQUILIBRIUM_,
         &ofs_link_dis,
         "link_dis.sum",
         true,
         false,
         "Linkage disequilibrium indices",
         {"alpha_lev", "y", "#usable_loci"}},
        {&_LINKAGE_DISEQUILIBRIUM_,
         &ofs_link_dis_pro,
         "l_d_pro.sum",
         true,
         false,
         "Linkage disequilibrium probabilities",
         {"file_name", "pop_name", "loc_1", "loc_2", "#resampl", "l_d_proba", "s.d.",
          "steps_to_ask"}},
        {&_LINKAGE_DISEQUILIBRIUM_,
         &ofs_link_dis_pro_inbreeding,
         "l_d_proIBD.sum",
         true,
         false,
         "Linkage disequilibrium likelihood ration test with inbreeding",
         {"file_name",
          "pop_name",
          "Comp_inbreeding ",
          "lnLHoodLDf ",
          "f_coeff_LD ",
          "lnLHoodLEf ",
          "f_coeff_LE",
          "Chi2f ",
          "df ",
          "P_Chi2f",
          "Comp_inbreeding ",
          "lnLHoodLDf ",
          "f_coeff_LD ",
          "lnLHoodLE ",
          "f_coeff_LE",
          "Chi2 ",
          "df ",
          "P_Chi2",
          "",
          "P_Chi2_resamp",
          "num_boot"}},
        {&_LINKAGE_DISEQUILIBRIUM_,
         &ofs_distrib_LD,
         "l_d_val.sum",
         true,
         false,
         "Linkage disequilibrium values",
         {"file_name", "pop_name", "loc_1", "loc_2", "D", "Dprime", "D_hedrick", "R", "R2",
          "R2_hedrick"}},
        {&_HARDY_WEINBERG_,
         &ofs_HW,
         "hw.sum",
         true,
         false,
         nullptr,
         {"Hardy-Weinberg equilibrium indices", "file_name", "pop_name"}},
        {&_TAJIMA_,
         &ofs_tajima,
         "tajima.sum",
         true,
         false,
         "Tajima's D indices:",
         {"file_name", "pop_name", "num gene copies", "num polym sites", "theta_S", "theta_pi",
          "Tajima's D", "P-value beta approx.", "P-value simul.", "Prob(Simulated D <= 0)",
          "Num. simulations"}},
        {&_FU_FS_,
         &ofs_fu_fs,
         "fu_fs.sum",
         true,
         false,
         nullptr,
         {"file_name", "pop_name", "No. of Genes copies", "No. of Haplotypes", "Theta", "Fs",
          "Prob(sim_Fs <=obs_Fs)", "P( Fs <= 0", "No. Simulations"}},
        {&_EWENS_WATTERSON_,
         &ofs_ewens_watt,
         "ewens.sum",
         true,
         false,
         "Ewens-Watterson neutrality test indices",
         {"file_name", "pop_name", "nb_genes", "nb_#all", "obs_F", "exp_F", "p_Ewens_Watt",
          "p_exact_Slatkin"}},
        {&_CHAKRABORTY_,
         &ofs_chakra,
         "chakra.sum",
         true,
         false,
         "Chakraborty's neutrality test indices",
         {"file_name", "pop_name", "nb_genes", "nb_haplotypes", "homozygosity", "exp_k(hom)",
          "p_k_all", "p_>=k_all"}},
        {&_PAIRWISE_DIST_,
         &ofs_pairw_dist,
         "pairdist.sum",
         true,
         false,
         nullptr,
         {"file_name", "FST of the lower triangle with its diagonal, one row per line"}},
        {&_PAIRWISE_DIST_,
         &ofs_FST_dist,
         "FSTdist.sum",
         true,
         false,
         nullptr,
         {"file_name", "FST of the lower triangle with its diagonal, row by row"}},
        {&_PAIRWISE_DIST_,
         &ofs_varComp_dist,
         "VCompdist.sum",
         true,
         false,
         nullptr,
         {"file_name", "Va and total variance of each pair of the lower triangle with its "
                       "diagonal, row by row"}},
        {&_PAIRWISE_DIST_,
         &ofs_pairw_diffs,
         "pairdiff.sum",
         true,
         false,
         nullptr,
         {"file_name", "Mean pairwise differences of the whole matrix, one row per line"}},
        {&_PAIRWISE_DIST_,
         &ofs_tau_uneq,
         "tau_uneq.sum",
         true,
         false,
         nullptr,
         {"file_name", "tau of the lower triangle with its diagonal, row by row"}},
        {&_PAIRWISE_DIST_,
         &ofs_concest,
         "coanst_c.sum",
         true,
         false,
         nullptr,
         {"file_name",
          "Coancestry coefficients of the lower triangle with its diagonal, row by row"}},
        {&_PAIRWISE_DIST_,
         &ofs_slatkins,
         "slatkin.sum",
         true,
         false,
         nullptr,
         {"file_name",
          "Slatkin linearized FST of the lower triangle with its diagonal, row by row"}},
        {&_PAIRWISE_DIST_,
         &ofs_NM_vals,
         "NM_value.sum",
         true,
         false,
         nullptr,
         {"file_name", "M values below the diagonal, row by row"}},
        {&_AMOVA_RES_,
         &ofs_amova_res,
         "amovares.sum",
         false,
         false,
         "\nAMOVA computations ...",
         {"file_name", "df_Va", "df_Vb", "df_Vc", "df_Vd", "Va", "Vb", "Vc", "Vd", "index_1",
          "index_2", "index_3", "index_4", "num_permutations", "p_Va", "p_Vb", "p_Vc", "p_Vd",
          "locus"}},
        {&_DETECT_SELECTION_,
         &ofs_selection_res,
         "selectionDetection.sum",
         false,
         false,
         "\nDetection of loci under selection:",
         {"fileName",
          "numSims",
          "NumTestedLoci",
          "numLowFSTLociBelow_1e-3",
          "numLowFSTLociBelow_5e-3",
          "numLowFSTLociBelow_1e-2",
          "numLowFSTLociBelow_2.5e-2",
          "numLowFSTLociBelow_5e-2",
          "numHighFSTLociBelow_1e-3",
          "numHighFSTLociBelow_5e-3",
          "numHighFSTLociBelow_1e-2",
          "numHighFSTLociBelow_2.5e-2",
          "numHighFSTLociBelow_5e-2",
          "numLowFCTLociBelow_1e-3",
          "numLowFCTLociBelow_5e-3",
          "numLowFCTLociBelow_1e-2",
          "numLowFCTLociBelow_2.5e-2",
          "numLowFCTLociBelow_5e-2",
          "numHighFCTLociBelow_1e-3",
          "numHighFCTLociBelow_5e-3",
          "numHighFCTLociBelow_1e-2",
          "numHighFCTLociBelow_2.5e-2",
          "numHighFCTLociBelow_5e-2"}},
        {&_ALLELE_FREQS_,
         &ofs_allele_freqs,
         "allele_freqs.sum",
         true,
         false,
         "Allele frequencies",
         {"file_name", "", "sample", "locus", kAlleleFrequencies}},
    };
    return files;
}

const char* const kDistanceNames[9] = {
    "Pairwise difference",
    "Jukes and Cantor",
    "Kimura 2P",
    "Proportion of difference",
    "Tajima and Nei",
    "Tamura",
    "Tamura and Nei",
    "No. of different alleles (FST)",
    "Sum of squared size difference (RST)",
};

constexpr const char* kFlagsPlace = "read_global_flags()";
constexpr const char* kOpenPlace = "initialize_varnex_global_objects()";

// A problem of the batch set-up met before any log is open (a batch file that
// cannot be opened, a line of "glbstreams.txt" that names no switch), kept
// until a log can take its report: the reporting place, the report's detail
// and whether it has been reported.
struct PendingReport {
    const char* place;
    std::string detail;
    bool reported;
};
std::vector<PendingReport>& pending_reports() {
    static std::vector<PendingReport> reports;
    return reports;
}

// Says the problem on standard error now and keeps it for the log, once.
void note_pending(const char* place, const std::string& detail) {
    std::cerr << detail << std::endl;
    for (const PendingReport& r : pending_reports()) {
        if (r.place == place && r.detail == detail) {
            return;
        }
    }
    pending_reports().push_back({place, detail, false});
}

// Reports through E (WARNING, code 59) the problems of `place` not reported
// yet, when a log is open.
void report_pending(const char* place) {
    if (E.is_log_open() == 0) {
        return;
    }
    for (PendingReport& r : pending_reports()) {
        if (r.place != place || r.reported) {
            continue;
        }
        E.report(WARNING, place, MessageCode::INVALID_DATA_OR_OUTPUT, my_string(r.detail.c_str()));
        r.reported = true;
    }
}

constexpr const char* kAddPlace = "add_project_batch_lines()";

// A batch summary stream as the analyses see it (an output file stream)
// that keeps what they write in memory: the project's lines wait there until
// ProjectBatchFiles::add() adds them to the file in one piece, or
// drop_project_batch_lines() drops them. Its file buffer is never opened.
class StagedBatchStream : public std::ofstream {
  public:
    StagedBatchStream() { std::ios::rdbuf(&staged_); }
    StagedBatchStream(const StagedBatchStream&) = delete;
    StagedBatchStream& operator=(const StagedBatchStream&) = delete;

    // What was written since the last take or drop; the stream is then empty.
    std::string take() {
        std::string text = staged_.str();
        drop();
        return text;
    }
    void drop() {
        staged_.str(std::string());
        clear();
    }
    // True when nothing was written since the last take or drop.
    bool empty() const { return staged_.str().empty(); }

  private:
    std::stringbuf staged_;
};

// One batch file of this process while its switch is on and it may be
// written: its path, its stream, and the header block (batch header, title,
// column titles) that goes before the first lines that this process adds,
// empty once they are added.
struct OpenBatchFile {
    std::string path;
    std::unique_ptr<StagedBatchStream> stream;
    std::string header;
};
// One row for each row of batch_files(); a row without a stream is closed.
std::vector<OpenBatchFile>& open_files() {
    static std::vector<OpenBatchFile> files;
    return files;
}

// Whether this run has said that a batch file cannot be locked and takes
// its lines without the lock: it says so once.
bool& unlocked_said() {
    static bool said = false;
    return said;
}

// The batch folders that do not exist, said once each when the batch files
// are opened.
std::vector<std::string>& missing_folders() {
    static std::vector<std::string> folders;
    return folders;
}

// Closes every batch file: its global stream becomes null, and lines not
// added yet are dropped.
void close_batch_files() {
    for (const BatchFile& f : batch_files()) {
        *f.stream = nullptr;
    }
    open_files().clear();
    unlocked_said() = false;
    missing_folders().clear();
}

// Notes for the log, with the system's reason `error`, that the batch file
// at `path` cannot be opened or made. Where its folder does not exist (the
// first line of "glbstreams.txt" names a folder that is not there), that is
// said once for the folder, with what to do, in place of each file.
void note_unopened(const std::string& path, int error) {
    const std::string why = std::string(" (") + std::strerror(error) + ")";
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if ((error == ENOENT || error == ENOTDIR) && !parent.empty() &&
        !std::filesystem::is_directory(parent, ec)) {
        const std::string folder = parent.string();
        if (std::find(missing_folders().begin(), missing_folders().end(), folder) ==
            missing_folders().end()) {
            missing_folders().push_back(folder);
            note_pending(kOpenPlace, "cannot open the batch summary files in \"" + folder + "\"" +
                                         why +
                                         ": make that folder, or correct the first line of "
                                         "glbstreams.txt (\"" +
                                         _batch_dir.c_str() + "\"), which names the batch folder");
        }
        return;
    }
    note_pending(kOpenPlace, "cannot open batch summary file " + path + why);
}

// Whether the batch file at `path` may be added to once a project is
// complete: a regular file that opens to be added to, or nothing under the
// name in a folder where a file can be made. What it cannot is noted for
// the log, with why, and gets no stream. Nothing is created here: a batch
// file comes into being with the first lines that a run adds to it.
bool may_add_to(const std::string& path) {
    const AppendOpen opened = append_probe(path.c_str());
    const int error = errno;
    if (opened == AppendOpen::NOT_A_FILE) {
        note_pending(kOpenPlace,
                     "batch summary file " + unappended_file_text(path.c_str(), opened));
    } else if (opened != AppendOpen::OPENED) {
        note_unopened(path, error);
    }
    return opened == AppendOpen::OPENED;
}

// Makes the file that each process writes anew: empty, in place of a file or
// link under its name (never followed). False, noted for the log, when it
// cannot be made.
bool make_anew(const std::string& path) {
    std::ofstream made;
    if (open_new_file(made, path.c_str())) {
        return true;
    }
    note_unopened(path, errno);
    return false;
}

std::string batch_header() {
    return "\n\n" + std::string(67, '-') + "\nVarnex batch run summary file\"\n";
}

// Reads one line of at most `limit` characters into `line`, without the
// carriage return of a CR LF line end; false when the read fails (end of
// file, or a longer line, whose first `limit` characters are kept).
bool read_limited_line(std::istream& in, std::string& line, size_t limit) {
    if (!std::getline(in, line)) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > limit) {
        line.resize(limit);
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

} // namespace

void read_global_flags(const char* dir) {
    for (const SwitchName& s : kSwitches) {
        *s.value = 0;
    }
    _batch_dir = "";
    const char* prefix = dir != nullptr ? dir : "";
    if (std::strlen(prefix) > static_cast<size_t>(MAX_GLOBAL_FLAGS_DIR_LENGTH)) {
        return;
    }
    const std::string path = std::string(prefix) + "glbstreams.txt";
    // What an earlier reading kept for the log and no log took belongs to
    // that reading.
    const auto forget_earlier_reading = [] {
        std::erase_if(pending_reports(),
                      [](const PendingReport& r) { return r.place == kFlagsPlace && !r.reported; });
    };
    // Only a regular file is read: a pipe would wait for a writer, a device
    // may never end. Something else under the name is said as a file whose
    // reading fails is.
    if (is_irregular_file_path(path.c_str())) {
        forget_earlier_reading();
        note_pending(kFlagsPlace, path + " is not a regular file (a folder, a device or a pipe): "
                                         "it is not read, and no batch summary file is switched "
                                         "on");
        return;
    }
    std::ifstream in = input_stream(path);
    if (!in) {
        return;
    }
    std::string line;
    if (in.good()) {
        read_limited_line(in, line, static_cast<size_t>(MAX_BATCH_DIR_LENGTH));
        _batch_dir = line.c_str();
    }
    // A line after the first one that names no switch is kept for the log.
    forget_earlier_reading();
    int line_no = 1;
    while (in.good()) {
        read_limited_line(in, line, static_cast<size_t>(MAX_SWITCH_LINE_LENGTH));
        ++line_no;
        // The text of the last read is compared even when the read failed.
        bool known = false;
        for (const SwitchName& s : kSwitches) {
            if (line == s.name) {
                *s.value = 1;
                known = true;
            }
        }
        if (!known && line.find_first_not_of(" \t") != std::string::npos) {
            note_pending(kFlagsPlace, path + ", line " + std::to_string(line_no) +
                                          ": unknown batch summary switch \"" + line +
                                          "\" (ignored)");
        }
    }
    // A read error is not the end of the file: no switch of a part of it
    // holds.
    if (in.bad()) {
        for (const SwitchName& s : kSwitches) {
            *s.value = 0;
        }
        _batch_dir = "";
        note_pending(kFlagsPlace, path + " could not be read (the system reported a read error): "
                                         "no batch summary file is switched on");
    }
}

int distance_name_row(TDataType type, int method) {
    constexpr int kPairwiseRow = 0;
    constexpr int kLastNucleotideRow = 6;
    constexpr int kProportionRow = 3;
    constexpr int kAlleleSizesRow = 7;
    constexpr int kSquaredSizesRow = 8;
    switch (type) {
    case DNA:
        return method >= 1 && method <= kLastNucleotideRow ? method : kPairwiseRow;
    case RFLP:
        return method == 1 ? kProportionRow : kPairwiseRow;
    case MICROSAT:
        return method == 0 ? kAlleleSizesRow : kSquaredSizesRow;
    case STANDARD:
    case FREQUENCY:
        return kPairwiseRow;
    }
    return -1;
}

void initialize_varnex_global_objects() {
    _AOS_ = E.get_log_stream();
    const std::string header = batch_header();
    for (int i = 0; i < 9; ++i) {
        DistanceNames[i] = kDistanceNames[i];
    }
    close_batch_files();
    open_files().resize(batch_files().size());
    for (std::size_t row = 0; row < batch_files().size(); ++row) {
        const BatchFile& f = batch_files()[row];
        if (*f.on == 0) {
            continue;
        }
        const std::string path = std::string(_batch_dir.c_str()) + f.file_name;
        if (!(f.truncate ? make_anew(path) : may_add_to(path))) {
            continue;
        }
        OpenBatchFile& open = open_files()[row];
        open.path = path;
        open.stream = std::make_unique<StagedBatchStream>();
        if (f.batch_header) {
            open.header += header;
        }
        if (f.title != nullptr) {
            open.header += std::string(f.title) + "\n";
        }
        for (size_t c = 0; c < f.columns.size(); ++c) {
            if (c > 0) {
                open.header += '\t';
            }
            open.header += f.columns[c];
        }
        open.header += "\n";
        *f.stream = open.stream.get();
    }
}

void drop_project_batch_lines() {
    for (OpenBatchFile& open : open_files()) {
        if (open.stream != nullptr) {
            open.stream->drop();
        }
    }
}

namespace {

// Says on standard error, once a wait for the lock of a batch file has
// lasted a moment, which file the run waits for.
LockWait batch_lock_wait(const std::string& path, const std::function<bool()>& stop) {
    return {stop, [path] {
                std::cerr << "The batch summary file '" << path
                          << "' is locked by another process (another run adding its lines, "
                             "say): this run waits until it is let go to add the lines of its "
                             "project"
                          << std::endl;
            }};
}

// What is said of a batch file that could not take the lines of a project
// (or, with `added.whole`, whose closing failed once they were written), or
// an empty text when it took them.
std::string unadded_lines_text(const std::string& path, const WholeAppend& added) {
    const std::string name = "\"" + path + "\"";
    const std::string why = std::string(" (") + std::strerror(added.error) + ")";
    switch (added.failed) {
    case AppendStep::none:
        return "";
    case AppendStep::open:
        return unappended_file_text(path.c_str(), added.opened);
    case AppendStep::lock:
        return name + " cannot be locked" + why + ": the lines of the project were not added to it";
    case AppendStep::write:
        return name + " could not take the lines of a project whole" + why +
               (added.part_left ? ": they are lost, and a part of them, which could not be taken "
                                  "back, stands there"
                                : ": they are lost, and none of them stands there");
    case AppendStep::close:
        return name + " took every line of a project, but closing it failed" + why +
               ": the lines were written to it, yet the system may not have kept them all";
    }
    return "";
}

// Whether a batch file has something of the project to take: its lines, or
// the header block that goes before the first lines this process adds.
bool has_lines(const OpenBatchFile& open) {
    return open.stream != nullptr && !(open.header.empty() && open.stream->empty());
}

} // namespace

ProjectBatchFiles::ProjectBatchFiles(const std::function<bool()>& stop) : stop_(stop) {
    if (stop_ && stop_()) {
        stopped_ = true;
        return;
    }
    if (hold_in_order()) {
        (void)hold_all(false);
    }
}

ProjectBatchFiles::~ProjectBatchFiles() = default;

bool ProjectBatchFiles::hold_in_order() {
    held_.clear();
    held_.resize(open_files().size());
    for (std::size_t row = 0; row < open_files().size(); ++row) {
        const OpenBatchFile& open = open_files()[row];
        if (!has_lines(open)) {
            continue;
        }
        held_[row] = std::make_unique<SharedAppend>(open.path);
        if (!held_[row]->hold(batch_lock_wait(open.path, stop_))) {
            stopped_ = true;
            held_.clear(); // every file goes, and its lock with it
            return false;
        }
    }
    return true;
}

bool ProjectBatchFiles::hold_the_rest(bool make) {
    // The files that stand first, then (with `make`) those that are made:
    // a file this run makes is never left behind by a wait that a stop ends
    // for one that it did not make.
    for (const bool making : {false, make}) {
        for (std::size_t row = 0; row < open_files().size(); ++row) {
            const OpenBatchFile& open = open_files()[row];
            if (!has_lines(open) || (held_[row] != nullptr && !held_[row]->found_nothing())) {
                continue;
            }
            held_[row] = std::make_unique<SharedAppend>(open.path);
            const bool taken = held_[row]->try_hold(making);
            // Kept when another process holds the new file: the run lets it
            // go and waits for it again in the order, and a stop of a later
            // wait still finds it made here.
            if (held_[row]->made()) {
                made_.push_back({open.path, held_[row]->device(), held_[row]->inode()});
            }
            if (!taken) {
                return false;
            }
        }
    }
    return true;
}

bool ProjectBatchFiles::hold_all(bool make) {
    // Runs wait for a batch file only while they hold the files before it
    // in the order of the table, never one after it: two runs never wait
    // for each other. A file that came into being since the files were
    // held (another run made it) is taken out of that order, so only when
    // no one holds it; otherwise every lock goes and all are taken again in
    // the order, the new file among them.
    while (!hold_the_rest(make)) {
        if (!hold_in_order()) {
            return false;
        }
    }
    return true;
}

bool ProjectBatchFiles::add() {
    if (stopped_) {
        return false;
    }
    if (!hold_all(true)) {
        remove_made_files();
        note_pending(kAddPlace,
                     "the run was stopped while it waited for a batch summary file that another "
                     "process holds: the project's result document stands, but none of its "
                     "lines were added to the batch summary files");
        report_pending(kAddPlace);
        return false;
    }
    for (std::size_t row = 0; row < open_files().size(); ++row) {
        OpenBatchFile& open = open_files()[row];
        if (open.stream == nullptr) {
            continue;
        }
        const std::string lines = open.header + open.stream->take();
        if (lines.empty() || held_[row] == nullptr) {
            continue;
        }
        const WholeAppend added = held_[row]->add(lines);
        held_[row].reset();
        if (added.unlocked != 0 && !unlocked_said()) {
            unlocked_said() = true;
            note_pending(kAddPlace,
                         "batch summary file \"" + open.path + "\" cannot be locked (" +
                             std::strerror(added.unlocked) +
                             "): this run adds its lines to it, and to any other batch summary "
                             "file that cannot be locked, without the lock, each file's lines in "
                             "one write; the lines of a run that adds to the same file at that "
                             "moment may stand among them");
        }
        if (added.whole) {
            open.header.clear();
        }
        // Said on standard error and in the log, with the reason; the
        // header, when it went with lines that were not added, waits for
        // the lines of the next project.
        if (const std::string why = unadded_lines_text(open.path, added); !why.empty()) {
            note_pending(kAddPlace, "batch summary file " + why);
        }
        report_pending(kAddPlace);
    }
    held_.clear();
    return true;
}

void ProjectBatchFiles::remove_made_files() {
    held_.clear(); // every lock goes first
    for (const MadeFile& f : made_) {
        (void)remove_made_file_left_empty(f.path, f.device, f.inode);
    }
    made_.clear();
}

void add_project_batch_lines() {
    ProjectBatchFiles held({});
    (void)held.add();
}

void report_unopened_batch_files() {
    report_pending(kOpenPlace);
}

void report_unknown_batch_switches() {
    report_pending(kFlagsPlace);
}

void close_all_global_streams() {
    _batch_dir = "";
    close_batch_files();
}

BatchStreamsAside::BatchStreamsAside(std::ofstream* const* own) {
    for (const BatchFile& f : batch_files()) {
        if (f.stream != own && *f.stream != nullptr) {
            aside_.emplace_back(f.stream, *f.stream);
            *f.stream = nullptr;
        }
    }
}

BatchStreamsAside::~BatchStreamsAside() {
    for (const auto& [slot, stream] : aside_) {
        *slot = stream;
    }
}
