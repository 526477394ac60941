// run-tests.exe on small kits of kit_helper programs: a program that fails,
// one that hangs past its limit (with a child that hangs too) and one that
// crashes each appear in the report as such, the summary counts them, the
// JUnit XML holds a failing case for each, and the exit code is 0 only when
// no program failed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/wine_path.h"

using namespace vornelle_test;

namespace {

// Chosen at compile time by pointer size; it names the kit's architecture folder and the --arch
// value, and report lines are expected to start with it.
const char* const ARCH = sizeof(void*) == 8 ? "x86_64" : "i686";

struct KitProgram {
    const char* name;
    // Written as the third tab-separated field of the program's line in programs.txt.
    unsigned limit;
    const char* mode;
};

// An empty string when the file cannot be opened. Reading goes in 4096-byte pieces until ReadFile
// fails or returns no bytes at end of file.
std::string read_text(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// The report line of program NAME ("" when there is none).
std::string line_of(const std::string& report, const std::string& name) {
    // The report's lines end in "\r\n"; splitting on '\n' leaves the '\r' on each line. The name
    // must stand between spaces, so "first" does not match a line that contains only "first-x".
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        if (line.compare(0, strlen(ARCH) + 1, std::string(ARCH) + " ") == 0 &&
            line.find(" " + name + " ") != std::string::npos) {
            return line;
        }
        start = end + 1;
    }
    return "";
}

// A kit of the given programs in a fresh folder, run by run-tests.exe.
class KitRunnerTest : public ::testing::Test {
protected:
    std::string folder, report, junit;
    DWORD exitCode = 0;

    // The process id and tick count keep each test's folder apart. The space in "vornelle kit"
    // means every path on a command line must be quoted.
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + "vornelle kit " + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL)) << folder;
        // The kit's programs.txt goes in this architecture folder.
        ASSERT_TRUE(CreateDirectoryA((folder + "\\" + ARCH).c_str(), NULL));
    }
    void TearDown() override {
        // The folder is removed by cmd's rd; if that fails or outlasts its 30-second wait, the
        // folder stays and the test result is unaffected.
        std::string command = "cmd /c rd /s /q \"" + folder + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &startup,
                           &process)) {
            WaitForSingleObject(process.hProcess, 30000);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }

    // Runs the kit of programs; with no programs, the kit has no programs.txt.
    void run_kit(const std::vector<KitProgram>& programs) {
        std::string helper = windows_path(KIT_HELPER_EXE);
        std::string list;
        for (const KitProgram& program : programs) {
            // Tab-separated fields: "plain", the name, the limit, the helper's path and its mode.
            // A "hang" program also gets the path of child.txt, where it writes its child's
            // process id.
            list += std::string("plain\t") + program.name + "\t" + std::to_string(program.limit) + "\t" +
                    helper + "\t" + program.mode;
            if (std::string(program.mode) == "hang") list += "\t" + folder + "\\child.txt";
            list += "\r\n";
        }
        // An empty list writes no programs.txt at all, which AKitWithoutItsListFails relies on.
        if (!programs.empty()) {
            HANDLE file = CreateFileA((folder + "\\" + ARCH + "\\programs.txt").c_str(), GENERIC_WRITE, 0,
                                      NULL, CREATE_ALWAYS, 0, NULL);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(file, list.data(), (DWORD)list.size(), &written, NULL);
            CloseHandle(file);
        }

        std::string out = folder + "\\report";
        std::string command = "\"" + windows_path(RUN_TESTS_EXE) + "\" --arch " + ARCH + " --kit \"" +
                              folder + "\" --out \"" + out + "\"";
        // Inheritable, and passed with inheritance on, so run-tests.exe writes its console output
        // into console.txt.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        HANDLE console = CreateFileA((folder + "\\console.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                     &inherit, CREATE_ALWAYS, 0, NULL);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = console;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, folder.c_str(), &startup,
                                   &process))
            << command;
        // Only this process's copy is closed; the child keeps its inherited one.
        CloseHandle(console);
        // An EXPECT, so the report and XML are still read. If run-tests.exe is still running,
        // exitCode will hold STILL_ACTIVE (259).
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0) << "run-tests.exe hung";
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        report = read_text(out + "\\report.txt");
        junit = read_text(out + "\\junit.xml");
        // The console output is expected to be the same report as report.txt, so their sizes must
        // agree.
        EXPECT_EQ(read_text(folder + "\\console.txt").size(), report.size()) << "the console saw another report";
    }
};

TEST_F(KitRunnerTest, PassingAndSkippedProgramsExitZero) {
    run_kit({{"first", 60, "pass"}, {"second", 60, "pass"}, {"nothing-to-do", 60, "skip"}});
    // A skip exit (77) does not fail the run.
    EXPECT_EQ(exitCode, 0u) << report;
    EXPECT_NE(line_of(report, "first").find(" passed "), std::string::npos) << report;
    EXPECT_NE(line_of(report, "nothing-to-do").find(" skipped "), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n2 passed, 0 failed, 1 skipped\r\n"), std::string::npos) << report;
    // kit_helper writes no GoogleTest XML, so each program counts as a single test case: three in
    // all, one of them skipped.
    EXPECT_NE(junit.find("<testsuites name=\"vornelle-tests\" tests=\"3\" failures=\"0\" skipped=\"1\">"),
              std::string::npos)
        << junit;
}

TEST_F(KitRunnerTest, FailedHungAndCrashedProgramsAreReportedAndFailTheRun) {
    DWORD begin = GetTickCount();
    // "hangs" has a 3-second limit, and the other programs' 60-second limits bound the run only if
    // something else hangs.
    run_kit({{"fails", 60, "fail"}, {"hangs", 3, "hang"}, {"crashes", 60, "crash"}, {"passes", 60, "pass"}});
    EXPECT_EQ(exitCode, 1u) << report;
    // The hanging helper sleeps forever, so a run well under 60 seconds shows it was ended near
    // its 3-second limit.
    EXPECT_LT(GetTickCount() - begin, 60000u) << "the hung program was not ended at its limit";
    EXPECT_NE(line_of(report, "fails").find(" FAILED "), std::string::npos) << report;
    EXPECT_NE(line_of(report, "fails").find("exit code 1"), std::string::npos) << report;
    EXPECT_NE(line_of(report, "hangs").find(" TIMED OUT "), std::string::npos) << report;
    EXPECT_NE(line_of(report, "crashes").find(" CRASHED "), std::string::npos) << report;
    // The crash is the helper's write to address 0, an access violation whose NTSTATUS is
    // 0xC0000005.
    EXPECT_NE(line_of(report, "crashes").find("0xC0000005"), std::string::npos) << report;
    EXPECT_NE(line_of(report, "passes").find(" passed "), std::string::npos) << report;
    // With nothing skipped, the expected summary has no skipped count.
    EXPECT_NE(report.find("\r\n1 passed, 3 failed\r\n"), std::string::npos) << report;
    EXPECT_NE(junit.find("<testsuites name=\"vornelle-tests\" tests=\"4\" failures=\"3\" skipped=\"0\">"),
              std::string::npos)
        << junit;
    // Each failed program needs a case named after it.
    for (const char* name : {"fails", "hangs", "crashes"}) {
        EXPECT_NE(junit.find(std::string("<testcase name=\"") + name + "\""), std::string::npos) << junit;
    }

    // The hung program's child ended with it.
    DWORD child = strtoul(read_text(folder + "\\child.txt").c_str(), NULL, 10);
    // An empty or missing child.txt reads as 0.
    ASSERT_NE(child, 0u) << "the hanging program started no child";
    // A child that has already ended may not open; that case counts as ended and is not checked
    // further.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, child);
    if (process) {
        // Five seconds allow the job's kill to finish.
        EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "its child still runs";
        CloseHandle(process);
    }
}

TEST_F(KitRunnerTest, AKitWithoutItsListFails) {
    // An empty list leaves the kit without programs.txt.
    run_kit({});
    EXPECT_EQ(exitCode, 1u) << report;
    EXPECT_NE(report.find("FAILED: no programs.txt"), std::string::npos) << report;
    // The missing list itself counts as one failed program.
    EXPECT_NE(report.find("\r\n0 passed, 1 failed\r\n"), std::string::npos) << report;
}

}  // namespace
