// The engine's one stream of uniform random numbers: a subtractive generator
// (lagged differences modulo 10^9 over a table of 55 numbers). Every random
// draw of the engine comes from it; it is seeded once per project run.
#pragma once

#include <functional>

// The next number of the stream, in [0, 1). A negative value in *idum asks
// for seeding from that value first (and *idum becomes 1); a value of 0 or
// more draws the next number and leaves *idum unchanged.
double ran3(long* idum);

// The next n numbers of the stream into out[0..n-1]: the numbers that n calls
// of ran3 with a seed of 0 or more give, in that order, drawn at once.
void ran3_draws(double* out, int n);

// Seeds the stream: a seed in [-161803398, -1] is used as given; a seed of 0
// or more asks for a seed from the clock, written to the log and to
// "randseed.txt"; a seed below the range is warned about and replaced by a
// clock seed.
void initialize_ran3(const long& seed);

// An integer made from the processor clock and the time of day.
int my_rand();

// A seed in [-161803398, -1] from the values of `read` (my_rand for the
// clock): the first value whose negation lies in the range. After 1000
// readings, or once `stopped` says so, the last value, moved into the range,
// gives the seed, so that a clock that stands still or fails ends the draw.
long seed_from_readings(const std::function<int()>& read, const std::function<bool()>& stopped);

// A uniform integer from 0 to *n - 1 (*n at least 1).
long rand_long(long* n);

// Fills index[0..n-1] with uniform integers from 0 to n - 1 (resampling with
// replacement).
void bootstrap_index(int* index, const int& n);
