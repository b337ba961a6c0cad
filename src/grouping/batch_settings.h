// The batch settings file of the grouping driver: one "KEY value" line per
// parameter. Every blank and tab of a line is removed; a line then sets the
// key it begins with and the rest of the line is the value. Lines that begin
// with no key (comments among them) are ignored; a key given twice keeps its
// last value. An integer value is a whole number (a sign and digits, up to a
// "#" comment), a real value begins with a number; any other value is
// refused. After the file, the checks of parameterRefusal decide whether the
// run can go on.
#pragma once

#include "grouping/driver_logs.h"
#include "grouping/run_parameters.h"

namespace grouping {

// Reads and checks the batch settings file. 1 when the parameters are
// usable; 0 after its refusal was written to the long log and the console
// (the rule line, then the message). A file that cannot be opened yields no
// lines; one that is no regular file (a pipe, a device) is refused without
// being opened.
[[nodiscard]] int readBatchSettingsFile(const char* path, RunParameters& params, DriverStreams& io);

} // namespace grouping
