#include "translate/imp_exp.h"

#include <ostream>

#include "runenv/errors.h"

namespace {
void say_not_built(const char* what, const char* name) {
    engine_log() << "\t" << what << " " << name
                 << ": translation between data formats is not built yet, nothing was translated"
                 << std::endl;
}
} // namespace

int imp_exp::import_data(int, const char* input, const char*, std::ofstream*) {
    say_not_built("Reading", input);
    return 0;
}

int imp_exp::export_data(int, const char*, const char* output, std::ofstream*) {
    say_not_built("Writing", output);
    return 0;
}
