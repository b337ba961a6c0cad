#include "datamodel/dmat.h"

#include <new>

#include "runenv/errors.h"

void DistMat::initializeMatrixAndArrays(int const& n) {
    std::vector<my_string>().swap(labels);
    const int count = n > 0 ? n : 0;
    create(count);
    try {
        labels.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "DistMat::initializeMatrixAndArrays()", MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void DistMat::reset() {
    std::vector<my_string>().swap(labels);
    initialize();
    set_conventional_fst(0);
}

void DistMat::set_label(int i, const my_string& text) {
    if (i >= 0 && i < get_nb_labels()) {
        labels[static_cast<std::size_t>(i)] = text;
    }
}
