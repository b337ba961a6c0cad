#!/usr/bin/env bash
# Runs the final-pass engine on the bundled example projects, each in a
# scratch copy of its own, so the examples themselves stay untouched, and says
# where the results are: examples/dna_groups (a project with a group
# structure), examples/dna_diversity (the within-sample diversity indices,
# with the batch summary files that its glbstreams.txt switches on, and the
# summary tables over the samples with the neutrality tests),
# examples/microsat_groups (the summary tables of the groups and of the
# samples, with the allele-frequency files), examples/individual_groups (the
# AMOVA of individuals in populations in groups), examples/mantel (a Mantel
# test on the pairwise FST), examples/unphased (gametic phases by the Gibbs
# sampler, haplotype frequencies by the one-pass EM and by the zipper EM) and
# examples/selection_scan (the scan for loci under selection under the finite
# island model, with its side files and batch line); the grouped DNA project
# also runs with examples/dna_groups/amova.vxs (the AMOVA with its permutation
# tests and null distributions, and the pairwise FST with their tests).
set -euo pipefail
build_dir="${1:-build/release}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
engine="$root/$build_dir/varncore35_final"
scratch="$here/scratch"
rm -rf "$scratch"

# Runs one example: the scratch folder, then the files to copy into it, the
# project and the settings file (both among the files).
run_example() {
  local folder="$1" project="$2" settings="$3"
  shift 3
  mkdir -p "$folder"
  cp "$@" "$folder/"
  # The result pages load their scripts and style sheets from the engine
  # directory, which is the working directory when the engine is given the
  # project on its command line: the run copies them there from beside the
  # engine program.
  local status=0
  (cd "$folder" && "$engine" "$project" "$settings") || status=$?
  local results="$folder/${project%.vxp}.res"
  echo
  echo "Results of the example run are in: $results/"
  ls "$results/" || true
  for frames in "$results"/*_main.htm; do
    if [ -f "$frames" ]; then
      echo "To browse them, open $frames in a web browser."
    fi
  done
  return "$status"
}

status=0
run_example "$scratch" demo.vxp demo.vxs \
  "$here/dna_groups/demo.vxp" "$here/dna_groups/demo.vxs" || status=$?
# The AMOVA example: the grouped project under a name of its own, so that it
# keeps its own result folder. It runs from a run list, whose fifth line
# switches on the null-distribution files (a project named on the command
# line runs with that switch off).
amova_dir="$scratch/amova"
mkdir -p "$amova_dir"
cp "$here/dna_groups/demo.vxp" "$amova_dir/amova.vxp"
cp "$here/dna_groups/amova.vxs" "$amova_dir/vxl_run.vxs"
printf '%s\nuse_interf_settings\namova.vxp\n0\n1\nend\n' "$amova_dir" > "$amova_dir/vxl_run.txt"
(cd "$amova_dir" && "$engine") || status=$?
echo
echo "AMOVA and pairwise FST of the grouped example are in: $amova_dir/amova.res/"
ls "$amova_dir/amova.res/" || true
run_example "$scratch/dna_diversity" dna_diversity.vxp dna_diversity.vxs \
  "$here/dna_diversity/dna_diversity.vxp" "$here/dna_diversity/dna_diversity.vxs" \
  "$here/dna_diversity/glbstreams.txt" || status=$?
for batch in "$scratch"/dna_diversity/*.sum; do
  if [ -f "$batch" ]; then
    echo "Batch summary file: $batch"
  fi
done
# The summary tables over the samples of the diversity example, under a
# project name of its own so that it keeps its result folder.
mkdir -p "$scratch/dna_diversity_summary"
cp "$here/dna_diversity/dna_diversity.vxp" "$scratch/dna_diversity_summary/dna_diversity_summary.vxp"
run_example "$scratch/dna_diversity_summary" dna_diversity_summary.vxp summary.vxs \
  "$here/dna_diversity/summary.vxs" || status=$?
# The microsatellite example: summary tables of the groups and of the
# samples; the frequencies of all loci go to AllAlleleFreqs.txt beside the
# project.
run_example "$scratch/microsat_groups" microsat.vxp summary.vxs \
  "$here/microsat_groups/microsat.vxp" "$here/microsat_groups/summary.vxs" || status=$?
echo "Allele frequencies of all samples: $scratch/microsat_groups/AllAlleleFreqs.txt"
# Diploid individuals in populations in groups: the AMOVA with the individual
# level and the population-specific FIS.
run_example "$scratch/individual_groups" individuals.vxp individuals.vxs \
  "$here/individual_groups/individuals.vxp" "$here/individual_groups/individuals.vxs" ||
  status=$?
# The Mantel example: the samples' pairwise FST against their geographic
# distances.
run_example "$scratch/mantel" mantel.vxp mantel.vxs \
  "$here/mantel/mantel.vxp" "$here/mantel/mantel.vxs" || status=$?
# The unphased example: gametic phases by the Gibbs sampler, with the
# phase-distribution files in the result folder's PhaseDistribution/.
run_example "$scratch/unphased" unphased.vxp unphased_gibbs.vxs \
  "$here/unphased/unphased.vxp" "$here/unphased/unphased_gibbs.vxs" || status=$?
echo "Gibbs phase estimates of the unphased example are in: $scratch/unphased/unphased.res/"
# The EM estimates, once per settings file, each under a project name of its
# own so that each keeps its result folder.
for variant in onepass zipper; do
  mkdir -p "$scratch/unphased_$variant"
  cp "$here/unphased/unphased.vxp" "$scratch/unphased_$variant/unphased_$variant.vxp"
  run_example "$scratch/unphased_$variant" "unphased_$variant.vxp" "$variant.vxs" \
    "$here/unphased/$variant.vxs" || status=$?
  echo "EM estimates of the unphased example ($variant) are in:" \
    "$scratch/unphased_$variant/unphased_$variant.res/"
done
# The scan for loci under selection under the finite island model: the
# section of the result page, the side files of observed and simulated
# F-statistics, and the batch line that the folder's glbstreams.txt switches
# on.
run_example "$scratch/selection_scan" selection_scan.vxp selection_scan.vxs \
  "$here/selection_scan/selection_scan.vxp" "$here/selection_scan/selection_scan.vxs" \
  "$here/selection_scan/glbstreams.txt" || status=$?
echo "Observed and simulated F-statistics of the selection scan:" \
  "$scratch/selection_scan/selection_scan.res/fdist2_ObsOut.txt" \
  "$scratch/selection_scan/selection_scan.res/fdist2_simOut.txt"
echo "Batch line of the selection scan: $scratch/selection_scan/selectionDetection.sum"
exit "$status"
