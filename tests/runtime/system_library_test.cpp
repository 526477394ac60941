// Libraries from the system folder only, on the real platform: the system's
// own library is found there by both ways of loading, a library beside the
// program never is (though this process's search would find it), a name with
// a folder in it is refused, and where the platform refuses the search flag the
// library is loaded by the system folder's full path (never a name too long
// for it, nor without the system folder's whole name); a function is found,
// typed from its declaration, in the system folder's library only; the search
// restriction asks for the system folder and reports what the platform answers.
#include <windows.h>

#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "runtime/system_library.h"
#include "tests/support/import_patch.h"

using namespace vornelle;
using vornelle_test::ScopedImportPatch;

namespace {

// Beside this test program (tests/runtime/CMakeLists.txt builds it there).
const char PLANTED_NAME[] = "runtime_planted.dll";

std::string folder_of(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}

std::string module_path(HMODULE module) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

std::string system_folder() {
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    return std::string(folder, length);
}

// Where this process's system libraries really are. A 32-bit program on
// 64-bit Windows (WoW64) is given system32 as its system folder, and the
// platform redirects that name to SysWOW64, which is the path its loaded
// libraries report; elsewhere it is the system folder itself.
std::string loaded_system_folder() {
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    typedef UINT(WINAPI * Wow64FolderFunction)(LPSTR, UINT);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    IsWow64ProcessFunction is_wow64 =
        (IsWow64ProcessFunction)(void*)GetProcAddress(kernel, "IsWow64Process");
    Wow64FolderFunction wow64_folder =
        (Wow64FolderFunction)(void*)GetProcAddress(kernel, "GetSystemWow64DirectoryA");
    BOOL wow64 = FALSE;
    if (!is_wow64 || !is_wow64(GetCurrentProcess(), &wow64) || !wow64) return system_folder();
    char folder[MAX_PATH] = {};
    UINT length = wow64_folder ? wow64_folder(folder, sizeof folder) : 0;
    EXPECT_NE(length, 0u) << "a WoW64 process without a WoW64 system folder";
    return std::string(folder, length);
}

// The same file, whatever the names: volume and file index of open handles.
bool same_file(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::string* paths[] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileA(paths[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE) return false;
        BOOL read = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!read) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

typedef HMODULE (*Loader)(const char* name);

struct LoaderCase {
    const char* what;
    Loader load;
};

const LoaderCase LOADERS[] = {
    {"load_system_library", load_system_library},
    {"load_system_library_by_path", load_system_library_by_path},
};

TEST(SystemLibrary, TheSystemsOwnLibraryComesFromTheSystemFolder) {
    for (const LoaderCase& loader : LOADERS) {
        for (const char* name : {"bcrypt.dll", "KERNEL32.DLL"}) {
            HMODULE library = loader.load(name);
            ASSERT_NE(library, (HMODULE)0) << loader.what << " " << name;
            std::string path = module_path(library);
            // Wine's WoW64 keeps the system32 name, Windows reports SysWOW64:
            // either is this process's system folder, and the file is the one
            // that the system folder's name leads to.
            std::string folder = folder_of(path);
            EXPECT_TRUE(_stricmp(folder.c_str(), loaded_system_folder().c_str()) == 0 ||
                        _stricmp(folder.c_str(), system_folder().c_str()) == 0)
                << loader.what << " " << name << ": " << path;
            EXPECT_TRUE(same_file(path, system_folder() + "\\" + name))
                << loader.what << " " << name << ": " << path;
            FreeLibrary(library);
        }
    }
}

TEST(SystemLibrary, ALibraryBesideTheProgramIsNeverLoaded) {
    std::string planted = folder_of(module_path(NULL)) + "\\" + PLANTED_NAME;
    ASSERT_NE(GetFileAttributesA(planted.c_str()), INVALID_FILE_ATTRIBUTES) << planted;
    for (const LoaderCase& loader : LOADERS) {
        EXPECT_EQ(loader.load(PLANTED_NAME), (HMODULE)0) << loader.what;
        EXPECT_EQ(loader.load("no_such_library.dll"), (HMODULE)0) << loader.what;
    }
    // This process's search is not restricted: a plain load by name finds the
    // planted library, so the refusals above are load_system_library's own.
    HMODULE byName = LoadLibraryA(PLANTED_NAME);
    EXPECT_NE(byName, (HMODULE)0);
    if (byName) FreeLibrary(byName);
    DeleteFileA((planted + ".loaded").c_str());
}

// LoadLibraryExA as a platform without the search flags answers it: any call
// with LIBRARY_SEARCH_SYSTEM_FOLDER fails with refusalError; other calls are
// the platform's, and their names are kept.
DWORD refusalError;
std::string loadedByName;
HMODULE(WINAPI* platformLoadEx)(LPCSTR, HANDLE, DWORD);
HMODULE WINAPI refusing_load_ex(LPCSTR name, HANDLE file, DWORD flags) {
    if (flags & LIBRARY_SEARCH_SYSTEM_FOLDER) {
        SetLastError(refusalError);
        return NULL;
    }
    loadedByName = name;
    return platformLoadEx(name, file, flags);
}

struct RefusalCase {
    const char* what;
    DWORD error;
    bool fallsBack;  // on to the system folder's full path
};

// No platform here refuses the flag, so the refusal is injected into the
// program's own import of LoadLibraryExA.
TEST(SystemLibrary, ARefusedFlagFallsBackToTheSystemFoldersFullPath) {
    const RefusalCase cases[] = {
        {"the flag refused as unknown", ERROR_INVALID_PARAMETER, true},
        {"the library not found", ERROR_MOD_NOT_FOUND, false},
    };
    for (const RefusalCase& c : cases) {
        ScopedImportPatch patch("kernel32.dll", "LoadLibraryExA", (void*)refusing_load_ex);
        ASSERT_NE(patch.original, nullptr);
        platformLoadEx = (HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD))patch.original;
        refusalError = c.error;
        loadedByName.clear();

        HMODULE library = load_system_library("bcrypt.dll");
        EXPECT_EQ(library != NULL, c.fallsBack) << c.what;
        EXPECT_EQ(loadedByName, c.fallsBack ? system_folder() + "\\bcrypt.dll" : "") << c.what;
        if (library) {
            EXPECT_EQ(_stricmp(module_path(library).c_str(),
                               (system_folder() + "\\bcrypt.dll").c_str()),
                      0)
                << module_path(library);
            FreeLibrary(library);
        }
        // The fallback never reaches beyond the system folder.
        EXPECT_EQ(load_system_library(PLANTED_NAME), (HMODULE)0) << c.what;
    }
    DeleteFileA((folder_of(module_path(NULL)) + "\\" + PLANTED_NAME + ".loaded").c_str());
}

// Where the platform refuses the flag, a plain name that makes the system
// folder's full path too long for MAX_PATH is not loaded by any shorter path:
// the longest name that fits is tried by its full path, one more character and
// nothing is tried at all.
TEST(SystemLibrary, ANameTooLongForTheSystemFoldersPathIsNeverLoaded) {
    const size_t fits = MAX_PATH - 2 - system_folder().size();  // folder, '\\', name, NUL
    struct Case {
        const char* what;
        size_t length;
        bool tried;
    };
    const Case cases[] = {
        {"the longest name that fits", fits, true},
        {"one character more", fits + 1, false},
        {"far longer", 4 * MAX_PATH, false},
    };
    for (const Case& c : cases) {
        std::string name(c.length - 4, 'a');
        name += ".dll";
        ScopedImportPatch patch("kernel32.dll", "LoadLibraryExA", (void*)refusing_load_ex);
        ASSERT_NE(patch.original, nullptr);
        platformLoadEx = (HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD))patch.original;
        refusalError = ERROR_INVALID_PARAMETER;
        for (const LoaderCase& loader : LOADERS) {
            loadedByName.clear();
            EXPECT_EQ(loader.load(name.c_str()), (HMODULE)0) << loader.what << ": " << c.what;
            EXPECT_EQ(loadedByName, c.tried ? system_folder() + "\\" + name : "")
                << loader.what << ": " << c.what;
        }
    }
}

// GetSystemDirectoryA as a broken system would answer it: failing (0), or
// asking for a buffer larger than MAX_PATH, with the part of the folder's name
// that fitted in the buffer.
UINT systemFolderAnswer;
UINT WINAPI broken_system_folder(LPSTR buffer, UINT size) {
    if (systemFolderAnswer && size > 10) memcpy(buffer, "C:\\Windows", 11);
    if (!systemFolderAnswer) SetLastError(ERROR_INVALID_FUNCTION);
    return systemFolderAnswer;
}

// No working system has a system folder it cannot name within MAX_PATH, so
// the answer is injected into the program's own import: without the whole
// folder's name nothing is loaded by path, least of all from the part of it
// that fitted.
TEST(SystemLibrary, WithoutTheSystemFoldersWholeNameNothingIsLoaded) {
    struct Case {
        const char* what;
        UINT answer;
    };
    const Case cases[] = {
        {"the folder cannot be had", 0},
        {"the folder is longer than MAX_PATH", MAX_PATH + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        systemFolderAnswer = c.answer;
        ScopedImportPatch folder("kernel32.dll", "GetSystemDirectoryA",
                                 (void*)broken_system_folder);
        ScopedImportPatch load("kernel32.dll", "LoadLibraryExA", (void*)refusing_load_ex);
        ASSERT_NE(folder.original, nullptr);
        ASSERT_NE(load.original, nullptr);
        platformLoadEx = (HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD))load.original;
        refusalError = ERROR_INVALID_PARAMETER;
        for (const LoaderCase& loader : LOADERS) {
            loadedByName.clear();
            EXPECT_EQ(loader.load("bcrypt.dll"), (HMODULE)0) << loader.what;
            EXPECT_EQ(loadedByName, "") << loader.what;
        }
    }
}

// The search restriction as platforms answer it: one without the call (as
// Windows 7 without its update), one that refuses the flag, one that takes it.
// Every platform this runs on has the call and takes the flag, and a real
// restriction would change this process's search for the tests after it, so
// the platform is stood in for by the program's own import of GetProcAddress.
struct RestrictionCase {
    const char* what;
    bool hasCall;
    BOOL answer;
};
const RestrictionCase* restriction;
DWORD restrictionFlags;
int restrictionCalls;
FARPROC(WINAPI* platformGetProcAddress)(HMODULE, LPCSTR);
BOOL WINAPI standing_in_restriction(DWORD flags) {
    ++restrictionCalls;
    restrictionFlags = flags;
    if (!restriction->answer) SetLastError(ERROR_INVALID_PARAMETER);
    return restriction->answer;
}
FARPROC WINAPI restriction_lookup(HMODULE module, LPCSTR name) {
    if (!IS_INTRESOURCE(name) && strcmp(name, "SetDefaultDllDirectories") == 0) {
        return restriction->hasCall ? (FARPROC)(void*)standing_in_restriction : NULL;
    }
    return platformGetProcAddress(module, name);
}

TEST(SystemLibrary, TheRestrictionAsksForTheSystemFolderAndReportsThePlatformsAnswer) {
    const RestrictionCase cases[] = {
        {"no such call", false, FALSE},
        {"the flag refused", true, FALSE},
        {"the flag taken", true, TRUE},
    };
    for (const RestrictionCase& c : cases) {
        SCOPED_TRACE(c.what);
        restriction = &c;
        restrictionFlags = 0;
        restrictionCalls = 0;
        bool restricted;
        {
            ScopedImportPatch patch("kernel32.dll", "GetProcAddress", (void*)restriction_lookup);
            ASSERT_NE(patch.original, nullptr);
            platformGetProcAddress = (FARPROC(WINAPI*)(HMODULE, LPCSTR))patch.original;
            restricted = restrict_library_search();
        }
        EXPECT_EQ(restricted, c.hasCall && c.answer);
        EXPECT_EQ(restrictionCalls, c.hasCall ? 1 : 0);
        if (c.hasCall) {
            EXPECT_EQ(restrictionFlags, LIBRARY_SEARCH_SYSTEM_FOLDER);
        }
    }
}

// The typed lookup: a function comes typed from its own declaration, from the
// system folder's library; a function that library lacks, a library that is
// not the system folder's and a name with a folder give null.
TEST(SystemLibrary, AFunctionComesTypedFromTheSystemFoldersLibraryOnly) {
    static_assert(
        std::is_same<SYSTEM_FUNCTION(GetSystemDirectoryA), UINT(WINAPI*)(LPSTR, UINT)>::value,
        "the pointer has the declaration's type");
    auto folder = GET_SYSTEM_FUNCTION("kernel32.dll", GetSystemDirectoryA);
    ASSERT_NE(folder, nullptr);
    char path[MAX_PATH] = {};
    UINT length = folder(path, sizeof path);
    EXPECT_EQ(std::string(path, length), system_folder());

    // A name with A and W forms is looked up as the headers make it.
    HMODULE user = load_system_library("user32.dll");
    ASSERT_NE(user, (HMODULE)0);
    EXPECT_EQ((void*)GET_SYSTEM_FUNCTION("user32.dll", CharUpperBuff),
              (void*)GetProcAddress(user, "CharUpperBuffA"));

    EXPECT_EQ(GET_SYSTEM_FUNCTION("user32.dll", GetTickCount), nullptr);
    EXPECT_EQ(GET_SYSTEM_FUNCTION(PLANTED_NAME, GetTickCount), nullptr);
    std::string full = system_folder() + "\\kernel32.dll";
    EXPECT_EQ(GET_SYSTEM_FUNCTION(full.c_str(), GetTickCount), nullptr);
    std::string loaded = folder_of(module_path(NULL)) + "\\" + PLANTED_NAME + ".loaded";
    EXPECT_EQ(GetFileAttributesA(loaded.c_str()), INVALID_FILE_ATTRIBUTES) << loaded;
    DeleteFileA(loaded.c_str());
}

TEST(SystemLibrary, ANameWithAFolderIsRefused) {
    std::string full = system_folder() + "\\bcrypt.dll";
    const char* names[] = {full.c_str(), "..\\bcrypt.dll", "system32/bcrypt.dll",
                           "C:bcrypt.dll", "", nullptr};
    for (const LoaderCase& loader : LOADERS) {
        for (const char* name : names) {
            EXPECT_EQ(loader.load(name), (HMODULE)0)
                << loader.what << " " << (name ? name : "null");
        }
    }
}

TEST(SystemLibrary, PathIsFolderBackslashNameWhenItFits) {
    struct Case {
        const char* folder;
        const char* name;
        uint32_t size;
        const char* path;  // null: does not fit
    };
    const Case cases[] = {
        {"C:\\Windows\\system32", "bcrypt.dll", MAX_PATH, "C:\\Windows\\system32\\bcrypt.dll"},
        {"C:\\W", "b.dll", 11, "C:\\W\\b.dll"},  // exactly the length and the NUL
        {"C:\\W", "b.dll", 10, nullptr},
        {"C:\\W", "b.dll", 0, nullptr},
    };
    for (const Case& c : cases) {
        char path[MAX_PATH];
        memset(path, 'x', sizeof path);
        bool fits = system_library_path(c.folder, c.name, path, c.size);
        EXPECT_EQ(fits, c.path != nullptr) << c.folder << " " << c.name << " " << c.size;
        if (c.path && fits) {
            EXPECT_STREQ(path, c.path);
        }
        if (!c.path) {
            EXPECT_EQ(path[0], 'x') << "written although it does not fit";
        }
    }
}

}  // namespace
