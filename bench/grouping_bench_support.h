// Shared set-up of the grouping driver's benchmarks: an analysis object over
// a population set, with its logs and console going nowhere, populations at
// random positions with their adjacency, and random distance sums of the
// size a DNA fragment of a few hundred sites gives.
#pragma once

#include <cstdlib>
#include <random>
#include <sstream>

#include "grouping/amova.h"
#include "grouping/frontier.h"
#include "grouping/initial_configuration.h"

struct GroupingBench {
    grouping::Sample populations;
    grouping::RunParameters params;
    std::ostringstream sink;
    std::istringstream none;
    grouping::DriverStreams io{sink, sink, sink, none};
    grouping::TFrontier frontier{populations, params, io};

    // P populations at positions drawn uniformly in the unit square,
    // numbered 0 to P - 1, and their Voronoi adjacency; aborts when the
    // adjacency leaves a population unreached.
    void placeAtRandom(int P, std::mt19937& gen) {
        std::uniform_real_distribution<double> at(0.0, 1.0);
        for (int i = 0; i < P; ++i) {
            const double x = at(gen);
            const double y = at(gen);
            populations.add(new grouping::TPopulation("\"pop\"", x, y, i));
        }
        grouping::voronoi& v = frontier.voronoi_generator();
        v.setPopulations(populations);
        v.buildVoronoiAdjacency(frontier.segments(), sink, none, 1);
        if (grouping::firstUnreachedPopulation(frontier) >= 0) {
            std::abort();
        }
    }

    // Gives each population 10 to 58 gene copies and every entry of the
    // sums matrix (sized to the populations, for K groups) a value of 100 to
    // 5000, drawing row by row.
    void setRandomSums(std::mt19937& gen, int K) {
        std::uniform_int_distribution<int> copies(5, 29);
        std::uniform_real_distribution<float> sum(100.0f, 5000.0f);
        const int P = populations.size();
        params.NUM_GROUPS = K;
        grouping::TAmova& amova = frontier.amova();
        amova.set_dimensions(P, K);
        if (!amova.ssdp().create(P)) {
            std::abort();
        }
        for (int i = 0; i < P; ++i) {
            populations[i].set_gene_copies(2 * copies(gen));
            for (int j = 0; j <= i; ++j) {
                amova.ssdp()(i, j) = sum(gen);
            }
            populations[i].set_ssdwp(amova.ssdp()(i, i));
        }
    }
};
