// The settings file "vexaron.ini": its keys, built-in values and echo lines.
#pragma once
#include <cstdint>
#include <cstdio>

// The settings file's keys: the designed ones, then the switches of the search's improvements.
constexpr int kSettingsKeyCount = 70;

struct Settings {
    int32_t useBookthinker = 0;
    int32_t useResign = 0;
    int32_t concedeScore = 900;
    int32_t resignCount = 3;
    int32_t timeAdjust = 76;
    int32_t pawnValue = 80, knightValue = 310, bishopValue = 320, rookValue = 500, queenValue = 900,
            kingValue = 3200;
    int32_t pawnValueEndgame = 100, knightValueEndgame = 320, bishopValueEndgame = 330,
            rookValueEndgame = 500, queenValueEndgame = 1000, kingValueEndgame = 3200;
    int32_t castlingIncentive = 40;
    uint32_t castlingIncentiveWrites = 0;  // how often a load or an option has set it
    int32_t useDrawOffer = 0;
    int32_t useInsufDraw = 0;
    int32_t useThreeFoldRep = 0;
    int32_t useFiftyMoveRule = 0;
    int32_t requestedTtBits = 0;  // 0 means the table's default size
    int32_t memoryCommandAllowed = 1;
    int32_t useNew = 0, useBig1 = 1, useBigAll = 0, useDeep = 0, useOld = 0;
    int32_t showHashStats = 0;
    int32_t fileFound = 0;      // the last load found its settings file
    int32_t lastUseResign = 0;  // last use_resign value read; gates resign_score and resign_count
    // Improvements beyond the designed search, each 0 (off, the designed search) or 1.
    int32_t nullMove = 0;            // null-move pruning, not in check or without pieces
    int32_t lateMoveReductions = 0;  // quiet late moves searched a ply less first
    int32_t checkExtensions = 0;     // a side in check is searched a ply deeper
    int32_t softTimeStop = 0;        // no iteration begun after half the move's budget
    int32_t reverseFutility = 0;     // a static score far above beta near the horizon ends the node
    int32_t deltaPruning = 0;        // captures in quiescence that cannot reach alpha are skipped
    int32_t quiesceCapturesOnly = 0;  // quiescence tries no quiet king moves before the endgame
    int32_t killerMoves = 0;  // two quiet moves per ply that cut off, tried before the other quiet
    int32_t seePruning = 0;   // quiescence skips captures that lose material by exchange
    int32_t growingReductions = 0;  // late-move reductions growing with depth and move number
    int32_t narrowResearch = 0;     // a later move is searched again only when it beats alpha
    int32_t logReductions = 0;      // late-move reductions by the logarithms of depth and number
    int32_t futilityPruning = 0;    // quiet moves that cannot reach alpha near the horizon skipped
    int32_t moveCountPruning = 0;   // late quiet moves near the horizon skipped
    int32_t historyOrder = 0;       // quiet moves ordered by scores of their cut-offs
    int32_t internalReduction = 0;  // a node without a stored or previous move searched a ply less
    int32_t deeperNullMove = 0;     // the null move's reduction grows with the depth
    int32_t exchangeOrder = 0;      // with the history order, losing captures after quiet moves
    int32_t timeExtension = 0;  // more of the clock when the best move changes, less when stable
    int32_t lazyEval = 0;       // quiescence skips mobility and king safety far outside the window
    int32_t historyReductions = 0;    // reductions less for quiet moves of a good history score
    int32_t counterMoves = 0;         // with the killers, the last quiet reply that cut off
    int32_t growingAspiration = 0;    // root windows of 25 either side, widened step by step
    int32_t continuationHistory = 0;  // with the history order, scores per previous move too
    int32_t shallowSeePruning = 0;    // near the horizon, moves that lose by static exchange
    int32_t evalCache = 0;            // the full evaluation of recent positions kept
    int32_t improvingReductions = 0;  // a ply more reduction where the static score fell
    int32_t razoring = 0;             // depth 1-2 far below alpha: the quiescence search decides
    int32_t nullMoveMargin = 0;       // null move: more reduction the further above beta
    int32_t sessionBudget = 0;        // at least an even share of the clock over the moves to go
    // The evaluation's terms beyond material and piece-square sums, each 0 or 1.
    int32_t taperedEval = 0;    // material and squares by game phase, instead of the designed sums
    int32_t mobility = 0;       // squares each piece reaches
    int32_t pawnStructure = 0;  // passed, doubled, isolated, backward and connected pawns
    int32_t kingSafety = 0;     // pawn shield, open file and attacks next to the king
    int32_t pieceTerms = 0;     // bishop pair, rooks on open files and the seventh rank
    int32_t knownDraws = 0;     // scores scaled down in endings that cannot or rarely can be won
    int32_t threats = 0;        // pieces attacked by lesser pieces, and undefended ones
    int32_t kingAttackers = 0;  // by the number of pieces attacking next to the enemy king
    int32_t outposts = 0;       // knights and bishops on pawn-defended squares no pawn can hit
    // Milliseconds kept back from the engine's clock for the interface's lag (both protocols).
    int32_t moveOverheadMs = 0;
    // Threads of the search (1 to 256): the one that decides the move and its helpers.
    int32_t threads = 1;
    // Values set through the interface's engine options, in the order of the keys: they outlast
    // the settings load of every new game, which applies them again after the file.
    int8_t optionSet[kSettingsKeyCount] = {};
    int32_t optionValue[kSettingsKeyCount] = {};
};
extern Settings settings;

// Longest key and value words kept; longer words are cut to these lengths.
constexpr int kKeyWordMax = 119;
constexpr int kValueWordMax = 3999;

// Reads the file and applies every entry, then handles the keys it did not contain. True when
// the file was found and read.
bool LoadSettings(const char* fileName);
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
    const char* name;
    bool check;
    int32_t value, min, max;
};
// Fills out with every key, in the order of the settings file's keys; returns the count.
int ListSettingOptions(SettingOption* out);
// Applies one option as the settings file would, except that a check box also clears its flag
// and resign_score needs no use_resign before it; the value is remembered for later loads.
// False, with nothing changed, for a name that is no key or a value out of range.
bool SetSettingOption(const char* name, const char* value);
// Applies the remembered options again (after a settings load).
void ReapplySettingOptions();

// Table size in bits for a supported hash size in megabytes, or 0 when unsupported.
int HashSizeBits(long megabytes);
