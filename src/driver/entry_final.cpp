// Entry of the varncore35_final engine program.
#include "driver/varncore35.h"

int main(int argc, char** argv) {
    return varncore_main(argc, argv, EngineBuild{"compfinished_final", false, "varncore35_final"});
}
