// The settings file "vexaron.ini": its keys, built-in values and echo lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The settings file's keys: the designed ones, then the switches of the search's improvements.
constexpr int kSettingsKeyCount = 70;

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
    // Improvements beyond the designed search, each 0 (off, the designed search) or 1.
    int32_t nullMove;             // null-move pruning, not in check or without pieces
    int32_t lateMoveReductions;   // quiet late moves searched a ply less first
    int32_t checkExtensions;      // a side in check is searched a ply deeper
    int32_t softTimeStop;         // no iteration begun after half the move's budget
    int32_t reverseFutility;      // a static score far above beta near the horizon ends the node
    int32_t deltaPruning;         // captures in quiescence that cannot reach alpha are skipped
    int32_t quiesceCapturesOnly;  // quiescence tries no quiet king moves before the endgame
    int32_t killerMoves;          // two quiet moves per ply that cut off, tried first
    int32_t seePruning;           // quiescence skips captures that lose material by exchange
    int32_t growingReductions;    // late-move reductions growing with depth and move number
    int32_t narrowResearch;       // a later move is searched again only when it beats alpha
    int32_t logReductions;        // late-move reductions by the logarithms of depth and number
    int32_t futilityPruning;      // quiet moves that cannot reach alpha near the horizon skipped
    int32_t moveCountPruning;     // late quiet moves near the horizon skipped
    int32_t historyOrder;         // quiet moves ordered by scores of their cut-offs
    int32_t internalReduction;    // a node without a stored or previous move searched a ply less
    int32_t deeperNullMove;       // the null move's reduction grows with the depth
    int32_t exchangeOrder;        // with the history order, losing captures after quiet moves
    int32_t timeExtension;        // more of the clock when the best move changes, less when stable
    int32_t lazyEval;             // quiescence skips mobility and king safety far outside
    int32_t historyReductions;    // reductions less for quiet moves of a good history score
    int32_t counterMoves;         // with the killers, the last quiet reply that cut off
    int32_t growingAspiration;    // root windows of 25 either side, widened step by step
    int32_t continuationHistory;  // with the history order, scores per previous move too
    int32_t shallowSeePruning;    // near the horizon, moves that lose by static exchange
    int32_t evalCache;            // the full evaluation of recent positions kept
    int32_t improvingReductions;  // a ply more reduction where the static score fell
    int32_t razoring;             // depth 1-2 far below alpha: the quiescence search decides
    int32_t nullMoveMargin;       // null move: more reduction the further above beta
    int32_t sessionBudget;        // at least an even share of the clock over the moves to go
    // The evaluation's terms beyond material and piece-square sums, each 0 or 1.
    int32_t taperedEval;    // material and squares by game phase, instead of the designed sums
    int32_t mobility;       // squares each piece reaches
    int32_t pawnStructure;  // passed, doubled, isolated, backward and connected pawns
    int32_t kingSafety;     // pawn shield, open file and attacks next to the king
    int32_t pieceTerms;     // bishop pair, rooks on open files and the seventh rank
    int32_t knownDraws;     // scores scaled down in endings that cannot or rarely can be won
    int32_t threats;        // pieces attacked by lesser pieces, and undefended ones
    int32_t kingAttackers;  // by the number of pieces attacking next to the enemy king
    int32_t outposts;       // knights and bishops on pawn-defended squares no pawn can hit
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
// (UCI) in any letter case and also the words of the key with capitals ("Null Move" for
// null_move, "Pawn Points" for pawn_value), the names earlier versions showed.
int FindSettingOption(const char* name, bool anyCase);
// The label with hyphens for its blanks ("Pawn-Points"), as protocol 2's option lines show it:
// clients such as python-chess take an option's name to end at the first blank.
void JoinedLabel(const char* label, char* out, size_t size);
// Applies the remembered options again (after a settings load).
void ReapplySettingOptions();

// Table size in bits for a supported hash size in megabytes, or 0 when unsupported.
int HashSizeBits(long megabytes);
