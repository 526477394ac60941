// The machine's facts for the report's head (machine_facts.h). ntdll.dll is
// loaded by the system folder's full path; the calls that older Windows lack
// (IsWow64Process2, SetProcessDPIAware) and Wine's own wine_get_version are
// looked up with GetProcAddress, so the runner starts on Windows 7 to 11.
#include "tests/kit/machine_facts.h"

#include <windows.h>

#include <cstdio>

namespace vornelle_kit {
namespace {

typedef LONG(WINAPI* RtlGetVersionCall)(OSVERSIONINFOEXW*);
typedef const char*(__cdecl* WineGetVersionCall)(void);
typedef BOOL(WINAPI* IsWow64Process2Call)(HANDLE, USHORT*, USHORT*);
typedef BOOL(WINAPI* IsWow64ProcessCall)(HANDLE, BOOL*);
typedef BOOL(WINAPI* SetProcessDpiAwareCall)(void);

const USHORT MACHINE_I386 = 0x014c, MACHINE_AMD64 = 0x8664, MACHINE_ARM64 = 0xAA64;

// ntdll.dll from the system folder, by its full path.
HMODULE system_ntdll() {
    wchar_t path[MAX_PATH + 16] = {};
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    lstrcatW(path, L"\\ntdll.dll");
    return LoadLibraryW(path);
}

std::string narrow(const wchar_t* text) {
    char out[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, NULL, NULL);
    return out;
}

std::string machine_name(USHORT machine) {
    switch (machine) {
        case MACHINE_I386: return "x86";
        case MACHINE_AMD64: return "x86_64";
        case MACHINE_ARM64: return "ARM64";
    }
    char text[32];
    snprintf(text, sizeof text, "machine 0x%04x", machine);
    return text;
}

}  // namespace

MachineFacts machine_facts() {
    MachineFacts facts;
    HMODULE ntdll = system_ntdll();
    facts.windows = "not known (ntdll.dll not loaded from the system folder)";
    RtlGetVersionCall get_version =
        ntdll ? (RtlGetVersionCall)(void*)GetProcAddress(ntdll, "RtlGetVersion") : NULL;
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (get_version && get_version(&version) == 0) {
        char text[160];
        snprintf(text, sizeof text, "%lu.%lu build %lu", (unsigned long)version.dwMajorVersion,
                 (unsigned long)version.dwMinorVersion, (unsigned long)version.dwBuildNumber);
        facts.windows = text;
        std::string pack = narrow(version.szCSDVersion);
        if (!pack.empty()) facts.windows += " (" + pack + ")";
        facts.windows += version.wProductType == VER_NT_WORKSTATION ? ", workstation" : ", server";
    }

    WineGetVersionCall wine_version =
        ntdll ? (WineGetVersionCall)(void*)GetProcAddress(ntdll, "wine_get_version") : NULL;
    facts.wine = wine_version ? std::string("yes, Wine ") + wine_version() : "no";

    // The process's and the machine's architectures: IsWow64Process2 where
    // present (Windows 10 1511 and later), else IsWow64Process and the
    // native system information.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    IsWow64Process2Call wow2 = (IsWow64Process2Call)(void*)GetProcAddress(kernel, "IsWow64Process2");
    USHORT process = 0, native = 0;
    if (wow2 && wow2(GetCurrentProcess(), &process, &native)) {
        facts.architecture = machine_name(native);
        facts.wow64 = process == 0 ? "no" : "yes (" + machine_name(process) + " program on " +
                                                machine_name(native) + ", IsWow64Process2)";
    } else {
        SYSTEM_INFO info = {};
        GetNativeSystemInfo(&info);
        switch (info.wProcessorArchitecture) {
            case PROCESSOR_ARCHITECTURE_INTEL: native = MACHINE_I386; break;
            case PROCESSOR_ARCHITECTURE_AMD64: native = MACHINE_AMD64; break;
            case 12 /* PROCESSOR_ARCHITECTURE_ARM64 */: native = MACHINE_ARM64; break;
        }
        facts.architecture = native ? machine_name(native) : "not known";
        IsWow64ProcessCall wow = (IsWow64ProcessCall)(void*)GetProcAddress(kernel, "IsWow64Process");
        BOOL under = FALSE;
        if (!wow || !wow(GetCurrentProcess(), &under)) {
            facts.wow64 = "not known";
        } else {
            facts.wow64 = under ? "yes (IsWow64Process)" : "no";
        }
    }
    // x64 programs run on x64 Windows, and on ARM64 from Windows 11 (build 22000).
    facts.x86_64Runs = native == MACHINE_AMD64 ||
                       (native == MACHINE_ARM64 && version.dwBuildNumber >= 22000);
#ifdef _WIN64
    facts.x86_64Runs = true;
#endif

    char text[96];
    snprintf(text, sizeof text, "ANSI %u, OEM %u", GetACP(), GetOEMCP());
    facts.codePages = text;

    // The display's own DPI, not the 96 that Windows tells a program that
    // is not DPI-aware.
    SetProcessDpiAwareCall aware = (SetProcessDpiAwareCall)(void*)GetProcAddress(
        GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware");
    if (aware) aware();
    HDC screen = GetDC(NULL);
    if (screen) {
        snprintf(text, sizeof text, "%d x %d", GetDeviceCaps(screen, LOGPIXELSX),
                 GetDeviceCaps(screen, LOGPIXELSY));
        facts.dpi = text;
        ReleaseDC(NULL, screen);
    } else {
        facts.dpi = "not known (no display)";
    }
    return facts;
}

}  // namespace vornelle_kit
