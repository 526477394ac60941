// The coverage build's counts (make coverage): a program that enters without
// the C library's start-up registers gcov's counters itself when it starts and
// writes them when it ends. In every other build both do nothing.
#pragma once

namespace vornelle {

#ifdef VORNELLE_COVERAGE
// Runs the static constructors, which in the coverage build are gcov's
// registrations of each file's counters; a program whose C start-up ran them
// already is left as it is.
void start_coverage_counts();
// Writes every registered file's counts (its .gcda) once; later calls do nothing.
void write_coverage_counts();
#else
inline void start_coverage_counts() {}
inline void write_coverage_counts() {}
#endif

}  // namespace vornelle
