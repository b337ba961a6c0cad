// The null-distribution files of the AMOVA tests: one file per tested
// component beside the result document, holding the permuted values in
// ascending order, or, for the test among groups that permutes whole
// populations, each value with the grouping that produced it.
#include "amova/amova_nullfiles.h"

#include <algorithm>
#include <fstream>
#include <ios>
#include <new>
#include <string>

#include "amova/amova.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "samples/struct.h"

namespace {

constexpr const char* kWritePlace = "Amova::write_null_distribution()";

// The components' letters and the warnings for a missing file name.
constexpr char kComponents[4] = {'a', 'b', 'c', 'd'};
constexpr MessageCode kMissingFile[4] = {MessageCode::MISSING_FILE_VAR_A_NULL_DISTRIBUTION,
                                         MessageCode::MISSING_FILE_VAR_B_NULL_DISTRIBUTION,
                                         MessageCode::MISSING_FILE_VAR_C_NULL_DISTRIBUTION,
                                         MessageCode::MISSING_FILE_VAR_D_NULL_DISTRIBUTION};

// The number format of the value lines, left set on the stream.
void set_null_number_format(std::ostream& out) {
    out.precision(10);
    out.setf(std::ios::fixed | std::ios::right | std::ios::showpos);
    out.width(13);
    out.fill('0');
}

} // namespace

void print_VXL_DOUBLE(double const& x, std::ostream& out) {
    set_null_number_format(out);
    out << x << std::endl;
}

FloatsAndPops::FloatsAndPops(double const& x, int n, Population* const* list) : value(x), count(n) {
    try {
        pop_numbers.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "FloatsAndPops::FloatsAndPops()", MessageCode::NOT_ENOUGH_MEMORY);
    }
    for (int i = 0; i < n; ++i) {
        pop_numbers[static_cast<std::size_t>(i)] = list[i]->sample_index;
    }
}

void Amova::print_p(FloatsAndPops& e, std::ostream& out) const {
    int i = 0;
    out << "[";
    const int nb_groups = structure->nb_groups;
    for (int g = 0; g < nb_groups; ++g) {
        const int size = structure->group_sizes[static_cast<std::size_t>(g)];
        for (int k = 0; k < size; ++k) {
            if (k > 0) {
                out << ",";
            }
            if (i < e.count) {
                out << e.pop_numbers[static_cast<std::size_t>(i)] + 1;
            }
            ++i;
        }
        if (g != nb_groups - 1) {
            out << "],[";
        }
    }
    out << "]\t\t";
    set_null_number_format(out);
    out << e.value;
    out.unsetf(std::ios::showpos);
    out << std::endl;
}

void Amova::print_popvect(std::ostream& out) const {
    // Numbered as the grouping lines number them: by AMOVA number, whatever
    // order a population permutation left in pops.
    std::vector<const Population*> by_number(pops.size(), nullptr);
    for (const Population* p : pops) {
        const auto a = static_cast<std::size_t>(p->sample_index);
        if (a < by_number.size()) {
            by_number[a] = p;
        }
    }
    out << "\nList of populations:\n" << std::endl;
    for (std::size_t i = 0; i < by_number.size(); ++i) {
        out << "   " << i + 1 << " : ";
        if (by_number[i] != nullptr) {
            out << by_number[i]->sample_name;
        }
        out << "\n";
    }
    out << "\n\n";
}

int Amova::write_null_distribution(int which, const double* values, int count,
                                   MY_TIArrayAsVector<FloatsAndPops>* groupings, long elapsed_ms) {
    const my_string& name = run_settings->get_null_distrib_file(which);
    if (name.length() == 0) {
        E.report(WARNING, kWritePlace, kMissingFile[which]);
        return 0;
    }
    std::ofstream out;
    // A side file of the run: a link there is replaced.
    const bool opened = run_settings->open_side_file(out, name);
    if (opened) {
        out << "File creation time    " << date_text << "\n";
        out << std::string(47, '=') << "\n\n";
        out << "Number of permutations : " << num_permutations << "\n";
        out << "Time for computation   : " << elapsed_ms << " ms\n\n";
        out << "Results : V" << kComponents[which] << "\n"
            << "============\n"
            << std::endl;
        if (which == 0) {
            print_popvect(out);
        }
        if (groupings != nullptr) {
            groupings->quickSortArray();
            for (FloatsAndPops* entry : *groupings) {
                print_p(*entry, out);
            }
        } else {
            std::vector<double> sorted(values, values + (count > 0 ? count : 0));
            std::sort(sorted.begin(), sorted.end());
            for (const double x : sorted) {
                print_VXL_DOUBLE(x, out);
            }
        }
        out.close();
    }
    const bool written = opened && !out.fail();
    if (!written) {
        E.report(ERROR, kWritePlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("unable to write the null-distribution file ") + name);
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms << " ms)";
    if (written) {
        engine_log() << "\tResults in file : \"" << name << "\"";
    }
    engine_log() << std::endl;
    return written ? 1 : 0;
}
