// ProfileSettings: the [Profile] section of a project as a value type: title,
// announced numbers of samples and groups, data type, genotypic/phase/recessive
// flags, locus separator and missing-data character, thresholds, and a link to
// the run's settings. It owns its locus labels, never the settings. It writes
// the section and reads its keyword form; the line-by-line reader is the project's.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/datatype.h"
#include "foundation/errors.h"
#include "foundation/limits.h"

class settings;

class ProfileSettings {
  public:
    ProfileSettings();
    // Copies are member-wise: every field, the locus labels, the reference to
    // the run settings and the path resolver.
    ProfileSettings(const ProfileSettings& other) = default;
    ProfileSettings& operator=(const ProfileSettings& other) = default;
    ~ProfileSettings() = default;

    // Sets every field to its default, except ExtHaplFile; drops the labels.
    ProfileSettings* initialize();

    // The keyword form of the section: moves past "[Profile]" and reads
    // "identifier=value" items up to the next section or the end. 1 when the
    // section was read, 0 after an ERROR 98 (or 102 when there is no header).
    [[nodiscard]] int get_profile_settings(std::istream& is);
    // Reads the value of one lower-case identifier from a stream standing
    // after its '='. 1 when reading may go on, 0 after a report.
    [[nodiscard]] int read_profile_id_content(std::istream& is, my_string id);

    // The readers of single keywords (1: reading may go on, 0: it may not).
    [[nodiscard]] int read_GenotypicData(std::istream& is);
    [[nodiscard]] int read_DataType(std::istream& is);
    [[nodiscard]] int read_LociLabels(std::istream& is);
    [[nodiscard]] int read_UsedHaplList(std::istream& is);
    [[nodiscard]] int read_MissingData(std::istream& is);
    [[nodiscard]] int read_LocusListing(std::istream& is);
    [[nodiscard]] int read_NbLoci(std::istream& is);
    [[nodiscard]] int read_LocusSeparator(std::istream& is);
    [[nodiscard]] int read_IndividualLevel(std::istream& is);
    [[nodiscard]] int read_Interleave(std::istream& is);
    [[nodiscard]] int read_Frequency(std::istream& is);
    [[nodiscard]] int read_GameticPhase(std::istream& is);
    [[nodiscard]] int read_RecessiveData(std::istream& is);
    [[nodiscard]] int read_RecessiveAllele(std::istream& is);
    [[nodiscard]] int read_freq_threshold(std::istream& is);
    [[nodiscard]] int read_eps_val(std::istream& is);

    // Writes the [Profile] section as generated project files carry it, up
    // to the "[Data]" line. Leaves the stream in fixed notation.
    friend std::ostream& operator<<(std::ostream& os, ProfileSettings& p);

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
        return i >= 0 && i < static_cast<int>(LociLabels.size())
                   ? &LociLabels[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    // Replaces the labels by n copies of `labels` (n = 0 or null: none).
    void set_loci_labels(int n, const my_string* labels);
    settings* run_settings() const { return run_settings_ptr; }
    void set_run_settings(settings* s) { run_settings_ptr = s; }
    // Where the external files the project names are read from; copied with
    // the profile, as the run-settings reference is. Empty: names are taken
    // as given.
    const PathResolver& path_resolver() const { return resolve_path; }
    void set_path_resolver(PathResolver r) { resolve_path = std::move(r); }
    // The path an external file named `name` is read from: through the
    // resolver, or the name as given when the profile has none.
    my_string external_file_path(const my_string& name) const {
        return resolve_path ? resolve_path(name) : name;
    }
    // The path of an external file named in the keyword form of a project
    // (build_ext_name of its section readers), by the rule of the project
    // reader: a name beginning with '/' is opened as given (unless it names a
    // folder or a device, which is read as no file); any other through
    // the resolver (the project's folder, or the cleaned copies of a run), a
    // relative name with folders in it included. A profile without a link to
    // the run's settings says so in the log and gives the name as given.
    my_string keyword_form_file_path(const my_string& name) const;
    // The file whose text a reader of the keyword form reads for the
    // external file named `name`, found at `path` (keyword_form_file_path,
    // by which the reader names it): the copy that the copy resolver gives
    // for the name, where it gives one, else `path`. A translation reads so
    // the cleaned copies that a run reads (set_copy_resolver); copied with
    // the profile, as the path resolver is.
    my_string external_text_path(const my_string& name, const my_string& path) const {
        const my_string copy = resolve_copy ? resolve_copy(name) : my_string();
        return copy.is_null() ? path : copy;
    }
    void set_copy_resolver(PathResolver r) { resolve_copy = std::move(r); }

    // The fields, named after the keywords of the section that set them.
    my_string Title;
    int NbSamples = 0;
    int NbGroups = 0;
    int GenotypicData = _GenotypicDataDefault;
    int GameticPhase = _GameticPhaseDefault;
    TDataType DataType = _DataTypeDefault;
    int LocusListing = _LocusListingDefault;
    int NbLoci = _NbLociDefault;
    std::vector<my_string> LociLabels; // NbLoci labels, or empty when there are none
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
    double EpsilonValue = _EpsilonValueDefault;
    double FrequencyThreshold = _FrequencyThresholdDefault;
    settings* run_settings_ptr = nullptr; // not owned: the settings of the current run
    PathResolver resolve_path;            // see set_path_resolver
    PathResolver resolve_copy;            // see external_text_path

  private:
    // The title and the announced counts of samples and groups (reported
    // from read_profile_id_content, whose part they are).
    [[nodiscard]] int read_title(std::istream& is);
    [[nodiscard]] int read_nb_samples(std::istream& is);
    [[nodiscard]] int read_nb_groups(std::istream& is);
    [[nodiscard]] int read_count(std::istream& is, int& target, int low, int high,
                                 MessageCode missing, MessageCode invalid);
    // The rule of the 0/1 flags (GenotypicData, IndividualLevel, Interleave,
    // GameticPhase); see the source.
    [[nodiscard]] int read_flag(std::istream& is, int& target, int fallback, const char* place,
                                ErrorType missing_kind, MessageCode missing,
                                bool reset_when_missing, MessageCode invalid);
    [[nodiscard]] int read_fraction(std::istream& is, double& target, double low, double fallback,
                                    const char* place, MessageCode invalid);
    void release_labels();
    // Sets NbLoci; labels of another count are dropped, so that the labels
    // never number other than NbLoci.
    void set_nb_loci_keeping_labels_consistent(int n);
};
