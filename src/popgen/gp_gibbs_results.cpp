// The Gibbs phase estimation of one sample and its output: the sample's entry
// that runs the sampler on one phenotype per individual, the list of
// haplotypes found in the best phases, the result section with every
// individual's best phase and its frequency, and the best-phase file.
#include <algorithm>
#include <cassert>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "phase/gp_gibbs_sample.h"
#include "popgen/popgen.h"
#include "runenv/references.h"
#include "runenv/settings.h"

namespace {

// The citation of the method in the result section.
constexpr const char* kCitationKey = "Zephon_phase_2003";
// Narrowest name column of the phase list: the width of its heading.
constexpr int kMinNameWidth = 11;
// Width of the frequency column of the phase list.
constexpr int kFreqWidth = 11;

// "[ " and a haplotype number from 1, right-aligned in 5 characters, "]".
void write_hapl_id(std::ostream& f, int id) {
    f << "[ " << std::setw(5) << id + 1 << "]";
}

} // namespace

// ---- The sample's entry ----

int PopGenetics::comp_gam_phase_Gibbs(settings& s) {
    // One entry of count 1 per individual; copies of a phenotype keep its name.
    TPhenDB individuals(sample_genotypes);
    individuals.explode_base();
    _gibbsSampler.reset();
    _gibbsSampler = std::make_unique<TGenotSample>(individuals, sample_alleles, s,
                                                   sample_profile.missing_data());
    _gibbsSampler->performGibbs();
    if (s.is_stop() != 0) {
        _gibbsSampler->releasePhenotypes();
        return 0;
    }
    // Without a drawn sample (GibbsNumSamples of 0 or less) there is no
    // section.
    if (s.GibbsNumSamples > 0) {
        _gibbsSampler->writeResults(s.ofs());
    }
    // The expanded list ends with this call: the sampler no longer reads it.
    _gibbsSampler->releasePhenotypes();
    return 1;
}

// ---- Estimated haplotypes ----

void TGenotSample::constructEstimatedHaploDB() {
    // Best phases that were never derived hold no gametes to list.
    if (!phases_estimated_) {
        return;
    }
    for (TGenotIndividual& best : best_phases_) {
        for (TGamete* g : {&best.first_, &best.second_}) {
            const auto same =
                std::find(estimated_haplotypes_.begin(), estimated_haplotypes_.end(), *g);
            if (same != estimated_haplotypes_.end()) {
                g->set_hapl_id(static_cast<int>(same - estimated_haplotypes_.begin()));
                same->set_copies(same->copies() + 1);
            } else {
                g->set_copies(1);
                g->set_hapl_id(static_cast<int>(estimated_haplotypes_.size()));
                estimated_haplotypes_.push_back(*g);
            }
        }
    }
}

// ---- Result section ----

void TGenotSample::writeResults(std::fstream* f) {
    if (f == nullptr) {
        return;
    }
    assert(phenotypes_ != nullptr);
    const settings& s = *sett_;
    const int N = s.GibbsNumSamples;
    std::fstream& out = *f;
    out << "\n======================================================="
        << "\nEstimation of gametic phase from multi-locus diploid data"
        << "\nbased on a Gibbs sampling strategy"
        << "\n=======================================================\n\n";
    { const References cite(out, kCitationKey); }
    out << std::setprecision(4);
    out << "\nEstimation parameters :"
        << "\n=======================\n"
        << "\n\tBurnin                   : " << s.GibbsBurnIn
        << "\n\tSampling interval        : " << s.GibbsSamplingInterval
        << "\n\tNum. samples             : " << N << std::fixed << std::setprecision(4)
        << "\n\tAve. prior alpha         : " << s.GibbsAlphaInitValue
        << "\n\tAve. post alpha          : ";
    if (N > 0) {
        out << post_alpha_sum_ / N;
    } else {
        out << "not computed";
    }
    out << "\n\tEpsilon value            : " << s.GibbsEpsilonValue
        << "\n\tHet. site influence zone : " << s.GibbsHetSiteInfluenceZone
        << "\n\tWindow size              : " << s.gibbs_window_size
        << "\n\tGamma parameter          : " << s.GibbsGamma << "\n";
    // A sample without individuals has no first entry: no loci.
    out << "\nSample properties :"
        << "\n===================\n"
        << "\nNum. individuals           : " << phenotypes_->nb_individuals()
        << "\nNum. ambiguous individuals : " << num_ambiguous_
        << "\nNum. loci                  : " << phenotypes_->num_loci()
        << "\nNum. polymorphic loci      : " << num_polymorphic_ << "\n";
    if (num_ambiguous_ == 0) {
        out << "\n NO AMBIGUOUS INDIVIDUALS IN THIS SAMPLE, PHASE ESTIMATION SKIPPED\n\n";
        return;
    }
    // The haplotypes and phases are those of the best phases, which only
    // drawn samples give.
    if (!phases_estimated_) {
        out << "\n NO SAMPLE DRAWN, BEST PHASES AND HAPLOTYPES NOT COMPUTED\n\n";
        return;
    }
    constructEstimatedHaploDB();
    out << std::right;
    writeHaplotypeList(out);
    writePhaseList(out);
    out << "\n" << std::endl;
}

void TGenotSample::writeHaplotypeList(std::ostream& f) const {
    f << "\nList of estimated haplotype frequencies"
      << "\n---------------------------------------\n\n";
    f << "   "
      << "[ "
      << "Hapl. ID"
      << "]\t" << std::setw(12) << "Hapl. freq."
      << "\t"
      << "Haplotype definition\n";
    f << "   "
      << "===========\t"
      << "===========\t"
      << "====================\n";
    for (int j = 0; j < static_cast<int>(estimated_haplotypes_.size()); ++j) {
        const TGamete& h = estimated_haplotypes_[static_cast<size_t>(j)];
        // The copies of the haplotype among the best-phase gametes stand
        // under the frequency heading.
        f << "   ";
        write_hapl_id(f, j);
        f << "\t" << std::setw(12) << h.copies() << "\t";
        writeAlleleText(f, h);
        f << "\n";
    }
}

void TGenotSample::writePhaseList(std::ostream& f) {
    const settings& s = *sett_;
    const double N = s.GibbsNumSamples;
    f << "\nEstimated gametic phase of all individuals"
      << "\n------------------------------------------\n";
    int w = kMinNameWidth;
    for (int i = 0; i < num_individuals_; ++i) {
        w = std::max(w, (*phenotypes_)[i]->name().length());
    }
    f << std::setw(w) << "Indiv. name\t" << std::setw(kFreqWidth) << "Phase freq.\t"
      << "[ "
      << "Hapl. ID"
      << "]"
      << "\t"
      << "Constituant haplotypes\n";
    f << std::setw(w) << "===========\t"
      << "===========\t"
      << "=========="
      << "\t"
      << "======================\n";

    std::ofstream* best_file = nullptr;
    if (s.GibbsOutputGamPhase != 0 && sett_->nb_phase_outputs() > 0 &&
        open_append_file_or_warn(sett_->phase_stream(0), sett_->phase_file_name(0).c_str(),
                                 "TGenotSample::writeResults()")) {
        best_file = &sett_->phase_stream(0);
    }
    const std::string name_blanks(static_cast<size_t>(w), ' ');
    const std::string freq_blanks(static_cast<size_t>(kFreqWidth), ' ');
    f << std::fixed << std::setprecision(3);
    for (int i = 0; i < num_individuals_; ++i) {
        const TGenotIndividual& b = best_phases_[static_cast<size_t>(i)];
        const my_string& name = (*phenotypes_)[i]->name();
        f << std::setw(w) << as_text(name) << "\t" << std::setw(kFreqWidth) << b.count() / N
          << "\t";
        write_hapl_id(f, b.first().hapl_id());
        f << "\t";
        writeAlleleText(f, b.first());
        f << "\n";
        f << name_blanks << "\t" << freq_blanks << "\t";
        write_hapl_id(f, b.second().hapl_id());
        f << "\t";
        writeAlleleText(f, b.second());
        f << "\n";
        if (best_file != nullptr) {
            std::ostream& o = *best_file;
            o << std::right << std::setw(w) << as_text(name) << "\t" << std::setw(kFreqWidth) << 1
              << "\t";
            writeAlleleText(o, b.first());
            o << "\n" << name_blanks << "\t" << freq_blanks << "\t";
            writeAlleleText(o, b.second());
            o << "\n";
        }
    }
    if (best_file != nullptr) {
        best_file->close();
    }
}
