// Structured coalescent: genealogies of samples taken from demes of a finite island model or of a
// hierarchical island model (demes in groups), with the migration rates derived from target
// F-statistics. Each pair of lineages of one deme joins at rate 1 per unit of deme_size
// generations; each lineage migrates at rate mig_rate x deme_size per unit.
#include <cassert>
#include <climits>
#include <cmath>
#include <new>
#include <numeric>

#include "coalescent/genealgy.h"
#include "foundation/errors.h"
#include "foundation/random.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

// Gene copies in a deme of the simulated models.
constexpr double kDemeSize = 1000.0;

// The next draw of the engine's stream, continued through a seed cell holding 1.
double draw() {
    long seed = 1;
    return ran3(&seed);
}

// The rate at which k lineages of one deme coalesce: one per pair.
double pair_rate(int k) {
    // Multiplying by 0.5 first moves the product into double, so a large k cannot overflow an int.
    // Four lineages give 3 * 0.5 * 4 = 6; one lineage or none gives zero.
    return (k - 1) * 0.5 * k;
}

// A sample's gene copies, its size truncated to an integer (none for a size below 1).
int copies_of(const Population* sample) {
    const double size = sample != nullptr ? sample->sample_size : 0.0;
    // A null sample, a NaN size and a size of INT_MAX or more all count as 0 copies; 12.7 counts
    // as 12.
    return size >= 1.0 && size < static_cast<double>(INT_MAX) ? static_cast<int>(size) : 0;
}

// Draws one value without replacement from the first r values of `pool`.
int draw_from_pool(std::vector<int>& pool, int& r) {
    assert(r > 0);
    const int j = static_cast<int>(r * draw());
    const int value = pool[static_cast<size_t>(j)];
    --r;
    // The last live value fills the hole, so the first r entries stay the undrawn ones. From {0,
    // 1, 2, 3} with r = 4 and a draw of 0.3, j is 1: the result is 1 and {0, 3, 2} remain.
    pool[static_cast<size_t>(j)] = pool[static_cast<size_t>(r)];
    return value;
}

// True when a rate can drive the event loop: finite and not negative.
bool usable_rate(double rate) {
    // NaN fails the first comparison, so an undefined rate is refused along with a negative one.
    return rate >= 0.0 && std::isfinite(rate);
}

// True when the structure's samples fit `groups` groups of `demes_per_group` demes: no more
// structure groups than simulated groups, no group with more samples than a group has demes.
bool layout_fits(const Structure& structure, int demes_per_group, int groups) {
    // The product is taken in long long; once it passes here, callers may compute demes_per_group
    // * groups and number the demes in int.
    if (demes_per_group < 0 || groups < 0 ||
        static_cast<long long>(demes_per_group) * groups > INT_MAX ||
        structure.groups.size() > static_cast<size_t>(groups)) {
        return false;
    }
    for (const TGroup& group : structure.groups) {
        if (group.GetItemsInContainer() > demes_per_group) {
            return false;
        }
    }
    return true;
}

} // namespace

// The lineage leaving a deme: taken from its list, the deme's count already lowered.
struct TTree::Migrant {
    // Between take_migrant and settle_migrant this deme still has its old coalescence rate and its
    // slot, even when its last lineage has left; settle_migrant must follow to bring both up to
    // date.
    int deme;    // the deme it leaves
    int slot;    // that deme's slot in occupied
    TNode* node; // the lineage
};

// ---------------------------------------------------------------------------------------------
// Demes

void TTree::release_demes() {
    // num_demes keeps its value; an empty occupied is what tells createInitialNodes that there are
    // no demes to work with.
    deme_lists.clear();
    deme_lineages.clear();
    occupied.clear();
    deme_coal_rate.clear();
    deme_index.clear();
    num_occupied = 0;
    coal_rate_total = 0.0;
}

bool TTree::make_demes(long long count) {
    num_demes = static_cast<double>(count);
    release_demes();
    if (count <= 0 || count > INT_MAX) {
        return false;
    }
    const auto size = static_cast<size_t>(count);
    try {
        deme_lists.resize(size);
        deme_lineages.assign(size, 0);
        occupied.assign(size, 0);
        deme_coal_rate.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        // A failure midway leaves some vectors sized and others not, so all are emptied:
        // cleanDemes indexes the others by the size of occupied.
        release_demes();
        return false;
    }
    return true;
}

void TTree::createDemes(migrationModel model, const int& n) {
    // A count of 0 leaves the existing demes as they are, while a model other than the two below
    // reaches make_demes with 0 and releases them.
    if (n == 0) {
        return;
    }
    long long count = 0;
    if (model == ISLAND_MODEL) {
        count = n;
    } else if (model == LATTICE_MODEL) {
        count = static_cast<long long>(n) * n;
    }
    (void)make_demes(count);
}

void TTree::createDemes(migrationModel model, int per_group, int groups) {
    demes_per_group = per_group;
    if (per_group == 0) {
        return;
    }
    const long long count = model == ISLAND_MODEL ? static_cast<long long>(per_group) * groups : 0;
    if (!make_demes(count)) {
        return;
    }
    try {
        deme_index.resize(static_cast<size_t>(groups));
        for (int g = 0; g < groups; ++g) {
            std::vector<int>& row = deme_index[static_cast<size_t>(g)];
            row.resize(static_cast<size_t>(per_group));
            // Row g holds the consecutive numbers g * per_group onwards: with 5 demes per group,
            // row 2 is 10 to 14. sendMigrant2Levels relies on this numbering to get a deme's group
            // and place back by division and remainder.
            std::iota(row.begin(), row.end(), g * per_group);
        }
    } catch (const std::bad_alloc&) {
        release_demes();
    }
}

// Empties the demes for another tree but keeps their vectors at full size, so that a build with
// the same layout needs no new allocation. Clearing deme_lists here also drops the node pointers
// of the previous tree.
void TTree::cleanDemes() {
    num_occupied = 0;
    coal_rate_total = 0.0;
    for (size_t d = 0; d < occupied.size(); ++d) {
        deme_lineages[d] = 0;
        occupied[d] = -1;
        deme_coal_rate[d] = 0.0;
        deme_lists[d].clear();
    }
}

void TTree::set_deme_count(int deme, int lineages) {
    const auto d = static_cast<size_t>(deme);
    // The total is kept by difference instead of summed over all demes at each event: going from 3
    // lineages to 2 takes off 3 and adds 1. Pair counts are whole numbers, exact in a double up to
    // 2^53, so below that no rounding error builds up and the total returns to exactly 0 when no
    // pair is left.
    coal_rate_total -= deme_coal_rate[d];
    deme_lineages[d] = lineages;
    deme_coal_rate[d] = pair_rate(lineages);
    coal_rate_total += deme_coal_rate[d];
}

// Puts the leaves first_leaf to first_leaf + copies - 1 into one deme, which must be empty and
// without a slot. On false the list is partly filled and neither count nor slot is set, so the
// caller clears the demes and the tree.
bool TTree::place_sample(int deme, int first_leaf, int copies, const settings* run) {
    std::vector<TNode*>& list = deme_lists[static_cast<size_t>(deme)];
    list.clear();
    // Room for the sample's copies at once: the list never holds its old slots and twice as many.
    list.reserve(static_cast<size_t>(copies));
    for (int c = 0; c < copies; ++c) {
        if (run_is_stopped_at(run, c + 1L)) {
            return false;
        }
        list.push_back(&nodes[static_cast<size_t>(first_leaf + c)]);
    }
    set_deme_count(deme, copies);
    // A sample without gene copies leaves its deme empty, and an empty deme holds no slot.
    if (copies > 0) {
        occupied[static_cast<size_t>(num_occupied++)] = deme;
    }
    return true;
}

// Gives each sample a deme of its own, drawn at random, and hands out the leaves in consecutive
// blocks in list order: samples of 10 and 8 copies get leaves 0 to 9 and 10 to 17. It returns
// nothing; the build checks for a stop and for num_leaves being 0 afterwards.
void TTree::createInitialNodes(Samples& samples, const settings* run) {
    if (!release_nodes(run)) {
        cleanDemes();
        return;
    }
    mig_model = ISLAND_MODEL;
    const int k = samples.NbPopulations();
    num_sampled = k;
    if (num_demes < k) {
        // Each sample needs its own deme, so a number too small is replaced: 12 samples in 10
        // demes give 32. The build must therefore compute its migration rate from num_demes after
        // this call, not from the number it was asked for.
        num_demes = 20.0 + k;
    }
    const int demes = static_cast<int>(num_demes);
    if (occupied.size() != static_cast<size_t>(demes)) {
        createDemes(mig_model, demes);
    }
    cleanDemes();
    long long n = 0;
    for (const Population* sample : samples.sample_list) {
        n += copies_of(sample);
    }
    if (occupied.empty() || n > INT_MAX || allocate_tree(static_cast<int>(n), run) == 0) {
        (void)allocate_tree(0);
        return;
    }
    try {
        std::vector<int> pool(static_cast<size_t>(demes));
        std::iota(pool.begin(), pool.end(), 0);
        int left = demes;
        int first_leaf = 0;
        for (const Population* sample : samples.sample_list) {
            const int copies = copies_of(sample);
            if (!place_sample(draw_from_pool(pool, left), first_leaf, copies, run)) {
                cleanDemes();
                (void)allocate_tree(0);
                return;
            }
            first_leaf += copies;
        }
    } catch (const std::bad_alloc&) {
        cleanDemes();
        (void)allocate_tree(0);
    }
}

void TTree::createInitialNodes(const Structure& structure, int per_group, int groups,
                               const settings* run) {
    if (!release_nodes(run)) {
        cleanDemes();
        return;
    }
    mig_model = ISLAND_MODEL;
    demes_per_group = per_group;
    int k = 0;
    long long n = 0;
    for (const TGroup& group : structure.groups) {
        k += group.GetItemsInContainer();
        for (const Population* sample : group) {
            n += copies_of(sample);
        }
    }
    num_sampled = k;
    // This must come before the int product of per_group and groups below, and before the draws,
    // which need a free deme for each sample of a group.
    if (!layout_fits(structure, per_group, groups)) {
        cleanDemes();
        (void)allocate_tree(0);
        return;
    }
    num_demes = static_cast<double>(per_group) * groups;
    // The total alone does not settle the layout: 2 groups of 6 and 3 groups of 4 both make 12
    // demes but need different deme_index rows. The test for 0 groups keeps deme_index[0] from
    // being read when there is no row.
    const bool same_layout =
        occupied.size() == static_cast<size_t>(per_group * groups) &&
        deme_index.size() == static_cast<size_t>(groups) &&
        (groups == 0 || deme_index[0].size() == static_cast<size_t>(per_group));
    if (occupied.empty() || !same_layout) {
        createDemes(mig_model, per_group, groups);
    }
    cleanDemes();
    // occupied is also empty when createDemes ran out of memory, since it then releases the demes,
    // so this one test covers that failure too.
    if (occupied.empty() || n > INT_MAX || allocate_tree(static_cast<int>(n), run) == 0) {
        (void)allocate_tree(0);
        return;
    }
    try {
        std::vector<int> pool(static_cast<size_t>(per_group));
        int first_leaf = 0;
        for (size_t g = 0; g < structure.groups.size(); ++g) {
            // The pool holds places within a group and is refilled for each one, so the samples of
            // structure group g share simulated group g but never a deme. Simulated groups beyond
            // the structure's start empty and can only receive migrants.
            std::iota(pool.begin(), pool.end(), 0);
            int left = per_group;
            for (const Population* sample : structure.groups[g]) {
                const int copies = copies_of(sample);
                const int local = draw_from_pool(pool, left);
                if (!place_sample(deme_index[g][static_cast<size_t>(local)], first_leaf, copies,
                                  run)) {
                    cleanDemes();
                    (void)allocate_tree(0);
                    return;
                }
                first_leaf += copies;
            }
        }
    } catch (const std::bad_alloc&) {
        cleanDemes();
        (void)allocate_tree(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

int TTree::deme_for_coalescence(double target) const {
    // Walks the running sum of the rates until it reaches the target. Demes of 3, 1 and 2 lineages
    // have rates 3, 0 and 1: a target of 2.5 picks the first, 3.4 the third.
    double sum = 0.0;
    int last_joinable = -1;
    for (int slot = 0; slot < num_occupied; ++slot) {
        const int d = occupied[static_cast<size_t>(slot)];
        sum += deme_coal_rate[static_cast<size_t>(d)];
        // A deme of one lineage adds nothing to the sum, yet a target of 0 would match it if it
        // came first; this test keeps it from being picked.
        if (deme_lineages[static_cast<size_t>(d)] >= 2) {
            if (target <= sum) {
                return d;
            }
            last_joinable = d;
        }
    }
    // Reached with a deme only if the target exceeds the sum, and then the last deme with a pair
    // is used; -1 means that no deme has two lineages.
    return last_joinable;
}

void TTree::coalesceWithinAPop(const double& t) {
    const int d = deme_for_coalescence(draw() * coal_rate_total);
    assert(d >= 0 && "a coalescence needs a deme of two lineages");
    const int c = deme_lineages[static_cast<size_t>(d)];
    // Ancestors take the nodes after the leaves in order of joining: with 5 leaves the first join,
    // at 5 active lineages, uses node 5 and the last, at 2, uses node 8. The index must be
    // computed before active_lineages is lowered.
    TNode* x = &nodes[static_cast<size_t>(2 * num_leaves - active_lineages)];
    join_two(deme_lists[static_cast<size_t>(d)].data(), c, x, t);
    --active_lineages;
    // The list itself does not shrink: only its first deme_lineages[d] entries are live. The deme
    // keeps its slot, since at least the joined lineage remains.
    set_deme_count(d, c - 1);
    mig_rate_total = active_lineages * mig_rate * deme_size;
}

// Picks one active lineage, all equally likely, by counting through the occupied demes: with 3 and
// 2 lineages, i = 4 is the second lineage of the second deme.
TTree::Migrant TTree::take_migrant() {
    const int i = static_cast<int>(active_lineages * draw());
    int before = 0;
    for (int slot = 0; slot < num_occupied; ++slot) {
        const int d = occupied[static_cast<size_t>(slot)];
        const int c = deme_lineages[static_cast<size_t>(d)];
        if (i < before + c) {
            std::vector<TNode*>& list = deme_lists[static_cast<size_t>(d)];
            TNode* node = list[static_cast<size_t>(i - before)];
            // The last live lineage fills the gap, so the live ones stay at the front of the list;
            // the old last entry is left behind as a stale pointer.
            list[static_cast<size_t>(i - before)] = list[static_cast<size_t>(c - 1)];
            deme_lineages[static_cast<size_t>(d)] = c - 1;
            return {d, slot, node};
        }
        before += c;
    }
    assert(false && "the demes hold every lineage not yet joined");
    return {-1, -1, nullptr};
}

void TTree::settle_migrant(const Migrant& m, int destination) {
    // The counts and rates of source and destination are updated separately, each from its own
    // values, which holds only for two different demes.
    assert(destination != m.deme);
    const int left_behind = deme_lineages[static_cast<size_t>(m.deme)];
    if (left_behind == 0) {
        // The last slot moves into the freed one, keeping the occupied demes in the first
        // num_occupied entries without gaps. This happens before the destination may take a new
        // slot, so the migrant's slot number is still valid.
        occupied[static_cast<size_t>(m.slot)] = occupied[static_cast<size_t>(num_occupied - 1)];
        --num_occupied;
    }
    std::vector<TNode*>& list = deme_lists[static_cast<size_t>(destination)];
    const int arrived = deme_lineages[static_cast<size_t>(destination)];
    // Entries past the live count are stale and are overwritten; the list grows only when it has
    // none.
    if (list.size() == static_cast<size_t>(arrived)) {
        list.push_back(m.node);
    } else {
        list[static_cast<size_t>(arrived)] = m.node;
    }
    if (arrived == 0) {
        occupied[static_cast<size_t>(num_occupied++)] = destination;
    }
    // The source's count is already lowered; restore its old rate before the update.
    coal_rate_total -= deme_coal_rate[static_cast<size_t>(m.deme)];
    deme_coal_rate[static_cast<size_t>(m.deme)] = pair_rate(left_behind);
    coal_rate_total += deme_coal_rate[static_cast<size_t>(m.deme)];
    set_deme_count(destination, arrived + 1);
}

void TTree::sendMigrant() {
    if (mig_model != ISLAND_MODEL) {
        return;
    }
    assert(num_demes >= 2.0 && "a migrant needs a deme to go to");
    const Migrant m = take_migrant();
    int destination = m.deme;
    // Drawing again until the deme differs makes all other demes equally likely, but would never
    // end with a single deme. In that case the build's migration rate is 0, from its factor d - 1,
    // and no migration event is chosen.
    while (destination == m.deme) {
        destination = static_cast<int>(draw() * num_demes);
    }
    settle_migrant(m, destination);
}

void TTree::sendMigrant2Levels(int per_group, int groups, double within, double between) {
    if (within + between == 0.0 || mig_model != ISLAND_MODEL) {
        return;
    }
    // The kind of move is chosen in proportion to the rates: 0.003 within and 0.001 between send
    // 75% of the migrants to their own group. With one group, between is 0 and each move stays
    // inside it.
    const bool in_group = draw() < within / (within + between);
    const Migrant m = take_migrant();
    const int g = m.deme / per_group;
    const int s = m.deme % per_group;
    int destination = 0;
    if (in_group) {
        assert(per_group >= 2 && "a migrant needs another deme of its group");
        int local = s;
        while (local == s) {
            local = static_cast<int>(per_group * draw());
        }
        destination = deme_index[static_cast<size_t>(g)][static_cast<size_t>(local)];
    } else {
        assert(groups >= 2 && "a migrant needs another group");
        int other = g;
        while (other == g) {
            other = static_cast<int>(groups * draw());
        }
        // A migrant to another group may land in any of its demes, including the place it held in
        // its own, so nothing is redrawn here.
        const int local = static_cast<int>(per_group * draw());
        destination = deme_index[static_cast<size_t>(other)][static_cast<size_t>(local)];
    }
    settle_migrant(m, destination);
}

// ---------------------------------------------------------------------------------------------
// Builds

int TTree::refuse_build() {
    cleanDemes();
    (void)allocate_tree(0);
    engine_log() << "\tTTree::build_tree_struct_pop(): unable to build Tree\n";
    return 0;
}

// Leaves the same empty state as refuse_build but writes nothing to the log, as a stopped run is
// not a failed build.
int TTree::end_stopped_build() {
    cleanDemes();
    (void)allocate_tree(0);
    return 0;
}

// Runs events until one lineage is left; joins lower the number of lineages, migrations only move
// them. The demes, the tree and both total rates must be set beforehand. A result of 0 stands for
// a stop as well as for a dead end, and the callers ask run_is_stopped which it was.
int TTree::run_events(bool hierarchical, double within, double between, const settings* run) {
    StopReads stop(run);
    double t = 0.0;
    while (active_lineages > 1) {
        if (stop.stopped()) {
            return 0;
        }
        const double total = coal_rate_total + mig_rate_total;
        // Every lineage alone in its deme and no migration: the lineages never meet.
        if (!(total > 0.0) || !std::isfinite(total)) {
            return 0;
        }
        // The waiting time is exponential with mean 1 / total, in units of deme_size generations.
        // Taking 1 - draw() turns a draw of 0 into a wait of 0 instead of the logarithm of 0.
        t += -std::log(1.0 - draw()) / total;
        // The event is a join with probability coal_rate_total / total: rates of 6 and 2 give a
        // join in 75% of the events.
        if (draw() * total < coal_rate_total) {
            coalesceWithinAPop(t);
        } else if (hierarchical) {
            sendMigrant2Levels(demes_per_group, num_groups, within, between);
        } else {
            sendMigrant();
        }
    }
    return 1;
}

int TTree::build_tree_struct_pop(Samples& samples, const double& /*theta*/, const double& fst,
                                 int demes, const settings* run) {
    deme_size = kDemeSize;
    // Set before createInitialNodes, which reads it to size the demes and may raise it.
    num_demes = demes;
    TNode::reset_node_count();
    TNode::hits.Flush();
    createInitialNodes(samples, run);
    if (run_is_stopped(run)) {
        return end_stopped_build();
    }
    if (num_demes == 0.0 || fst == 0.0 || num_leaves == 0) {
        return refuse_build();
    }
    // The island-model relation between FST and the number of migrants per generation.
    const double d = num_demes;
    // Solves FST = 1 / (1 + 2Nm d / (d - 1)) for m, N being deme_size. With 100 demes and an FST
    // of 0.2, m is 99 * 4 / 200000 = 0.00198, or 1.98 moves per lineage and time unit. An FST
    // above 1 gives a negative m, refused below.
    const double m = (d - 1.0) * (1.0 / fst - 1.0) / (2.0 * deme_size * d);
    if (!usable_rate(m)) {
        return refuse_build();
    }
    mig_rate = m;
    // At the start all leaves are active; coalesceWithinAPop recomputes this total after each
    // join.
    mig_rate_total = num_leaves * mig_rate * deme_size;
    if (run_events(false, 0.0, 0.0, run) == 0) {
        return run_is_stopped(run) ? end_stopped_build() : refuse_build();
    }
    return 1;
}

int TTree::build_tree_struct_pop(Samples& /*samples*/, const Structure& structure,
                                 const double& /*theta*/, const double& fst, const double& fct,
                                 int per_group, int groups, const settings* run) {
    TNode::reset_node_count();
    TNode::hits.Flush();
    deme_size = kDemeSize;
    // The comparisons are negated so that a NaN is refused as well. At least 2 demes per group are
    // needed because D - 1 divides in the rate between groups and a move within a group needs
    // another deme.
    if (!(fct > 0.0 && fct < 1.0) || !(fst > fct) || per_group < 2 ||
        !layout_fits(structure, per_group, groups)) {
        return refuse_build();
    }
    createInitialNodes(structure, per_group, groups, run);
    // run_events passes num_groups on to sendMigrant2Levels, so it must be set before the events
    // start; createInitialNodes has set demes_per_group.
    num_groups = groups;
    if (run_is_stopped(run)) {
        return end_stopped_build();
    }
    if (num_leaves == 0) {
        return refuse_build();
    }
    const double D = per_group;
    const double G = groups;
    const double N = deme_size;
    // FSC follows from 1 - FST = (1 - FSC)(1 - FCT). For an FST of 0.3, an FCT of 0.1, 10 demes
    // per group and 5 groups, it is 1 - 0.7 / 0.9 = 0.222, which gives within = 0.001575 and
    // between = 0.00028.
    const double fsc = fct == 1.0 ? 0.0 : 1.0 - (1.0 - fst) / (1.0 - fct);
    const double within = fsc == 0.0 ? 0.0 : (D - 1.0) * (1.0 / fsc - 1.0) / (2.0 * D * N);
    const double between = (G - 1.0) * (1.0 - fct) * fsc * within / ((D - 1.0) * G * fct);
    if (!usable_rate(within) || !usable_rate(between)) {
        return refuse_build();
    }
    // A lineage migrates at the sum of both rates; sendMigrant2Levels then splits the moves
    // between the two kinds.
    mig_rate = within + between;
    mig_rate_total = mig_rate * num_leaves * N;
    if (run_events(true, within, between, run) == 0) {
        return run_is_stopped(run) ? end_stopped_build() : refuse_build();
    }
    return 1;
}
