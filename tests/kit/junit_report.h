// The kit's JUnit XML: each program's GoogleTest XML (--gtest_output=xml)
// merged into one <testsuites> document, every suite's name prefixed with the
// architecture and the program; a program that wrote no XML (not a GoogleTest
// program, a crash, a time-out), or whose XML shows no failure although it
// failed, adds one test case of its own: passed, skipped or failed with what
// happened to it.
#pragma once
#include <string>

namespace vornelle_kit {

struct GtestCounts {
    bool read;  // the program wrote its XML
    int tests, failures, skipped;
};

// The counts in one program's GoogleTest XML (read false when there is none).
GtestCounts gtest_counts(const std::string& xml);

struct JunitReport {
    std::string suites;  // the merged <testsuite> elements
    int tests = 0, failures = 0, skipped = 0;
};

// Adds one program's results: its XML (may be empty), and when failure is
// not empty, a failing test case that says it; skipped: it skipped itself.
void add_program(JunitReport* report, const std::string& arch, const std::string& program,
                 const std::string& xml, const std::string& failure, bool skipped, double seconds);

// The whole document.
std::string junit_document(const JunitReport& report);

}  // namespace vornelle_kit
