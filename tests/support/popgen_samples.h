// Test support: a sample of the statistics layer (or of a sample class
// derived from it) built from allele texts. The fixture owns the allele database (alleles), the
// haplotype list (definitions) and the sample, declared in that order so that the sample goes first
// and the alleles last.
#pragma once

#include <vector>

#include "datamodel/hapldb.h"
#include "popgen/popgen.h"
#include "support/datamodel_fixtures.h"

template <class Sample> struct SampleFixtureOf {
    // A sample of the data type whose allele texts are split at `separator`
    // (one character per locus with LOCUS_SEPARATOR_NONE).
    SampleFixtureOf(TDataType type, char separator, char missing = '?') {
        sample.sample_profile = profile_of(type, separator, missing);
        sample.sample_alleles = &db;
    }
    SampleFixtureOf(const SampleFixtureOf&) = delete;
    SampleFixtureOf& operator=(const SampleFixtureOf&) = delete;

    // A definition of the list whose alleles are entered into the database,
    // so that definitions of equal alleles point at the same objects.
    HaploDef* define(const char* name, const char* text) {
        auto* def = new HaploDef(my_string(name));
        def->set_allele_text(my_string(text));
        def->build_haplovect(&db, sample.sample_profile.LocusSeparator, 0, 0.0);
        list.add(def);
        return def;
    }
    // An entry of `count` copies of the definition; the sample size grows.
    void add(HaploDef* def, int count) {
        sample.haplo_entries.Add(new PHaploDef(count, def));
        sample.sample_size += count;
        sample.nb_haplo_entries = sample.haplo_entries.GetItemsInContainer();
    }
    HaploDef* add(const char* name, const char* text, int count) {
        HaploDef* def = define(name, text);
        add(def, count);
        return def;
    }
    // `count` individuals with these two gene copies (one allele name per
    // locus each); the sample size grows by two copies per individual.
    void add_individual(const std::vector<const char*>& first,
                        const std::vector<const char*>& second, double count = 1.0) {
        for (const auto* copy : {&first, &second}) {
            for (int l = 0; l < static_cast<int>(copy->size()); ++l) {
                (void)db.InsertAllPos(l, my_string((*copy)[static_cast<size_t>(l)]), 0.0);
            }
        }
        sample.sample_genotypes.Add(new TPhenotype(phenotype_of(db, first, second, "ind", count)));
        sample.sample_size += 2 * count;
    }

    TAlleleDB db;
    Haplo_DB list;
    Sample sample;
};

using PopGeneticsFixture = SampleFixtureOf<PopGenetics>;
