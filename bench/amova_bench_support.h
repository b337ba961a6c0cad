// Shared by the AMOVA benchmarks: a haplotype list of h definitions "h0",
// "h1" ... with matrix rows 0 .. h - 1, and the h x h distance matrix between
// them, each distance given, or drawn uniformly from 1 to 40 differences.
#pragma once

#include <random>
#include <string>

#include "datamodel/dmat.h"
#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"

// The list and matrix of h haplotypes with distance(i, j) between
// haplotypes i > j, asked row by row.
template <class Distance>
void haplotype_distances(Haplo_DB& list, DistMat& dm, int h, Distance distance) {
    dm.initializeMatrixAndArrays(h);
    for (int i = 0; i < h; ++i) {
        auto* def = new HaploDef(my_string(("h" + std::to_string(i)).c_str()));
        def->set_matrix_index(i);
        list.add(def);
        for (int j = 0; j < i; ++j) {
            dm.set_data(distance(i, j), i, j);
        }
    }
}

inline void random_haplotype_distances(Haplo_DB& list, DistMat& dm, int h, std::mt19937& gen) {
    std::uniform_int_distribution<int> differences(1, 40);
    haplotype_distances(list, dm, h, [&](int, int) { return differences(gen); });
}
