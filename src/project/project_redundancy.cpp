// Haplotype definitions at distance zero from each other.
#include "project/project.h"

// Stand-in until the search for haplotype definitions at distance zero is
// built: no definition is merged, nothing is written, and the check of the
// scheduled tasks goes on as after a search that found nothing to merge.
int Project::eliminate_redond_haplodef() {
    return 1;
}
