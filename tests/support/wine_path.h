// Paths for test programs: the build hands them Unix paths, which the Windows
// side reaches through Wine's Z: drive, or finds beside itself in the test kit.
#pragma once
#include <windows.h>

#include <string>

namespace vornelle_test {

// The folder of the running test program, without a trailing backslash.
inline std::string own_folder() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    std::string self(path, length);
    return self.substr(0, self.find_last_of('\\'));
}

// A file or folder the build names by its Unix path, as the test program
// reaches it: the one of the same name beside the test program when there is
// one (the test kit puts what each program needs beside it, and Windows has
// no Z: drive), else the Unix path through Wine's Z: drive ("/a/b.exe" ->
// "Z:\a\b.exe"); a path that is already a Windows one is unchanged.
inline std::string windows_path(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string beside = own_folder() + "\\" + path.substr(path.find_last_of('/') + 1);
    if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
    std::string converted = "Z:" + path;
    for (char& c : converted) {
        if (c == '/') c = '\\';
    }
    return converted;
}

}  // namespace vornelle_test
