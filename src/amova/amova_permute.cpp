// The permutation schemes of the AMOVA tests. A scheme only reorders: gene
// copies or individuals in the haplotype index vector, or populations in
// pops; the design then recounts (distribute_HaplotypeIndexVector) or
// regroups (distribute_populations). Every draw continues the engine's one
// random stream, so a seed reproduces the arrangements of a run. Nothing is
// allocated here. A shuffle reads the stop among its gene copies and ends
// there once the run is to stop.
#include <cmath>
#include <utility>

#include "amova/amova.h"
#include "foundation/random.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

// Gene copies of the first population of a list; 0 for an empty list.
double first_copies(const std::vector<Population*>& list) {
    return list.empty() ? 0.0 : list.front()->amova_copies();
}

// The next number of the stream; the seed 1 continues it without reseeding.
double next_uniform() {
    long continue_stream = 1;
    return ran3(&continue_stream);
}

int truncated(double x) {
    return static_cast<int>(x);
}

} // namespace

void Amova::permute_genes(int a, int b, int c) {
    int* v = HaplotypeIndexVector.data();
    for (int i = a; i >= c; --i) {
        if (run_is_stopped_at(run_settings, a - i + 1L)) {
            return; // the run ends: run_permutations reads the stop next
        }
        // The draw is rounded to single precision; only a draw that rounds
        // to 1.0 lets a position swap with itself.
        const auto x = static_cast<float>(next_uniform());
        const int j = b + truncated(static_cast<double>(i - b) * static_cast<double>(x));
        std::swap(v[i], v[j]);
    }
}

void Amova::permute_indiv(int a, int b, int c) {
    int* v = HaplotypeIndexVector.data();
    for (int i = a; i >= c; --i) {
        if (run_is_stopped_at(run_settings, a - i + 1L)) {
            return; // as above
        }
        const double x = next_uniform();
        const int j = b + truncated(static_cast<double>(i - b) * x);
        const int from = individual_start(i);
        const int to = individual_start(j);
        std::swap(v[from], v[to]);
        std::swap(v[from + 1], v[to + 1]);
    }
}

void Amova::PHAPAG() {
    permute_genes(truncated(num_gene_copies) - 1, 0, truncated(first_copies(pops)));
}

void Amova::PHAPWG() {
    int s = 0;
    for (std::size_t g = 0; g < group_pops.size(); ++g) {
        const int copies = truncated(group_gene_copies[g]);
        permute_genes(copies + s - 1, s, truncated(s + first_copies(group_pops[g])));
        s += copies;
    }
}

void Amova::PHAIWP() {
    int s = 0;
    for (const Population* p : pops) {
        const int copies = truncated(p->amova_copies());
        permute_genes(copies + s - 1, s, s + 2);
        s += copies;
    }
}

// In both schemes of individuals, the individuals are those of two gene
// copies, counted from the slices whatever num_units: a lone gene copy stays
// in its population.
void Amova::PIAPWG() {
    int s = 0; // in individuals
    for (const std::vector<Population*>& members : group_pops) {
        double in_group = 0.0;
        for (const Population* p : members) {
            in_group += individuals_in_slice(p);
        }
        const int individuals = truncated(in_group);
        const double first = members.empty() ? 0.0 : individuals_in_slice(members.front());
        permute_indiv(individuals + s - 1, s, truncated(s + first));
        s += individuals;
    }
}

void Amova::PIAPAG() {
    double all = 0.0;
    for (const Population* p : pops) {
        all += individuals_in_slice(p);
    }
    const double first = pops.empty() ? 0.0 : individuals_in_slice(pops.front());
    permute_indiv(truncated(all - 1.0), 0, truncated(first));
}

void Amova::PPAG() {
    const int first_group = group_pops.empty() ? 0 : static_cast<int>(group_pops.front().size());
    for (int r = static_cast<int>(pops.size()) - 1; r > first_group - 1; --r) {
        const double x = next_uniform();
        const auto j = static_cast<std::size_t>(std::floor(x * r));
        std::swap(pops[j], pops[static_cast<std::size_t>(r)]);
    }
}
