// HaploDef: one haplotype definition of a project's haplotype list: its name,
// its alleles as written in the file, one pointer per locus to an allele of
// the project's allele database (not owned), its row in a user-defined
// distance matrix and its gene-copy count over all samples. PHaploDef is a
// sample's entry: a count and a pointer to a definition (not owned).
#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>

#include "datamodel/alldb.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"

class ProfileSettings;

// The matrix index of a definition that no distance-matrix row belongs to.
inline constexpr int NO_MATRIX_INDEX = -1;

// The base list holds the alleles without owning them: they belong to the
// allele database.
class HaploDef : public MY_TIArrayAsVector<TAllele> {
  public:
    HaploDef();
    explicit HaploDef(const my_string& name);
    // Copies name, matrix index, allele text and total count; the copy points
    // at the same alleles.
    HaploDef(const HaploDef& other);
    HaploDef& operator=(const HaploDef& other);
    ~HaploDef();

    // Definitions are equal when their names are equal.
    int operator==(const HaploDef& other) const { return name_ == other.name_; }

    int nb_loci() const { return GetItemsInContainer(); }
    // The allele at a locus; the caller keeps the index below nb_loci().
    TAllele* operator[](int const& locus) const {
        return MY_TIArrayAsVector<TAllele>::operator[](locus);
    }
    // Appends an allele pointer; returns the new number of loci.
    int add_allele(TAllele* allele) { return Add(allele); }
    // Removes every allele pointer (deletes nothing).
    void flush() { Flush(); }
    // 1 when, at every locus of this definition, the other holds the same
    // allele (the same pointer); else 0.
    int hasSameAllelicContent(const HaploDef& other) const;

    // Sets the allele text from a text (read_data) or from the rest of the
    // current line of a stream, keeping the characters the data type allows.
    // 1 on success, 0 on failure (after a report for a forbidden character).
    [[nodiscard]] int read_data(my_string& text, ProfileSettings& profile);
    [[nodiscard]] int read_data(std::istream& is, ProfileSettings& profile);

    // Enters the alleles of the allele text into the database, one per locus
    // (split at the separator, or one character per locus when it is NUL),
    // adding f to each one's frequency, and rebuilds the allele list. The
    // integer n is handed to the database, which ignores it.
    void build_haplovect(TAlleleDB* db, char const& separator, int n, double f);

    const my_string& name() const { return name_; }
    void set_name(const my_string& name) { name_ = name; }
    // The alleles as read, e.g. a DNA sequence or the allele sizes joined by
    // the locus separator.
    const my_string& allele_text() const { return allele_text_; }
    my_string& allele_text() { return allele_text_; }
    void set_allele_text(const my_string& text) { allele_text_ = text; }
    int matrix_index() const { return matrix_index_; }
    void set_matrix_index(int index) { matrix_index_ = index; }
    // The gene copies of the haplotype over the project's samples, each
    // counted once. A sample holds at most the largest int of gene copies;
    // the total is counted in 64 bits, which hold every sum of counts, also
    // of samples that no reader limits together.
    std::int64_t total_count() const { return total_count_; }
    void set_total_count(std::int64_t count) { total_count_ = count; }
    void add_to_total_count(std::int64_t count) { total_count_ += count; }
    // Adds the count of a data entry of haplotypes as it is read; false,
    // leaving the total as it was, when the total would pass the largest
    // int (the readers hold a haplotype's copies over the samples to it).
    [[nodiscard]] bool add_read_count(int count) {
        if (count > std::numeric_limits<int>::max() - total_count_) {
            return false;
        }
        total_count_ += count;
        return true;
    }

    // The name, a tab and the allele text; a blank and the name when the
    // allele text is empty. No line end.
    friend std::ostream& operator<<(std::ostream& os, HaploDef& def);

  private:
    // The checks shared by both readers: appends c to the allele text when
    // the data type allows it. 1 when c is accepted or skipped, 0 after a
    // report of a forbidden character.
    int take_char(char c, ProfileSettings& profile, bool& in_comment);
    void trim_trailing_blanks();

    int matrix_index_ = NO_MATRIX_INDEX;
    my_string name_;
    my_string allele_text_;
    std::int64_t total_count_ = 0;
};

// The allele text of the words that remain in a line stream (words end at
// blanks and tabs, so two of them in a row give an empty word): each
// non-empty word counts as one locus, and once a locus has been counted the
// locus separator is put before every word, empty ones included (nothing is
// put when the separator is NUL). So with a separator the text begins with
// it. Returns the number of loci: the non-empty words, or with no separator
// the length of the text. The haplotype list and the sample data blocks
// build their texts alike, so that the same words give the same text.
int allele_text_of_words(std::istream& words, char separator, my_string& text);

class PHaploDef {
  public:
    PHaploDef(int const& count, HaploDef* def) : def_(def), count_(count) {}

    // The definition's name; "ERROR" when the entry refers to no definition.
    my_string name() const;
    // The definition's allele at a locus, and its name.
    TAllele* operator[](int const& locus) const { return (*def_)[locus]; }
    my_string operator()(int const& locus) const { return (*def_)[locus]->name(); }
    // 1 when both entries refer to the same definition.
    int operator==(const PHaploDef& other) const { return def_ == other.def_ ? 1 : 0; }
    bool hasSameAllelicContent(const PHaploDef& other) const {
        return def_->hasSameAllelicContent(*other.def_) != 0;
    }

    HaploDef* definition() const { return def_; }
    void set_definition(HaploDef* def) { def_ = def; }
    int count() const { return count_; }
    void set_count(int count) { count_ = count; }

  private:
    HaploDef* def_; // not owned: a definition of the project's haplotype list
    int count_;     // gene copies of the haplotype in the sample
};
