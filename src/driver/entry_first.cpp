// Entry of the varncore35_first engine program.
#include "driver/varncore35.h"

int main(int argc, char** argv) {
    return varncore_main(argc, argv, EngineBuild{"compfinished", true, "varncore35_first"});
}
