// What the kit runner's tests run (kit_runner_test.cpp): a program that ends
// as its one argument says. pass: exit 0; fail: exit 1; skip: exit 77; crash:
// an access violation it does not handle; hang FILE: starts itself as
// "sleep", writes that child's process id to FILE and waits forever; sleep:
// waits forever.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "pass") == 0) return printf("passing\n") < 0;
    if (strcmp(mode, "fail") == 0) {
        printf("failing on purpose\n");
        return 1;
    }
    if (strcmp(mode, "skip") == 0) return 77;
    if (strcmp(mode, "crash") == 0) {
        SetUnhandledExceptionFilter(NULL);
        *(volatile int*)(void*)0 = 1;
        return 0;
    }
    if (strcmp(mode, "sleep") == 0) Sleep(INFINITE);
    if (strcmp(mode, "hang") == 0 && argc > 2) {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(NULL, self, sizeof self);
        char command[MAX_PATH + 16];
        snprintf(command, sizeof command, "\"%s\" sleep", self);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child = {};
        if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child)) return 3;
        FILE* file = fopen(argv[2], "w");
        if (!file) return 3;
        fprintf(file, "%lu\n", (unsigned long)child.dwProcessId);
        fclose(file);
        Sleep(INFINITE);
    }
    fprintf(stderr, "usage: kit_helper pass|fail|skip|crash|sleep|hang FILE\n");
    return 2;
}
