// Test support for the neutrality tests: a DNA sample whose haplotypes have
// given copy numbers, and lists of frequency classes.
#pragma once

#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "support/popgen_samples.h"

// A sample with one haplotype per count, each of the given number of copies
// (distinct sequences of A and C); the sample size is their sum.
struct CountedSample {
    explicit CountedSample(const std::vector<int>& counts) : f(DNA, LOCUS_SEPARATOR_NONE) {
        for (size_t i = 0; i < counts.size(); ++i) {
            std::string text;
            for (int bit = 11; bit >= 0; --bit) {
                text += ((i >> bit) & 1U) != 0 ? 'C' : 'A';
            }
            const std::string name = "h" + std::to_string(i + 1);
            (void)f.add(name.c_str(), text.c_str(), counts[i]);
        }
    }
    PopGenetics& sample() { return f.sample; }
    PopGeneticsFixture f;
};

// Adds frequency classes of these values (counts, or relative frequencies
// below 1); the list keeps them most frequent first.
inline void fill_classes(MY_TISArrayAsVector<AHaplFreq>& classes,
                         const std::vector<double>& values) {
    for (const double v : values) {
        auto* c = new AHaplFreq();
        c->set_frequencies(v);
        classes.Add(c);
    }
}
