// The checks and conversions of the samples collection: verification with
// the removal of missing data, upper-cased DNA and removed locus separators.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/reports.h"

namespace {

const char* const kVerify = "Samples::verify_data()";
// What the refusal of a sample without data says after what the sample
// holds.
const std::string kGiveItData =
    "; give it at least one gene copy with data, or take the sample out of the project";

// One line of a sample: "count|first|second" for an individual, or
// "count|text" for a haplotype.
using SampleLines = std::vector<std::string>;

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');) {
        out.push_back(field);
    }
    return out;
}

// A collection of samples made from lines, with the project's haplotype
// list and allele database (declared first, so that they outlive it).
struct Collection {
    Collection(bool genotypic, char separator, TDataType type = DNA) {
        samples.GenotypicData = genotypic ? 1 : 0;
        samples.DataType = type;
        samples.LocusSeparator = separator;
        samples.MissingData = '?';
    }

    Population& add(const SampleLines& lines) {
        auto* sample =
            new Population(my_string(("s" + std::to_string(samples.NbPopulations())).c_str()));
        sample->sample_profile = samples;
        samples.sample_list.Add(sample);
        for (const std::string& line : lines) {
            const std::vector<std::string> f = fields_of(line);
            const int count = std::stoi(f[0]);
            if (samples.GenotypicData != 0) {
                TPhenotype individual(my_string("ind"), count);
                individual.allele_text(0) = f[1].c_str();
                individual.allele_text(1) = f[2].c_str();
                sample->sample_genotypes.Add(new TPhenotype(individual));
                sample->sample_size += 2 * count;
                sample->nb_haplo_entries += 2;
                continue;
            }
            HaploDef* def = list.find(my_string(f[1].c_str()));
            if (def == nullptr) {
                def = new HaploDef(my_string(("d" + std::to_string(list.size())).c_str()));
                def->set_allele_text(my_string(f[1].c_str()));
                list.add(def);
            }
            sample->haplo_entries.Add(new PHaploDef(count, def));
            def->add_to_total_count(count);
            sample->sample_size += count;
            ++sample->nb_haplo_entries;
        }
        sample->inv_sample_size = sample->sample_size > 0.0 ? 1.0 / sample->sample_size : 0.0;
        return *sample;
    }

    // The allele lists the checks read: pseudo-haplotypes of the
    // individuals, or the definitions' alleles.
    void build_vectors() {
        samples.init_all_pointers(&alleles);
        if (samples.GenotypicData != 0) {
            (void)samples.build_all_vectors(samples.LocusSeparator);
            return;
        }
        for (int i = 0; i < list.size(); ++i) {
            list[i]->build_haplovect(&alleles, samples.LocusSeparator, 0, 0.1);
        }
    }

    int data_of(int i) {
        Population& s = *samples[i];
        return samples.GenotypicData != 0 ? s.sample_genotypes.GetItemsInContainer()
                                          : s.haplo_entries.GetItemsInContainer();
    }

    TAlleleDB alleles;
    Haplo_DB list;
    Samples samples;
};

} // namespace

TEST(SampleChecks, MissingDataRemovedAndSizesAdjusted) {
    struct Case {
        const char* name;
        bool genotypic;
        char separator;
        std::vector<SampleLines> samples;
        int result;
        std::vector<ExpectedReport> reports;
        std::vector<int> data_left;     // individuals or entries of each sample
        std::vector<double> sizes_left; // sample sizes
        std::vector<int> entries_left;  // nb_haplo_entries
        TDataType type = DNA;
    };
    const std::vector<Case> cases = {
        {"all-? individual removed, one with A kept",
         true,
         LOCUS_SEPARATOR_NONE,
         {{"1|???|???", "1|??A|??A"}},
         1,
         {},
         {1},
         {2.0},
         {2}},
        {"?? is an allele, not missing data",
         true,
         ' ',
         {{"1| ?? ??| ?? ??", "1| ? ?| ? ?"}},
         1,
         {},
         {1},
         {2.0},
         {2}},
        {"individual of count 3 removes six gene copies",
         true,
         LOCUS_SEPARATOR_NONE,
         {{"3|??|??", "2|AC|A?"}},
         1,
         {},
         {1},
         {4.0},
         {-2}},
        {"haplotype of count 3 made of missing data removed",
         false,
         LOCUS_SEPARATOR_NONE,
         {{"2|ACG", "3|???"}},
         1,
         {},
         {1},
         {2.0},
         {1}},
        {"5 against 6 loci after both samples were cleaned",
         false,
         LOCUS_SEPARATOR_NONE,
         {{"1|ACGTA", "1|?????"}, {"2|ACGTAC", "1|??????"}},
         0,
         {{"ERROR", kVerify, 71}},
         {1, 1},
         {1.0, 2.0},
         {1, 1}},
        {"genotypic sample of missing data only has no data left",
         true,
         LOCUS_SEPARATOR_NONE,
         {{"1|AC|AC"}, {"1|??|??", "2|??|??"}, {"1|ACG|ACG"}},
         0,
         {{"ERROR", kVerify, 68,
           "sample \"s1\" holds only missing data (every individual it lists is missing at every "
           "site of both gene copies)" +
               kGiveItData}},
         {1, 0, 1},
         {2.0, 0.0, 2.0},
         {2, -2, 2}},
        {"haplotype sample of missing data only has no data left",
         false,
         LOCUS_SEPARATOR_NONE,
         {{"4|??"}, {"1|AC"}},
         0,
         {{"ERROR", kVerify, 68,
           "sample \"s0\" holds only missing data (every gene copy it lists is missing at every "
           "site)" +
               kGiveItData}},
         {0, 1},
         {0.0, 1.0},
         {0, 1}},
        {"standard sample of missing data only, whose loci are no sites",
         false,
         ' ',
         {{"1| A B"}, {"2| ? ?"}},
         0,
         {{"ERROR", kVerify, 68,
           "sample \"s1\" holds only missing data (every gene copy it lists is missing at every "
           "locus)" +
               kGiveItData}},
         {1, 0},
         {1.0, 0.0},
         {1, 0},
         STANDARD},
        {"genotypic sample without individuals",
         true,
         LOCUS_SEPARATOR_NONE,
         {{"1|AC|AC"}, {}},
         0,
         {{"ERROR", "Samples::verify_data() ", 68,
           "sample \"s1\" holds no gene copy (its data list no individual of count 1 or more)" +
               kGiveItData}},
         {1, 0},
         {2.0, 0.0},
         {2, 0}},
        {"haplotype sample without entries",
         false,
         LOCUS_SEPARATOR_NONE,
         {{}},
         0,
         {{"ERROR", kVerify, 68,
           "sample \"s0\" holds no gene copy (its data list no haplotype of count 1 or more)" +
               kGiveItData}},
         {0},
         {0.0},
         {0}},
        {"individuals of different numbers of loci",
         true,
         LOCUS_SEPARATOR_NONE,
         {{"1|AC|AC", "1|ACG|ACG"}},
         0,
         {{"ERROR", kVerify, 69}},
         {2},
         {4.0},
         {4}},
        {"haplotypes of different numbers of loci",
         false,
         LOCUS_SEPARATOR_NONE,
         {{"1|AC", "1|ACG"}},
         0,
         {{"ERROR", kVerify, 70}},
         {2},
         {2.0},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Collection col(c.genotypic, c.separator, c.type);
        for (const SampleLines& lines : c.samples) {
            (void)col.add(lines);
        }
        col.build_vectors();
        EXPECT_EQ(col.samples.verify_data(), c.result);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        for (int i = 0; i < col.samples.NbPopulations(); ++i) {
            const auto k = static_cast<size_t>(i);
            EXPECT_EQ(col.data_of(i), c.data_left[k]) << "sample " << i;
            EXPECT_EQ(col.samples[i]->sample_size, c.sizes_left[k]) << "sample " << i;
            EXPECT_EQ(col.samples[i]->nb_haplo_entries, c.entries_left[k]) << "sample " << i;
        }
    }
}

// A translation checks the sequences as written, before any run turns them
// to capitals: a DNA site of missing data counts in either case, as in a
// run, while 'n' and 'N' are two alleles of standard data.
TEST(SampleChecks, MissingDataOfDnaCountsInEitherCase) {
    struct Case {
        const char* name;
        TDataType type;
        char missing;
        int entries_left;
    };
    const std::vector<Case> cases = {
        {"lower-case sites, missing data N", DNA, 'N', 1},
        {"capital sites, missing data n", DNA, 'n', 1},
        {"standard data keeps n apart from N", STANDARD, 'N', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Collection col(false, LOCUS_SEPARATOR_NONE, c.type);
        col.samples.MissingData = c.missing;
        const char other = c.missing == 'N' ? 'n' : 'N';
        const std::string all_missing(3, other);
        (void)col.add({"2|acg", "3|" + all_missing});
        col.build_vectors();
        EXPECT_EQ(col.samples.verify_data(), 1);
        EXPECT_EQ(col.data_of(0), c.entries_left);
        EXPECT_EQ(col.samples[0]->sample_size, c.entries_left == 1 ? 2.0 : 5.0);
    }
}

TEST(SampleChecks, RemovalUpdatesFrequenciesAndTheDefinitionsCount) {
    Collection genotypes(true, LOCUS_SEPARATOR_NONE);
    Population& individuals = genotypes.add({"1|AC|AG", "1|??|??", "3|AC|AC"});
    genotypes.build_vectors();
    ASSERT_EQ(genotypes.samples.verify_data(), 1);
    EXPECT_EQ(individuals.inv_sample_size, 1.0 / 8.0);
    EXPECT_EQ(individuals.sample_genotypes[0]->rel_freq(), 0.25);
    EXPECT_EQ(individuals.sample_genotypes[1]->rel_freq(), 0.75);

    Collection haplotypes(false, LOCUS_SEPARATOR_NONE);
    Population& entries = haplotypes.add({"2|ACG", "3|???"});
    haplotypes.build_vectors();
    ASSERT_EQ(haplotypes.samples.verify_data(), 1);
    EXPECT_EQ(entries.inv_sample_size, 0.5);
    ASSERT_EQ(haplotypes.list.size(), 2); // the definition stays in the list
    EXPECT_EQ(haplotypes.list[1]->total_count(), 0);
    EXPECT_EQ(haplotypes.list[0]->total_count(), 2);
    // A second check finds nothing more to remove.
    EXPECT_EQ(haplotypes.samples.verify_data(), 1);
    EXPECT_EQ(entries.sample_size, 2.0);
}

// A gene copy missing at every site leaves the sample's gene copies as a
// haplotype of missing data alone does, while its individual keeps the other
// copy: of the individuals AC/AG, 2 x AC/??, ??/AG and ??/?? (10 gene copies
// read), the last goes whole and three lone copies stay, AC twice and AG
// once: 5 gene copies. The conversion into gametes counts those five: AC
// three times and AG twice, no definition of missing data alone, and the
// gene-copy entries hold the individual of two copies first, then the lone
// copies in the individuals' order. Counting the copies without converting
// them counts the same.
TEST(SampleChecks, GeneCopyMissingAtEverySiteIsLeftOutOfItsIndividual) {
    CapturedLog log;
    Collection col(true, LOCUS_SEPARATOR_NONE);
    Population& pond = col.add({"1|AC|AG", "2|AC|??", "1|??|AG", "1|??|??"});
    col.build_vectors();
    ASSERT_EQ(col.samples.verify_data(), 1);
    ASSERT_EQ(pond.sample_genotypes.GetItemsInContainer(), 3);
    EXPECT_EQ(pond.sample_genotypes[0]->copy_left_out(), kNoCopyLeftOut);
    EXPECT_EQ(pond.sample_genotypes[1]->copy_left_out(), 1);
    EXPECT_EQ(pond.sample_genotypes[2]->copy_left_out(), 0);
    EXPECT_EQ(pond.sample_size, 5.0);
    EXPECT_EQ(pond.inv_sample_size, 1.0 / 5.0);
    EXPECT_EQ(pond.lone_gene_copies(), 3.0);
    EXPECT_EQ(pond.individual_gene_copies(), 8.0);
    // Its data stay, read as missing data by the analyses of individuals.
    EXPECT_EQ(pond.sample_genotypes[1]->allele_text(1), "??");
    EXPECT_NE(log.text().find("3 gene copies of missing data alone left out of sample \"s0\""),
              std::string::npos)
        << log.text();
    // A second check finds nothing more to leave out.
    ASSERT_EQ(col.samples.verify_data(), 1);
    EXPECT_EQ(pond.sample_size, 5.0);

    Haplo_DB counted;
    {
        DefinitionsByText definitions(counted);
        pond.count_gene_copies(definitions, nullptr);
    }
    settings run;
    run.TaskNumber = TASK_AMOVA;
    (void)col.samples.phen_to_gam(&col.list, &col.samples, &run);
    for (const Haplo_DB* list : {&col.list, &counted}) {
        ASSERT_EQ(list->size(), 2);
        EXPECT_EQ((*list)[0]->allele_text(), "AC");
        EXPECT_EQ((*list)[0]->total_count(), 3);
        EXPECT_EQ((*list)[1]->allele_text(), "AG");
        EXPECT_EQ((*list)[1]->total_count(), 2);
    }
    EXPECT_EQ(pond.nb_haplo_entries, 2);
    std::string copies;
    for (const PHaploDef* entry : pond.gene_copy_entries) {
        ASSERT_EQ(entry->count(), 1);
        copies += std::string(entry->definition()->allele_text().c_str()) + " ";
    }
    EXPECT_EQ(copies, "AC AG AC AC AG ");
}

TEST(SampleChecks, UntypedIndividualIsLeftOutAndSaidOrKeptForATranslation) {
    // A run leaves the individual out and says so, as a lone gene copy.
    {
        CapturedLog log;
        Collection col(true, LOCUS_SEPARATOR_NONE);
        Population& pond = col.add({"1|AC|AG", "2|??|??", "1|AC|AC", "1|??|??", "1|AG|??"});
        col.build_vectors();
        ASSERT_EQ(col.samples.verify_data(), 1);
        // 12 gene copies given: 2 x 2 and 2 x 1 of untyped individuals and
        // the lone copy of the last leave 5.
        EXPECT_EQ(pond.sample_genotypes.GetItemsInContainer(), 3);
        EXPECT_EQ(pond.sample_size, 5.0);
        EXPECT_NE(log.text().find("\t\t6 gene copies of missing data alone left out of sample "
                                  "\"s0\": 2 individuals whose two gene copies are missing at "
                                  "every locus, the first \"ind\"\n"),
                  std::string::npos)
            << log.text();
        EXPECT_NE(log.text().find("1 gene copy of missing data alone left out of sample \"s0\""),
                  std::string::npos)
            << log.text();
    }
    // A translation keeps it whole, both copies counted, and says nothing.
    {
        CapturedLog log;
        Collection col(true, LOCUS_SEPARATOR_NONE);
        col.samples.keep_untyped_entries = true;
        Population& pond = col.add({"1|AC|AG", "2|??|??", "1|AG|??"});
        col.build_vectors();
        ASSERT_EQ(col.samples.verify_data(), 1);
        ASSERT_EQ(pond.sample_genotypes.GetItemsInContainer(), 3);
        EXPECT_EQ(pond.sample_genotypes[1]->copy_left_out(), kNoCopyLeftOut);
        EXPECT_EQ(pond.sample_genotypes[2]->copy_left_out(), 1);
        EXPECT_EQ(pond.sample_size, 7.0);
        EXPECT_EQ(log.text().find("gene copies are missing"), std::string::npos) << log.text();
    }
    // A sample of untyped individuals alone is refused either way.
    for (const bool keep : {false, true}) {
        CapturedLog log;
        Collection col(true, LOCUS_SEPARATOR_NONE);
        col.samples.keep_untyped_entries = keep;
        (void)col.add({"1|AC|AG"});
        (void)col.add({"1|??|??", "3|??|??"});
        col.build_vectors();
        EXPECT_EQ(col.samples.verify_data(), 0);
        EXPECT_EQ(col.data_of(1), 0);
    }
}

// A haplotype missing at every locus (every site of sequences) leaves its
// sample in a run, its definition's count going to 0; a translation keeps
// it, with its gene copies, whatever the data type, and refuses a sample of
// such haplotypes alone as a run does.
TEST(SampleChecks, UntypedHaplotypeIsLeftOutOrKeptForATranslation) {
    struct Case {
        const char* what;
        TDataType type;
        char separator;
        SampleLines lines; // the last haplotype is missing throughout
    };
    const std::vector<Case> cases = {
        {"DNA", DNA, LOCUS_SEPARATOR_NONE, {"4|ACGT", "2|ACTT", "1|????"}},
        {"RFLP", RFLP, LOCUS_SEPARATOR_NONE, {"4|0101", "2|0110", "1|????"}},
        {"microsatellites", MICROSAT, ' ', {"4|112 98", "2|114 98", "1|? ?"}},
        {"standard data", STANDARD, ' ', {"4|a b", "2|a c", "1|? ?"}},
    };
    for (const Case& c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keep ? ", kept" : ", left out"));
            CapturedLog log;
            Collection col(false, c.separator, c.type);
            col.samples.keep_untyped_entries = keep;
            Population& pond = col.add(c.lines);
            col.build_vectors();
            ASSERT_EQ(col.samples.verify_data(), 1) << log.text();
            EXPECT_EQ(pond.haplo_entries.GetItemsInContainer(), keep ? 3 : 2);
            EXPECT_EQ(pond.nb_haplo_entries, keep ? 3 : 2);
            EXPECT_EQ(pond.sample_size, keep ? 7.0 : 6.0);
            EXPECT_EQ(col.list[2]->total_count(), keep ? 1 : 0);

            // A sample of such haplotypes alone is refused either way.
            Collection alone(false, c.separator, c.type);
            alone.samples.keep_untyped_entries = keep;
            (void)alone.add({c.lines[0]});
            (void)alone.add({c.lines[2], c.lines[2]});
            alone.build_vectors();
            EXPECT_EQ(alone.samples.verify_data(), 0);
            EXPECT_EQ(alone.data_of(1), 0);
        }
    }
}

TEST(SampleChecks, DnaIsUpperCasedUntilASampleWithoutData) {
    CapturedLog log;
    Collection col(false, LOCUS_SEPARATOR_NONE);
    (void)col.add({"1|acgt", "1|AcNn"});
    (void)col.add({});
    Population& after = col.add({"1|ttt"});
    col.samples.convert_dna_upper();
    EXPECT_EQ(col.list[0]->allele_text(), "ACGT");
    EXPECT_EQ(col.list[1]->allele_text(), "ACNN");
    EXPECT_EQ(after.haplo_entries[0]->definition()->allele_text(), "ttt");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Samples::convert_dna_upper()", 68,
                                     "sample \"s1\" holds no gene copy (its data list no "
                                     "haplotype of count 1 or more)" +
                                         kGiveItData}}),
              "");

    Collection genotypes(true, LOCUS_SEPARATOR_NONE);
    Population& individuals = genotypes.add({"1|ac-g|a?tz"});
    genotypes.samples.convert_dna_upper();
    EXPECT_EQ(individuals.sample_genotypes[0]->allele_text(0), "AC-G");
    EXPECT_EQ(individuals.sample_genotypes[0]->allele_text(1), "A?TZ");

    // A lower-case missing-data character is compared with the capitals of
    // the data: it becomes a capital too, in the collection and each sample.
    Collection lower(false, LOCUS_SEPARATOR_NONE);
    lower.samples.MissingData = 'n';
    Population& lower_sample = lower.add({"1|acn"});
    lower.samples.convert_dna_upper();
    EXPECT_EQ(lower.list[0]->allele_text(), "ACN");
    EXPECT_EQ(lower.samples.MissingData, 'N');
    EXPECT_EQ(lower_sample.sample_profile.MissingData, 'N');

    Collection rflp(false, LOCUS_SEPARATOR_NONE, RFLP);
    rflp.samples.MissingData = 'n';
    Population& rflp_sample = rflp.add({"1|ab"});
    rflp.samples.convert_dna_upper();
    EXPECT_EQ(rflp.list[0]->allele_text(), "ab");
    EXPECT_EQ(rflp_sample.sample_profile.MissingData, 'n');
}

TEST(SampleChecks, SeparatorsOfOneSampleAreRemovedFromAll) {
    Collection col(true, LOCUS_SEPARATOR_NONE, RFLP);
    Population& first = col.add({"1|0 1 1|1\t0 1"});
    Population& tabbed = col.add({"1|1\t1\t0|0 0:1"});
    tabbed.sample_profile.LocusSeparator = '\t';
    col.samples.rm_separators();
    EXPECT_EQ(first.sample_genotypes[0]->allele_text(0), "011");
    EXPECT_EQ(first.sample_genotypes[0]->allele_text(1), "101");
    EXPECT_EQ(tabbed.sample_genotypes[0]->allele_text(0), "110");
    EXPECT_EQ(tabbed.sample_genotypes[0]->allele_text(1), "00:1");
    EXPECT_EQ(first.sample_profile.LocusSeparator, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(tabbed.sample_profile.LocusSeparator, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(col.samples.LocusSeparator, LOCUS_SEPARATOR_NONE);
}

// A locus written as the missing-data character alone, in sequences whose
// loci stand between separators, is that character at each of the locus's
// sites once the separators are removed: the length of the locus is the one
// it has wherever it holds data, in any sample.
TEST(SampleChecks, MissingLocusIsMissingAtEachOfItsSites) {
    struct Case {
        const char* name;
        bool genotypic;
        TDataType type;
        std::vector<SampleLines> samples;
        std::vector<std::string> joined; // every allele string, in sample order
    };
    const std::vector<Case> cases = {
        {"two-site locus missing in one gene copy",
         true,
         DNA,
         {{"1| AC GT| GA ?", "1| AC GA| AC GA"}},
         {"ACGT", "GA??", "ACGA", "ACGA"}},
        {"the locus's length taken from another sample",
         true,
         DNA,
         {{"1| ? T| ? A"}, {"1| GAC T| GAA T"}},
         {"???T", "???A", "GACT", "GAAT"}},
        {"haplotypes", false, DNA, {{"2| AC GT", "1| ? GT"}}, {"ACGT", "??GT"}},
        {"RFLP sites", true, RFLP, {{"1| 011 1| ? 0"}}, {"0111", "???0"}},
        {"one-site locus, and a locus written site by site, stay",
         true,
         DNA,
         {{"1| A GT| ? ??"}},
         {"AGT", "???"}},
        {"a locus that is missing everywhere stays one site",
         true,
         DNA,
         {{"1| ? AC| ? AG"}},
         {"?AC", "?AG"}},
        {"a locus of different lengths gives no length to its missing copies",
         true,
         DNA,
         {{"1| AC G| AC GT", "1| ? ?| AC G"}},
         {"ACG", "ACGT", "???", "ACG"}},
        {"a site that is missing inside a locus is kept",
         true,
         DNA,
         {{"1| A? GT| ? GA"}},
         {"A?GT", "??GA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collection col(c.genotypic, ' ', c.type);
        for (const SampleLines& lines : c.samples) {
            (void)col.add(lines);
        }
        col.samples.rm_separators();
        std::vector<std::string> joined;
        for (int i = 0; i < col.samples.NbPopulations(); ++i) {
            Population& sample = *col.samples[i];
            if (c.genotypic) {
                for (TPhenotype* individual : sample.sample_genotypes) {
                    joined.push_back(individual->allele_text(0).c_str());
                    joined.push_back(individual->allele_text(1).c_str());
                }
            } else {
                for (PHaploDef* entry : sample.haplo_entries) {
                    joined.push_back(entry->definition()->allele_text().c_str());
                }
            }
        }
        EXPECT_EQ(joined, c.joined);
    }
}

// Once the loci are joined, the two gene copies of every individual must
// hold one number of sites: loci of different lengths in the two copies are
// refused, the individual and its sample named in the log.
TEST(SampleChecks, JoinedGeneCopiesHoldOneNumberOfSites) {
    struct Case {
        const char* name;
        std::vector<SampleLines> samples;
        int result;
        std::string named; // the log line that names the individual
    };
    const std::vector<Case> cases = {
        {"a missing locus joined at each of its sites",
         {{"1| AC GT| GA ?", "1| AC GA| AC GA"}},
         1,
         ""},
        {"second copy shorter in a later sample",
         {{"1| AC GA| AC GA"}, {"1| AC GT| GA G"}},
         0,
         "\tNumber of sites of the second gene copy of \"ind\" in sample \"s1\" is different (3) "
         "from that of its first (4) once the locus separators are removed"},
        {"second copy longer",
         {{"1| AC G| AC GT"}},
         0,
         "\tNumber of sites of the second gene copy of \"ind\" in sample \"s0\" is different (4) "
         "from that of its first (3) once the locus separators are removed"},
        {"a missing locus of uneven length keeps one site",
         {{"1| AC G| AC G", "1| AC GT| AC ?"}},
         0,
         "(3) from that of its first (4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Collection col(true, ' ');
        for (const SampleLines& lines : c.samples) {
            (void)col.add(lines);
        }
        col.samples.rm_separators();
        EXPECT_EQ(col.samples.verify_joined_loci(), c.result);
        if (c.result == 1) {
            EXPECT_EQ(compare_reports(log, {}), "");
            continue;
        }
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Samples::verify_joined_loci()", 69}}), "");
        EXPECT_NE(log.text().find(c.named), std::string::npos) << log.text();
    }
    // Haplotypes carry one sequence each: nothing to compare.
    Collection haplotypes(false, ' ');
    (void)haplotypes.add({"1| AC GT", "1| AC G"});
    haplotypes.samples.rm_separators();
    EXPECT_EQ(haplotypes.samples.verify_joined_loci(), 1);
}

// The data as a translation reads them, locus separators kept: every gene
// copy of a sample holds the loci of the sample's first gene copy and, for
// DNA and RFLP data with a locus separator, its sites once the separators
// are removed, and every sample's first gene copy the sites (else the loci)
// of the project's first (as its check of joined loci and its check of the
// data demand; a run compares haplotypes of joined loci by their sites
// alone); else the individual's gene copy or the haplotype and its sample
// are named, with the code of the run's refusal. (The reader of the section,
// which a translation reads the project with, holds each line of a sample's
// data to the loci of its first before.)
TEST(SampleChecks, GeneCopiesHoldTheLociAndSitesOfTheSamplesFirstCopy) {
    struct Case {
        const char* name;
        TDataType type;
        char separator;
        std::vector<SampleLines> samples; // individuals named i0, i1 ... in each sample,
                                          // haplotypes d0, d1 ... in the project
                                          // (a text given again is the same one)
        std::string named;                // the log line; empty: the data pass
        bool genotypic = true;
        int code = 69; // individuals; haplotypes 70, samples 71
    };
    const std::vector<Case> cases = {
        {"sequences of one length",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {{"1|ACGT|ACGA", "1|ACGT|TCGT"}},
         ""},
        {"a second copy a site short",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {{"1|ACGT|ACGA", "1|ACGT|ACG"}},
         "\tNumber of loci of the second gene copy of \"i1\" in sample \"s0\" is different (3) "
         "from that of the first gene copy of \"i0\" (4)\n"},
        {"an individual longer than its sample's first, in a later sample",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {{"1|ACGTA|ACGTA"}, {"1|ACG|ACG", "1|ACGT|ACGT"}},
         "\tNumber of loci of the first gene copy of \"i1\" in sample \"s1\" is different (4) "
         "from that of the first gene copy of \"i0\" (3)\n"},
        {"alleles of any length at separated loci",
         MICROSAT,
         ' ',
         {{"1| 98 151| 100 151", "1| 102 96| 98 1510"}},
         ""},
        {"a separated locus missing from the second copy",
         MICROSAT,
         ' ',
         {{"1| 98 151| 100 151", "1| 102 96| 98"}},
         "\tNumber of loci of the second gene copy of \"i1\" in sample \"s0\" is different (1) "
         "from that of the first gene copy of \"i0\" (2)\n"},
        {"separated DNA: a locus a site short",
         DNA,
         ' ',
         {{"1| AC GT| AC GA", "1| AC GT| AC G"}},
         "\tNumber of sites of the second gene copy of \"i1\" in sample \"s0\" is different (3) "
         "from that of its first (4) once the locus separators are removed\n"},
        {"separated DNA: a missing locus has the sites of its locus",
         DNA,
         ' ',
         {{"1| AC GT| AC ?", "1| ? GT| AC GT"}},
         ""},
        {"separated RFLP: an individual of more sites than its sample's first",
         RFLP,
         ' ',
         {{"1| 01 1| 01 0", "1| 01 11| 01 11"}},
         "\tNumber of sites of the first gene copy of \"i1\" in sample \"s0\" is different (4) "
         "from that of the first gene copy of \"i0\" (3) once the locus separators are "
         "removed\n"},
        // Between samples: 3 + 4 = 7 sites against 3 + 3 = 6.
        {"separated DNA: a later sample a site short",
         DNA,
         ' ',
         {{"1| ACG TACG| ACG TACA"}, {"1| ACG TAC| ACG TAA"}},
         "\tNumber of sites of the first gene copy of \"i0\" in sample \"s1\" is different (6) "
         "from that of the first gene copy of \"i0\" in sample \"s0\" (7) once the locus "
         "separators are removed\n",
         true,
         71},
        {"separated DNA: samples of other loci in the same sites",
         DNA,
         ' ',
         {{"1| ACG TACG| ACG TACA"}, {"1| AC GT ACG| AC GT ACA"}},
         ""},
        // The lengths of the loci are those of the project: the locus
        // that the second sample misses holds the 3 sites it has in the
        // first.
        {"separated DNA: a later sample missing a locus in every copy",
         DNA,
         ' ',
         {{"1| ACG TACG| ACG TACA"}, {"1| ? TACG| ? TACA"}},
         ""},
        {"separated microsatellites: a later sample a locus short",
         MICROSAT,
         ' ',
         {{"1| 98 151| 100 151"}, {"1| 98| 100"}},
         "\tNumber of loci of the first gene copy of \"i0\" in sample \"s1\" is different (1) "
         "from that of the first gene copy of \"i0\" in sample \"s0\" (2)\n",
         true,
         71},
        {"haplotypes: one a site short",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {{"1|ACGT", "1|ACG"}},
         "\tNumber of loci of haplotype \"d1\" in sample \"s0\" is different (3) from that of "
         "haplotype \"d0\" (4)\n",
         false,
         70},
        {"separated DNA haplotypes: the same loci, one a site short",
         DNA,
         ' ',
         {{"1| ACG TACG", "1| ACG TAC"}},
         "\tNumber of sites of haplotype \"d1\" in sample \"s0\" is different (6) from that of "
         "haplotype \"d0\" (7) once the locus separators are removed\n",
         false,
         70},
        {"separated RFLP haplotypes: a later sample a site short",
         RFLP,
         ' ',
         {{"2| 010 1101"}, {"1| 010 110"}},
         "\tNumber of sites of haplotype \"d1\" in sample \"s1\" is different (6) from that of "
         "haplotype \"d0\" in sample \"s0\" (7) once the locus separators are removed\n",
         false,
         71},
        // A haplotype of the first sample, named in the second, is measured
        // against the second's first.
        {"separated DNA haplotypes: one named in a later sample, of other sites",
         DNA,
         ' ',
         {{"1| ACG TACG"}, {"1| ACG TAC", "1| ACG TACG"}},
         "\tNumber of sites of haplotype \"d0\" in sample \"s1\" is different (7) from that of "
         "haplotype \"d1\" (6) once the locus separators are removed\n",
         false,
         70},
        {"separated DNA haplotypes: other loci in the same sites",
         DNA,
         ' ',
         {{"1| ACG TACG", "1| ACGT ACG"}, {"1| AC GT ACG"}},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Collection col(c.genotypic, c.separator, c.type);
        for (const SampleLines& lines : c.samples) {
            Population& sample = col.add(lines);
            for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
                sample.sample_genotypes[i]->set_name(("i" + std::to_string(i)).c_str());
            }
        }
        EXPECT_EQ(col.samples.verify_gene_copies(), c.named.empty() ? 1 : 0);
        if (c.named.empty()) {
            EXPECT_EQ(compare_reports(log, {}), "");
            continue;
        }
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Samples::verify_gene_copies()", c.code}}), "");
        EXPECT_NE(log.text().find(c.named), std::string::npos) << log.text();
    }
}

TEST(SampleChecks, SeparatorsOfOtherDataTypesAreOnlyCleared) {
    Collection col(false, ' ', STANDARD);
    Population& sample = col.add({"1| A B"});
    col.samples.rm_separators();
    EXPECT_EQ(col.list[0]->allele_text(), " A B");
    EXPECT_EQ(sample.sample_profile.LocusSeparator, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(col.samples.LocusSeparator, LOCUS_SEPARATOR_NONE);
}

TEST(SampleChecks, SampleWithoutDataStopsTheRemovalOfSeparators) {
    CapturedLog log;
    Collection col(false, ' ', DNA);
    Population& first = col.add({"1| A C"});
    (void)col.add({});
    col.samples.rm_separators();
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Samples::rm_separators()", 68,
                                     "sample \"s1\" holds no gene copy (its data list no "
                                     "haplotype of count 1 or more)" +
                                         kGiveItData}}),
              "");
    EXPECT_EQ(col.list[0]->allele_text(), "AC");
    EXPECT_EQ(first.sample_profile.LocusSeparator, ' ');
    EXPECT_EQ(col.samples.LocusSeparator, ' ');
}

TEST(SampleChecks, CollectionWideConversionsVisitEverySample) {
    Collection col(true, LOCUS_SEPARATOR_NONE);
    Population& a = col.add({"1|AC|AG"});
    Population& b = col.add({"2|AC|AC"});
    col.samples.init_all_pointers(&col.alleles);
    EXPECT_EQ(a.sample_alleles, &col.alleles);
    EXPECT_EQ(b.sample_alleles, &col.alleles);
    EXPECT_EQ(col.samples.build_all_vectors(LOCUS_SEPARATOR_NONE), 2);
    EXPECT_EQ(b.sample_genotypes[0]->pheno_length(), 2);
    settings run;
    run.TaskNumber = TASK_AMOVA;
    EXPECT_EQ(col.samples.phen_to_gam(&col.list, &col.samples, &run), 2);
    ASSERT_EQ(col.list.size(), 2);
    EXPECT_EQ(col.list[0]->total_count(), 5); // AC: one copy in a, four in b
    EXPECT_EQ(b.gene_copy_entries.GetItemsInContainer(), 4);
    EXPECT_EQ(col.samples.h_pop_db_to_gam(col.list), 2);
}

// The gene-copy entries of a collection's samples are weighed together,
// with what the analyses that read them hold beside them, before the first
// is made. Two samples of homozygotes counted 1000 and 250 times hold 2000
// and 2500 gene copies together, whose entries take 40 bytes each (a slot
// of 8 and an entry of 16 in a heap chunk of 32): 100,000 bytes; with 20,000
// beside them and the pad that the allocator may keep beyond the entries,
// which the analyses find among what the process holds as they weigh their
// vectors again (128 KiB and four pages of 4 KiB, 147,456 bytes), 267,456.
// Of a bound of 281,456 bytes of which the process holds 10,000 and 4,000 are
// kept free they fit with what is beside them, and of 114,000 without it; a
// byte less, and they are refused before the first although the larger
// sample's 80,000 bytes would fit alone: no sample gets any, the AMOVA and
// the pairwise FST are dropped from the run, and one ERROR names the sample
// of the most gene copies, their count together and the amounts.
TEST(SampleChecks, GeneCopyEntriesOfTheSamplesAreWeighedTogetherWithWhatIsBesideThem) {
    constexpr int kTasks = TASK_STANDARD_INDICES | TASK_AMOVA | TASK_PAIRWISE_FST;
    const std::string kRefused =
        "sample \"s0\" holds 2000 gene copies: one entry per gene copy of its samples (2500 gene "
        "copies together) for the AMOVA and the pairwise FST";
    const std::string kMoreThan =
        ", more than the 250.0 kB that the run may still take (its memory limit of 264.0 kB, "
        "less the 10.0 kB that it holds and 4.0 kB kept free); lower the counts of its "
        "individuals, or leave the AMOVA and the pairwise FST out (TaskNumber without 512 and "
        "1024, and without 65536 for a Mantel test of the pairwise FSTs)";
    struct Row {
        double beside; // < 0: nothing given
        double bound;
        bool made;
        std::string detail; // of the refusal; empty: not compared
    };
    const Row rows[] = {
        {20000.0, 281456.0, true, ""},
        {20000.0, 281455.0, false, ""},
        {-1.0, 114000.0, true, ""},
        {-1.0, 113999.0, false, ""},
        {20000.0, 264000.0, false,
         kRefused +
             ", with the vectors of an element per gene copy that they take beside them, would "
             "take 267.5 kB" +
             kMoreThan},
        {-1.0, 100000.0 + 14000.0 - 10000.0, false,
         kRefused + " would take 100.0 kB, more than the 90.0 kB that the run may still take (its "
                    "memory limit of 104.0 kB, less the 10.0 kB that it holds and 4.0 kB kept "
                    "free); lower the counts of its individuals, or leave the AMOVA and the "
                    "pairwise FST out (TaskNumber without 512 and 1024, and without 65536 for a "
                    "Mantel test of the pairwise FSTs)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bound) + " bytes, " + std::to_string(row.beside) +
                     " beside the entries");
        CapturedLog log;
        forget_analysis_left_undone();
        Collection col(true, LOCUS_SEPARATOR_NONE);
        Population& big = col.add({"1000|AC|AC"});
        Population& small = col.add({"250|AC|AC"});
        col.build_vectors();
        settings run;
        run.TaskNumber = kTasks;
        run.ComputePairwiseFST = 1;
        double copies = 0.0;
        double largest = 0.0;
        int nb_samples = 0;
        GeneCopyAnalysesBytes beside;
        if (row.beside >= 0.0) {
            beside = [&](double c, double l, int n) {
                copies = c;
                largest = l;
                nb_samples = n;
                return row.beside;
            };
        }
        EXPECT_EQ(col.samples.phen_to_gam(&col.list, &run, beside,
                                          MemoryBound{row.bound, true, 10000.0, 4000.0}),
                  2);

        if (row.beside >= 0.0) {
            EXPECT_EQ(copies, 2500.0);
            EXPECT_EQ(largest, 2000.0);
            EXPECT_EQ(nb_samples, 2);
        }
        for (const Population* sample : {&big, &small}) {
            EXPECT_EQ(sample->gametes_built, 1);
            EXPECT_EQ(sample->haplo_entries.GetItemsInContainer(), 1);
        }
        EXPECT_EQ(big.gene_copy_entries.GetItemsInContainer(), row.made ? 2000 : 0);
        EXPECT_EQ(small.gene_copy_entries.GetItemsInContainer(), row.made ? 500 : 0);
        EXPECT_EQ(run.TaskNumber, row.made ? kTasks : TASK_STANDARD_INDICES);
        EXPECT_EQ(run.ComputePairwiseFST, row.made ? 1 : 0);
        if (row.made) {
            EXPECT_EQ(compare_reports(log, {}), "");
            EXPECT_EQ(analysis_left_undone(), "");
            continue;
        }
        EXPECT_EQ(analysis_left_undone().rfind(kRefused, 0), 0u) << analysis_left_undone();
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "Samples::phen_to_gam()", 209,
                                   row.detail.empty() ? analysis_left_undone() : row.detail}}),
            "");
        if (!row.detail.empty()) {
            EXPECT_EQ(analysis_left_undone(), row.detail);
        }
    }
    forget_analysis_left_undone();
}

// An individual of count 0 carries no gene copy: it is left out before the
// allele vectors are built, so that none of its alleles or haplotypes enters
// the allele database, the haplotype list or the sample's entries; the log
// names the sample. Haplotype data are left as they are.
TEST(SampleChecks, IndividualsOfCountZeroAreLeftOut) {
    CapturedLog log;
    Collection col(true, LOCUS_SEPARATOR_NONE);
    Population& pond = col.add({"1|AC|AG", "0|TT|GT", "1|AC|AC"});
    Population& lake = col.add({"2|AG|AG"});
    col.samples.drop_uncounted_individuals();
    ASSERT_EQ(pond.sample_genotypes.GetItemsInContainer(), 2);
    EXPECT_EQ(pond.sample_genotypes[0]->allele_text(1), "AG");
    EXPECT_EQ(pond.sample_genotypes[1]->allele_text(1), "AC");
    EXPECT_EQ(pond.nb_haplo_entries, 4);
    EXPECT_EQ(pond.sample_size, 4.0);
    EXPECT_EQ(lake.sample_genotypes.GetItemsInContainer(), 1);
    EXPECT_EQ(lake.nb_haplo_entries, 2);
    EXPECT_NE(log.text().find("1 individual(s) of count 0 left out of sample \"s0\""),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("\"s1\""), std::string::npos);

    col.build_vectors();
    ASSERT_EQ(col.samples.verify_data(), 1);
    EXPECT_EQ(col.alleles(0, my_string("T")), nullptr);
    EXPECT_NE(col.alleles(0, my_string("A")), nullptr);
    settings run;
    (void)col.samples.phen_to_gam(&col.list, &col.samples, &run);
    // Two haplotypes among the four gene copies, AC three times and AG once: no
    // entry and no definition for TT or GT.
    EXPECT_EQ(pond.nb_haplo_entries, 2);
    EXPECT_EQ(pond.haplo_entries.GetItemsInContainer(), 2);
    for (int i = 0; i < col.list.size(); ++i) {
        EXPECT_GT(col.list[i]->total_count(), 0) << col.list[i]->allele_text();
    }

    Collection haplotypes(false, LOCUS_SEPARATOR_NONE);
    Population& entries = haplotypes.add({"2|ACG", "1|ACT"});
    haplotypes.samples.drop_uncounted_individuals();
    EXPECT_EQ(entries.haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(entries.nb_haplo_entries, 2);
}
