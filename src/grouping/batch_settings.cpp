#include "grouping/batch_settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "grouping/driver_files.h"

namespace grouping {

namespace {

enum class ValueKind { Text, Integer, Real };

// One row per key: its text, how its value is converted and where it goes.
struct BatchKey {
    const char* key;
    ValueKind kind;
    my_string RunParameters::*text;
    int RunParameters::*integer;
    float RunParameters::*real;
};

constexpr BatchKey text_key(const char* k, my_string RunParameters::*m) {
    return {k, ValueKind::Text, m, nullptr, nullptr};
}
constexpr BatchKey integer_key(const char* k, int RunParameters::*m) {
    return {k, ValueKind::Integer, nullptr, m, nullptr};
}
constexpr BatchKey real_key(const char* k, float RunParameters::*m) {
    return {k, ValueKind::Real, nullptr, nullptr, m};
}

const BatchKey BATCH_KEYS[] = {
    text_key("FILE_NAME", &RunParameters::FILE_NAME),
    integer_key("DATATYPE", &RunParameters::DATATYPE),
    integer_key("DISTMETAMOVA", &RunParameters::DISTMETAMOVA),
    real_key("GAMMAVALUE", &RunParameters::GAMMAVALUE),
    real_key("MISSING_LEVEL", &RunParameters::MISSING_LEVEL),
    real_key("TRANSITION_WEIGHT", &RunParameters::TRANSITION_WEIGHT),
    real_key("TRANSVERSION_WEIGHT", &RunParameters::TRANSVERSION_WEIGHT),
    real_key("DELETION_WEIGHT", &RunParameters::DELETION_WEIGHT),
    integer_key("NUM_GROUPS", &RunParameters::NUM_GROUPS),
    integer_key("NUM_INIT_CONDS", &RunParameters::NUM_INIT_CONDS),
    integer_key("NO_GEO_STRUCTURE", &RunParameters::NO_GEO_STRUCTURE),
    integer_key("SA_NUM_STEPS", &RunParameters::SA_NUM_STEPS),
    real_key("SA_EXP_FACTOR", &RunParameters::SA_EXP_FACTOR),
    integer_key("SIMULATIONS", &RunParameters::SIMULATIONS),
};
static_assert(std::size(BATCH_KEYS) == 14, "the driver has fourteen run parameters");

// The key the line begins with (the longest one), or null.
const BatchKey* keyOfLine(const my_string& line) {
    const BatchKey* found = nullptr;
    for (const BatchKey& k : BATCH_KEYS) {
        const size_t n = std::strlen(k.key);
        if (std::strncmp(line.c_str(), k.key, n) == 0 &&
            (found == nullptr || n > std::strlen(found->key))) {
            found = &k;
        }
    }
    return found;
}

// The value as a whole number (up to a "#" that opens a comment); false
// when it is no whole number ("2.5", "1e9") or does not fit the parameter.
bool wholeInteger(const char* value, int& out) {
    std::string number(value);
    number = number.substr(0, number.find('#'));
    long long v = 0;
    if (!readWholeNumber(number.c_str(), v) || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The leading real number of the value; false when there is none or it does
// not fit a single-precision float.
bool leadingReal(const char* value, float& out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(value, &end);
    if (end == value || errno == ERANGE ||
        (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// Sets the parameter of the key from the value; false when an integer value
// is no whole number or a real value does not begin with a number.
bool setParameter(const BatchKey& key, const my_string& value, RunParameters& params) {
    switch (key.kind) {
    case ValueKind::Text:
        params.*key.text = value;
        return true;
    case ValueKind::Integer:
        return wholeInteger(value.c_str(), params.*key.integer);
    case ValueKind::Real:
        return leadingReal(value.c_str(), params.*key.real);
    }
    return false;
}

} // namespace

int readBatchSettingsFile(const char* path, RunParameters& params, DriverStreams& io) {
    if (inputKind(path) == InputKind::NotRegular) {
        refusalToLogAndConsole(io, my_string("The batch settings file ") + path +
                                       " is not a regular file: it is not read !");
        return 0;
    }
    std::ifstream in;
    (void)openInputFile(in, path); // a file that cannot be opened yields no lines
    const bool read = forEachLine(in, [&params, &io](my_string line) {
        line.remove_blanks();
        const BatchKey* key = keyOfLine(line);
        if (key == nullptr) {
            return true;
        }
        my_string value(line);
        value.remove(0, static_cast<int>(std::strlen(key->key)));
        if (!setParameter(*key, value, params)) {
            refusalToLogAndConsole(io, my_string("Invalid value for ") + key->key + " : " +
                                           value.c_str() + " !");
            return false;
        }
        return true;
    });
    if (!read) {
        return 0;
    }
    const my_string refusal = parameterRefusal(params, ParameterSource::BatchFile);
    if (refusal.length() > 0) {
        refusalToLogAndConsole(io, refusal);
        return 0;
    }
    return 1;
}

} // namespace grouping
