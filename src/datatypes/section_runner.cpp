// The frame of the per-sample drivers: the order and gates of the sections,
// the heading, citation, progress and preparation pieces, and the sections
// whose logic every data type shares (standard diversity, haplotype
// frequencies, linkage disequilibrium, Hardy-Weinberg equilibrium, the
// distance-matrix task, the Ewens-Watterson and Chakraborty tests, the
// allele vectors, and the pieces of the molecular diversity and mismatch
// sections).
#include "datatypes/section_runner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/datatype_support.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"
#include "runenv/xml.h"

namespace {

// The rule around the sample heading.
constexpr int SAMPLE_RULE = 79;
// Heading titles and the lengths of their rules.
constexpr const char* STANDARD_TITLE = "== Standard diversity indices : (";
// The rule runs as far as the colon of the title: "== Standard diversity indices :" is 31
// characters long. The other section rules are measured the same way, so a reworded title needs
// its length counted again; the sample name after the colon does not lengthen the rule.
constexpr int STANDARD_RULE = 31;
constexpr const char* MOLECULAR_TITLE = "== Molecular diversity indices : (";
constexpr int MOLECULAR_RULE = 32;
// The order matters: cite() gives the first and the last key of a list a position of their own.
constexpr const char* MOLECULAR_CITATIONS[] = {"nucleotide_diversity_1987",
                                               "pairwise_diff_theta_pi_1983", "theta_hom_1979",
                                               "theta_S_1975", "neutral_allele_sampling_1972"};
constexpr const char* MISMATCH_TITLE = "== Mismatch distribution : (";
constexpr int MISMATCH_RULE = 26;
constexpr const char* FREQUENCY_TITLE = "== Haplotypes frequency estimation : (";
constexpr int FREQUENCY_RULE = 36;
constexpr const char* LD_TITLE = "== Pairwise linkage disequilibrium : (";
constexpr int LD_RULE = 36;
constexpr const char* LD_CITATIONS[] = {"LD_exact_test_1994", "LD_LRT_unknown_phase_1996",
                                        "LD_D_prime_1964"};
constexpr const char* HW_TITLE = "== Hardy-Weinberg equilibrium : (";
constexpr int HW_RULE = 31;
constexpr const char* HW_CITATIONS[] = {"HW_exact_test_1992", "HW_expected_counts_1949"};
constexpr const char* EW_TITLE = "== Ewens-Watterson tests of selective neutrality : (";
constexpr int EW_RULE = 50;
constexpr const char* CHAKRABORTY_TITLE = "== Chakraborty's test of selective neutrality : (";
constexpr int CHAKRABORTY_RULE = 47;
constexpr const char* CHAKRABORTY_CITATIONS[] = {"amalgamation_test_1990"};

// Mismatch table: column widths.
constexpr int MISMATCH_COLUMN = 8;
// Wider than the other two columns because its title, "Exp. Count", has 10 characters and would
// not fit in 8.
constexpr int EXPECTED_COLUMN = 12;

// The confidence interval of theta(k) is computed below these sizes.
constexpr int THETA_K_MOST_ALLELES = 999;
// Both limits must hold: 999 haplotypes among 4999 gene copies still get an interval, while 1000
// haplotypes or 5000 gene copies do not.
constexpr double THETA_K_GENES_BELOW = 5000.0;
// The text printed beside the interval says "95 %" in fixed words, so this value and that text
// have to change together.
constexpr double THETA_K_ALPHA = 0.05;
// Theta lines: label width, value width and precision.
constexpr int THETA_LABEL_WIDTH = 20;
// Shared by theta_line() and diversity_lines(), which keeps the values of both in columns of one
// width.
constexpr int VALUE_WIDTH = 12;
constexpr int VALUE_PRECISION = 6;
// Batch lines of the standard diversity section and of the theta estimators.
constexpr int BATCH_PRECISION = 6;

// The whole task mask that asks for the allele vectors.
constexpr int ALLELE_VECTORS_ONLY = TASK_AMOVA_PERMUTATIONS;

// Where a sample that uses none of its loci is reported.
constexpr const char* kNoLocusPlace = "SectionRunner::compares_no_locus()";

// The length has to be zero or more: a negative one would turn into a huge size in the cast.
std::string rule(int length) {
    return std::string(static_cast<std::size_t>(length), '=');
}

// The missing data of a sample's individuals: the loci (from 0) at which an
// individual has a gene copy named by the missing-data character, and how
// many individuals have one at any locus.
struct MissingAlleles {
    // In ascending order and without repeats, since missing_alleles() fills it from one flag per
    // locus.
    std::vector<int> loci;
    // Counts individuals and not list entries: an entry observed several times adds its whole
    // count.
    long individuals = 0;
};

// Goes once over the genotype list, flags each locus where either gene copy bears the missing-data
// name, and then turns the flags into a list of loci. The sections for unphased genotypes use the
// result to decide whether a note is due and to word it.
MissingAlleles missing_alleles(const PopGenetics& sample) {
    // The whole allele name is compared with this one-character string, so a longer name that
    // merely contains the character does not count as missing.
    const my_string missing(sample.sample_profile.MissingData);
    const int nb_loci = sample.sample_genotypes.num_loci();
    // The lower bound of 0 keeps a negative number of loci from becoming a huge vector size.
    std::vector<bool> at(static_cast<std::size_t>(std::max(nb_loci, 0)), false);
    MissingAlleles found;
    for (const TPhenotype* p : sample.sample_genotypes) {
        // An entry without a first haplotype has no alleles to look at, and its length is read
        // through that pointer below.
        if (p->ps_hapl1() == nullptr) {
            continue;
        }
        // The shortest of the three lengths bounds the loop, so neither the flags nor the alleles
        // are read past their end when an entry is shorter than the sample's locus count.
        const int loci = std::min({nb_loci, p->pheno_length(), p->ps_hapl1()->nb_loci()});
        bool any = false;
        for (int l = 0; l < loci; ++l) {
            // One missing copy of the two is enough to flag the locus and the individual.
            if (p->pseudo_hapl0(l)->name() == missing || p->pseudo_hapl1(l)->name() == missing) {
                at[static_cast<std::size_t>(l)] = true;
                any = true;
            }
        }
        // Added once per entry however many loci are missing: an entry observed 3 times with gaps
        // at two loci adds 3, not 6.
        found.individuals += any ? static_cast<long>(p->obs_count()) : 0;
    }
    // Walking the flags in order gives the ascending list that the note prints.
    for (std::size_t l = 0; l < at.size(); ++l) {
        if (at[l]) {
            found.loci.push_back(static_cast<int>(l));
        }
    }
    return found;
}

// The loci of a sample that uses none of them: how many it has, how many of
// them miss data in more than the allowed share of its gene copies (the others,
// DNA sites, hold only gaps), and the one among these that misses the fewest
// copies (the first of them, from 0), with that number. Separator columns of
// DNA and RFLP data are no loci.
struct UnusedLoci {
    // Columns that count as loci, separators left out; this is also the running number from which
    // fewest_locus is taken.
    std::size_t loci = 0;
    std::size_t over = 0;
    std::size_t fewest_locus = 0;
    // Has a meaning only when `over` is above 0; otherwise it keeps its initial 0, as fewest_locus
    // does.
    long long fewest_missing = 0;
};

// Sorts the columns of the sample into separators, loci over the allowed missing level and the
// rest. It does not look at the use flags themselves, only at their number, so the reading "the
// rest hold only gaps" depends on the caller asking only for a sample that uses no locus.
UnusedLoci unused_loci(const PopGenetics& sample) {
    const my_string& reference = sample._arbitraryHaplotype.allele_text();
    const char separator = sample.sample_profile.LocusSeparator;
    const std::size_t columns = sample._useSite.size();
    UnusedLoci u;
    for (std::size_t l = 0; l < columns; ++l) {
        // The reference haplotype tells where the separators stand. A column beyond its end cannot
        // be checked and is taken as a locus.
        if (static_cast<int>(l) < reference.length() &&
            reference[static_cast<int>(l)] == separator) {
            continue;
        }
        ++u.loci;
        // A column without a recorded share is taken to miss nothing.
        const double share =
            l < sample._missDataPerLocus.size() ? sample._missDataPerLocus[l] : 0.0;
        // A share equal to the allowed level is not over it. Written as a negation, the test also
        // passes over a share that is not a number.
        if (!(share > sample._maxMissingLevel)) {
            continue;
        }
        // A share of whole gene copies: rounding gives back their number.
        const long long missing = std::llround(share * sample.sample_size);
        // The first locus over the level sets the values, and the strict comparison keeps the
        // earlier one on a tie: with 7, 4 and 4 missing copies the second locus is kept.
        if (u.over == 0 || missing < u.fewest_missing) {
            u.fewest_missing = missing;
            // The counter was already raised for this column, so one less is its number from 0.
            // Separators are not in it: in a sequence whose fourth column is a separator, the
            // fifth column is locus 3.
            u.fewest_locus = u.loci - 1;
        }
        ++u.over;
    }
    return u;
}

// The detail of the report that a sample uses none of its loci: which
// sample, why, what it does not get and what to change.
std::string no_usable_locus_detail(const PopGenetics& sample, const char* locus, const char* loci,
                                   const char* statistics, bool merging) {
    // The counts choose the wording: one locus or several, all over the level, all gaps, or a
    // mixture of both.
    const UnusedLoci u = unused_loci(sample);
    const auto copies = static_cast<long long>(sample.sample_size);
    std::ostringstream level;
    // A stream is used for its short form: a level of 0.05 reads "0.05" here, where std::to_string
    // would give "0.050000".
    level << std::setprecision(6) << sample._maxMissingLevel;
    const std::string of_copies = " of its " + std::to_string(copies) + " gene copies";
    std::string why;
    // Each locus misses too much, so the reason needs no word about gaps.
    if (u.over == u.loci) {
        why = (u.loci == 1 ? std::string("it misses") : std::string("each misses")) +
              " data in more than that share" + of_copies;
    } else if (u.over == 0) {
        why = u.loci == 1 ? "it holds only gaps" : "each holds only gaps";
    } else {
        // Both causes occur, and each gets its number: with 10 loci of which 7 are over the level,
        // the text says 7 miss data and the other 3 hold only gaps.
        why = std::to_string(u.over) + " miss data in more than that share" + of_copies +
              ", the other " + std::to_string(u.loci - u.over) + " hold only gaps";
    }
    std::string detail =
        std::string(sample.is_group ? "group \"" : "sample \"") + sample.sample_name.c_str() +
        "\"" +
        (u.loci == 1 ? std::string(" does not use its one ") + locus
                     : " uses none of its " + std::to_string(u.loci) + " " + loci) +
        " at the allowed level of missing data (AllowedLevelOfMissingData=" + level.str() +
        "): " + why + ", so no two of its gene copies are compared at any " + locus +
        ", and what rests on such comparisons is not computed (N.A.): " + statistics +
        (merging ? "; nor are its identical haplotypes merged" : "") +
        "; none of it enters the means of the summary tables or the batch files";
    // Advice on the level is given only when some locus is over it; raising the level does nothing
    // for loci that hold only gaps. The locus that misses the fewest copies needs the smallest
    // rise, and it is numbered from 1 in the text.
    if (u.over > 0) {
        detail += "; raise AllowedLevelOfMissingData to " +
                  level_that_uses(u.fewest_missing, copies) + " or more (" + locus + " " +
                  std::to_string(u.fewest_locus + 1) + ", with the fewest, misses " +
                  std::to_string(u.fewest_missing) + of_copies + "), or fill in the missing data";
    }
    return detail;
}

// The opening of a note on missing data: how many individuals have it, the
// character, and the loci, numbered from `first` as the section numbers them.
void missing_data_opening(std::ostream& out, const PopGenetics& sample, const MissingAlleles& found,
                          int first) {
    // The character is given a terminating NUL so that it can be passed on as a string.
    const char missing[2] = {sample.sample_profile.MissingData, '\0'};
    out << "\nNote: " << found.individuals
        << (found.individuals == 1 ? " individual of this sample has"
                                   : " individuals of this sample have")
        << " missing data (\"" << as_text(missing) << "\") at "
        << (found.loci.size() == 1 ? "locus" : "loci");
    // Loci 0, 2 and 5 with `first` 1 are written " 1, 3 and 6": a blank before the first, "and"
    // before the last, and commas between the others.
    for (std::size_t k = 0; k < found.loci.size(); ++k) {
        out << (k == 0 ? " " : (k + 1 == found.loci.size() ? " and " : ", "))
            << found.loci[k] + first;
    }
    // The line is left open, so what a caller adds has to begin with its own line break.
    out << ".";
}

} // namespace

// The class list gets its size here, from the counts the sample holds before any section has run,
// and it is filled only when a neutrality test needs it.
SectionRunner::SectionRunner(PopGenetics& sample, settings& run, const SectionTexts& texts,
                             const SectionRules& rules)
    : sample_(sample), run_(run), texts_(texts), rules_(rules),
      // Room for one class per haplotype (never fewer than the entries of
      // the list, which the classes may all take).
      classes_(std::max(sample.nb_haplo_entries, sample.haplo_entries.GetItemsInContainer()), 0),
      clock_(get_sys_clock()) {}

// ---- Pieces ----

void SectionRunner::heading(const char* title, int length) {
    // The titles end in an open parenthesis, which is closed here after the sample's name.
    doc() << "\n"
          << rule(length) << "\n"
          << title << as_text(sample_.pop_name()) << ")\n"
          << rule(length) << "\n\n";
}

// Writes the references of a section as one run. A single key is passed without a position; in a
// longer list the first key has position 0, the last 2 and those between 1, so two keys get 0 and
// 2 and four keys get 0, 1, 1 and 2. An empty list writes nothing.
void SectionRunner::cite(Citations keys) {
    std::fstream& out = doc();
    if (keys.size() == 1) {
        References(out, my_string(keys.front()));
        return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int position = i == 0 ? 0 : (i + 1 == keys.size() ? 2 : 1);
        References(out, my_string(keys[i]), position);
    }
}

void SectionRunner::progress(const char* message) {
    // The message has to be set before it is printed, since print_message() takes no text of its
    // own.
    run_.set_message(message);
    run_.print_message();
}

// Opens a section in a fixed order and then tells whether to go on. The heading and citations are
// already in the document when a stop is noticed, so a stopped section can leave a heading without
// results. On false the caller must return false in turn.
bool SectionRunner::begin_section(const char* title, int rule, Citations keys,
                                  const char* message) {
    heading(title, rule);
    cite(keys);
    progress(message);
    return !stopped();
}

// Gate of the computations that need the table of Ewens numbers. False means that the caller
// leaves out its computation, not that the run ends. The text for a missing table is also logged
// when the table is there but `wanted` is false. The shared clock is restarted here, so a time a
// caller logs afterwards starts no earlier than this call.
bool SectionRunner::ewens_numbers(const char* indent, const char* missing_log, bool wanted) {
    restart_clock();
    engine_log() << indent << "Computing BMat ..."
                 << "\n";
    if (PopGenetics::get_B_num_mat() == 0 || !wanted) {
        engine_log() << missing_log;
        return false;
    }
    engine_log() << indent << "done ! (" << elapsed_ms() << " ms)\n";
    return true;
}

// The data checks run at most once per runner, whichever section asks first, so their reports are
// not repeated for each section.
void SectionRunner::check_and_evaluate() {
    if (!checked_) {
        // The checks report what they find; the sections run on regardless.
        checked_ = true;
        (void)sample_.check_data();
    }
    evaluate_polymorphism();
}

// Tells whether the sample has no locus left to compare its gene copies at. The answer is the same
// at each call, but the warning is given only at the first, so several sections may ask freely.
bool SectionRunner::compares_no_locus() {
    // The evaluation comes first, so that the question below is put to an evaluated sample.
    evaluate_polymorphism();
    if (!sample_.no_usable_locus()) {
        return false;
    }
    if (!no_locus_reported_) {
        // Set before the report is made, so that a second call cannot report again.
        no_locus_reported_ = true;
        const std::string detail =
            no_usable_locus_detail(sample_, locus_word(), loci_word(), texts_.compared_statistics,
                                   run_.InferHaplotypeDefinitionFromDistanceMatrix != 0);
        E.report(WARNING, kNoLocusPlace, MessageCode::NO_LOCUS_USED_BY_SAMPLE,
                 my_string(detail.c_str()));
        keep_analysis_left_undone(detail);
    }
    return true;
}

// The singular word for the texts. It has to follow the same data types as loci_word(), or one
// message would mix sites and loci.
const char* SectionRunner::locus_word() const {
    const TDataType type = sample_.sample_profile.DataType;
    return type == DNA || type == RFLP ? "site" : "locus";
}

const char* SectionRunner::loci_word() const {
    const TDataType type = sample_.sample_profile.DataType;
    return type == DNA || type == RFLP ? "sites" : "loci";
}

// Runs the evaluation once per runner. The first call also restarts the shared clock, while later
// calls leave it alone; a caller that times its own work therefore evaluates first and restarts
// the clock afterwards.
void SectionRunner::evaluate_polymorphism() {
    if (!evaluated_) {
        evaluated_ = true;
        restart_clock();
        (void)sample_.evaluate_polymorphism(run_);
    }
}

void SectionRunner::restart_clock() {
    clock_ = get_sys_clock();
}

// `since` has to be an earlier reading of the same clock: the difference is made unsigned, and a
// negative one would come out as a huge time.
int SectionRunner::elapsed_ms(std::clock_t since) const {
    return toMilliseconds(static_cast<unsigned long>(get_sys_clock() - since));
}

// The data type's rules choose between a line with the time and a fixed text. `untimed` has to
// come without a line end, because one is added here.
void SectionRunner::log_done(std::clock_t since, const char* untimed) const {
    if (rules_.timed_log) {
        engine_log() << "\tdone ! (" << elapsed_ms(since) << " ms)\n";
    } else {
        engine_log() << untimed;
        end_line(engine_log());
    }
}

void SectionRunner::end_line(std::ostream& os) const {
    // Both ways write the same character; std::endl also flushes, which makes the line appear in
    // the output at once.
    if (rules_.flushing_line_ends) {
        os << std::endl;
    } else {
        os << "\n";
    }
}

// True for haplotypic data and for genotypes of known phase. Only genotypes of unknown phase give
// false, and for them haplotype counts and haplotype statistics are left out.
bool SectionRunner::haplotype_level() const {
    return run_.genotypic_data == 0 || run_.gametic_phase != 0;
}

// The same question as haplotype_level(), but for some data types put to the sample's own profile
// instead of the settings of the run. The two can differ when a sample's profile does not match
// the run, so the one cannot stand in for the other.
bool SectionRunner::tests_haplotype_level() const {
    if (rules_.gates_by_sample_profile) {
        return sample_.sample_profile.GenotypicData == 0 ||
               sample_.sample_profile.GameticPhase != 0;
    }
    return haplotype_level();
}

// The count before merging is of interest only when haplotypes were redefined from distances, and
// only for haplotypic data.
bool SectionRunner::original_count_shown() const {
    return run_.InferHaplotypeDefinitionFromDistanceMatrix != 0 &&
           sample_.sample_profile.GenotypicData == 0;
}

// The first two columns of a batch line. The tab at the end is part of it: the caller goes
// straight on with its first value.
void SectionRunner::name_pair(std::ostream& os) const {
    os << "\"" << run_.get_project_file() << "\"\t\"" << sample_.pop_name() << "\"\t";
}

// `first_line` must end with a blank or a line break, since the sentence goes on directly after
// it.
void SectionRunner::unknown_phase(const char* first_line) {
    std::fstream& out = doc();
    out << first_line << "in case of genotypic data with unknown gametic phase\n\n"
        << "We hope to change it in a future release...\n";
    end_line(out);
}

void SectionRunner::sample_heading() {
    // The anchor goes before the heading, so that a link to it leads to the top of the sample's
    // part; it is printed only when the run has this stream.
    if (run_.ofs() != nullptr) {
        sample_.print_population_anchor(2, run_, sample_.is_group ? "group" : "samp");
    }
    doc() << "\n"
          << rule(SAMPLE_RULE) << "\n"
          << "== Sample : \t" << as_text(sample_.pop_name()) << "\n"
          << rule(SAMPLE_RULE) << "\n\n";
}

// ---- Frame ----

void SectionRunner::run() {
    // The task mask is read once, so all gates of this sample see the same tasks.
    const int mask = run_.TaskNumber;
    // Handed to the sample before any section runs, because standard_diversity() asks the sample,
    // not the settings, whether its loci are recessive.
    sample_.set_recessive_loci(run_.RecessiveAllelesEM);
    const bool recessive = run_.RecessiveAllelesEM != 0;
    const auto asked = [mask](TaskBit bit) { return (mask & bit) != 0; };

    // The sample heading depends on the tasks asked for; the sections below print their own
    // headings whether or not it was written.
    if (run_.check_intrap_pop_task() != 0) {
        sample_heading();
    }
    // Recessive data get no standard diversity section unless the data type
    // has a refusal for them.
    if (asked(TASK_STANDARD_INDICES) && (!recessive || texts_.recessive_refusal != nullptr) &&
        !standard_diversity()) {
        // A section that returns false ends the whole sequence for this sample, here and at the
        // gates below. A section that merely has nothing to compute returns true, so that the
        // later ones still run.
        return;
    }
    if (asked(TASK_MOLECULAR_DIVERSITY)) {
        if (recessive) {
            doc() << "Molecular diversity indices cannot be computed \n"
                  << "for recessive data\n";
            end_line(doc());
        } else {
            heading(MOLECULAR_TITLE, MOLECULAR_RULE);
            cite(MOLECULAR_CITATIONS);
            // Unlike the other sections, this one has no say in whether the run goes on: a stop
            // noticed in it takes effect at the next section that checks.
            molecular_diversity();
        }
    }
    if (asked(TASK_MISMATCH) && !phase_gated("Mismatch distribution cannot be computed \n",
                                             [this] { return mismatch_section(); })) {
        return;
    }
    if (asked(TASK_HAPLOTYPE_FREQUENCIES) && !haplotype_frequencies()) {
        return;
    }
    if (asked(TASK_LINKAGE_DISEQUILIBRIUM) && !linkage_disequilibrium()) {
        return;
    }
    if (asked(TASK_HARDY_WEINBERG) && !hardy_weinberg()) {
        return;
    }
    if (asked(TASK_DISTANCE_MATRIX) && !distance_matrix()) {
        return;
    }
    // The neutrality tests get the whole mask, because they choose among several tasks themselves.
    if (!neutrality_tests(mask)) {
        return;
    }
    // Compared with the whole mask and not tested as a bit: as soon as one other task is asked for
    // as well, the allele vectors are not built here.
    if (mask == ALLELE_VECTORS_ONLY) {
        allele_vectors();
    }
}

// ---- Standard diversity ----

bool SectionRunner::standard_diversity() {
    engine_log() << "\tComputing standard diversity indices ...\n";
    progress("Computing standard diversity indices ...");
    // Checked before the heading is written, so a stop at this point leaves no empty section in
    // the document.
    if (stopped()) {
        return false;
    }
    // Kept in a variable of its own, because check_and_evaluate() may restart the shared clock
    // halfway through the section.
    const std::clock_t section_start = get_sys_clock();
    heading(STANDARD_TITLE, STANDARD_RULE);
    cite(texts_.standard_citations);

    std::fstream& out = doc();
    const int n = static_cast<int>(sample_.sample_size);
    const int k = sample_.nb_haplo_entries;
    // The refusal needs both a text from the data type and recessive loci in the sample. It
    // replaces the whole section, so no batch line is begun either.
    if (texts_.recessive_refusal != nullptr && sample_.recessive_loci() != 0) {
        out << texts_.recessive_refusal << n;
        end_line(out);
    } else {
        standard_diversity_settings();
        check_and_evaluate();
        // May be null, when no batch line is wanted; each later write to it is guarded for that
        // reason.
        std::ofstream* line = batch(_GENE_DIVERSITY_, ofs_gen_div);
        const bool phased = haplotype_level();
        out << "No. of gene copies       : " << n;
        // Without known phase the number of haplotypes is not shown in the document, though the
        // batch line below keeps its column for it.
        if (phased) {
            out << texts_.haplotype_count_label << k;
        }
        if (line != nullptr) {
            name_pair(*line);
            *line << n << "\t" << k << "\t";
        }
        // When shown, this count also adds a column to the batch line, so the number of columns
        // depends on the settings of the run.
        if (original_count_shown()) {
            out << "\nNo. of original " << texts_.original_count_label
                << sample_.nb_haplotypes_before_merge;
            if (line != nullptr) {
                *line << sample_.nb_haplotypes_before_merge << "\t";
            }
        }
        // The level is stored as a share and shown as a percentage: 0.05 is printed as 5.00.
        out << "\nNo. of loci              : " << sample_.num_loci()
            << "\nNo. of usable loci       : " << sample_._nbUsableLoci << " loci with less than "
            << Fixed{100.0 * sample_._maxMissingLevel, 5, 2} << " % missing data"
            << texts_.polymorphic_label << sample_._numPolymSites << "\n";

        // Genotypes and haplotypes have separate tables per locus, and only the first needs the
        // genotype list.
        if (run_.genotypic_data != 0) {
            sample_.OutputAllelelNumberAndHetPerLocusDipl(sample_.sample_genotypes, out, run_, true,
                                                          true, true);
        } else {
            sample_.OutputAllelelNumberAndHetPerLocusHapl(out, run_, true, true, true);
        }
        // A sample of one gene copy has no gene diversity: n/(n-1) is 0/0.
        const bool diversity = !sample_.one_gene_copy();
        if (phased) {
            (void)sample_.calc_sample_homozygosity();
            (void)sample_.calc_sample_sd_heterozygosity();
            // The homozygosity and the standard deviation are computed just above, before the
            // stream expression reads the diversity and its deviation back from the sample.
            out << "\nHaplotype-level computations\n"
                << "----------------------------\n"
                << "\nSum of square freqs.     : " << std::setprecision(4) << std::setw(7)
                << sample_.calc_F() << "\nGene diversity           : "
                << FixedOrNotAvailable{sample_.sample_heterozygosity(), 7, 4, diversity} << " +/- "
                << FixedOrNotAvailable{sample_.sd_sample_heterozygosity(), 7, 4, diversity}
                << "\n\n"
                << "(Standard deviation is for the sampling process)";
        }
        end_line(out);
        // Finishes the line begun further up. The value is one minus the homozygosity, asked for
        // again here because the block above runs only for data at haplotype level.
        if (line != nullptr) {
            // Its gene diversity column says "not computed", as those of
            // "mold_div.sum" do, so that the line keeps its columns.
            set_fixed(*line, BATCH_PRECISION);
            *line << sample_.num_loci() << "\t" << sample_._nbUsableLoci << "\t"
                  << sample_._numPolymSites << "\t"
                  << (diversity ? 1.0 - sample_.calc_sample_homozygosity() : NOT_COMPUTED) << "\n";
        }
        // Needs genotypes whose phase is known, judged by the sample's own profile, and a data
        // type that asks for it.
        if (rules_.phenotype_heterozygosity && sample_.sample_profile.GenotypicData != 0 &&
            sample_.sample_profile.GameticPhase != 0) {
            sample_.compute_phenotype_heterozygosity(run_, sample_.sample_genotypes);
        }
    }
    log_done(section_start, "\tdone !");
    return true;
}

// ---- Pieces of the molecular diversity sections ----

void SectionRunner::sample_size_lines() {
    // The two labels come from the data type's texts, so the lines keep the wording and alignment
    // of its section.
    std::fstream& out = doc();
    out << texts_.sample_size_label << sample_.sample_size << "\n"
        << texts_.haplotypes_label << sample_.nb_haplo_entries << "\n";
    // No line end follows this count, so the text after it has to bring its own line break.
    if (original_count_shown()) {
        out << "No. of original haplotypes in sample         : "
            << sample_.nb_haplotypes_before_merge;
    }
}

// Writes the last lines of a molecular diversity section. The caller passes the values in any
// case; whether they are shown or replaced by "N.A." is decided here for all four together.
void SectionRunner::diversity_lines(const char* pi_label, double pi, double sd_pi,
                                    const char* diversity_label, double diversity,
                                    double sd_diversity, const char* footnote) {
    std::fstream& out = doc();
    // A sample of one gene copy has no pair of copies to compare, and one
    // that uses none of its loci compares its copies nowhere.
    const bool computed = !sample_.one_gene_copy() && !sample_.no_usable_locus();
    const auto value = [computed](double v) {
        return FixedOrNotAvailable{v, VALUE_WIDTH, VALUE_PRECISION, computed};
    };
    // The number of differences between haplotypes needs known haplotypes, so its line is left out
    // for unphased genotypes, while the diversity over loci is shown for them too.
    if (haplotype_level()) {
        out << pi_label << value(pi) << " +/- " << value(sd_pi) << "\n";
    }
    out << diversity_label << value(diversity) << " +/- " << value(sd_diversity) << "\n\n"
        << footnote;
}

// Stands in for the computed part when no locus is used. It names each requested table that is
// left out, so that a reader does not take its absence for a failure, and then prints the usual
// lines with "N.A.".
void SectionRunner::uncompared_diversity_lines(const char* pi_label, const char* diversity_label,
                                               const char* footnote) {
    std::fstream& out = doc();
    const std::string why = std::string(" not computed: the sample uses no ") + locus_word() +
                            " at the allowed level of missing data\n";
    if (run_.PrintHaplDistMat != 0) {
        out << "\nInter-haplotypic distance matrix" << why;
    }
    if (run_.PrintMinSpannNetworkPop != 0) {
        out << "\nMinimum spanning tree" << why;
    }
    // No value is shown: each says "N.A.".
    diversity_lines(pi_label, 0.0, 0.0, diversity_label, 0.0, 0.0, footnote);
}

void SectionRunner::theta_line(std::ostream& os, const char* label, double value) {
    // The alignment stays set on the stream after this call, while each width holds only for the
    // item that follows it.
    os.setf(std::ios::right, std::ios::adjustfield);
    // NOT_COMPUTED is recognised by exact equality, so an estimator has to store that very value,
    // unrounded. No line end is written, which lets the caller choose one.
    os << std::setw(THETA_LABEL_WIDTH) << label
       << FixedOrNotAvailable{value, VALUE_WIDTH, VALUE_PRECISION, value != NOT_COMPUTED};
}

// Explains the case in which there are at least as many haplotypes as gene copies. One gene copy
// with one haplotype falls into that case too, 1 being not less than 1, but needs another reason.
const char* SectionRunner::no_homozygosity_theta_reason() const {
    // A sample of one gene copy is never one whose copies all differ: it
    // holds no pair of copies, whose homozygosity theta(Hom) and whose count
    // of alleles theta(k) would tell.
    return sample_.one_gene_copy() ? "for a sample of one gene copy, which holds no pair of gene "
                                     "copies"
                                   : "when all gene copies are different";
}

// Writes the estimators asked for, each to the document and, when there is one, to the batch line.
// Each batch value is followed by its tag, such as "(Hom)", because the estimators present differ
// between samples and a reader cannot go by position. The layout carries what differs between data
// types.
void SectionRunner::theta_estimators(const ThetaLayout& layout) {
    std::fstream& out = doc();
    std::ofstream* line = layout.batch;
    const int bits = run_.ComputeTheta;
    const double n = sample_.sample_size;
    const int k = sample_.nb_haplo_entries;
    if (line != nullptr) {
        // Every sample's line begins with its names, whichever estimators it holds.
        name_pair(*line);
    }
    // As many distinct haplotypes as gene copies (or more, which no counted sample
    // has) leave theta(Hom) and theta(k) without an estimate.
    if (static_cast<double>(k) < n) {
        // Each estimator is computed into the sample's fields first, and the lines then read these
        // fields.
        if ((bits & THETA_HOM) != 0) {
            (void)sample_.calc_theta_Hom();
            out << "\n";
            theta_line(out, "Theta(Hom) : ", sample_._thetaH);
            out << "\n";
            theta_line(out, "S.D. Theta(Hom) : ", sample_._sdThetaH);
            end_line(out);
            if (line != nullptr) {
                *line << std::setprecision(BATCH_PRECISION) << sample_._thetaH << "\t(Hom)\t";
            }
        }
        // The table gate stands last in the condition, because it writes to the log and restarts
        // the clock; it is reached only when theta(k) is wanted and the haplotypes are known.
        if ((bits & THETA_K) != 0 && haplotype_level() &&
            ewens_numbers(layout.table_log_indent,
                          "\t\t\tFile 500k100.bnb not found... skipping task !\n")) {
            (void)sample_.theta_k(static_cast<int>(n), k, THETA_K_ALPHA);
            out << "\n";
            theta_line(out, "Theta(k) : ", sample_._thetaK);
            // Without the interval no line end follows the value.
            if (k <= THETA_K_MOST_ALLELES && n < THETA_K_GENES_BELOW) {
                out << "\n95 % confidence interval limits for theta(k) : [ "
                    << Fixed{sample_._thetaKInf, layout.interval_width, VALUE_PRECISION} << ", "
                    << Fixed{sample_._thetaKSup, layout.interval_width, VALUE_PRECISION} << " ]";
                end_line(out);
                // The batch file gets theta(k) only together with an interval, so a sample above
                // the size limits has no "(k)" entry.
                if (line != nullptr) {
                    *line << std::setprecision(BATCH_PRECISION) << sample_._thetaK << "\t(k)\t";
                }
            } else if (layout.log_too_many) {
                engine_log()
                    << "\t\t\tToo many aleles or gene copies in sample to compute Theta(k)\n";
            }
        }
    } else {
        // With 20 gene copies and 20 haplotypes the test above fails, 20 being not below 20, and
        // the reason is asked for once for both estimators.
        const char* const why = no_homozygosity_theta_reason();
        if (layout.joint_unable_line) {
            out << "\nUnable to compute theta(Hom) and theta(k) " << why;
            end_line(out);
        } else {
            if ((bits & THETA_HOM) != 0) {
                out << "\nUnable to compute Theta(Hom) " << why;
                end_line(out);
            }
            if ((bits & THETA_K) != 0) {
                out << "\nUnable to compute Theta(k) " << why;
                end_line(out);
            }
        }
    }
    // Theta(S) rests on segregating sites and not on repeated haplotypes, so it is tried even when
    // the two estimators above had none.
    if ((bits & THETA_S) != 0) {
        if (layout.theta_s_refusal != nullptr) {
            out << layout.theta_s_refusal;
        } else {
            (void)sample_.theta_S(static_cast<int>(n), layout.segregating_sites);
            out << "\n";
            theta_line(out, "Theta(S) : ", sample_._thetaS);
            out << "\n";
            theta_line(out, "S.D. Theta(S) : ", sample_._sdThetaS);
            // An estimator that could not be computed (a sample of one gene
            // copy) stays out of the line, as theta(Hom) and theta(k) do.
            if (line != nullptr && sample_._thetaS != NOT_COMPUTED) {
                *line << sample_._thetaS << "\t(S)\t";
            }
        }
        // Ends the line in both cases: after a refusal as well as after the standard deviation.
        end_line(out);
    }
    // The estimate starts from the mean number of pairwise differences already stored in the
    // sample, so the caller has to compute that before it comes here.
    if ((bits & THETA_PI) != 0) {
        if (layout.theta_pi_refusal != nullptr) {
            out << layout.theta_pi_refusal;
            end_line(out);
        } else {
            (void)sample_.theta_pi(sample_._pi);
            out << "\n";
            theta_line(out, "Theta(Pi) : ", sample_._thetaPi);
            out << "\n";
            theta_line(out, "S.D. Theta(Pi) : ", sample_._sdThetaPi);
            out << "\n";
            if (line != nullptr && sample_._thetaPi != NOT_COMPUTED) {
                *line << sample_._thetaPi << "\t(Pi)\t";
            }
        }
    }
    // Closes the line opened at the top, even when no estimator added to it, so each call with a
    // batch stream writes one whole line.
    if (line != nullptr) {
        *line << "\n";
    }
}

// ---- Mismatch distribution ----

bool SectionRunner::mismatch_section() {
    heading(MISMATCH_TITLE, MISMATCH_RULE);
    // Heading and references come before the stop check, which is made inside the computation.
    cite(texts_.mismatch_citations);
    return mismatch();
}

// Prepares what the tables and moments of the section read from the sample. False means a stop.
// True does not promise a distribution: for a sample without a usable locus it returns true with
// nothing computed, so a caller has to ask compares_no_locus() before it shows results.
bool SectionRunner::compute_mismatch() {
    progress("Computing mismatch distribution ...");
    if (stopped()) {
        return false;
    }
    // Done before the clock is restarted, so that the evaluation does not count in the time of the
    // mismatch distribution.
    evaluate_polymorphism();
    engine_log() << "\tComputing mismatch distribution...\n";
    restart_clock();
    // Without a locus to compare, the matrix would hold only zeros and the distribution would look
    // like one of identical copies.
    if (compares_no_locus()) {
        return true;
    }
    // The data type chooses its distance here. The matrix is computed with it before the
    // distribution is asked for.
    const int scale = mismatch_distances();
    (void)sample_.compute_distance_matrix(nullptr, &run_, scale);
    {
        // Whatever the computation lists goes to a stream never opened.
        std::fstream scratch;
        (void)sample_.compute_mm_distr(scratch, run_);
    }
    return true;
}

void SectionRunner::uncompared_mismatch_line() {
    doc() << "\nMismatch distribution not computed: the sample uses no " << locus_word()
          << " at the allowed level of missing data, so no pair of its gene copies is compared; "
             "no demographic parameters can be estimated\n";
}

// Prints one row for each number of differences from 0 to `last`. The alignment set here stays on
// the stream.
void SectionRunner::mismatch_table(int last) {
    std::fstream& out = doc();
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(MISMATCH_COLUMN) << "#Diff." << std::setw(MISMATCH_COLUMN) << "Count"
        << std::setw(EXPECTED_COLUMN) << "Exp. Count"
        << "\n"
        << std::setw(MISMATCH_COLUMN) << "------" << std::setw(MISMATCH_COLUMN) << "-----"
        << std::setw(EXPECTED_COLUMN) << "----------"
        << "\n";
    const auto& observed = sample_._obsMismatch;
    const auto& expected = sample_._expMismatch;
    // Class 0 counts as well: with `last` 3 there are 4 rows, for 0, 1, 2 and 3 differences.
    const auto classes = static_cast<std::size_t>(last) + 1;
    // Both vectors must reach as far as the last row before they are indexed; if either is
    // shorter, or there is no difference at all, the single row below is written instead.
    if (last != 0 && observed.size() >= classes && expected.size() >= classes) {
        for (std::size_t i = 0; i < classes; ++i) {
            out << column(i, MISMATCH_COLUMN) << column(observed[i], MISMATCH_COLUMN)
                << FixedColumn{expected[i], EXPECTED_COLUMN, MISMATCH_PRECISION} << "\n";
        }
    } else {
        // With no differences all pairs fall into class 0, so the count is simply the number of
        // pairs.
        out << std::setw(MISMATCH_COLUMN) << "0" << column(pairs_of_gene_copies(), MISMATCH_COLUMN)
            << std::setw(MISMATCH_COLUMN) << "0"
            << "\n";
    }
}

// 10 gene copies give 10 * 9 / 2 = 45 pairs, and 0 or 1 copy gives none. The 64 bits are needed:
// 100000 copies give 4999950000 pairs, more than 32 bits hold.
std::int64_t SectionRunner::pairs_of_gene_copies() const {
    const auto n = static_cast<std::int64_t>(sample_.sample_size);
    return n > 1 ? n * (n - 1) / 2 : 0;
}

void SectionRunner::observed_mismatch_moments() {
    // A sample of one gene copy has no pair: its distribution has no moments.
    const bool computed = !sample_.one_gene_copy();
    doc() << "\nMismatch observed mean              : "
          << FixedOrNotAvailable{sample_._mismatchMean, MISMATCH_WIDTH, MISMATCH_PRECISION,
                                 computed}
          << "\nMismatch observed variance          : "
          << FixedOrNotAvailable{sample_._mismatchVariance, MISMATCH_WIDTH, MISMATCH_PRECISION,
                                 computed};
}

// ---- Haplotype frequencies ----

bool SectionRunner::haplotype_frequencies() {
    heading(FREQUENCY_TITLE, FREQUENCY_RULE);
    cite({"EM_algorithm_1977", "EM_haplotype_freq_1995", "EM_multilocus_1995",
          "phase_reconstruction_2001", "Zephon_phase_2003"});
    // Haplotypes that are known are counted directly; the estimations further down are only for
    // unphased genotypes.
    if (tests_haplotype_level()) {
        progress(texts_.frequency_message);
        if (stopped()) {
            return false;
        }
        engine_log() << texts_.frequency_log;
        // The frequency operation writes the sample's line of the
        // allele-frequency batch file.
        sample_.calc_hapl_dat_hapl_freq(run_);
        // The text comes without a line end, which is added by the data type's own rule.
        engine_log() << texts_.frequency_done;
        end_line(engine_log());
        return true;
    }
    // Unphased genotypes: the phase estimations that the settings ask for,
    // the Gibbs sampler, then the EM.
    progress("Computing ML haplotype frequencies ...");
    if (stopped()) {
        return false;
    }
    if (run_.GibbsInferGamPhase != 0) {
        (void)sample_.comp_gam_phase_Gibbs(run_);
        // Asked again between the two estimations, so that a stop during the first does not start
        // the second.
        if (stopped()) {
            return false;
        }
    }
    if (run_.ComputeAllHaplotypesEM != 0 || run_.ComputeAllAllelesEM != 0) {
        // The note goes out before the estimation writes its results, because it tells how to read
        // them. It is left out when no individual misses an allele.
        if (const MissingAlleles found = missing_alleles(sample_); !found.loci.empty()) {
            missing_data_opening(doc(), sample_, found, 1);
            doc() << "\nThe EM takes the missing-data character as an allele of its own: it "
                     "stands in\nthe haplotypes, genotypes and allele frequencies below as "
                     "any other allele does.\n";
        }
        sample_.comp_gam_phase_EM(run_);
        if (stopped()) {
            return false;
        }
    }
    return true;
}

// ---- Linkage disequilibrium and Hardy-Weinberg equilibrium ----

bool SectionRunner::linkage_disequilibrium() {
    if (!begin_section(LD_TITLE, LD_RULE, LD_CITATIONS, "Testing linkage disequilibrium ...")) {
        return false;
    }
    // Needed here because this section may be the first one asked for; if an earlier section has
    // evaluated the sample, nothing happens.
    evaluate_polymorphism();
    if (tests_haplotype_level()) {
        engine_log() << texts_.ld_haplotypic_log;
        // Restarted after the evaluation, so that the time logged below covers the tests alone.
        restart_clock();
        sample_.calc_all_gam_des(doc(), run_.MarkovChainStepsLD, run_);
        log_done(clock_, "\tdone !");
        return true;
    }
    engine_log() << texts_.ld_phenotypic_log;
    if (const MissingAlleles found = missing_alleles(sample_); !found.loci.empty()) {
        // Numbered from 0 here, unlike in the other two sections with such a note: the loci of the
        // printed pairs start at 0, and the note has to agree with them.
        missing_data_opening(doc(), sample_, found, 0);
        doc() << "\nThe loci are numbered from 0, as in the pairs below. The likelihood-ratio "
                 "test\ntakes the missing-data character as an allele of its own: the "
                 "likelihoods of a\npair with such a locus, and its degrees of freedom, count "
                 "it as one allele more.\n";
    }
    // Unphased genotypes go through the likelihood-ratio test, whose haplotype frequencies are
    // estimated by EM; that is why the EM settings are passed beside the number of Markov chain
    // steps.
    sample_.calc_all_link_dis(doc(), sample_.sample_genotypes, run_, run_.InitialConditionsEM,
                              run_.MarkovChainStepsLD, run_.MaximumNumOfIterationsEM,
                              run_.EpsilonValue);
    engine_log() << texts_.ld_phenotypic_done;
    end_line(engine_log());
    return true;
}

bool SectionRunner::hardy_weinberg() {
    if (!begin_section(HW_TITLE, HW_RULE, HW_CITATIONS, "Testing Hardy-Weinberg equilibrium ...")) {
        return false;
    }
    // Clock and log text come before the note on missing data, so writing the note is part of the
    // time logged.
    restart_clock();
    engine_log() << texts_.hw_log;
    // The test of each locus leaves out the individuals with missing data
    // there (the test of whole haplotypes of known phase does not).
    const bool by_locus = !(run_.TypeOfTestHW == 1 && sample_.sample_profile.GameticPhase != 0);
    // The note speaks of the exact test at single loci, so it is left out when that test is not
    // asked for or when whole haplotypes are tested.
    if (run_.MakeHWExactTest != 0 && by_locus) {
        if (const MissingAlleles found = missing_alleles(sample_); !found.loci.empty()) {
            missing_data_opening(doc(), sample_, found, 1);
            doc() << "\nThe test of a locus leaves out the individuals with missing data "
                     "there: #Genot\ncounts the individuals tested.\n";
        }
    }
    sample_.make_all_hw(doc(), sample_.sample_genotypes, run_.MarkovChainStepsHW, run_);
    log_done(clock_, texts_.hw_done);
    return true;
}

// ---- Distance matrix and allele vectors ----

bool SectionRunner::distance_matrix() {
    // This task has no heading; a stop is therefore the first thing asked.
    if (stopped()) {
        return false;
    }
    check_and_evaluate();
    // Genotypes of unknown phase that no analysis of the run turned into
    // gene copies leave the sample without a haplotype list: there is no
    // distance to compute, and the pass shows nothing of its own.
    if (!haplotype_level() && sample_.haplo_entries.IsEmpty()) {
        return true;
    }
    int computed = 0;
    // Conventional F-statistics use haplotype identity alone, so that setting replaces the data
    // type's own distance.
    if (run_.ComputeConventionalFST != 0) {
        // Never opened, so whatever the computation would list goes nowhere.
        std::ofstream unopened;
        computed = sample_.compute_dist_mat_for_conventional_FST(unopened, &run_);
    } else {
        const int scale = amova_distances();
        computed = sample_.compute_distance_matrix(nullptr, &run_, scale);
    }
    // The result is handed on so that a matrix whose computation did not finish is not left for
    // later use.
    drop_unfinished_matrix(sample_, computed);
    return true;
}

void SectionRunner::allele_vectors() {
    // The allele strings are cut at the sample's locus separator (none: NUL).
    const char separator = sample_.sample_profile.LocusSeparator;
    // Has to come before the vectors are built, which would otherwise be made from the alleles as
    // they stood before this change.
    if (run_.RecessiveAllelesEM != 0) {
        sample_.make_all_blanks(separator);
    }
    (void)sample_.build_allele_vectors(separator);
}

// ---- Ewens-Watterson and Chakraborty's tests ----

bool SectionRunner::class_tests(int mask) {
    // Runs the two tests in this order and stops after the first one that returns false. Both are
    // gated by the gametic phase, and the first also passes its amount of work to the progress
    // count.
    if ((mask & TASK_EWENS_WATTERSON) != 0 && !counted(run_.ewens_watterson_work(), [this] {
            return phase_gated(texts_.ewens_refusal, [this] { return ewens_watterson(); });
        })) {
        return false;
    }
    // True at once when the second test is not asked for, so the caller goes on.
    return (mask & TASK_CHAKRABORTY) == 0 || phase_gated("Chakraborty's test cannot be computed \n",
                                                         [this] { return chakraborty(); });
}

// Fills the class list from distances between haplotypes, for runs that redefine haplotypes by
// distance. Both neutrality tests call it, and the flag makes the second use the classes of the
// first; without it the entries would be added twice.
void SectionRunner::infer_classes() {
    if (classes_built_) {
        return;
    }
    check_and_evaluate();
    // Distances over no locus are all 0 and tell nothing of identity: the
    // haplotypes of a sample that uses none of its loci stay as named.
    if (compares_no_locus()) {
        (void)classes_of_haplotypes();
        classes_built_ = true;
        return;
    }
    // The data type sets up its distances for telling classes apart before the matrix is computed
    // from them.
    class_distances();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    classes_from_matrix();
}

// Makes one class of each entry of the haplotype list, holding its count. It adds to the list
// without emptying it, so it must run only once per runner. False means that memory ran out and
// has been reported.
bool SectionRunner::classes_of_haplotypes() {
    try {
        for (const PHaploDef* entry : sample_.haplo_entries) {
            classes_.Add(new AHaplFreq(entry->count()));
        }
    } catch (const std::bad_alloc&) {
        // The report ends the run of the project; the classes go with the
        // runner.
        E.report(MEMORY, texts_.memory_place, MessageCode::NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void SectionRunner::classes_from_matrix() {
    // Without a matrix the classes stay as they are, but they still count as built, so the next
    // test does not try again.
    if (const RectMat* d = sample_.get_dist_mat()) {
        (void)sample_.check_hapl_freqs(*d, classes_);
    }
    classes_built_ = true;
}

bool SectionRunner::ewens_watterson() {
    heading(EW_TITLE, EW_RULE);
    cite(texts_.ewens_citations);
    progress("Testing neutrality: Ewens-Watterson tests ...");
    // Only some data types look for a stop here, after the heading is written; the others go on to
    // the table check.
    if (rules_.ewens_stop_check && stopped()) {
        return false;
    }
    // Fewer than two haplotypes leave nothing to test. The warning goes to both the log and the
    // document, and the call below then ends the section because the table is not wanted.
    const bool single_haplotype = sample_.nb_haplo_entries < 2;
    if (single_haplotype) {
        engine_log()
            << "\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
            << "\t\twhen there is a single haplotype in the sample. Skipping task...\n";
        end_line(engine_log());
        doc() << "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
              << "when there is a single haplotype in the sample. Skipping task...\n";
        end_line(doc());
    }
    if (!ewens_numbers("\t\t", texts_.ewens_table_missing, !single_haplotype)) {
        // A missing table or a single haplotype only skips this test; true lets the remaining
        // tasks run.
        return true;
    }
    restart_clock();
    engine_log() << "\tTesting neutrality (Ewens-Watterson )..."
                 << "\n";
    // Classes come either from distances or straight from the haplotype list. The second way is
    // used by this test alone, so the list is not filled twice.
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        infer_classes();
    } else if (!classes_of_haplotypes()) {
        // The only failure that ends the run from here: the classes could not be stored.
        return false;
    }
    sample_.EW_neutrality_tests(run_, doc(), classes_);
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

bool SectionRunner::chakraborty() {
    if (!begin_section(CHAKRABORTY_TITLE, CHAKRABORTY_RULE, CHAKRABORTY_CITATIONS,
                       "Testing neutrality: Chakraborty's test ...")) {
        return false;
    }
    if (!ewens_numbers("\t\t", texts_.chakraborty_table_missing)) {
        // As in the other test, a missing table leaves out this section and lets the run go on.
        return true;
    }
    engine_log() << "\tPerforming Chakraborty's neutrality and amalgamation test ..."
                 << "\n";
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        infer_classes();
        // Asked after the classes are inferred and only for data types whose rules want it; the
        // others hand their classes to the test whatever their number of haplotypes.
        if (rules_.chakraborty_checks_classes && sample_.nb_haplo_entries < 2) {
            engine_log() << "\t\tWarning: Chakraborty's test of selective neutrality cannot be "
                            "performed \n"
                         << "\t\twhen there is a single haplotype in the sample. Skipping "
                            "task...\n";
            end_line(engine_log());
            doc() << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
                  << "when there is a single haplotype in the sample. Skipping task...\n";
            end_line(doc());
        } else {
            sample_.Chakraborty_neutr_test(run_, doc(), classes_);
        }
    } else {
        // Without redefined haplotypes the test is called without classes and takes what it needs
        // from the sample, so it does not depend on whether the Ewens-Watterson test has filled
        // the list.
        sample_.Chakraborty_neutr_test(run_, doc());
    }
    // Logged after a skipped test as well, so each opening line in the log has its closing one.
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}
