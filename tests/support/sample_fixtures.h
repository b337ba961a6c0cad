// Fixture helpers of the samples collection and the group structure for
// tests: a collection of named samples without data, and the groups of a
// structure written out as their sample names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "samples/sample.h"
#include "samples/struct.h"

// Adds one sample (no data) per name to the collection, which owns them.
inline void fill(Samples& samples, const std::vector<const char*>& names) {
    for (const char* name : names) {
        samples.sample_list.Add(new Population(my_string(name)));
    }
}

// The names of each group, "a b|c d".
inline std::string groups_of(const Structure& s) {
    std::string out;
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
        out += g == 0 ? "" : "|";
        for (int e = 0; e < s.groups[g].GetItemsInContainer(); ++e) {
            out += std::string(e == 0 ? "" : " ") + s.groups[g][e]->sample_name.c_str();
        }
    }
    return out;
}
