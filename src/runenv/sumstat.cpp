/*
 * Turns a definition file of keywords into switches, and the switched-on statistics into
 * tab-separated title and value text. The keyword table ties each keyword to a member flag, so
 * clearing and setting flags are loops over one list. Titles and values come from the same walk in
 * output(), which keeps columns and numbers in step as long as flags, data type and vector lengths
 * stay the same between the two calls. The text gathers in header and stats until a reset empties
 * them. Definitions must therefore be read before any output is collected, since reading one
 * resets both texts.
 */
#include "runenv/sumstat.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "foundation/keyvalue.h"
#include "foundation/public.h"

namespace {

// Pairs a keyword with a pointer to member, so a loop can reach the flag in whichever collector it
// runs on, as this->*k.flag.
struct StatKeyword {
    // Must be upper case, because checkForStat upper-cases the line before it searches for the
    // keyword.
    const char* keyword;
    bool TSumStat::*flag;
};

using T = TSumStat;

// The 59 keywords of a statistics definition file.
const StatKeyword kKeywords[] = {
    {"POP_LEVEL", &T::POP_LEVEL},
    {"GROUP_LEVEL", &T::GROUP_LEVEL},
    {"ALL_K", &T::ALL_K},
    {"ALLSD_K", &T::ALLSD_K},
    {"MEAN_K", &T::MEAN_K},
    {"SD_K", &T::SD_K},
    {"TOT_K", &T::TOT_K},
    {"ALL_H", &T::ALL_H},
    {"ALLSD_H", &T::ALLSD_H},
    {"MEAN_H", &T::MEAN_H},
    {"SD_H", &T::SD_H},
    {"TOT_H", &T::TOT_H},
    {"ALL_S", &T::ALL_S},
    {"ALLSD_S", &T::ALLSD_S},
    {"PRIVATE_S", &T::PRIVATE_S},
    {"MEAN_S", &T::MEAN_S},
    {"SD_S", &T::SD_S},
    {"TOT_S", &T::TOT_S},
    {"ALL_TAJIMAD", &T::ALL_TAJIMAD},
    {"ALLSD_TAJIMAD", &T::ALLSD_TAJIMAD},
    {"MEAN_TAJIMAD", &T::MEAN_TAJIMAD},
    {"SD_TAJIMAD", &T::SD_TAJIMAD},
    {"TOT_TAJIMAD", &T::TOT_TAJIMAD},
    {"ALL_FUFS", &T::ALL_FUFS},
    {"ALLSD_FUFS", &T::ALLSD_FUFS},
    {"MEAN_FUFS", &T::MEAN_FUFS},
    {"SD_FUFS", &T::SD_FUFS},
    {"TOT_FUFS", &T::TOT_FUFS},
    {"ALL_PI", &T::ALL_PI},
    {"MEAN_PI", &T::MEAN_PI},
    {"SD_PI", &T::SD_PI},
    {"TOT_PI", &T::TOT_PI},
    {"ALL_GW", &T::ALL_GW},
    {"ALLSD_GW", &T::ALLSD_GW},
    {"MEAN_GW", &T::MEAN_GW},
    {"SD_GW", &T::SD_GW},
    {"TOT_GW", &T::TOT_GW},
    {"ALL_NGW", &T::ALL_NGW},
    {"ALLSD_NGW", &T::ALLSD_NGW},
    {"MEAN_NGW", &T::MEAN_NGW},
    {"SD_NGW", &T::SD_NGW},
    {"ALL_RANGE", &T::ALL_RANGE},
    {"ALLSD_RANGE", &T::ALLSD_RANGE},
    {"MEAN_RANGE", &T::MEAN_RANGE},
    {"SD_RANGE", &T::SD_RANGE},
    {"TOT_RANGE", &T::TOT_RANGE},
    {"MEAN_ALL_DPRIME", &T::MEAN_ALL_DPRIME},
    {"MEAN_ALL_R2", &T::MEAN_ALL_R2},
    {"ALL_ADJ_DPRIME", &T::ALL_ADJ_DPRIME},
    {"ALL_ADJ_R2", &T::ALL_ADJ_R2},
    {"MEAN_ADJ_DPRIME", &T::MEAN_ADJ_DPRIME},
    {"MEAN_ADJ_R2", &T::MEAN_ADJ_R2},
    {"FLANK_DPRIME", &T::FLANK_DPRIME},
    {"FLANK_R2", &T::FLANK_R2},
    {"GLOBAL_FSTAT", &T::GLOBAL_FSTAT},
    {"GLOBALSD_FSTAT", &T::GLOBALSD_FSTAT},
    {"PAIRWISE_FST", &T::PAIRWISE_FST},
    {"PAIRWISE_PI", &T::PAIRWISE_PI},
    {"PAIRWISE_DMUSQR", &T::PAIRWISE_DMUSQR},
};

// The array takes its size from its rows, so a row added or dropped by accident stops the build; a
// new keyword needs both a row and a new count.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 59, "59 statistics keywords");

// Writes either titles or values into a text, each followed by a tab.
class Emitter {
  public:
    // Keeps only the pointer to the prefix, so the text must outlive the emitter; output() passes
    // string literals.
    Emitter(bool titles, const char* prefix) : titles_(titles), prefix_(prefix) {}

    // A per-sample vector: titles stem1, stem2, ...; values each element.
    void vec(bool on, const char* stem, const MY_TArrayAsVector<double>& v) {
        if (!on) {
            return;
        }
        // The current length decides the number of columns: an empty vector gives neither titles
        // nor values, even when its flag is on.
        for (int i = 0; i < v.GetItemsInContainer(); ++i) {
            if (titles_) {
                out_ << prefix_ << stem << (i + 1) << '\t';
            } else {
                // The stream keeps its default precision of six significant digits, so 0.123456789
                // is written as 0.123457.
                out_ << v[i] << '\t';
            }
        }
    }

    void scalar(bool on, const char* title, double value) {
        if (!on) {
            return;
        }
        if (titles_) {
            out_ << prefix_ << title << '\t';
        } else {
            out_ << value << '\t';
        }
    }

    // Pairwise values: titles stem_i_j for i = 2..n, j = 1..i-1, with n the
    // number of samples whose pairs the vector holds.
    void pairs(bool on, const char* stem, const MY_TArrayAsVector<double>& v) {
        if (!on) {
            return;
        }
        // Values need no pair indices: they go out in storage order, which must be the order of
        // the titles below (2_1, 3_1, 3_2, ...).
        if (!titles_) {
            vec(true, "", v);
            return;
        }
        // Recovers n from the pair count b = n(n-1)/2, for which 8b + 1 = (2n-1) squared. With b =
        // 6 the root is 7 and n is 4, giving 2_1 to 4_3; with b = 0 n is 1 and the loops write
        // nothing.
        const int b = v.GetItemsInContainer();
        const int root = static_cast<int>(std::floor(std::sqrt(8.0 * b + 1.0)));
        const int n = (root + 1) / 2;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j < i; ++j) {
                out_ << prefix_ << stem << i << '_' << j << '\t';
            }
        }
    }

    std::string text() const { return out_.str(); }

  private:
    bool titles_;
    const char* prefix_;
    std::ostringstream out_;
};

} // namespace

TSumStat::TSumStat() = default;

void TSumStat::resetComputationFlags() {
    header = "";
    stats = "";
    for (const StatKeyword& k : kKeywords) {
        this->*k.flag = false;
    }
    // These flags have no row in the keyword table, so the loop above does not reach them and they
    // are cleared by hand.
    hasFIS = hasFST = hasFCT = hasFSC = hasFIT = false;
    groupLevelPass = false;
}

void TSumStat::readDefSSFile(const my_string& name) {
    defFileName = name;
    // Flags are only ever switched on while lines are read, so without this reset the choices of
    // an earlier file would remain in force.
    resetComputationFlags();
    std::ifstream in = input_stream(name.c_str());
    my_string line;
    while (in) {
        line.read_line(in);
        checkForStat(line);
    }
    // A file that could not be read asks for no statistic.
    if (report_read_error(in, "TSumStat::readDefSSFile()", name)) {
        resetComputationFlags();
    }
}

void TSumStat::checkForStat(const my_string& line) {
    my_string text(line);
    // The comment is cut before the search, so a keyword mentioned after a pound sign switches
    // nothing on.
    clearLineAfterPoundSign(text);
    text.to_upper();
    for (const StatKeyword& k : kKeywords) {
        // Matches anywhere in the line, so spacing does not matter and one line can switch on
        // several statistics.
        if (text.contains(k.keyword)) {
            this->*k.flag = true;
        }
    }
}

void TSumStat::outputHeader(TDataType type) {
    output(type, true, header);
}

void TSumStat::outputStats(TDataType type) {
    // Runs before output(), which reads mean_NGW and sd_NGW, and does so whether or not their
    // flags are set.
    if (type == MICROSAT) {
        // The NGW mean and standard deviation come from the per-sample values.
        const int n = NGW_.GetItemsInContainer();
        double sum = 0.0;
        double sum_sq = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += NGW_[i];
            sum_sq += NGW_[i] * NGW_[i];
        }
        // With no values the division is skipped and mean_NGW keeps what it held.
        if (n > 0) {
            mean_NGW = sum / n;
        }
        // Sample standard deviation, with n - 1 as divisor, so it needs two values. For 1 and 3
        // the mean is 2 and sum_sq / n is 5, giving the square root of 2 * (5 - 4), about 1.414.
        if (n > 1) {
            sd_NGW =
                std::sqrt(static_cast<double>(n) / (n - 1) * (sum_sq / n - mean_NGW * mean_NGW));
        }
    }
    output(type, false, stats);
}

// The order of the calls below is the column order of the file. Both title and value passes go
// through it, so a statistic added here gets its title and value in matching places.
void TSumStat::output(TDataType type, bool titles, my_string& target) {
    Emitter e(titles, groupLevelPass ? "gr_" : "");
    e.vec(ALL_K, "K_", K_);
    e.vec(ALLSD_K, "Ksd_", Ksd_);
    e.scalar(MEAN_K, "mean_K", mean_K);
    e.scalar(SD_K, "sd_K", sd_K);
    e.scalar(TOT_K, "tot_K", tot_K);
    e.vec(ALL_H, "H_", H_);
    e.vec(ALLSD_H, "Hsd_", Hsd_);
    e.scalar(MEAN_H, "mean_H", mean_H);
    e.scalar(SD_H, "sd_H", sd_H);
    e.scalar(TOT_H, "tot_H", tot_H);
    // A flag set for a statistic that does not apply to the data type is passed over in titles and
    // values alike, so no empty column appears.
    if (type == DNA || type == RFLP) {
        e.vec(ALL_S, "S_", S_);
        e.vec(ALLSD_S, "Ssd_", Ssd_);
        if (type == DNA) {
            e.vec(PRIVATE_S, "prS_", prS_);
        }
        e.scalar(MEAN_S, "mean_S", mean_S);
        e.scalar(SD_S, "sd_S", sd_S);
        e.scalar(TOT_S, "tot_S", tot_S);
        e.vec(ALL_TAJIMAD, "D_", D_);
        e.vec(ALLSD_TAJIMAD, "Dsd_", Dsd_);
        e.scalar(MEAN_TAJIMAD, "mean_D", mean_D);
        e.scalar(SD_TAJIMAD, "sd_D", sd_D);
        e.vec(ALL_FUFS, "FS_", FS_);
        e.vec(ALLSD_FUFS, "FSsd_", FSsd_);
        e.scalar(MEAN_FUFS, "mean_FS", mean_FS);
        e.scalar(SD_FUFS, "sd_FS", sd_FS);
        e.vec(ALL_PI, "Pi_", Pi_);
        e.scalar(MEAN_PI, "mean_Pi", mean_Pi);
        e.scalar(SD_PI, "sd_Pi", sd_Pi);
    }
    if (type == MICROSAT) {
        e.vec(ALL_GW, "GW_", GW_);
        e.vec(ALLSD_GW, "GWsd_", GWsd_);
        e.scalar(MEAN_GW, "mean_GW", mean_GW);
        e.scalar(SD_GW, "sd_GW", sd_GW);
        e.scalar(TOT_GW, "tot_GW", tot_GW);
        e.vec(ALL_NGW, "NGW_", NGW_);
        e.vec(ALLSD_NGW, "NGWsd_", NGWsd_);
        e.scalar(MEAN_NGW, "mean_NGW", mean_NGW);
        e.scalar(SD_NGW, "sd_NGW", sd_NGW);
        e.vec(ALL_RANGE, "R_", R_);
        e.vec(ALLSD_RANGE, "Rsd_", Rsd_);
        e.scalar(MEAN_RANGE, "mean_R", mean_R);
        e.scalar(SD_RANGE, "sd_R", sd_R);
        e.scalar(TOT_RANGE, "tot_R", tot_R);
    }
    e.vec(MEAN_ALL_DPRIME, "mean_D'_", mean_all_Dprime_);
    e.vec(MEAN_ALL_R2, "mean_R2_", mean_all_R2_);
    e.vec(ALL_ADJ_DPRIME, "adj_D'_", adj_Dprime_);
    e.vec(ALL_ADJ_R2, "adj_R2_", adj_R2_);
    e.vec(MEAN_ADJ_DPRIME, "mean_adj_D'_", mean_adj_Dprime_);
    e.vec(MEAN_ADJ_R2, "mean_adj_R2_", mean_adj_R2_);
    e.vec(FLANK_DPRIME, "flank_D'_", flank_Dprime_);
    e.vec(FLANK_R2, "flank_R2_", flank_R2_);
    // These columns follow the presence flags rather than GLOBAL_FSTAT, so an index appears only
    // when it has been marked as present.
    e.scalar(hasFIS, "FIS", valFIS);
    e.scalar(hasFST, "FST", valFST);
    e.scalar(hasFCT, "FCT", valFCT);
    e.scalar(hasFSC, "FSC", valFSC);
    e.scalar(hasFIT, "FIT", valFIT);
    e.pairs(PAIRWISE_FST, "FST_", FST_);
    e.pairs(PAIRWISE_PI, "PI_", PI_);
    e.pairs(PAIRWISE_DMUSQR, "DMUSQ_", DMUSQ_);
    // Appends, so successive passes build up one text. With both levels on, a group-level pass
    // leaves its line open and the sample-level pass after it adds its columns and the line end.
    target += e.text().c_str();
    // With both levels the group-level part and the sample-level part share one line.
    if (!groupLevelPass || (GROUP_LEVEL && !POP_LEVEL)) {
        target += "\n";
    }
}

void TSumStat::writeToFile(int mode) {
    std::ofstream out;
    // Each opener returns false on failure, and then nothing is written. The texts are not cleared
    // after writing, so a second call in append mode adds them again unless they were reset.
    if (append ? !open_append_file_or_warn(out, outFileName.c_str(), "TSumStat::writeToFile()")
               : !open_new_file(out, outFileName.c_str())) {
        return;
    }
    switch (mode) {
    case 0:
        out << stats;
        break;
    case 1:
        out << header << stats;
        break;
    case 2:
        out << header;
        break;
    // The mode is looked at only after the file has been opened; any other value adds no text to
    // it.
    default:
        break;
    }
}
