#include "popgen/popgen.h"

TAlleleDB PopGenetics::globalAllelicDB(0);
