/*
 * Builds two modifiable global strings during static initialization, so constructors of globals
 * elsewhere cannot rely on them.
 */
#include "foundation/datatype.h"

my_string UsedHaplListDefault("NONE");
my_string RecessiveAlleleDefault("null");
