// run-tests.exe, the test kit's runner: from the kit's folder (its own) it
// runs every test program listed in each architecture's programs.txt that
// this machine runs (i686 everywhere, x86_64 on 64-bit Windows), each from a
// fresh folder of its own under the report folder, with its time limit, and
// prints the report: the machine's head, one line per program, the summary
// "N passed, N failed[, N skipped]"; report.txt and junit.xml hold the same.
// Exit code 0 only when no program failed and at least one passed; 1
// otherwise, 2 for a usage error. Started by a double-click, it waits for
// Enter before its window closes.
//   usage: run-tests.exe [--arch i686|x86_64] [--out FOLDER] [--kit FOLDER]
// programs.txt holds one program a line, fields split by tabs:
//   KIND NAME LIMIT_SECONDS EXE [ARG...]   (KIND: gtest or plain; EXE and the
//   ARGs may name {here}, the program's own folder in the kit)
#include <windows.h>

#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/kit/junit_report.h"
#include "tests/kit/machine_facts.h"
#include "tests/kit/program_run.h"
#include "vornelle_version.h"

using namespace vornelle_kit;

namespace {

struct ProgramEntry {
    std::string kind, name;
    unsigned limit;
    std::vector<std::string> arguments;
};

struct Tally {
    int passed = 0, failed = 0, skipped = 0;
};

std::wstring wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], length);
    out.resize(out.size() - 1);
    return out;
}

std::string utf8(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string out(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], length, NULL, NULL);
    out.resize(out.size() - 1);
    return out;
}

bool read_file(const std::string& path, std::string* text) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    text->clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) text->append(buffer, got);
    CloseHandle(file);
    return true;
}

bool write_file(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL);
    CloseHandle(file);
    return ok && written == text.size();
}

bool is_folder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool make_folder(const std::string& path) {
    return CreateDirectoryW(wide(path).c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string full_path(const std::string& path) {
    wchar_t out[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(wide(path).c_str(), MAX_PATH * 4, out, NULL);
    return length > 0 && length < MAX_PATH * 4 ? utf8(out) : path;
}

std::string own_folder() {
    wchar_t path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH * 4);
    std::string self = utf8(std::wstring(path, length));
    return self.substr(0, self.find_last_of('\\'));
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The programs of one architecture's programs.txt; false with why when unreadable.
bool read_programs(const std::string& folder, std::vector<ProgramEntry>* programs, std::string* why) {
    std::string text;
    if (!read_file(folder + "\\programs.txt", &text)) {
        *why = "no programs.txt in " + folder;
        return false;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (;;) {
            size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (fields.size() < 4 || (fields[0] != "gtest" && fields[0] != "plain")) {
            *why = "programs.txt: a line that is not KIND NAME LIMIT EXE [ARG...]: " + line;
            return false;
        }
        ProgramEntry entry;
        entry.kind = fields[0];
        entry.name = fields[1];
        entry.limit = (unsigned)strtoul(fields[2].c_str(), NULL, 10);
        if (entry.limit == 0) entry.limit = 900;
        entry.arguments.assign(fields.begin() + 3, fields.end());
        programs->push_back(entry);
    }
    return true;
}

// The report: written to the console as it goes and kept for report.txt.
struct Report {
    std::string text;
    void line(const std::string& line) {
        text += line + "\r\n";
        printf("%s\n", line.c_str());
        fflush(stdout);
    }
};

std::string format(const char* pattern, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, pattern);
    vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// Runs one program and says what became of it: its report line, its tally.
void run_one(const ProgramEntry& entry, const std::string& arch, const std::string& kitArch,
             const std::string& outArch, Report* report, JunitReport* junit, Tally* tally) {
    std::string here = kitArch + "\\" + entry.name;
    std::string work = outArch + "\\" + entry.name;
    make_folder(work);
    std::vector<std::string> arguments;
    for (const std::string& argument : entry.arguments) arguments.push_back(replaced(argument, "{here}", here));
    if (!arguments.empty() && arguments[0].find('\\') == std::string::npos) {
        arguments[0] = here + "\\" + arguments[0];
    }
    std::string xmlPath = work + "\\gtest.xml";
    if (entry.kind == "gtest") arguments.push_back("--gtest_output=xml:" + xmlPath);
    DeleteFileW(wide(xmlPath).c_str());
    RunResult run = run_program(arguments, work, work + "\\output.txt", entry.limit);

    std::string xml;
    if (entry.kind == "gtest") read_file(xmlPath, &xml);
    GtestCounts counts = gtest_counts(xml);
    std::string status, failure, tests;
    if (counts.read) {
        tests = format("%d tests", counts.tests);
        if (counts.failures) tests += format(", %d failed", counts.failures);
        if (counts.skipped) tests += format(", %d skipped", counts.skipped);
    }
    if (run.outcome == RUN_NOT_STARTED) {
        status = "FAILED";
        failure = "could not be started: " + run.detail;
    } else if (run.outcome == RUN_TIMED_OUT) {
        status = "TIMED OUT";
        failure = format("still running after its limit of %u s; ended with everything it started",
                         entry.limit);
    } else if (is_crash(run.exitCode)) {
        status = "CRASHED";
        failure = format("crashed: exception 0x%08lX", run.exitCode);
    } else if (run.exitCode == 77 && entry.kind == "plain") {
        status = "skipped";
    } else if (run.exitCode != 0) {
        status = "FAILED";
        failure = format("exit code %lu", run.exitCode);
    } else if (counts.read && counts.tests > 0 && counts.skipped == counts.tests) {
        status = "skipped";
    } else if (entry.kind == "gtest" && !counts.read) {
        status = "FAILED";
        failure = "exit code 0 but no GoogleTest XML written";
    } else {
        status = "passed";
    }
    if (failure.empty()) {
        tally->passed += status == "passed";
        tally->skipped += status == "skipped";
    } else {
        tally->failed += 1;
    }
    add_program(junit, arch, entry.name, xml, failure, status == "skipped", run.seconds);
    std::string line = format("%-7s %-10s %-28s %7.1f s", arch.c_str(), status.c_str(),
                              entry.name.c_str(), run.seconds);
    if (!tests.empty()) line += "  " + tests;
    if (!failure.empty()) line += "  (" + failure + "; output in " + work + "\\output.txt)";
    if (!run.detail.empty() && run.outcome != RUN_NOT_STARTED) line += "  [" + run.detail + "]";
    report->line(line);
}

std::string local_time_name() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return format("%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
}

// Started by a double-click, the runner has a console of its own, which
// would close with it: then it waits for Enter, so that the report can be
// read. With its output going elsewhere, or a console shared with a command
// prompt, it does not wait.
void keep_console_open() {
    DWORD mode = 0, processes[2];
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
    if (GetConsoleProcessList(processes, 2) != 1) return;
    printf("Press Enter to close this window.\n");
    fflush(stdout);
    getchar();
}

}  // namespace

int main() {
    // Arguments from the wide command line: paths may hold any character.
    int count = 0;
    LPWSTR* wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string onlyArch, out, kit = own_folder();
    const char* usage = "usage: run-tests.exe [--arch i686|x86_64] [--out FOLDER] [--kit FOLDER]";
    for (int i = 1; i < count; ++i) {
        std::string option = utf8(wideArguments[i]);
        if (i + 1 >= count || (option != "--arch" && option != "--out" && option != "--kit")) {
            fprintf(stderr, "run-tests: %s\n", usage);
            return 2;
        }
        std::string value = utf8(wideArguments[++i]);
        if (option == "--arch") onlyArch = value;
        if (option == "--out") out = value;
        if (option == "--kit") kit = value;
    }
    if (!onlyArch.empty() && onlyArch != "i686" && onlyArch != "x86_64") {
        fprintf(stderr, "run-tests: unknown architecture %s\n%s\n", onlyArch.c_str(), usage);
        return 2;
    }
    // No crash dialog, no "insert a disk" box: a test program that fails ends.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    kit = full_path(kit);
    if (out.empty()) out = kit + "\\report-" + local_time_name();
    out = full_path(out);
    if (!make_folder(out)) {
        fprintf(stderr, "run-tests: cannot make the report folder %s (error %lu)\n", out.c_str(),
                (unsigned long)GetLastError());
        return 1;
    }

    Report report;
    MachineFacts facts = machine_facts();
    report.line("Vornelle test kit " VORNELLE_VERSION_TEXT);
    report.line("Windows:      " + facts.windows);
    report.line("Architecture: " + facts.architecture);
    report.line("WoW64:        " + facts.wow64);
    report.line("Code pages:   " + facts.codePages);
    report.line("Display DPI:  " + facts.dpi);
    report.line("Under Wine:   " + facts.wine);
    report.line("Kit:          " + kit);
    report.line("Report:       " + out);
    report.line("");

    Tally tally;
    JunitReport junit;
    int architecturesRun = 0;
    for (const char* arch : {"i686", "x86_64"}) {
        if (!onlyArch.empty() && onlyArch != arch) continue;
        if (std::string(arch) == "x86_64" && !facts.x86_64Runs) {
            report.line("x86_64: not run: this Windows does not run 64-bit x86 programs");
            continue;
        }
        std::string kitArch = kit + "\\" + arch;
        std::vector<ProgramEntry> programs;
        std::string why;
        if (!is_folder(kitArch) || !read_programs(kitArch, &programs, &why)) {
            report.line(std::string(arch) + ": FAILED: " + (why.empty() ? "no folder " + kitArch : why));
            tally.failed += 1;
            continue;
        }
        std::string outArch = out + "\\" + arch;
        make_folder(outArch);
        ++architecturesRun;
        DWORD begin = GetTickCount();
        for (const ProgramEntry& entry : programs) run_one(entry, arch, kitArch, outArch, &report, &junit, &tally);
        report.line(format("%s: %u programs in %lu s", arch, (unsigned)programs.size(),
                           (unsigned long)((GetTickCount() - begin) / 1000)));
    }
    if (architecturesRun == 0 && tally.failed == 0) {
        report.line("no architecture was run");
        tally.failed += 1;
    }
    std::string summary = format("%d passed, %d failed", tally.passed, tally.failed);
    if (tally.skipped) summary += format(", %d skipped", tally.skipped);
    report.line("");
    report.line(summary);
    bool written = write_file(out + "\\report.txt", report.text) &&
                   write_file(out + "\\junit.xml", junit_document(junit));
    if (!written) fprintf(stderr, "run-tests: could not write report.txt and junit.xml in %s\n", out.c_str());
    keep_console_open();
    return tally.failed == 0 && tally.passed > 0 && written ? 0 : 1;
}
