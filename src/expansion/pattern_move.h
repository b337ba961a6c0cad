// One coordinate move of the expansion fits' pattern searches (Hooke-Jeeves
// kind), shared by the sudden and the spatial expansion fitters. It owns
// nothing; the caller keeps the parameters and supplies the objective and the
// clamps that tie parameters together.
#pragma once

// Moves `value` by `step`: value + step is tried first, then remembered - step;
// a trial is accepted when the objective falls below f, which then takes the
// new value; when neither is accepted the value returns to `remembered`.
// `after_up`, `after_down` and `after_restore` run after the value is set to
// the first trial, the second trial and back to `remembered` (they apply the
// clamps between parameters). A step below `tolerance` is frozen at 0 and the
// value is left alone. Afterwards the step is halved when the value equals
// `remembered`, else multiplied by `grow`.
template <class Objective, class AfterUp, class AfterDown, class AfterRestore>
void pattern_move(double& value, const double remembered, double& step, const double tolerance,
                  const double grow, double& f, Objective&& objective, AfterUp&& after_up,
                  AfterDown&& after_down, AfterRestore&& after_restore) {
    if (step < tolerance) {
        step = 0.0;
    } else {
        value += step;
        after_up();
        double trial = objective();
        if (trial < f) {
            f = trial;
        } else {
            value = remembered - step;
            after_down();
            trial = objective();
            if (trial < f) {
                f = trial;
            } else {
                value = remembered;
                after_restore();
            }
        }
    }
    step = value == remembered ? step / 2.0 : step * grow;
}

// A move with no clamp between parameters.
template <class Objective>
void pattern_move(double& value, const double remembered, double& step, const double tolerance,
                  const double grow, double& f, Objective&& objective) {
    const auto none = [] {};
    pattern_move(value, remembered, step, tolerance, grow, f, objective, none, none, none);
}
