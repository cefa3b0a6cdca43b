// The settings keys in one table: for each key its name in the file, how a value applies, its
// built-in value and range, its echo line, the option name an interface shows, a line of help
// and whether the interfaces list it. The loader, the range checks, both protocols' option lists,
// vexaron.ini.example and the README's table of keys all come from it.
// Included by settings.h after the Settings record, whose fields the table names.
#pragma once
#include <cstdint>

// How a key's value applies when the settings file gives it.
enum class SettingKind : uint8_t {
    Flag,         // a non-zero value sets the flag and echoes; a load never clears it
    UseResign,    // a flag, whose last value read gates resign_score and resign_count
    Switch,       // the choice of engine: 0 or 1, stored as read, echoed when on
    Quiet,        // stored as read, echoed without the number when not 0 (check box)
    Piece,        // a piece value: stored as read (0 included), echoed with the number
    Value,        // a number stored as read, echoed with the number when not 0
    TimeAdjust,   // a non-zero value replaces the load's 0
    ResignCount,  // stored always, echoed only after a use_resign
    ResignScore,  // a tenth of the threshold, applied only after a use_resign
    HashSize,     // a table size in megabytes, from a list of supported sizes
};

// One key of the settings file and of the interfaces' option lists.
struct SettingKey {
    const char* key;  // the name in the settings file (and the raw option name)
    SettingKind kind;
    int32_t Settings::*field;  // nullptr for use_hashsize and resign_score, which map to others
    int32_t builtIn;           // in the file's units (resign_score: a tenth of concedeScore)
    int32_t min, max;          // the values an option may take; the file's are clamped into them
    const char* echo;          // the line a non-zero value prints (nullptr: the kind prints)
    const char* label;         // the option name the interfaces show
    const char* help;          // one line for vexaron.ini.example and the README
    bool listed;               // offered in the interfaces' option lists
    const char* section;       // a heading in vexaron.ini.example before this key, or nullptr
};

// Piece values are bounded so that the largest possible lead in material, nine queens, two each of
// rooks, bishops (with the pair's 10) and knights against a bare king, together with the square
// bonuses (at most 80 a piece), stays inside the 16-bit score the search and evaluation use: the
// kings cancel out. Unbounded values wrapped such a lead into a score of the other side's mate.
constexpr int32_t kMaxPawnValue = 1000;  // the bonus tables are scaled for pawns up to 1000
constexpr int32_t kMaxMinorValue = 1200;
constexpr int32_t kMaxRookValue = 1500;
constexpr int32_t kMaxQueenValue = 2000;
constexpr int32_t kMaxKingValue = 5000;
constexpr int32_t kMaxSquareBonus = 80;
constexpr int32_t kLargestMaterialLead = 9 * kMaxQueenValue + 2 * kMaxRookValue +
                                         2 * (kMaxMinorValue + 10) + 2 * kMaxMinorValue +
                                         16 * kMaxSquareBonus;
static_assert(kLargestMaterialLead < 32767 - 4000, "the lead must fit a 16-bit score with margin");

inline constexpr SettingKey kSettingKeys[] = {
    {"use_bookthinker", SettingKind::Flag, &Settings::useBookthinker, 0, 0, 1,
     "\n[vexaron] using bookthinker selected\n", "Play Other Colour",
     "1: play the other colour when told white or black", false, nullptr},
    {"use_resign", SettingKind::UseResign, &Settings::useResign, 0, 0, 1,
     "\n[vexaron] using resign selected\n", "Resign Lost Games",
     "1: the engine may resign (must come before resign_score and resign_count)", true, nullptr},
    {"pawn_value", SettingKind::Piece, &Settings::pawnValue, 80, 1, kMaxPawnValue,
     "\n[vexaron] pawn value   = %d\n", "Pawn Points",
     "middle-game value of a pawn (the bonus tables are scaled to it)", true, nullptr},
    {"knight_value", SettingKind::Piece, &Settings::knightValue, 310, 1, kMaxMinorValue,
     "\n[vexaron] knight value = %d\n", "Knight Points", "middle-game value of a knight", true,
     nullptr},
    {"bishop_value", SettingKind::Piece, &Settings::bishopValue, 320, 1, kMaxMinorValue,
     "\n[vexaron] bishop value = %d\n", "Bishop Points",
     "middle-game value of a bishop (bishops count 10 more: the bishop pair)", true, nullptr},
    {"rook_value", SettingKind::Piece, &Settings::rookValue, 500, 1, kMaxRookValue,
     "\n[vexaron] rook value   = %d\n", "Rook Points", "middle-game value of a rook", true,
     nullptr},
    {"queen_value", SettingKind::Piece, &Settings::queenValue, 900, 1, kMaxQueenValue,
     "\n[vexaron] queen value  = %d\n", "Queen Points", "middle-game value of a queen", true,
     nullptr},
    {"king_value", SettingKind::Piece, &Settings::kingValue, 3200, 1, kMaxKingValue,
     "\n[vexaron] king value   = %d\n", "King Points", "middle-game value of the king", true,
     nullptr},
    {"Use_New", SettingKind::Quiet, &Settings::useNew, 0, 0, 1,
     "\n[vexaron] hashtable keep method = new\n", "Table Keeps New",
     "table keep methods: the first non-zero of New, Big1, BigAll, Deep, Old wins", false, nullptr},
    {"Use_Big1", SettingKind::Quiet, &Settings::useBig1, 1, 0, 1,
     "\n[vexaron] hashtable keep method = big1\n", "Table Keeps Big1",
     "keep method Big1, the one chosen when no other is set", false, nullptr},
    {"Use_BigAll", SettingKind::Quiet, &Settings::useBigAll, 0, 0, 1,
     "\n[vexaron] hashtable keep method = bigall\n", "Table Keeps BigAll", "keep method BigAll",
     false, nullptr},
    {"Use_Deep", SettingKind::Quiet, &Settings::useDeep, 0, 0, 1,
     "\n[vexaron] hashtable keep method = deep\n", "Table Keeps Deep", "keep method Deep", false,
     nullptr},
    {"Use_Old", SettingKind::Quiet, &Settings::useOld, 0, 0, 1,
     "\n[vexaron] hashtable keep method = old\n", "Table Keeps Old", "keep method Old", false,
     nullptr},
    {"show_hash_stats", SettingKind::Quiet, &Settings::showHashStats, 0, 0, 1,
     "\n[vexaron] show hash stats       = yes\n", "Show Table Statistics",
     "1: print search and table statistics after every search", false, nullptr},
    {"castling_incentive", SettingKind::Value, &Settings::castlingIncentive, 40, 0, 1000,
     "\n[vexaron] castle bonus = %d\n", "Castling Bonus",
     "bonus for castling short (half of it for long)", true, nullptr},
    {"use_draw_offer", SettingKind::Flag, &Settings::useDrawOffer, 0, 0, 1,
     "\n[vexaron] using offer-drw selected\n", "Offer Draws",
     "1: the engine may offer and accept draws", true, nullptr},
    {"use_hashsize", SettingKind::HashSize, nullptr, 0, 0, 164, nullptr, "Table Size MB",
     "table size in MB: 3, 6, 12, 22, 32, 82 or 164; 0 keeps the default (10 MB)", false, nullptr},
    {"time_adjust", SettingKind::TimeAdjust, &Settings::timeAdjust, 76, 0, 99, nullptr,
     "Time Adjust", "share of the clock per move is 1/(100 - time_adjust); 0 when absent", true,
     nullptr},
    {"resign_count", SettingKind::ResignCount, &Settings::resignCount, 3, 0, 1000, nullptr,
     "Resign After Searches", "searches in a row below the threshold before resigning", true,
     nullptr},
    {"resign_score", SettingKind::ResignScore, nullptr, 90, 0, 1000, nullptr, "Resign Threshold",
     "resign threshold in tenths: 90 means a score below -900", true, nullptr},
    {"pawn_value_endgame", SettingKind::Piece, &Settings::pawnValueEndgame, 100, 1, kMaxPawnValue,
     "\n[vexaron] end pawn val   = %d\n", "Pawn Points Endgame", "endgame value of a pawn", true,
     nullptr},
    {"knight_value_endgame", SettingKind::Piece, &Settings::knightValueEndgame, 320, 1,
     kMaxMinorValue, "\n[vexaron] end knight val = %d\n", "Knight Points Endgame",
     "endgame value of a knight", true, nullptr},
    {"bishop_value_endgame", SettingKind::Piece, &Settings::bishopValueEndgame, 330, 1,
     kMaxMinorValue, "\n[vexaron] end bishop val = %d\n", "Bishop Points Endgame",
     "endgame value of a bishop", true, nullptr},
    {"rook_value_endgame", SettingKind::Piece, &Settings::rookValueEndgame, 500, 1, kMaxRookValue,
     "\n[vexaron] end rook val   = %d\n", "Rook Points Endgame", "endgame value of a rook", true,
     nullptr},
    {"queen_value_endgame", SettingKind::Piece, &Settings::queenValueEndgame, 1000, 1,
     kMaxQueenValue, "\n[vexaron] end queen val  = %d\n", "Queen Points Endgame",
     "endgame value of a queen", true, nullptr},
    {"king_value_endgame", SettingKind::Piece, &Settings::kingValueEndgame, 3200, 1, kMaxKingValue,
     "\n[vexaron] end king val   = %d\n", "King Points Endgame", "endgame value of the king", true,
     nullptr},
    {"use_insuf_draw", SettingKind::Flag, &Settings::useInsufDraw, 0, 0, 1,
     "\n[vexaron] using insuf-drw selected\n", "Claim Insufficient Material",
     "1: declare a draw by insufficient material", true, nullptr},
    {"use_three_fold_rep", SettingKind::Flag, &Settings::useThreeFoldRep, 0, 0, 1,
     "\n[vexaron] using 3-fold rep selected\n", "Claim Threefold Repetition",
     "1: claim a draw by three-fold repetition", true, nullptr},
    {"use_fifty_move_rule", SettingKind::Flag, &Settings::useFiftyMoveRule, 0, 0, 1,
     "\n[vexaron] using 50 move rule selected\n", "Claim Fifty Move Rule",
     "1: claim a draw by the fifty-move rule", true, nullptr},
    {"played_engine", SettingKind::Switch, &Settings::playedEngine, 0, 0, 1,
     "\n[vexaron] played engine on\n", "Strong Engine",
     "1: the played engine, the search and evaluation that games between builds kept (UCI's "
     "default); 0: the engine's own plain search",
     true, "The engine:"},
    {"move_overhead", SettingKind::Value, &Settings::moveOverheadMs, 0, 0, 5000,
     "\n[vexaron] move overhead = %d ms\n", "Move Overhead",
     "milliseconds kept back from the clock for the interface's lag", true, "The clock:"},
    {"threads", SettingKind::Value, &Settings::threads, 1, 1, 256, "\n[vexaron] threads = %d\n",
     "Threads",
     "threads of the search: 1, or up to 256 sharing the table (xboard's cores, UCI's Threads)",
     true, "The search's threads:"},
};
static_assert(sizeof kSettingKeys / sizeof kSettingKeys[0] == kSettingsKeyCount,
              "one entry per key");

// The built-in values: each key's field from the table; resign_score gives a tenth of the
// threshold.
constexpr Settings::Settings() {
    for (const SettingKey& k : kSettingKeys) {
        if (k.field != nullptr) this->*k.field = k.builtIn;
        if (k.kind == SettingKind::ResignScore) concedeScore = 10 * k.builtIn;
    }
}
