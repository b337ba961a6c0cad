#include "grouping/console_prompts.h"

#include <initializer_list>

namespace grouping {

namespace {

constexpr int YES = 1;

// Writes the prompt texts one after another, without a line break of their
// own, so that the answer follows on the same line.
void prompt(std::ostream& console, std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
        console << t;
    }
    console.flush();
}

int askInteger(DriverStreams& io, std::initializer_list<const char*> texts) {
    prompt(io.console, texts);
    int answer = 0;
    io.console_in >> answer;
    return answer;
}

void askInteger(DriverStreams& io, std::initializer_list<const char*> texts, int& target) {
    prompt(io.console, texts);
    io.console_in >> target;
}

void askReal(DriverStreams& io, const char* text, float& target) {
    prompt(io.console, {text});
    io.console_in >> target;
}

} // namespace

void askParametersAtConsole(DriverStreams& io, RunParameters& p) {
    prompt(io.console, {"\n\nEnter name of input file: "});
    io.console_in >> p.FILE_NAME;

    askInteger(io, {"\n\nEnter data type (0: DNA, 1: FREQ, 2: MICROSAT, 3: RFLP, 4: STANDARD):  "},
               p.DATATYPE);

    if (p.DATATYPE == DATATYPE_DNA) {
        askInteger(io,
                   {"\n\nEnter type of molecular distance ", "\n0: Pairwise difference ",
                    "\n1: Jukes and Cantor ", "\n2: Kimura 2P ", "\n3: Percentage difference ",
                    "\n4: Tajima and Nei ", "\n5: Tamura", "\n6: Tamura and Nei ", "\n"},
                   p.DISTMETAMOVA);
        if (askInteger(io, {"\n\nGamma a value is set to 0.0. Do you want to change this value "
                            "(0/1) ? "}) == YES) {
            askReal(io, "\nEnter Gamma a value: ", p.GAMMAVALUE);
        }
    }
    if (p.DATATYPE == DATATYPE_MICROSAT) {
        askInteger(io,
                   {"\n\nEnter type of molecular distance ",
                    "\n0: Number of different alleles (FST-like) ",
                    "\n1: Sum of squared differences (RST-like) ", "\n"},
                   p.DISTMETAMOVA);
    }
    if (p.DATATYPE == DATATYPE_RFLP) {
        askInteger(io,
                   {"\n\nEnter type of molecular distance ", "\n0: Number of pairwise difference ",
                    "\n1: Proportion of difference ", "\n"},
                   p.DISTMETAMOVA);
    }
    if (p.DATATYPE == DATATYPE_DNA) {
        if (askInteger(io, {"\n\nThe following settings have been specified for DNA sequences ",
                            "\nAllowed missing level per site = 0.05", "\nTransition weight = 1",
                            "\nTransversion weight = 1", "\nDeletion weight = 1",
                            "\n\nDo you want to change these values (0/1) ? "}) == YES) {
            askReal(io, "\nEnter allowed missing level per site: ", p.MISSING_LEVEL);
            askReal(io, "\nEnter transition weight: ", p.TRANSITION_WEIGHT);
            askReal(io, "\nEnter transversion weight: ", p.TRANSVERSION_WEIGHT);
            askReal(io, "\nEnter deletion weight: ", p.DELETION_WEIGHT);
        }
    }

    askInteger(io, {"\n\nEnter number of groups to identify by TARSEL:  "}, p.NUM_GROUPS);
    askInteger(io, {"\n\nEnter number of initial configuration of groups to try:  "},
               p.NUM_INIT_CONDS);
    askInteger(
        io, {"\n\nAlso identify best genetic structure without geographical constraint (0/1) ? "},
        p.NO_GEO_STRUCTURE);

    if (askInteger(io, {"\n\nThe following settings have been specified for the simulated "
                        "annealing processes ",
                        "\nNumber of steps in each process = 10000", "\nA constant = 0.915811421",
                        "\n\nDo you want to change these values (0/1) ? "}) == YES) {
        askInteger(io, {"\nEnter number of steps in each process: "}, p.SA_NUM_STEPS);
        askReal(io, "\nEnter A constant: ", p.SA_EXP_FACTOR);
    }
}

} // namespace grouping
