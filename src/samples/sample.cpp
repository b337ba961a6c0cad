/*
 * Fills, searches, prints and empties the project's list of samples. A run's reading empties the
 * list, copies the profile and hands over to read_section; add_typed_sample then checks each
 * sample read against the gene-copy limit, gives it a free name and stores it as the class of the
 * data type. Emptying ends in clean(), which also resets the hit counts shared by genealogy nodes,
 * whether or not a stop interrupts the work.
 */
#include "samples/sample.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/stop_signals.h"
#include "foundation/tokenizer.h"
#include "population/sample_counts.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kPlace = "Samples::NewRead()";
// Renamings tried for one sample whose name is already taken.
constexpr int kMaxRenamings = 100;

} // namespace

std::unique_ptr<Population> typed_sample(TDataType type, const Population& read) {
    switch (type) {
    case DNA:
        return std::make_unique<PopulDNA>(read);
    case RFLP:
        return std::make_unique<PopulRFLP>(read);
    case MICROSAT:
        return std::make_unique<PopulMicrosat>(read);
    default:
        return std::make_unique<PopulStandard>(read);
    }
}

std::unique_ptr<PopGenetics> empty_typed_sample(TDataType type) {
    switch (type) {
    case DNA:
        return std::make_unique<PopulDNA>();
    case RFLP:
        return std::make_unique<PopulRFLP>();
    case MICROSAT:
        return std::make_unique<PopulMicrosat>();
    default:
        return std::make_unique<PopulStandard>();
    }
}

Samples::Samples() = default;

// The body runs before the members are destroyed, so clean() can still ask genealogy for its
// sample size.
Samples::~Samples() {
    clean();
}

void Samples::clean() {
    sample_list.Flush();
    if (genealogy.sample_size() != 0) {
        TNode::hits.Flush();
    }
}

bool Samples::clean_unless_stopped(const settings* run) {
    // One stop reader serves all the samples, rather than a new one for each.
    StopReads stop(run);
    for (Population* p : sample_list) {
        if (p != nullptr && !p->give_back_entries_unless_stopped(stop)) {
            return false;
        }
    }
    // Reached only when every sample has given back its entries, so deleting the samples
    // themselves is the short part left.
    clean();
    return true;
}

void Samples::clean_or_leave_to_the_process_end(const settings* run) {
    if (clean_unless_stopped(run)) {
        return;
    }
    // Release takes the samples out of the list first; otherwise the clean() below would delete
    // them and spend the time that the stop is meant to save.
    for (Population* p : sample_list.Release()) {
        keep_until_the_process_ends(p);
    }
    clean();
}

int Samples::find_by_name(const my_string& sample_name) const {
    for (int k = 0; k < sample_list.GetItemsInContainer(); ++k) {
        const Population* p = sample_list[k];
        if (p != nullptr && p->sample_name == sample_name) {
            return k;
        }
    }
    return NOT_FOUND_INDEX;
}

int Samples::NewReadSamples(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes,
                            int& line_no, my_string& current, SampleKeywordsSeen& seen) {
    clean();
    // Assigns the base part alone. It must precede the reading, because add_typed_sample picks the
    // sample class from the DataType copied here.
    ProfileSettings::operator=(profile);
    SectionReading how;
    how.haplotypes = &haplotypes;
    how.place = kPlace;
    return read_section(in, how, line_no, current, seen);
}

double Samples::gene_copies() const {
    double copies = 0.0;
    for (const Population* p : sample_list) {
        copies += p->sample_size;
    }
    return copies;
}

bool Samples::add_typed_sample(Population& read, const char* place) {
    // Weighed before the sample is renamed or added, so a refusal leaves the list unchanged; a
    // total of exactly MAX_GENE_COPIES is accepted.
    const double copies = read.sample_size + gene_copies();
    if (copies > MAX_GENE_COPIES) {
        engine_log() << "\tWith sample \"" << read.sample_name << "\" the samples count more than "
                     << whole_text(MAX_GENE_COPIES)
                     << " gene copies together, more than the engine holds. Aborting reading "
                        "project"
                     << std::endl;
        E.report(ERROR, place, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE, read.sample_name);
        return false;
    }
    // Suffixes accumulate: with "Bay" and "Bay0" taken, a second "Bay" becomes "Bay0", then
    // "Bay01", with one warning for each step.
    for (int k = 0; k < kMaxRenamings && find_by_name(read.sample_name) != NOT_FOUND_INDEX; ++k) {
        read.sample_name += std::to_string(k).c_str();
        E.report(WARNING, place,
                 MessageCode::TWO_SAMPLES_HAVE_THE_SAME_NAME_RENAMING_SECOND_SAMPLE);
    }
    // Copied after the renaming, so that the stored sample carries the final name; the list then
    // takes ownership.
    std::unique_ptr<Population> sample = typed_sample(DataType, read);
    (void)sample_list.Add(sample.release());
    return true;
}

std::ostream& operator<<(std::ostream& os, Samples& samples) {
    os << "\n\t[[Samples]]\n\n";
    for (const Population* sample : samples.sample_list) {
        os << *sample;
    }
    os << "\n\n";
    return os;
}
