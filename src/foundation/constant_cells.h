// The cells that a matrix hands out by reference where it stores nothing: 0.0
// and 1.0 of the conventional-FST mode, and 0.0 for an index outside it. Each
// is set again before it is handed out, so a caller writing through such a
// reference never changes what later reads return.
#pragma once

struct ConstantCells {
    // 0.0 on the diagonal, 1.0 elsewhere.
    double& conventional_fst(int i, int j) const {
        if (i == j) {
            zero = 0.0;
            return zero;
        }
        one = 1.0;
        return one;
    }
    double& outside() const {
        zero = 0.0;
        return zero;
    }

    mutable double zero = 0.0;
    mutable double one = 1.0;
};
