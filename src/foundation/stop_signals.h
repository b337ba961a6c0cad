// The stop signals of an engine run: SIGINT (the terminal's interrupt key),
// SIGTERM (a polite stop, as the grouping driver and service managers send
// it) and SIGHUP (the run's terminal was closed). They are caught from before
// the run writes its first file. While they are caught, the handler only
// notes the signal; the run reads it as its stop flag (settings::is_stop),
// ends its computations and its waits for locks at their next check, adds no
// line of a project that did not complete to the batch files and removes its
// work files on its ordinary way out, and the program then ends by the same
// signal (end_by_stop_signal). A console that goes away (a pipe whose
// reader has ended, a closed terminal) never ends the run by itself: SIGPIPE
// is ignored, and a write to the console that fails is lost while the run
// goes on (keep_running_without_console). It owns the process-wide record of
// the first stop signal and of when it came.
#pragma once

// A stop signal that comes within this many milliseconds of the first one
// is the same request, delivered twice (timeout(1) and the grouping driver
// send SIGTERM to the engine and to its process group; a terminal's Ctrl-C
// reaches the engine and the driver, which then sends SIGTERM): it is only
// noted, and the run tidies up. One that comes later is a second, deliberate
// request: it ends the process at once, as if nothing had caught it.
inline constexpr long long kRepeatedStopMs = 1000;

// Catches SIGINT, SIGTERM and SIGHUP from now on, once. A signal whose
// action is "ignore" when it is called (a job that a script starts in the
// background gets SIGINT so, nohup SIGHUP) stays ignored; one that is blocked
// (a program that blocked it started the run) is let in, so that a stop sent
// before is noted at once. A stop then only notes the signal until
// end_at_once_on_stop.
void catch_stop_signals();

// Ignores SIGPIPE from now on: a write to a pipe whose reader has ended
// (`| tee log` stopped by the same Ctrl-C, `| head -1`) then fails, and the
// console stream that made it goes bad, instead of the signal ending the
// process, run and tidy-up unfinished.
void keep_running_without_console();

// The signal caught since catch_stop_signals (the first one, when both came),
// or 0.
[[nodiscard]] int caught_stop_signal();

// The name of a stop signal as the messages give it: "SIGINT", "SIGTERM" or
// "SIGHUP".
[[nodiscard]] const char* stop_signal_name(int signal);

// For the end of a run, once its files stand as it leaves them: from now on a
// first stop signal ends the process at once by that signal, after its
// handler has written to standard error the line `before` + the signal's
// number + " (" + its name + ")" + `after` (a newline added), so that a stop
// that comes as the process ends, whatever it is still doing (its exit, the
// destruction of its objects), ends it by the signal and says so. Returns the
// stop signal caught before the call, or 0: such a signal is the caller's to
// say and act on.
[[nodiscard]] int end_at_once_on_stop(const char* before, const char* after);

// Ends the process by `signal` with its default action, so that the parent
// sees it ended by that signal (WIFSIGNALED, WTERMSIG). Does not return.
[[noreturn]] void end_by_stop_signal(int signal);

// Keeps `block`, the memory that a computation ended by the stop holds, until
// the process ends, which the stop makes it do within moments: giving back the
// memory of tens of millions of gene copies piece by piece takes seconds,
// while the end of the process gives it back at once. The block stays
// reachable from here, so that a leak checker counts it as held, not lost; it
// is never given back.
void keep_until_the_process_ends(const void* block);
