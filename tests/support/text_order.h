// Test support: whether parts of a text stand in it, how often, and in a
// given order; its words.
#pragma once

#include <sstream>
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

// True when the part stands in the text.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// How often the part stands in the text (overlapping places counted).
inline int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The words of a text, split at blanks, tabs and line ends.
inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string w; in >> w;) {
        all.push_back(w);
    }
    return all;
}
