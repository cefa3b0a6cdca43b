// The time manager: the clock rules of both protocols.
#include "timeman/timeman.h"

#include <climits>

#include "settings/settings.h"

TimeManager timeman;

namespace {

int32_t Saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Clamp(long long v, long long lo, long long hi) {
    return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// The clock in the centiseconds the rules below were designed in.
int32_t Centiseconds(int64_t clockMs) {
    return static_cast<int32_t>(clockMs / 10);
}

}  // namespace

void TimeNewGame(TimeManager* tm) {
    tm->clockReported = false;
    tm->fixedMoveMs = 0;
    tm->levelGiven = false;
    tm->depthGiven = false;
    tm->movesToGo = 0;
}

void TimeLevelSession(TimeManager* tm, int movesPerSession) {
    tm->movesPerSession = movesPerSession;
    tm->movesToGo = 0;  // protocol 2 tells no moves to go with its clock
    tm->levelGiven = true;
    tm->fixedMoveMs = 0;  // a new time control ends a fixed time per move
}

void TimeLevelBase(TimeManager* tm, long minutes, long seconds) {
    tm->clockMs = static_cast<int64_t>(static_cast<int>(minutes)) * 10;
    long baseSeconds = minutes < 0       ? 0
                       : minutes > 10000 ? 10000 * 60
                                         : minutes * 60;  // fits in 32 bits as ms
    baseSeconds += seconds % 60;
    tm->baseMs = static_cast<int32_t>(baseSeconds * 1000);
}

void TimeLevelIncrement(TimeManager* tm, int64_t incrementMs) {
    tm->incrementMs = incrementMs;
}

void TimeReportClock(TimeManager* tm, int32_t centiseconds, int32_t overheadMs) {
    // The move overhead comes off the clock (centiseconds) before the budget and hard limit.
    int32_t cs = centiseconds;
    const int32_t reserve = overheadMs / 10;
    if (reserve > 0) cs = cs > reserve ? cs - reserve : 0;
    tm->clockMs = static_cast<int64_t>(cs) * 10;
    tm->clockReported = true;
    tm->budgetMs = tm->fixedMoveMs > 0 ? tm->fixedMoveMs : TimeBudgetMs(*tm, tm->clockMs);
}

void TimeFixedMove(TimeManager* tm, long long v, int32_t overheadMs) {
    // Every move gets this time, also when "time" lines follow, until "level" or "new".
    // xboard allows no overrun and starts the clock when it sends the line, so some is kept
    // back for reading it and for the move to reach the interface: a twentieth, between 50
    // and 500 ms. A move overhead from the settings replaces that margin, as the interface's
    // lag is then known, but never takes more than a tenth: the rest of the time is spent. The
    // tenth is a millisecond less, as the clock is read in whole milliseconds and a limit of
    // L ms can end the search after L - 1.
    long long margin;
    if (overheadMs > 0) {
        const long long tenth = v / 10 > 0 ? v / 10 - 1 : 0;
        margin = tenth < overheadMs ? tenth : overheadMs;
    } else {
        margin = v / 20;
        margin = margin < 50 ? 50 : margin > 500 ? 500 : margin;
    }
    if (v > margin) v -= margin;
    tm->budgetMs = Saturate(v);
    tm->fixedMoveMs = tm->budgetMs > 0 ? tm->budgetMs : 0;
    tm->levelGiven = false;  // a fixed time per move replaces a time control
}

void TimeDepthGiven(TimeManager* tm, bool protocolMode) {
    tm->depthGiven = true;
    if (!protocolMode) {
        tm->budgetMs = kDepthOnlyBudgetMs;
        tm->fixedMoveMs = 0;
    }
}

void TimeCountMoves(TimeManager* tm, int movesMade) {
    tm->movesLeft = tm->movesPerSession - movesMade;
    tm->budgetMs = Saturate(static_cast<long long>(tm->budgetMs) + tm->movesLeft / 10);
}

void TimeBeginAnalysis(TimeManager* tm) {
    tm->budgetBeforeAnalysis = tm->budgetMs;
}

void TimeRunAnalysis(TimeManager* tm) {
    tm->budgetMs = kAnalysisBudgetMs;
}

void TimeEndAnalysis(TimeManager* tm) {
    // The analysis's 10,000 s would otherwise be the budget of the next move and lift its hard
    // limit. A clock the interface reported gives the budget anew.
    tm->budgetMs = tm->fixedMoveMs > 0 ? tm->fixedMoveMs
                   : tm->clockReported ? TimeBudgetMs(*tm, tm->clockMs)
                                       : tm->budgetBeforeAnalysis;
}

void TimeProtocolDefault(TimeManager* tm, bool protocolMode, bool analysis) {
    if (!protocolMode || analysis || tm->fixedMoveMs > 0 || tm->clockReported) return;
    if (tm->levelGiven)
        tm->budgetMs = TimeBudgetMs(*tm, tm->baseMs);
    else if (tm->depthGiven)
        tm->budgetMs = kDepthOnlyBudgetMs;
    else
        tm->budgetMs = kDefaultMoveMs;
}

int32_t TimeBudgetMs(const TimeManager& tm, int64_t clockMs) {
    const int32_t n = Centiseconds(clockMs);
    long long ms;
    const long long increment = tm.incrementMs;
    if (settings.playedEngine && tm.movesToGo > 0) {
        // The played engine spends a session's clock over the moves to go: its soft stop ends
        // a move at half to three quarters of the budget, so the budget is one and a half shares
        // of the clock per move to go, one move more held back for safety.
        ms = increment + static_cast<long long>(n) * 10 * 3 / (2 * (tm.movesToGo + 1));
    } else if (n == 6000) {
        ms = increment + (n / 60) * 10;
    } else {
        // A time_adjust of 100 or more would make the divisor zero or negative; such values
        // fall back to the built-in adjustment of 76 (a 24th of the remaining time).
        int divisor = 100 - settings.timeAdjust;
        if (settings.timeAdjust >= 100) divisor = 100 - 76;
        // Sudden death (no increment, no moves per session): each move costs some milliseconds
        // of pipes and start-up whatever its budget, and a clock that only ever shrinks by a
        // share reaches that size in a long game. The budget is therefore a share of the clock
        // above a reserve of a tenth of the base time (at most 3 s), which then pays for the
        // remaining moves; with an increment or a session the clock refills and nothing is kept.
        int32_t clock = n;
        if (increment == 0 && tm.movesPerSession == 0 && tm.baseMs > 0) {
            const int32_t reserve =
                (tm.baseMs / 10 > 3000 ? 3000 : tm.baseMs / 10) / 10;  // centiseconds
            clock = n > reserve ? n - reserve : 0;
        }
        ms = tm.movesLeft / 10 + increment + (clock / divisor) * 10LL;
    }
    // The increment comes only after the move: however large it is, a move never gets more
    // than a third of the clock left, so the engine still has two thirds when the search ends.
    const long long cap = static_cast<long long>(n) * 10 / kBudgetClockShare;
    if (ms > cap) ms = cap;
    if (ms < 0) ms = 0;  // a clock already run out, or a negative increment
    return Saturate(ms);
}

int32_t TimeHardLimitMs(const TimeManager& tm, bool protocolMode, bool analysis) {
    if (analysis) return 0;
    if (tm.fixedMoveMs > 0) return tm.fixedMoveMs;
    // In protocol mode a clock is always known: the one "time" reported, else the base time of
    // "level", else the default time per move; "sd" alone limits the depth only.
    long long clock = Centiseconds(tm.clockMs);
    if (protocolMode && !tm.clockReported) {
        if (tm.levelGiven)
            clock = tm.baseMs / 10;
        else if (tm.depthGiven)
            return 0;
        else
            return kDefaultMoveMs;
    } else if (!tm.clockReported) {
        return 0;
    }
    // A search that has not ended by itself after an eighth of the clock is stopped: a single
    // root move can otherwise run for many times its budget. Never below the budget, and at
    // least 1 ms (0 would mean no limit).
    const long long share = clock * 10 / kHardClockShare;
    long long limit = share > tm.budgetMs ? share : tm.budgetMs;
    if (limit < 1) limit = 1;
    return Saturate(limit);
}

MoveTime TimeForGameMove(const TimeManager& tm, bool protocolMode, bool analysis) {
    MoveTime t;
    t.budgetMs = tm.budgetMs;
    t.hardLimitMs = TimeHardLimitMs(tm, protocolMode, analysis);
    t.fixedTime = tm.fixedMoveMs > 0 && !analysis;
    return t;
}

MoveTime TimeUciClock(TimeManager* tm, long long timeMs, long long incMs, long long movesToGo,
                      int32_t overheadMs) {
    // The budget and the hard limit as the protocol mode's clock rules give them for the
    // engine's remaining time (less the move overhead), its increment and the moves to go.
    const long long left = timeMs - (overheadMs > 0 ? overheadMs : 0);
    const int32_t clockMs = Clamp(left, 0, INT32_MAX);
    tm->clockMs = clockMs / 10 * 10LL;
    tm->clockReported = true;
    tm->fixedMoveMs = 0;
    tm->incrementMs = Clamp(incMs, 0, INT32_MAX / 1000);
    tm->movesPerSession = Clamp(movesToGo, 0, 100000);
    tm->movesToGo = tm->movesPerSession;
    tm->movesLeft = 0;
    // The base time of a sudden-death game is not told; the largest clock seen stands for it.
    if (clockMs > tm->baseMs) tm->baseMs = clockMs;
    tm->budgetMs = TimeBudgetMs(*tm, tm->clockMs);
    MoveTime t;
    t.budgetMs = tm->budgetMs;
    t.hardLimitMs = TimeHardLimitMs(*tm, false, false);
    return t;
}

MoveTime TimeUciMoveTime(long long moveTimeMs, int32_t overheadMs) {
    // A fixed time per move is the interface's to give: the search uses it in full and keeps
    // the overhead back only for the interface's lag, never more than a tenth of it. An
    // overhead sized for a clock (hundreds of ms) would otherwise eat most of a short move
    // time, which the interface has granted and waits for anyway. The tenth is a millisecond
    // less: the clock is read in whole milliseconds, so a limit of L ms can end the search
    // after L - 1.
    const long long overhead = overheadMs > 0 ? overheadMs : 0;
    const long long time = moveTimeMs > 0 ? moveTimeMs : 0;
    const long long tenth = time / 10 > 0 ? time / 10 - 1 : 0;
    const long long keep = overhead < tenth ? overhead : tenth;
    MoveTime t;
    t.budgetMs = Clamp(time - keep, 1, INT32_MAX);
    t.hardLimitMs = t.budgetMs;
    t.fixedTime = true;
    return t;
}

MoveTime TimeUnlimited() {
    MoveTime t;
    t.budgetMs = INT32_MAX;
    t.hardLimitMs = 0;
    return t;
}

MoveTime TimeFromPonderStart(const MoveTime& t, long long elapsedMs) {
    // The sums saturate: a "go ponder movetime 2147483647" gives limits at the top of the range.
    MoveTime r = t;
    r.budgetMs = Clamp(elapsedMs + t.budgetMs, 0, INT32_MAX);
    r.hardLimitMs = t.hardLimitMs > 0 ? Clamp(elapsedMs + t.hardLimitMs, 1, INT32_MAX) : 0;
    return r;
}
