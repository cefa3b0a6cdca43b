// Settings file loader and the effect and echo of every key.
#include "settings/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "output/output.h"
#include "platform/platform.h"

Settings settings;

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

// One key of the settings file: how its value is applied, the field it sets and its echo.
struct SettingKey {
    const char* name;
    void (*apply)(const SettingKey& key, int32_t v);
    int32_t Settings::*field;
    const char* echo;
};

// A flag is set by a non-zero value and echoed; a load never clears it.
void ApplyFlag(const SettingKey& k, int32_t v) {
    if (v == 0) return;
    settings.*k.field = 1;
    Print("%s", k.echo);
}

// A value is stored whatever it is and echoed with the number when it is not 0.
void ApplyValue(const SettingKey& k, int32_t v) {
    settings.*k.field = v;
    if (k.field == &Settings::castlingIncentive) ++settings.castlingIncentiveWrites;
    if (v != 0) Print(k.echo, v);
}

// The same with an echo line that names no number.
void ApplyQuietValue(const SettingKey& k, int32_t v) {
    settings.*k.field = v;
    if (v != 0) Print("%s", k.echo);
}

void ApplyUseResign(const SettingKey& k, int32_t v) {
    settings.lastUseResign = v;
    ApplyFlag(k, v);
}

// The file gives a tenth of the threshold; it counts only after a use_resign, and saturates
// rather than overflowing.
void ApplyResignScore(const SettingKey&, int32_t v) {
    Settings& s = settings;
    if (v == 0 || s.lastUseResign == 0) return;
    const long long t = 10LL * v;
    s.concedeScore = static_cast<int32_t>(t > INT32_MAX   ? INT32_MAX
                                          : t < INT32_MIN ? INT32_MIN
                                                          : t);
    Print("\n[vexaron] resign score = -%d", v);
    Print(v == 900 ? " (default)\n" : "\n");
}

void ApplyResignCount(const SettingKey&, int32_t v) {
    Settings& s = settings;
    s.resignCount = v;
    if (v == 0 || s.lastUseResign == 0) return;
    Print("\n[vexaron] resign count = %d", v);
    Print(v == 3 ? " (default)\n" : "\n");
}

void ApplyTimeAdjust(const SettingKey&, int32_t v) {
    if (v == 0) return;
    settings.timeAdjust = v;
    Print("\n[vexaron] time adjust  = %d", v);
    Print(v == 70 ? " (default)\n" : "\n");
}

// A switch of the search's improvements: stored (a later load may turn it off), echoed when on.
void ApplySwitch(const SettingKey& k, int32_t v) {
    settings.*k.field = v != 0 ? 1 : 0;
    if (v != 0) Print("%s", k.echo);
}

void ApplyHashSize(const SettingKey&, int32_t v) {
    Settings& s = settings;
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
}

// Every key, in the order in which a load that did not find them would name them.
const SettingKey settingKeys[] = {
    {"use_bookthinker", ApplyFlag, &Settings::useBookthinker,
     "\n[vexaron] using bookthinker selected\n"},
    {"use_resign", ApplyUseResign, &Settings::useResign, "\n[vexaron] using resign selected\n"},
    {"pawn_value", ApplyValue, &Settings::pawnValue, "\n[vexaron] pawn value   = %d\n"},
    {"knight_value", ApplyValue, &Settings::knightValue, "\n[vexaron] knight value = %d\n"},
    {"bishop_value", ApplyValue, &Settings::bishopValue, "\n[vexaron] bishop value = %d\n"},
    {"rook_value", ApplyValue, &Settings::rookValue, "\n[vexaron] rook value   = %d\n"},
    {"queen_value", ApplyValue, &Settings::queenValue, "\n[vexaron] queen value  = %d\n"},
    {"king_value", ApplyValue, &Settings::kingValue, "\n[vexaron] king value   = %d\n"},
    {"Use_New", ApplyQuietValue, &Settings::useNew, "\n[vexaron] hashtable keep method = new\n"},
    {"Use_Big1", ApplyQuietValue, &Settings::useBig1, "\n[vexaron] hashtable keep method = big1\n"},
    {"Use_BigAll", ApplyQuietValue, &Settings::useBigAll,
     "\n[vexaron] hashtable keep method = bigall\n"},
    {"Use_Deep", ApplyQuietValue, &Settings::useDeep, "\n[vexaron] hashtable keep method = deep\n"},
    {"Use_Old", ApplyQuietValue, &Settings::useOld, "\n[vexaron] hashtable keep method = old\n"},
    {"show_hash_stats", ApplyQuietValue, &Settings::showHashStats,
     "\n[vexaron] show hash stats       = yes\n"},
    {"castling_incentive", ApplyValue, &Settings::castlingIncentive,
     "\n[vexaron] castle bonus = %d\n"},
    {"use_draw_offer", ApplyFlag, &Settings::useDrawOffer,
     "\n[vexaron] using offer-drw selected\n"},
    {"use_hashsize", ApplyHashSize, nullptr, nullptr},
    {"time_adjust", ApplyTimeAdjust, nullptr, nullptr},
    {"resign_count", ApplyResignCount, nullptr, nullptr},
    {"resign_score", ApplyResignScore, nullptr, nullptr},
    {"pawn_value_endgame", ApplyValue, &Settings::pawnValueEndgame,
     "\n[vexaron] end pawn val   = %d\n"},
    {"knight_value_endgame", ApplyValue, &Settings::knightValueEndgame,
     "\n[vexaron] end knight val = %d\n"},
    {"bishop_value_endgame", ApplyValue, &Settings::bishopValueEndgame,
     "\n[vexaron] end bishop val = %d\n"},
    {"rook_value_endgame", ApplyValue, &Settings::rookValueEndgame,
     "\n[vexaron] end rook val   = %d\n"},
    {"queen_value_endgame", ApplyValue, &Settings::queenValueEndgame,
     "\n[vexaron] end queen val  = %d\n"},
    {"king_value_endgame", ApplyValue, &Settings::kingValueEndgame,
     "\n[vexaron] end king val   = %d\n"},
    {"use_insuf_draw", ApplyFlag, &Settings::useInsufDraw,
     "\n[vexaron] using insuf-drw selected\n"},
    {"use_three_fold_rep", ApplyFlag, &Settings::useThreeFoldRep,
     "\n[vexaron] using 3-fold rep selected\n"},
    {"use_fifty_move_rule", ApplyFlag, &Settings::useFiftyMoveRule,
     "\n[vexaron] using 50 move rule selected\n"},
    {"null_move", ApplySwitch, &Settings::nullMove, "\n[vexaron] null move pruning on\n"},
    {"late_move_reductions", ApplySwitch, &Settings::lateMoveReductions,
     "\n[vexaron] late move reductions on\n"},
    {"check_extensions", ApplySwitch, &Settings::checkExtensions,
     "\n[vexaron] check extensions on\n"},
    {"soft_time_stop", ApplySwitch, &Settings::softTimeStop, "\n[vexaron] soft time stop on\n"},
    {"reverse_futility", ApplySwitch, &Settings::reverseFutility,
     "\n[vexaron] reverse futility pruning on\n"},
    {"delta_pruning", ApplySwitch, &Settings::deltaPruning, "\n[vexaron] delta pruning on\n"},
    {"quiesce_captures_only", ApplySwitch, &Settings::quiesceCapturesOnly,
     "\n[vexaron] captures only in quiescence on\n"},
    {"killer_moves", ApplySwitch, &Settings::killerMoves, "\n[vexaron] killer moves on\n"},
    {"see_pruning", ApplySwitch, &Settings::seePruning, "\n[vexaron] exchange pruning on\n"},
    {"growing_reductions", ApplySwitch, &Settings::growingReductions,
     "\n[vexaron] growing late move reductions on\n"},
    {"narrow_research", ApplySwitch, &Settings::narrowResearch, "\n[vexaron] narrow research on\n"},
    {"log_reductions", ApplySwitch, &Settings::logReductions,
     "\n[vexaron] logarithmic late move reductions on\n"},
    {"futility_pruning", ApplySwitch, &Settings::futilityPruning,
     "\n[vexaron] futility pruning on\n"},
    {"move_count_pruning", ApplySwitch, &Settings::moveCountPruning,
     "\n[vexaron] move count pruning on\n"},
    {"history_order", ApplySwitch, &Settings::historyOrder, "\n[vexaron] history order on\n"},
    {"internal_reduction", ApplySwitch, &Settings::internalReduction,
     "\n[vexaron] internal iterative reduction on\n"},
    {"deeper_null_move", ApplySwitch, &Settings::deeperNullMove,
     "\n[vexaron] deeper null move on\n"},
    {"exchange_order", ApplySwitch, &Settings::exchangeOrder, "\n[vexaron] exchange order on\n"},
    {"time_extension", ApplySwitch, &Settings::timeExtension, "\n[vexaron] time extension on\n"},
    {"lazy_eval", ApplySwitch, &Settings::lazyEval, "\n[vexaron] lazy evaluation on\n"},
    {"history_reductions", ApplySwitch, &Settings::historyReductions,
     "\n[vexaron] history reductions on\n"},
    {"counter_moves", ApplySwitch, &Settings::counterMoves, "\n[vexaron] counter moves on\n"},
    {"growing_aspiration", ApplySwitch, &Settings::growingAspiration,
     "\n[vexaron] growing aspiration windows on\n"},
    {"continuation_history", ApplySwitch, &Settings::continuationHistory,
     "\n[vexaron] continuation history on\n"},
    {"shallow_see_pruning", ApplySwitch, &Settings::shallowSeePruning,
     "\n[vexaron] shallow exchange pruning on\n"},
    {"eval_cache", ApplySwitch, &Settings::evalCache, "\n[vexaron] evaluation cache on\n"},
    {"improving_reductions", ApplySwitch, &Settings::improvingReductions,
     "\n[vexaron] improving reductions on\n"},
    {"razoring", ApplySwitch, &Settings::razoring, "\n[vexaron] razoring on\n"},
    {"null_move_margin", ApplySwitch, &Settings::nullMoveMargin,
     "\n[vexaron] null move margin on\n"},
    {"session_budget", ApplySwitch, &Settings::sessionBudget, "\n[vexaron] session budget on\n"},
    {"move_overhead", ApplyValue, &Settings::moveOverheadMs, "\n[vexaron] move overhead = %d ms\n"},
    {"tapered_eval", ApplySwitch, &Settings::taperedEval, "\n[vexaron] tapered evaluation on\n"},
    {"mobility", ApplySwitch, &Settings::mobility, "\n[vexaron] mobility on\n"},
    {"pawn_structure", ApplySwitch, &Settings::pawnStructure, "\n[vexaron] pawn structure on\n"},
    {"king_safety", ApplySwitch, &Settings::kingSafety, "\n[vexaron] king safety on\n"},
    {"piece_terms", ApplySwitch, &Settings::pieceTerms, "\n[vexaron] piece terms on\n"},
    {"known_draws", ApplySwitch, &Settings::knownDraws, "\n[vexaron] known draws on\n"},
    {"threats", ApplySwitch, &Settings::threats, "\n[vexaron] threats on\n"},
    {"king_attackers", ApplySwitch, &Settings::kingAttackers, "\n[vexaron] king attackers on\n"},
    {"outposts", ApplySwitch, &Settings::outposts, "\n[vexaron] outposts on\n"},
    {"threads", ApplyValue, &Settings::threads, "\n[vexaron] threads = %d\n"},
};
static_assert(sizeof settingKeys / sizeof settingKeys[0] == kSettingsKeyCount, "one entry per key");

int KeyIndex(const char* name) {
    for (int i = 0; i < kSettingsKeyCount; ++i)
        if (!strcmp(name, settingKeys[i].name)) return i;
    return -1;
}

bool IsFlagKey(const SettingKey& k) {
    return k.apply == ApplyFlag || k.apply == ApplyUseResign || k.apply == ApplySwitch;
}

// The range an option's value may take; piece values start at 1, since the evaluation divides
// by the pawn's value.
void OptionRange(const SettingKey& k, int32_t* min, int32_t* max) {
    *min = 0;
    *max = 1;
    if (IsFlagKey(k) || k.apply == ApplyQuietValue) return;
    const char* n = k.name;
    if (strstr(n, "_value")) {
        *min = 1;
        *max = 20000;
    } else if (!strcmp(n, "castling_incentive")) {
        *max = 1000;
    } else if (!strcmp(n, "use_hashsize")) {
        *max = 164;
    } else if (!strcmp(n, "time_adjust")) {
        *max = 99;  // 100 or more would leave no divisor for the clock
    } else if (!strcmp(n, "resign_count")) {
        *max = 1000;
    } else if (!strcmp(n, "resign_score")) {
        *max = 10000;
    } else if (!strcmp(n, "move_overhead")) {
        *max = 5000;
    } else if (!strcmp(n, "threads")) {
        *min = 1;
        *max = 256;
    }
}

int32_t CurrentValue(const SettingKey& k) {
    const Settings& s = settings;
    if (k.field != nullptr) return s.*k.field;
    if (!strcmp(k.name, "time_adjust")) return s.timeAdjust;
    if (!strcmp(k.name, "resign_count")) return s.resignCount;
    if (!strcmp(k.name, "resign_score")) return s.concedeScore / 10;
    return 0;  // use_hashsize: the file's size in megabytes, 0 for the default
}

void ApplyOption(const SettingKey& k, int32_t v) {
    Settings& s = settings;
    if (IsFlagKey(k)) {
        if (k.apply == ApplyUseResign) s.lastUseResign = v;
        s.*k.field = v;
    } else if (!strcmp(k.name, "resign_score")) {
        s.concedeScore = 10 * v;
    } else if (!strcmp(k.name, "resign_count")) {
        s.resignCount = v;
    } else if (!strcmp(k.name, "time_adjust")) {
        s.timeAdjust = v;
    } else if (k.apply == ApplyHashSize) {
        // The size applies at the next new game; unlike the file's, it leaves "memory" free to
        // change it later, and an unsupported size changes nothing.
        const int bits = HashSizeBits(v);
        if (bits != 0) s.requestedTtBits = bits;
    } else {
        k.apply(k, v);
    }
}

const SettingKey* FindSettingKey(const char* name) {
    for (const SettingKey& k : settingKeys)
        if (!strcmp(name, k.name)) return &k;
    return nullptr;
}

}  // namespace

void ApplySetting(const char* key, const char* value) {
    // A key the file did not contain keeps its current value.
    if (value == nullptr) return;
    const SettingKey* k = FindSettingKey(key);
    if (k != nullptr) k->apply(*k, ConvertSettingValue(value));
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

bool LoadSettings(const char* fileName) {
    FILE* f = fopen(fileName, "r");
    // Only a regular file counts: a directory of that name opens but holds no entries.
    if (f != nullptr && !IsRegularFile(f)) {
        fclose(f);
        f = nullptr;
    }
    ReadSettings(f, fileName);
    if (f == nullptr) return false;
    fclose(f);
    return true;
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
        const SettingKey& k = settingKeys[i];
        SettingOption& o = out[i];
        o.name = k.name;
        o.check = IsFlagKey(k) || k.apply == ApplyQuietValue;
        OptionRange(k, &o.min, &o.max);
        o.value = CurrentValue(k);
        if (o.check) o.value = o.value != 0;
        if (o.value < o.min) o.value = o.min;
        if (o.value > o.max) o.value = o.max;
    }
    return kSettingsKeyCount;
}

bool SetSettingOption(const char* name, const char* value) {
    const int i = KeyIndex(name);
    if (i < 0 || value == nullptr) return false;
    const char* p = value;
    while (*p == ' ') ++p;
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') return false;
    const SettingKey& k = settingKeys[i];
    // A table size fixed by the command line or the settings file stays fixed, as for "memory".
    if (k.apply == ApplyHashSize && !settings.memoryCommandAllowed) return false;
    const int32_t v = ConvertSettingValue(value);
    int32_t min, max;
    OptionRange(k, &min, &max);
    if (v < min || v > max) return false;
    settings.optionSet[i] = 1;
    settings.optionValue[i] = v;
    ApplyOption(k, v);
    return true;
}

void ReapplySettingOptions() {
    for (int i = 0; i < kSettingsKeyCount; ++i)
        if (settings.optionSet[i]) ApplyOption(settingKeys[i], settings.optionValue[i]);
}
