// DistMat: a symmetric matrix of distances between haplotypes with the labels
// of its rows. Reduced here to what the haplotype list reads of it: the number
// of haplotypes it relates, their labels (a std::vector; absent when the
// matrix has none) and, through its TriMat base, the conventional-FST mode.
#pragma once

#include <vector>

#include "foundation/cstring.h"
#include "foundation/trimat.h"

class DistMat : public TriMat {
  public:
    DistMat() = default;
    DistMat(const DistMat&) = delete;
    DistMat& operator=(const DistMat&) = delete;
    ~DistMat() = default;

    // n haplotypes: a zero-filled matrix of dimension n and n empty labels.
    void initializeMatrixAndArrays(int const& n);
    // No labels, elements 0 (dimension kept), conventional-FST mode off.
    void reset();

    // The number of haplotypes that the matrix relates (its label count).
    int get_nb_labels() const { return static_cast<int>(labels.size()); }
    // The labels, one per row; null when the matrix has none.
    const my_string* get_labels() const { return labels.empty() ? nullptr : labels.data(); }
    // Sets label i (0 <= i < get_nb_labels()); ignored when there are none.
    void set_label(int i, const my_string& text);

  private:
    std::vector<my_string> labels; // one per row; empty when the matrix has none
};
