// Within move generation: the move rules of each piece, of evasions and of the king's second
// listing, each written once for the three modes (list, existence test, count). The rules of
// the pieces also take kCapturesOnly: the capture generator lists with them only the captures
// and promotions, in the order in which the full list has them.
#pragma once
#include "eval/eval.h"
#include "movegen/internal.h"

namespace movegen {

// The king's steps (with the king lifted from its square) and castling. With kCapturesOnly the
// whole list is still kept for the second listing; only its captures enter the buffer.
template <Mode kMode = Mode::List, bool kCapturesOnly = false>
void GenerateKingMoves(Worker& w) {
    if constexpr (kMode != Mode::Any) {
        w.gen.kingListed = true;
        w.gen.kingCount = 0;
    }
    const Square k = w.pos.kingSquare[w.gen.side];
    if (k == 0) return;  // a hand-made position without a king of this colour
    w.pos.board[k] = 0;
    if constexpr (kMode == Mode::Count) {
        // Counted in a local first: the board writes around it would make every increment of
        // the shared count a store.
        int n = 0;
        ForAllowedKingSteps<kMode>(w, BitIndex(k), ~w.pos.occupied[w.gen.side],
                                   [&n](Square) { ++n; });
        if (w.hist.castlingRights[w.hist.ply] & RightsOf(w.gen.side))
            n += CastlingAllowed(w, true) + CastlingAllowed(w, false);
        w.gen.kingCount = n;
        w.gen.count += n;
        w.pos.board[k] = static_cast<PieceCode>(w.gen.side | kKing);
        return;
    }
    ForAllowedKingSteps<kMode>(w, BitIndex(k), ~w.pos.occupied[w.gen.side], [&w, k](Square t) {
        const PieceCode x = w.pos.board[t];
        AddKingMove<kMode, kCapturesOnly>(w, k, t, x, x ? Capture : 0);
    });
    // Most positions have no castling right left for the side, and then neither rule is asked.
    if (w.hist.castlingRights[w.hist.ply] & RightsOf(w.gen.side)) {
        for (const bool isShort : {true, false})
            if (!Stop<kMode>(w) && CastlingAllowed(w, isShort)) {
                const Castling& c = CastlingOf(w.gen.side, isShort);
                AddKingMove<kMode, kCapturesOnly>(w, c.kingFrom, c.kingTo, 0, c.kind);
            }
    }
    w.pos.board[k] = static_cast<PieceCode>(w.gen.side | kKing);
}

// The second listing of the king's moves before the endgame.
template <Mode kMode = Mode::List>
void ListKingMovesAgain(Worker& w) {
    if (!w.gen.kingListed) {
        GenerateKingMoves<kMode>(w);
        return;
    }
    if constexpr (kMode == Mode::Count) {
        w.gen.count += w.gen.kingCount;
        return;
    }
    for (int i = 0; i < w.gen.kingCount; ++i) {
        const Move& m = w.gen.kingMoves[i];
        Add(w, m.from, m.to, m.captured, 0, m.kind);
    }
}

// The squares a pawn may capture on: the opponent's pieces and the en passant square.
inline uint64_t PawnTargets(Worker& w) {
    const Square ep = EnPassantTarget(w);
    return w.pos.occupied[w.gen.opp] | (ep != 1 ? SquareBit(ep) : 0);
}
// The side's pawns that attack one of the targets.
inline uint64_t PawnsThatMayCapture(Worker& w, uint64_t targets) {
    constexpr uint64_t kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;
    const uint64_t pawns = w.pos.kinds[w.gen.side][KindIndex(kPawn)];
    if (w.gen.side == kWhite)
        return pawns & (((targets & ~kFileH) >> 7) | ((targets & ~kFileA) >> 9));
    return pawns & (((targets & ~kFileA) << 7) | ((targets & ~kFileH) << 9));
}
// The side's pawns one step from promotion.
inline uint64_t PawnsBeforePromotion(Worker& w) {
    return w.pos.kinds[w.gen.side][KindIndex(kPawn)] &
           (w.gen.side == kWhite ? 0x00FF000000000000ULL : 0x000000000000FF00ULL);
}
// Most pawns have nothing to take: one look at the boards settles it.
inline bool PawnMayCapture(Worker& w, Square q, uint64_t targets) {
    return (rays.pawnCaptures[w.gen.side][BitIndex(q)] & targets) != 0;
}

template <Mode kMode = Mode::List>
void GeneratePawnCapturesOnly(Worker& w, Square q, int pin) {
    const int side = w.gen.side;
    const Square ep = EnPassantTarget(w);
    for (int i = 0; i < 2 && !Stop<kMode>(w); ++i) {
        const Square t = geo.pawnCaptureTable[side][q][i];
        if (w.pos.board[t] == 0 && t != ep) continue;  // the usual case: nothing to take there
        if (!DirectionAllowed(pin, pawnCaptureOffsets[side][i])) continue;
        if (t == ep) {
            if (EnPassantAllowed(w, q, t))
                Add<kMode>(w, q, t, static_cast<PieceCode>(w.gen.opp | kPawn), 0,
                           EnPassant | Capture);
        } else if (IsOpp(w, w.pos.board[t])) {
            if (OnPromotionRow(w, q))
                AddPromotions<kMode>(w, q, t, w.pos.board[t], Capture | Promotion);
            else
                Add<kMode>(w, q, t, w.pos.board[t], 0, Capture);
        }
    }
}

// A pawn's push (a promotion as four moves), double step and captures; with kCapturesOnly
// the promotions and captures.
template <Mode kMode, bool kCapturesOnly = false>
void GeneratePawnMoves(Worker& w, Square q, int pin) {
    if (PushAllowed(pin)) {
        const Square t = geo.pawnPushTable[w.gen.side][q].single;
        if (w.pos.board[t] == 0) {
            if (OnPromotionRow(w, q)) {
                AddPromotions<kMode>(w, q, t, 0, Promotion);
            } else if constexpr (!kCapturesOnly) {
                Add<kMode>(w, q, t, 0, 0, 0);
                const Square t2 = geo.pawnPushTable[w.gen.side][q].doubleStep;
                if (kMode != Mode::Any && t2 != 0 && w.pos.board[t2] == 0)
                    Add<kMode>(w, q, t2, 0, 0, DoublePush);
            }
            if (Stop<kMode>(w)) return;
        }
    }
    if (PawnMayCapture(w, q, PawnTargets(w))) GeneratePawnCapturesOnly<kMode>(w, q, pin);
}

// A knight's steps onto the squares its side does not hold; with kCapturesOnly onto the
// opponent's pieces. A pinned knight has none.
template <Mode kMode, bool kCapturesOnly = false>
inline void GenerateKnightMoves(Worker& w, Square q) {
    const int b = BitIndex(q);
    if constexpr (kMode == Mode::Count && !kCapturesOnly) {
        w.gen.count += CountBits(rays.knightSteps[b] & ~w.pos.occupied[w.gen.side]);
    } else {
        if (kCapturesOnly && (rays.knightSteps[b] & w.pos.occupied[w.gen.opp]) == 0) return;
        for (Square t : geo.knightSteps[q]) {
            if (t == 0) break;
            const PieceCode x = w.pos.board[t];
            if (x == 0) {
                if (!kCapturesOnly) Add<kMode>(w, q, t, 0, 0, 0);
            } else if (IsOpp(w, x)) {
                Add<kMode>(w, q, t, x, 0, Capture);
            }
            if (Stop<kMode>(w)) break;
        }
    }
}

// The moves of a bishop, rook or queen on q along the directions its pin allows, diagonals
// first: along each line the empty squares up to the first piece, nearest first, and that piece
// when it is the opponent's. With kCapturesOnly only that piece.
template <Mode kMode, bool kCapturesOnly = false>
inline void GenerateSlides(Worker& w, Square q, PieceCode code, int pin) {
    const uint64_t opponent = w.pos.occupied[w.gen.opp];
    const int b = BitIndex(q);
    const bool diagonal = (code & (kBishop | kQueen)) != 0,
               straight = (code & (kRook | kQueen)) != 0;
    const uint64_t reach =
        (diagonal ? rays.diagonalLines[b] : 0) | (straight ? rays.straightLines[b] : 0);
    if (kCapturesOnly && (reach & opponent) == 0) return;
    const uint64_t occupied = w.pos.occupied[w.gen.side] | opponent;
    if constexpr (kCapturesOnly) {
        // Few of the opponent's pieces stand on the lines: each is looked at, and one with
        // nothing between it and the slider is the first piece of its line. At most one per
        // direction: they are kept by direction and added in direction order.
        unsigned found = 0;
        uint8_t at[8];
        for (uint64_t targets = reach & opponent; targets != 0; targets &= targets - 1) {
            const int bt = __builtin_ctzll(targets);
            const int d = rays.direction[b][bt];
            if (pin != 0 && !DirectionAllowed(pin, LineOffset(d))) continue;
            if (((rays.ray[b][d] ^ rays.ray[bt][d] ^ (uint64_t{1} << bt)) & occupied) == 0) {
                found |= 1u << d;
                at[d] = static_cast<uint8_t>(bt);
            }
        }
        for (; found != 0; found &= found - 1) {
            const Square t = rays.square[at[__builtin_ctz(found)]];
            Add<kMode>(w, q, t, w.pos.board[t], 0, Capture);
        }
        return;
    }
    int n = 0;  // the moves counted, in count mode
    auto line = [&](int d) {
        if (pin != 0 && !DirectionAllowed(pin, LineOffset(d))) return;
        if constexpr (kMode == Mode::Count) {
            // Counted from the boards: the squares up to the nearest piece, and that piece.
            const uint64_t blockers = rays.ray[b][d] & occupied;
            if (blockers == 0) {
                n += rays.length[b][d];
                return;
            }
            const int nearest = NearestBit(d, blockers);
            n += rays.distance[b][nearest] - 1 + static_cast<int>((opponent >> nearest) & 1);
        } else {
            const Square* ray = d < 4 ? geo.diagonalRays[q][d] : geo.straightRays[q][d - 4];
            // A line holds at most seven squares; a 0 ends a shorter one.
            for (int i = 0; i < 7 && ray[i] != 0 && !Stop<kMode>(w); ++i) {
                const Square t = ray[i];
                const PieceCode x = w.pos.board[t];
                if (x == 0) {
                    Add<kMode>(w, q, t, 0, 0, 0);
                    continue;
                }
                if (IsOpp(w, x)) Add<kMode>(w, q, t, x, 0, Capture);
                break;
            }
        }
    };
    if (diagonal)
        for (int d = 0; d < 4 && !Stop<kMode>(w); ++d) line(d);
    if (straight)
        for (int d = 4; d < 8 && !Stop<kMode>(w); ++d) line(d);
    if constexpr (kMode == Mode::Count) w.gen.count += n;
}

// A king's captures from q, for a king whose list is not kept for a second listing.
inline void GenerateKingCaptures(Worker& w, Square q) {
    w.pos.board[q] = 0;
    ForAllowedKingSteps<Mode::List>(w, BitIndex(q), w.pos.occupied[w.gen.opp], [&w, q](Square t) {
        Add(w, q, t, w.pos.board[t], 0, Capture);
    });
    w.pos.board[q] = static_cast<PieceCode>(w.gen.side | kKing);
}

// The moves of one piece of the side to move out of check.
template <Mode kMode, bool kCapturesOnly = false>
inline void GeneratePieceMoves(Worker& w, Square q, PieceCode code) {
    const int pin = w.chk.pinDirection[q];
    if (code & kPawn) {
        GeneratePawnMoves<kMode, kCapturesOnly>(w, q, pin);
    } else if (code & kKnight) {
        if (pin == 0) GenerateKnightMoves<kMode, kCapturesOnly>(w, q);
    } else if (code & kKing) {
        // The capture generator lists the recorded king's whole list for the second listing
        // before the endgame; another king (in a hand-made position), or any in the endgame,
        // takes from its own square.
        if (!kCapturesOnly || (!w.evalState.endgameReached && q == w.pos.kingSquare[w.gen.side]))
            GenerateKingMoves<kMode, kCapturesOnly>(w);
        else
            GenerateKingCaptures(w, q);
    } else {
        GenerateSlides<kMode, kCapturesOnly>(w, q, code, pin);
    }
}

// The own slider that may move to target along diagonal (or straight) direction d, the pin
// rule allowing: the first piece seen from target must be an own bishop or queen (rook or
// queen). 0 when there is none.
inline Square OwnSliderReaching(Worker& w, Square target, int d, bool diagonal) {
    const int rd = diagonal ? d : d + 4;
    const uint64_t blockers =
        rays.ray[BitIndex(target)][rd] & (w.pos.occupied[0] | w.pos.occupied[1]);
    if (blockers == 0) return 0;
    const int nearest =
        rays.rising[rd] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    const uint64_t* own = w.pos.kinds[w.gen.side];
    const uint64_t sliders = own[KindIndex(diagonal ? kBishop : kRook)] | own[KindIndex(kQueen)];
    if (!((sliders >> nearest) & 1)) return 0;
    const Square q = rays.square[nearest];
    return DirectionAllowed(w.chk.pinDirection[q],
                            diagonal ? diagonalOffsets[d] : straightOffsets[d])
               ? q
               : 0;
}
// Whether an own slider of the kind stands anywhere on the target's lines of that kind.
inline bool OwnSliderOnLines(Worker& w, Square target, bool diagonal) {
    const uint64_t* own = w.pos.kinds[w.gen.side];
    const int bt = BitIndex(target);
    return diagonal
               ? (rays.diagonalLines[bt] & (own[KindIndex(kBishop)] | own[KindIndex(kQueen)])) != 0
               : (rays.straightLines[bt] & (own[KindIndex(kRook)] | own[KindIndex(kQueen)])) != 0;
}
// Whether an own knight stands a knight's step from the target.
inline bool OwnKnightNear(Worker& w, Square target) {
    return (rays.knightSteps[BitIndex(target)] & w.pos.kinds[w.gen.side][KindIndex(kKnight)]) != 0;
}

// Captures of the single checker on c (dir: the ray from the king toward it, 0 for a knight or
// pawn): by pawns (en passant included), knights and sliders, the pin rule allowing.
template <Mode kMode>
void GenerateCheckerCaptures(Worker& w, Square c, int dir) {
    const PieceCode victim = w.pos.board[c];
    for (int i = 0; i < 2; ++i) {
        const int o = pawnCaptureOffsets[w.gen.opp][i];
        if (o == -dir) continue;
        const Square p = geo.pawnCaptureTable[w.gen.opp][c][i];
        if (p == 0 || w.pos.board[p] != (w.gen.side | kPawn)) continue;
        if (!DirectionAllowed(w.chk.pinDirection[p], o)) continue;
        if (OnPromotionRow(w, p))
            AddPromotions<kMode>(w, p, c, victim, Capture | Promotion);
        else
            Add<kMode>(w, p, c, victim, 0, Capture);
        if (Stop<kMode>(w)) return;
    }
    const Square ep = EnPassantTarget(w);
    if (ep == (w.gen.side ? c + 16 : c - 16)) {
        const Square froms[2] = {static_cast<Square>(c + 1), static_cast<Square>(c - 1)};
        for (Square p : froms) {
            if (w.pos.board[p] != (w.gen.side | kPawn)) continue;
            if (!DirectionAllowed(w.chk.pinDirection[p], ep - p)) continue;
            Add<kMode>(w, p, ep, victim, 0, EnPassant | Capture);
            if (Stop<kMode>(w)) return;
        }
    }
    if (OwnKnightNear(w, c)) {
        for (Square t : geo.knightSteps[c]) {
            if (t == 0) break;
            if (w.pos.board[t] == (w.gen.side | kKnight) && w.chk.pinDirection[t] == 0) {
                Add<kMode>(w, t, c, victim, 0, Capture);
                if (Stop<kMode>(w)) return;
            }
        }
    }
    const bool diagonalSliders = OwnSliderOnLines(w, c, true),
               straightSliders = OwnSliderOnLines(w, c, false);
    for (int d = 0; d < 4 && diagonalSliders; ++d) {
        if (diagonalOffsets[d] == -dir) continue;
        if (const Square q = OwnSliderReaching(w, c, d, true)) {
            Add<kMode>(w, q, c, victim, 0, Capture);
            if (Stop<kMode>(w)) return;
        }
    }
    for (int d = 0; d < 4 && straightSliders; ++d) {
        if (straightOffsets[d] == -dir) continue;
        if (const Square q = OwnSliderReaching(w, c, d, false)) {
            Add<kMode>(w, q, c, victim, 0, Capture);
            if (Stop<kMode>(w)) return;
        }
    }
}

// Moves of a pawn (single or double step), knight or slider onto the empty square s.
template <Mode kMode>
void GenerateInterpositions(Worker& w, Square s) {
    Square b = geo.pawnPushTable[w.gen.opp][s].single;
    bool isDouble = false;
    if (w.pos.board[b] == 0 && RankOf(b) == (w.gen.side ? 3 : 6)) {
        b = geo.pawnPushTable[w.gen.opp][b].single;
        isDouble = true;
    }
    if (w.pos.board[b] == (w.gen.side | kPawn) && PushAllowed(w.chk.pinDirection[b])) {
        if (OnPromotionRow(w, b))
            AddPromotions<kMode>(w, b, s, 0, Promotion);
        else
            Add<kMode>(w, b, s, 0, 0, isDouble ? DoublePush : 0);
        if (Stop<kMode>(w)) return;
    }
    if (OwnKnightNear(w, s)) {
        for (Square t : geo.knightSteps[s]) {
            if (t == 0) break;
            if (w.pos.board[t] == (w.gen.side | kKnight) && w.chk.pinDirection[t] == 0) {
                Add<kMode>(w, t, s, 0, 0, 0);
                if (Stop<kMode>(w)) return;
            }
        }
    }
    const bool diagonalSliders = OwnSliderOnLines(w, s, true),
               straightSliders = OwnSliderOnLines(w, s, false);
    for (int d = 0; d < 4 && diagonalSliders; ++d)
        if (const Square q = OwnSliderReaching(w, s, d, true)) {
            Add<kMode>(w, q, s, 0, 0, 0);
            if (Stop<kMode>(w)) return;
        }
    for (int d = 0; d < 4 && straightSliders; ++d)
        if (const Square q = OwnSliderReaching(w, s, d, false)) {
            Add<kMode>(w, q, s, 0, 0, 0);
            if (Stop<kMode>(w)) return;
        }
}

// The evasions of a single check: capture the checker, block its line, move the king.
template <Mode kMode = Mode::List>
void GenerateEvasions(Worker& w) {
    const Checker& ch = w.chk.checkers[0];
    GenerateCheckerCaptures<kMode>(w, ch.square, ch.direction);
    if (ch.direction != 0) {
        const Square k = w.pos.kingSquare[w.gen.side];
        for (int s = k + ch.direction; s != ch.square && !Stop<kMode>(w); s += ch.direction) {
            if (!IsPlayingSquare(s)) break;  // cannot happen for a real slider; guards edits
            GenerateInterpositions<kMode>(w, static_cast<Square>(s));
        }
    }
    if (!Stop<kMode>(w)) GenerateKingMoves<kMode>(w);
}

// The legal moves of the side to move after its check analysis: every move in the buffer, or
// with Any only whether there is one, with Count only how many.
template <Mode kMode>
void GenerateLegal(Worker& w) {
    if (w.chk.checkCount == 0) {
        if constexpr (kMode == Mode::Count) {
            CountUnchecked(w);
            return;
        }
        for (int i = 0; i < w.pos.pieceCount[w.gen.side] && i < kListSize && !Stop<kMode>(w); ++i)
            GeneratePieceMoves<kMode>(w, w.pos.pieceList[w.gen.side][i].square,
                                      w.pos.pieceList[w.gen.side][i].code);
    } else if (w.chk.checkCount == 1) {
        GenerateEvasions<kMode>(w);
    } else {
        // Double check: only the king moves. A set-up by hand can have more checkers, which no
        // game reaches; the king's steps are tested with the king lifted, so they are right too.
        GenerateKingMoves<kMode>(w);
    }
}

// Collects the legal moves of the side to move in the buffer (or only counts them, in the mode
// given). Before the endgame the king's moves are listed a second time at the end, which the
// search's tree depends on.
template <Mode kMode>
void CollectMoves(Worker& w) {
    BeginGeneration(w);
    FindChecksAndPins(w);
    GenerateLegal<kMode>(w);
    if (!w.evalState.endgameReached) ListKingMovesAgain<kMode>(w);
}

}  // namespace movegen
