// Test support: sets the result document's output switch (XML or HTML) for
// one test and puts the old value back after it.
#pragma once

#include "runenv/output_switch.h"

class OutputMode {
  public:
    explicit OutputMode(bool xml) : saved_(xmlOutput) { xmlOutput = xml; }
    OutputMode(const OutputMode&) = delete;
    OutputMode& operator=(const OutputMode&) = delete;
    ~OutputMode() { xmlOutput = saved_; }

  private:
    bool saved_;
};
