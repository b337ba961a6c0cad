// DistMat: a symmetric matrix of distances between haplotypes with the labels
// of its rows. Reduced here to what the haplotype list reads of it: the number
// of haplotypes it relates, their labels (owned; absent when the matrix has
// none) and, through its TriMat base, the conventional-FST mode.
#pragma once

#include "foundation/cstring.h"
#include "foundation/trimat.h"

class DistMat : public TriMat {
  public:
    DistMat() = default;
    DistMat(const DistMat&) = delete;
    DistMat& operator=(const DistMat&) = delete;
    ~DistMat();

    // n haplotypes: a zero-filled matrix of dimension n and n empty labels.
    void initializeMatrixAndArrays(int const& n);
    // No labels, elements 0 (dimension kept), conventional-FST mode off.
    void reset();

    // The number of haplotypes that the matrix relates (its label count).
    int get_nb_labels() const { return nb_labels; }
    // The labels, one per row; null when the matrix has none.
    const my_string* get_labels() const { return labels; }
    // Sets label i (0 <= i < get_nb_labels()); ignored when there are none.
    void set_label(int i, const my_string& text);

  private:
    void release_labels();

    int nb_labels = 0;
    my_string* labels = nullptr; // owned: nb_labels labels, or null
};
