/*
 * Fills the run parameters from typed answers, writing each accepted one straight into the
 * caller's object. A single Questions object carries the streams and the first refusal; once that
 * is set, the remaining calls return without prompting or reading, so the sequence needs no check
 * between questions. The data type answered early on decides which of the distance and DNA
 * questions follow.
 */
#include "grouping/console_prompts.h"

#include <climits>
#include <initializer_list>
#include <string>

namespace grouping {

namespace {

constexpr int YES = 1;

// Writes the prompt texts one after another, without a line break of their
// own, so that the answer follows on the same line.
void prompt(std::ostream& console, std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
        console << t;
    }
    // The answer is awaited next; without the flush the prompt could still sit in the buffer while
    // the program waits.
    console.flush();
}

// The questions in order, with the first answer refused; each question is
// asked only while no answer was refused.
class Questions {
  public:
    explicit Questions(DriverStreams& io) : io_(io) {}

    // The text doubles as the flag, so a refusal must never be an empty string.
    bool refused() const { return refusal_.length() > 0; }
    const my_string& refusal() const { return refusal_; }

    // An integer answer, named by the key it sets when it is refused (a
    // yes/no question sets none).
    void askInteger(std::initializer_list<const char*> texts, const char* key, int& target) {
        if (refused()) {
            return;
        }
        prompt(io_.console, texts);
        std::string answer;
        // Read as a whole word, not as an int: for "2.5" an int read would take 2 and leave ".5"
        // to answer the next question. At the end of the input the word stays empty and is
        // refused.
        io_.console_in >> answer;
        long long v = 0;
        if (!readWholeNumber(answer.c_str(), v) || v < INT_MIN || v > INT_MAX) {
            refusal_ = (key != nullptr ? my_string("Invalid value for ") + key
                                       : my_string("Invalid answer")) +
                       " : " + answer.c_str() + " !";
            return;
        }
        // Reached only by an accepted answer, so a refused one leaves the parameter at its earlier
        // value.
        target = static_cast<int>(v);
    }

    // Whether a yes/no question is answered with exactly 1.
    bool askYes(std::initializer_list<const char*> texts) {
        // Starts as a no, which also covers a skipped question. An answer of 2 is a no as well,
        // but "y" is not a whole number and ends the questions.
        int answer = 0;
        askInteger(texts, nullptr, answer);
        return !refused() && answer == YES;
    }

    void askReal(const char* text, float& target) {
        // Only an earlier integer answer can cause this skip; a real answer sets no refusal
        // itself.
        if (refused()) {
            return;
        }
        prompt(io_.console, {text});
        io_.console_in >> target;
    }

    void askText(const char* text, my_string& target) {
        if (refused()) {
            return;
        }
        prompt(io_.console, {text});
        io_.console_in >> target;
    }

  private:
    DriverStreams& io_;
    my_string refusal_;
};

} // namespace

my_string askParametersAtConsole(DriverStreams& io, RunParameters& p) {
    Questions q(io);
    q.askText("\n\nEnter name of input file: ", p.FILE_NAME);

    q.askInteger({"\n\nEnter data type (0: DNA, 1: FREQ, 2: MICROSAT, 3: RFLP, 4: STANDARD):  "},
                 "DATATYPE", p.DATATYPE);

    // The same DISTMETAMOVA number means different things by data type: 1 is Jukes and Cantor for
    // DNA but the RST-like distance for MICROSAT. For types without a distance question the
    // caller's value stays.
    if (p.DATATYPE == DATATYPE_DNA) {
        q.askInteger({"\n\nEnter type of molecular distance ", "\n0: Pairwise difference ",
                      "\n1: Jukes and Cantor ", "\n2: Kimura 2P ", "\n3: Percentage difference ",
                      "\n4: Tajima and Nei ", "\n5: Tamura", "\n6: Tamura and Nei ", "\n"},
                     "DISTMETAMOVA", p.DISTMETAMOVA);
        if (q.askYes({"\n\nGamma a value is set to 0.0. Do you want to change this value "
                      "(0/1) ? "})) {
            q.askReal("\nEnter Gamma a value: ", p.GAMMAVALUE);
        }
    }
    if (p.DATATYPE == DATATYPE_MICROSAT) {
        q.askInteger({"\n\nEnter type of molecular distance ",
                      "\n0: Number of different alleles (FST-like) ",
                      "\n1: Sum of squared differences (RST-like) ", "\n"},
                     "DISTMETAMOVA", p.DISTMETAMOVA);
    }
    if (p.DATATYPE == DATATYPE_RFLP) {
        q.askInteger({"\n\nEnter type of molecular distance ",
                      "\n0: Number of pairwise difference ", "\n1: Proportion of difference ",
                      "\n"},
                     "DISTMETAMOVA", p.DISTMETAMOVA);
    }
    if (p.DATATYPE == DATATYPE_DNA) {
        // The values shown are fixed text, not read from the parameters, so they have to be
        // changed together with the defaults they describe.
        if (q.askYes({"\n\nThe following settings have been specified for DNA sequences ",
                      "\nAllowed missing level per site = 0.05", "\nTransition weight = 1",
                      "\nTransversion weight = 1", "\nDeletion weight = 1",
                      "\n\nDo you want to change these values (0/1) ? "})) {
            q.askReal("\nEnter allowed missing level per site: ", p.MISSING_LEVEL);
            q.askReal("\nEnter transition weight: ", p.TRANSITION_WEIGHT);
            q.askReal("\nEnter transversion weight: ", p.TRANSVERSION_WEIGHT);
            q.askReal("\nEnter deletion weight: ", p.DELETION_WEIGHT);
        }
    }

    q.askInteger({"\n\nEnter number of groups to identify by TARSEL:  "}, "NUM_GROUPS",
                 p.NUM_GROUPS);
    q.askInteger({"\n\nEnter number of initial configuration of groups to try:  "},
                 "NUM_INIT_CONDS", p.NUM_INIT_CONDS);
    // Asked as an integer with a key, not through askYes, so the number itself is stored: an
    // answer of 2 is kept as 2.
    q.askInteger(
        {"\n\nAlso identify best genetic structure without geographical constraint (0/1) ? "},
        "NO_GEO_STRUCTURE", p.NO_GEO_STRUCTURE);

    if (q.askYes({"\n\nThe following settings have been specified for the simulated "
                  "annealing processes ",
                  "\nNumber of steps in each process = 10000", "\nA constant = 0.915811421",
                  "\n\nDo you want to change these values (0/1) ? "})) {
        q.askInteger({"\nEnter number of steps in each process: "}, "SA_NUM_STEPS", p.SA_NUM_STEPS);
        q.askReal("\nEnter A constant: ", p.SA_EXP_FACTOR);
    }
    // After a refusal, answers already taken remain in the parameters, so the caller must look at
    // this text before using them.
    return q.refusal();
}

} // namespace grouping
