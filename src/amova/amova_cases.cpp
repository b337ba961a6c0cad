// The pairwise population distances. A stand-in until it is built: it
// computes no distance, names itself in the log ("<name>: not built yet")
// and returns 0, so that the pairwise part of an AMOVA can run on real
// projects. It already ends as the finished routine does: with the Mantel
// test scheduled, the test receives the samples' FST matrix, here all zeros
// since no pairwise FST was computed.
#include <ostream>
#include <vector>

#include "amova/amova.h"
#include "differentiation/mantel.h"
#include "runenv/errors.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

int not_built_yet(const char* name) {
    engine_log() << name << ": not built yet" << std::endl;
    return 0;
}

} // namespace

int Amova::CalcPairDist() {
    const int result = not_built_yet("Amova::CalcPairDist");
    settings& s = *run_settings;
    // Recessive data of unknown phase give no pairwise FST and no Mantel test.
    const bool recessive =
        samples->GenotypicData != 0 && samples->GameticPhase == 0 && s.RecessiveAllelesEM != 0;
    if (s.has_task(TASK_MANTEL) && !recessive && mantel != nullptr && s.ofs() != nullptr) {
        const int n = samples->NbPopulations();
        std::vector<my_string> names;
        names.reserve(static_cast<std::size_t>(n));
        for (const Population* p : samples->sample_list) {
            names.push_back(p->pop_name());
        }
        const bool pooled = n > 0 && samples->sample_list[0]->is_group;
        TriMat pair_fst(n);
        *s.ofs() << "\n";
        (void)mantel->do_mantel_test(pair_fst, names, pooled, *s.ofs(), s, s.NumPermMantel);
    }
    return result;
}
