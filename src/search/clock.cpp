// The search's clock: the wall clock it reads, the budget and the polls for the hard limit and
// the interface's input.
#include "platform/platform.h"
#include "search/internal.h"
#include "search/search.h"

void (*readClock)(long* seconds, int* millis) = ReadWallClock;

namespace {
void GetTime(long* seconds, int* millis) {
    readClock(seconds, millis);
}

bool NoInterrupt() {
    return false;
}
}  // namespace

bool (*interruptCheck)() = NoInterrupt;

bool PollInterrupt() {
    SearchState& st = search;
    st.pollCountdown = kPollNodes;
    if (st.hardLimitMs > 0 && static_cast<int32_t>(NowMs() - st.startMs) >= st.hardLimitMs) {
        st.aborted = 1;
    } else if (interruptCheck()) {
        st.aborted = 1;
    }
    return st.aborted != 0;
}

uint32_t NowMs() {
    long s;
    int ms;
    GetTime(&s, &ms);
    return static_cast<uint32_t>(s) * 1000u + static_cast<uint32_t>(ms);
}

double NowSeconds() {
    long s;
    int ms;
    GetTime(&s, &ms);
    return static_cast<double>(s) + ms / 1000.0;
}

bool DeadlineReached() {
    const int32_t elapsed = static_cast<int32_t>(NowMs() - search.startMs);
    return elapsed >= search.moveTimeMs;
}

int ElapsedCentiseconds() {
    return static_cast<int>((NowSeconds() - search.startTime) * 100);
}
