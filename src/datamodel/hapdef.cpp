/*
 * Turns the text of a haplotype definition into alleles. Both read_data() readers fill the allele
 * text, for DNA, RFLP and microsatellite data one character at a time through take_char().
 * build_haplovect() then splits that text into loci, enters each allele in the allele database and
 * keeps pointers to the database's alleles. So the text must be read first, and the database must
 * outlive the use of the pointers. allele_text_of_words() prepares a text in the form that
 * build_haplovect() splits.
 */
#include "datamodel/hapdef.h"

#include <sstream>

#include "datamodel/profile.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/tokenizer.h"

namespace {

constexpr const char* kReadDataPlace = "HaploDef::read_data()";
constexpr MessageCode kInvalidRflp = MessageCode::INVALID_RFLP_DATA;
constexpr MessageCode kInvalidDna = MessageCode::INVALID_DNA_DATA;
constexpr MessageCode kInvalidMicrosat = MessageCode::INVALID_MICROSAT_DATA;
constexpr unsigned char kEndByte = 0xFF;

} // namespace

// ------------------------------------------------------------------ HaploDef

HaploDef::HaploDef() : MY_TIArrayAsVector<TAllele>(10, 10) {
    owns(0);
}

HaploDef::HaploDef(const my_string& name) : MY_TIArrayAsVector<TAllele>(10, 10), name_(name) {
    owns(0);
}

HaploDef::HaploDef(const HaploDef& other) : MY_TIArrayAsVector<TAllele>(10, 10) {
    // The list must be non-owning before the assignment runs, because its first step is a Flush().
    owns(0);
    *this = other;
}

HaploDef& HaploDef::operator=(const HaploDef& other) {
    // Without this test the Flush() below would empty the very list that is to be copied.
    if (this == &other) {
        return *this;
    }
    Flush();
    for (int k = 0; k < other.nb_loci(); ++k) {
        Add(other[k]);
    }
    matrix_index_ = other.matrix_index_;
    name_ = other.name_;
    allele_text_ = other.allele_text_;
    total_count_ = other.total_count_;
    return *this;
}

HaploDef::~HaploDef() {
    Flush(); // not owning: the alleles stay in their database
}

// The loop runs over this definition's loci, so the answer depends on the direction: with 2 loci
// here and 3 in the other it is 1 when the first 2 match, while the reverse call gives 0. A
// definition without loci matches any other.
int HaploDef::hasSameAllelicContent(const HaploDef& other) const {
    for (int k = 0; k < nb_loci(); ++k) {
        if (k >= other.nb_loci() || (*this)[k] != other[k]) {
            return 0;
        }
    }
    return 1;
}

int HaploDef::take_char(char c, ProfileSettings& profile, bool& in_comment) {
    const char separator = profile.LocusSeparator;
    const char missing = profile.MissingData;
    // The separator counts only when one is set; otherwise a NUL character in the data would pass
    // as a separator.
    const bool special = (separator != LOCUS_SEPARATOR_NONE && c == separator) || c == missing;
    bool allowed = false;
    MessageCode code = kInvalidDna;
    switch (profile.DataType) {
    case DNA:
        allowed = char_is_letter(c) || c == '-' || special;
        code = kInvalidDna;
        break;
    case RFLP:
        allowed = c == '0' || c == '1' || c == '-' || special;
        code = kInvalidRflp;
        break;
    case MICROSAT:
    default:
        allowed = char_is_digit(c) || special;
        code = kInvalidMicrosat;
        break;
    }
    // This test comes before those for the blank and '#', so a blank that serves as separator is
    // stored and not skipped.
    if (allowed) {
        if (!in_comment) {
            allele_text_ += c;
        }
        return 1;
    }
    if (c == ' ') {
        return 1;
    }
    if (c == '#') {
        in_comment = true;
        return 1;
    }
    E.report(ERROR, kReadDataPlace, code);
    return 0;
}

void HaploDef::trim_trailing_blanks() {
    const int n = allele_text_.length();
    if (n == 0 || allele_text_[n - 1] != ' ') {
        return;
    }
    // At least one character stays, even of a text of blanks alone. For "AC" followed by 2 blanks,
    // keep goes from 4 to 2 and the last 2 characters are removed.
    int keep = n;
    while (keep > 1 && char_is_blank(allele_text_[keep - 1])) {
        --keep;
    }
    allele_text_.remove(keep, n - keep);
}

int HaploDef::read_data(my_string& text, ProfileSettings& profile) {
    allele_text_ = "";
    switch (profile.DataType) {
    case FREQUENCY:
        // Frequency data name their haplotypes without alleles.
        return 1;
    case DNA:
    case RFLP:
    case MICROSAT: {
        bool in_comment = false;
        for (int i = 0; i < text.length(); ++i) {
            const char c = text[i];
            if (c == '\n') {
                break;
            }
            if (!take_char(c, profile, in_comment)) {
                return 0;
            }
        }
        // A line without any allele character fails here with no report, whereas take_char() has
        // already reported a forbidden one.
        if (allele_text_.is_null()) {
            return 0;
        }
        break;
    }
    case STANDARD:
    default:
        allele_text_ = text;
        break;
    }
    trim_trailing_blanks();
    return 1;
}

int HaploDef::read_data(std::istream& is, ProfileSettings& profile) {
    allele_text_ = "";
    switch (profile.DataType) {
    case FREQUENCY:
        (void)skip_comments(is);
        return 1;
    case DNA:
    case RFLP:
    case MICROSAT:
        break;
    case STANDARD:
    default:
        (void)allele_text_.read_line(is);
        trim_trailing_blanks();
        return 1;
    }
    bool in_comment = false;
    for (;;) {
        // At the end of the stream get() sets failbit, so the failure test must come before the
        // value is used.
        const int c = is.get();
        if (is.fail()) {
            if (profile.DataType == MICROSAT) {
                E.report(ERROR, kReadDataPlace, kInvalidMicrosat);
            }
            return 0;
        }
        // The end of the stream is dealt with above, so this matches a 0xFF byte in the data,
        // which ends the entry as a line end does.
        if (static_cast<unsigned char>(c) == kEndByte) {
            break;
        }
        if (c == '\n') {
            break;
        }
        if (!take_char(static_cast<char>(c), profile, in_comment)) {
            return 0;
        }
    }
    if (allele_text_.is_null()) {
        return 0;
    }
    trim_trailing_blanks();
    return 1;
}

void HaploDef::build_haplovect(TAlleleDB* db, char const& separator, int n, double f) {
    Flush();
    int locus = 0;
    auto enter = [&](const my_string& allele_name) {
        const int index = db->InsertAllPos(locus, allele_name, f, n);
        if (nb_loci() < locus + 1) {
            Add((*db)(locus, index));
        }
        ++locus;
    };
    if (separator != LOCUS_SEPARATOR_NONE) {
        std::istringstream fields(allele_text_.c_str());
        while (fields.good()) {
            my_string field;
            field.read_to_delim(fields, separator);
            // An empty field takes no locus. The text /12/14 with separator '/' starts with an
            // empty field, and still 12 goes to locus 0 and 14 to locus 1.
            if (!field.is_null()) {
                enter(field);
            }
        }
        return;
    }
    for (int k = 0; k < allele_text_.length(); ++k) {
        enter(my_string(allele_text_[k]));
    }
}

std::ostream& operator<<(std::ostream& os, HaploDef& def) {
    if (!def.allele_text_.is_null()) {
        os << as_text(def.name_) << "\t" << as_text(def.allele_text_);
    } else {
        os << " " << as_text(def.name_);
    }
    return os;
}

int allele_text_of_words(std::istream& words, char separator, my_string& text) {
    text = "";
    int nb_words = 0;
    while (words.good()) {
        my_string word;
        word.read_to_delim(words);
        if (word.is_null() && words.eof()) {
            break; // the line's end, not a word
        }
        if (!word.is_null()) {
            ++nb_words;
        }
        // With '/' the words 12, an empty one and 14 give /12//14 and the count 2; without a
        // separator AC and GT give ACGT and the count 4.
        if (nb_words > 0 && separator != LOCUS_SEPARATOR_NONE) {
            text += separator;
        }
        text += word;
    }
    return separator != LOCUS_SEPARATOR_NONE ? nb_words : text.length();
}

// ----------------------------------------------------------------- PHaploDef

my_string PHaploDef::name() const {
    // An entry without a definition can still be asked for its name, while its allele accessors
    // need the pointer to be set.
    if (def_ == nullptr) {
        return "ERROR";
    }
    return def_->name();
}
