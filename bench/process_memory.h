#pragma once

#include <fstream>
#include <string>

// A line of /proc/self/status, such as "VmRSS:" or "VmHWM:", in kilobytes; 0 when it is not there.
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return 0;
}

// Starts the peak resident size (VmHWM) afresh from the present one, where the kernel lets it be reset.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}
