// Within move generation: where a new move list comes from (move storage, storage.cpp).
#pragma once

#include "board/board.h"

// Room for n moves, from the arena while it has room, else from the heap; FreeMoveList gives
// it back.
Move* AllocateList(int n);
