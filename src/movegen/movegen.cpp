// Strictly legal move generation: checks and pins first, then filtered generation.
#include "movegen/movegen.h"

#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "movegen/storage.h"

CheckState chk;
MoveStats moveStats;

namespace {

// The generator's working state: the collection buffer, the side it generates for, and in an
// existence test whether a move has been found (the first one ends the search for more).
struct Generation {
    Move buffer[kMoveBufferSize];
    int count = 0;
    int side = 0;
    int opp = 1;
    bool found = false;
    // Before the endgame the king's moves end every list a second time. Where the generator
    // has listed them already, the second listing repeats that list: nothing it depends on
    // (board, rights, attack memo) has changed in between.
    bool kingListed = false;
    int kingCount = 0;
    Move kingMoves[10];
};
Generation gen;

inline bool IsOpp(PieceCode code) {
    return code != 0 && !(code & kOffBoard) && (code & 1) == gen.opp;
}
inline Square EnPassantTarget() {
    return hist.enPassantSquare[hist.ply];
}
inline bool OnPromotionRow(Square q) {
    return RankOf(q) == (gen.side ? 7 : 2);
}

// Every rule below is written once and runs in three modes: List writes the moves in the
// buffer; Any only notes that one exists and returns as soon as it does (Stop), which is the
// legal-move test of every quiescence leaf; Count only counts them (the leaves of a perft).
enum class Mode : uint8_t { List, Any, Count };
template <Mode kMode>
inline bool Stop() {
    return kMode == Mode::Any && gen.found;
}

template <Mode kMode = Mode::List>
inline void Add(Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind);

// A king move, also kept for the second listing.
template <Mode kMode>
inline void AddKingMove(Square from, Square to, PieceCode captured, uint8_t kind) {
    if constexpr (kMode == Mode::List)
        gen.kingMoves[gen.kingCount] = Move{from, to, captured, 0, kind};
    if constexpr (kMode != Mode::Any) ++gen.kingCount;
    Add<kMode>(from, to, captured, 0, kind);
}

template <Mode kMode>
inline void Add(Square from, Square to, PieceCode captured, PieceCode promotion, uint8_t kind) {
    if constexpr (kMode == Mode::Any) {
        gen.found = true;
        return;
    }
    if constexpr (kMode == Mode::Count) {
        ++gen.count;
        return;
    }
    if (gen.count >= kMoveBufferSize) return;
    Move& m = gen.buffer[gen.count++];
    m.from = from;
    m.to = to;
    m.captured = captured;
    m.promotion = promotion;
    m.kind = kind;
}

// Queen, knight, rook, bishop: the order in which every promotion is listed.
template <Mode kMode = Mode::List>
inline void AddPromotions(Square from, Square to, PieceCode captured, uint8_t kind) {
    Add<kMode>(from, to, captured, static_cast<PieceCode>(gen.side | kQueen), kind);
    if constexpr (kMode == Mode::Any) return;
    if constexpr (kMode == Mode::Count) {
        gen.count += 3;
        return;
    }
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kKnight), kind);
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kRook), kind);
    Add(from, to, captured, static_cast<PieceCode>(gen.side | kBishop), kind);
}

inline bool DirectionAllowed(int pin, int offset) {
    return pin == 0 || pin == offset || pin == -offset;
}
inline bool PushAllowed(int pin) {
    return pin == 0 || pin == 16 || pin == -16;
}

// Walks a ray list to its first occupied square; 0 when the ray is empty.
template <int N>
inline Square FirstOccupied(const Square (&ray)[N]) {
    for (int i = 0; i < N && ray[i] != 0; ++i)
        if (pos.board[ray[i]] != 0) return ray[i];
    return 0;
}

// En passant rule: false when lifting both pawns opens the king's rank to a rook or queen.
bool EnPassantAllowed(Square from, Square target) {
    const Square king = pos.kingSquare[gen.side];
    if (king == 0 || RankOf(king) != (gen.side ? 5 : 4)) return true;
    const Square victim = geo.pawnPushTable[gen.opp][target].single;
    pos.board[from] = 0;
    pos.board[victim] = 0;
    bool exposed = false;
    for (int d = 2; d <= 3 && !exposed; ++d) {
        if (const Square q = FirstOccupied(geo.straightRays[king][d]))
            exposed = IsOpp(pos.board[q]) && (pos.board[q] & (kRook | kQueen));
    }
    pos.board[from] = static_cast<PieceCode>(gen.side | kPawn);
    pos.board[victim] = static_cast<PieceCode>(gen.opp | kPawn);
    return !exposed;
}

// The geometry's 64-bit boards.
const LineBoards& rays = geo.bits;

// The number of moves along direction d from bit b: the empty squares up to the first occupied
// one, and that one when the opponent's.
inline int CountRay(int b, int d, uint64_t occupied, uint64_t opponent) {
    const uint64_t blockers = rays.ray[b][d] & occupied;
    if (blockers == 0) return rays.length[b][d];
    const int nearest = rays.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    return rays.distance[b][nearest] - 1 + static_cast<int>((opponent >> nearest) & 1);
}

// The captures of a bishop, rook or queen on q along the directions its pin allows, in the
// order of the ray walk: diagonals first, each direction's first piece if it is the opponent's.
// The opponent's pieces on the slider's lines are looked at one by one: a piece with nothing
// between it and the slider is taken. At most one per direction, so the captures found are kept
// by direction and added in direction order.
inline void AddSliderCaptures(Square q, PieceCode code, int pin) {
    const uint64_t opponent = pos.occupied[gen.opp];
    const int b = BitIndex(q);
    const uint64_t reach = ((code & (kBishop | kQueen)) ? rays.diagonalLines[b] : 0) |
                           ((code & (kRook | kQueen)) ? rays.straightLines[b] : 0);
    uint64_t targets = reach & opponent;
    if (targets == 0) return;
    const uint64_t occupied = pos.occupied[gen.side] | opponent;
    unsigned found = 0;
    uint8_t at[8];
    for (; targets != 0; targets &= targets - 1) {
        const int bt = __builtin_ctzll(targets);
        const int d = rays.direction[b][bt];
        if (pin != 0 && !DirectionAllowed(pin, d < 4 ? diagonalOffsets[d] : straightOffsets[d - 4]))
            continue;
        if (((rays.ray[b][d] ^ rays.ray[bt][d] ^ (uint64_t{1} << bt)) & occupied) == 0) {
            found |= 1u << d;
            at[d] = static_cast<uint8_t>(bt);
        }
    }
    for (; found != 0; found &= found - 1) {
        const Square t = rays.square[at[__builtin_ctz(found)]];
        Add(q, t, pos.board[t], 0, Capture);
    }
}

// The moves of a bishop, rook or queen on q along the directions its pin allows.
inline int CountSlides(Square q, PieceCode code, int pin) {
    const uint64_t opponent = pos.occupied[gen.opp];
    const uint64_t occupied = pos.occupied[gen.side] | opponent;
    const int b = BitIndex(q);
    int n = 0;
    if (code & (kBishop | kQueen))
        for (int d = 0; d < 4; ++d)
            if (DirectionAllowed(pin, diagonalOffsets[d])) n += CountRay(b, d, occupied, opponent);
    if (code & (kRook | kQueen))
        for (int d = 0; d < 4; ++d)
            if (DirectionAllowed(pin, straightOffsets[d]))
                n += CountRay(b, d + 4, occupied, opponent);
    return n;
}

// Attack tests of the squares around the lifted king are remembered from one check analysis to
// the next: the legal-move test, the capture generator and the second pass over the king's
// moves ask the same questions about the same board. FindChecksAndPins forgets them: memoKnown
// holds the squares already tested, memoAttacked those of them found attacked.
uint64_t memoKnown = 0, memoAttacked = 0;

inline void ForgetAttackTests() {
    memoKnown = 0;
}

// The squares of the pins the latest analysis recorded.
uint64_t pinnedBoard = 0;

// IsSquareAttacked(t, opponent) with the side to move's king lifted, from the type boards: a
// pawn, knight or king on a square that attacks t, or a slider on a line through t with
// nothing but the lifted king between them.
bool AttackedAfterAnalysis(int bt) {
    const int c = gen.opp;
    const uint64_t* enemy = pos.kinds[c];
    if ((rays.pawnCaptures[1 - c][bt] & enemy[KindIndex(kPawn)]) ||
        (rays.knightSteps[bt] & enemy[KindIndex(kKnight)]) ||
        (rays.kingSteps[bt] & enemy[KindIndex(kKing)]))
        return true;
    const uint64_t queens = enemy[KindIndex(kQueen)];
    uint64_t sliders = (rays.diagonalLines[bt] & (enemy[KindIndex(kBishop)] | queens)) |
                       (rays.straightLines[bt] & (enemy[KindIndex(kRook)] | queens));
    if (sliders == 0) return false;
    const Square k = pos.kingSquare[gen.side];
    const uint64_t occupied = (pos.occupied[0] | pos.occupied[1]) & ~(k != 0 ? SquareBit(k) : 0);
    for (; sliders != 0; sliders &= sliders - 1) {
        const int bq = __builtin_ctzll(sliders);
        const int d = rays.direction[bt][bq];
        if (((rays.ray[bt][d] ^ rays.ray[bq][d] ^ (uint64_t{1} << bq)) & occupied) == 0)
            return true;
    }
    return false;
}

// IsSquareAttacked by the opponent, with the side to move's king lifted; the square as a bit.
inline bool AttackedAroundKingAt(int bt) {
    const uint64_t bit = uint64_t{1} << bt;
    if (!(memoKnown & bit)) {
        memoKnown |= bit;
        if (AttackedAfterAnalysis(bt))
            memoAttacked |= bit;
        else
            memoAttacked &= ~bit;
    }
    return (memoAttacked & bit) != 0;
}
inline bool AttackedAroundKing(Square t) {
    return AttackedAroundKingAt(BitIndex(t));
}

// King-step rule with the king lifted, for a step by offset to the square of bit bt, which the
// side's own pieces do not hold.
inline bool KingStepAllowedAt(int bt, int offset) {
    if (chk.checkCount != 0) {
        const int d0 = chk.checkers[0].direction, d1 = chk.checkers[1].direction;
        if (!((pos.occupied[gen.opp] >> bt) & 1)) {
            if (d0 == offset || d0 == -offset || d1 == offset || d1 == -offset) return false;
        } else if (d0 == -offset || d1 == -offset) {
            return false;
        }
    }
    return !AttackedAroundKingAt(bt);
}

// Calls add(t) for each step of the lifted king from the square of bit bk onto the given
// squares that the king-step rule allows, in listing order, until the mode stops.
template <Mode kMode, typename AddStep>
inline void ForAllowedKingSteps(int bk, uint64_t squares, AddStep add) {
    for (int i = 0; i < 8 && !Stop<kMode>(); ++i) {
        const uint64_t step = rays.kingStep[bk][i] & squares;
        if (step == 0) continue;
        const int bt = __builtin_ctzll(step);
        if (KingStepAllowedAt(bt, kingOffsets[i])) add(rays.square[bt]);
    }
}

// Castling rule for the king standing on its home square.
bool CastlingAllowed(bool isShort) {
    if (chk.checkCount != 0) return false;
    const Castling& c = CastlingOf(gen.side, isShort);
    if (!(hist.castlingRights[hist.ply] & c.right)) return false;
    if (pos.kingSquare[gen.side] != c.kingFrom) return false;
    if ((pos.occupied[0] | pos.occupied[1]) & c.mustBeEmpty) return false;
    return !AttackedAroundKing(c.mustBeSafe[0]) && !AttackedAroundKing(c.mustBeSafe[1]);
}

// The king's steps (with the king lifted from its square) and castling.
template <Mode kMode = Mode::List>
void GenerateKingMoves() {
    if constexpr (kMode != Mode::Any) {
        gen.kingListed = true;
        gen.kingCount = 0;
    }
    const Square k = pos.kingSquare[gen.side];
    if (k == 0) return;  // a hand-made position without a king of this colour
    pos.board[k] = 0;
    ForAllowedKingSteps<kMode>(BitIndex(k), ~pos.occupied[gen.side], [k](Square t) {
        const PieceCode x = pos.board[t];
        AddKingMove<kMode>(k, t, x, x ? Capture : 0);
    });
    // Most positions have no castling right left for the side, and then neither rule is asked.
    if (hist.castlingRights[hist.ply] & RightsOf(gen.side)) {
        for (const bool isShort : {true, false})
            if (!Stop<kMode>() && CastlingAllowed(isShort)) {
                const Castling& c = CastlingOf(gen.side, isShort);
                AddKingMove<kMode>(c.kingFrom, c.kingTo, 0, c.kind);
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

template <Mode kMode>
void GeneratePawnMoves(Square q, int pin) {
    if (PushAllowed(pin)) {
        const Square t = geo.pawnPushTable[gen.side][q].single;
        if (pos.board[t] == 0) {
            if (OnPromotionRow(q)) {
                AddPromotions<kMode>(q, t, 0, Promotion);
            } else {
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

// Sliding moves along the allowed rays; capturesOnly looks at the first occupied square only.
template <Mode kMode = Mode::List, int N>
void GenerateSlides(Square q, const Square (&rays)[4][N], const int16_t* offsets, int pin,
                    bool capturesOnly) {
    for (int d = 0; d < 4 && !Stop<kMode>(); ++d) {
        if (!DirectionAllowed(pin, offsets[d])) continue;
        const Square* ray = rays[d];
        for (int i = 0; i < N && ray[i] != 0 && !Stop<kMode>(); ++i) {
            const Square t = ray[i];
            const PieceCode x = pos.board[t];
            if (x == 0) {
                if (!capturesOnly) Add<kMode>(q, t, 0, 0, 0);
                continue;
            }
            if (IsOpp(x)) Add<kMode>(q, t, x, 0, Capture);
            break;
        }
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

void BeginGeneration() {
    gen.side = pos.sideToMove;
    gen.opp = 1 - gen.side;
    gen.count = 0;
    gen.found = false;
    gen.kingListed = false;
}

void FinishGeneration(Move** list, uint8_t* count) {
    const int n = gen.count;
    *count = static_cast<uint8_t>(n);
    if (n != 0) {
        Move* array = AllocateList(n);
        memcpy(array, gen.buffer, sizeof(Move) * static_cast<size_t>(n));
        *list = array;
        ++moveStats.moveListCount;
    }
    ++moveStats.generatorCalls;
    moveStats.generatedMoves += static_cast<uint32_t>(n);
}

}  // namespace

void FindChecksAndPins() {
    ForgetAttackTests();
    chk.key = hist.hashKeys[hist.ply];
    const int s = pos.sideToMove;
    const int o = 1 - s;
    int count = 0;
    chk.checkers[0].direction = chk.checkers[1].direction = 0;
    auto addChecker = [&](Square sq, int16_t dir) {
        if (count < 2) chk.checkers[count] = {sq, dir};
        if (count < 255) ++count;
    };
    // Only the squares pinned at the previous analysis can hold a direction: clearing them
    // leaves every entry 0 but this analysis's pins.
    for (uint64_t p = pinnedBoard; p != 0; p &= p - 1)
        chk.pinDirection[rays.square[__builtin_ctzll(p)]] = 0;
    pinnedBoard = 0;
    const Square k = pos.kingSquare[s];
    // Only lines on which an enemy slider of the matching kind stands can hold a check or a pin,
    // so the others are not walked at all.
    const uint64_t* enemyKinds = pos.kinds[o];
    const int bk = k != 0 ? BitIndex(k) : 0;
    const uint64_t queens = enemyKinds[KindIndex(kQueen)];
    const uint64_t diagonalSliders = enemyKinds[KindIndex(kBishop)] | queens;
    const uint64_t straightSliders = enemyKinds[KindIndex(kRook)] | queens;
    unsigned lineMask = 0;
    if (k != 0) {
        for (uint64_t q = (rays.diagonalLines[bk] & diagonalSliders) |
                          (rays.straightLines[bk] & straightSliders);
             q != 0; q &= q - 1)
            lineMask |= 1u << rays.direction[bk][__builtin_ctzll(q)];
    }
    // The first piece on the line from the king: an enemy slider of the kind gives check; an own
    // piece followed by such a slider is pinned along the line.
    const uint64_t occupied = pos.occupied[0] | pos.occupied[1];
    auto walkLine = [&](int d, int offset, uint64_t sliders) {
        uint64_t blockers = rays.ray[bk][d] & occupied;
        if (blockers == 0) return;
        const int first =
            rays.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        const uint64_t firstBit = uint64_t{1} << first;
        if (sliders & firstBit) {
            addChecker(rays.square[first], static_cast<int16_t>(offset));
            return;
        }
        blockers &= ~firstBit;
        if (!(pos.occupied[s] & firstBit) || blockers == 0) return;
        const int second =
            rays.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
        if (sliders & (uint64_t{1} << second)) {
            const Square q = rays.square[first];
            chk.pinDirection[q] = static_cast<int16_t>(offset);
            pinnedBoard |= firstBit;
        }
    };
    for (int d = 0; d < 4 && lineMask; ++d) {
        if (lineMask & (1u << d)) walkLine(d, diagonalOffsets[d], diagonalSliders);
        if (lineMask & (1u << (d + 4))) walkLine(d + 4, straightOffsets[d], straightSliders);
    }
    // Checking knights in the order of the king's knight steps, as the squares are listed; the
    // steps are looked at only when a knight stands on one of them.
    if (k != 0 && (rays.knightSteps[bk] & enemyKinds[KindIndex(kKnight)]) != 0) {
        for (Square t : geo.knightSteps[k]) {
            if (t == 0) break;
            if (pos.board[t] == (o | kKnight)) addChecker(t, 0);
        }
    }
    // Pawns: only when an enemy pawn stands where it would give check.
    if (k != 0 && (rays.pawnCaptures[s][bk] & enemyKinds[KindIndex(kPawn)]) != 0) {
        for (Square t : geo.pawnCaptureTable[s][k]) {
            if (t != 0 && pos.board[t] == (o | kPawn)) addChecker(t, 0);
        }
    }
    chk.checkCount = static_cast<uint8_t>(count);
}

bool IsSquareAttacked(Square s, int c) {
    // The answer does not depend on the order of the tests: the cheap single-square ones
    // (pawns, knights, king) come before the ray walks.
    const uint8_t* b = pos.board;
    for (Square t : geo.pawnCaptureTable[1 - c][s]) {
        if (t != 0 && b[t] == (c | kPawn)) return true;
    }
    const PieceCode knight = static_cast<PieceCode>(c | kKnight),
                    king = static_cast<PieceCode>(c | kKing);
    for (Square t : geo.knightSteps[s]) {
        if (t == 0) break;
        if (b[t] == knight) return true;
    }
    for (int d = 0; d < 4; ++d) {
        const Square t1 = geo.diagonalRays[s][d][0], t2 = geo.straightRays[s][d][0];
        if ((t1 && b[t1] == king) || (t2 && b[t2] == king)) return true;
    }
    const unsigned bishop = static_cast<unsigned>(c) | kBishop,
                   queen = static_cast<unsigned>(c) | kQueen;
    const unsigned rook = static_cast<unsigned>(c) | kRook;
    for (int d = 0; d < 4; ++d) {
        Square q = FirstOccupied(geo.diagonalRays[s][d]);
        if (q && (b[q] == bishop || b[q] == queen)) return true;
        q = FirstOccupied(geo.straightRays[s][d]);
        if (q && (b[q] == rook || b[q] == queen)) return true;
    }
    return false;
}

namespace {
// The number of set bits.
inline int CountBits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// The moves of the pawns that are not pinned, counted a whole board at a time: pushes onto empty
// squares, double steps over them, captures of the opponent's pieces, and a promotion as four
// moves. En passant and the pinned pawns go through the per-pawn rules.
void CountPawnMoves() {
    const int side = gen.side;
    uint64_t pawns = pos.kinds[side][KindIndex(kPawn)];
    for (uint64_t p = pawns & pinnedBoard; p != 0; p &= p - 1) {
        const Square q = rays.square[__builtin_ctzll(p)];
        GeneratePawnMoves<Mode::Count>(q, chk.pinDirection[q]);
    }
    pawns &= ~pinnedBoard;
    if (pawns == 0) return;
    constexpr uint64_t kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;
    const uint64_t opponent = pos.occupied[gen.opp];
    const uint64_t empty = ~(opponent | pos.occupied[side]);
    uint64_t single, doubles, left, right, lastRank;
    if (side == kWhite) {
        single = (pawns << 8) & empty;
        doubles = ((single & 0x0000000000FF0000ULL) << 8) & empty;
        left = ((pawns & ~kFileA) << 7) & opponent;
        right = ((pawns & ~kFileH) << 9) & opponent;
        lastRank = 0xFF00000000000000ULL;
    } else {
        single = (pawns >> 8) & empty;
        doubles = ((single & 0x0000FF0000000000ULL) >> 8) & empty;
        left = ((pawns & ~kFileA) >> 9) & opponent;
        right = ((pawns & ~kFileH) >> 7) & opponent;
        lastRank = 0x00000000000000FFULL;
    }
    gen.count += CountBits(single) + CountBits(doubles) + CountBits(left) + CountBits(right);
    if ((single | left | right) & lastRank)
        gen.count += 3 * (CountBits(single & lastRank) + CountBits(left & lastRank) +
                          CountBits(right & lastRank));
    const Square ep = EnPassantTarget();
    if (ep == 1) return;
    for (Square q : geo.pawnCaptureTable[gen.opp][ep])
        if (q != 0 && (pawns & SquareBit(q)) && EnPassantAllowed(q, ep)) ++gen.count;
}

// The king's moves when it is not in check: every step to a square not held by its own side
// and not attacked, and castling. The count is kept for the second listing.
// Like the list, it counts the moves of the side's recorded king for every king in the list.
void CountKingMovesUnchecked() {
    const Square k = pos.kingSquare[gen.side];
    if (k == 0) return;
    pos.board[k] = 0;
    int n = 0;
    for (uint64_t t = rays.kingSteps[BitIndex(k)] & ~pos.occupied[gen.side]; t != 0; t &= t - 1)
        n += !AttackedAroundKingAt(__builtin_ctzll(t));
    n += CastlingAllowed(true);
    n += CastlingAllowed(false);
    pos.board[k] = static_cast<PieceCode>(gen.side | kKing);
    gen.kingListed = true;
    gen.kingCount = n;
    gen.count += n;
}

// The usual answer of the legal-move test out of check, from the boards alone: a knight that is
// not pinned and has a square not held by its own side, or a pawn that is not pinned with an
// empty square in front of it. False says nothing; the rules then decide.
bool FreePieceMayMove() {
    const int side = gen.side;
    const uint64_t* own = pos.kinds[side];
    const uint64_t pinned = pinnedBoard;
    for (uint64_t k = own[KindIndex(kKnight)] & ~pinned; k != 0; k &= k - 1)
        if (rays.knightSteps[__builtin_ctzll(k)] & ~pos.occupied[side]) return true;
    const uint64_t pawns = own[KindIndex(kPawn)] & ~pinned;
    const uint64_t empty = ~(pos.occupied[0] | pos.occupied[1]);
    return ((side == kWhite ? pawns << 8 : pawns >> 8) & empty) != 0;
}

// Count mode without check: the pawns at once, then each kind of piece from its type board.
// Only pinned pieces need their pin direction; the others move freely.
void CountUnchecked() {
    CountPawnMoves();
    const int side = gen.side;
    const uint64_t* own = pos.kinds[side];
    const uint64_t pinned = pinnedBoard;
    const uint64_t notOwn = ~pos.occupied[side];
    int n = 0;
    for (uint64_t k = own[KindIndex(kKnight)] & ~pinned; k != 0; k &= k - 1)
        n += CountBits(rays.knightSteps[__builtin_ctzll(k)] & notOwn);
    for (uint64_t q = own[KindIndex(kBishop)] | own[KindIndex(kRook)] | own[KindIndex(kQueen)];
         q != 0; q &= q - 1) {
        const int b = __builtin_ctzll(q);
        const Square square = rays.square[b];
        n += CountSlides(square, pos.board[square],
                         (pinned >> b) & 1 ? chk.pinDirection[square] : 0);
    }
    gen.count += n;
    // Like the list, every king of the side counts the moves of its recorded king.
    for (uint64_t k = own[KindIndex(kKing)]; k != 0; k &= k - 1) CountKingMovesUnchecked();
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
        for (int i = 0; i < pos.pieceCount[gen.side] && i < kListSize && !Stop<kMode>(); ++i) {
            const Square q = pos.pieceList[gen.side][i].square;
            const PieceCode code = pos.pieceList[gen.side][i].code;
            const int pin = chk.pinDirection[q];
            if (code & kPawn) {
                GeneratePawnMoves<kMode>(q, pin);
            } else if (code & kKnight) {
                if (pin != 0) continue;
                for (Square t : geo.knightSteps[q]) {
                    if (t == 0) break;
                    const PieceCode x = pos.board[t];
                    if (x == 0)
                        Add<kMode>(q, t, 0, 0, 0);
                    else if (IsOpp(x))
                        Add<kMode>(q, t, x, 0, Capture);
                    if (Stop<kMode>()) break;
                }
            } else if (code & kKing) {
                GenerateKingMoves<kMode>();
            } else {
                if (code & (kBishop | kQueen))
                    GenerateSlides<kMode>(q, geo.diagonalRays[q], diagonalOffsets, pin, false);
                if (code & (kRook | kQueen))
                    GenerateSlides<kMode>(q, geo.straightRays[q], straightOffsets, pin, false);
            }
        }
    } else if (chk.checkCount == 1) {
        GenerateEvasions<kMode>();
    } else if (chk.checkCount == 2) {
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
}  // namespace

void GenerateMoves(Move** list, uint8_t* count) {
    CollectMoves<Mode::List>();
    FinishGeneration(list, count);
}

int CountLegalMoves() {
    CollectMoves<Mode::Count>();
    // A list never holds more than the buffer (no real position comes near it).
    return gen.count < kMoveBufferSize ? gen.count : kMoveBufferSize;
}

namespace {
// The rest of the legal-move test, kept out of line so that the usual answer above it runs
// without the registers the full generator needs.
[[gnu::noinline]] bool AnyLegalMoveByTheRules() {
    GenerateLegal<Mode::Any>();
    return gen.found;
}
}  // namespace

bool HasLegalMove() {
    BeginGeneration();
    FindChecksAndPins();
    if (chk.checkCount == 0 && FreePieceMayMove()) return gen.found = true;
    return AnyLegalMoveByTheRules();
}

void GenerateCaptures(Move** list, uint8_t* count) {
    BeginGeneration();
    if (!SameKey(chk.key, hist.hashKeys[hist.ply])) FindChecksAndPins();
    if (chk.checkCount == 1) {
        GenerateEvasions();
    } else if (chk.checkCount == 2) {
        GenerateKingMoves();
    } else if (chk.checkCount == 0) {
        const uint64_t pawnTargets = PawnTargets();
        const uint64_t capturers = PawnsThatMayCapture(pawnTargets);
        const uint64_t activePawns = capturers | PawnsBeforePromotion();
        // The pieces are taken in list order, but most pawns can neither take nor promote: the
        // list places of the other pieces and of the pawns that can are marked, and only those
        // are visited.
        const uint64_t pieces =
            (pos.occupied[gen.side] & ~pos.kinds[gen.side][KindIndex(kPawn)]) | activePawns;
        static_assert(kListSize <= 32 && (kListSize & (kListSize - 1)) == 0,
                      "list places fit the mask");
        uint32_t visit = 0;
        for (uint64_t b = pieces; b != 0; b &= b - 1)
            visit |= 1u << (pos.pieceIndex[rays.square[__builtin_ctzll(b)]] & (kListSize - 1));
        for (; visit != 0; visit &= visit - 1) {
            const int i = __builtin_ctz(visit);
            const Square q = pos.pieceList[gen.side][i].square;
            const PieceCode code = pos.pieceList[gen.side][i].code;
            if (code & kPawn) {
                const int pin = chk.pinDirection[q];
                if (PushAllowed(pin) && OnPromotionRow(q)) {
                    const Square t = geo.pawnPushTable[gen.side][q].single;
                    if (pos.board[t] == 0) AddPromotions(q, t, 0, Promotion);
                }
                if ((capturers >> BitIndex(q)) & 1) GeneratePawnCapturesOnly(q, pin);
                continue;
            }
            const int pin = chk.pinDirection[q];
            if (code & kKnight) {
                if (pin != 0 || (rays.knightSteps[BitIndex(q)] & pos.occupied[gen.opp]) == 0)
                    continue;
                for (Square t : geo.knightSteps[q]) {
                    if (t == 0) break;
                    if (IsOpp(pos.board[t])) Add(q, t, pos.board[t], 0, Capture);
                }
            } else if ((code & kKing) && !evalState.endgameReached &&
                       q == pos.kingSquare[gen.side]) {
                // The whole list is made for the second listing at the end; here only its
                // captures are kept, in the same order as the captures-only pass below.
                const int first = gen.count;
                GenerateKingMoves();
                gen.count = first;
                for (int j = 0; j < gen.kingCount; ++j) {
                    const Move& m = gen.kingMoves[j];
                    if (m.captured != 0) Add(m.from, m.to, m.captured, 0, Capture);
                }
            } else if (code & kKing) {
                const Square k = q;
                pos.board[k] = 0;
                ForAllowedKingSteps<Mode::List>(BitIndex(k), pos.occupied[gen.opp], [k](Square t) {
                    Add(k, t, pos.board[t], 0, Capture);
                });
                pos.board[k] = static_cast<PieceCode>(gen.side | kKing);
            } else {
                AddSliderCaptures(q, code, pin);
            }
        }
    }
    if (!evalState.endgameReached) ListKingMovesAgain();
    FinishGeneration(list, count);
}
