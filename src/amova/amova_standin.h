// Amova (stand-in): the analysis of molecular variance of one set of samples
// under one group structure, as the project's genetic-structure pass calls
// it. This stand-in holds the place of the analysis until it is built: its
// constructor only records that it was called and with which print and
// locus-by-locus flags, and writes nothing; the call record is there for
// the tests of the callers. The AMOVA itself replaces this header and its
// source (amova/amova.h) with the same constructor and error type.
#pragma once

class DistMat;
class Haplo_DB;
class Mantel;
class Samples;
class Structure;
class TAlleleDB;
class amova_results;
class settings;

// Test hook: after `remaining` further constructions succeed, the next one
// ends with Amova::AmovaFatalError, as a set-up that runs out of memory
// does; a negative value (the default) lets every construction through.
void limit_amova_allocations(int remaining);

// What the constructions since the last reset were called with.
struct AmovaCallRecord {
    int calls = 0;      // constructions, the failed ones included
    int print = -1;     // print flag of the last one
    int one_locus = -1; // locus-by-locus flag of the last one
};
const AmovaCallRecord& amova_call_record();
void reset_amova_call_record();

class Amova {
  public:
    // Thrown out of the constructor when the AMOVA cannot go on.
    class AmovaFatalError {};

    Amova(settings& run, Structure* groups, Samples* all_samples, DistMat* distances,
          Haplo_DB* haplotypes, TAlleleDB* alleles, Mantel* mantel_data, int print, int one_locus,
          amova_results* record);
    Amova(const Amova&) = delete;
    Amova& operator=(const Amova&) = delete;
    ~Amova() = default;
};
