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
void GenerateKingMoves() {
    if constexpr (kMode != Mode::Any) {
        gen.kingListed = true;
        gen.kingCount = 0;
    }
    const Square k = pos.kingSquare[gen.side];
    if (k == 0) return;  // a hand-made position without a king of this colour
    pos.board[k] = 0;
    if constexpr (kMode == Mode::Count) {
        // Counted in a local first: the board writes around it would make every increment of
        // the shared count a store.
        int n = 0;
        ForAllowedKingSteps<kMode>(BitIndex(k), ~pos.occupied[gen.side], [&n](Square) { ++n; });
        if (hist.castlingRights[hist.ply] & RightsOf(gen.side))
            n += CastlingAllowed(true) + CastlingAllowed(false);
        gen.kingCount = n;
        gen.count += n;
        pos.board[k] = static_cast<PieceCode>(gen.side | kKing);
        return;
    }
    ForAllowedKingSteps<kMode>(BitIndex(k), ~pos.occupied[gen.side], [k](Square t) {
        const PieceCode x = pos.board[t];
        AddKingMove<kMode, kCapturesOnly>(k, t, x, x ? Capture : 0);
    });
    // Most positions have no castling right left for the side, and then neither rule is asked.
    if (hist.castlingRights[hist.ply] & RightsOf(gen.side)) {
        for (const bool isShort : {true, false})
            if (!Stop<kMode>() && CastlingAllowed(isShort)) {
                const Castling& c = CastlingOf(gen.side, isShort);
                AddKingMove<kMode, kCapturesOnly>(c.kingFrom, c.kingTo, 0, c.kind);
            }
    }
    pos.board[k] = static_cast<PieceCode>(gen.side | kKing);
}

// The second listing of the king's moves before the endgame.
template <Mode kMode = Mode::List>
void ListKingMovesAgain() {
    if (!gen.kingListed) {
        GenerateKingMoves<kMode>();
        return;
    }
    if constexpr (kMode == Mode::Count) {
        gen.count += gen.kingCount;
        return;
    }
    for (int i = 0; i < gen.kingCount; ++i) {
        const Move& m = gen.kingMoves[i];
        Add(m.from, m.to, m.captured, 0, m.kind);
    }
}

// The squares a pawn may capture on: the opponent's pieces and the en passant square.
inline uint64_t PawnTargets() {
    const Square ep = EnPassantTarget();
    return pos.occupied[gen.opp] | (ep != 1 ? SquareBit(ep) : 0);
}
// The side's pawns that attack one of the targets.
inline uint64_t PawnsThatMayCapture(uint64_t targets) {
    constexpr uint64_t kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;
    const uint64_t pawns = pos.kinds[gen.side][KindIndex(kPawn)];
    if (gen.side == kWhite)
        return pawns & (((targets & ~kFileH) >> 7) | ((targets & ~kFileA) >> 9));
    return pawns & (((targets & ~kFileA) << 7) | ((targets & ~kFileH) << 9));
}
// The side's pawns one step from promotion.
inline uint64_t PawnsBeforePromotion() {
    return pos.kinds[gen.side][KindIndex(kPawn)] &
           (gen.side == kWhite ? 0x00FF000000000000ULL : 0x000000000000FF00ULL);
}
// Most pawns have nothing to take: one look at the boards settles it.
inline bool PawnMayCapture(Square q, uint64_t targets) {
    return (rays.pawnCaptures[gen.side][BitIndex(q)] & targets) != 0;
}

template <Mode kMode = Mode::List>
void GeneratePawnCapturesOnly(Square q, int pin) {
    const int side = gen.side;
    const Square ep = EnPassantTarget();
    for (int i = 0; i < 2 && !Stop<kMode>(); ++i) {
        const Square t = geo.pawnCaptureTable[side][q][i];
        if (pos.board[t] == 0 && t != ep) continue;  // the usual case: nothing to take there
        if (!DirectionAllowed(pin, pawnCaptureOffsets[side][i])) continue;
        if (t == ep) {
            if (EnPassantAllowed(q, t))
                Add<kMode>(q, t, static_cast<PieceCode>(gen.opp | kPawn), 0, EnPassant | Capture);
        } else if (IsOpp(pos.board[t])) {
            if (OnPromotionRow(q))
                AddPromotions<kMode>(q, t, pos.board[t], Capture | Promotion);
            else
                Add<kMode>(q, t, pos.board[t], 0, Capture);
        }
    }
}

// A pawn's push (a promotion as four moves), double step and captures; with kCapturesOnly
// the promotions and captures.
template <Mode kMode, bool kCapturesOnly = false>
void GeneratePawnMoves(Square q, int pin) {
    if (PushAllowed(pin)) {
        const Square t = geo.pawnPushTable[gen.side][q].single;
        if (pos.board[t] == 0) {
            if (OnPromotionRow(q)) {
                AddPromotions<kMode>(q, t, 0, Promotion);
            } else if constexpr (!kCapturesOnly) {
                Add<kMode>(q, t, 0, 0, 0);
                const Square t2 = geo.pawnPushTable[gen.side][q].doubleStep;
                if (kMode != Mode::Any && t2 != 0 && pos.board[t2] == 0)
                    Add<kMode>(q, t2, 0, 0, DoublePush);
            }
            if (Stop<kMode>()) return;
        }
    }
    if (PawnMayCapture(q, PawnTargets())) GeneratePawnCapturesOnly<kMode>(q, pin);
}

// A knight's steps onto the squares its side does not hold; with kCapturesOnly onto the
// opponent's pieces. A pinned knight has none.
template <Mode kMode, bool kCapturesOnly = false>
inline void GenerateKnightMoves(Square q) {
    const int b = BitIndex(q);
    if constexpr (kMode == Mode::Count && !kCapturesOnly) {
        gen.count += CountBits(rays.knightSteps[b] & ~pos.occupied[gen.side]);
    } else {
        if (kCapturesOnly && (rays.knightSteps[b] & pos.occupied[gen.opp]) == 0) return;
        for (Square t : geo.knightSteps[q]) {
            if (t == 0) break;
            const PieceCode x = pos.board[t];
            if (x == 0) {
                if (!kCapturesOnly) Add<kMode>(q, t, 0, 0, 0);
            } else if (IsOpp(x)) {
                Add<kMode>(q, t, x, 0, Capture);
            }
            if (Stop<kMode>()) break;
        }
    }
}

// The moves of a bishop, rook or queen on q along the directions its pin allows, diagonals
// first: along each line the empty squares up to the first piece, nearest first, and that piece
// when it is the opponent's. With kCapturesOnly only that piece.
template <Mode kMode, bool kCapturesOnly = false>
inline void GenerateSlides(Square q, PieceCode code, int pin) {
    const uint64_t opponent = pos.occupied[gen.opp];
    const int b = BitIndex(q);
    const bool diagonal = (code & (kBishop | kQueen)) != 0,
               straight = (code & (kRook | kQueen)) != 0;
    const uint64_t reach =
        (diagonal ? rays.diagonalLines[b] : 0) | (straight ? rays.straightLines[b] : 0);
    if (kCapturesOnly && (reach & opponent) == 0) return;
    const uint64_t occupied = pos.occupied[gen.side] | opponent;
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
            Add<kMode>(q, t, pos.board[t], 0, Capture);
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
            for (int i = 0; i < 7 && ray[i] != 0 && !Stop<kMode>(); ++i) {
                const Square t = ray[i];
                const PieceCode x = pos.board[t];
                if (x == 0) {
                    Add<kMode>(q, t, 0, 0, 0);
                    continue;
                }
                if (IsOpp(x)) Add<kMode>(q, t, x, 0, Capture);
                break;
            }
        }
    };
    if (diagonal)
        for (int d = 0; d < 4 && !Stop<kMode>(); ++d) line(d);
    if (straight)
        for (int d = 4; d < 8 && !Stop<kMode>(); ++d) line(d);
    if constexpr (kMode == Mode::Count) gen.count += n;
}

// A king's captures from q, for a king whose list is not kept for a second listing.
inline void GenerateKingCaptures(Square q) {
    pos.board[q] = 0;
    ForAllowedKingSteps<Mode::List>(BitIndex(q), pos.occupied[gen.opp],
                                    [q](Square t) { Add(q, t, pos.board[t], 0, Capture); });
    pos.board[q] = static_cast<PieceCode>(gen.side | kKing);
}

// The moves of one piece of the side to move out of check.
template <Mode kMode, bool kCapturesOnly = false>
inline void GeneratePieceMoves(Square q, PieceCode code) {
    const int pin = chk.pinDirection[q];
    if (code & kPawn) {
        GeneratePawnMoves<kMode, kCapturesOnly>(q, pin);
    } else if (code & kKnight) {
        if (pin == 0) GenerateKnightMoves<kMode, kCapturesOnly>(q);
    } else if (code & kKing) {
        // The capture generator lists the recorded king's whole list for the second listing
        // before the endgame; another king (in a hand-made position), or any in the endgame,
        // takes from its own square.
        if (!kCapturesOnly || (!evalState.endgameReached && q == pos.kingSquare[gen.side]))
            GenerateKingMoves<kMode, kCapturesOnly>();
        else
            GenerateKingCaptures(q);
    } else {
        GenerateSlides<kMode, kCapturesOnly>(q, code, pin);
    }
}

// The own slider that may move to target along diagonal (or straight) direction d, the pin
// rule allowing: the first piece seen from target must be an own bishop or queen (rook or
// queen). 0 when there is none.
inline Square OwnSliderReaching(Square target, int d, bool diagonal) {
    const int rd = diagonal ? d : d + 4;
    const uint64_t blockers = rays.ray[BitIndex(target)][rd] & (pos.occupied[0] | pos.occupied[1]);
    if (blockers == 0) return 0;
    const int nearest =
        rays.rising[rd] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    const uint64_t* own = pos.kinds[gen.side];
    const uint64_t sliders = own[KindIndex(diagonal ? kBishop : kRook)] | own[KindIndex(kQueen)];
    if (!((sliders >> nearest) & 1)) return 0;
    const Square q = rays.square[nearest];
    return DirectionAllowed(chk.pinDirection[q], diagonal ? diagonalOffsets[d] : straightOffsets[d])
               ? q
               : 0;
}
// Whether an own slider of the kind stands anywhere on the target's lines of that kind.
inline bool OwnSliderOnLines(Square target, bool diagonal) {
    const uint64_t* own = pos.kinds[gen.side];
    const int bt = BitIndex(target);
    return diagonal
               ? (rays.diagonalLines[bt] & (own[KindIndex(kBishop)] | own[KindIndex(kQueen)])) != 0
               : (rays.straightLines[bt] & (own[KindIndex(kRook)] | own[KindIndex(kQueen)])) != 0;
}
// Whether an own knight stands a knight's step from the target.
inline bool OwnKnightNear(Square target) {
    return (rays.knightSteps[BitIndex(target)] & pos.kinds[gen.side][KindIndex(kKnight)]) != 0;
}

// Captures of the single checker on c (dir: the ray from the king toward it, 0 for a knight or
// pawn): by pawns (en passant included), knights and sliders, the pin rule allowing.
template <Mode kMode>
void GenerateCheckerCaptures(Square c, int dir) {
    const PieceCode victim = pos.board[c];
    for (int i = 0; i < 2; ++i) {
        const int o = pawnCaptureOffsets[gen.opp][i];
        if (o == -dir) continue;
        const Square p = geo.pawnCaptureTable[gen.opp][c][i];
        if (p == 0 || pos.board[p] != (gen.side | kPawn)) continue;
        if (!DirectionAllowed(chk.pinDirection[p], o)) continue;
        if (OnPromotionRow(p))
            AddPromotions<kMode>(p, c, victim, Capture | Promotion);
        else
            Add<kMode>(p, c, victim, 0, Capture);
        if (Stop<kMode>()) return;
    }
    const Square ep = EnPassantTarget();
    if (ep == (gen.side ? c + 16 : c - 16)) {
        const Square froms[2] = {static_cast<Square>(c + 1), static_cast<Square>(c - 1)};
        for (Square p : froms) {
            if (pos.board[p] != (gen.side | kPawn)) continue;
            if (!DirectionAllowed(chk.pinDirection[p], ep - p)) continue;
            Add<kMode>(p, ep, victim, 0, EnPassant | Capture);
            if (Stop<kMode>()) return;
        }
    }
    if (OwnKnightNear(c)) {
        for (Square t : geo.knightSteps[c]) {
            if (t == 0) break;
            if (pos.board[t] == (gen.side | kKnight) && chk.pinDirection[t] == 0) {
                Add<kMode>(t, c, victim, 0, Capture);
                if (Stop<kMode>()) return;
            }
        }
    }
    const bool diagonalSliders = OwnSliderOnLines(c, true),
               straightSliders = OwnSliderOnLines(c, false);
    for (int d = 0; d < 4 && diagonalSliders; ++d) {
        if (diagonalOffsets[d] == -dir) continue;
        if (const Square q = OwnSliderReaching(c, d, true)) {
            Add<kMode>(q, c, victim, 0, Capture);
            if (Stop<kMode>()) return;
        }
    }
    for (int d = 0; d < 4 && straightSliders; ++d) {
        if (straightOffsets[d] == -dir) continue;
        if (const Square q = OwnSliderReaching(c, d, false)) {
            Add<kMode>(q, c, victim, 0, Capture);
            if (Stop<kMode>()) return;
        }
    }
}

// Moves of a pawn (single or double step), knight or slider onto the empty square s.
template <Mode kMode>
void GenerateInterpositions(Square s) {
    Square b = geo.pawnPushTable[gen.opp][s].single;
    bool isDouble = false;
    if (pos.board[b] == 0 && RankOf(b) == (gen.side ? 3 : 6)) {
        b = geo.pawnPushTable[gen.opp][b].single;
        isDouble = true;
    }
    if (pos.board[b] == (gen.side | kPawn) && PushAllowed(chk.pinDirection[b])) {
        if (OnPromotionRow(b))
            AddPromotions<kMode>(b, s, 0, Promotion);
        else
            Add<kMode>(b, s, 0, 0, isDouble ? DoublePush : 0);
        if (Stop<kMode>()) return;
    }
    if (OwnKnightNear(s)) {
        for (Square t : geo.knightSteps[s]) {
            if (t == 0) break;
            if (pos.board[t] == (gen.side | kKnight) && chk.pinDirection[t] == 0) {
                Add<kMode>(t, s, 0, 0, 0);
                if (Stop<kMode>()) return;
            }
        }
    }
    const bool diagonalSliders = OwnSliderOnLines(s, true),
               straightSliders = OwnSliderOnLines(s, false);
    for (int d = 0; d < 4 && diagonalSliders; ++d)
        if (const Square q = OwnSliderReaching(s, d, true)) {
            Add<kMode>(q, s, 0, 0, 0);
            if (Stop<kMode>()) return;
        }
    for (int d = 0; d < 4 && straightSliders; ++d)
        if (const Square q = OwnSliderReaching(s, d, false)) {
            Add<kMode>(q, s, 0, 0, 0);
            if (Stop<kMode>()) return;
        }
}

// The evasions of a single check: capture the checker, block its line, move the king.
template <Mode kMode = Mode::List>
void GenerateEvasions() {
    const Checker& ch = chk.checkers[0];
    GenerateCheckerCaptures<kMode>(ch.square, ch.direction);
    if (ch.direction != 0) {
        const Square k = pos.kingSquare[gen.side];
        for (int s = k + ch.direction; s != ch.square && !Stop<kMode>(); s += ch.direction) {
            if (!IsPlayingSquare(s)) break;  // cannot happen for a real slider; guards edits
            GenerateInterpositions<kMode>(static_cast<Square>(s));
        }
    }
    if (!Stop<kMode>()) GenerateKingMoves<kMode>();
}

// The legal moves of the side to move after its check analysis: every move in the buffer, or
// with Any only whether there is one, with Count only how many.
template <Mode kMode>
void GenerateLegal() {
    if (chk.checkCount == 0) {
        if constexpr (kMode == Mode::Count) {
            CountUnchecked();
            return;
        }
        for (int i = 0; i < pos.pieceCount[gen.side] && i < kListSize && !Stop<kMode>(); ++i)
            GeneratePieceMoves<kMode>(pos.pieceList[gen.side][i].square,
                                      pos.pieceList[gen.side][i].code);
    } else if (chk.checkCount == 1) {
        GenerateEvasions<kMode>();
    } else {
        // Double check: only the king moves. A set-up by hand can have more checkers, which no
        // game reaches; the king's steps are tested with the king lifted, so they are right too.
        GenerateKingMoves<kMode>();
    }
}

// Collects the legal moves of the side to move in the buffer (or only counts them, in the mode
// given). Before the endgame the king's moves are listed a second time at the end, which the
// search's tree depends on.
template <Mode kMode>
void CollectMoves() {
    BeginGeneration();
    FindChecksAndPins();
    GenerateLegal<kMode>();
    if (!evalState.endgameReached) ListKingMovesAgain<kMode>();
}

}  // namespace movegen
