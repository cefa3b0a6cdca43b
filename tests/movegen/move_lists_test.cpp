// Counted heap storage of move lists and principal-variation paths.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "support/support.h"

using testing_support::CaptureOutput;

namespace {

TEST(MoveStorage, ListsAreCountedAndStatisticsKept) {
    testing_support::SetUpInitialPosition();
    ResetAllocationCounts();
    // The counters are global and outlive a test, so both start from zero here for the exact
    // totals below to cover just one generator call.
    moveStats.generatorCalls = 0;
    moveStats.generatedMoves = 0;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(&list, &n);
    // Sixteen pawn moves (two for each of eight pawns) plus four knight moves.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(moveStats.moveListCount, 1);
    EXPECT_EQ(moveStats.generatorCalls, 1u);
    EXPECT_EQ(moveStats.generatedMoves, 20u);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(); }),
              "Allocated move lists: 1\nAllocated path moves: 0\n");
    // The list has to go back before the second print, which expects the clean text in place of
    // the count of 1.
    FreeMoveList(list);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(); }), testing_support::kCleanExit);
}

TEST(MoveStorage, PathsAreReleasedWhole) {
    ResetAllocationCounts();
    PathMove* first = NewPathMove();
    EXPECT_EQ(first->next, nullptr);
    first->next = NewPathMove();
    first->next->next = NewPathMove();
    EXPECT_EQ(moveStats.pathMoveCount, 3);
    FreePath(nullptr);
    EXPECT_EQ(moveStats.pathMoveCount, 3);
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(); }),
              "Allocated move lists: 0\nAllocated path moves: 3\n");
    // Freeing the head follows the next links and takes the count from 3 to 0, so the later nodes
    // must not be freed separately.
    FreePath(first);
    EXPECT_EQ(moveStats.pathMoveCount, 0);
    // No lists stand behind this 5; it gives the reset a nonzero count to clear.
    moveStats.moveListCount = 5;
    ResetAllocationCounts();
    EXPECT_EQ(CaptureOutput([] { PrintAllocationCounts(); }), testing_support::kCleanExit);
}

}  // namespace
