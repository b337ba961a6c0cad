// Bespoke checks of rows of the table of whole runs
// (tests/driver/golden_runs_test.cpp): what a row's excerpts cannot say, as a
// function of the run's folder and of what the run gave back, and the
// functions that write a row's further input files. Each analysis keeps its
// checks in a file of its own beside this header.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/engine_run.h"
#include "support/tempdir.h"

// The number after a label in a text (a failure when the label is absent).
inline double number_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size()));
}

// batch_files_checks.cpp
void check_batch_titles(const TempDir& dir, const GoldenResult& result);

// individual_groups_checks.cpp
void check_individual_groups(const TempDir& dir, const GoldenResult& result);

// mantel_checks.cpp
void check_mantel_alone_as_with_pairwise_fst(const TempDir& dir, const GoldenResult& result);
void check_mantel_determination_in_percent(const TempDir& dir, const GoldenResult& result);

// mismatch_fits_checks.cpp
void check_mismatch_fits(const TempDir& dir, const GoldenResult& result);
void check_spatial_theta_capped(const TempDir& dir, const GoldenResult& result);

// summary_checks.cpp
void check_dna_diversity_summary(const TempDir& dir, const GoldenResult& result);
void check_microsat_summary(const TempDir& dir, const GoldenResult& result);
void check_lacking_locus_summary(const TempDir& dir, const GoldenResult& result);
void check_monomorphic_microsat_summary(const TempDir& dir, const GoldenResult& result);
void check_monomorphic_sample_neutrality(const TempDir& dir, const GoldenResult& result);
void check_monomorphic_sample_mismatch(const TempDir& dir, const GoldenResult& result);
void check_one_copy_batch_lines(const TempDir& dir, const GoldenResult& result);
void check_no_usable_site(const TempDir& dir, const GoldenResult& result);

// selection_scan_checks.cpp
void check_finite_island_scan(const TempDir& dir, const GoldenResult& result);
void check_hierarchical_island_scan(const TempDir& dir, const GoldenResult& result);
void write_presimulated_null_distribution(const TempDir& dir);
void check_null_distribution_from_file(const TempDir& dir, const GoldenResult& result);
void write_narrow_null_distribution(const TempDir& dir);
// Moves the first sample of the second group of the example's structure
// into the first group: three samples in one group, one in the other.
void make_groups_uneven(const TempDir& dir);
void check_loci_outside_null_distribution(const TempDir& dir, const GoldenResult& result);
void write_simulation_parameters(const TempDir& dir);
void check_simulated_projects(const TempDir& dir, const GoldenResult& result);
void check_scan_not_computed(const TempDir& dir, const GoldenResult& result);
// Makes three gene copies of the example missing, at loci 3 and 20.
void plant_missing_copies(const TempDir& dir);
void check_missing_data_per_locus(const TempDir& dir, const GoldenResult& result);
// Switches on every batch summary file in "glbstreams.txt".
void switch_on_every_batch_file(const TempDir& dir);
void check_scan_batch_files(const TempDir& dir, const GoldenResult& result);
