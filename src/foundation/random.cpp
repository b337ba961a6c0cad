#include "foundation/random.h"

#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/stop_signals.h"
#include "foundation/work_files.h"

namespace {

constexpr long MBIG = 1000000000;
constexpr long MSEED = 161803398;
constexpr long MZ = 0;
constexpr double FAC = 1.0e-9;
constexpr long kLowestSeed = -161803398;
// The record of a seed drawn from the clock, in the working folder.
constexpr const char* kSeedRecord = "randseed.txt";
// The clock readings a seed is drawn from at most: a running clock gives one
// in range at the first or second reading.
constexpr int kSeedReadings = 1000;

// Stream state: one instance per process.
long ma[56];
int inext = 0;
int inextp = 0;
int iff = 0;

void seed_table(long* idum) {
    iff = 1;
    const long s = *idum;
    long mj = s < 0 ? MSEED + s : MSEED - s;
    mj %= MBIG;
    ma[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
        const int ii = (21 * i) % 55;
        ma[ii] = mk;
        mk = mj - mk;
        if (mk < MZ) {
            mk += MBIG;
        }
        mj = ma[ii];
    }
    for (int k = 1; k <= 4; ++k) {
        for (int i = 1; i <= 55; ++i) {
            ma[i] -= ma[1 + (i + 30) % 55];
            if (ma[i] < MZ) {
                ma[i] += MBIG;
            }
        }
    }
    inext = 0;
    inextp = 31;
    *idum = 1;
}

long clock_seed() {
    return seed_from_readings(my_rand, [] { return caught_stop_signal() != 0; });
}

void seed_with(long seed) {
    long cell = seed;
    (void)ran3(&cell);
}

// The next number of the seeded stream.
inline double next_of_stream() {
    if (++inext == 56) {
        inext = 1;
    }
    if (++inextp == 56) {
        inextp = 1;
    }
    long mj = ma[inext] - ma[inextp];
    if (mj < MZ) {
        mj += MBIG;
    }
    ma[inext] = mj;
    const double x = static_cast<double>(mj) * FAC;
    if (x >= 1.0) {
        engine_log() << " ** strange ran3:" << x << std::endl;
    }
    return x;
}

} // namespace

double ran3(long* idum) {
    if (*idum < 0 || iff == 0) {
        seed_table(idum);
    }
    return next_of_stream();
}

void ran3_draws(double* out, int n) {
    if (n > 0 && iff == 0) {
        long unseeded = 0;
        seed_table(&unseeded);
    }
    // The loop of next_of_stream with the two positions held locally; the
    // numbers are then looked over for the log in the same order.
    int at = inext;
    int lag = inextp;
    for (int k = 0; k < n; ++k) {
        at = at == 55 ? 1 : at + 1;
        lag = lag == 55 ? 1 : lag + 1;
        long mj = ma[at] - ma[lag];
        if (mj < MZ) {
            mj += MBIG;
        }
        ma[at] = mj;
        out[k] = static_cast<double>(mj) * FAC;
    }
    inext = at;
    inextp = lag;
    for (int k = 0; k < n; ++k) {
        if (out[k] >= 1.0) {
            engine_log() << " ** strange ran3:" << out[k] << std::endl;
        }
    }
}

long seed_from_readings(const std::function<int()>& read, const std::function<bool()>& stopped) {
    int value = 0;
    for (int reading = 0; reading < kSeedReadings; ++reading) {
        value = read();
        const long seed = -static_cast<long>(value);
        if (seed >= kLowestSeed && seed <= -1) {
            return seed;
        }
        if (stopped()) {
            break;
        }
    }
    // A clock that stands still or fails gives the same value at every
    // reading: the last one, 0 or above, is moved into the range.
    const long magnitude = value < 0 ? -static_cast<long>(value) : static_cast<long>(value);
    return -(1 + magnitude % -kLowestSeed);
}

int my_rand() {
    // A processor clock that cannot be read (clock() gives (clock_t)-1)
    // counts as no processor time used.
    const std::clock_t ticks = std::clock();
    const double t = ticks == static_cast<std::clock_t>(-1) ? 0.0 : static_cast<double>(ticks);
    std::srand(1);
    const int m = std::rand() % 1000;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const int a = static_cast<int>(static_cast<unsigned int>(tv.tv_sec % 1000) *
                                   static_cast<unsigned int>(tv.tv_usec));
    // The truncated value and its truncating remainder, taken in floating
    // point: exact for every value below 2^53, and defined for any clock.
    const double v = std::trunc(a + (t - m) * m);
    return static_cast<int>(std::fmod(v, static_cast<double>(2000000 - m)));
}

void initialize_ran3(const long& seed) {
    if (seed >= kLowestSeed && seed <= -1) {
        seed_with(seed);
        engine_log() << "Random generator initialized with seed=" << seed << std::endl;
        return;
    }
    if (seed < kLowestSeed) {
        // The place as the log names it, with a trailing blank.
        E.report(WARNING, "initialize_ran3(const int seed) ",
                 MessageCode::GIVEN_SEED_IS_TOO_LARGE_INITIALIZING_RAN3_WITH_RANDOM_SEED);
        seed_with(clock_seed());
        return;
    }
    const long lidum = clock_seed();
    engine_log() << "Random number generator initialized with lidum=" << lidum << std::endl;
    std::ostringstream record;
    record << "Random number generator initialized with lidum=" << lidum << "\n";
    if (replace_work_file(kSeedRecord, record.str()) == 0) {
        engine_log() << "The seed is not written into \"" << kSeedRecord
                     << "\": a file that no run wrote stands there, or it cannot be written"
                     << std::endl;
    }
    seed_with(lidum);
}

long rand_long(long* n) {
    const double x = ran3(n);
    const long r = static_cast<long>(x * static_cast<double>(*n));
    return r == *n ? *n - 1 : r;
}

void bootstrap_index(int* index, const int& n) {
    long cell = 1;
    for (int i = 0; i < n; ++i) {
        index[i] = static_cast<int>(ran3(&cell) * n);
    }
}
