// Test support: whether parts of a text stand in it in a given order.
#pragma once

#include <string>
#include <vector>

// True when every part is found in the text, each after the end of the one
// before it.
inline bool in_order(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) {
            return false;
        }
        at += p.size();
    }
    return true;
}
