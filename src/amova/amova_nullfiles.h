// The null-distribution files of the AMOVA tests: the number format of their
// value lines, and FloatsAndPops, one entry of the null distribution of a
// test that permutes whole populations among groups (the permuted value and
// the AMOVA numbers of the populations in the order that produced it). The
// file layout itself is written by Amova::write_null_distribution.
#pragma once

#include <ostream>
#include <vector>

class Population;

// Writes x in the null-distribution number format (fixed, 10 decimals, an
// explicit sign, right-aligned in 13 characters filled with '0') and an end
// of line. The flags, precision and fill stay set on the stream; the width
// falls back after the one number.
void print_VXL_DOUBLE(double const& x, std::ostream& out);

class FloatsAndPops {
  public:
    // value := x; the AMOVA numbers of the first n populations of `list`, in
    // list order. A failed allocation is reported as a MEMORY error.
    FloatsAndPops(double const& x, int n, Population* const* list);
    ~FloatsAndPops() = default;

    // Entries are ordered by their values alone.
    bool operator<(FloatsAndPops const& other) const { return value < other.value; }

    double value;
    std::vector<int> pop_numbers; // count entries
    int count;
};
