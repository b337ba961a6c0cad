// RandomDraws: the one random generator of the grouping search, integers
// uniform in 0 to 32767. It runs on the run-time library's generator (srand
// and rand), seeded once per run; every value is reduced to 0..32767, since
// the run-time generator may have a wider range and the side test and the
// acceptance rule rely on this one. A test can put a list of draws ahead of
// the generator (script): they are handed out first, in order.
#pragma once

#include <cstddef>
#include <vector>

namespace grouping {

class RandomDraws {
  public:
    static constexpr int LARGEST_DRAW = 32767;

    // Seeds the run-time generator and drops what is left of a script.
    void seed(unsigned int value);
    // The next draws are these, in order (each 0 to 32767), then the
    // run-time generator's again.
    void script(std::vector<int> draws);
    // How many scripted draws have not been handed out yet.
    int scripted_left() const { return static_cast<int>(script_.size() - next_); }

    // A draw, 0 to 32767.
    int draw();
    // A random index below m (m > 0): a draw modulo m.
    int index_below(int m);
    // A uniform value in [0, 1]: a draw times 1/32767 (1 for the draw 32767).
    double uniform();

  private:
    std::vector<int> script_;
    std::size_t next_ = 0;
};

} // namespace grouping
