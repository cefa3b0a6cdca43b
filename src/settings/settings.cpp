// Settings file loader and the effect and echo of every key.
#include "settings/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "shell/output.h"

Settings settings;

const char* const settingsKeys[kSettingsKeyCount] = {
    "use_bookthinker", "use_resign", "pawn_value", "knight_value", "bishop_value",
    "rook_value", "queen_value", "king_value", "Use_New", "Use_Big1",
    "Use_BigAll", "Use_Deep", "Use_Old", "show_hash_stats", "castling_incentive",
    "use_draw_offer", "use_hashsize", "time_adjust", "resign_count", "resign_score",
    "pawn_value_endgame", "knight_value_endgame", "bishop_value_endgame",
    "rook_value_endgame", "queen_value_endgame", "king_value_endgame",
    "use_insuf_draw", "use_three_fold_rep", "use_fifty_move_rule"};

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
        case 3: return 16;
        case 6: return 17;
        case 12: return 18;
        case 22: return 20;
        case 32: return 19;
        case 82: return 22;
        case 164: return 23;
        default: return 0;
    }
}

namespace {

// Sets a flag when v is non-zero and echoes the line; flags are never cleared by a load.
void SetFlag(int32_t& flag, int32_t v, const char* message) {
    if (v == 0) return;
    flag = 1;
    Print("%s", message);
}

void SetValue(int32_t& field, int32_t v, const char* format) {
    field = v;
    if (v != 0) Print(format, v);
}

}  // namespace

void ApplySetting(const char* key, const char* value) {
    // A key the file did not contain keeps its current value.
    if (value == nullptr) return;
    const int32_t v = ConvertSettingValue(value);
    Settings& s = settings;
    if (!strcmp(key, "use_bookthinker")) {
        SetFlag(s.useBookthinker, v, "\n[vexaron] using bookthinker selected\n");
    } else if (!strcmp(key, "use_resign")) {
        s.lastUseResign = v;
        SetFlag(s.useResign, v, "\n[vexaron] using resign selected\n");
    } else if (!strcmp(key, "resign_score")) {
        if (v != 0 && s.lastUseResign != 0) {
            // The file gives a tenth of the threshold; saturate rather than overflow.
            long long t = 10LL * v;
            s.concedeScore = static_cast<int32_t>(t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : t);
            Print("\n[vexaron] resign score = -%d", v);
            Print(v == 900 ? " (default)\n" : "\n");
        }
    } else if (!strcmp(key, "resign_count")) {
        s.resignCount = v;
        if (v != 0 && s.lastUseResign != 0) {
            Print("\n[vexaron] resign count = %d", v);
            Print(v == 3 ? " (default)\n" : "\n");
        }
    } else if (!strcmp(key, "time_adjust")) {
        if (v != 0) {
            s.timeAdjust = v;
            Print("\n[vexaron] time adjust  = %d", v);
            Print(v == 70 ? " (default)\n" : "\n");
        }
    } else if (!strcmp(key, "pawn_value")) {
        SetValue(s.pawnValue, v, "\n[vexaron] pawn value   = %d\n");
    } else if (!strcmp(key, "knight_value")) {
        SetValue(s.knightValue, v, "\n[vexaron] knight value = %d\n");
    } else if (!strcmp(key, "bishop_value")) {
        SetValue(s.bishopValue, v, "\n[vexaron] bishop value = %d\n");
    } else if (!strcmp(key, "rook_value")) {
        SetValue(s.rookValue, v, "\n[vexaron] rook value   = %d\n");
    } else if (!strcmp(key, "queen_value")) {
        SetValue(s.queenValue, v, "\n[vexaron] queen value  = %d\n");
    } else if (!strcmp(key, "king_value")) {
        SetValue(s.kingValue, v, "\n[vexaron] king value   = %d\n");
    } else if (!strcmp(key, "pawn_value_endgame")) {
        SetValue(s.pawnValueEndgame, v, "\n[vexaron] end pawn val   = %d\n");
    } else if (!strcmp(key, "knight_value_endgame")) {
        SetValue(s.knightValueEndgame, v, "\n[vexaron] end knight val = %d\n");
    } else if (!strcmp(key, "bishop_value_endgame")) {
        SetValue(s.bishopValueEndgame, v, "\n[vexaron] end bishop val = %d\n");
    } else if (!strcmp(key, "rook_value_endgame")) {
        SetValue(s.rookValueEndgame, v, "\n[vexaron] end rook val   = %d\n");
    } else if (!strcmp(key, "queen_value_endgame")) {
        SetValue(s.queenValueEndgame, v, "\n[vexaron] end queen val  = %d\n");
    } else if (!strcmp(key, "king_value_endgame")) {
        SetValue(s.kingValueEndgame, v, "\n[vexaron] end king val   = %d\n");
    } else if (!strcmp(key, "castling_incentive")) {
        SetValue(s.castlingIncentive, v, "\n[vexaron] castle bonus = %d\n");
    } else if (!strcmp(key, "use_draw_offer")) {
        SetFlag(s.useDrawOffer, v, "\n[vexaron] using offer-drw selected\n");
    } else if (!strcmp(key, "use_insuf_draw")) {
        SetFlag(s.useInsufDraw, v, "\n[vexaron] using insuf-drw selected\n");
    } else if (!strcmp(key, "use_three_fold_rep")) {
        SetFlag(s.useThreeFoldRep, v, "\n[vexaron] using 3-fold rep selected\n");
    } else if (!strcmp(key, "use_fifty_move_rule")) {
        SetFlag(s.useFiftyMoveRule, v, "\n[vexaron] using 50 move rule selected\n");
    } else if (!strcmp(key, "use_hashsize")) {
        if (v != 0) {
            Print("\n[vexaron] using hashsize %dmb selected\n", v);
            int bits = HashSizeBits(v);
            if (bits != 0) {
                s.requestedTtBits = bits;
                s.memoryCommandAllowed = 0;
            } else {
                Print("[vexaron] hash size selected not supported\n");
                Print("[vexaron] using default 32mb hash size\n");
            }
        }
    } else if (!strcmp(key, "Use_New")) {
        s.useNew = v;
        if (v != 0) Print("\n[vexaron] hashtable keep method = new\n");
    } else if (!strcmp(key, "Use_Big1")) {
        s.useBig1 = v;
        if (v != 0) Print("\n[vexaron] hashtable keep method = big1\n");
    } else if (!strcmp(key, "Use_BigAll")) {
        s.useBigAll = v;
        if (v != 0) Print("\n[vexaron] hashtable keep method = bigall\n");
    } else if (!strcmp(key, "Use_Deep")) {
        s.useDeep = v;
        if (v != 0) Print("\n[vexaron] hashtable keep method = deep\n");
    } else if (!strcmp(key, "Use_Old")) {
        s.useOld = v;
        if (v != 0) Print("\n[vexaron] hashtable keep method = old\n");
    } else if (!strcmp(key, "show_hash_stats")) {
        s.showHashStats = v;
        if (v != 0) Print("\n[vexaron] show hash stats       = yes\n");
    }
}

namespace {

// Reads one blank-separated word of at most max characters into buf; the rest of a longer
// word is read and dropped. Returns false at the end of the file before any character.
bool ReadWord(FILE* f, char* buf, int max) {
    int c;
    do {
        c = fgetc(f);
    } while (c != EOF && isspace(c));
    if (c == EOF) {
        buf[0] = '\0';
        return false;
    }
    int n = 0;
    while (c != EOF && !isspace(c)) {
        if (n < max) buf[n++] = static_cast<char>(c);
        c = fgetc(f);
    }
    buf[n] = '\0';
    return true;
}

}  // namespace

void LoadSettings(const char* fileName) {
    FILE* f = fopen(fileName, "r");
    // Only a regular file counts: a directory of that name opens but holds no entries.
    struct stat info;
    if (f != nullptr && (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode))) {
        fclose(f);
        f = nullptr;
    }
    ReadSettings(f, fileName);
    if (f != nullptr) fclose(f);
}

void ReadSettings(FILE* f, const char* fileName) {
    settings.timeAdjust = 0;
    bool found[kSettingsKeyCount] = {};
    static char key[kKeyWordMax + 1];
    static char value[kValueWordMax + 1];
    value[0] = '\0';

    if (f == nullptr) {
        Print("\nNo %s file found - setting internal default values.\n\n", fileName);
        return;
    }
    Print("\n%s found. Loading values....   \n\n", fileName);
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c != '*') continue;
        bool haveKey = ReadWord(f, key, kKeyWordMax);
        bool haveValue = haveKey && ReadWord(f, value, kValueWordMax);
        if (!haveKey) break;
        for (int i = 0; i < kSettingsKeyCount; ++i) {
            if (!strcmp(key, settingsKeys[i])) {
                ApplySetting(key, haveValue ? value : "");
                found[i] = true;
                value[0] = '\0';
                break;
            }
        }
        if (!haveValue) break;
    }
    Print("\ndone. \n\n");
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        if (!found[i]) ApplySetting(settingsKeys[i], nullptr);
    }
}
