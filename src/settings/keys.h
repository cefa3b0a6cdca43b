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
    Switch,       // an improvement of the search or evaluation: 0 or 1, echoed when on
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
    {"null_move", SettingKind::Switch, &Settings::nullMove, 0, 0, 1,
     "\n[vexaron] null move pruning on\n", "Null Move Pruning",
     "1: null-move pruning (not in check, not with only pawns and king)", false,
     "Switches beyond the designed search, each 0 (the designed search) or 1:"},
    {"late_move_reductions", SettingKind::Switch, &Settings::lateMoveReductions, 0, 0, 1,
     "\n[vexaron] late move reductions on\n", "Late Move Reductions",
     "1: quiet moves late in the order are searched a ply less first", false, nullptr},
    {"check_extensions", SettingKind::Switch, &Settings::checkExtensions, 0, 0, 1,
     "\n[vexaron] check extensions on\n", "Check Extensions",
     "1: a side in check is searched a ply deeper", false, nullptr},
    {"soft_time_stop", SettingKind::Switch, &Settings::softTimeStop, 0, 0, 1,
     "\n[vexaron] soft time stop on\n", "Soft Time Stop",
     "1: no new iteration after half of the move's budget", false, nullptr},
    {"reverse_futility", SettingKind::Switch, &Settings::reverseFutility, 0, 0, 1,
     "\n[vexaron] reverse futility pruning on\n", "Reverse Futility Pruning",
     "1: near the horizon a static score far above beta ends the node", false, nullptr},
    {"delta_pruning", SettingKind::Switch, &Settings::deltaPruning, 0, 0, 1,
     "\n[vexaron] delta pruning on\n", "Delta Pruning",
     "1: quiescence skips captures that cannot bring the score to alpha", false, nullptr},
    {"quiesce_captures_only", SettingKind::Switch, &Settings::quiesceCapturesOnly, 0, 0, 1,
     "\n[vexaron] captures only in quiescence on\n", "Quiescence Captures Only",
     "1: quiescence tries no quiet king moves (only the evasions in check)", false, nullptr},
    {"killer_moves", SettingKind::Switch, &Settings::killerMoves, 0, 0, 1,
     "\n[vexaron] killer moves on\n", "Killer Moves",
     "1: two quiet moves per ply that cut off are tried before other quiet", false, nullptr},
    {"see_pruning", SettingKind::Switch, &Settings::seePruning, 0, 0, 1,
     "\n[vexaron] exchange pruning on\n", "Exchange Pruning",
     "1: quiescence skips captures that lose material in the exchange", false, nullptr},
    {"growing_reductions", SettingKind::Switch, &Settings::growingReductions, 0, 0, 1,
     "\n[vexaron] growing late move reductions on\n", "Growing Reductions",
     "1: late-move reductions that grow with depth and move number", false, nullptr},
    {"narrow_research", SettingKind::Switch, &Settings::narrowResearch, 0, 0, 1,
     "\n[vexaron] narrow research on\n", "Narrow Research",
     "1: a later move is searched again with the node's window only when it beats alpha", false,
     nullptr},
    {"log_reductions", SettingKind::Switch, &Settings::logReductions, 0, 0, 1,
     "\n[vexaron] logarithmic late move reductions on\n", "Logarithmic Reductions",
     "1: late-move reductions by the logarithms of depth and move number", false, nullptr},
    {"futility_pruning", SettingKind::Switch, &Settings::futilityPruning, 0, 0, 1,
     "\n[vexaron] futility pruning on\n", "Futility Pruning",
     "1: near the horizon quiet moves that cannot bring the score to alpha are skipped", false,
     nullptr},
    {"move_count_pruning", SettingKind::Switch, &Settings::moveCountPruning, 0, 0, 1,
     "\n[vexaron] move count pruning on\n", "Move Count Pruning",
     "1: near the horizon quiet moves late in the order are skipped", false, nullptr},
    {"history_order", SettingKind::Switch, &Settings::historyOrder, 0, 0, 1,
     "\n[vexaron] history order on\n", "History Order",
     "1: quiet moves ordered by scores of the cut-offs they made, less for those that failed",
     false, nullptr},
    {"internal_reduction", SettingKind::Switch, &Settings::internalReduction, 0, 0, 1,
     "\n[vexaron] internal iterative reduction on\n", "Internal Iterative Reduction",
     "1: a node of depth 4 or more with no stored or previous move is searched a ply less", false,
     nullptr},
    {"deeper_null_move", SettingKind::Switch, &Settings::deeperNullMove, 0, 0, 1,
     "\n[vexaron] deeper null move on\n", "Deeper Null Move",
     "1: the null move's search is 3 plies and a quarter of the depth shallower", false, nullptr},
    {"exchange_order", SettingKind::Switch, &Settings::exchangeOrder, 0, 0, 1,
     "\n[vexaron] exchange order on\n", "Exchange Order",
     "1: with history_order, captures that lose material in the exchange come after the quiet "
     "moves",
     false, nullptr},
    {"time_extension", SettingKind::Switch, &Settings::timeExtension, 0, 0, 1,
     "\n[vexaron] time extension on\n", "Time Extension",
     "1: a move's budget grows when the best move changes or the score drops, shrinks when it "
     "is stable (within the hard limit)",
     false, nullptr},
    {"lazy_eval", SettingKind::Switch, &Settings::lazyEval, 0, 0, 1,
     "\n[vexaron] lazy evaluation on\n", "Lazy Evaluation",
     "1: with the full evaluation, quiescence leaves out mobility and king safety when the rest "
     "is 200 outside the window",
     false, nullptr},
    {"history_reductions", SettingKind::Switch, &Settings::historyReductions, 0, 0, 1,
     "\n[vexaron] history reductions on\n", "History Reductions",
     "1: with log_reductions and history_order, a ply less reduction per 6,000 of a move's "
     "history score (more below zero)",
     false, nullptr},
    {"counter_moves", SettingKind::Switch, &Settings::counterMoves, 0, 0, 1,
     "\n[vexaron] counter moves on\n", "Counter Moves",
     "1: with killer_moves, the quiet move that last cut off in reply to the opponent's move is "
     "tried after the killers",
     false, nullptr},
    {"growing_aspiration", SettingKind::Switch, &Settings::growingAspiration, 0, 0, 1,
     "\n[vexaron] growing aspiration windows on\n", "Growing Aspiration Windows",
     "1: the root's window 25 either side of the last score, widened by doubling steps when it "
     "fails",
     false, nullptr},
    {"continuation_history", SettingKind::Switch, &Settings::continuationHistory, 0, 0, 1,
     "\n[vexaron] continuation history on\n", "Continuation History",
     "1: with history_order, quiet moves scored per the opponent's last move (its piece and "
     "square) too",
     false, nullptr},
    {"shallow_see_pruning", SettingKind::Switch, &Settings::shallowSeePruning, 0, 0, 1,
     "\n[vexaron] shallow exchange pruning on\n", "Shallow Exchange Pruning",
     "1: at depth 3 or less, later moves that lose material by static exchange (captures "
     "beyond 100 a ply, quiet moves 60 a ply squared) are skipped unless they give check",
     false, nullptr},
    {"eval_cache", SettingKind::Switch, &Settings::evalCache, 0, 0, 1,
     "\n[vexaron] evaluation cache on\n", "Evaluation Cache",
     "1: with the full evaluation, the scores of 32,768 recent positions kept within a search",
     false, nullptr},
    {"improving_reductions", SettingKind::Switch, &Settings::improvingReductions, 0, 0, 1,
     "\n[vexaron] improving reductions on\n", "Improving Reductions",
     "1: late-move reductions a ply more where the side's static score is not above the one "
     "two plies before",
     false, nullptr},
    {"razoring", SettingKind::Switch, &Settings::razoring, 0, 0, 1, "\n[vexaron] razoring on\n",
     "Razoring",
     "1: at depth 1 (2), a static score 300 (500) below alpha is tested by the quiescence "
     "search, whose result at or below alpha ends the node",
     false, nullptr},
    {"null_move_margin", SettingKind::Switch, &Settings::nullMoveMargin, 0, 0, 1,
     "\n[vexaron] null move margin on\n", "Null Move Margin",
     "1: with null_move, a ply more reduction per 200 of the static score above beta (at most "
     "3)",
     false, nullptr},
    {"session_budget", SettingKind::Switch, &Settings::sessionBudget, 0, 0, 1,
     "\n[vexaron] session budget on\n", "Session Budget",
     "1: with moves per session, each move gets at least the clock over the moves left plus "
     "two",
     false, nullptr},
    {"move_overhead", SettingKind::Value, &Settings::moveOverheadMs, 0, 0, 5000,
     "\n[vexaron] move overhead = %d ms\n", "Move Overhead",
     "milliseconds kept back from the clock for the interface's lag", true, "The clock:"},
    {"tapered_eval", SettingKind::Switch, &Settings::taperedEval, 0, 0, 1,
     "\n[vexaron] tapered evaluation on\n", "Tapered Evaluation",
     "1: material and squares weighed by the game phase (replaces the sums)", false,
     "Evaluation terms beyond material and piece-square sums, each 0 (the designed evaluation) "
     "or 1;\ntheir weights are fitted to game results by tools/tune.cpp:"},
    {"mobility", SettingKind::Switch, &Settings::mobility, 0, 0, 1, "\n[vexaron] mobility on\n",
     "Mobility", "1: the squares each knight, bishop, rook and queen reaches", false, nullptr},
    {"pawn_structure", SettingKind::Switch, &Settings::pawnStructure, 0, 0, 1,
     "\n[vexaron] pawn structure on\n", "Pawn Structure",
     "1: passed, doubled, isolated, backward and connected pawns", false, nullptr},
    {"king_safety", SettingKind::Switch, &Settings::kingSafety, 0, 0, 1,
     "\n[vexaron] king safety on\n", "King Safety",
     "1: the pawn shield, an open king file, attacks next to the king", false, nullptr},
    {"piece_terms", SettingKind::Switch, &Settings::pieceTerms, 0, 0, 1,
     "\n[vexaron] piece terms on\n", "Piece Terms",
     "1: the bishop pair, rooks on open files and on the seventh rank", false, nullptr},
    {"known_draws", SettingKind::Switch, &Settings::knownDraws, 0, 0, 1,
     "\n[vexaron] known draws on\n", "Known Draws",
     "1: scores scaled down in endings that cannot or rarely can be won", false, nullptr},
    {"threats", SettingKind::Switch, &Settings::threats, 0, 0, 1, "\n[vexaron] threats on\n",
     "Threats",
     "1: pieces attacked by pawns or lesser pieces, and pieces attacked and not defended", false,
     nullptr},
    {"king_attackers", SettingKind::Switch, &Settings::kingAttackers, 0, 0, 1,
     "\n[vexaron] king attackers on\n", "King Attackers",
     "1: by the number of pieces attacking the enemy king's square or those next to it", false,
     nullptr},
    {"outposts", SettingKind::Switch, &Settings::outposts, 0, 0, 1, "\n[vexaron] outposts on\n",
     "Outposts",
     "1: knights and bishops on the 4th-6th rank defended by a pawn where no enemy pawn can "
     "attack them",
     false, nullptr},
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
