// IndLikelihood: the genotype assignment test over the samples of a
// collection: the log-likelihood of each individual's genotype in every
// sample, with the settings of the run. Stand-in until the assignment test
// is built: run() computes and writes nothing. It owns nothing; the settings
// and the samples are the caller's.
#pragma once

class Samples;
class settings;

class IndLikelihood {
  public:
    IndLikelihood(settings* run, Samples* samples) : run_(run), samples_(samples) {}
    IndLikelihood(const IndLikelihood&) = delete;
    IndLikelihood& operator=(const IndLikelihood&) = delete;
    ~IndLikelihood() = default;

    // The test over all samples; nothing yet. Returns 1.
    int run() { return 1; }

  private:
    settings* run_;    // not owned
    Samples* samples_; // not owned
};
