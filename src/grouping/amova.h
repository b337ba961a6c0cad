// TAmova: the distance sums that the first engine run hands to the grouping
// driver (the matrix of sums of squared differences between and within
// populations, in single precision, and the total within-individual sum) and
// the analysis of molecular variance that scores a grouping by F_CT from
// them, with three levels or, when the individual level is included, four.
// It owns the matrix and the working lists of one evaluation, which are sized
// once and reused; it never owns or changes the populations.
//
// An annealing step moves one population between two groups, so most of an
// evaluation is already known: the total sum of the matrix does not depend on
// the grouping and is summed once, and the sum within a group is kept with
// the group's member list and summed again only when the list has changed.
// When every element of the matrix is a multiple of a common unit and the
// whole matrix sums to less than 2^50 units, every sum of elements is exact
// whatever the order of its additions; the sum of a changed group is then
// updated from the members that left and came. Either way an evaluation
// gives, to the last bit, the value that summing everything afresh gives.
#pragma once

#include <vector>

#include "grouping/driver_trimat.h"
#include "grouping/population.h"

namespace grouping {

class TFrontier;

class TAmova {
  public:
    TAmova() = default;
    TAmova(const TAmova&) = delete;
    TAmova& operator=(const TAmova&) = delete;

    // The number of populations P and of groups K, given before the sums are read.
    void set_dimensions(int populations, int groups);
    int populations() const { return P_; }
    int groups() const { return K_; }

    // Lower-triangular with diagonal, P by P, indexed by population index:
    // (i, i) is population i's within-population sum, (i, j) the sum between
    // the gene copies of populations i and j.
    // The non-const access lets the matrix change: what is known of its
    // sums is then forgotten.
    TriMat& ssdp() {
        sums_known_ = false;
        return SSDP_;
    }
    const TriMat& ssdp() const { return SSDP_; }

    // The total within-individual sum, meaningful with the individual level only.
    double ssdwi() const { return SSDWI_; }
    void set_ssdwi(double v) { SSDWI_ = v; }

    // The sum of the SSDP entries on and below the diagonal, as last computed.
    double total_ssd() const { return TotalSSD_; }

    // Whether every sum of the matrix is exact in any order of its
    // additions (found at the first evaluation after the matrix changed).
    bool sums_exact() const { return exact_sums_; }

    // Takes the grouping held in the populations' group indices as the one
    // to evaluate: members of each group in population order, gene copies
    // and within-population sums. Every population must lie in one of the K
    // groups and no group may be empty; anything else is a bug of the caller.
    // Returns N, the total number of gene copies.
    double take_grouping(const Sample& populations);

  private:
    friend void computeTotalSSD(TAmova& amova);
    friend struct AmovaEvaluation;

    // The total, the exactness of sums and the forgetting of every group's
    // sum, once after the matrix changed.
    void know_sums();
    // S_g of the grouping last taken: the sum of T(i, j) over the pairs
    // i <= j of members of group g.
    double group_sum(int g);
    // The sum of T(i, j) over the pairs i <= j of the listed populations,
    // member by member in list order.
    double pair_sum(const int* first, const int* last) const;

    int P_ = 0;
    int K_ = 0;
    TriMat SSDP_;
    double SSDWI_ = 0.0;
    double TotalSSD_ = 0.0;

    // The grouping of one evaluation, rebuilt in place every time: the members
    // of group g are members_[first_[g]] to members_[first_[g + 1] - 1].
    std::vector<int> members_;
    std::vector<int> first_;
    std::vector<double> copies_; // n_i by population index
    std::vector<double> ssdwp_;  // SSDWP_i by population index
    // Per group g: N_g and Q_g, the sum of its members' n_i squared.
    std::vector<double> group_copies_;
    std::vector<double> group_squares_;

    // What is kept between evaluations: whether the total and the exactness
    // below are those of the matrix as it stands, whether its sums are exact
    // in any order, and per group the member list whose sum S_g is known.
    bool sums_known_ = false;
    bool exact_sums_ = false;
    std::vector<std::vector<int>> known_members_;
    std::vector<double> known_sum_;
    // Work lists of an update: the members that stayed, left and came.
    std::vector<int> stayed_;
    std::vector<int> left_;
    std::vector<int> came_;
};

// F_CT of the grouping held in the populations' group indices, with four
// levels when the analysis object's individual level is set and three
// otherwise. A result that is not a finite number (a degree of freedom of 0)
// is 0, so that every result can be compared with another.
double computeFCT(TFrontier& frontier);

// F_CT of the grouping last taken, for K groups, P populations, N gene
// copies and, with the individual level, M individuals.
double computeFCTThreeLevels(TAmova& amova, int K, int P, int N);
double computeFCTWithIndividuals(TAmova& amova, int K, int P, int N, int M);

// Sets the total sum of squared differences from the SSDP matrix.
void computeTotalSSD(TAmova& amova);

} // namespace grouping
