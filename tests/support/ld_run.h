// Test support for the gametic-disequilibrium operations of the statistics
// layer: a run with its result document and the three linkage batch files
// ("l_d_pro.sum", "l_d_val.sum", "link_dis.sum") in a temporary folder, the
// batch switch on and the project name set while the run lives; and the
// summary collector's linkage switches and lists, cleared before and after.
#pragma once

#include <array>
#include <fstream>
#include <string>

#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "support/tempdir.h"

class LdRun {
  public:
    explicit LdRun(bool batch = true) {
        result_.open(dir_.file("result.htm"), std::ios::out | std::ios::trunc);
        run.set_ofs(&result_);
        run.MakeExactTestLD = 1;
        run.MarkovChainDememorisationStepsLD = 100;
        run.SignificanceLevelLD = 0.05;
        run.ComputeDvalues = 1;
        run.set_ld_histogram_file(my_string(dir_.file("ld_dis.xl").c_str()));
        run.set_project_file(my_string("proj.vxp"));
        saved_switch_ = _LINKAGE_DISEQUILIBRIUM_;
        saved_pro_ = ofs_link_dis_pro;
        saved_values_ = ofs_distrib_LD;
        saved_histo_ = ofs_link_dis;
        if (batch) {
            pro_.open(dir_.file("l_d_pro.sum"));
            values_.open(dir_.file("l_d_val.sum"));
            histo_.open(dir_.file("link_dis.sum"));
            _LINKAGE_DISEQUILIBRIUM_ = 1;
            ofs_link_dis_pro = &pro_;
            ofs_distrib_LD = &values_;
            ofs_link_dis = &histo_;
        } else {
            _LINKAGE_DISEQUILIBRIUM_ = 0;
        }
    }
    LdRun(const LdRun&) = delete;
    LdRun& operator=(const LdRun&) = delete;
    ~LdRun() {
        _LINKAGE_DISEQUILIBRIUM_ = saved_switch_;
        ofs_link_dis_pro = saved_pro_;
        ofs_distrib_LD = saved_values_;
        ofs_link_dis = saved_histo_;
    }

    std::fstream& out() { return result_; }
    std::string result() { return read_back(result_, "result.htm"); }
    std::string pro() { return read_back(pro_, "l_d_pro.sum"); }
    std::string values() { return read_back(values_, "l_d_val.sum"); }
    std::string histo() { return read_back(histo_, "link_dis.sum"); }
    std::string side_file() const { return read_file(dir_.file("ld_dis.xl")); }
    std::string folder_file(const char* name) const { return dir_.file(name); }

    settings run;

  private:
    template <class Stream> std::string read_back(Stream& s, const char* name) {
        s.flush();
        return read_file(dir_.file(name));
    }

    TempDir dir_;
    std::fstream result_;
    std::ofstream pro_;
    std::ofstream values_;
    std::ofstream histo_;
    int saved_switch_ = 0;
    std::ofstream* saved_pro_ = nullptr;
    std::ofstream* saved_values_ = nullptr;
    std::ofstream* saved_histo_ = nullptr;
};

// The collector's eight linkage switches (all set, or as given) and lists,
// cleared at both ends of a test.
class LinkageCollector {
  public:
    explicit LinkageCollector(bool on) {
        clear();
        for (bool* flag : flags()) {
            *flag = on;
        }
    }
    LinkageCollector(const LinkageCollector&) = delete;
    LinkageCollector& operator=(const LinkageCollector&) = delete;
    ~LinkageCollector() { clear(); }

  private:
    static std::array<bool*, 8> flags() {
        return {&SumStat.MEAN_ALL_DPRIME, &SumStat.MEAN_ALL_R2,     &SumStat.ALL_ADJ_DPRIME,
                &SumStat.ALL_ADJ_R2,      &SumStat.MEAN_ADJ_DPRIME, &SumStat.MEAN_ADJ_R2,
                &SumStat.FLANK_DPRIME,    &SumStat.FLANK_R2};
    }
    static void clear() {
        for (bool* flag : flags()) {
            *flag = false;
        }
        for (auto* list : {&SumStat.mean_all_Dprime_, &SumStat.mean_all_R2_, &SumStat.adj_Dprime_,
                           &SumStat.adj_R2_, &SumStat.mean_adj_Dprime_, &SumStat.mean_adj_R2_,
                           &SumStat.flank_Dprime_, &SumStat.flank_R2_}) {
            list->Flush();
        }
    }
};
