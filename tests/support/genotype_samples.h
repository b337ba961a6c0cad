// Test support: a sample of diploid individuals typed at several loci, built
// from short text rows, with the allele database its phenotypes point into.
// A row is a count and one token "x/y" per locus (the two alleles of the
// individual at that locus, first and second gene copy), e.g. {3, "A/a B/B"}.
// Alleles are entered per locus in order of first appearance; a locus is
// flagged polymorphic when it shows two alleles or more.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "population/popbase.h"
#include "support/datamodel_fixtures.h"

struct GenotypeRow {
    double count;
    std::string loci; // "x/y" tokens separated by blanks
};

class GenotypeSample {
  public:
    // Unknown gametic phase unless `phase_known`; `blank_first` puts the
    // recessive allele "0" first at every locus (recessive data).
    explicit GenotypeSample(const std::vector<GenotypeRow>& rows, bool phase_known = false,
                            bool blank_first = false, char missing = '?') {
        std::vector<std::vector<std::string>> first;
        std::vector<std::vector<std::string>> second;
        int nb_loci = 0;
        for (const GenotypeRow& row : rows) {
            std::istringstream tokens(row.loci);
            std::string token;
            first.emplace_back();
            second.emplace_back();
            while (tokens >> token) {
                const size_t slash = token.find('/');
                first.back().push_back(token.substr(0, slash));
                second.back().push_back(token.substr(slash + 1));
            }
            nb_loci = static_cast<int>(first.back().size());
        }
        for (int l = 0; l < nb_loci; ++l) {
            if (blank_first) {
                (void)alleles.InsertAllPos(l, my_string("0"), 0.0);
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                (void)alleles.InsertAllPos(l, my_string(first[r][static_cast<size_t>(l)].c_str()),
                                           0.0);
                (void)alleles.InsertAllPos(l, my_string(second[r][static_cast<size_t>(l)].c_str()),
                                           0.0);
            }
        }
        ProfileSettings profile;
        profile.GenotypicData = 1;
        profile.GameticPhase = phase_known ? 1 : 0;
        profile.MissingData = missing;
        sample.sample_profile = profile;
        sample.sample_name = "North";
        sample.sample_alleles = &alleles;
        for (size_t r = 0; r < rows.size(); ++r) {
            std::vector<const char*> a;
            std::vector<const char*> b;
            for (int l = 0; l < nb_loci; ++l) {
                a.push_back(first[r][static_cast<size_t>(l)].c_str());
                b.push_back(second[r][static_cast<size_t>(l)].c_str());
            }
            const std::string name = "ind" + std::to_string(r + 1);
            sample.sample_genotypes.Add(
                new TPhenotype(phenotype_of(alleles, a, b, name.c_str(), rows[r].count)));
            sample.sample_size += 2.0 * rows[r].count;
        }
        for (int l = 0; l < nb_loci; ++l) {
            const int shown = (*alleles[l]).nb_alleles() - (blank_first ? 1 : 0);
            sample.polym_flags.push_back(shown > 1 ? 1 : 0);
        }
    }
    GenotypeSample(const GenotypeSample&) = delete;
    GenotypeSample& operator=(const GenotypeSample&) = delete;

    TAllele* allele(int locus, const char* name) const { return alleles(locus, my_string(name)); }

    TAlleleDB alleles;
    Population sample;
};
