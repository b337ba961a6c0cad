// The memory that a run may take, for the steps that keep one entry per gene
// copy of a sample: each works out what it would take at its peak before it
// begins and refuses at once what cannot fit in what the run may still take
// (its bound less what it holds already), rather than grow until the system
// ends the run. The one reading from the system is
// memory_the_process_may_take; the rest is arithmetic on readings given as
// parameters, so that a test gives its own. Nothing here allocates or
// reports. SmallBlocksMergedWhenFreed sets how the allocator treats freed
// blocks while a step gives back tens of millions of them.
#pragma once

#include <cstddef>
#include <string>

// What the process may take, in bytes, where the bound comes from, what the
// process holds already as that bound counts it, and what a step leaves free.
struct MemoryBound {
    double bytes = 0.0;         // 0: not known, and then no step is refused
    bool process_limit = false; // a limit of the process, else the machine's memory
    double held = 0.0;          // already taken: address space, data or resident memory
    double margin = 0.0;        // kept free beyond a step's peak (kMemoryMargin)
};

// What a step leaves free beyond its peak, 4 MiB: the C library's allocator
// takes a little more than each allocation (it pads each growth of its heap
// by 128 kB and rounds to pages), and the work around a step (the tables of
// its haplotypes, the buffers of the result document) takes a little that no
// step weighs.
inline constexpr double kMemoryMargin = 4.0 * 1024.0 * 1024.0;

// What the C library's allocator may hold beyond the blocks of a step once it
// has grown its heap for them: the pad of each growth (128 KiB, M_TOP_PAD)
// and the pages to which the growth of the heap and the large arrays of the
// step are rounded. A step whose later part weighs itself again as it begins
// (a guard that finds this pad among what the process holds, and keeps
// kMemoryMargin free once more) weighs the pad before its first work, so that
// the later part is never refused once the step has begun.
inline constexpr double kHeapGrowthPad = 128.0 * 1024.0 + 4.0 * 4096.0;

// What the system says of the process: its limits (infinity where none is
// set), the machine's physical memory (0 when not known) and what the
// process holds as each of them counts it (0 when not known).
struct MemoryReadings {
    double address_space_limit; // RLIMIT_AS, which `ulimit -v` sets
    double data_limit;          // RLIMIT_DATA, which `ulimit -d` sets
    double machine;             // physical memory
    double address_space;       // VmSize: every mapping of the process
    double data;                // VmData: its private writable mappings, heap included
    double resident;            // VmRSS: its pages in physical memory
};

// The bound of those readings: of the process's limits that are set, the
// one that leaves the least room, with what the process holds as it counts
// it (the address space for RLIMIT_AS, the data for RLIMIT_DATA); else the
// machine's physical memory, the same from one run to the next whatever
// other programs take meanwhile, with the process's resident memory. A known
// bound keeps kMemoryMargin free.
MemoryBound bound_of(const MemoryReadings& readings);

// The bound of the process now (bound_of its readings from the system).
MemoryBound memory_the_process_may_take();

// The bytes that the C library's allocator takes for one allocation of
// `size` bytes on a 64-bit system: the size and a header of 8 bytes, rounded
// up to 16, and never less than 32. What a container takes for each element
// that it keeps in an allocation of its own.
constexpr double heap_bytes_of(std::size_t size) {
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kAlignment = 16;
    constexpr std::size_t kSmallest = 32;
    const std::size_t chunk = (size + kHeader + kAlignment - 1) / kAlignment * kAlignment;
    return static_cast<double>(chunk < kSmallest ? kSmallest : chunk);
}

// The bytes that the C library's allocator holds free in the heap of the
// process: they count among what the process holds (its heap stays mapped
// and resident once its blocks are given back), and small allocations take
// them before the allocator asks the system for more. A step made of many
// small allocations like those of a step before it, such as the sequences
// of a genealogy given back and drawn anew, counts them as room it has.
double heap_bytes_held_free();

// What the run may still take: the bound less what the process holds and
// the margin, and never less than nothing.
constexpr double memory_left(const MemoryBound& bound) {
    const double taken = bound.held + bound.margin;
    return bound.bytes > taken ? bound.bytes - taken : 0.0;
}

// Whether a step that takes `needed` bytes at its peak fits in what the run
// may still take; an unknown bound lets everything run.
constexpr bool fits_in_memory(double needed, const MemoryBound& bound) {
    return bound.bytes <= 0.0 || needed <= memory_left(bound);
}

// An amount of memory as the refusals say it, in decimal units with one
// decimal: "80.0 GB", "512.0 MB", "4.0 kB"; below 1000 bytes, "900 bytes".
std::string memory_text(double bytes);

// The detail of a refusal of a step that keeps one entry per gene copy:
// "sample "<sample>" holds <copies> gene copies: <entries> would take
// <needed>, more than the <left> that the run may still take (<source> of
// <bound>, less the <held> that it holds and <margin> kept free)", where the
// source is "its memory limit" or "the machine's memory", then "; <change>".
std::string gene_copy_refusal(const std::string& sample, double gene_copies,
                              const std::string& entries, double needed, const MemoryBound& bound,
                              const std::string& change);

// While it stands, the C library's allocator merges each small block given
// back with its free neighbours at once, instead of keeping it aside for a
// merge of every such block at the next large request: giving back tens of
// millions of small blocks (the individuals of a simulated locus) then takes
// its time in the loops that free them, which read the stop, and not in one
// merge of seconds that nothing can break. The usual way comes back when no
// other stands as it ends: one that a step makes within another step's (the
// locus-by-locus AMOVA that the scan for loci under selection runs) leaves the
// outer step's way in place. Small blocks freed one at a time are merged a
// little more slowly so.
class SmallBlocksMergedWhenFreed {
  public:
    SmallBlocksMergedWhenFreed() : SmallBlocksMergedWhenFreed(true) {}
    // Only where `wanted` (a step of many gene copies): else it leaves the
    // allocator's way as it is.
    explicit SmallBlocksMergedWhenFreed(bool wanted);
    SmallBlocksMergedWhenFreed(const SmallBlocksMergedWhenFreed&) = delete;
    SmallBlocksMergedWhenFreed& operator=(const SmallBlocksMergedWhenFreed&) = delete;
    ~SmallBlocksMergedWhenFreed();

  private:
    bool stands_;
};
