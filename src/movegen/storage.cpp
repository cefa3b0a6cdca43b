// Move storage: exact-size move lists on a stack arena and principal-variation path nodes from
// a free list, both counted so that the counts at exit show leaks.
#include "movegen/storage.h"

#include <cstdlib>

#include "movegen/movegen.h"
#include "output/output.h"
#include "worker/worker.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEXARON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXARON_ASAN 1
#endif
#endif
#ifdef VEXARON_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

Move* AllocateList(Worker& w, int n) {
    if (w.store.arenaTop + n <= kArenaMoves && w.store.recordCount < kArenaRecords) {
        w.store.arenaRecords[w.store.recordCount++] = {w.store.arenaTop, n, false};
        Move* list = &w.store.arenaMoves[w.store.arenaTop];
        w.store.arenaTop += n;
        UNPOISON(list, sizeof(Move) * static_cast<size_t>(n));
        return list;
    }
    Move* list = static_cast<Move*>(malloc(sizeof(Move) * static_cast<size_t>(n)));
    if (list == nullptr) AllocationFailed();
    return list;
}

namespace {

void ReleaseList(Worker& w, Move* list) {
    if (list < w.store.arenaMoves || list >= w.store.arenaMoves + kArenaMoves) {
        free(list);
        return;
    }
    const int start = static_cast<int>(list - w.store.arenaMoves);
    for (int i = w.store.recordCount - 1; i >= 0; --i) {
        if (w.store.arenaRecords[i].start == start && !w.store.arenaRecords[i].released) {
            w.store.arenaRecords[i].released = true;
            POISON(list, sizeof(Move) * static_cast<size_t>(w.store.arenaRecords[i].count));
            break;
        }
    }
    while (w.store.recordCount > 0 && w.store.arenaRecords[w.store.recordCount - 1].released) {
        --w.store.recordCount;
        w.store.arenaTop = w.store.arenaRecords[w.store.recordCount].start;
    }
}

PathMove* TakeNode(Worker& w) {
    if (w.store.freeNodes == nullptr) {
        PathBlock* block = static_cast<PathBlock*>(malloc(sizeof(PathBlock)));
        if (block == nullptr) AllocationFailed();
        block->next = w.store.pathBlocks;
        w.store.pathBlocks = block;
        for (int i = 0; i < kPathBlock; ++i) {
            block->nodes[i].next = w.store.freeNodes;
            w.store.freeNodes = &block->nodes[i];
        }
        POISON(block->nodes, sizeof(PathMove) * kPathBlock);
    }
    PathMove* node = w.store.freeNodes;
    UNPOISON(node, sizeof(PathMove));
    w.store.freeNodes = node->next;
    return node;
}

void GiveNode(Worker& w, PathMove* node) {
    node->next = w.store.freeNodes;
    w.store.freeNodes = node;
    POISON(node, sizeof(PathMove));
}

}  // namespace

void FreeMoveList(Worker& w, Move* list) {
    ReleaseList(w, list);
    --w.moveStats.moveListCount;
}

PathMove* NewPathMove(Worker& w) {
    PathMove* node = TakeNode(w);
    node->move = Move{};
    node->context = MoveTextContext{};
    node->mark = 0;
    node->next = nullptr;
    ++w.moveStats.pathMoveCount;
    return node;
}

void FreePath(Worker& w, PathMove* path) {
    // Iterative release: the same effect as releasing the tail first, without deep recursion.
    while (path != nullptr) {
        PathMove* next = path->next;
        GiveNode(w, path);
        --w.moveStats.pathMoveCount;
        path = next;
    }
}

void ReleaseMoveStorage(Worker& w) {
    // The arena lies in the worker, whose memory is given back when a helper's worker is deleted
    // and may be handed out again for anything (the table block among others): marks left on
    // released lists would make that new memory look poisoned to the address sanitizer.
    UNPOISON(w.store.arenaMoves, sizeof w.store.arenaMoves);
    while (w.store.pathBlocks != nullptr) {
        PathBlock* next = w.store.pathBlocks->next;
        UNPOISON(w.store.pathBlocks->nodes, sizeof(PathMove) * kPathBlock);
        free(w.store.pathBlocks);
        w.store.pathBlocks = next;
    }
    w.store.freeNodes = nullptr;
}

void PrintAllocationCounts(Worker& w) {
    Print("Allocated move lists: %d\n", w.moveStats.moveListCount);
    Print("Allocated path moves: %d\n", w.moveStats.pathMoveCount);
}

void ResetAllocationCounts(Worker& w) {
    w.moveStats.moveListCount = 0;
    w.moveStats.pathMoveCount = 0;
}

void AllocationFailed() {
    Print("ERROR: malloc van ptr mislukt\n");
    exit(0);
}
