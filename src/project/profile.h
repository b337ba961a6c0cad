// ProfileSettings: the [Profile] section of a project as a value type: title,
// announced numbers of samples and groups, data type, genotypic/phase/recessive
// flags, locus separator and missing-data character, and a link to the run's
// settings. It owns its locus labels; it is not a reader of the section.
#pragma once

#include "foundation/cstring.h"

class settings;

// The data type of a project, as the [Profile] section names it.
enum TDataType { DNA = 0, RFLP = 1, MICROSAT = 2, STANDARD = 3, FREQUENCY = 4 };

// Defaults of the profile fields (the values a fresh profile starts from).
inline constexpr TDataType _DataTypeDefault = STANDARD;
inline constexpr int _GenotypicDataDefault = 0;
inline constexpr int _GameticPhaseDefault = 1;
inline constexpr char _LocusSeparatorDefault = ' ';
inline constexpr int _LocusListingDefault = 0;
inline constexpr int _InterleaveDefault = 0;
inline constexpr char _MissingDataDefault = '?';
inline constexpr int _IndividualLevelDefault = 0;
inline constexpr int _NbLociDefault = 0;
inline constexpr int _FrequencyDefault = 0;

// Locus separator values: a blank stands for WHITESPACE, a tab for TAB and
// the NUL character for NONE; any other character separates loci itself.
inline constexpr char LOCUS_SEPARATOR_WHITESPACE = ' ';
inline constexpr char LOCUS_SEPARATOR_TAB = '\t';
inline constexpr char LOCUS_SEPARATOR_NONE = '\0';

class ProfileSettings {
  public:
    ProfileSettings();
    ProfileSettings(const ProfileSettings& other);
    ProfileSettings& operator=(const ProfileSettings& other);
    ~ProfileSettings();

    // Sets every field to its default, except ExtHaplFile; drops the labels.
    ProfileSettings* initialize();

    const my_string& title() const { return Title; }
    void set_title(const my_string& t) { Title = t; }
    int nb_samples() const { return NbSamples; }
    void set_nb_samples(int n) { NbSamples = n; }
    int nb_groups() const { return NbGroups; }
    void set_nb_groups(int n) { NbGroups = n; }
    TDataType data_type() const { return DataType; }
    void set_data_type(TDataType t) { DataType = t; }
    int genotypic_data() const { return GenotypicData; }
    void set_genotypic_data(int v) { GenotypicData = v; }
    int gametic_phase() const { return GameticPhase; }
    void set_gametic_phase(int v) { GameticPhase = v; }
    int recessive_data() const { return RecessiveData; }
    void set_recessive_data(int v) { RecessiveData = v; }
    char locus_separator() const { return LocusSeparator; }
    void set_locus_separator(char c) { LocusSeparator = c; }
    char missing_data() const { return MissingData; }
    void set_missing_data(char c) { MissingData = c; }
    int nb_loci() const { return NbLoci; }
    // Label of locus i (0-based); null when the profile has no labels.
    const my_string* locus_label(int i) const {
        return LociLabels != nullptr && i >= 0 && i < NbLoci ? &LociLabels[i] : nullptr;
    }
    // Replaces the labels by n copies of `labels` (n = 0 or null: none).
    void set_loci_labels(int n, const my_string* labels);
    settings* run_settings() const { return run_settings_ptr; }
    void set_run_settings(settings* s) { run_settings_ptr = s; }

    // The fields, named after the keywords of the section that set them.
    my_string Title;
    int NbSamples = 0;
    int NbGroups = 0;
    int GenotypicData = _GenotypicDataDefault;
    int GameticPhase = _GameticPhaseDefault;
    TDataType DataType = _DataTypeDefault;
    int LocusListing = _LocusListingDefault;
    int NbLoci = _NbLociDefault;
    my_string* LociLabels = nullptr; // owned: NbLoci labels, or null
    char LocusSeparator = _LocusSeparatorDefault;
    char MissingData = _MissingDataDefault;
    my_string DistMatLabel;
    my_string UsedHaplList;
    my_string ExtHaplFile;
    int Interleave = _InterleaveDefault;
    int IndividualLevel = _IndividualLevelDefault;
    int Frequency = _FrequencyDefault;
    int RecessiveData = 0;
    my_string RecessiveAllele;
    int GivenDistMat = 1;
    double EpsilonValue = 1e-7;
    double FrequencyThreshold = 1e-5;
    settings* run_settings_ptr = nullptr; // not owned: the settings of the current run

  private:
    void release_labels();
};
