#pragma once
// What the benches share to count instructions under callgrind: whether valgrind is there, and
// the totals of one dump file (the instructions and the simulated cache misses, with
// --cache-sim=yes, split by level and by instruction or data, so a bench picks the ones it reports).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// False (and says so) when valgrind is not installed: the bench then prints no instruction counts.
inline bool ValgrindInstalled() {
    if (std::system("command -v valgrind >/dev/null 2>&1") == 0) return true;
    std::printf("(valgrind not installed: no instruction counts)\n");
    return false;
}

struct CallgrindTotals {
    long long instructions = 0;
    long long firstLevelInstructionMisses = 0, firstLevelDataMisses = 0; // data: reads and writes
    long long lastLevelInstructionMisses = 0, lastLevelDataMisses = 0;

    static CallgrindTotals Read(const std::string& file) {
        std::ifstream dump(file);
        std::string line, events;
        CallgrindTotals c;
        while (std::getline(dump, line)) {
            if (line.rfind("events:", 0) == 0) events = line.substr(7);
            if (line.rfind("totals:", 0) != 0 && line.rfind("summary:", 0) != 0) continue;
            std::istringstream names(events), values(line.substr(line.find(':') + 1));
            std::string name;
            long long v = 0;
            c = {}; // a file may hold both lines: the last one read stands
            while (names >> name && values >> v) {
                if (name == "Ir") c.instructions = v;
                else if (name == "I1mr") c.firstLevelInstructionMisses += v;
                else if (name == "D1mr" || name == "D1mw") c.firstLevelDataMisses += v;
                else if (name == "ILmr") c.lastLevelInstructionMisses += v;
                else if (name == "DLmr" || name == "DLmw") c.lastLevelDataMisses += v;
            }
        }
        return c;
    }
};

} // namespace bench
