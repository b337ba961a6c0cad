#include "datamodel/dmat.h"

#include <new>

#include "runenv/errors.h"

DistMat::~DistMat() {
    release_labels();
}

void DistMat::release_labels() {
    delete[] labels;
    labels = nullptr;
}

void DistMat::initializeMatrixAndArrays(int const& n) {
    release_labels();
    nb_labels = n > 0 ? n : 0;
    create(nb_labels);
    if (nb_labels == 0) {
        return;
    }
    labels = new (std::nothrow) my_string[nb_labels];
    if (labels == nullptr) {
        nb_labels = 0;
        E.report(MEMORY, "DistMat::initializeMatrixAndArrays()", MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void DistMat::reset() {
    nb_labels = 0;
    release_labels();
    initialize();
    set_conventional_fst(0);
}

void DistMat::set_label(int i, const my_string& text) {
    if (labels != nullptr && i >= 0 && i < nb_labels) {
        labels[i] = text;
    }
}
