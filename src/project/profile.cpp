/*
 * Keeps a project's profile as a value that can be reset, copied and destroyed. Both constructors
 * pass through initialize(), and the copy constructor then leaves the copying of the fields to the
 * assignment operator. The label array is the one thing owned through a raw pointer, so it is
 * freed before a reset, a new set of labels or an assignment replaces it. The link to the run
 * settings is copied as a bare pointer, so copies share one settings object.
 */
#include "project/profile.h"

#include <new>

#include "runenv/errors.h"
#include "runenv/glbobj.h"

ProfileSettings::ProfileSettings() {
    initialize();
}

ProfileSettings::ProfileSettings(const ProfileSettings& other) {
    initialize();
    *this = other;
}

ProfileSettings::~ProfileSettings() {
    release_labels();
}

void ProfileSettings::release_labels() {
    delete[] LociLabels;
    LociLabels = nullptr;
}

// Also nulls run_settings_ptr, so the owner must set that link again afterwards. LociLabels must
// be null or an owned array on entry, which its member initializer ensures for the constructors.
ProfileSettings* ProfileSettings::initialize() {
    Title = "";
    NbSamples = 0;
    NbGroups = 0;
    GenotypicData = _GenotypicDataDefault;
    GameticPhase = _GameticPhaseDefault;
    DataType = _DataTypeDefault;
    LocusListing = _LocusListingDefault;
    release_labels();
    NbLoci = 0;
    LocusSeparator = _LocusSeparatorDefault;
    MissingData = _MissingDataDefault;
    DistMatLabel = "";
    UsedHaplList = UsedHaplListDefault;
    Interleave = _InterleaveDefault;
    IndividualLevel = _IndividualLevelDefault;
    Frequency = _FrequencyDefault;
    RecessiveData = 0;
    RecessiveAllele = RecessiveAlleleDefault;
    GivenDistMat = 1;
    EpsilonValue = 1e-7;
    FrequencyThreshold = 1e-5;
    run_settings_ptr = nullptr;
    return this;
}

void ProfileSettings::set_loci_labels(int n, const my_string* labels) {
    release_labels();
    // The count is kept even without labels: n = 3 with null labels leaves NbLoci at 3 while
    // locus_label() returns null. A negative n counts as 0.
    NbLoci = n > 0 ? n : 0;
    if (NbLoci == 0 || labels == nullptr) {
        return;
    }
    LociLabels = new (std::nothrow) my_string[NbLoci];
    if (LociLabels == nullptr) {
        E.error(MEMORY, "ProfileSettings::set_loci_labels()", 0);
        return;
    }
    for (int i = 0; i < NbLoci; ++i) {
        LociLabels[i] = labels[i];
    }
}

ProfileSettings& ProfileSettings::operator=(const ProfileSettings& other) {
    // Without this test, release_labels() below would free the very labels that are to be copied.
    if (this == &other) {
        return *this;
    }
    Title = other.Title;
    NbSamples = other.NbSamples;
    NbGroups = other.NbGroups;
    GenotypicData = other.GenotypicData;
    GameticPhase = other.GameticPhase;
    DataType = other.DataType;
    LocusListing = other.LocusListing;
    LocusSeparator = other.LocusSeparator;
    MissingData = other.MissingData;
    DistMatLabel = other.DistMatLabel;
    UsedHaplList = other.UsedHaplList;
    ExtHaplFile = other.ExtHaplFile;
    Interleave = other.Interleave;
    IndividualLevel = other.IndividualLevel;
    Frequency = other.Frequency;
    RecessiveData = other.RecessiveData;
    RecessiveAllele = other.RecessiveAllele;
    GivenDistMat = other.GivenDistMat;
    EpsilonValue = other.EpsilonValue;
    FrequencyThreshold = other.FrequencyThreshold;
    run_settings_ptr = other.run_settings_ptr;
    release_labels();
    NbLoci = other.NbLoci;
    if (NbLoci != 0 && other.LociLabels != nullptr) {
        LociLabels = new (std::nothrow) my_string[NbLoci];
        if (LociLabels == nullptr) {
            E.error(MEMORY, "ProfileSettings::operator=()", 0);
            return *this;
        }
        for (int i = 0; i < NbLoci; ++i) {
            LociLabels[i] = other.LociLabels[i];
        }
    }
    return *this;
}
