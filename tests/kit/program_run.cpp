// Running one test program under a job object (program_run.h). The job kills
// all its processes when its handle closes, and it turns off the system's
// crash dialog for each of them, so a crash ends the program at once instead
// of waiting for a click. Where the runner itself is in a job that forbids
// breaking away (Windows 7 has no nested jobs), the program is still run and
// timed, and its own process is ended on time-out.
#include "tests/kit/program_run.h"

#include <windows.h>

#include <cstdio>

namespace vornelle_kit {
namespace {

// One argument quoted as CommandLineToArgvW and the C runtime read it.
std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::wstring wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], length);
    out.resize(out.size() - 1);
    return out;
}

std::string last_error_text(const char* what) {
    char text[128];
    snprintf(text, sizeof text, "%s failed (error %lu)", what, (unsigned long)GetLastError());
    return text;
}

}  // namespace

bool is_crash(unsigned long exitCode) { return exitCode >= 0xC0000000ul; }

RunResult run_program(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& outputFile, unsigned limitSeconds) {
    RunResult result = {RUN_NOT_STARTED, 0, 0.0, ""};
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + quoted(argument);
    std::wstring command = wide(line);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE output = CreateFileW(wide(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (output == INVALID_HANDLE_VALUE) {
        result.detail = last_error_text("creating its output file");
        return result;
    }
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, NULL);

    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    std::wstring workFolder = wide(folder);
    BOOL started = CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, flags | CREATE_BREAKAWAY_FROM_JOB,
                                  NULL, workFolder.c_str(), &startup, &process);
    if (!started) {
        // The runner's own job may not allow breaking away: start it inside.
        started = CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, flags, NULL,
                                 workFolder.c_str(), &startup, &process);
    }
    if (!started) {
        result.detail = last_error_text("CreateProcess");
        CloseHandle(output);
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (job) CloseHandle(job);
        return result;
    }
    bool inJob = job && AssignProcessToJobObject(job, process.hProcess);
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    ResumeThread(process.hThread);

    DWORD waited = WaitForSingleObject(process.hProcess, limitSeconds * 1000ul);
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.outcome = RUN_EXITED;
        result.exitCode = code;
    } else {
        result.outcome = RUN_TIMED_OUT;
        if (inJob) TerminateJobObject(job, 1);
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    QueryPerformanceCounter(&end);
    result.seconds = (double)(end.QuadPart - begin.QuadPart) / (double)frequency.QuadPart;
    if (inJob) TerminateJobObject(job, 1);  // what the program left running
    if (!inJob) result.detail = "not in a job of its own: its children were not watched";

    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (job) CloseHandle(job);
    return result;
}

}  // namespace vornelle_kit
