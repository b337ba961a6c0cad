#!/usr/bin/env python3
"""Whole runs of the engine and of the grouping driver on larger synthetic data.

    synthetic_runs.py generate CASE FOLDER   writes one case's input files into FOLDER
    synthetic_runs.py time BUILD [CASE ...]  runs cases with the programs of BUILD and
                                             prints the wall time of each
    synthetic_runs.py compare BEFORE AFTER [CASE ...]
                                             runs every case (or the named ones) with the
                                             programs of both build folders and compares
                                             what the runs print: the result documents,
                                             the logs, the side files and the driver's
                                             logs, after times and dates are taken out

The data are drawn from fixed seeds, so a case is the same on every machine. Exit
status of `compare`: 0 when every case printed the same in both builds, 1 otherwise.

Cases (name: what it runs):
  pairwise_100    DNA, 200 sites, 1,000 gene copies in 100 populations of two groups:
                  AMOVA and pairwise FST, 1023 permutations each
  pairwise_300    the same with 3,000 copies in 300 populations
  pairwise_10k    the same with 10,000 copies in 300 populations
  amova_100, amova_300, amova_10k
                  the AMOVA alone on the data of the three cases above
  pairwise_ind    unphased microsatellite genotypes, 60 individuals in each of
                  12 populations: AMOVA of individuals and pairwise FST with
                  permutations of individuals
  em_11, em_14, em_17
                  unphased standard data, 100 individuals, 11, 14 or 17 loci:
                  one-pass EM with 20 random starts
  em_1000_8, em_1000_11, em_10k_8
                  the same with 1,000 individuals at 8 or 11 loci, and 10,000
                  individuals at 8 loci
  em_hla          218 unphased individuals at 3 loci of 24, 31 and 38 alleles
                  (common haplotypes and alleles of unequal frequencies, as at
                  HLA loci): one-pass EM with 100 random starts
  em_founders_14  100 unphased individuals at 14 loci of 4 alleles, each gamete
                  made of two of 12 founder haplotypes joined at one crossover:
                  one-pass EM with 20 random starts
  neutrality      DNA samples of 20 to 400 gene copies with Tajima's D and Fu's Fs
                  (1000 simulations each)
  neutrality_10k  the same on one sample of 10,000 gene copies (2,853 haplotypes). Target:
                  no slower, with less peak memory, since the sample's distance matrix is
                  computed once for the three sections that read it and kept as its lower
                  triangle. Measured (CPU seconds and peak resident memory, median of three,
                  the builds started at the same moment on the shared machine): before the
                  last round of the EM 37.9 s, 94 MB; after it 22.6 s, 94 MB; now 18.7 s,
                  63 MB
  neutrality_uncovered
                  the same on one sample of 1,200 gene copies with more haplotypes
                  than Fu's Fs can take (its simulations are left out since the
                  mend of that case: not among the cases compared by default)
  grouping_20, grouping_100, grouping_200, grouping_400
                  the grouping driver on 20 to 400 populations of 10 gene copies,
                  two groups, 3 annealing processes of 10,000 steps, with and
                  without geography, with the final engine runs
"""

import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BASE_SETTINGS = os.path.join(ROOT, "examples", "dna_groups", "amova.vxs")
PAGE_FILES = ["ftiens4.js", "ua.js", "ftie4style.css", "VarnexStyleSheet.xsl"]
BASES = "ACGT"


def settings_text(overrides):
    """The example AMOVA settings with the given keys replaced."""
    with open(BASE_SETTINGS, encoding="latin-1") as f:
        lines = f.read().split("\n")
    missing = dict(overrides)
    for i, line in enumerate(lines):
        m = re.match(r"^([A-Za-z0-9_]+)=", line)
        if m and m.group(1) in missing:
            lines[i] = "%s=%s" % (m.group(1), missing.pop(m.group(1)))
    if missing:
        raise SystemExit("settings keys not in the base file: %s" % ", ".join(missing))
    return "\n".join(lines)


def mutate(seq, rate, rng):
    return "".join(rng.choice(BASES) if rng.random() < rate else c for c in seq)


def dna_populations(rng, nb_pops, copies, sites=200):
    """Population names, group of each and the sequences of its gene copies."""
    ancestors = ["".join(rng.choice(BASES) for _ in range(sites)) for _ in range(2)]
    pops = []
    for p in range(nb_pops):
        group = 0 if p < nb_pops // 2 else 1
        local = mutate(ancestors[group], 0.02, rng)
        n = copies // nb_pops + (1 if p < copies % nb_pops else 0)
        pops.append(("P%03d" % (p + 1), group, [mutate(local, 0.01, rng) for _ in range(n)]))
    return pops


def dna_project(title, pops, with_structure=True):
    ids = {}
    out = ["[Profile]", '    Title="%s"' % title, "    NbSamples=%d" % len(pops),
           "    DataType=DNA", "    GenotypicData=0", "    LocusSeparator=NONE",
           "    MissingData='?'", "", "[Data]", "    [[Samples]]"]
    for name, _, seqs in pops:
        counts = {}
        for s in seqs:
            counts[s] = counts.get(s, 0) + 1
        out += ['        SampleName="%s"' % name, "        SampleSize=%d" % len(seqs),
                "        SampleData= {"]
        for s, c in counts.items():
            if s in ids:
                out.append("            %s %d" % (ids[s], c))
            else:
                ids[s] = "h%d" % (len(ids) + 1)
                out.append("            %s %d %s" % (ids[s], c, s))
        out.append("        }")
    if with_structure:
        out += ["", "    [[Structure]]", '        StructureName="Two groups"', "        NbGroups=2"]
        for g in range(2):
            out.append("        Group={")
            out += ['            "%s"' % name for name, group, _ in pops if group == g]
            out.append("        }")
    return "\n".join(out) + "\n"


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="latin-1") as f:
        f.write(text)


PAIRWISE_SIZES = {"100": (1000, 100), "300": (3000, 300), "10k": (10000, 300)}


def gen_pairwise(folder, size, pairwise):
    copies, nb_pops = PAIRWISE_SIZES[size]
    rng = random.Random(5600 + copies + nb_pops)
    pops = dna_populations(rng, nb_pops, copies)
    write(folder, "run.vxp", dna_project("%d copies in %d populations" % (copies, nb_pops), pops))
    task = 1536 if pairwise else 512
    write(folder, "run.vxs", settings_text({
        "TaskNumber": task, "LocByLocAMOVA": 0, "PrintDistanceMatrix": 0,
        "TestSignificanceAMOVA": 1, "NumPermutationsAMOVA": 1000, "NumPermutationsFST": 1000,
        "KeepNullDistrib": 0}))


def gen_pairwise_ind(folder):
    rng = random.Random(5612)
    out = ["[Profile]", '    Title="Unphased microsatellites"', "    NbSamples=12",
           "    DataType=MICROSAT", "    GenotypicData=1", "    GameticPhase=0",
           "    LocusSeparator=WHITESPACE", "    MissingData='?'", "", "[Data]",
           "    [[Samples]]"]
    for p in range(12):
        shift = 0 if p < 6 else 3
        out += ['        SampleName="M%02d"' % (p + 1), "        SampleSize=60",
                "        SampleData= {"]
        for i in range(60):
            rows = [[str(100 + 2 * min(9, max(0, int(rng.gauss(4 + shift * (l % 2), 2)))))
                     for l in range(6)] for _ in range(2)]
            out.append("            m%02d_%02d 1 %s" % (p + 1, i + 1, " ".join(rows[0])))
            out.append("                       %s" % " ".join(rows[1]))
        out.append("        }")
    out += ["", "    [[Structure]]", '        StructureName="Two groups"', "        NbGroups=2"]
    for g in range(2):
        out.append("        Group={")
        out += ['            "M%02d"' % (p + 1) for p in range(6 * g, 6 * g + 6)]
        out.append("        }")
    write(folder, "run.vxp", "\n".join(out) + "\n")
    write(folder, "run.vxs", settings_text({
        "TaskNumber": 1536, "LocByLocAMOVA": 0, "PrintDistanceMatrix": 0,
        "TestSignificanceAMOVA": 1, "IncludeIndividualLevel": 1, "NumPermutationsFST": 1000,
        "KeepNullDistrib": 0}))


def gen_em(folder, loci, individuals=100):
    """Unphased individuals of standard data; locus l has 3 + l % 3 alleles."""
    rng = random.Random(5620 + loci if individuals == 100 else 5620 + loci + individuals)

    # Every allele of a gamete drawn on its own, uniformly among the
    # locus's alleles.
    def gamete():
        return [rng.randrange(3 + l % 3) for l in range(loci)]

    write_em(folder, "Unphased genotypes at %d loci" % loci, loci, individuals, gamete, 20)


def gen_em_hla(folder):
    """218 individuals at 3 loci of many alleles: half the gametes are one of 40
    common haplotypes, the others take each allele on its own; allele k of a
    locus weighs 0.9^k."""
    rng = random.Random(5625)
    alleles = [24, 31, 38]

    def allele(l):
        return rng.choices(range(alleles[l]), weights=[0.9 ** k for k in range(alleles[l])])[0]

    common = [[allele(l) for l in range(3)] for _ in range(40)]

    def gamete():
        if rng.random() < 0.5:
            return list(rng.choices(common, weights=[0.92 ** k for k in range(40)])[0])
        return [allele(l) for l in range(3)]

    write_em(folder, "Unphased genotypes at 3 loci of many alleles", 3, 218, gamete, 100)


def gen_em_founders(folder, loci=14, founders=12):
    """100 individuals at loci of 4 alleles; a gamete is the start of one founder
    haplotype and the end of another, joined at one crossover."""
    rng = random.Random(5626)
    bases = [[rng.randrange(4) for _ in range(loci)] for _ in range(founders)]

    def gamete():
        a, b = rng.choice(bases), rng.choice(bases)
        cut = rng.randrange(1, loci)
        return a[:cut] + b[cut:]

    write_em(folder, "Unphased genotypes of founder haplotypes at %d loci" % loci, loci, 100,
             gamete, 20)


def write_em(folder, title, loci, individuals, gamete, starts):
    """One sample of unphased standard data, the gametes drawn by `gamete`
    (allele numbers from 0), estimated by the one-pass EM from `starts`
    random starts."""
    out = ["[Profile]", '    Title="%s"' % title, "    NbSamples=1",
           "    DataType=STANDARD", "    GenotypicData=1", "    GameticPhase=0",
           "    RecessiveData=0", "    LocusSeparator=WHITESPACE", "    MissingData='?'", "",
           "[Data]", "    [[Samples]]", '        SampleName="Unphased"',
           "        SampleSize=%d" % individuals, "        SampleData= {"]
    genotypes = []
    for i in range(individuals):
        rows = [gamete(), gamete()]
        genotypes.append(rows)
        out.append("            ind%03d 1 %s" % (i + 1, " ".join("L%d_%d" % (l + 1, x + 1)
                                                           for l, x in enumerate(rows[0]))))
        out.append("                      %s" % " ".join("L%d_%d" % (l + 1, x + 1)
                                                    for l, x in enumerate(rows[1])))
    out.append("        }")
    write(folder, "run.vxp", "\n".join(out) + "\n")
    # The same genotypes as a table for other estimators: one row per
    # individual, two columns per locus (allele numbers from 1).
    with open(os.path.join(folder, "genotypes.txt"), "w") as f:
        for rows in genotypes:
            f.write(" ".join("%d %d" % (rows[0][l] + 1, rows[1][l] + 1) for l in range(loci)))
            f.write("\n")
    write(folder, "run.vxs", settings_text({
        "TaskNumber": 8, "LocByLocAMOVA": 0, "HaplAMOVA": 0, "PrintDistanceMatrix": 0,
        "ComputeAllHaplotypesEM": 1, "InitialConditionsEM": starts,
        "MaximumNumOfIterationsEM": 1000,
        "EMUseZipper": 0, "EMEstimateInbreedingCoeff": 0, "NumBootstrapReplicatesEM": 0,
        "ComputeAllSubHaplotypesEM": 0, "KeepNullDistrib": 0}))


def gen_neutrality(folder, sizes):
    """DNA samples of the given (gene copies, rate of change per site) for the neutrality tests."""
    rng = random.Random(5630 + len(sizes))
    pops = []
    for p, (n, rate) in enumerate(sizes):
        base = "".join(rng.choice(BASES) for _ in range(200))
        pops.append(("N%d" % (p + 1), 0, [mutate(base, rate, rng) for _ in range(n)]))
    write(folder, "run.vxp", dna_project("Neutrality tests", pops, with_structure=False))
    write(folder, "run.vxs", settings_text({
        "TaskNumber": 1 + 2 + 64 + 16384, "LocByLocAMOVA": 0, "HaplAMOVA": 0,
        "PrintDistanceMatrix": 0, "NumIterationsNeutralityTests": 1000, "NumSimulFuTest": 1000,
        "KeepNullDistrib": 0}))


def gen_grouping(folder, nb_pops):
    rng = random.Random(5640 + nb_pops)
    pops = dna_populations(rng, nb_pops, 10 * nb_pops, sites=60)
    write(folder, "demo.vxp", dna_project("Grouping search", pops, with_structure=False))
    side = int(nb_pops ** 0.5 + 0.999)
    with open(os.path.join(folder, "demo.geo"), "w") as f:
        for p, (name, group, _) in enumerate(pops):
            x = 6.0 + (p % side) * 0.3 + rng.uniform(-0.1, 0.1)
            y = 46.0 + (p // side) * 0.3 + rng.uniform(-0.1, 0.1)
            f.write('%d\t"%s"\t%.4f\t%.4f\t1\n' % (p + 1, name, x, y))
    write(folder, "batch.txt", "FILE_NAME demo\nDATATYPE 0\nDISTMETAMOVA 0\nNUM_GROUPS 2\n"
          "NUM_INIT_CONDS 3\nNO_GEO_STRUCTURE 1\nSA_NUM_STEPS 10000\n")


CASES = {
    "pairwise_100": lambda d: gen_pairwise(d, "100", True),
    "pairwise_300": lambda d: gen_pairwise(d, "300", True),
    "pairwise_10k": lambda d: gen_pairwise(d, "10k", True),
    "amova_100": lambda d: gen_pairwise(d, "100", False),
    "amova_300": lambda d: gen_pairwise(d, "300", False),
    "amova_10k": lambda d: gen_pairwise(d, "10k", False),
    "pairwise_ind": gen_pairwise_ind,
    "em_11": lambda d: gen_em(d, 11),
    "em_14": lambda d: gen_em(d, 14),
    "em_17": lambda d: gen_em(d, 17),
    "em_1000_8": lambda d: gen_em(d, 8, 1000),
    "em_1000_11": lambda d: gen_em(d, 11, 1000),
    "em_10k_8": lambda d: gen_em(d, 8, 10000),
    "em_hla": gen_em_hla,
    "em_founders_14": gen_em_founders,
    "neutrality": lambda d: gen_neutrality(d, [(20, 0.002), (60, 0.004), (150, 0.006),
                                                (400, 0.01)]),
    "neutrality_10k": lambda d: gen_neutrality(d, [(10000, 0.006)]),
    "neutrality_uncovered": lambda d: gen_neutrality(d, [(1200, 0.03)]),
    "grouping_20": lambda d: gen_grouping(d, 20),
    "grouping_100": lambda d: gen_grouping(d, 100),
    "grouping_200": lambda d: gen_grouping(d, 200),
    "grouping_400": lambda d: gen_grouping(d, 400),
}
# The cases of `compare` when none is named: every case but the slowest.
COMPARED = ["pairwise_100", "pairwise_300", "amova_100", "pairwise_ind", "em_11", "em_14",
            "neutrality", "grouping_20", "grouping_100", "grouping_200"]


# A fixed clock for `compare`: the engine draws its random seed from the time
# of day and the processor clock, the grouping driver from the calendar time;
# with these three readings fixed both builds make the same random draws.
FIXED_CLOCK = r"""
#include <sys/time.h>
#include <time.h>
time_t time(time_t* t) { if (t) *t = 1700000000; return 1700000000; }
int gettimeofday(struct timeval* tv, void* tz) {
    (void)tz; if (tv) { tv->tv_sec = 1700000123; tv->tv_usec = 123456; } return 0;
}
clock_t clock(void) { return 0; }
"""


def fixed_clock_library(scratch):
    source = os.path.join(scratch, "fixed_clock.c")
    library = os.path.join(scratch, "fixed_clock.so")
    with open(source, "w") as f:
        f.write(FIXED_CLOCK)
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source], check=True)
    return library


def run_case(build, case, folder, preload=None):
    """Runs one case in folder; returns the wall time in seconds and the exit status."""
    build = os.path.abspath(build)
    CASES[case](folder)
    for page in PAGE_FILES:
        if os.path.exists(os.path.join(build, page)):
            shutil.copy(os.path.join(build, page), folder)
    if case.startswith("grouping"):
        command = [os.path.join(build, "tarsel2_console"), "batch.txt"]
    else:
        command = [os.path.join(build, "varncore35_final"), "run.vxp", "run.vxs", "run_silent"]
    env = dict(os.environ)
    if preload:
        env["LD_PRELOAD"] = preload
    start = time.monotonic()
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start, done.returncode


# Times, dates and durations that differ from run to run.
VOLATILE = [
    (re.compile(r"\d\d_\d\d_\d\d(\d\d)?at\d\d_\d\d_\d\d"), "<run id>"),
    (re.compile(r"\b\d{1,2}:\d{2}:\d{2}\b"), "<time>"),
    (re.compile(r"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]* +\w+ +\d+\b"), "<date>"),
    (re.compile(r"\b\d{1,2}/\d{1,2}/\d{2,4}\b"), "<date>"),
    (re.compile(r"\b\d{4}-\d{2}-\d{2}\b"), "<date>"),
    (re.compile(r"-?\d+(\.\d+)? *(ms|s|sec|secs|seconds|milliseconds)\b"), "<duration>"),
    (re.compile(r"(Computation time|[Tt]ime elapsed|[Ee]lapsed)[^\n]*"), "<elapsed>"),
]


def skipped(name):
    """Input files, page files, varnex.ini (which names the build folder) and the empty
    lock file a run holds on its folder."""
    return name in PAGE_FILES or name.endswith((".vxp", ".vxs", ".geo")) or name in (
        "batch.txt", "genotypes.txt", "varnex.ini", ".varnex_run_lock",
        ".varnex_result_lock")


def printed_files(folder):
    """Every text file a run left, by path relative to the folder; the register of
    work files without the lines of the skipped files."""
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            if skipped(name):
                continue
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            if name == ".varnex_work_files":
                text = "\n".join(line for line in text.split("\n")
                                 if not skipped(line.split("\t")[-1]))
            for pattern, stand_in in VOLATILE:
                text = pattern.sub(stand_in, text)
            found[os.path.relpath(path, folder)] = text
    return found


def first_difference(a, b):
    for n, (x, y) in enumerate(zip(a.split("\n"), b.split("\n"))):
        if x != y:
            return "line %d:\n    before: %s\n    after:  %s" % (n + 1, x[:200], y[:200])
    return "lengths differ (%d and %d characters)" % (len(a), len(b))


def compare(before, after, cases, scratch):
    os.makedirs(scratch)
    preload = fixed_clock_library(scratch)
    same = True
    for case in cases:
        # Both builds run in the same folder, whose path the documents name.
        folder = os.path.join(scratch, case)
        results = []
        for build in (before, after):
            os.makedirs(folder)
            seconds, status = run_case(build, case, folder, preload)
            results.append((seconds, status, printed_files(folder)))
            shutil.rmtree(folder)
        (t0, s0, f0), (t1, s1, f1) = results
        problems = []
        if s0 != s1:
            problems.append("exit status %d before, %d after" % (s0, s1))
        for name in sorted(set(f0) | set(f1)):
            if name not in f0 or name not in f1:
                problems.append("%s only %s" % (name, "after" if name in f1 else "before"))
            elif f0[name] != f1[name]:
                problems.append("%s differs at %s" % (name, first_difference(f0[name], f1[name])))
        print("%-14s %8.2f s before %8.2f s after  %3d files  %s" % (
            case, t0, t1, len(f1), "same" if not problems else "DIFFERENT"), flush=True)
        for p in problems:
            print("    " + p)
        same = same and not problems
    return same


def main(argv):
    if len(argv) >= 3 and argv[0] == "generate" and argv[1] in CASES:
        os.makedirs(argv[2], exist_ok=True)
        CASES[argv[1]](argv[2])
        return 0
    scratch = os.path.join(os.environ.get("TMPDIR", "/tmp"), "synthetic_runs_%d" % os.getpid())
    if len(argv) >= 2 and argv[0] == "time":
        try:
            for case in argv[2:] or list(CASES):
                folder = os.path.join(scratch, case)
                os.makedirs(folder)
                seconds, status = run_case(argv[1], case, folder)
                print("%-14s %8.2f s  exit %d" % (case, seconds, status), flush=True)
                shutil.rmtree(folder)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        return 0
    if len(argv) >= 3 and argv[0] == "compare":
        unknown = [c for c in argv[3:] if c not in CASES]
        if unknown:
            raise SystemExit("unknown cases: " + ", ".join(unknown))
        try:
            return 0 if compare(argv[1], argv[2], argv[3:] or COMPARED, scratch) else 1
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
