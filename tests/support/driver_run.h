// Test support: the surroundings of one call of a sample's per-sample driver
// (test_methods): settings with the result document in a temporary folder
// (HTML output, run identifier "RUN", project file "proj.vxp", the data type
// of the project, DNA unless given), the eleven
// batch summary files of the driver switched on, and the texts that the
// driver's sections share (rules, headings, citations). The old switches,
// streams, project name and output mode come back when the run goes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "coalescent/genealgy.h"
#include "popgen/popgen.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "support/output_mode.h"
#include "support/tempdir.h"

class DriverRun {
  public:
    explicit DriverRun(TDataType type = DNA) : html_(false) {
        run.set_data_type(type);
        result_.open(dir_.file("result.htm"), std::ios::out | std::ios::trunc);
        run.set_ofs(&result_);
        run.set_run_id("RUN");
        run.set_result_file(my_string(dir_.file("result.htm").c_str()));
        run.set_js_file(my_string(dir_.file("result.js").c_str()));
        run.TransitionWeight = run.TranversionWeight = run.DeletionWeight = 1.0;
        run.AllowedLevelOfMissingData = 0.05;
        run.set_project_file(my_string("proj.vxp"));
        saved_silent_ = silentVarnex;
        silentVarnex = 1;
        // A project run empties the statistics shared by the samples, and
        // starts without the site counters of earlier simulations.
        PopGenetics::globalAllelicDB.destroy();
        PopGenetics::globalSubstPolymSites.Flush();
        TNode::hits.Flush();
        for (Batch& b : batches_) {
            b.saved_switch = *b.on;
            b.saved_stream = *b.stream;
            b.file = std::make_unique<std::ofstream>(dir_.file(b.name));
            *b.on = 1;
            *b.stream = b.file.get();
        }
    }
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;
    ~DriverRun() {
        // In reverse, so that a switch shared by several files gets back the
        // value saved first.
        for (auto b = batches_.rbegin(); b != batches_.rend(); ++b) {
            *b->on = b->saved_switch;
            *b->stream = b->saved_stream;
        }
        silentVarnex = saved_silent_;
    }

    std::string document() {
        result_.flush();
        return read_file(dir_.file("result.htm"));
    }
    std::string tree_menu() const { return read_file(dir_.file("result.js")); }
    // The text of a batch file by its name ("gen_div.sum" ...).
    std::string batch(const std::string& name) {
        for (Batch& b : batches_) {
            if (name == b.name) {
                b.file->flush();
            }
        }
        return read_file(dir_.file(name));
    }

    settings run;

  private:
    struct Batch {
        int* on;
        std::ofstream** stream;
        const char* name;
        int saved_switch = 0;
        std::ofstream* saved_stream = nullptr;
        std::unique_ptr<std::ofstream> file;
    };

    TempDir dir_;
    OutputMode html_;
    std::fstream result_;
    char saved_silent_ = 0;
    std::array<Batch, 11> batches_ = {{
        {&_GENE_DIVERSITY_, &ofs_gen_div, "gen_div.sum", 0, nullptr, nullptr},
        {&_NUCLEOTIDE_COMPOSITION_, &ofs_nuc_comp, "nucl_comp.sum", 0, nullptr, nullptr},
        {&_MOLECULAR_DIVERSITY_, &ofs_mol_div, "mold_div.sum", 0, nullptr, nullptr},
        {&_THETA_, &ofs_theta, "theta.sum", 0, nullptr, nullptr},
        {&_ALLELE_FREQS_, &ofs_allele_freqs, "allele_freqs.sum", 0, nullptr, nullptr},
        {&_TAJIMA_, &ofs_tajima, "tajima.sum", 0, nullptr, nullptr},
        {&_FU_FS_, &ofs_fu_fs, "fu_fs.sum", 0, nullptr, nullptr},
        {&_MISMATCH_, &ofs_mismatch, "mismatch.sum", 0, nullptr, nullptr},
        {&_MISMATCH_, &ofs_mismatch_sp3, "mismatch_sp3.sum", 0, nullptr, nullptr},
        {&_MISMATCH_, &ofs_mismatch_sp4, "mismatch_sp4.sum", 0, nullptr, nullptr},
        {&_MISMATCH_, &ofs_only_mismatch, "only_mismatch_sp.txt", 0, nullptr, nullptr},
    }};
};

// ---- Texts shared by the driver's sections ----

inline std::string rule_of(int length, char c = '=') {
    return std::string(static_cast<std::size_t>(length), c);
}

// The heading of a section: its rule, its title with the sample name, the rule.
inline std::string section_heading(const char* title, int rule, const std::string& sample) {
    return "\n" + rule_of(rule) + "\n" + title + sample + ")\n" + rule_of(rule) + "\n\n";
}

// The anchor of a sample of the run "RUN" and its heading.
inline std::string sample_heading(const std::string& sample, int index) {
    return "<A NAME=\"RUN_samp" + std::to_string(index) + "\"></A>\n\n" + rule_of(79) +
           "\n== Sample : \t" + sample + "\n" + rule_of(79) + "\n\n";
}

// The part of a result document from the heading of sample `sample`
// (`index`) up to the first `until` after it (to its end when `until` is
// empty); empty, with a failure of the test, where either is missing.
inline std::string sample_part(const std::string& doc, const std::string& sample, int index,
                               const std::string& until = "") {
    const std::size_t at = doc.find(sample_heading(sample, index));
    const std::size_t end =
        at == std::string::npos || until.empty() ? std::string::npos : doc.find(until, at);
    EXPECT_TRUE(at != std::string::npos && (until.empty() || end != std::string::npos)) << doc;
    return at == std::string::npos ? std::string() : doc.substr(at, end - at);
}

// One citation alone, and a list of them, as the HTML result document shows them.
inline std::string citation(const char* key) {
    return std::string("Reference: <i>") + References::get_reference(my_string(key)).c_str() +
           "</i>\n";
}
inline std::string citations(std::initializer_list<const char*> keys) {
    std::string text;
    for (const char* key : keys) {
        text += std::string("           <i>") + References::get_reference(my_string(key)).c_str() +
                "</i>\n";
    }
    return text;
}

inline std::string standard_heading(const std::string& sample) {
    return section_heading("== Standard diversity indices : (", 31, sample) +
           citation("gene_diversity_1987");
}
inline std::string molecular_heading(const std::string& sample) {
    return section_heading("== Molecular diversity indices : (", 32, sample) +
           citations({"nucleotide_diversity_1987", "pairwise_diff_theta_pi_1983", "theta_hom_1979",
                      "theta_S_1975", "neutral_allele_sampling_1972"});
}
inline std::string frequency_heading(const std::string& sample) {
    return section_heading("== Haplotypes frequency estimation : (", 36, sample) +
           citations({"EM_algorithm_1977", "EM_haplotype_freq_1995", "EM_multilocus_1995",
                      "phase_reconstruction_2001", "Zephon_phase_2003"});
}

// The head of the per-locus table of haplotypic data (49-dash rules).
inline std::string locus_table_head() {
    const std::string dashes = rule_of(49, '-') + "\n";
    return "\n\nResults are only shown for polymorphic loci\n" + dashes + "           Num.\n" +
           "           gene     Num.        Exp.\n" + "Locus#    copies   alleles       Het\n" +
           dashes;
}
