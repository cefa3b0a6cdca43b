// The engine's time manager: what the interface told of the clock (protocol 2's "level",
// "time", "st" and "sd"; UCI's "go"), kept in milliseconds, and the budget and hard limit of
// a move computed from it. The shell's front ends feed it; the search only receives its
// outputs, through its limits.
#pragma once

#include <cstdint>

// A move's budget never exceeds this share of the clock left (a third); a game search is
// stopped at the latest after this share of it (an eighth), or at its budget if that is later.
constexpr int kBudgetClockShare = 3;
constexpr int kHardClockShare = 8;
// In protocol mode, the time per move of an engine that was given no clock at all ("level",
// "st", "time" or "sd"): gnome-chess, for one, sends none, yet may run a clock of its own for
// the engine. 200 ms is also the hard limit of such a move, so even a one-minute game with the
// interface's own lag of up to 200 ms a move charged lasts 150 moves of the engine's, longer
// than nearly any game; a longer default lost such games on time (5 s a move spends a minute
// in 12 moves).
constexpr int32_t kDefaultMoveMs = 200;
// The budget of a search without a time limit: at the console after "sd", and in analysis.
constexpr int32_t kDepthOnlyBudgetMs = 33554432;
constexpr int32_t kAnalysisBudgetMs = 10000000;

// The clock as the interface gave it, and the next move's budget.
struct TimeManager {
    // The engine's time left in milliseconds, the move overhead taken off; always whole
    // centiseconds, as protocol 2 reports it (UCI's milliseconds are cut to them as well).
    // "level" puts its base minutes here, read as centiseconds, as the loop always kept them.
    int64_t clockMs = 0;
    bool clockReported = false;  // "time" (or UCI's clock) since the last new game
    int32_t fixedMoveMs = 0;     // "st": the time of every move (0 when none)
    int32_t baseMs = 0;          // the base time of "level" (UCI: the largest clock seen)
    int64_t incrementMs = 0;
    int movesPerSession = 40;  // moves per session of "level" (UCI: "movestogo"), 0: none
    int movesLeft = 0;         // moves left in the session when "go" came
    // The moves until the clock is filled again, where the interface tells them with every
    // clock (UCI's "movestogo"); 0 when it does not (sudden death, an increment, protocol 2).
    int movesToGo = 0;
    bool levelGiven = false;  // in protocol mode since the last new game
    bool depthGiven = false;
    int32_t budgetMs = 0;              // the next move's budget
    int32_t budgetBeforeAnalysis = 0;  // the game's budget, given back when an analysis ends
};
extern TimeManager timeman;

// What the search is given: no root move or iteration is begun after the budget, and the
// search is stopped at once after the hard limit (0: never). A fixed time per move is spent in
// full (no soft stop).
struct MoveTime {
    int32_t budgetMs = 0;
    int32_t hardLimitMs = 0;
    bool fixedTime = false;
};

// ---- Feeds. The move overhead is the settings' value as given (0 or below: none).
// A new game: no clock reported, no fixed time, no "level" or "sd" yet.
void TimeNewGame(TimeManager* tm);
// "level": the moves per session (ends a fixed time per move), the base (minutes and the
// seconds after a colon) and the increment in milliseconds.
void TimeLevelSession(TimeManager* tm, int movesPerSession);
void TimeLevelBase(TimeManager* tm, long minutes, long seconds);
void TimeLevelIncrement(TimeManager* tm, int64_t incrementMs);
// "time": the engine's clock in centiseconds; sets the budget.
void TimeReportClock(TimeManager* tm, int32_t centiseconds, int32_t overheadMs);
// "st": every move gets this time (ms) less a margin for the interface's lag.
void TimeFixedMove(TimeManager* tm, long long ms, int32_t overheadMs);
// "sd": at the console the depth ends any time limit; in protocol mode it is a separate limit.
void TimeDepthGiven(TimeManager* tm, bool protocolMode);
// "go" after movesMade (> 0) of the engine's moves: the moves left in the session, whose tenth
// the budget gains in milliseconds.
void TimeCountMoves(TimeManager* tm, int movesMade);
// An analysis begins (the game's budget is kept) or is run (no time limit), or ends (the game's
// budget comes back, from a reported clock when there is one).
void TimeBeginAnalysis(TimeManager* tm);
void TimeRunAnalysis(TimeManager* tm);
void TimeEndAnalysis(TimeManager* tm);
// In protocol mode, the budget when "time" has not reported the clock: from the base time of
// "level", the default time per move, or no limit after "sd".
void TimeProtocolDefault(TimeManager* tm, bool protocolMode, bool analysis);

// ---- Outputs.
// The budget for a clock of clockMs (read in whole centiseconds) left.
int32_t TimeBudgetMs(const TimeManager& tm, int64_t clockMs);
// The hard limit of the next move (0: none).
int32_t TimeHardLimitMs(const TimeManager& tm, bool protocolMode, bool analysis);
// The limits of a game's move.
MoveTime TimeForGameMove(const TimeManager& tm, bool protocolMode, bool analysis);
// UCI's "go" with the engine's clock: time left, increment, moves to go, all in ms.
MoveTime TimeUciClock(TimeManager* tm, long long timeMs, long long incMs, long long movesToGo,
                      int32_t overheadMs);
// UCI's "go movetime".
MoveTime TimeUciMoveTime(long long moveTimeMs, int32_t overheadMs);
// No time limit: an infinite search, a ponder search before its move is played.
MoveTime TimeUnlimited();
// The limits a ponder search takes on when its move is played, measured from its start.
MoveTime TimeFromPonderStart(const MoveTime& t, long long elapsedMs);
