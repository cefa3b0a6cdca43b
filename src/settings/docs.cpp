// vexaron.ini.example and the README's table of keys, written from the key table.
#include "settings/docs.h"

#include <cstdio>
#include <cstring>

#include "settings/settings.h"

namespace {

const char* const kExampleHeading =
    "Vexaron settings file. Copy it to vexaron.ini in the engine's working folder; it is read "
    "at\nevery new game. An entry is a star followed by a key and a value; all other text is "
    "ignored,\nso these notes need no comment marks (but must not contain a star). Every key "
    "below shows its\nbuilt-in value. Keys are case-sensitive. This file is written by "
    "tools/settings_docs.cpp\nfrom the engine's table of keys.\n";

bool IsCheck(const SettingKey& k) {
    return k.kind == SettingKind::Flag || k.kind == SettingKind::UseResign ||
           k.kind == SettingKind::Switch || k.kind == SettingKind::Quiet;
}

// The range a value may take, as the README shows it.
void PrintRange(FILE* out, const SettingKey& k) {
    if (IsCheck(k))
        fprintf(out, "0 or 1");
    else
        fprintf(out, "%d-%d", k.min, k.max);
}

}  // namespace

void WriteSettingsExample(FILE* out) {
    fprintf(out, "%s", kExampleHeading);
    bool firstSection = true;
    for (const SettingKey& k : kSettingKeys) {
        if (k.section != nullptr || firstSection) fprintf(out, "\n");
        if (k.section != nullptr) fprintf(out, "%s\n", k.section);
        firstSection = false;
        char entry[64];
        snprintf(entry, sizeof entry, "* %s %d", k.key, k.builtIn);
        // Help texts start in the 28th column, or one blank after a longer entry.
        const int width = static_cast<int>(strlen(entry));
        fprintf(out, "%s%*s%s", entry, width < 27 ? 27 - width : 1, "", k.help);
        if (!IsCheck(k)) fprintf(out, " (%d to %d)", k.min, k.max);
        fprintf(out, "\n");
    }
}

void WriteSettingsReadmeTable(FILE* out) {
    fprintf(out, "%s\n", kReadmeTableBegin);
    fprintf(out, "| key | built-in | range | option | meaning |\n");
    fprintf(out, "|---|---|---|---|---|\n");
    for (const SettingKey& k : kSettingKeys) {
        fprintf(out, "| `%s` | %d | ", k.key, k.builtIn);
        PrintRange(out, k);
        if (k.listed)
            fprintf(out, " | %s | %s |\n", k.label, k.help);
        else
            fprintf(out, " | (%s, not listed) | %s |\n", k.label, k.help);
    }
    fprintf(out, "%s\n", kReadmeTableEnd);
}
