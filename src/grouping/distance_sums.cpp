/*
 * Loads the gene copies and the sums of squares from text files into the populations and the
 * TAmova object. The gene copies file has to be read first: the order of its lines is the order in
 * which the other files list their values, and it yields the table that turns a line number into a
 * population index. The within-population sums, the optional within-individual sum and the matrix
 * follow. The first fault is reported and ends the reading with 0, and values stored before it
 * stay where they are.
 */
#include "grouping/distance_sums.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grouping/driver_assert.h"
#include "grouping/driver_files.h"

namespace grouping {

namespace {

// Only writes the message; the caller still has to return its own failure value.
void refuse(DriverStreams& io, const char* file, const std::string& fault) {
    toLogAndConsole(io, my_string("Distance sum file ") + file + " : " + fault.c_str());
}

// The real numbers of one sums file, separated by any white space, each
// checked against the limit as it is taken.
class SumsFile {
  public:
    // The expected count serves the message about a short file; how many values are read is up to
    // the caller. Call opened() before next(), or a file that did not open is reported as holding
    // 0 values.
    SumsFile(const char* name, int expected, DriverStreams& io)
        : name_(name), expected_(expected), io_(io) {
        (void)openInputFile(in_, name);
    }

    bool opened() {
        if (!in_.is_open()) {
            refuse(io_, name_, "cannot be opened");
            return false;
        }
        return true;
    }

    // The next value; false after the fault was said.
    bool next(double& value) {
        std::string token;
        // Takes everything up to the next white space, so "1.5x" is refused as a whole and not
        // read as 1.5 with the rest left over.
        if (!(in_ >> token)) {
            std::ostringstream fault;
            fault << "holds " << read_ << " of the " << expected_ << " values expected";
            refuse(io_, name_, fault.str());
            return false;
        }
        errno = 0;
        char* end = nullptr;
        value = std::strtod(token.c_str(), &end);
        // NaN has to be caught here, because it compares false in both range tests below and would
        // pass them.
        if (end == token.c_str() || *end != '\0' || std::isnan(value)) {
            refuse(io_, name_, "value " + token + " is not a number");
            return false;
        }
        if (value < 0.0) {
            refuse(io_, name_, "value " + token + " is negative: a sum of squares is not");
            return false;
        }
        // This also stops infinity, whether written as "inf" or produced by strtod from a number
        // too large for a double, such as "1e400".
        if (value >= SSD_LIMIT) {
            refuse(io_, name_, "value " + token + " is not below the limit of 1e+12");
            return false;
        }
        ++read_;
        return true;
    }

  private:
    std::ifstream in_;
    const char* name_;
    int expected_;
    int read_ = 0;
    DriverStreams& io_;
};

// The one population of the name, or -1 after the fault was said.
int populationNamed(const Sample& populations, const my_string& name, DriverStreams& io) {
    int found = -1;
    int matches = 0;
    // The scan goes on after a match so that duplicates are counted: a name borne by two
    // populations cannot say which is meant. The comparison is exact, including case.
    for (int i = 0; i < populations.size(); ++i) {
        if (std::strcmp(populations[i].name().c_str(), name.c_str()) == 0) {
            found = i;
            ++matches;
        }
    }
    if (matches == 1) {
        return found;
    }
    std::ostringstream fault;
    fault << "population " << name << " matches "
          << (matches == 0 ? "no population" : std::to_string(matches) + " populations")
          << " of the geographic file";
    refuse(io, GENE_COPIES_FILE, fault.str());
    return -1;
}

// A count of gene copies is a whole number: "6.9" or "1e400" is none. Null
// with the count read, or the fault; digits beyond every integer read as
// the largest one, which the limit then refuses.
const char* geneCopiesFault(const char* text, long long& n) {
    if (readWholeNumber(text, n)) {
        return nullptr;
    }
    // Tells apart the texts that readWholeNumber turned down. "6.9" has a leading digit but does
    // not end there, so it is no whole number; "abc" and an empty text have no digit and are no
    // number. Twenty nines after a minus sign are all digits and become LLONG_MIN, for the lower
    // limit to refuse.
    const size_t sign = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const size_t digits = std::strspn(text + sign, "0123456789");
    if (digits > 0 && text[sign + digits] == '\0') {
        n = sign == 1 && text[0] == '-' ? LLONG_MIN : LLONG_MAX;
        return nullptr;
    }
    return digits > 0 ? " are not a whole number: " : " are not a number: ";
}

// The gene copies of every population and the engine's order of them.
bool readGeneCopies(Sample& populations, int P, std::vector<int>& order, DriverStreams& io) {
    std::ifstream in;
    if (!openInputFile(in, GENE_COPIES_FILE)) {
        refuse(io, GENE_COPIES_FILE, "cannot be opened");
        return false;
    }
    for (int r = 0; r < P; ++r) {
        my_string line;
        // Both conditions are needed: a line that has text is still used when read_line returns 0.
        if (line.read_line(in) == 0 && line.length() == 0) {
            std::ostringstream fault;
            fault << "holds " << r << " lines for " << P << " populations";
            refuse(io, GENE_COPIES_FILE, fault.str());
            return false;
        }
        // Each call takes the next field off the line, so the name must be extracted before the
        // copies.
        const my_string name = line.extract_sub_str('\t');
        const my_string copies = line.extract_sub_str('\t');
        long long n = 0;
        const char* not_whole = geneCopiesFault(copies.c_str(), n);
        if (not_whole != nullptr) {
            refuse(io, GENE_COPIES_FILE,
                   std::string("gene copies of ") + name.c_str() + not_whole + copies.c_str());
            return false;
        }
        // Both limits are tested on the long long, before the value is narrowed to int.
        if (n < MIN_GENE_COPIES) {
            std::ostringstream fault;
            fault << n << " gene copies of " << name << " are fewer than " << MIN_GENE_COPIES;
            refuse(io, GENE_COPIES_FILE, fault.str());
            return false;
        }
        if (n > MAX_GENE_COPIES) {
            std::ostringstream fault;
            fault << n << " gene copies of " << name << " are more than the limit of "
                  << MAX_GENE_COPIES;
            refuse(io, GENE_COPIES_FILE, fault.str());
            return false;
        }
        const int p = populationNamed(populations, name, io);
        if (p < 0) {
            return false;
        }
        populations[p].set_gene_copies(static_cast<int>(n));
        order.push_back(p);
    }
    // There are exactly P entries, so a population named twice leaves another unnamed. With P = 3
    // and lines for 0, 1 and 0, population 2 is missing and the file is refused. Past this check
    // the order is a permutation, and each population gets one value from the later files.
    std::vector<bool> named(static_cast<size_t>(P), false);
    for (const int p : order) {
        named[static_cast<size_t>(p)] = true;
    }
    for (int p = 0; p < P; ++p) {
        if (!named[static_cast<size_t>(p)]) {
            refuse(io, GENE_COPIES_FILE,
                   std::string("no line names the population ") + populations[p].name().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int readDistanceSumFiles(TFrontier& frontier, int individual_level) {
    Sample& populations = frontier.populations();
    TAmova& amova = frontier.amova();
    DriverStreams& io = frontier.streams();
    const int P = amova.populations();
    GROUPING_ASSERT(P == populations.size(), "distance sums sized for another population set");

    std::vector<int> order; // entry r: the population of the engine's r-th line
    order.reserve(static_cast<size_t>(P));
    if (!readGeneCopies(populations, P, order, io)) {
        return 0;
    }

    SumsFile ssdwp(SSDWP_FILE, P, io);
    if (!ssdwp.opened()) {
        return 0;
    }
    for (int r = 0; r < P; ++r) {
        double v = 0.0;
        if (!ssdwp.next(v)) {
            return 0;
        }
        // With order {2, 0, 1}, the first value of the file goes to population 2.
        populations[order[static_cast<size_t>(r)]].set_ssdwp(v);
    }

    if (individual_level != 0) {
        SumsFile ssdwi(SSDWI_FILE, 1, io);
        double v = 0.0;
        if (!ssdwi.opened() || !ssdwi.next(v)) {
            return 0;
        }
        amova.set_ssdwi(v);
    }

    if (!amova.ssdp().create(P)) {
        toLogAndConsole(io, "Not enough memory for the sums of squared differences");
        return 0;
    }
    // One value per cell on and below the diagonal: P = 3 gives 6, in the order (0, 0), (1, 0),
    // (1, 1), (2, 0), (2, 1), (2, 2).
    SumsFile ssdp(SSDP_FILE, P * (P + 1) / 2, io);
    if (!ssdp.opened()) {
        return 0;
    }
    for (int i = 0; i < P; ++i) {
        for (int j = 0; j <= i; ++j) {
            double v = 0.0;
            if (!ssdp.next(v)) {
                return 0;
            }
            // The file's indices have j <= i, but the mapped ones may not: with order {0, 2, 1},
            // cell (2, 1) becomes (1, 2), so the matrix must accept either order. Writing through
            // the non-const ssdp() also marks the known sums as out of date, which makes the next
            // evaluation sum afresh.
            amova.ssdp()(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]) =
                static_cast<float>(v);
        }
    }
    return 1;
}

} // namespace grouping
