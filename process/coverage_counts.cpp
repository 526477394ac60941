// The coverage build's start and end of gcov's counts, for a program that
// enters at WinMain: the C library's start-up would otherwise apply the
// runtime's pseudo-relocations (by which the runtime may reach the C
// library's data) and run gcov's registrations, and its exit would write the
// counts. Built only with VORNELLE_COVERAGE.
#include "process/coverage_counts.h"

extern "C" {
// MinGW's start-up step that resolves data imported by reference; done once
// per process, whoever asks.
void _pei386_runtime_relocator(void);
// The linker's list of static constructors: a mark, the constructors, a null.
extern void (*__CTOR_LIST__[])(void);
// gcov's runtime: its list of registered files, empty until a constructor
// registers one; and the writer of the counts of every registered file that
// it has not written yet, called without gcov's lock, which takes a
// thread-local index that a process may have none of (a test takes them all).
struct GcovMaster {
    unsigned version;
    void* root;
};
extern GcovMaster __gcov_master;
void __gcov_dump_int(void);
}

namespace vornelle {

// MinGW's own runner of the constructors also registers their ends with the
// C library's atexit, which without the C start-up is not set up: the list
// is walked here instead, only when no file is registered yet.
void start_coverage_counts() {
    _pei386_runtime_relocator();
    if (__gcov_master.root) return;
    for (int i = 1; __CTOR_LIST__[i]; ++i) __CTOR_LIST__[i]();
}

void exit_process(UINT code) {
    __gcov_dump_int();
    ExitProcess(code);
}

}  // namespace vornelle
