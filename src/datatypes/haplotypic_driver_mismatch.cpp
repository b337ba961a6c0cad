// The mismatch distribution of the DNA and RFLP driver: the distance method,
// the driver's own table of binary (RFLP) data, the blocks that hand the
// distribution to the sudden and spatial expansion fits, and the batch lines
// "mismatch.sum", "mismatch_sp3.sum", "mismatch_sp4.sum" and
// "only_mismatch_sp.txt".
#include <cstdint>
#include <fstream>
#include <string>

#include "datatypes/expansion_fits.h"
#include "datatypes/haplotypic_driver.h"
#include "runenv/glbobj.h"

namespace {

// The rules of the expansion blocks.
constexpr int EXPANSION_STARS = 54;
constexpr int EXPANSION_DASHES = 53;

} // namespace

bool HaplotypicDriver::expansion_block(const char* title, const char* binary_title,
                                       std::ofstream* line, int estimate_columns) {
    std::fstream& out = doc();
    const std::string stars(EXPANSION_STARS, '*');
    if (neutrality_.binary_layout) {
        out << binary_title << "\n" << std::string(EXPANSION_DASHES, '-') << "\n";
    } else {
        out << "\n\n" << stars << title << "\n" << stars << "\n";
    }
    observed_mismatch_moments();
    // A sample of one gene copy has no pair: its mean and variance say "not
    // computed", as the estimates of a fit that does not run.
    const bool pairs = !sample_.one_gene_copy();
    if (line != nullptr) {
        *line << (pairs ? sample_._mismatchMean : NOT_COMPUTED) << "\t"
              << (pairs ? sample_._mismatchVariance : NOT_COMPUTED) << "\t";
    }
    if (pairs && sample_._mismatchVariance > SMALLEST_MISMATCH_VARIANCE) {
        return true;
    }
    if (pairs) {
        out << "\n\n    The variance of the mismatch distribution is to small,\n";
    } else {
        out << "\n\n    A sample of one gene copy holds no pair of gene copies:\n";
    }
    out << "    no demographic parameters can be estimated." << std::endl;
    // The line keeps its columns: the fit's estimates say that it did not
    // run, and the counts stay under their titles.
    if (line != nullptr) {
        write_missing_estimates(*line, estimate_columns);
    }
    return false;
}

void HaplotypicDriver::uncompared_mismatch(std::ofstream* sudden, std::ofstream* spatial,
                                           std::ofstream* spatial4, std::ofstream* only) {
    uncompared_mismatch_line();
    // The lines keep the columns of a fit that does not run, "not computed"
    // for the mean, the variance and the estimates, and hold no count.
    if (sudden != nullptr && run_.MismatchDemogExp != 0) {
        *sudden << NOT_COMPUTED << "\t" << NOT_COMPUTED << "\t";
        write_missing_estimates(*sudden, kSuddenEstimateColumns);
    }
    if (spatial != nullptr && run_.MismatchSpatialExp != 0) {
        *spatial << NOT_COMPUTED << "\t" << NOT_COMPUTED << "\t";
        write_missing_estimates(*spatial, kSpatialEstimateColumns);
    }
    if (only != nullptr) {
        name_pair(*only);
    }
    // One line per sample in each file, as for any other sample.
    for (std::ofstream* line : {sudden, spatial, only, spatial4}) {
        if (line != nullptr) {
            *line << "\n";
        }
    }
    doc() << std::endl;
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
}

bool HaplotypicDriver::mismatch() {
    // A fit that cannot be made runs no bootstrap: its share is done.
    return counted(run_.mismatch_fits_work(), [this] { return mismatch_and_fits(); });
}

bool HaplotypicDriver::mismatch_and_fits() {
    // Until a fit runs on this distribution the sample has none.
    sample_._suddenExpansionFitted = false;
    sample_._spatialExpansionFitted = false;
    if (!compute_mismatch()) {
        return false;
    }
    std::fstream& out = doc();
    out << "Distance method : ";
    mismatch_method_line(out);

    std::ofstream* sudden = batch(_MISMATCH_, ofs_mismatch);
    std::ofstream* spatial = batch(_MISMATCH_, ofs_mismatch_sp3);
    std::ofstream* spatial4 = batch(_MISMATCH_, ofs_mismatch_sp4);
    std::ofstream* only = batch(_MISMATCH_, ofs_only_mismatch);
    for (std::ofstream* line : {sudden, spatial, spatial4}) {
        if (line != nullptr) {
            name_pair(*line);
            mismatch_method_columns(*line);
        }
    }
    if (sample_.no_usable_locus()) {
        uncompared_mismatch(sudden, spatial, spatial4, only);
        return true;
    }
    const int last = sample_._expMaxMismatch > 0 ? sample_._expMaxMismatch : sample_._maxMismatch;
    if (neutrality_.binary_layout) {
        mismatch_table(last);
    }
    if (run_.MismatchDemogExp != 0 &&
        expansion_block("\nParameters estimated under the sudden expansion model:",
                        "\n\nEstimated parameters from the sudden expansion model:", sudden,
                        kSuddenEstimateColumns)) {
        (void)est_demog_mis(sample_, &run_, out);
        out << std::endl;
    }
    if (run_.MismatchSpatialExp != 0 &&
        expansion_block("\nParameters estimated under the spatial expansion model:",
                        "\n\nEstimated parameters from the spatial expansion model:", spatial,
                        kSpatialEstimateColumns)) {
        (void)est_spatial_mis(sample_, &run_, out);
    }
    if (only != nullptr) {
        name_pair(*only);
    }
    const auto& observed = sample_._obsMismatch;
    if (last != 0 && !observed.empty() && !sample_._expMismatch.empty()) {
        for (int i = 0; i <= sample_._maxMismatch; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::int64_t count = at < observed.size() ? observed[at] : 0;
            for (std::ofstream* line : {sudden, spatial, only}) {
                if (line != nullptr) {
                    *line << count << "\t";
                }
            }
        }
    } else {
        const std::int64_t pairs = pairs_of_gene_copies();
        for (std::ofstream* line : {sudden, spatial}) {
            if (line != nullptr) {
                *line << pairs;
            }
        }
    }
    // Every sample's lines end here, "mismatch_sp4.sum" included, so that
    // each file holds one line per sample.
    for (std::ofstream* line : {sudden, spatial, only, spatial4}) {
        if (line != nullptr) {
            *line << "\n";
        }
    }
    out << std::endl;
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}
