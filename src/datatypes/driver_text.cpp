#include "datatypes/driver_text.h"

#include <cstddef>
#include <iomanip>

#include "popgen/popgen.h"
#include "runenv/references.h"
#include "runenv/xml.h"

std::ostream& operator<<(std::ostream& os, const Fixed& f) {
    set_fixed(os, f.precision);
    return os << std::setw(f.width) << f.value;
}

void set_fixed(std::ostream& os, int precision) {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(precision);
}

std::string driver_rule(int length) {
    return std::string(static_cast<std::size_t>(length), '=');
}

void write_section_heading(std::ostream& os, const char* title, int length,
                           const my_string& sample_name) {
    os << "\n"
       << driver_rule(length) << "\n"
       << title << as_text(sample_name) << ")\n"
       << driver_rule(length) << "\n\n";
}

void write_sample_heading(std::ostream& os, int length, const my_string& sample_name) {
    os << "\n"
       << driver_rule(length) << "\n"
       << "== Sample : \t" << as_text(sample_name) << "\n"
       << driver_rule(length) << "\n\n";
}

void cite_references(std::fstream& os, std::initializer_list<const char*> keys) {
    if (keys.size() == 1) {
        References(os, my_string(*keys.begin()));
        return;
    }
    std::size_t i = 0;
    for (const char* key : keys) {
        const int position = i == 0 ? 0 : (i + 1 == keys.size() ? 2 : 1);
        References(os, my_string(key), position);
        ++i;
    }
}

void show_progress(settings& run, const char* message) {
    run.set_message(message);
    run.print_message();
}

bool estimate_gametic_phases(PopGenetics& sample, settings& run) {
    if (run.GibbsInferGamPhase != 0) {
        (void)sample.comp_gam_phase_Gibbs(run);
        if (run.is_stop() != 0) {
            return false;
        }
    }
    if (run.ComputeAllHaplotypesEM != 0 || run.ComputeAllAllelesEM != 0) {
        sample.comp_gam_phase_EM(run);
        if (run.is_stop() != 0) {
            return false;
        }
    }
    return true;
}
