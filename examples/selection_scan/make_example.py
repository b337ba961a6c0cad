#!/usr/bin/env python3
"""Writes selection_scan.vxp, the example project of the scan for loci under
selection: 4 samples of 20 diploid individuals (known gametic phase) typed at
20 microsatellite loci, the samples in two groups of two.

Nineteen loci are neutral: each has 5 to 8 alleles (even repeat sizes) whose
frequencies are drawn once per locus, then drift apart as under an island
model: each group's frequencies are drawn from a Dirichlet distribution around
the locus's own (FCT near 0.03), and each sample's around its group's (FSC near
0.05), before the genotypes are drawn. Locus 7 is planted as
under diversifying selection: the samples of group 1 carry mostly alleles 100
and 102, those of group 2 mostly 110 and 112, so the groups differ strongly
while the heterozygosity within each sample stays moderate.

The numbers come from Python's random module with the fixed seed below
(random.Random(2026)), so running this script again (python3 make_example.py)
writes the same file.
"""

import random

SEED = 2026
NB_INDIVIDUALS = 20
NB_LOCI = 20
PLANTED_LOCUS = 7  # counted from 1
FCT = 0.03  # drift of the groups away from the locus's frequencies
FSC = 0.05  # drift of the samples away from their group's frequencies
SAMPLES = ["North A", "North B", "South A", "South B"]
GROUPS = [["North A", "North B"], ["South A", "South B"]]

# The planted locus: the alleles and their frequencies in each group.
PLANTED = {
    0: ([100, 102, 110, 112], [0.48, 0.48, 0.02, 0.02]),
    1: ([100, 102, 110, 112], [0.02, 0.02, 0.48, 0.48]),
}


def neutral_locus(rng):
    nb_alleles = rng.randint(5, 8)
    first = 2 * rng.randint(60, 110)
    alleles = [first + 2 * k for k in range(nb_alleles)]
    weights = [rng.uniform(0.5, 2.0) for _ in alleles]
    total = sum(weights)
    return alleles, [w / total for w in weights]


def drift(rng, freqs, f):
    """Frequencies drawn from the Dirichlet distribution of mean `freqs` whose
    variance is that of an island-model population at differentiation `f`."""
    scale = 1.0 / f - 1.0
    draws = [rng.gammavariate(max(p * scale, 1e-3), 1.0) for p in freqs]
    total = sum(draws)
    return [d / total for d in draws]


def main():
    rng = random.Random(SEED)
    loci = [neutral_locus(rng) for _ in range(NB_LOCI)]
    group_freqs = [[drift(rng, freqs, FCT) for _, freqs in loci] for _ in GROUPS]
    sample_freqs = [
        [drift(rng, group_freqs[0 if s < 2 else 1][k], FSC) for k in range(NB_LOCI)]
        for s in range(len(SAMPLES))
    ]
    lines = [
        "# The example of the scan for loci under selection: four samples of 20",
        "# diploid individuals typed at 20 microsatellite loci, in two groups.",
        "# Locus 7 has strongly different allele frequencies between the groups;",
        "# the other loci are neutral. Written by make_example.py (fixed seed).",
        "",
        "[Profile]",
        '    Title="Four samples in two regions typed at 20 microsatellite loci"',
        "    NbSamples=%d" % len(SAMPLES),
        "    DataType=MICROSAT",
        "    GenotypicData=1",
        "    GameticPhase=1",
        "    RecessiveData=0",
        "    LocusSeparator=WHITESPACE",
        "    MissingData='?'",
        "",
        "[Data]",
        "    [[Samples]]",
    ]
    for s, name in enumerate(SAMPLES):
        group = 0 if s < 2 else 1
        lines += [
            '        SampleName="%s"' % name,
            "        SampleSize=%d" % NB_INDIVIDUALS,
            "        SampleData= {",
        ]
        for i in range(NB_INDIVIDUALS):
            copies = []
            for _ in range(2):
                copy = []
                for locus in range(NB_LOCI):
                    if locus + 1 == PLANTED_LOCUS:
                        alleles, freqs = PLANTED[group]
                    else:
                        alleles, freqs = loci[locus][0], sample_freqs[s][locus]
                    copy.append(rng.choices(alleles, freqs)[0])
                copies.append(" ".join("%3d" % a for a in copy))
            ident = "%s%02d" % (name[0] + name[-1], i + 1)
            lines.append("            %-5s 1 %s" % (ident, copies[0]))
            lines.append("                    %s" % copies[1])
        lines.append("        }")
    lines += [
        "",
        "    [[Structure]]",
        '        StructureName="Two regions"',
        "        NbGroups=%d" % len(GROUPS),
    ]
    for group in GROUPS:
        lines.append("        Group={")
        lines += ['            "%s"' % name for name in group]
        lines.append("        }")
    with open("selection_scan.vxp", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
