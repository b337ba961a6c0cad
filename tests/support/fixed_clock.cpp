// A library that a test preloads (LD_PRELOAD) into an engine program to fix
// the clock readings from which the program draws its random seed: the time
// of day (gettimeofday) and the processor time (clock) start where the
// environment's VARNEX_FIXED_CLOCK says, "<seconds> <microseconds> <ticks>",
// and each reading moves on by one microsecond or one tick, so that the
// program, which reads the clock again until it gives a seed in range, goes
// on as under a clock that runs. A fourth field, "<step>", sets how far each
// reading moves on instead: 0 stops both clocks, and ticks of -1 with a step
// of 0 give a processor clock that always fails, as clock() does where the
// processor time cannot be read. The run then draws the same numbers at every
// start, so that a test whose outcome rests on the draws (a fit that
// converges from a few seeds in a hundred, say) has one outcome. Without the
// variable both calls pass through. Loaded, it leaves its mark
// (preload_mark.h).
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "preload_mark.h"

namespace {

using TimeOfDayCall = int (*)(struct timeval*, void*);
using ClockCall = std::clock_t (*)();

struct FixedClock {
    bool set = false;
    long seconds = 0;
    long microseconds = 0;
    long ticks = 0;
    long step = 1;
};

FixedClock fixed_clock() {
    FixedClock c;
    const char* text = std::getenv("VARNEX_FIXED_CLOCK");
    c.set = text != nullptr && std::sscanf(text, "%ld %ld %ld %ld", &c.seconds, &c.microseconds,
                                           &c.ticks, &c.step) >= 3;
    return c;
}

__attribute__((constructor)) void mark_loaded() {
    leave_preload_mark();
}

} // namespace

extern "C" int gettimeofday(struct timeval* tv, void* tz) noexcept {
    static const FixedClock c = fixed_clock();
    if (!c.set) {
        static const auto real =
            reinterpret_cast<TimeOfDayCall>(::dlsym(RTLD_NEXT, "gettimeofday"));
        return real(tv, tz);
    }
    static long readings = 0;
    const long microseconds = c.microseconds + c.step * readings++;
    tv->tv_sec = c.seconds + microseconds / 1000000;
    tv->tv_usec = microseconds % 1000000;
    return 0;
}

extern "C" std::clock_t clock() noexcept {
    static const FixedClock c = fixed_clock();
    if (!c.set) {
        static const auto real = reinterpret_cast<ClockCall>(::dlsym(RTLD_NEXT, "clock"));
        return real();
    }
    static long readings = 0;
    return static_cast<std::clock_t>(c.ticks + c.step * readings++);
}
