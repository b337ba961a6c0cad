// TSumStat: the batch summary-statistics collector. It gathers chosen summary
// statistics over the samples of a project into one tab-separated header line
// and value line per project. It owns its value vectors and texts. Nothing in
// the engine sets its switches, so in a run it stays inert and writes no file.
#pragma once

#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/datatype.h"

class TSumStat {
  public:
    TSumStat();
    TSumStat(const TSumStat&) = delete;
    TSumStat& operator=(const TSumStat&) = delete;
    ~TSumStat() = default;

    // Empties header and stats and clears every statistic, presence and level
    // flag and groupLevelPass; leaves append, active, names and values alone.
    void resetComputationFlags();
    // Reads a statistics definition file: resets the flags, then passes each
    // line to checkForStat. Does not switch the collector on.
    void readDefSSFile(const my_string& name);
    // Sets the flag of every keyword the line (comment cut, upper-cased) contains.
    void checkForStat(const my_string& line);
    // Appends the column titles / the values of the flagged statistics for the
    // data type, then a line end unless the group-level part must continue.
    void outputHeader(TDataType type);
    void outputStats(TDataType type);
    // Writes to outFileName: 0 stats, 1 header then stats, 2 header. The
    // file is written anew, or with `append` added to (a link under its name
    // is then left as it is: a WARNING names it and nothing is written).
    void writeToFile(int mode);

    my_string outFileName;
    my_string defFileName;
    my_string header;
    my_string stats;
    bool append = false;
    bool active = false;

    // Statistic flags, one per keyword of the definition file.
    bool ALL_K = false, ALLSD_K = false, MEAN_K = false, SD_K = false, TOT_K = false;
    bool ALL_H = false, ALLSD_H = false, MEAN_H = false, SD_H = false, TOT_H = false;
    bool ALL_S = false, ALLSD_S = false, PRIVATE_S = false, MEAN_S = false, SD_S = false,
         TOT_S = false;
    bool ALL_TAJIMAD = false, ALLSD_TAJIMAD = false, MEAN_TAJIMAD = false, SD_TAJIMAD = false,
         TOT_TAJIMAD = false;
    bool ALL_FUFS = false, ALLSD_FUFS = false, MEAN_FUFS = false, SD_FUFS = false, TOT_FUFS = false;
    bool ALL_PI = false, MEAN_PI = false, SD_PI = false, TOT_PI = false;
    bool ALL_GW = false, ALLSD_GW = false, MEAN_GW = false, SD_GW = false, TOT_GW = false;
    bool ALL_NGW = false, ALLSD_NGW = false, MEAN_NGW = false, SD_NGW = false;
    bool ALL_RANGE = false, ALLSD_RANGE = false, MEAN_RANGE = false, SD_RANGE = false,
         TOT_RANGE = false;
    // Presence flags of the fixation indices, set by the AMOVA designs.
    bool hasFIS = false, hasFST = false, hasFCT = false, hasFSC = false, hasFIT = false;
    bool GLOBAL_FSTAT = false, GLOBALSD_FSTAT = false;
    bool PAIRWISE_FST = false, PAIRWISE_PI = false, PAIRWISE_DMUSQR = false;
    bool MEAN_ALL_DPRIME = false, MEAN_ALL_R2 = false, ALL_ADJ_DPRIME = false, ALL_ADJ_R2 = false,
         MEAN_ADJ_DPRIME = false, MEAN_ADJ_R2 = false, FLANK_DPRIME = false, FLANK_R2 = false;
    bool POP_LEVEL = false, GROUP_LEVEL = false;
    // True during the project run's group-level pass: titles get "gr_".
    bool groupLevelPass = false;
    // The GLOBAL_FSTAT switch under the name the AMOVA designs read.
    bool& globalFstat = GLOBAL_FSTAT;

    // Values, named after their column titles (per-sample vectors end in "_").
    MY_TArrayAsVector<double> K_{0, 10}, Ksd_{0, 10};
    double mean_K = 0.0, sd_K = 0.0, tot_K = 0.0;
    MY_TArrayAsVector<double> H_{0, 10}, Hsd_{0, 10};
    double mean_H = 0.0, sd_H = 0.0, tot_H = 0.0;
    MY_TArrayAsVector<double> S_{0, 10}, Ssd_{0, 10}, prS_{0, 10};
    double mean_S = 0.0, sd_S = 0.0, tot_S = 0.0;
    MY_TArrayAsVector<double> D_{0, 10}, Dsd_{0, 10};
    double mean_D = 0.0, sd_D = 0.0, tot_D = 0.0;
    MY_TArrayAsVector<double> FS_{0, 10}, FSsd_{0, 10};
    double mean_FS = 0.0, sd_FS = 0.0, tot_FS = 0.0;
    MY_TArrayAsVector<double> Pi_{0, 10};
    double mean_Pi = 0.0, sd_Pi = 0.0, tot_Pi = 0.0;
    MY_TArrayAsVector<double> GW_{0, 10}, GWsd_{0, 10};
    double mean_GW = 0.0, sd_GW = 0.0, tot_GW = 0.0;
    MY_TArrayAsVector<double> NGW_{0, 10}, NGWsd_{0, 10};
    double mean_NGW = 0.0, sd_NGW = 0.0;
    MY_TArrayAsVector<double> R_{0, 10}, Rsd_{0, 10};
    double mean_R = 0.0, sd_R = 0.0, tot_R = 0.0;
    double valFIS = 0.0, valFST = 0.0, valFCT = 0.0, valFSC = 0.0, valFIT = 0.0;
    MY_TArrayAsVector<double> FST_{0, 20}, PI_{0, 20}, DMUSQ_{0, 20};
    // Linkage-disequilibrium values, one vector per keyword, in keyword order.
    MY_TArrayAsVector<double> mean_all_Dprime_, mean_all_R2_, adj_Dprime_, adj_R2_,
        mean_adj_Dprime_, mean_adj_R2_, flank_Dprime_, flank_R2_;

  private:
    // The walk shared by outputHeader (titles) and outputStats (values).
    void output(TDataType type, bool titles, my_string& target);
};

// The one collector of the engine.
extern TSumStat SumStat;
