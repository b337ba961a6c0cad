/*
 * Feeds a reader the text of one sample's data line by line and finds where the data end. A caller
 * may first hand over the rest of the opening line with begin_with, then calls next until it
 * returns something other than TEXT or closed() turns true; pass_over does that loop for callers
 * that want no text. Along the way next remembers the last line that held text, from which
 * refuse_missing_brace builds its advice.
 */
#include "population/sample_data_lines.h"

#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/tokenizer.h"
#include "population/popbase.h"

SampleDataLines::SampleDataLines(std::istream& is, bool external, int& line_no, my_string& current,
                                 const my_string& sample_name, const char* place)
    : is_(is), external_(external), line_no_(line_no), current_(current), sample_name_(sample_name),
      place_(place) {}

void SampleDataLines::begin_with(const std::string& text) {
    has_first_ = true;
    first_ = text;
}

// A line with text before the closing brace comes back as TEXT with closed_ already set. The
// caller must test closed() before calling again, because next does not test it and would read
// past the data.
BlockLine SampleDataLines::next(my_string& text) {
    // The whole line without its comment, for the advice of a missing brace.
    std::string whole;
    if (has_first_) {
        has_first_ = false;
        text = first_.c_str();
        // first_ holds just what follows the opening brace, so the full line for the advice is
        // taken from current_, which must still hold that line.
        my_string line(current_);
        clearLineAfterPoundSign(line);
        whole = line.c_str();
    } else {
        const LineRead read = read_counted_line(is_, current_, line_no_);
        if (read == LineRead::END_OF_INPUT) {
            if (external_) {
                return BlockLine::END_OF_INPUT;
            }
            engine_log() << "\tMissing closing brace for sample \"" << sample_name_
                         << "\", aborting reading procedure" << std::endl;
            refuse_missing_brace(line_no_, "");
            return BlockLine::FAILED;
        }
        if (read == LineRead::CUT) {
            // What was read of the line is not the line: never take it.
            engine_log() << "\tLine " << line_no_ << " of sample \"" << sample_name_
                         << "\" holds 150000 characters or more and cannot be read whole. "
                            "Aborting reading procedure"
                         << std::endl;
            return BlockLine::FAILED;
        }
        text = current_;
        (void)cut_at_first(text, '#');
        whole = text.c_str();
    }
    // Copied before the cut, which removes the brace and what follows it from text; after_closing_
    // is taken from this copy.
    const std::string data(text.c_str());
    if (cut_at_first(text, '}')) {
        closed_ = true;
        closing_line_no_ = line_no_;
        closing_line_ = trimmed_white_space(whole);
        after_closing_ = trimmed_white_space(data.substr(data.find('}') + 1));
        if (is_blank_line(text)) {
            return BlockLine::CLOSING;
        }
    }
    // Tested on the cut text, so a section word after the closing brace on the same line does not
    // count.
    if (section_words_end_data_ && next_section_word(text) != nullptr) {
        engine_log() << "\tMissing closing brace for sample \"" << sample_name_
                     << "\". New section found on line " << line_no_
                     << " before finding closing brace.  Aborting reading procedure" << std::endl;
        refuse_missing_brace(line_no_, trimmed_white_space(whole));
        return BlockLine::FAILED;
    }
    if (!trimmed_white_space(text.c_str()).empty()) {
        last_text_line_no_ = line_no_;
        last_text_ = trimmed_white_space(whole);
    }
    return BlockLine::TEXT;
}

bool SampleDataLines::pass_over() {
    for (;;) {
        // Tested before each read, so data already closed consume no further line of the input.
        if (closed_) {
            return true;
        }
        my_string text;
        const BlockLine kind = next(text);
        if (kind == BlockLine::FAILED) {
            return false;
        }
        if (kind != BlockLine::TEXT) {
            return true;
        }
    }
}

void SampleDataLines::refuse_missing_brace(int line_no, const std::string& stands) const {
    const std::string sample = std::string("sample \"") + sample_name_.c_str() + "\"";
    const std::string what =
        last_text_line_no_ > 0
            ? (last_text_line_no_ == line_no
                   ? "write "
                   : "write line " + std::to_string(last_text_line_no_) + " as ") +
                  last_text_ + " }"
            : "write the data of " + sample + " and their closing brace" +
                  (stands.empty() ? "" : " before this line");
    const std::string why =
        (stands.empty() ? "the file ends inside the braces of the data of " + sample
                        : stands + " stands inside the braces of the data of " + sample) +
        ", whose closing brace is missing: " + what;
    refuse_file_line(place_, MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLEDATA_DEFINITION,
                     external_ ? "External sample file" : "Project file", line_no,
                     with_single_blanks(why));
}
