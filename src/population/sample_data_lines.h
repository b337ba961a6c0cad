// SampleDataLines: the lines of one sample's data, as every reader of the
// samples section takes them (a run's, a translation's and an exploration's):
// the text after the opening brace on the line of the brace first, then line
// by line from the input, each without its comment and cut at the closing
// brace, up to the line that holds that brace. It owns nothing: it reads
// from the caller's stream and counts into the caller's line counter. It is
// not the parser of the data: the block readers of the data types
// (popbase_read.cpp) read the text of each line that it gives.
#pragma once

#include <istream>
#include <string>

#include "foundation/cstring.h"

// What the next line of a sample's data holds.
enum class BlockLine {
    TEXT,         // text to read (perhaps blank); closed() tells whether the
                  // data end after it
    CLOSING,      // the line begins with the closing brace: the data end
    END_OF_INPUT, // the input has ended (external data only)
    FAILED,       // the data cannot be read further (reported)
};

class SampleDataLines {
  public:
    // The data of sample `sample_name`, read from `is`: the project file, or
    // an external file of its own (`external`), whose end may end the data
    // without a closing brace. `line_no` counts every line read and
    // `current` receives each. A refusal is reported from `place`.
    SampleDataLines(std::istream& is, bool external, int& line_no, my_string& current,
                    const my_string& sample_name, const char* place);
    SampleDataLines(const SampleDataLines&) = delete;
    SampleDataLines& operator=(const SampleDataLines&) = delete;

    // The text that follows the opening brace on the line of the brace (the
    // line the counter stands at), without its comment: read as the first
    // line of the data, before those of the input.
    void begin_with(const std::string& text);
    // The place of the refusals from here on (the reader of the data type).
    void refuse_from(const char* place) { place_ = place; }
    // Reads a line that holds the word of the next sample or section as a
    // line of the data: the temporary project of a translation from another
    // format, whose data lines hold the foreign names and alleles whole, so
    // that its export names the one that a run's reader would cut.
    void read_section_words_as_data() { section_words_end_data_ = false; }

    // The next line, without its comment and from its closing brace on. A
    // line that holds the word of the next sample or section
    // (next_section_word) before the closing brace, and the end of the
    // project file before it, are refused with the line to write.
    BlockLine next(my_string& text);
    // Passes over the lines of the data up to the closing brace (an
    // exploration, which lists the samples without reading their data).
    // False after a refusal.
    [[nodiscard]] bool pass_over();

    bool closed() const { return closed_; }
    bool external() const { return external_; }
    int line_no() const { return line_no_; }
    // What stands after the closing brace on its line, without its comment
    // and the white space around it; empty while the data are open.
    const std::string& after_closing() const { return after_closing_; }
    // The line of the closing brace: its number and its text without its
    // comment (0 and empty while the data are open).
    int closing_line_no() const { return closing_line_no_; }
    const std::string& closing_line() const { return closing_line_; }

  private:
    // Refuses the data, whose closing brace is missing, at the line `line_no`
    // where that shows (`stands`: what stands there, empty at the end of the
    // input).
    void refuse_missing_brace(int line_no, const std::string& stands) const;

    std::istream& is_;
    bool external_;
    int& line_no_;
    my_string& current_;
    my_string sample_name_;
    const char* place_;
    bool section_words_end_data_ = true;
    bool has_first_ = false;
    std::string first_;
    bool closed_ = false;
    std::string after_closing_;
    int closing_line_no_ = 0;
    std::string closing_line_;
    // The last line of the data that holds text: the line that a missing
    // closing brace is advised at the end of.
    int last_text_line_no_ = 0;
    std::string last_text_;
};
