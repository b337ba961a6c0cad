#include "datatypes/driver_text.h"

#include <iomanip>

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
