// The coverage build's counts (make coverage): a program that enters without
// the C library's start-up registers gcov's counters itself when it starts and
// writes them as it ends. In every other build the start does nothing and the
// end is ExitProcess alone.
#pragma once
#include <windows.h>

namespace vornelle {

#ifdef VORNELLE_COVERAGE
// Runs the static constructors, which in the coverage build are gcov's
// registrations of each file's counters, unless some have run (a program
// whose C start-up ran them).
void start_coverage_counts();
// Writes every registered file's counts (its .gcda), then ends the process
// with code: the caller's line is counted before the write.
__attribute__((noreturn)) void exit_process(UINT code);
#else
inline void start_coverage_counts() {}
__attribute__((noreturn)) inline void exit_process(UINT code) { ExitProcess(code); }
#endif

}  // namespace vornelle
