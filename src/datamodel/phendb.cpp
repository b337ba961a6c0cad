// The phenotype list of a sample and its whole-sample operations.
#include "datamodel/phendb.h"

#include <cmath>
#include <iomanip>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "foundation/specfunc.h"

namespace {

// What a log-likelihood is when some phenotype has no probability: the
// negative of the largest single-precision value.
constexpr double kLnLikelihoodOfImpossible = -3.4028234663852886e38;

// A draw that fails this many times ends the random list.
constexpr int kMaxFailedDraws = 100;

// How far a count may lie from a whole number of individuals.
constexpr double kWholeCountTolerance = 0.0001;

// Returns a heap copy that the caller takes over; here each caller hands it straight to Add(). The
// nothrow form makes a failed allocation of the object come back as null, so that it is reported
// with the caller's own name in place.
TPhenotype* copy_phenotype(const TPhenotype& p, const char* place) {
    TPhenotype* copy = new (std::nothrow) TPhenotype(p);
    if (copy == nullptr) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    return copy;
}

// Compares pointers, not names, and scans the whole set, so the cost grows with the number of
// distinct alleles already held. The set keeps the order of first appearance.
void add_distinct(std::vector<const TAllele*>& set, const TAllele* a) {
    for (const TAllele* known : set) {
        if (known == a) {
            return;
        }
    }
    set.push_back(a);
}

} // namespace

TPhenDB::TPhenDB() : MY_TIArrayAsVector<TPhenotype>(9, 100) {}

// The base starts as an empty list and the assignment fills it with fresh copies, so the two
// databases share no phenotype object.
TPhenDB::TPhenDB(const TPhenDB& other) : MY_TIArrayAsVector<TPhenotype>(9, 100) {
    *this = other;
}

// Draws two haplotypes per phenotype from db until n phenotypes are made. A draw where either
// selection comes back null is reported and tried again, and it does not use up one of the n
// places.
TPhenDB::TPhenDB(const int& n, const TPopHaploDB& db) : MY_TIArrayAsVector<TPhenotype>(10, 10) {
    static constexpr const char* place = "TPhenDB::create_random_list()";
    long cell = 1;
    int made = 0;
    int failures = 0;
    while (made < n) {
        // The two draws stand in separate statements, which fixes the order in which they take
        // values from the random stream.
        const TPopHaplotype* h0 = db.select_haplotype(ran3(&cell));
        const TPopHaplotype* h1 = db.select_haplotype(ran3(&cell));
        if (h0 != nullptr && h1 != nullptr) {
            const TPhenotype drawn(h0, h1, made);
            Add(copy_phenotype(drawn, place));
            ++made;
            continue;
        }
        E.report(ERROR, place, MessageCode::UNABLE_TO_FIND_SPECIFIED_ALLELE);
        // Failures add up over the whole run and a success does not reset them. With a limit of
        // 100, the 101st failed draw ends the loop, however many phenotypes were made in between.
        if (++failures > kMaxFailedDraws) {
            // The list ends short of n phenotypes: say so.
            E.report(ERROR, place,
                     MessageCode::NUMBER_OF_HAPLOTYPES_DOES_NOT_CORRESPOND_TO_INITIAL_VALUE,
                     "more than 100 failed draws, fewer phenotypes than asked for");
            break;
        }
    }
}

TPhenDB& TPhenDB::operator=(const TPhenDB& other) {
    // Without this test, assigning a database to itself would flush the very phenotypes that are
    // to be copied.
    if (this == &other) {
        return *this;
    }
    Flush();
    for (int k = 0; k < other.GetItemsInContainer(); ++k) {
        Add(copy_phenotype(*other[k], "TPhenDB::operator=()"));
    }
    ln_likelihood_ = other.ln_likelihood_;
    inbreeding_coeff_ = other.inbreeding_coeff_;
    multi_het_ = other.multi_het_;
    correctly_phased_ = other.correctly_phased_;
    return *this;
}

TPhenDB::~TPhenDB() = default;

void TPhenDB::destroy() {
    Flush();
}

// Each count is truncated before it is added, so counts of 2.7 and 1.6 give 2 + 1 = 3. Call it on
// whole counts when the exact number of individuals matters.
int TPhenDB::nb_individuals() const {
    int total = 0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        total += static_cast<int>((*this)[k]->obs_count());
    }
    return total;
}

// Reads the first phenotype alone and so relies on all phenotypes of the list having the same
// number of loci. An empty list gives 0.
int TPhenDB::num_loci() const {
    return GetItemsInContainer() > 0 ? (*this)[0]->pheno_length() : 0;
}

// Two passes are needed because the divisor is the sum over all phenotypes. Counts 2, 1 and 1 give
// relative frequencies 0.5, 0.25 and 0.25; the observed counts themselves stay as they are.
void TPhenDB::convert_freq_to_real() {
    double total = 0.0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        total += (*this)[k]->obs_count();
    }
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->set_rel_freq((*this)[k]->obs_count() / total);
    }
}

int TPhenDB::build_all_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive) {
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->build_genotypes(db, alleles, recessive, false);
    }
    return 1;
}

void TPhenDB::update_genotypes() {
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->update_gen_prob();
    }
}

void TPhenDB::update_hapl_freq(TPopHaploDB& db) {
    // The reset belongs before the loop: done inside it, it would wipe out what the earlier
    // phenotypes had contributed.
    db.reset_freq();
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->update_hapl_freq_in_genotypes();
    }
}

// Sums count times ln(probability) over the phenotypes and stores the result as well as returning
// it. Counts 2 and 1 with probabilities 0.5 and 0.25 give 2 * -0.693 - 1.386 = -2.773.
double TPhenDB::calc_ln_likelihood() {
    double sum = 0.0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        const TPhenotype* p = (*this)[k];
        const double prob = p->phen_proba();
        // Written as a negated comparison so that a NaN probability is caught along with zero and
        // negative ones. The constant replaces the partial sum, since one impossible phenotype
        // makes the whole sample impossible.
        if (!(prob > 0.0)) {
            sum = kLnLikelihoodOfImpossible;
            break;
        }
        sum += p->obs_count() * std::log(prob);
    }
    ln_likelihood_ = sum;
    return sum;
}

// Same sum as calc_ln_likelihood(), but with the linkage-equilibrium probability of each
// phenotype. It leaves ln_likelihood_ untouched, so both values can be compared afterwards.
double TPhenDB::link_equil_ln_likelihood() const {
    double sum = 0.0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        const TPhenotype* p = (*this)[k];
        const double prob = p->link_equil_pheno_prob();
        if (!(prob > 0.0)) {
            return kLnLikelihoodOfImpossible;
        }
        sum += p->obs_count() * std::log(prob);
    }
    return sum;
}

// Log of the multinomial coefficient N! / (n1! n2! ...), the number of orders in which the sample
// could have been drawn. Counts 2 and 1 give ln(3! / (2! 1!)) = ln 3, about 1.099. N is summed
// from the truncated counts, so numerator and denominator agree.
double TPhenDB::calc_ln_multinom() const {
    int total = 0;
    double parts = 0.0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        const int n = static_cast<int>((*this)[k]->obs_count());
        total += n;
        parts += factln(n);
    }
    return factln(total) - parts;
}

// Merges equal phenotypes into the first of each kind, adding up both observed and relative
// frequencies. A, B, A with counts 1, 2, 3 become A with 4 and B with 2, in order of first
// appearance. Each surviving phenotype is compared with all later ones, so the time grows with the
// square of the list length.
void TPhenDB::check_pheno_redundancy() {
    const int count = GetItemsInContainer();
    // Flags left from an earlier call would make phenotypes vanish below without their counts
    // being added anywhere, so all are cleared first.
    for (int k = 0; k < count; ++k) {
        (*this)[k]->set_redundant(0);
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        TPhenotype* first = (*this)[i];
        if (first->is_redundant() != 0) {
            continue;
        }
        ++kept;
        for (int j = i + 1; j < count; ++j) {
            TPhenotype* later = (*this)[j];
            // The flag test keeps a phenotype that was already merged from being added a second
            // time.
            if (later->is_redundant() == 0 && *later == *first) {
                first->set_obs_freq(first->obs_count() + later->obs_count());
                first->set_rel_freq(first->rel_freq() + later->rel_freq());
                later->set_redundant(1);
            }
        }
    }
    // The survivors are copied aside because Flush() empties this list. They are copied once more
    // on the way back, since the temporary list keeps its own objects. Pointers to phenotypes
    // taken before the call are therefore no longer valid.
    MY_TIArrayAsVector<TPhenotype> survivors(kept, 10);
    for (int k = 0; k < count; ++k) {
        if ((*this)[k]->is_redundant() == 0) {
            survivors.Add(copy_phenotype(*(*this)[k], "TPhenDB::check_pheno_redundancy()"));
        }
    }
    Flush();
    for (int k = 0; k < survivors.GetItemsInContainer(); ++k) {
        Add(copy_phenotype(*survivors[k], "TPhenDB::check_pheno_redundancy()"));
    }
}

// Shared body of create_temp_PhenDB() and build_sub_PhenDB(). The meaning of selection depends on
// by_flags: a set of flags when true, a list of loci when false. The list is emptied first and
// then gets one restricted phenotype per phenotype of src, in the same order and without merging
// those that have become equal.
void TPhenDB::replace_by_restrictions(const TPhenDB& src, bool by_flags, const int* selection,
                                      const char* place) {
    // When source and target are the same object, the Flush() below would destroy the source. The
    // work is done from a copy instead; the inner call sees a different address and so does not
    // recurse again. The copy also carries ln_likelihood_, which the inner call puts back.
    if (&src == this) {
        const TPhenDB snapshot(src);
        replace_by_restrictions(snapshot, by_flags, selection, place);
        return;
    }
    // One work object serves all phenotypes; the list receives copies of it, so refilling it does
    // not disturb entries already added.
    TPhenotype work;
    Flush();
    for (int k = 0; k < src.GetItemsInContainer(); ++k) {
        if (by_flags) {
            work.build_sub_phenotype(selection, *src[k]);
        } else {
            work.copy_restricted_pheno(selection, *src[k]);
        }
        Add(copy_phenotype(work, place));
    }
    // This is the value of the unrestricted sample, carried over and not recomputed for the
    // selected loci.
    ln_likelihood_ = src.ln_likelihood_;
}

TPhenDB& TPhenDB::create_temp_PhenDB(const int* loci, const TPhenDB& src) {
    replace_by_restrictions(src, false, loci, "TPhenDB::create_temp_PhenDB()");
    return *this;
}

TPhenDB& TPhenDB::build_sub_PhenDB(const int* flags, const TPhenDB& src) {
    replace_by_restrictions(src, true, flags, "TPhenDB::build_sub_PhenDB()");
    return *this;
}

// Turns each phenotype with count m into m phenotypes with count 1, sharing its relative frequency
// equally. Count 3 with relative frequency 0.3 becomes three entries of count 1 and 0.1: the
// original stays in place and two copies go to the end of the list.
void TPhenDB::explode_base() {
    // The length is taken before any copy is appended, so the loop covers the original phenotypes
    // and does not visit the copies.
    const int n = GetItemsInContainer();
    bool count_changed = false;
    std::vector<int> dropped;
    for (int i = 0; i < n; ++i) {
        TPhenotype* p = (*this)[i];
        const double count = p->obs_count();
        // A count stands for whole individuals: it is rounded to the nearest.
        const int m = static_cast<int>(std::floor(count + 0.5));
        // A count of 2.00005 passes as 2, while 2.4 is also expanded to 2 but makes the call
        // report a changed number of phenotypes.
        if (std::fabs(count - m) > kWholeCountTolerance) {
            count_changed = true;
        }
        // A count below 0.5 rounds to no individual. The entry is noted and not removed yet,
        // because removal here would shift the positions the loop still has to visit.
        if (m < 1) {
            dropped.push_back(i);
            count_changed = true;
            continue;
        }
        if (m > 1) {
            p->set_rel_freq(p->rel_freq() / m);
        }
        // Both frequencies are set before copying, so the copies inherit the final values.
        p->set_obs_freq(1.0);
        for (int c = 1; c < m; ++c) {
            Add(copy_phenotype(*p, "TPhenDB::explode_base()"));
        }
    }
    // Removal runs from the highest position down, so that destroying one entry does not move the
    // others still to be destroyed. The appended copies lie behind all noted positions and do not
    // affect them.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
        (void)Destroy(*it);
    }
    if (count_changed) {
        E.report(ERROR, "TPhenDB::explode_base()",
                 MessageCode::NUMBER_OF_PHENOTYPES_CHANGED_AFTER_DB_EXPANSION);
    }
}

// Shuffles the alleles of the first locus among all individuals and leaves the second locus alone.
// With two loci that is enough to break any association between them; with one locus it pairs the
// alleles anew. Each phenotype gives two alleles whatever its count, so the list should hold one
// entry per individual, as explode_base() leaves it.
void TPhenDB::permute_alleles(const int* loci, long& seed) {
    static constexpr const char* place = "TPhenDB::permute_alleles()";
    if (loci[0] != 1 && loci[0] != 2) {
        E.report(ERROR, place, MessageCode::INVALID_NUMBER_OF_SELECTED_LOCI);
    }
    if (loci[0] < 1) {
        return;
    }
    const int n = GetItemsInContainer();
    const int copies = 2 * n;
    std::vector<TAllele*> pool(static_cast<size_t>(copies));
    for (int k = 0; k < n; ++k) {
        pool[2 * k] = (*this)[k]->pseudo_hapl0(0);
        pool[2 * k + 1] = (*this)[k]->pseudo_hapl1(0);
    }
    for (int j = 0; j < copies; ++j) {
        // Picks a position from j to the end of the pool, so each allele is placed exactly once.
        // With 4 alleles, j = 1 and a draw of 0.5, r is the whole part of 0.5 * 3 + 1 = 2.5, that
        // is 2.
        const int r = static_cast<int>(ran3(&seed) * (copies - j) + j);
        // A draw of exactly 1 would point past the pool. Returning here leaves the phenotypes as
        // they were, since the shuffled alleles are written back after the loop has finished.
        if (r >= copies) {
            E.report(ERROR, place, MessageCode::ALLELE_INDEX_EXCEEDS_VECTOR_SIZE);
            return;
        }
        TAllele* kept = pool[j];
        pool[j] = pool[r];
        pool[r] = kept;
    }
    for (int k = 0; k < n; ++k) {
        (*this)[k]->set_pseudo_hapl0(pool[2 * k], 0);
        (*this)[k]->set_pseudo_hapl1(pool[2 * k + 1], 0);
    }
}

// Likelihood-ratio statistic for Hardy-Weinberg proportions at one locus: twice the difference
// between the log-likelihood with free genotype frequencies (s1) and that with allele frequencies
// alone (s2). Each genotype must be a single entry, because c ln c is taken per entry; split
// entries would change s1. Phenotypes must be reduced to one locus, or the result is -1000 with df
// 0.
double TPhenDB::hw_chi_stat(TAlleleDB* alleles, int locus, char missing, int& df) {
    df = 0;
    const my_string missing_name(missing);
    const int count = GetItemsInContainer();
    std::vector<bool> typed(static_cast<size_t>(count));
    double n_typed = 0.0;
    for (int k = 0; k < count; ++k) {
        const TPhenotype* p = (*this)[k];
        if (p->ps_hapl0() == nullptr || p->ps_hapl1() == nullptr || p->ps_hapl0()->nb_loci() != 1 ||
            p->ps_hapl1()->nb_loci() != 1) {
            E.report(ERROR, "TPhenDB::hw_chi_stat()", MessageCode::INVALID_NUMBER_OF_SELECTED_LOCI);
            return -1000.0;
        }
        // One missing copy is enough to leave the whole individual out, from the genotype counts
        // and the allele counts alike.
        typed[k] = !(p->pseudo_hapl0(0)->name() == missing_name) &&
                   !(p->pseudo_hapl1(0)->name() == missing_name);
        if (typed[k]) {
            n_typed += p->obs_count();
        }
    }
    double heterozygotes = 0.0;
    double s1 = 0.0;
    for (int k = 0; k < count; ++k) {
        if (!typed[k]) {
            continue;
        }
        const TPhenotype* p = (*this)[k];
        const double c = p->obs_count();
        if (!(*p->ps_hapl0() == *p->ps_hapl1())) {
            heterozygotes += c;
        }
        s1 += c * std::log(c);
    }
    // Completes the sum of c ln(c / N). Counts AA 1, AB 2, BB 1 give 2 ln 2 - 4 ln 4 = -4.159.
    // With no typed individual this is NaN, but no allele is then present and the function returns
    // 0 below.
    s1 -= n_typed * std::log(n_typed);

    const TLocus* the_locus = (*alleles)[locus];
    const int k_alleles = the_locus->nb_alleles();
    // The trailing parentheses set all counts to zero, and the size is at least 1 even for a locus
    // without alleles.
    std::unique_ptr<double[]> n(new (std::nothrow) double[k_alleles > 0 ? k_alleles : 1]());
    if (n == nullptr) {
        // The place as the log names it, its three blanks included.
        E.report(ERROR, "TPhenDB::hw_chi_stat(AllDB, sel_loci,   miss_data)",
                 MessageCode::NOT_ENOUGH_MEMORY);
        df = 0;
        return 0.0;
    }
    for (int k = 0; k < count; ++k) {
        if (!typed[k]) {
            continue;
        }
        const TPhenotype* p = (*this)[k];
        const double c = p->obs_count();
        const TAllele* copies[2] = {p->pseudo_hapl0(0), p->pseudo_hapl1(0)};
        // Both copies are counted, so a homozygote adds 2c to its allele and the counts add up to
        // twice the number of typed individuals.
        for (const TAllele* a : copies) {
            const int index = the_locus->Find(a);
            if (index < k_alleles) {
                n[index] += c;
            }
        }
    }
    int present = 0;
    double s2 = 0.0;
    for (int k = 0; k < k_alleles; ++k) {
        if (n[k] > 0.0) {
            ++present;
            s2 += n[k] * std::log(n[k]);
        }
    }
    if (present > 1) {
        // Each heterozygote can arise in two ways, hence the ln 2 term. In the example above, both
        // alleles count 4, so s2 = 8 ln 4 + 2 ln 2 - 8 ln 8 = -4.159, equal to s1: the statistic
        // is 0 for a sample in exact proportions.
        s2 += heterozygotes * std::log(2.0) - 2.0 * n_typed * std::log(2.0 * n_typed);
        // Only alleles seen in the typed sample count, not all those the locus knows. Three
        // present alleles give 3 * 2 / 2 = 3 degrees of freedom; a single one leaves nothing to
        // test.
        df = present * (present - 1) / 2;
        return 2.0 * (s1 - s2);
    }
    df = 0;
    return 0.0;
}

// Degrees of freedom of a two-locus table, (k1 - 1)(k2 - 1), with k1 and k2 the distinct alleles
// found at the first two loci. Three and two alleles give 2. A missing-data allele counts like any
// other. As soon as one phenotype has fewer than two loci, the answer is 1.
int TPhenDB::get_num_of_deg_freed() const {
    std::vector<const TAllele*> first_locus;
    std::vector<const TAllele*> second_locus;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        const TPhenotype* p = (*this)[k];
        if (p->ps_hapl0()->nb_loci() < 2 || p->ps_hapl1()->nb_loci() < 2) {
            return 1;
        }
        add_distinct(first_locus, p->pseudo_hapl0(0));
        add_distinct(second_locus, p->pseudo_hapl0(1));
        add_distinct(first_locus, p->pseudo_hapl1(0));
        add_distinct(second_locus, p->pseudo_hapl1(1));
    }
    return (static_cast<int>(first_locus.size()) - 1) * (static_cast<int>(second_locus.size()) - 1);
}

void TPhenDB::resample(const int& n, TPopHaploDB& db1, TPopHaploDB& db2, long& seed,
                       TAlleleDB* alleles) {
    if (IsEmpty() == 0) {
        Flush();
    }
    const int k1 = db1.nb_haplotypes();
    const int k2 = db2.nb_haplotypes();
    // Cumulative frequencies with a leading 0, so haplotype i covers the stretch from cum[i] to
    // cum[i + 1]. Frequencies 0.2, 0.3, 0.5 give 0, 0.2, 0.5, 1.
    std::vector<double> cum1(static_cast<size_t>(k1 + 1), 0.0);
    std::vector<double> cum2(static_cast<size_t>(k2 + 1), 0.0);
    for (int i = 0; i < k1; ++i) {
        cum1[i + 1] = cum1[i] + db1[i]->freq();
    }
    for (int i = 0; i < k2; ++i) {
        cum2[i + 1] = cum2[i] + db2[i]->freq();
    }
    // An empty database has the total 0 and stops here too, which protects the reads of db1[0] and
    // db2[0] below. The old phenotypes are already gone by then, so the list stays empty.
    if (std::fabs(cum1[k1] - 1.0) > 0.001 || std::fabs(cum2[k2] - 1.0) > 0.001) {
        engine_log() << "     TPhenDB::resample:  summ of freqs is not 1" << std::endl;
        return;
    }
    TAllele* blank1 = (*alleles)((*db1[0])[0]->is_in_loci(), 0);
    TAllele* blank2 = (*alleles)((*db2[0])[0]->is_in_loci(), 0);
    for (int j = 0; j < n; ++j) {
        // The pointer owns the phenotype until it is fully built; release() then hands it to the
        // list.
        std::unique_ptr<TPhenotype> p(new (std::nothrow) TPhenotype());
        if (p == nullptr) {
            E.report(MEMORY, "TPhenotype::build_resam_pheno()", MessageCode::NOT_ENOUGH_MEMORY);
        }
        p->build_resam_pheno(n, 2 * j, cum1.data(), k1, cum2.data(), k2, db1, db2, seed, alleles,
                             blank1, blank2);
        Add(p.release());
    }
}

void TPhenDB::resample(const int& /*n*/, TPopHaploDB& /*db*/, long& /*seed*/,
                       TAlleleDB* /*alleles*/) {
    Flush();
}

// Similarity of estimated and stored haplotype frequencies: 1 minus half the sum of absolute
// differences. Stored A 0.5, B 0.5 against estimated A 0.75, C 0.25 gives 1 - 0.5 * (0.25 + 0.5 +
// 0.25) = 0.5. The compared flags of estimated are set here but not cleared, so they must be false
// on entry.
double TPhenDB::compute_IF_coeff(TPopHaploDB* estimated) {
    TPopHaploDB stored;
    const int n = GetItemsInContainer();
    for (int k = 0; k < n; ++k) {
        stored.insert(*(*this)[k]->ps_hapl0(), 1.0);
        stored.insert(*(*this)[k]->ps_hapl1(), 1.0);
    }
    // Each phenotype entered two haplotypes with weight 1 regardless of its count, so dividing by
    // 2n makes the frequencies sum to 1.
    for (int k = 0; k < stored.nb_haplotypes(); ++k) {
        *stored[k] /= 2.0 * n;
    }
    double d = 0.0;
    int matched = 0;
    // One haplotype's share of the distance: the difference of the estimated
    // (e) and stored (t) frequencies when both lists hold it, else the
    // frequency of the one list that does.
    auto add_share = [&](TPopHaplotype* e, const TPopHaplotype* t, double unmatched_freq) {
        if (e != nullptr && t != nullptr) {
            d += std::fabs(e->freq() - t->freq());
            e->set_compared(true);
            ++matched;
        } else {
            d += unmatched_freq;
        }
    };
    for (int k = 0; k < stored.nb_haplotypes(); ++k) {
        const TPopHaplotype* t = stored[k];
        add_share(estimated->find(*t), t, t->freq());
    }
    // If every estimated haplotype was matched, nothing is left to add. Otherwise the unflagged
    // ones, absent from the stored list, add their whole frequency.
    if (matched != estimated->nb_haplotypes()) {
        for (int k = 0; k < estimated->nb_haplotypes(); ++k) {
            TPopHaplotype* e = (*estimated)[k];
            if (!e->was_compared()) {
                add_share(e, stored.find(*e), e->freq());
            }
        }
    }
    if_coeff_ = 1.0 - 0.5 * d;
    return if_coeff_;
}

// Returns a fraction between 0 and 1, not a percentage, weighted by observed counts. Phenotypes
// without built genotypes enter neither the numerator nor the denominator. It also refills
// multi_het_ and correctly_phased_, which cover phenotypes with no_polym_loci() above 1.
double TPhenDB::percent_correct_gametic_phase(std::ostream& os) {
    multi_het_ = 0;
    correctly_phased_ = 0;
    double correct = 0.0;
    double total = 0.0;
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        TPhenotype* p = (*this)[k];
        if (p->genot_real_count() == 0) {
            continue; // genotypes not built: nothing to compare
        }
        double sum = 0.0;
        const TGenotype* best = nullptr;
        // Starting below zero lets a genotype of frequency 0 be chosen, so best is set even when
        // all frequencies are 0. On a tie the earlier genotype stays.
        double best_freq = -1.0;
        for (int g = 0; g < p->genot_real_count(); ++g) {
            const TGenotype* genotype = p->genotype(g);
            sum += genotype->freq();
            if (genotype->freq() > best_freq) {
                best = genotype;
                best_freq = genotype->freq();
            }
        }
        // A stream in a failed state suppresses the text but not the counting. The printed shares
        // are relative to this phenotype's genotypes: frequencies 0.06 and 0.02 print as 0.75 and
        // 0.25. The first one is taken from genotype 0, which must therefore be the stored pair.
        // Fixed notation and the precision stay set on the stream afterwards.
        if (os.good()) {
            os.setf(std::ios::fixed, std::ios::floatfield);
            os << "Phenotype : " << k + 1 << " (freq: " << p->obs_count() << ")\n"
               << "\tCorrect genotype      : \t" << std::setprecision(5)
               << p->genotype(0)->freq() / sum << "\t[" << *p->ps_hapl0() << "] & ["
               << *p->ps_hapl1() << "]"
               << "\n\tMost likely genotype  : \t" << best->freq() / sum << "\t[" << *best->first()
               << "] & [" << *best->second() << "]\t";
        }
        const int whole = static_cast<int>(p->obs_count());
        const bool multi_het = p->no_polym_loci() > 1;
        if (multi_het) {
            multi_het_ += whole;
        }
        // A genotype is an unordered pair, so the stored haplotypes are accepted in either order.
        const bool phase_ok =
            (*best->first() == *p->ps_hapl0() && *best->second() == *p->ps_hapl1()) ||
            (*best->first() == *p->ps_hapl1() && *best->second() == *p->ps_hapl0());
        if (phase_ok) {
            correct += p->obs_count();
            if (multi_het) {
                correctly_phased_ += whole;
            }
            if (os.good()) {
                os << "Phase OK\n";
            }
        } else if (os.good()) {
            os << "Bad phase\n";
        }
        total += p->obs_count();
    }
    return correct / total;
}

void TPhenDB::printGenotypeFrequencies(std::ostream& os, const double& threshold) {
    os << "\n\n-------------------------------------------"
       << "\nMaximum-likelihood frequencies of genotypes"
       << "\n-------------------------------------------\n\n"
       << "(Haplotypes that are not listed above have a negative id)\n\n";
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->printGenotypeFreqs(os, k, threshold, inbreeding_coeff_);
    }
}

void TPhenDB::print_all_genotypes(std::ostream& os) const {
    os << "\n\nList of detailed genotypes"
       << "\n==========================\n\n";
    for (int k = 0; k < GetItemsInContainer(); ++k) {
        (*this)[k]->print_detailed_genotypes(os);
    }
}

std::ostream& operator<<(std::ostream& os, const TPhenDB& db) {
    for (int k = 0; k < db.GetItemsInContainer(); ++k) {
        os << *db[k] << std::endl;
    }
    return os;
}

// Tells whether the sample has typed and missing copies at the locus. The two flags are
// independent: a sample with some of each sets both.
TPhenDB::LocusCopies TPhenDB::copies_at(int locus, const my_string& missing) const {
    LocusCopies copies;
    for (const TPhenotype* p : *this) {
        for (const TPopHaplotype* copy : {p->ps_hapl0(), p->ps_hapl1()}) {
            const TAllele* allele =
                copy != nullptr && locus < copy->nb_loci() ? (*copy)[locus] : nullptr;
            // A null haplotype, one too short to reach the locus, a null allele and an allele
            // bearing the missing name all count as missing.
            if (allele == nullptr || allele->name() == missing) {
                copies.missed = true;
            } else {
                copies.typed = true;
            }
        }
    }
    return copies;
}
