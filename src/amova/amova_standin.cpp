// The stand-in of the AMOVA: a call record and nothing more (see the header).
#include "amova/amova_standin.h"

namespace {

AmovaCallRecord record;
int constructions_left = -1;

} // namespace

void limit_amova_allocations(int remaining) {
    constructions_left = remaining;
}

const AmovaCallRecord& amova_call_record() {
    return record;
}

void reset_amova_call_record() {
    record = AmovaCallRecord{};
}

Amova::Amova(settings& /*run*/, Structure* /*groups*/, Samples* /*all_samples*/,
             DistMat* /*distances*/, Haplo_DB* /*haplotypes*/, TAlleleDB* /*alleles*/,
             Mantel* /*mantel_data*/, int print, int one_locus, amova_results* /*record*/) {
    ++record.calls;
    record.print = print;
    record.one_locus = one_locus;
    if (constructions_left == 0) {
        throw AmovaFatalError();
    }
    if (constructions_left > 0) {
        --constructions_left;
    }
}
