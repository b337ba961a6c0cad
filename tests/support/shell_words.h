// Words of a POSIX shell command made from any text. A test that starts a
// program through /bin/sh names folders and files of its own on the
// command line, and their paths hold whatever the build tree's folder and
// TMPDIR hold: blanks, quotes, '%', '$', backquotes, even line ends. Each
// such path stands in the command as shell_quoted(path), which the shell
// reads back as the one word it was.
#pragma once

#include <string>
#include <string_view>

// The text in single quotes, within which the shell takes every character
// as it stands but the single quote itself: each of those closes the
// quotes, stands escaped, and opens them again ('\'').
inline std::string shell_quoted(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

// The shell command that runs `command` in the folder `folder`.
inline std::string in_folder(std::string_view folder, std::string_view command) {
    return "cd " + shell_quoted(folder) + " && " + std::string(command);
}
