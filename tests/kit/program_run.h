// One test program run as the kit runs it: started suspended inside a job
// object of its own, with its output in a file, from a folder of its own,
// ended with everything it started when it outlives its time limit; the job
// also ends whatever the program leaves running when it exits.
#pragma once
#include <string>
#include <vector>

namespace vornelle_kit {

enum RunOutcome { RUN_EXITED, RUN_TIMED_OUT, RUN_NOT_STARTED };

struct RunResult {
    RunOutcome outcome;
    unsigned long exitCode;  // RUN_EXITED
    double seconds;
    std::string detail;      // RUN_NOT_STARTED: why
};

// Runs arguments[0] with the rest as its arguments (each quoted as the C
// runtime reads a command line), from folder, its standard output and error
// into outputFile; ends it and its job after limitSeconds.
RunResult run_program(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& outputFile, unsigned limitSeconds);

// An exit code that is an NTSTATUS error (0xC0000000 and up): the program
// ended by an exception it did not handle (a crash), not by exiting.
bool is_crash(unsigned long exitCode);

}  // namespace vornelle_kit
