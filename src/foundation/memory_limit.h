// The memory that a run may take, for the steps that keep one entry per gene
// copy of a sample: each works out what it would take before it begins and
// refuses at once what plainly cannot fit, rather than grow until the system
// ends the run. The one call to the system is memory_the_process_may_take;
// the rest is arithmetic on a bound given as a parameter, so that a test
// gives its own. Nothing here allocates or reports.
#pragma once

#include <cstddef>
#include <string>

// What the process may take, in bytes, and where the bound comes from.
struct MemoryBound {
    double bytes = 0.0;         // 0: not known, and then no step is refused
    bool process_limit = false; // a limit of the process, else the machine's memory
};

// The lower of the process's limits of address space and of data
// (RLIMIT_AS and RLIMIT_DATA, which `ulimit -v` and `ulimit -d` set) where
// one is set; else the machine's physical memory, the same from one run to
// the next whatever other programs take meanwhile.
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

// Whether `needed` bytes fit in what the bound lets the process take; an
// unknown bound lets everything run.
constexpr bool fits_in_memory(double needed, const MemoryBound& bound) {
    return bound.bytes <= 0.0 || needed <= bound.bytes;
}

// An amount of memory as the refusals say it, in decimal units with one
// decimal: "80.0 GB", "512.0 MB", "4.0 kB"; below 1000 bytes, "900 bytes".
std::string memory_text(double bytes);

// The detail of a refusal of a step that keeps one entry per gene copy:
// "sample "<sample>" holds <copies> gene copies: <entries> would take
// <needed>, more than the <bound> that the run may take (its memory limit |
// the machine's memory); <change>".
std::string gene_copy_refusal(const std::string& sample, double gene_copies,
                              const std::string& entries, double needed, const MemoryBound& bound,
                              const std::string& change);
