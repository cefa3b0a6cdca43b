// Settings file loader and the effect and echo of every key.
#include "settings/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "output/output.h"
#include "platform/platform.h"

constinit Settings settings;

int32_t ConvertSettingValue(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > 1LL + INT32_MAX) v = 1LL + INT32_MAX;  // saturate, keep room for INT32_MIN
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

int HashSizeBits(long megabytes) {
    switch (megabytes) {
        case 3:
            return 16;
        case 6:
            return 17;
        case 12:
            return 18;
        case 22:
            return 20;
        case 32:
            return 19;
        case 82:
            return 22;
        case 164:
            return 23;
        default:
            return 0;
    }
}

namespace {

bool IsCheckKind(SettingKind kind) {
    return kind == SettingKind::Flag || kind == SettingKind::UseResign ||
           kind == SettingKind::Switch || kind == SettingKind::Quiet;
}

// The file's value brought into the key's range. Check boxes read any non-zero value as on and
// use_hashsize answers unsupported sizes itself, so only numbers are clamped; a piece value of 0
// stays 0, as the file gives it for a word without digits. A clamped value is told in a line of
// its own before the key's echo.
int32_t ClampFileValue(const SettingKey& k, int32_t v) {
    if (IsCheckKind(k.kind) || k.kind == SettingKind::HashSize) return v;
    const int32_t lo = k.kind == SettingKind::Piece ? 0 : k.min;
    const int32_t clamped = v < lo ? lo : v > k.max ? k.max : v;
    if (clamped != v)
        Print("\n[vexaron] %s %d is out of range %d-%d: %d used\n", k.key, v, lo, k.max, clamped);
    return clamped;
}

// The file's value v applied as its kind says, with the key's echo.
void ApplyFileValue(const SettingKey& k, int32_t v) {
    Settings& s = settings;
    switch (k.kind) {
        case SettingKind::UseResign:
            s.lastUseResign = v;
            [[fallthrough]];
        case SettingKind::Flag:
            // A flag is set by a non-zero value and echoed; a load never clears it.
            if (v == 0) return;
            s.*k.field = 1;
            Print("%s", k.echo);
            return;
        case SettingKind::Switch:
            // Stored (a later load may turn it off), echoed when on.
            s.*k.field = v != 0 ? 1 : 0;
            if (k.field == &Settings::playedEngine) s.playedEngineNamed = 1;
            if (v != 0) Print("%s", k.echo);
            return;
        case SettingKind::Quiet:
            s.*k.field = v;
            if (v != 0) Print("%s", k.echo);
            return;
        case SettingKind::Piece:
        case SettingKind::Value:
            s.*k.field = v;
            if (k.field == &Settings::castlingIncentive) ++s.castlingIncentiveWrites;
            if (v != 0) Print(k.echo, v);
            return;
        case SettingKind::TimeAdjust:
            if (v == 0) return;
            s.timeAdjust = v;
            Print("\n[vexaron] time adjust  = %d", v);
            Print(v == 70 ? " (default)\n" : "\n");
            return;
        case SettingKind::ResignCount:
            s.resignCount = v;
            if (v == 0 || s.lastUseResign == 0) return;
            Print("\n[vexaron] resign count = %d", v);
            Print(v == 3 ? " (default)\n" : "\n");
            return;
        case SettingKind::ResignScore:
            // The file gives a tenth of the threshold; it counts only after a use_resign.
            if (v == 0 || s.lastUseResign == 0) return;
            s.concedeScore = 10 * v;
            Print("\n[vexaron] resign score = -%d", v);
            Print(v == 900 ? " (default)\n" : "\n");
            return;
        case SettingKind::HashSize: {
            if (v == 0) return;
            Print("\n[vexaron] using hashsize %dmb selected\n", v);
            const int bits = HashSizeBits(v);
            if (bits != 0) {
                s.requestedTtBits = bits;
                s.memoryCommandAllowed = 0;
            } else {
                Print("[vexaron] hash size selected not supported\n");
                Print("[vexaron] using default 32mb hash size\n");
            }
            return;
        }
    }
}

int KeyIndex(const char* name) {
    for (int i = 0; i < kSettingsKeyCount; ++i)
        if (!strcmp(name, kSettingKeys[i].key)) return i;
    return -1;
}

int32_t CurrentValue(const SettingKey& k) {
    const Settings& s = settings;
    if (k.field != nullptr) return s.*k.field;
    if (k.kind == SettingKind::ResignScore) return s.concedeScore / 10;
    return 0;  // use_hashsize: the file's size in megabytes, 0 for the default
}

void ApplyOption(const SettingKey& k, int32_t v) {
    Settings& s = settings;
    if (IsCheckKind(k.kind)) {
        // Unlike the file's, a check box also clears its flag.
        if (k.kind == SettingKind::UseResign) s.lastUseResign = v;
        if (k.field == &Settings::playedEngine) s.playedEngineNamed = 1;
        s.*k.field = v;
    } else if (k.kind == SettingKind::ResignScore) {
        s.concedeScore = 10 * v;  // no use_resign needed before it
    } else if (k.kind == SettingKind::ResignCount || k.kind == SettingKind::TimeAdjust) {
        s.*k.field = v;
    } else if (k.kind == SettingKind::HashSize) {
        // The size applies at the next new game; unlike the file's, it leaves "memory" free to
        // change it later, and an unsupported size changes nothing.
        const int bits = HashSizeBits(v);
        if (bits != 0) s.requestedTtBits = bits;
    } else {
        ApplyFileValue(k, v);
    }
}

const SettingKey* FindSettingKey(const char* name) {
    const int i = KeyIndex(name);
    return i < 0 ? nullptr : &kSettingKeys[i];
}

bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The key's words with capitals, "value" shown as "points": pawn_value is "Pawn Points",
// played_engine "Played Engine". The option names of earlier versions, still accepted.
void WordsOfKey(const char* key, char* out, size_t size) {
    size_t n = 0;
    out[0] = '\0';
    for (const char* p = key; *p;) {
        char word[64];
        size_t w = 0;
        while (*p && *p != '_' && w + 1 < sizeof word) word[w++] = *p++;
        word[w] = '\0';
        while (*p == '_') ++p;
        const char* shown = strcmp(word, "value") == 0 ? "points" : word;
        const int added = snprintf(out + n, size - n, "%s%c%s", n ? " " : "",
                                   toupper(static_cast<unsigned char>(shown[0])), shown + 1);
        if (added < 0 || n + static_cast<size_t>(added) >= size) return;
        n += static_cast<size_t>(added);
    }
}

}  // namespace

void JoinedLabel(const char* label, char* out, size_t size) {
    size_t n = 0;
    for (; label[n] && n + 1 < size; ++n) out[n] = label[n] == ' ' ? '-' : label[n];
    out[n] = '\0';
}

int FindSettingOption(const char* name, bool anyCase) {
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingKey& k = kSettingKeys[i];
        if (!anyCase) {
            char joined[128];
            JoinedLabel(k.label, joined, sizeof joined);
            if (!strcmp(name, k.key) || !strcmp(name, k.label) || !strcmp(name, joined)) return i;
            continue;
        }
        char words[128];
        WordsOfKey(k.key, words, sizeof words);
        if (SameLetters(name, k.key) || SameLetters(name, k.label) || SameLetters(name, words))
            return i;
    }
    return -1;
}

void ApplySetting(const char* key, const char* value) {
    // A key the file did not contain keeps its current value.
    if (value == nullptr) return;
    const SettingKey* k = FindSettingKey(key);
    if (k != nullptr) ApplyFileValue(*k, ClampFileValue(*k, ConvertSettingValue(value)));
}

namespace {

// Where the entries come from: an open file, or a text in memory (the recommended settings
// built into the engine). Either gives one character at a time, EOF at the end.
struct SettingsInput {
    FILE* file;
    const char* text;
};
int NextChar(SettingsInput& in) {
    if (in.file != nullptr) return fgetc(in.file);
    if (*in.text == '\0') return EOF;
    return static_cast<unsigned char>(*in.text++);
}

// Reads one blank-separated word of at most max characters into buf; the rest of a longer
// word is read and dropped. Returns false at the end of the file before any character.
bool ReadWord(SettingsInput& in, char* buf, int max) {
    int c;
    do {
        c = NextChar(in);
    } while (c != EOF && isspace(c));
    if (c == EOF) {
        buf[0] = '\0';
        return false;
    }
    int n = 0;
    while (c != EOF && !isspace(c)) {
        if (n < max) buf[n++] = static_cast<char>(c);
        c = NextChar(in);
    }
    buf[n] = '\0';
    return true;
}

// Applies every entry of the input, whose name the messages show.
void ReadEntries(SettingsInput in, const char* fileName) {
    settings.timeAdjust = 0;
    static char key[kKeyWordMax + 1];
    static char value[kValueWordMax + 1];
    value[0] = '\0';
    settings.fileFound = 1;
    Print("\n%s found. Loading values....   \n\n", fileName);
    int c;
    while ((c = NextChar(in)) != EOF) {
        if (c != '*') continue;
        bool haveKey = ReadWord(in, key, kKeyWordMax);
        bool haveValue = haveKey && ReadWord(in, value, kValueWordMax);
        if (!haveKey) break;
        if (FindSettingKey(key) != nullptr) {
            ApplySetting(key, haveValue ? value : "");
            value[0] = '\0';
        }
        if (!haveValue) break;
    }
    // Keys the file did not name keep their values (time_adjust was set to 0 above).
    Print("\ndone. \n\n");
}

}  // namespace

void LoadSettings(const char* fileName) {
    FILE* f = fopen(fileName, "r");
    // Only a regular file counts: a directory of that name opens but holds no entries.
    if (f != nullptr && !IsRegularFile(f)) {
        fclose(f);
        f = nullptr;
    }
    ReadSettings(f, fileName);
    if (f != nullptr) fclose(f);
}

void ReadSettings(FILE* f, const char* fileName) {
    if (f == nullptr) {
        settings.timeAdjust = 0;
        settings.fileFound = 0;
        Print("\nNo %s file found - setting internal default values.\n\n", fileName);
        return;
    }
    ReadEntries({f, nullptr}, fileName);
}

void ReadSettingsText(const char* text, const char* name) {
    ReadEntries({nullptr, text}, name);
}

int ListSettingOptions(SettingOption* out) {
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingKey& k = kSettingKeys[i];
        SettingOption& o = out[i];
        o.name = k.key;
        o.label = k.label;
        o.check = IsCheckKind(k.kind);
        o.listed = k.listed;
        o.min = k.min;
        o.max = k.max;
        o.value = CurrentValue(k);
        if (o.check) o.value = o.value != 0;
        if (o.value < o.min) o.value = o.min;
        if (o.value > o.max) o.value = o.max;
    }
    return kSettingsKeyCount;
}

bool SetSettingOption(const char* name, const char* value) {
    const int i = FindSettingOption(name, false);
    if (i < 0 || value == nullptr) return false;
    const char* p = value;
    while (*p == ' ') ++p;
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return false;
    const SettingKey& k = kSettingKeys[i];
    // A table size fixed by the command line or the settings file stays fixed, as for "memory".
    if (k.kind == SettingKind::HashSize && !settings.memoryCommandAllowed) return false;
    const int32_t v = ConvertSettingValue(value);
    if (v < k.min || v > k.max) return false;
    settings.optionSet[i] = 1;
    settings.optionValue[i] = v;
    ApplyOption(k, v);
    return true;
}

void ReapplySettingOptions() {
    for (int i = 0; i < kSettingsKeyCount; ++i)
        if (settings.optionSet[i]) ApplyOption(kSettingKeys[i], settings.optionValue[i]);
}
