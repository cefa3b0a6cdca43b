// Within move generation: where a new move list comes from (move storage, storage.cpp).
#pragma once

#include "board/board.h"
#include "worker/worker.h"

// Room for n moves, from the arena while it has room, else from the heap; FreeMoveList gives
// it back.
Move* AllocateList(Worker& w, int n);
