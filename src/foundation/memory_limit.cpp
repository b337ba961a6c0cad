#include "foundation/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// A whole number without a group separator, whatever its size.
std::string whole_number(double x) {
    return fixed_text(std::trunc(x), 0, std::locale::classic());
}

} // namespace

MemoryBound memory_the_process_may_take() {
    const double limit = std::min(resource_limit(RLIMIT_AS), resource_limit(RLIMIT_DATA));
    if (std::isfinite(limit)) {
        return {limit, true};
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) {
        return {};
    }
    return {static_cast<double>(pages) * static_cast<double>(page_size), false};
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
           memory_text(bound.bytes) + " that the run may take (" +
           (bound.process_limit ? "its memory limit" : "the machine's memory") + "); " + change;
}
