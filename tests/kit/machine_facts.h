// What the kit's report names about the machine it ran on: the Windows version
// and build, the architecture, WoW64 or not, the code pages, the display's DPI
// and whether Wine runs it. Each fact is asked of the system as it runs; one
// that the system cannot tell is written as "not known", never guessed.
#pragma once
#include <string>

namespace vornelle_kit {

struct MachineFacts {
    std::string windows;       // "Windows 10.0 build 19045 (Service Pack ...)"
    std::string architecture;  // the machine's own: "x86", "x86_64", "ARM64"
    std::string wow64;         // "no", or "yes (i686 on x86_64)"
    std::string codePages;     // "ANSI 1252, OEM 437"
    std::string dpi;           // "96 x 96"
    std::string wine;          // "no", or "yes, Wine 8.0"
    bool x86_64Runs;           // whether 64-bit x86 programs run here
};

MachineFacts machine_facts();

}  // namespace vornelle_kit
