// The memory that a run may take: the process's limits where they are set,
// as `ulimit -v` and `ulimit -d` set them in a child that then reads them,
// else the machine's memory; the heap's bytes for one allocation; and the
// amounts and the refusal as the reports say them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "foundation/memory_limit.h"

namespace {

constexpr rlim_t kGiB = rlim_t{1} << 30;

// What memory_the_process_may_take gives in a child process whose limits of
// address space and of data are set to `as` and `data` (RLIM_INFINITY: none);
// false when the child could not set them (a hard limit below).
bool bound_under(rlim_t as, rlim_t data, MemoryBound& bound) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: nothing is allocated under the limits.
        const struct rlimit as_limit { as, as == RLIM_INFINITY ? RLIM_INFINITY : as };
        const struct rlimit data_limit { data, data == RLIM_INFINITY ? RLIM_INFINITY : data };
        struct rlimit hard {};
        const bool raised = (::getrlimit(RLIMIT_AS, &hard) == 0 && hard.rlim_max >= as &&
                             ::getrlimit(RLIMIT_DATA, &hard) == 0 && hard.rlim_max >= data);
        if (!raised || ::setrlimit(RLIMIT_AS, &as_limit) != 0 ||
            ::setrlimit(RLIMIT_DATA, &data_limit) != 0) {
            ::_exit(1);
        }
        const MemoryBound got = memory_the_process_may_take();
        const ssize_t written = ::write(pipe_ends[1], &got, sizeof got);
        ::_exit(written == static_cast<ssize_t>(sizeof got) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    const ssize_t read = child > 0 ? ::read(pipe_ends[0], &bound, sizeof bound) : -1;
    ::close(pipe_ends[0]);
    int raw = 0;
    const bool ended =
        child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    return ended && read == static_cast<ssize_t>(sizeof bound);
}

} // namespace

// The lower of the two limits where one is set, said to be the process's;
// without either, the machine's physical memory.
TEST(MemoryTheProcessMayTake, IsTheLowerLimitOfTheProcessElseTheMachinesMemory) {
    struct Row {
        const char* name;
        rlim_t as;
        rlim_t data;
        double bytes; // 0: the machine's memory
    };
    const Row rows[] = {
        {"address space", 4 * kGiB, RLIM_INFINITY, 4.0 * 1073741824.0},
        {"data", RLIM_INFINITY, 3 * kGiB, 3.0 * 1073741824.0},
        {"both, data lower", 8 * kGiB, 2 * kGiB, 2.0 * 1073741824.0},
        {"both, address space lower", 1 * kGiB, 6 * kGiB, 1.0 * 1073741824.0},
        {"none", RLIM_INFINITY, RLIM_INFINITY, 0.0},
    };
    const double machine = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                           static_cast<double>(::sysconf(_SC_PAGESIZE));
    for (const Row& row : rows) {
        MemoryBound bound;
        if (!bound_under(row.as, row.data, bound)) {
            // Only a hard limit of the test's own process stops a row.
            EXPECT_TRUE(row.as == RLIM_INFINITY || row.data == RLIM_INFINITY) << row.name;
            continue;
        }
        if (row.bytes > 0.0) {
            EXPECT_EQ(bound.bytes, row.bytes) << row.name;
            EXPECT_TRUE(bound.process_limit) << row.name;
        } else {
            EXPECT_EQ(bound.bytes, machine) << row.name;
            EXPECT_FALSE(bound.process_limit) << row.name;
        }
    }
    EXPECT_GT(machine, 0.0);
}

// The chunk of the C library's allocator on a 64-bit system: the request and
// its 8-byte header, rounded up to 16, and at least 32.
TEST(HeapBytesOf, AnAllocationTakesItsSizeWithAHeaderRoundedUpTo16AndAtLeast32) {
    struct Row {
        std::size_t size;
        double bytes;
    };
    for (const Row& row : {Row{0, 32}, Row{1, 32}, Row{16, 32}, Row{24, 32}, Row{25, 48},
                           Row{40, 48}, Row{41, 64}, Row{1000, 1008}}) {
        EXPECT_EQ(heap_bytes_of(row.size), row.bytes) << row.size;
    }
}

TEST(FitsInMemory, WhatTheBoundHoldsFitsAndAnUnknownBoundHoldsEverything) {
    const MemoryBound gigabyte{1e9, true};
    EXPECT_TRUE(fits_in_memory(0.0, gigabyte));
    EXPECT_TRUE(fits_in_memory(1e9, gigabyte));
    EXPECT_FALSE(fits_in_memory(1e9 + 1.0, gigabyte));
    EXPECT_TRUE(fits_in_memory(1e15, MemoryBound{}));
}

TEST(MemoryText, AmountsInDecimalUnitsWithOneDecimal) {
    struct Row {
        double bytes;
        const char* text;
    };
    for (const Row& row : {Row{0.0, "0 bytes"}, Row{999.0, "999 bytes"}, Row{1000.0, "1.0 kB"},
                           Row{80000.0, "80.0 kB"}, Row{4294967296.0, "4.3 GB"},
                           Row{80000000080.0, "80.0 GB"}, Row{2.5e13, "25.0 TB"}}) {
        EXPECT_EQ(memory_text(row.bytes), row.text) << row.bytes;
    }
}

TEST(GeneCopyRefusal, NamesTheSampleItsCopiesBothAmountsTheBoundsSourceAndWhatToChange) {
    EXPECT_EQ(gene_copy_refusal("Big", 2000000002.0, "its entries", 80000000080.0,
                                MemoryBound{4294967296.0, true}, "lower the counts"),
              "sample \"Big\" holds 2000000002 gene copies: its entries would take 80.0 GB, more "
              "than the 4.3 GB that the run may take (its memory limit); lower the counts");
    EXPECT_EQ(gene_copy_refusal("A", 10.0, "x", 2e6, MemoryBound{1e6, false}, "y"),
              "sample \"A\" holds 10 gene copies: x would take 2.0 MB, more than the 1.0 MB that "
              "the run may take (the machine's memory); y");
}
