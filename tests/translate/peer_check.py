#!/usr/bin/python3
"""Checks the translator against common tools of the field: Biopython reads
the GENEPOP and PHYLIP files that the engine writes and EMBOSS seqret its
MEGA files, for small single-sample files and for the bundled example
projects of several samples, haplotypic and genotypic; the engine reads the
GENEPOP, PHYLIP and MEGA files that Biopython and seqret write. Same
individuals, ids, genotypes and sequences.

Usage: peer_check.py <build folder>   (prints a line per fault, exit 1)."""
import io
import os
import subprocess
import sys
import tempfile

from Bio import AlignIO
from Bio.PopGen import GenePop

ENGINE = os.path.join(sys.argv[1], "varncore35_first")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
FAULTS = []

SEQUENCES = [("alpha", "ACGTACGTAA"), ("beta", "ACGTTCGAAA"), ("gamma", "TTGTACGTAC")]


def fault(text):
    FAULTS.append(text)
    print(text)


def translate(folder, source, target, input_name, output_name, extra=""):
    with open(os.path.join(folder, "vxl_run.txt"), "w") as run_list:
        run_list.write("%s/\ntranslate\n%s\n%s\n%s\n%s\n%s" % (
            folder, source, target, os.path.join(folder, input_name),
            os.path.join(folder, output_name), extra))
    done = subprocess.run([ENGINE], cwd=folder, capture_output=True, text=True)
    if done.returncode != 0:
        fault("%s -> %s of %s ended with %d: %s" % (source, target, input_name,
                                                  done.returncode, done.stderr))
        return None
    with open(os.path.join(folder, output_name)) as out:
        return out.read()


def seqret(folder, *arguments, **run):
    """Runs EMBOSS seqret in the folder on files named relative to it: seqret
    takes a file name for a sequence address, which it cuts at a '%' or a
    ':', and the folder's path may hold either (a TMPDIR of "100% here")."""
    return subprocess.run(["seqret"] + list(arguments), cwd=folder, **run)


def normalised(genotypes):
    """Each locus's codes renumbered in order of first appearance (0 kept)."""
    renamed = {}
    result = []
    for individual in genotypes:
        row = []
        for locus, pair in enumerate(individual):
            codes = renamed.setdefault(locus, {0: 0})
            row.append(tuple(codes.setdefault(c, len(codes)) for c in pair))
        result.append(row)
    return result


def sequences_of(alignment):
    return [str(record.seq) for record in alignment]


def check_sequences(what, found):
    wanted = [s for _, s in SEQUENCES]
    if found != wanted:
        fault("%s: sequences %s, wanted %s" % (what, found, wanted))


def main():
    with tempfile.TemporaryDirectory() as folder:
        # GENEPOP written by the engine, read by Biopython.
        with open(os.path.join(folder, "in.gen"), "w") as f:
            f.write("Title\nL1, L2\nPOP\na1 , 0102 0303\na2 , 0202 0104\nPOP\nb1 , 0101 0404\n")
        if translate(folder, "Genepop", "Varnex", "in.gen", "g.vxp", "1\n") is not None:
            text = translate(folder, "Varnex", "Genepop", "g.vxp", "out.gen")
            if text is not None:
                record = GenePop.read(io.StringIO(text))
                names = [[ind[0] for ind in pop] for pop in record.populations]
                if names != [["a1_1", "a2_2"], ["b1_1"]]:
                    fault("GENEPOP: Biopython reads the individuals %s" % names)
                # Codes follow the allele positions: compared per locus in
                # the order in which the codes first appear.
                genotypes = [ind[1] for pop in record.populations for ind in pop]
                if normalised(genotypes) != normalised(
                        [[(1, 2), (3, 3)], [(2, 2), (1, 4)], [(1, 1), (4, 4)]]):
                    fault("GENEPOP: Biopython reads the genotypes %s" % genotypes)

        # GENEPOP written by Biopython, read by the engine.
        record = GenePop.Record()
        record.comment_line = "written by Biopython"
        record.loci_list = ["L1", "L2"]
        # Two-digit codes, as GENEPOP writes them.
        record.populations = [[("x1", [(11, 12), (13, 13)]), ("x2", [(12, 12), (0, 0)])]]
        with open(os.path.join(folder, "bio.gen"), "w") as f:
            f.write(str(record))
        project = translate(folder, "Genepop", "Varnex", "bio.gen", "bio.vxp", "1\n")
        if project is not None:
            rows = [line.split() for line in project.splitlines() if "_" in line and " 1 " in line]
            if [r[0] for r in rows] != ["x1_1", "x2_2"] or rows[0][2:] != ["11", "13"]:
                fault("GENEPOP from Biopython: project rows %s" % rows)

        # PHYLIP written by the engine, read by Biopython (strict and relaxed).
        with open(os.path.join(folder, "in.phy"), "w") as f:
            f.write(" 3 10\n")
            for name, seq in SEQUENCES:
                f.write("%-10s%s\n" % (name, seq))
        if translate(folder, "Phylip", "Varnex", "in.phy", "p.vxp") is not None:
            text = translate(folder, "Varnex", "Phylip", "p.vxp", "out.phy")
            if text is not None:
                check_sequences("PHYLIP read by Biopython",
                                sequences_of(AlignIO.read(io.StringIO(text), "phylip")))
                check_sequences("relaxed PHYLIP read by Biopython",
                                sequences_of(AlignIO.read(io.StringIO(text), "phylip-relaxed")))
            text = translate(folder, "Varnex", "Mega", "p.vxp", "out.meg")
            if text is not None:
                done = seqret(folder, "-sequence", "out.meg", "-sformat", "mega", "-osformat",
                              "fasta", "-stdout", "-auto", capture_output=True, text=True)
                found = [b.split("\n", 1)[1].replace("\n", "")
                         for b in done.stdout.split(">")[1:]]
                check_sequences("MEGA read by seqret", found)

        # PHYLIP and MEGA written by the peers, read by the engine.
        alignment = AlignIO.read(io.StringIO(open(os.path.join(folder, "in.phy")).read()),
                                 "phylip")
        for peer_format in ("phylip", "phylip-sequential"):
            name = "bio_%s.phy" % peer_format
            with open(os.path.join(folder, name), "w") as f:
                AlignIO.write(alignment, f, peer_format)
            check_read_back(folder, "Phylip", name)
        for peer_format in ("phylip", "phylipnon", "mega", "meganon"):
            name = "seqret_%s.txt" % peer_format
            seqret(folder, "-sequence", "in.phy", "-sformat", "phylip", "-osformat", peer_format,
                   "-outseq", name, "-auto", check=True)
            source = "Mega" if peer_format.startswith("mega") else "Phylip"
            check_read_back(folder, source, name)

        # The bundled projects of several samples, haplotypic and genotypic.
        for example, project in (("dna_groups", "demo.vxp"),
                                 ("microsat_groups", "microsat.vxp"),
                                 ("individual_groups", "individuals.vxp")):
            check_example(folder, example, project)
        check_missing_haplotype(folder)
    return 1 if FAULTS else 0


MISSING_HAPLOTYPE = """[Profile]
    Title="A haplotype missing at every site"
    NbSamples=2
    DataType=DNA
    GenotypicData=0
    LocusSeparator=NONE
    MissingData='?'
[Data]
    [[Samples]]
        SampleName="North"
        SampleSize=3
        SampleData={
            h1 2 ACGTACGTAA
            h2 1 ACGTTCGAAA
        }
        SampleName="South"
        SampleSize=2
        SampleData={
            h5 1 ACCTACGTAA
            h9 1 ??????????
        }
"""


def check_missing_haplotype(folder):
    """A haplotype missing at every site, written by the engine in each
    format's code for missing data, read by the peers as missing data."""
    with open(os.path.join(folder, "missing.vxp"), "w") as f:
        f.write(MISSING_HAPLOTYPE)
    text = translate(folder, "Varnex", "Phylip", "missing.vxp", "missing.phy")
    if text is not None:
        for peer_format in ("phylip", "phylip-relaxed"):
            what = "PHYLIP of a missing haplotype read by Biopython as %s" % peer_format
            alignment = peer_read(what, lambda: AlignIO.read(io.StringIO(text), peer_format))
            if alignment is not None and sequences_of(alignment)[4:] != ["?" * 10]:
                fault("%s: sequences %s" % (what, sequences_of(alignment)))
    text = translate(folder, "Varnex", "Mega", "missing.vxp", "missing.meg")
    if text is not None:
        done = seqret(folder, "-sequence", "missing.meg", "-sformat", "mega", "-osformat",
                      "fasta", "-stdout", "-auto", capture_output=True, text=True)
        found = [b.split("\n", 1)[1].replace("\n", "") for b in done.stdout.split(">")[1:]]
        # seqret gives a site of unknown base of DNA as N.
        if len(found) != 5 or found[4] not in ("?" * 10, "N" * 10):
            fault("MEGA of a missing haplotype read by seqret: sequences %s" % found)
    text = translate(folder, "Varnex", "Genepop", "missing.vxp", "missing.gen")
    if text is not None:
        what = "GENEPOP of a missing haplotype read by Biopython"
        record = peer_read(what, lambda: GenePop.read(io.StringIO(text)))
        if record is not None:
            sizes = [len(pop) for pop in record.populations]
            last = record.populations[-1][-1] if sizes and sizes[-1] else None
            if sizes != [3, 2] or last[0].strip() != "h9" or \
                    any(code != (None,) for code in last[1]):
                fault("%s: populations %s, last individual %s" % (what, sizes, last))


def project_units(path):
    """The units of a project file, read here on its own: per sample a list
    of (name, gene copies), one unit per haplotype copy or individual copy,
    each gene copy a list of alleles."""
    genotypic = False
    separated = True
    definitions = {}
    samples = []
    lines = [line.split("#", 1)[0] for line in open(path).read().splitlines()]
    k = 0
    while k < len(lines):
        joined = "".join(lines[k].split())
        if joined.startswith("GenotypicData="):
            genotypic = joined.endswith("=1")
        elif joined.startswith("LocusSeparator="):
            separated = joined != "LocusSeparator=NONE"
        elif joined == "SampleData={":
            units = []
            samples.append(units)
            k += 1
            while lines[k].split()[:1] != ["}"]:
                words = lines[k].split()
                k += 1
                if not words:
                    continue
                def alleles(data):
                    return data if separated else list("".join(data))
                if genotypic:
                    copies = [alleles(words[2:]), alleles(lines[k].split())]
                    k += 1
                else:
                    if words[2:]:
                        definitions[words[0]] = alleles(words[2:])
                    copies = [definitions[words[0]]]
                units += [(words[0], copies)] * int(float(words[1]) + 0.5)
        k += 1
    return samples


def same_codes(what, wanted, found, ploidy):
    """Each locus's alleles renamed one for one: wanted and found are lists of
    allele lists in the same order, `ploidy` alleles per locus."""
    forward, backward = {}, {}
    if len(wanted) != len(found):
        fault("%s: %d gene copies, wanted %d" % (what, len(found), len(wanted)))
        return
    for a, b in zip(wanted, found):
        if len(a) != len(b):
            fault("%s: %d loci, wanted %d" % (what, len(b), len(a)))
            return
        for position, (x, y) in enumerate(zip(a, b)):
            locus = position // ploidy
            if forward.setdefault((locus, x), y) != y or backward.setdefault((locus, y), x) != x:
                fault("%s: locus %d allele %s written as %s" % (what, locus, x, y))
                return


def written_ids(text, target):
    """The sequence names as the engine wrote them."""
    lines = text.splitlines()
    if target == "Mega":
        return [line[1:].split()[0] for line in lines if line.startswith("#") and
                line.lower() != "#mega"]
    return [line[:10].strip() for line in lines[1:] if line.strip()]


def peer_read(what, read):
    """What a peer reads, or None after a fault when it refuses the file."""
    try:
        return read()
    except Exception as error:  # pylint: disable=broad-except
        fault("%s: the peer cannot read the file (%s)" % (what, error))
        return None


def check_example(folder, example, project):
    """One example project into GENEPOP, PHYLIP and MEGA, read by the peers."""
    samples = project_units(os.path.join(EXAMPLES, example, project))
    local = example.replace("/", "_") + ".vxp"
    with open(os.path.join(folder, local), "w") as f:
        f.write(open(os.path.join(EXAMPLES, example, project)).read())
    check_genepop_example(folder, example, local, samples)
    sequences = [copy for sample in samples for _, copies in sample for copy in copies]
    if all(len(a) == 1 for copy in sequences for a in copy):
        # One character per allele: the sequence formats hold the data.
        wanted = ["".join(copy) for copy in sequences]
        check_phylip_example(folder, example, local, wanted)
        check_mega_example(folder, example, local, wanted)


def check_genepop_example(folder, example, local, samples):
    text = translate(folder, "Varnex", "Genepop", local, local + ".gen")
    what = "GENEPOP of %s read by Biopython" % example
    record = None if text is None else peer_read(what, lambda: GenePop.read(io.StringIO(text)))
    if record is None:
        return
    if len(record.populations) != len(samples):
        fault("%s: %d populations, wanted %d" % (what, len(record.populations), len(samples)))
    names = [[ind[0].strip() for ind in pop] for pop in record.populations]
    if names != [[name for name, _ in sample] for sample in samples]:
        fault("%s: individuals %s" % (what, names))
    found = [[a for pair in ind[1] for a in pair] for pop in record.populations for ind in pop]
    wanted = [[a for locus in zip(*copies) for a in locus] for sample in samples
              for _, copies in sample]
    ploidy = max(len(copies) for sample in samples for _, copies in sample)
    same_codes(what, wanted, found, ploidy)


def export_example(folder, example, local, target, suffix):
    """The example written in the target format and the names of its
    sequences, which must all differ; (None, None) when it was not written."""
    text = translate(folder, "Varnex", target, local, local + suffix)
    if text is None:
        return None, None
    ids = written_ids(text, target)
    if len(set(ids)) != len(ids):
        fault("%s of %s: repeated names %s" % (target, example, ids))
    return text, ids


def check_phylip_example(folder, example, local, wanted):
    text, ids = export_example(folder, example, local, "Phylip", ".phy")
    if text is None:
        return
    for peer_format in ("phylip", "phylip-relaxed"):
        what = "PHYLIP of %s read by Biopython as %s" % (example, peer_format)
        alignment = peer_read(what, lambda: AlignIO.read(io.StringIO(text), peer_format))
        if alignment is None:
            continue
        if [record.id for record in alignment] != ids:
            fault("%s: ids %s, written %s" % (what, [r.id for r in alignment], ids))
        if sequences_of(alignment) != wanted:
            fault("%s: sequences %s, wanted %s" % (what, sequences_of(alignment), wanted))


def check_mega_example(folder, example, local, wanted):
    text, ids = export_example(folder, example, local, "Mega", ".meg")
    if text is None:
        return
    done = seqret(folder, "-sequence", local + ".meg", "-sformat", "mega", "-osformat", "fasta",
                  "-stdout", "-auto", capture_output=True, text=True)
    what = "MEGA of %s read by seqret" % example
    if done.returncode != 0:
        fault("%s: seqret ended with %d: %s" % (what, done.returncode, done.stderr))
        return
    blocks = [b.split("\n", 1) for b in done.stdout.split(">")[1:]]
    found_ids = [head.split()[0] for head, _ in blocks]
    found = [body.replace("\n", "") for _, body in blocks]
    if found_ids != ids:
        fault("%s: ids %s, written %s" % (what, found_ids, ids))
    if found != wanted:
        fault("%s: sequences %s, wanted %s" % (what, found, wanted))


def check_read_back(folder, source, name):
    """The peer's file through the engine into a project and out as PHYLIP."""
    if translate(folder, source, "Varnex", name, name + ".vxp") is None:
        return
    text = translate(folder, "Varnex", "Phylip", name + ".vxp", name + ".out.phy")
    if text is not None:
        check_sequences("%s file %s read by the engine" % (source, name),
                        sequences_of(AlignIO.read(io.StringIO(text), "phylip")))


if __name__ == "__main__":
    sys.exit(main())
