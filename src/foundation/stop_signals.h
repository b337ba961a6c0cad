// The stop signals of an engine run: SIGINT (the terminal's interrupt key)
// and SIGTERM (a polite stop, as the grouping driver and service managers
// send it). While they are caught, the handler only notes the signal; the
// run reads it as its stop flag (settings::is_stop), ends its computations
// at their next check, removes its work files and takes its lines back from
// the batch files on its ordinary way out, and the program then ends by the
// same signal (end_by_stop_signal). It owns one process-wide number.
#pragma once

// Catches SIGINT and SIGTERM from now on, once: the handler puts back the
// default action of both, so a second stop signal ends the process at once,
// as if nothing had caught it.
void catch_stop_signals();

// The signal caught since catch_stop_signals (the first one, when both came),
// or 0.
[[nodiscard]] int caught_stop_signal();

// Ends the process by `signal` with its default action, so that the parent
// sees it ended by that signal (WIFSIGNALED, WTERMSIG). Does not return.
[[noreturn]] void end_by_stop_signal(int signal);
