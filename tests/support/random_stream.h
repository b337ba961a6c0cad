// Test support for the engine's random stream: seeding it, reading its next
// draws, and recording draws that a second seeding replays.
#pragma once

#include <vector>

#include "foundation/random.h"

// Seeds the engine's stream with a seed from -161803398 to -1; the seeding
// call's own draw is discarded.
inline void seed_stream(long seed) {
    long cell = seed;
    (void)ran3(&cell);
}

inline double next_draw() {
    long cell = 1;
    return ran3(&cell);
}

// The next `count` draws after seeding with `seed`; seeding again with `seed` replays them.
inline std::vector<double> record_draws(long seed, int count) {
    seed_stream(seed);
    std::vector<double> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(next_draw());
    }
    return out;
}
