// A check of the grouping driver's own invariants: a failed check is a bug of
// the calling code (an index past a container or a matrix), never a user
// error, so it names the source file and line and stops the program. It stays
// active in every build, because the alternative is reading foreign memory.
#pragma once

#include <cstdio>
#include <cstdlib>

#define GROUPING_ASSERT(condition, what)                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken invariant: %s\n", __FILE__, __LINE__, what);       \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
