// Fuzz target: the settings loader fed arbitrary files (read from memory, twice in a row, as a
// second game reloads the file over the values of the first).
#include <cstdint>
#include <cstdio>
#include <string>

#include "output/output.h"
#include "settings/settings.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string sink;
    static std::string text;
    sink.clear();
    output::capture = &sink;
    ResetProcessState();
    text.assign(reinterpret_cast<const char*>(data), size);
    for (int round = 0; round < 2; ++round) {
        // fmemopen refuses an empty buffer: an empty file is a one-byte buffer read past its end.
        FILE* f = fmemopen(text.data(), size ? size : 1, "r");
        if (f == nullptr) break;
        if (size == 0) fgetc(f);
        ReadSettings(f, "vexaron.ini");
        fclose(f);
    }
    output::capture = nullptr;
    return 0;
}
