// The settings file "vexaron.ini": its keys, built-in values and echo lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The settings file's keys: the designed ones, the engine's choice, the clock and the threads.
constexpr int kSettingsKeyCount = 32;

// The fields of the keys get their built-in values from the key table (keys.h); the others are
// the loader's and the interface's own state.
struct Settings {
    constexpr Settings();
    int32_t useBookthinker;
    int32_t useResign;
    int32_t concedeScore;  // ten times resign_score
    int32_t resignCount;
    int32_t timeAdjust;
    int32_t pawnValue, knightValue, bishopValue, rookValue, queenValue, kingValue;
    int32_t pawnValueEndgame, knightValueEndgame, bishopValueEndgame, rookValueEndgame,
        queenValueEndgame, kingValueEndgame;
    int32_t castlingIncentive;
    uint32_t castlingIncentiveWrites = 0;  // how often a load or an option has set it
    int32_t useDrawOffer;
    int32_t useInsufDraw;
    int32_t useThreeFoldRep;
    int32_t useFiftyMoveRule;
    int32_t requestedTtBits = 0;  // 0 means the table's default size
    int32_t memoryCommandAllowed = 1;
    int32_t useNew, useBig1, useBigAll, useDeep, useOld;
    int32_t showHashStats;
    int32_t fileFound = 0;      // the last load found its settings file
    int32_t lastUseResign = 0;  // last use_resign value read; gates resign_score and resign_count
    // Which engine searches: 0 the engine's own plain search, 1 the played one, the search and
    // evaluation that games between builds kept. UCI starts with 1 unless a settings load or an
    // option named the key before (playedEngineNamed).
    int32_t playedEngine;
    int32_t playedEngineNamed = 0;
    // Milliseconds kept back from the engine's clock for the interface's lag (both protocols).
    int32_t moveOverheadMs;
    // Threads of the search (1 to 256): the one that decides the move and its helpers.
    int32_t threads;
    // Values set through the interface's engine options, in the order of the keys: they outlast
    // the settings load of every new game, which applies them again after the file.
    int8_t optionSet[kSettingsKeyCount] = {};
    int32_t optionValue[kSettingsKeyCount] = {};
};

#include "settings/keys.h"

extern Settings settings;

// Longest key and value words kept; longer words are cut to these lengths.
constexpr int kKeyWordMax = 119;
constexpr int kValueWordMax = 3999;

// Reads the file and applies every entry, then handles the keys it did not contain
// (settings.fileFound tells whether the file was found).
void LoadSettings(const char* fileName);
// The same from an open stream (nullptr: no file); fileName is only shown in the messages.
void ReadSettings(FILE* f, const char* fileName);
// The same from a text in memory, read exactly as a file of that content.
void ReadSettingsText(const char* text, const char* name);
// The recommended settings file (vexaron.ini of the sources) as the build embedded it: what
// "vexaron bench" searches with, needing no installed file.
extern const char kEmbeddedRecommendedSettings[];
// Applies one key; value nullptr means the file did not name the key (its value stays).
void ApplySetting(const char* key, const char* value);
// Decimal conversion: blanks, optional sign, digits; no digits give 0; saturates at 32 bits.
int32_t ConvertSettingValue(const char* text);
// The keys as options of an interface's engine dialog: flags as check boxes, numbers as spin
// boxes with the range a value may take, each with its current value.
struct SettingOption {
    const char* name;   // the key
    const char* label;  // the name the interface shows
    bool check;
    bool listed;  // offered in the option lists (the others are set by name only)
    int32_t value, min, max;
};
// Fills out with every key, in the order of the settings file's keys; returns the count.
int ListSettingOptions(SettingOption* out);
// Applies one option as the settings file would, except that a check box also clears its flag
// and resign_score needs no use_resign before it; the value is remembered for later loads.
// The name is the key or the option's label (or the label with hyphens), in its exact letters.
// False, with nothing changed, for a name that is neither or a value out of range.
bool SetSettingOption(const char* name, const char* value);
// The index of the key an option name stands for, or -1: the key or the label, and with anyCase
// (UCI) in any letter case and also the words of the key with capitals ("Played Engine" for
// played_engine, "Pawn Points" for pawn_value), the names earlier versions showed.
int FindSettingOption(const char* name, bool anyCase);
// The label with hyphens for its blanks ("Pawn-Points"), as protocol 2's option lines show it:
// clients such as python-chess take an option's name to end at the first blank.
void JoinedLabel(const char* label, char* out, size_t size);
// Applies the remembered options again (after a settings load).
void ReapplySettingOptions();

// Table size in bits for a supported hash size in megabytes, or 0 when unsupported.
int HashSizeBits(long megabytes);
