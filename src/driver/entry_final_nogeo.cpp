// Entry of the varncore35_final_nogeo engine program.
#include "driver/varncore35.h"

int main(int argc, char** argv) {
    return varncore_main(argc, argv,
                         EngineBuild{"compfinished_final_nogeo", false, "varncore35_final_nogeo"});
}
