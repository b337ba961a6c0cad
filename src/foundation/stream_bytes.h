// The shared steps of the binary matrix readers: the opening of the file, the
// header of two 32-bit counts, the test that the stream still holds what the
// header announces (made before anything is allocated), and the reading of
// the values as doubles in the byte order of the machine. The text matrix
// readers take from here only the bound of the numbers that the text left can
// hold (text_can_hold_numbers), which they test a declared size against.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>

#include "foundation/cstring.h"
#include "foundation/errors.h"
#include "foundation/public.h"

// The number of bytes from the read position to the end of the stream, or -1
// when the stream cannot tell (not seekable); the read position is kept.
inline long long bytes_left_in_stream(std::istream& is) {
    if (!is.good()) {
        return -1;
    }
    const std::streampos here = is.tellg();
    if (here == std::streampos(-1)) {
        return -1;
    }
    is.seekg(0, std::ios::end);
    const std::streampos end = is.tellg();
    is.clear();
    is.seekg(here);
    if (end == std::streampos(-1) || !is.good()) {
        is.clear();
        return -1;
    }
    return static_cast<long long>(end - here);
}

// The most numbers that the text from the read position to the end of the
// stream can hold: each takes a character and a blank or a line end after it
// (the last perhaps none). -1 when the stream cannot tell (not seekable).
inline long long numbers_left_in_text(std::istream& is) {
    const long long available = bytes_left_in_stream(is);
    return available < 0 ? -1 : (available + 1) / 2;
}

// True when the text from the read position on can hold `count` numbers, or
// when the stream cannot tell: a matrix reader sizes its storage from a
// declared size only then, so that a size far above the rows given takes no
// memory before it is refused.
inline bool text_can_hold_numbers(std::istream& is, unsigned long long count) {
    const long long room = numbers_left_in_text(is);
    return room < 0 || count <= static_cast<unsigned long long>(room);
}

// Reads the two 32-bit counts that open a binary matrix file; false when the
// stream fails on them.
inline bool read_count_pair(std::istream& is, std::int32_t& first, std::int32_t& second) {
    is.read(reinterpret_cast<char*>(&first), sizeof first);
    is.read(reinterpret_cast<char*>(&second), sizeof second);
    return !is.fail();
}

// True when the stream still holds `count` doubles after the read position.
inline bool stream_holds_doubles(std::istream& is, long long count) {
    const long long available = bytes_left_in_stream(is);
    return available >= 0 && count <= available / static_cast<long long>(sizeof(double));
}

// Reads up to `count` doubles into `out`; stops at the first failed read (the
// stream then reports the failure).
inline void read_doubles(std::istream& is, double* out, long long count) {
    for (long long i = 0; i < count && is; ++i) {
        double v = 0.0;
        if (!is.read(reinterpret_cast<char*>(&v), sizeof v)) {
            break;
        }
        out[i] = v;
    }
}

// Opens the named file as a binary file and reads `target` from it with its
// operator>>: 1, or 0 after a report (kind, place, code) when the file cannot
// be opened.
template <class T>
int read_binary_file(const my_string& name, T& target, ErrorType kind, const char* place,
                     MessageCode code) {
    std::ifstream ifs = input_stream(name.c_str(), std::ios::in | std::ios::binary);
    if (!ifs) {
        E.report(kind, place, code);
        return 0;
    }
    ifs >> target;
    return 1;
}
