// How many bytes a seekable input stream still holds: the binary readers check
// a file header against it before they allocate what the header asks for.
// Not for text streams (the count is in bytes, not characters).
#pragma once

#include <istream>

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
