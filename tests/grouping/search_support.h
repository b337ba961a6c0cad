// Test support for the grouping search: an analysis object over populations
// at positions of the test's choosing (taken as both the scaled and the
// unscaled position), with the Voronoi adjacency or segments made by hand,
// a current grouping set directly, and the membership read back.
#pragma once

#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grouping/frontier.h"
#include "grouping/group.h"
#include "grouping_support.h"

struct Point {
    double x;
    double y;
};

// Positions scattered at random in the unit square (seeded).
inline std::vector<Point> scattered(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Point> at;
    for (int i = 0; i < n; ++i) {
        at.push_back({u(gen), u(gen)});
    }
    return at;
}

struct SearchFixture {
    SearchFixture(const std::vector<Point>& at, int groups) {
        for (size_t i = 0; i < at.size(); ++i) {
            const std::string name = "\"P" + std::to_string(i) + "\"";
            populations.add(
                new grouping::TPopulation(name.c_str(), at[i].x, at[i].y, static_cast<int>(i)));
            populations[static_cast<int>(i)].set_position(at[i].x, at[i].y);
        }
        params.NUM_GROUPS = groups;
        params.NUM_INIT_CONDS = 1;
    }

    // The segments of the Voronoi adjacency of the positions.
    void buildAdjacency() {
        grouping::voronoi& v = frontier.voronoi_generator();
        v.setPopulations(populations);
        v.buildVoronoiAdjacency(frontier.segments(), streams.console, streams.in, 1);
    }

    // A segment joining populations a and b, appended to the segment list.
    void addSegment(int a, int b) {
        auto s = std::make_unique<grouping::TSegment>();
        s->first_index = a;
        s->second_index = b;
        s->first_population = &populations[a];
        s->second_population = &populations[b];
        frontier.segments().Add(s.get());
        s.release();
    }

    // The current grouping: K groups with the indices 0 to K - 1, population
    // i in group group_of[i].
    void assign(const std::vector<int>& group_of) {
        std::vector<grouping::TGroup>& groups = frontier.current_grouping();
        groups.clear();
        groups.resize(static_cast<size_t>(params.NUM_GROUPS));
        for (size_t g = 0; g < groups.size(); ++g) {
            groups[g].set_index(static_cast<int>(g));
        }
        for (size_t i = 0; i < group_of.size(); ++i) {
            grouping::addPopulationToGroup(groups[static_cast<size_t>(group_of[i])],
                                           populations[static_cast<int>(i)]);
        }
    }

    // The populations of each group index 0 to K - 1, as the populations say.
    std::vector<std::set<int>> membership() {
        std::vector<std::set<int>> m(static_cast<size_t>(params.NUM_GROUPS));
        for (int i = 0; i < populations.size(); ++i) {
            const int g = populations[i].group_index();
            if (g >= 0 && g < params.NUM_GROUPS) {
                m[static_cast<size_t>(g)].insert(i);
            }
        }
        return m;
    }

    // The population indices a group lists, in list order.
    static std::vector<int> listed(const grouping::TGroup& group) {
        std::vector<int> out;
        for (int k = 0; k < group.nb_members(); ++k) {
            out.push_back(group.member(k).number());
        }
        return out;
    }

    grouping::Sample populations;
    grouping::RunParameters params;
    MemoryStreams streams;
    grouping::TFrontier frontier{populations, params, streams.io};
};
