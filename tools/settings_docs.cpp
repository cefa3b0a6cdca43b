// Writes the settings documents from the engine's table of keys:
//   vexaron-settings-docs example          vexaron.ini.example to standard output
//   vexaron-settings-docs readme README.md the README's table of keys replaced in place
// tests/settings/table_test.cpp fails when the checked-in files differ from the table.
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/docs.h"

namespace {

bool ReadFile(const char* path, std::string* text) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    fclose(f);
    return true;
}

// The README with its block between the markers (marker lines included) written anew.
int UpdateReadme(const char* path) {
    std::string text;
    if (!ReadFile(path, &text)) {
        fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const size_t begin = text.find(kReadmeTableBegin);
    const std::string endLine = std::string(kReadmeTableEnd) + "\n";
    const size_t end = text.find(endLine);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        fprintf(stderr, "%s has no settings table markers\n", path);
        return 1;
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    fwrite(text.data(), 1, begin, f);
    WriteSettingsReadmeTable(f);
    const size_t after = end + endLine.size();
    fwrite(text.data() + after, 1, text.size() - after, f);
    fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !strcmp(argv[1], "example")) {
        WriteSettingsExample(stdout);
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "readme")) return UpdateReadme(argv[2]);
    fprintf(stderr, "usage: %s example | readme README.md\n", argv[0]);
    return 2;
}
