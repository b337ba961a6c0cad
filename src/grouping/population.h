// The populations of the grouping driver, as the geographic file gives them.
// TPopulation holds one population's name, its scaled and unscaled position,
// its group, its neighbour list and, once the engine has run, its gene copies
// and within-population sum of squared differences. Sample is the population
// set, owning its populations; a population's index in it (the order of the
// geographic file) is the index the distance sums use. TPopAndSeg is one
// neighbour entry, owned by its population, pointing at records it does not own.
#pragma once

#include "grouping/driver_string.h"
#include "grouping/driver_vectors.h"

namespace grouping {

class TGroup;
class TPopulation;
class TSegment; // an edge of the Voronoi adjacency, shared by two neighbours

struct TPopAndSeg {
    TSegment* segment = nullptr;       // not owned: the adjacency's segment
    TPopulation* population = nullptr; // not owned: the neighbour across it
};

class TPopulation {
  public:
    // A population in no group, at the given position; `number` is its
    // 0-based position among the populations read.
    TPopulation(const my_string& name, double x, double y, int number);
    TPopulation(const TPopulation&) = delete;
    TPopulation& operator=(const TPopulation&) = delete;

    // Sets the position; the former position becomes the unscaled pair. The
    // reader sets the coordinates read and the scaling sets the scaled ones,
    // so the unscaled pair ends up holding the values of the file.
    void set_position(double x, double y);
    double x() const { return x_; }
    double y() const { return y_; }
    double unscaled_x() const { return unscaled_x_; }
    double unscaled_y() const { return unscaled_y_; }

    const my_string& name() const { return name_; }
    int number() const { return number_; }

    int group_index() const { return group_index_; }
    TGroup* group() const { return group_; }
    void set_group(TGroup* group, int index) {
        group_ = group;
        group_index_ = index;
    }
    void leave_group() { set_group(nullptr, -1); }

    int gene_copies() const { return gene_copies_; }
    void set_gene_copies(int n) { gene_copies_ = n; }
    double ssdwp() const { return ssdwp_; }
    void set_ssdwp(double v) { ssdwp_ = v; }

    int nb_neighbours() const { return nb_neighbours_; }
    void set_nb_neighbours(int n) { nb_neighbours_ = n; }
    MY_TIArrayAsVector<TPopAndSeg>& neighbours() { return ArrayPopAndSegs; }

  private:
    double x_ = 0.0; // current position: the scaled one once the scaling ran
    double y_ = 0.0;
    double unscaled_x_ = 0.0;
    double unscaled_y_ = 0.0;
    int group_index_ = -1;
    TGroup* group_ = nullptr; // not owned: a group of the analysis object
    my_string name_;          // as the geographic file gives it, quotes included
    int nb_neighbours_ = 0;
    MY_TIArrayAsVector<TPopAndSeg> ArrayPopAndSegs{10, 10}; // owned entries
    int number_;
    int gene_copies_ = 0;
    double ssdwp_ = 0.0;
};

class Sample {
  public:
    Sample() = default;
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // Appends a population and takes ownership of it; returns the new count.
    int add(TPopulation* population) { return ArrayPops.Add(population); }
    int size() const { return ArrayPops.GetItemsInContainer(); }
    TPopulation& operator[](int i);
    const TPopulation& operator[](int i) const;

  private:
    MY_TIArrayAsVector<TPopulation> ArrayPops{10, 10}; // owned populations
};

} // namespace grouping
