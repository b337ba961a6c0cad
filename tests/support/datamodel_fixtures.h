// Fixture builders of the genetic data model for tests: allele databases from
// lists of allele names, and haplotypes and phenotypes that point into them.
// Every builder returns values the test owns; haplotypes and phenotypes point
// at the alleles of the database they were built from, which must outlive them.
#pragma once

#include <utility>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/pheno.h"
#include "datamodel/profile.h"
#include "foundation/cstring.h"
#include "foundation/trimat.h"

// The allele names of each locus, locus 0 first.
using AlleleNames = std::vector<std::vector<const char*>>;
// The (name, frequency) pairs of each locus.
using AlleleFrequencies = std::vector<std::vector<std::pair<const char*, double>>>;

// A database whose loci hold the named alleles in the given order, each with
// frequency 0. With `with_blank` the blank allele "0" stands first at every
// locus, as the sample code puts it (the database's blank flag is left to
// the test).
inline TAlleleDB allele_db(const AlleleNames& loci, bool with_blank = false) {
    TAlleleDB db;
    for (int i = 0; i < static_cast<int>(loci.size()); ++i) {
        if (with_blank) {
            (void)db.InsertAllPos(i, my_string("0"), 0.0);
        }
        for (const char* name : loci[static_cast<size_t>(i)]) {
            (void)db.InsertAllPos(i, my_string(name), 0.0);
        }
    }
    return db;
}

// A database of the given loci, each allele inserted with its frequency (an
// allele named twice adds both frequencies).
inline TAlleleDB allele_db(const AlleleFrequencies& loci) {
    TAlleleDB db;
    for (int i = 0; i < static_cast<int>(loci.size()); ++i) {
        for (const auto& [name, f] : loci[static_cast<size_t>(i)]) {
            (void)db.InsertAllPos(i, my_string(name), f);
        }
    }
    return db;
}

// A haplotype of the alleles of the given names, one per locus of db in
// locus order (not owning them).
inline TPopHaplotype haplotype_of(const TAlleleDB& db, const std::vector<const char*>& names) {
    TPopHaplotype h;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        h.add_allele(db(i, my_string(names[static_cast<size_t>(i)])));
    }
    return h;
}

// A phenotype of the two pseudo-haplotypes named, with its name and count.
inline TPhenotype phenotype_of(const TAlleleDB& db, const std::vector<const char*>& first,
                               const std::vector<const char*>& second, const char* name = "ind",
                               double count = 1.0) {
    TPhenotype p(my_string(name), count);
    p.set_pseudo_hapl(haplotype_of(db, first), 0);
    p.set_pseudo_hapl(haplotype_of(db, second), 1);
    return p;
}

// A profile of the given data type, locus separator and missing-data
// character; every other field at its default.
inline ProfileSettings profile_of(TDataType type, char separator, char missing = '?') {
    ProfileSettings p;
    p.DataType = type;
    p.LocusSeparator = separator;
    p.MissingData = missing;
    return p;
}

// The elements of a triangular matrix's lower triangle with its diagonal,
// row after row.
inline std::vector<double> lower_triangle(const TriMat& m) {
    std::vector<double> out;
    for (int i = 0; i < m.dimension(); ++i) {
        for (int j = 0; j <= i; ++j) {
            out.push_back(m(i, j));
        }
    }
    return out;
}
