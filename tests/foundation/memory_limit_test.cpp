// The memory that a run may take: the process's limits where they are set,
// as `ulimit -v` and `ulimit -d` set them in a child that then reads them,
// else the machine's memory, each with what the process holds as it counts
// it; what is left of it for a step; the heap's bytes for one allocation;
// the amounts and the refusal as the reports say them; and the allocator's
// way with small freed blocks while a step gives back tens of millions.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/memory_limit.h"
#include "support/address_sanitizer.h"

namespace {

constexpr rlim_t kGiB = rlim_t{1} << 30;
constexpr double kNone = std::numeric_limits<double>::infinity();
// What the child maps, writing every page, between its first two readings,
// and maps again, writing nothing, before its third.
constexpr std::size_t kMapped = std::size_t{64} << 20;

// What a child whose limits of address space and of data are set to `as`
// and `data` (RLIM_INFINITY: none) reads: the bound before and after it maps
// kMapped bytes and writes them, and after it maps kMapped bytes more that
// it never writes; whether it could map them; and whether it kept to the
// one processor it started on.
struct ChildReadings {
    MemoryBound before;
    MemoryBound written;
    MemoryBound untouched;
    bool mapped = false;
    bool one_processor = false;
};

// Maps `bytes` of private memory and, with `write`, writes one byte of each
// page: null when it cannot map them. The mapping is asked of the kernel
// directly and the writes are left as written, so that AddressSanitizer,
// whose mmap and memset would write and read their shadow of the mapping
// (one byte for every eight), adds nothing of its own to what the process
// holds: the readings then grow by the mapping alone in every build. Pages
// of the usual size only, so that each page written is one page held and
// none is held unwritten, whatever the kernel's huge pages are set to.
[[gnu::no_sanitize_address]] void* map_pages(std::size_t bytes, bool write) {
    const long mapped = ::syscall(SYS_mmap, nullptr, bytes, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == -1) {
        return nullptr;
    }
    // A kernel without huge pages refuses the advice, and needs none.
    (void)::syscall(SYS_madvise, mapped, bytes, MADV_NOHUGEPAGE);
    volatile char* const block = reinterpret_cast<volatile char*>(mapped);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; write && at < bytes; at += page) {
        block[at] = 1;
    }
    return const_cast<char*>(block);
}

// How far a reading of the resident memory may lag behind the pages the
// process holds. Some kernels count them per processor and add a
// processor's count to the total they report once it reaches a batch of
// max(32, 2 x the processors) pages, others per task, once it has counted 64
// faults; a batch here is the larger of the two. Each processor that the
// child ran on may hold back less than a batch, and a child kept to one
// processor, read twice, is off by less than two. Beyond that, 1 MiB for
// the few pages that the reading itself touches.
double resident_slack(bool one_processor) {
    const double processors = static_cast<double>(std::max(1L, ::sysconf(_SC_NPROCESSORS_CONF)));
    const double batch =
        std::max(64.0, 2.0 * processors) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    return (one_processor ? 2.0 : processors + 1.0) * batch + 1048576.0;
}

// Whether the hard limits of this process let a child set `as` and `data`;
// else why not.
std::string why_limits_cannot_be_set(rlim_t as, rlim_t data) {
    struct Wanted {
        int resource;
        rlim_t value;
        const char* name;
    };
    for (const Wanted& w : {Wanted{RLIMIT_AS, as, "address space (ulimit -v)"},
                            Wanted{RLIMIT_DATA, data, "data (ulimit -d)"}}) {
        struct rlimit hard {};
        if (::getrlimit(w.resource, &hard) != 0) {
            return std::string("the limit of ") + w.name + " cannot be read";
        }
        if (hard.rlim_max != RLIM_INFINITY &&
            (w.value == RLIM_INFINITY || w.value > hard.rlim_max)) {
            return std::string("the hard limit of ") + w.name + " of this process, " +
                   std::to_string(hard.rlim_max) + " bytes, is below what the row sets";
        }
    }
    return "";
}

// Runs the child; false when it could not set its limits or report.
bool readings_under(rlim_t as, rlim_t data, ChildReadings& readings) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: nothing is allocated under the limits.
        const struct rlimit as_limit { as, as == RLIM_INFINITY ? RLIM_INFINITY : as };
        const struct rlimit data_limit { data, data == RLIM_INFINITY ? RLIM_INFINITY : data };
        if (::setrlimit(RLIMIT_AS, &as_limit) != 0 || ::setrlimit(RLIMIT_DATA, &data_limit) != 0) {
            ::_exit(1);
        }
        ChildReadings got;
        // Kept to the processor it runs on, the child's resident count lags
        // by what that one processor holds back (resident_slack).
        const int processor = ::sched_getcpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        if (processor >= 0 && processor < CPU_SETSIZE) {
            CPU_SET(processor, &one);
            got.one_processor = ::sched_setaffinity(0, sizeof one, &one) == 0;
        }
        got.before = memory_the_process_may_take();
        got.mapped = map_pages(kMapped, true) != nullptr;
        got.written = memory_the_process_may_take();
        got.mapped = map_pages(kMapped, false) != nullptr && got.mapped;
        got.untouched = memory_the_process_may_take();
        const ssize_t written = ::write(pipe_ends[1], &got, sizeof got);
        ::_exit(written == static_cast<ssize_t>(sizeof got) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    const ssize_t read = child > 0 ? ::read(pipe_ends[0], &readings, sizeof readings) : -1;
    ::close(pipe_ends[0]);
    int raw = 0;
    const bool ended =
        child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    return ended && read == static_cast<ssize_t>(sizeof readings);
}

struct LimitRow {
    const char* name;
    rlim_t as;
    rlim_t data;
    double bytes; // 0: the machine's memory
};

void PrintTo(const LimitRow& row, std::ostream* os) {
    *os << row.name;
}

class MemoryTheProcessMayTake : public ::testing::TestWithParam<LimitRow> {};

} // namespace

// The limit that leaves the least room where one is set, said to be the
// process's; without either, the machine's physical memory; either keeps its
// margin free. What the process
// holds is read as that bound counts it: the child maps 64 MiB and writes
// them, and what it holds grows by as much (address space, data or resident
// memory alike); it maps 64 MiB more and writes nothing, and what it holds
// grows by as much again as address space or data, but not as resident
// memory. A row whose limits the hard limits of the test's own
// process (a login shell's `ulimit -v`, `ulimit -d`) forbid is skipped.
TEST_P(MemoryTheProcessMayTake, IsTheTightestLimitOfTheProcessElseTheMachinesMemory) {
    const LimitRow& row = GetParam();
    const std::string why = why_limits_cannot_be_set(row.as, row.data);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ChildReadings got;
    ASSERT_TRUE(readings_under(row.as, row.data, got));
    const double machine = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                           static_cast<double>(::sysconf(_SC_PAGESIZE));
    ASSERT_GT(machine, 0.0);
    if (row.bytes == 0.0) {
        EXPECT_EQ(got.before.bytes, machine);
        EXPECT_FALSE(got.before.process_limit);
        EXPECT_LT(got.before.held, machine);
    } else {
        EXPECT_TRUE(got.before.process_limit);
#if defined(VARNEX_ADDRESS_SANITIZER)
        // The sanitizer's shadow memory takes terabytes of address space and
        // of data, more than any limit set here: either leaves no room.
        EXPECT_TRUE(got.before.bytes == static_cast<double>(row.as) ||
                    got.before.bytes == static_cast<double>(row.data))
            << got.before.bytes;
#else
        EXPECT_EQ(got.before.bytes, row.bytes);
        EXPECT_LT(got.before.held, got.before.bytes);
#endif
    }
    EXPECT_GT(got.before.held, 0.0);
    EXPECT_EQ(got.before.margin, kMemoryMargin);
#if !defined(VARNEX_ADDRESS_SANITIZER)
    ASSERT_TRUE(got.mapped);
#endif
    if (got.mapped) {
        EXPECT_EQ(got.written.bytes, got.before.bytes);
        EXPECT_EQ(got.untouched.bytes, got.before.bytes);
        // Address space and data are counted exactly, within a few pages
        // that the reading itself may touch; the resident count may lag by
        // the batches of the processors (resident_slack).
        const bool resident = row.bytes == 0.0;
        const double slack = resident ? resident_slack(got.one_processor) : 1048576.0;
        EXPECT_NEAR(got.written.held - got.before.held, static_cast<double>(kMapped), slack);
        // Pages mapped and never written take address space and data, but
        // no physical memory.
        EXPECT_NEAR(got.untouched.held - got.written.held,
                    resident ? 0.0 : static_cast<double>(kMapped), slack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryTheProcessMayTake,
    ::testing::Values(LimitRow{"address_space", 4 * kGiB, RLIM_INFINITY, 4.0 * 1073741824.0},
                      LimitRow{"data", RLIM_INFINITY, 3 * kGiB, 3.0 * 1073741824.0},
                      LimitRow{"both_data_lower", 8 * kGiB, 2 * kGiB, 2.0 * 1073741824.0},
                      LimitRow{"both_address_space_lower", 1 * kGiB, 6 * kGiB, 1.0 * 1073741824.0},
                      LimitRow{"none", RLIM_INFINITY, RLIM_INFINITY, 0.0}),
    [](const ::testing::TestParamInfo<LimitRow>& row) { return std::string(row.param.name); });

// The bound of given readings. Of the limits set, the one that leaves the
// least room once what the process holds as it counts it is taken off: the
// lower limit when the process holds little, the higher one when the process
// holds nearly all of it (4 GB of address space with 3.9 GB held leaves 0.1 GB,
// 2 GB of data with 1 GB held leaves 1 GB). Without a limit, the machine's
// memory with the resident memory held; without that, no bound. A known
// bound keeps its margin free.
TEST(BoundOf, TheLimitThatLeavesTheLeastRoomWithWhatItCountsAsHeld) {
    struct Row {
        const char* name;
        MemoryReadings readings; // limits as, data; machine; held as, data, resident
        MemoryBound bound;
    };
    const Row rows[] = {
        {"address space", {4e9, kNone, 16e9, 3e8, 1e8, 5e7}, {4e9, true, 3e8}},
        {"data", {kNone, 2e9, 16e9, 3e8, 1e8, 5e7}, {2e9, true, 1e8}},
        {"both, the lower", {4e9, 2e9, 16e9, 3e8, 1e8, 5e7}, {2e9, true, 1e8}},
        {"both, the higher nearly full", {4e9, 2e9, 16e9, 3.9e9, 1e9, 5e7}, {4e9, true, 3.9e9}},
        {"held beyond the limit", {1e9, kNone, 16e9, 2e13, 1e13, 5e7}, {1e9, true, 2e13}},
        {"machine", {kNone, kNone, 16e9, 3e8, 1e8, 5e7}, {16e9, false, 5e7}},
        {"nothing known", {kNone, kNone, 0.0, 3e8, 1e8, 5e7}, {0.0, false, 0.0}},
    };
    for (const Row& row : rows) {
        const MemoryBound got = bound_of(row.readings);
        EXPECT_EQ(got.bytes, row.bound.bytes) << row.name;
        EXPECT_EQ(got.process_limit, row.bound.process_limit) << row.name;
        EXPECT_EQ(got.held, row.bound.held) << row.name;
        EXPECT_EQ(got.margin, row.bound.bytes > 0.0 ? kMemoryMargin : 0.0) << row.name;
    }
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

// A step weighs its peak against the bound less what the process holds and
// the margin: of 10^9 bytes with 4 x 10^8 held, 6 x 10^8 are left, and
// 595,805,696 with the margin of 4,194,304 bytes besides. A process that
// holds more than its bound has nothing left, and then only a step of no
// bytes fits.
TEST(FitsInMemory, WhatTheProcessHoldsAndTheMarginAreTakenOffTheBound) {
    struct Row {
        double bytes;
        double held;
        double margin;
        double left;
        double needed;
        bool fits;
    };
    const Row rows[] = {
        {1e9, 4e8, 0.0, 6e8, 6e8, true},
        {1e9, 4e8, 0.0, 6e8, 6e8 + 1.0, false},
        {1e9, 4e8, kMemoryMargin, 595805696.0, 595805696.0, true},
        {1e9, 4e8, kMemoryMargin, 595805696.0, 595805697.0, false},
        {1e9, 1e9, 0.0, 0.0, 1.0, false},
        {1e9, 3e9, kMemoryMargin, 0.0, 0.0, true},
        {1e9, 3e9, kMemoryMargin, 0.0, 1.0, false},
        {0.0, 3e9, kMemoryMargin, 0.0, 1e15, true},
    };
    for (const Row& row : rows) {
        const MemoryBound bound{row.bytes, true, row.held, row.margin};
        EXPECT_EQ(memory_left(bound), row.left)
            << row.bytes << " less " << row.held << " and " << row.margin;
        EXPECT_EQ(fits_in_memory(row.needed, bound), row.fits)
            << row.needed << " of " << row.bytes << " less " << row.held << " and " << row.margin;
    }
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
                                MemoryBound{4294967296.0, true, 29400000.0, kMemoryMargin},
                                "lower the counts"),
              "sample \"Big\" holds 2000000002 gene copies: its entries would take 80.0 GB, more "
              "than the 4.3 GB that the run may still take (its memory limit of 4.3 GB, less the "
              "29.4 MB that it holds and 4.2 MB kept free); lower the counts");
    EXPECT_EQ(gene_copy_refusal("A", 10.0, "x", 2e6, MemoryBound{1e6, false, 3e5, 1e5}, "y"),
              "sample \"A\" holds 10 gene copies: x would take 2.0 MB, more than the 600.0 kB that "
              "the run may still take (the machine's memory of 1.0 MB, less the 300.0 kB that it "
              "holds and 100.0 kB kept free); y");
}

#if !defined(VARNEX_ADDRESS_SANITIZER)
namespace {

// Whether small blocks freed now wait aside in the allocator's quick lists
// (M_MXFAST): a thousand blocks of one small size, more than the per-thread
// cache keeps, freed at once leave bytes there (mallinfo2's fsmblks), or
// none once they are merged as they are freed.
bool freed_small_blocks_wait() {
    std::vector<void*> blocks(1000);
    for (void*& b : blocks) {
        b = std::malloc(24);
    }
    const std::size_t before = ::mallinfo2().fsmblks;
    for (void* b : blocks) {
        std::free(b);
    }
    return ::mallinfo2().fsmblks > before;
}

} // namespace
#endif

// The locus-by-locus AMOVA makes one within the scan for loci under
// selection's: its end leaves small blocks merged as they are freed until
// the scan's ends too, which brings the usual way back.
TEST(SmallBlocksMergedWhenFreed, OneMadeWithinAnotherLeavesTheOuterOnesWayInPlace) {
#if defined(VARNEX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's allocator keeps no quick lists of the C library's";
#else
    EXPECT_TRUE(freed_small_blocks_wait());
    {
        // A step of few gene copies leaves the allocator's way as it is.
        const SmallBlocksMergedWhenFreed not_wanted(false);
        EXPECT_TRUE(freed_small_blocks_wait());
    }
    EXPECT_TRUE(freed_small_blocks_wait());
    {
        const SmallBlocksMergedWhenFreed outer;
        EXPECT_FALSE(freed_small_blocks_wait());
        {
            const SmallBlocksMergedWhenFreed inner;
            EXPECT_FALSE(freed_small_blocks_wait());
        }
        EXPECT_FALSE(freed_small_blocks_wait());
    }
    EXPECT_TRUE(freed_small_blocks_wait());
#endif
}
