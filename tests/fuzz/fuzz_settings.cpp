// Fuzz target: the settings loader fed arbitrary files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) path = "/tmp/vexaron-fuzz-settings-" + std::to_string(getpid()) + ".ini";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    static std::string sink;
    sink.clear();
    output::capture = &sink;
    ResetProcessState();
    LoadSettings(path.c_str());
    LoadSettings(path.c_str());
    output::capture = nullptr;
    return 0;
}
