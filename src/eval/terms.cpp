// The full evaluation: tapered material and piece-square values, mobility, pawn structure (with
// a pawn table), king safety, bishop pair and rooks, and the scaling of known draws. One body of
// code serves the search (summing the weights) and the tuner (recording which weights entered
// and how often), so that the tuner fits exactly what the search uses.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "eval/eval.h"
#include "worker/worker.h"

namespace {

constexpr uint64_t kFileA = 0x0101010101010101ULL;
constexpr uint64_t kFileH = kFileA << 7;
constexpr int kPhaseTotal = 24;  // 4 minor pieces, 4 rooks (2 each), 2 queens (4 each)
constexpr int kFullScale = 64;
// A bound well inside the mate scores, which the evaluation must never reach.
constexpr int kEvalLimit = 5000;

constexpr uint64_t FileMask(int file) {
    return kFileA << file;
}
// The squares in front of a square on its file and the two beside it, as seen from the colour.
struct PawnMasks {
    uint64_t front[2][64];       // the same file, ahead
    uint64_t passed[2][64];      // the same and the neighbouring files, ahead
    uint64_t adjacent[64];       // the neighbouring files, every rank
    uint64_t behindSide[2][64];  // the neighbouring files, this rank and behind
    constexpr PawnMasks() : front(), passed(), adjacent(), behindSide() {
        for (int b = 0; b < 64; ++b) {
            const int f = b & 7, r = b >> 3;
            uint64_t side = 0;
            if (f > 0) side |= FileMask(f - 1);
            if (f < 7) side |= FileMask(f + 1);
            adjacent[b] = side;
            for (int rr = 0; rr < 8; ++rr) {
                const uint64_t rank = uint64_t{0xFF} << (8 * rr);
                const uint64_t same = FileMask(f) & rank;
                if (rr > r) {  // ahead of a white pawn
                    front[kWhite][b] |= same;
                    passed[kWhite][b] |= (same | side) & rank;
                } else {
                    behindSide[kWhite][b] |= side & rank;
                }
                if (rr < r) {  // ahead of a black pawn
                    front[kBlack][b] |= same;
                    passed[kBlack][b] |= (same | side) & rank;
                } else {
                    behindSide[kBlack][b] |= side & rank;
                }
            }
        }
    }
};
constexpr PawnMasks kPawnMasks{};

// The fourth to sixth ranks, counted from the colour's side.
constexpr uint64_t OutpostRanks(int colour) {
    return colour == kWhite ? uint64_t{0xFFFFFF} << 24 : uint64_t{0xFFFFFF} << 16;
}

// The number of set bits: with kPopcnt by the processor's instruction, in the evaluation compiled
// for processors that have it (EvaluateFull chooses at run time), else by CountBits.
template <bool kPopcnt = false>
[[gnu::always_inline]] inline int Count(uint64_t x) {
    if constexpr (kPopcnt)
        return __builtin_popcountll(x);
    else
        return CountBits(x);
}
inline int RelativeRank(int colour, int bit) {
    return colour == kWhite ? bit >> 3 : 7 - (bit >> 3);
}
inline uint64_t PawnAttacks(int colour, uint64_t pawns) {
    if (colour == kWhite) return ((pawns << 7) & ~kFileH) | ((pawns << 9) & ~kFileA);
    return ((pawns >> 9) & ~kFileH) | ((pawns >> 7) & ~kFileA);
}
// The squares a slider reaches along line direction d up to and including the first piece.
inline uint64_t LineAttacks(int bit, int d, uint64_t occupied) {
    const LineBoards& l = geo.bits;
    const uint64_t ray = l.ray[bit][d];
    const uint64_t blockers = ray & occupied;
    if (blockers == 0) return ray;
    const int nearest = l.rising[d] ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    return ray ^ l.ray[nearest][d];
}
inline uint64_t DiagonalAttacks(int bit, uint64_t occupied) {
    return LineAttacks(bit, 0, occupied) | LineAttacks(bit, 1, occupied) |
           LineAttacks(bit, 2, occupied) | LineAttacks(bit, 3, occupied);
}
inline uint64_t StraightAttacks(int bit, uint64_t occupied) {
    return LineAttacks(bit, 4, occupied) | LineAttacks(bit, 5, occupied) |
           LineAttacks(bit, 6, occupied) | LineAttacks(bit, 7, occupied);
}

// The search's sink: the weighted sums.
struct ScoreSink {
    int mg = 0, eg = 0;
    void Add(const EvalPair& wt, int n) {
        mg += wt.mg * n;
        eg += wt.eg * n;
    }
};
// The tuner's sink: how often each weight pair entered.
struct TraceSink {
    EvalTrace* trace;
    void Add(const EvalPair& wt, int n) {
        const auto at = reinterpret_cast<uintptr_t>(&wt);
        const auto base = reinterpret_cast<uintptr_t>(&evalWeights);
        trace->count[(at - base) / sizeof(EvalPair)] += static_cast<int16_t>(n);
    }
};

// The pawn structure of one colour, with its passed pawns.
template <typename Sink>
uint64_t PawnStructure(Sink& sink, int c, uint64_t own, uint64_t enemy) {
    const EvalWeights& wt = evalWeights;
    const int sign = c == kWhite ? 1 : -1;
    const uint64_t ownAttacks = PawnAttacks(c, own);
    const uint64_t enemyAttacks = PawnAttacks(1 - c, enemy);
    uint64_t passed = 0;
    for (uint64_t b = own; b != 0; b &= b - 1) {
        const int sq = __builtin_ctzll(b);
        const int rank = RelativeRank(c, sq);
        const uint64_t bit = uint64_t{1} << sq;
        const uint64_t stop = c == kWhite ? bit << 8 : bit >> 8;
        if ((kPawnMasks.passed[c][sq] & enemy) == 0 && (kPawnMasks.front[c][sq] & own) == 0) {
            passed |= bit;
            sink.Add(wt.passedPawn[rank], sign);
        }
        if (kPawnMasks.front[c][sq] & own) sink.Add(wt.doubledPawn, sign);
        const uint64_t beside = (bit << 1 & ~kFileA) | (bit >> 1 & ~kFileH);
        if ((ownAttacks & bit) || (own & beside)) sink.Add(wt.connectedPawn[rank], sign);
        if ((kPawnMasks.adjacent[sq] & own) == 0) {
            sink.Add(wt.isolatedPawn, sign);
        } else if ((kPawnMasks.behindSide[c][sq] & own) == 0 && (stop & enemyAttacks)) {
            sink.Add(wt.backwardPawn, sign);
        }
    }
    return passed;
}

const PawnEntry& ProbePawns(Worker& w, uint64_t white, uint64_t black) {
    const uint64_t mix = (white * 0x9E3779B97F4A7C15ULL) ^ (black * 0xC2B2AE3D27D4EB4FULL);
    PawnEntry& e = w.pawnTable[(mix >> 40) & (kPawnTableSize - 1)];
    if (e.used && e.pawns[kWhite] == white && e.pawns[kBlack] == black) return e;
    ScoreSink sink;
    e.passed[kWhite] = PawnStructure(sink, kWhite, white, black);
    e.passed[kBlack] = PawnStructure(sink, kBlack, black, white);
    e.pawns[kWhite] = white;
    e.pawns[kBlack] = black;
    e.mg = sink.mg;
    e.eg = sink.eg;
    e.used = true;
    w.pawnTableUsed = true;
    return e;
}

// The scale of a known draw, out of 64: a side without pawns and with no more than a minor
// piece cannot win; without pawns, a lead of at most a minor piece rarely wins; a bishop and
// pawns of the rook's file only, whose promotion square the bishop does not cover, against a
// bare king in that corner draw; bishops on squares of opposite colours with pawns only halve
// the score.
template <bool kPopcnt = false>
[[gnu::always_inline]] inline int DrawScale(Worker& w, int whiteView) {
    const Position& p = w.pos;
    const int strong = whiteView >= 0 ? kWhite : kBlack, weak = 1 - strong;
    auto pieces = [&](int c, int kind) { return Count<kPopcnt>(p.kinds[c][kind]); };
    auto minorsAndMajors = [&](int c) {
        return 3 * (pieces(c, 2) + pieces(c, 3)) + 5 * pieces(c, 4) + 9 * pieces(c, 5);
    };
    const int strongPawns = pieces(strong, 1);
    const int strongMaterial = minorsAndMajors(strong);
    // With pawns, only a lone bishop (the wrong bishop, opposite bishops) can draw here.
    if (strongPawns != 0 && strongMaterial != 3) return kFullScale;
    const int weakMaterial = minorsAndMajors(weak);
    if (strongPawns == 0) {
        if (strongMaterial <= 3) return 0;
        // Two knights against a bare king cannot force mate either.
        if (strongMaterial == 6 && pieces(strong, 2) == 2 && weakMaterial == 0 &&
            pieces(weak, 1) == 0)
            return 0;
        if (strongMaterial - weakMaterial <= 3) return kFullScale / 4;
    }
    if (strongMaterial == 3 && pieces(strong, 3) == 1 && weakMaterial == 0) {
        const uint64_t pawns = p.kinds[strong][1];
        for (int file : {0, 7}) {
            if (pawns == 0 || (pawns & ~FileMask(file)) != 0) continue;
            const int promotion = strong == kWhite ? 56 + file : file;
            const bool promotionLight = ((promotion >> 3) + (promotion & 7)) % 2 == 1;
            const int bishop = __builtin_ctzll(p.kinds[strong][3]);
            const bool bishopLight = ((bishop >> 3) + (bishop & 7)) % 2 == 1;
            const int weakKing = BitIndex(p.kingSquare[weak]);
            if (promotionLight != bishopLight && geo.bits.distance[weakKing][promotion] <= 1)
                return 0;
        }
    }
    if (strongMaterial == 3 && weakMaterial == 3 && pieces(strong, 3) == 1 &&
        pieces(weak, 3) == 1) {
        const int a = __builtin_ctzll(p.kinds[strong][3]), b = __builtin_ctzll(p.kinds[weak][3]);
        if (((a >> 3) + (a & 7)) % 2 != ((b >> 3) + (b & 7)) % 2) return kFullScale / 2;
    }
    return kFullScale;
}

// Everything but the designed base, summed into the sink from White's point of view.
template <typename Sink, bool kPopcnt = false>
[[gnu::always_inline]] inline void SumTerms(Worker& w, Sink& sink) {
    const Position& p = w.pos;
    const EvalWeights& wt = evalWeights;
    const uint64_t occupied = p.occupied[0] | p.occupied[1];
    const uint64_t pawns[2] = {p.kinds[0][1], p.kinds[1][1]};
    const uint64_t pawnAttacks[2] = {PawnAttacks(0, pawns[0]), PawnAttacks(1, pawns[1])};

    // What each side's knights, bishops, rooks and queens attack (for the threats).
    uint64_t attacked[2][4] = {};
    uint64_t passed[2] = {0, 0};
    if constexpr (std::is_same_v<Sink, ScoreSink>) {
        const PawnEntry& e = ProbePawns(w, pawns[kWhite], pawns[kBlack]);
        sink.mg += e.mg;
        sink.eg += e.eg;
        passed[0] = e.passed[0];
        passed[1] = e.passed[1];
    } else {
        passed[kWhite] = PawnStructure(sink, kWhite, pawns[kWhite], pawns[kBlack]);
        passed[kBlack] = PawnStructure(sink, kBlack, pawns[kBlack], pawns[kWhite]);
    }

    for (int c = 0; c < 2; ++c) {
        const int sign = c == kWhite ? 1 : -1;
        const int mirror = c == kWhite ? 0 : 56;
        const int ownKing = BitIndex(p.kingSquare[c]), enemyKing = BitIndex(p.kingSquare[1 - c]);
        for (int kind = 1; kind <= 6; ++kind) {
            const uint64_t set = p.kinds[c][kind];
            if (kind <= 5) sink.Add(wt.material[kind - 1], sign * Count<kPopcnt>(set));
            for (uint64_t b = set; b != 0; b &= b - 1)
                sink.Add(wt.squares[kind - 1][__builtin_ctzll(b) ^ mirror], sign);
        }
        for (uint64_t b = passed[c]; b != 0; b &= b - 1) {
            const int sq = __builtin_ctzll(b);
            const int rank = RelativeRank(c, sq);
            // A pawn on its last rank (only an edited set-up leaves one there) has no next square.
            if (rank == 7) continue;
            const int stop = c == kWhite ? sq + 8 : sq - 8;
            if (occupied & (uint64_t{1} << stop)) sink.Add(wt.passedBlocked[rank], sign);
            const int lead = geo.bits.distance[enemyKing][stop] - geo.bits.distance[ownKing][stop];
            sink.Add(wt.passedKingDistance[rank], sign * lead);
        }
        const uint64_t reachable = ~p.occupied[c] & ~pawnAttacks[1 - c];
        const uint64_t zone = geo.bits.kingSteps[enemyKing] | uint64_t{1} << enemyKing;
        int zoneAttackers = 0;
        auto piece = [&](uint64_t attacks, const EvalPair* mobility, int zoneIndex) {
            attacked[c][zoneIndex] |= attacks;
            if (attacks & zone) ++zoneAttackers;
            sink.Add(mobility[Count<kPopcnt>(attacks & reachable)], sign);
            const int hits = Count<kPopcnt>(attacks & zone);
            if (hits) sink.Add(wt.kingZoneAttack[zoneIndex], sign * hits);
        };
        for (uint64_t b = p.kinds[c][2]; b != 0; b &= b - 1)
            piece(geo.bits.knightSteps[__builtin_ctzll(b)], wt.knightMobility, 0);
        for (uint64_t b = p.kinds[c][3]; b != 0; b &= b - 1)
            piece(DiagonalAttacks(__builtin_ctzll(b), occupied), wt.bishopMobility, 1);
        for (uint64_t b = p.kinds[c][4]; b != 0; b &= b - 1)
            piece(StraightAttacks(__builtin_ctzll(b), occupied), wt.rookMobility, 2);
        for (uint64_t b = p.kinds[c][5]; b != 0; b &= b - 1) {
            const int sq = __builtin_ctzll(b);
            piece(DiagonalAttacks(sq, occupied) | StraightAttacks(sq, occupied), wt.queenMobility,
                  3);
        }
        if (zoneAttackers > 0)
            sink.Add(wt.kingAttackers[zoneAttackers < 4 ? zoneAttackers - 1 : 3], sign);
        const uint64_t holes = pawnAttacks[c] & OutpostRanks(c);
        for (int kind = 2; kind <= 3; ++kind)
            for (uint64_t b = p.kinds[c][kind] & holes; b != 0; b &= b - 1) {
                const int sq = __builtin_ctzll(b);
                if (kPawnMasks.passed[c][sq] & kPawnMasks.adjacent[sq] & pawns[1 - c]) continue;
                sink.Add(kind == 2 ? wt.knightOutpost : wt.bishopOutpost, sign);
            }
        const int rank = RelativeRank(c, ownKing), file = ownKing & 7;
        if (rank <= 1) {
            const int step = c == kWhite ? 8 : -8;
            int near = 0, far = 0;
            for (int f = file - 1; f <= file + 1; ++f) {
                if (f < 0 || f > 7) continue;
                const int one = ownKing - file + f + step, two = one + step;
                if (pawns[c] >> one & 1) ++near;
                if (pawns[c] >> two & 1) ++far;
            }
            sink.Add(wt.pawnShield[0], sign * near);
            sink.Add(wt.pawnShield[1], sign * far);
        }
        if ((pawns[c] & FileMask(file)) == 0) sink.Add(wt.kingOpenFile, sign);
        if (Count<kPopcnt>(p.kinds[c][3]) >= 2) sink.Add(wt.bishopPair, sign);
        for (uint64_t b = p.kinds[c][4]; b != 0; b &= b - 1) {
            const int sq = __builtin_ctzll(b);
            const uint64_t file = FileMask(sq & 7);
            if ((file & pawns[c]) == 0)
                sink.Add((file & pawns[1 - c]) ? wt.rookHalfOpenFile : wt.rookOpenFile, sign);
            if (RelativeRank(c, sq) == 6) sink.Add(wt.rookSeventh, sign);
        }
    }
    uint64_t all[2];
    for (int c = 0; c < 2; ++c)
        all[c] = pawnAttacks[c] | attacked[c][0] | attacked[c][1] | attacked[c][2] |
                 attacked[c][3] | geo.bits.kingSteps[BitIndex(p.kingSquare[c])];
    for (int c = 0; c < 2; ++c) {
        const int sign = c == kWhite ? 1 : -1;
        const uint64_t* enemy = p.kinds[1 - c];
        for (int kind = 2; kind <= 5; ++kind)
            if (const int n = Count<kPopcnt>(pawnAttacks[c] & enemy[kind]))
                sink.Add(wt.pawnThreat[kind - 2], sign * n);
        const uint64_t minors = attacked[c][0] | attacked[c][1];
        if (const int n = Count<kPopcnt>(minors & enemy[4])) sink.Add(wt.minorThreat[0], sign * n);
        if (const int n = Count<kPopcnt>(minors & enemy[5])) sink.Add(wt.minorThreat[1], sign * n);
        if (const int n = Count<kPopcnt>(attacked[c][2] & enemy[5]))
            sink.Add(wt.rookThreat, sign * n);
        const uint64_t pieces = enemy[2] | enemy[3] | enemy[4] | enemy[5];
        if (const int n = Count<kPopcnt>(all[c] & ~all[1 - c] & pieces))
            sink.Add(wt.hangingPiece, sign * n);
    }
    sink.Add(wt.tempo, p.sideToMove == kWhite ? 1 : -1);
}

template <bool kPopcnt = false>
[[gnu::always_inline]] inline int Phase(Worker& w) {
    const Position& p = w.pos;
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        phase += Count<kPopcnt>(p.kinds[c][2] | p.kinds[c][3]) + 2 * Count<kPopcnt>(p.kinds[c][4]) +
                 4 * Count<kPopcnt>(p.kinds[c][5]);
    return phase < kPhaseTotal ? phase : kPhaseTotal;
}

inline int Blend(int mg, int eg, int phase) {
    return (mg * phase + eg * (kPhaseTotal - phase)) / kPhaseTotal;
}

inline int Limit(int v) {
    return v > kEvalLimit ? kEvalLimit : v < -kEvalLimit ? -kEvalLimit : v;
}

template <bool kPopcnt>
[[gnu::always_inline]] inline int16_t Evaluate(Worker& w) {
    ScoreSink sink;
    SumTerms<ScoreSink, kPopcnt>(w, sink);
    const int score = Blend(sink.mg, sink.eg, Phase<kPopcnt>(w));
    const int white = w.pos.sideToMove == kWhite ? 1 : -1;
    return static_cast<int16_t>(white * Limit(score * DrawScale<kPopcnt>(w, score) / kFullScale));
}
// The copy for processors with the bit-count instruction: the same sums, counted faster.
[[gnu::target("popcnt")]] int16_t EvaluatePopcnt(Worker& w) {
    return Evaluate<true>(w);
}

}  // namespace

EvalWeights evalWeights = kTunedWeights;

void ClearPawnTable(Worker& w) {
    if (!w.pawnTableUsed) return;
    memset(w.pawnTable, 0, sizeof w.pawnTable);
    w.pawnTableUsed = false;
}

void FullPieceValues(Worker& w, uint16_t* values) {
    for (int i = 0; i < 128; ++i) values[i] = 0;
    const int phase = Phase(w);
    const PieceCode kinds[5] = {kPawn, kKnight, kBishop, kRook, kQueen};
    for (int i = 0; i < 5; ++i) {
        const EvalPair& m = evalWeights.material[i];
        const int v = Blend(m.mg, m.eg, phase);
        values[kinds[i]] = values[kinds[i] | 1] = static_cast<uint16_t>(v > 1 ? v : 1);
    }
    values[kKing] = values[kKing | 1] = kFullKingValue;
}

int16_t EvaluateFull(Worker& w) {
    return __builtin_cpu_supports("popcnt") ? EvaluatePopcnt(w) : Evaluate<false>(w);
}

int16_t EvaluateFullCounting(Worker& w) {
    return Evaluate<false>(w);
}

int TraceEvaluation(Worker& w, EvalTrace* trace) {
    memset(trace->count, 0, sizeof trace->count);
    TraceSink sink{trace};
    SumTerms(w, sink);
    trace->phase = Phase(w);
    ScoreSink sums;
    SumTerms(w, sums);
    const int score = Blend(sums.mg, sums.eg, trace->phase);
    trace->scale = DrawScale(w, score);
    return Limit(score * trace->scale / kFullScale);
}
