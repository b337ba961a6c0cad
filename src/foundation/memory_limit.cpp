#include "foundation/memory_limit.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/numfmt.h"

namespace {

// The current limit of one resource in bytes; infinity where none is set.
double resource_limit(int resource) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(limit.rlim_cur);
}

// The text of /proc/self/status, read with system calls alone (so that it
// takes no memory, whatever the limits), into `text` of `size` bytes with a
// closing null; false when it cannot be read.
bool read_process_status(char* text, std::size_t size) {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::size_t got = 0;
    while (got + 1 < size) {
        const ssize_t n = ::read(fd, text + got, size - 1 - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text[got] = '\0';
    return got > 0;
}

// The amount of the line "<field>:  <n> kB" of the status text, in bytes;
// 0 when no line begins with the field.
double status_bytes(const char* text, const char* field) {
    const std::size_t length = std::strlen(field);
    for (const char* line = text; *line != '\0';) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            return static_cast<double>(std::strtoull(line + length + 1, nullptr, 10)) * 1024.0;
        }
        const char* end = std::strchr(line, '\n');
        if (end == nullptr) {
            break;
        }
        line = end + 1;
    }
    return 0.0;
}

// A whole number without a group separator, whatever its size.
std::string whole_number(double x) {
    return fixed_text(std::trunc(x), 0, std::locale::classic());
}

} // namespace

MemoryBound bound_of(const MemoryReadings& readings) {
    struct Limit {
        double bytes;
        double held;
    };
    const Limit limits[] = {{readings.address_space_limit, readings.address_space},
                            {readings.data_limit, readings.data}};
    const Limit* tightest = nullptr;
    for (const Limit& limit : limits) {
        if (std::isfinite(limit.bytes) &&
            (tightest == nullptr || limit.bytes - limit.held < tightest->bytes - tightest->held)) {
            tightest = &limit;
        }
    }
    if (tightest != nullptr) {
        return {tightest->bytes, true, tightest->held, kMemoryMargin};
    }
    if (readings.machine <= 0.0) {
        return {};
    }
    return {readings.machine, false, readings.resident, kMemoryMargin};
}

MemoryBound memory_the_process_may_take() {
    MemoryReadings readings{
        resource_limit(RLIMIT_AS), resource_limit(RLIMIT_DATA), 0.0, 0.0, 0.0, 0.0};
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) {
        readings.machine = static_cast<double>(pages) * static_cast<double>(page_size);
    }
    char status[8192];
    if (read_process_status(status, sizeof status)) {
        readings.address_space = status_bytes(status, "VmSize");
        readings.data = status_bytes(status, "VmData");
        readings.resident = status_bytes(status, "VmRSS");
    }
    return bound_of(readings);
}

double heap_bytes_held_free() {
    return static_cast<double>(::mallinfo2().fordblks);
}

std::string memory_text(double bytes) {
    struct Unit {
        double size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1e12, " TB"}, {1e9, " GB"}, {1e6, " MB"}, {1e3, " kB"}};
    for (const Unit& unit : kUnits) {
        if (bytes >= unit.size) {
            return fixed_text(bytes / unit.size, 1, std::locale::classic()) + unit.name;
        }
    }
    return whole_number(bytes) + " bytes";
}

std::string gene_copy_refusal(const std::string& sample, double gene_copies,
                              const std::string& entries, double needed, const MemoryBound& bound,
                              const std::string& change) {
    return "sample \"" + sample + "\" holds " + whole_number(gene_copies) +
           " gene copies: " + entries + " would take " + memory_text(needed) + ", more than the " +
           memory_text(memory_left(bound)) + " that the run may still take (" +
           (bound.process_limit ? "its memory limit" : "the machine's memory") + " of " +
           memory_text(bound.bytes) + ", less the " + memory_text(bound.held) +
           " that it holds and " + memory_text(bound.margin) + " kept free); " + change;
}

// The quick lists of small freed blocks (M_MXFAST) hold blocks up to this
// size by default: 64 * sizeof(size_t) / 4 bytes.
constexpr int kDefaultQuickListBytes = static_cast<int>(64 * sizeof(std::size_t) / 4);

namespace {

// The SmallBlocksMergedWhenFreed that stand: the first sets the allocator's
// way and the end of the last puts the usual way back.
int standing_merges = 0;

} // namespace

SmallBlocksMergedWhenFreed::SmallBlocksMergedWhenFreed(bool wanted) : stands_(wanted) {
    if (stands_ && standing_merges++ == 0) {
        (void)::mallopt(M_MXFAST, 0);
    }
}

SmallBlocksMergedWhenFreed::~SmallBlocksMergedWhenFreed() {
    if (stands_ && --standing_merges == 0) {
        (void)::mallopt(M_MXFAST, kDefaultQuickListBytes);
    }
}
