// PopGenetics: the statistics layer shared by every sample. This build holds
// only its process-wide allele database over all samples; the statistics
// themselves are not built yet (see README).
#pragma once

#include "datamodel/alldb.h"

class PopGenetics {
  public:
    // The alleles of all samples of a run; emptied at the start of a run list.
    static TAlleleDB globalAllelicDB;
};
