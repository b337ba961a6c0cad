// Test support: a samples collection for the within-sample summary tables,
// whose values the test sets (no analysis runs), and the run's settings
// writing the result document and the tree-menu file into a temporary
// folder. The output switch and the time of the XML section tags are set for
// the test and put back afterwards; the batch collector's switches and
// arrays are cleared before and after.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "runenv/xml.h"
#include "samples/sample.h"
#include "support/output_mode.h"
#include "support/tempdir.h"

inline void clear_collector() {
    SumStat.resetComputationFlags();
    for (auto* a : {&SumStat.K_, &SumStat.Ksd_, &SumStat.H_, &SumStat.Hsd_, &SumStat.S_,
                    &SumStat.Ssd_, &SumStat.prS_, &SumStat.D_, &SumStat.Dsd_, &SumStat.FS_,
                    &SumStat.FSsd_, &SumStat.Pi_, &SumStat.GW_, &SumStat.GWsd_, &SumStat.NGW_,
                    &SumStat.NGWsd_, &SumStat.R_, &SumStat.Rsd_}) {
        a->Flush();
    }
    for (double* v :
         {&SumStat.mean_K, &SumStat.sd_K,    &SumStat.tot_K, &SumStat.mean_H, &SumStat.sd_H,
          &SumStat.tot_H,  &SumStat.mean_S,  &SumStat.sd_S,  &SumStat.tot_S,  &SumStat.mean_Pi,
          &SumStat.sd_Pi,  &SumStat.mean_GW, &SumStat.sd_GW, &SumStat.tot_GW, &SumStat.mean_NGW,
          &SumStat.sd_NGW, &SumStat.mean_R,  &SumStat.sd_R,  &SumStat.tot_R,  &SumStat.mean_D,
          &SumStat.sd_D,   &SumStat.mean_FS, &SumStat.sd_FS}) {
        *v = 0.0;
    }
}

class SummaryRun {
  public:
    SummaryRun(TDataType type, bool xml) : mode_(xml), saved_time_(TXmlTag::time) {
        TXmlTag::time = "T";
        clear_collector();
        PopGenetics::globalAllelicDB.destroy();
        PopGenetics::globalSubstPolymSites.Flush();
        run.set_data_type(type);
        samples.set_data_type(type);
        // The result folder beside the project, as a run makes it.
        std::filesystem::create_directory(dir.file("proj.res"));
        run.set_result_file(
            my_string(dir.file(xml ? "proj.res/proj.xml" : "proj.res/proj.htm").c_str()));
        run.set_js_file(my_string(dir.file("proj.js").c_str()));
        // While a project runs, its folder is that of its cleaned copies.
        run.set_project_dir(my_string(dir.file("proj.res/cleaned/").c_str()));
        run.set_run_id("run 1");
        doc_.open(dir.file("doc.txt"), std::ios::out | std::ios::trunc);
        imbue_engine_number_format(doc_);
        run.set_ofs(&doc_);
    }
    SummaryRun(const SummaryRun&) = delete;
    SummaryRun& operator=(const SummaryRun&) = delete;
    ~SummaryRun() {
        samples.clean();
        PopGenetics::globalAllelicDB.destroy();
        PopGenetics::globalSubstPolymSites.Flush();
        clear_collector();
        TXmlTag::time = saved_time_;
    }

    // A new sample of the class at the end of the collection, of two gene
    // copies until the test gives it its own size (a sample of one copy has
    // no value of the indices that divide by n - 1).
    template <class Sample> Sample& add(const char* name) {
        auto* p = new Sample();
        p->pop_name() = name;
        p->nb_genes() = 2.0;
        p->pop_index() = samples.NbPopulations();
        (void)samples.sample_list.Add(p);
        return *p;
    }
    template <class Sample> Sample& at(int k) { return dynamic_cast<Sample&>(*samples[k]); }

    // Haplotypic data (0) or genotypes of known (1) or unknown (2) phase.
    void set_form(int form) {
        const int genotypic = form == 0 ? 0 : 1;
        const int phase = form == 2 ? 0 : 1;
        run.set_genotypic_data(genotypic);
        run.set_gametic_phase(phase);
        samples.set_genotypic_data(genotypic);
        samples.set_gametic_phase(phase);
    }

    std::string document() {
        doc_.flush();
        return read_file(dir.file("doc.txt"));
    }
    std::string menu() const { return read_file(dir.file("proj.js")); }
    // What the summary writes, from a fresh start of the document.
    std::string write() {
        samples.WriteSummaryStatistics(run);
        return document();
    }

    TempDir dir;
    settings run;
    Samples samples;

  private:
    OutputMode mode_;
    my_string saved_time_;
    std::fstream doc_;
};
