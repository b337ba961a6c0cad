// The haplotypes a sample shares with another sample (or with itself) at
// distance zero, and the merging of the entries of one sample that point to
// the same haplotype definition.
#include <cassert>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kMergePlace = "PopGenetics::check_phaplodef_redond()";

const HaploDef& definition_of(const PHaploDef* entry) {
    assert(entry != nullptr && entry->definition() != nullptr &&
           "a sample's entry points to a definition of the haplotype list");
    return *entry->definition();
}

} // namespace

int Population::print_out_redondant(Population* other, std::fstream* out, DistMat const& d) {
    assert(other != nullptr && out != nullptr);
    const bool itself = other == this;
    const int n = haplo_entries.GetItemsInContainer();
    const int m = other->haplo_entries.GetItemsInContainer();
    bool header_written = false;
    for (int j = 0; j < n; ++j) {
        const HaploDef& mine = definition_of(haplo_entries[j]);
        for (int k = itself ? j + 1 : 0; k < m; ++k) {
            const HaploDef& theirs = definition_of(other->haplo_entries[k]);
            if (d(mine.matrix_index(), theirs.matrix_index()) != 0.0) {
                continue;
            }
            if (!header_written) {
                *out << "\n   Haplotypes shared between \"" << as_text(sample_name) << "\" and \""
                     << as_text(other->sample_name) << "\":\n"
                     << std::endl;
                header_written = true;
            }
            *out << "\t\t" << as_text(mine.name()) << " = " << as_text(theirs.name()) << "\n";
        }
    }
    return 1;
}

int Population::check_phaplodef_redond() {
    // The merged entries are made in full before the sample's list changes,
    // so that a failed allocation leaves the sample as it was.
    std::vector<std::unique_ptr<PHaploDef>> merged;
    // One entry per gene copy in a one-locus sample of individuals: the stop
    // is read among them as they are merged and as they are given back.
    StopReads stop(sample_profile.run_settings());
    try {
        merged.reserve(static_cast<std::size_t>(haplo_entries.GetItemsInContainer()));
        for (const PHaploDef* entry : haplo_entries) {
            // A stop leaves the entries as they are, and the run ends.
            if (stop.stopped()) {
                return 0;
            }
            PHaploDef* same = nullptr;
            for (const std::unique_ptr<PHaploDef>& m : merged) {
                if (m->definition() == entry->definition()) {
                    same = m.get();
                    break;
                }
            }
            if (same != nullptr) {
                same->set_count(same->count() + entry->count());
            } else {
                merged.push_back(std::make_unique<PHaploDef>(*entry));
            }
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kMergePlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    // A stop leaves the sample the entries not given back yet, and the run
    // ends.
    if (!haplo_entries.DestroyFromLastUnless([&stop] { return stop.stopped(); })) {
        return 0;
    }
    for (std::unique_ptr<PHaploDef>& m : merged) {
        (void)haplo_entries.Add(m.release());
    }
    return 1;
}
