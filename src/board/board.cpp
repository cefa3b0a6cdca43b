// Position set-up, geometry tables, and incremental make and unmake of moves.
#include "board/board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "worker/worker.h"

// Keeps a worker's position and per-ply history in step as moves are made and taken back, and
// builds the geometry tables. A set-up clears the board, places pieces, then grants castling
// rights, each step building on the lists and key left by the one before. MakeMove derives the
// next ply's history entry from the current one and updates the position by differences;
// UnmakeMove steps the ply back and reverses those differences from the recorded move. Board,
// piece lists and bit boards describe the same pieces, so they must change together;
// PositionProblem compares them. Geometry and castling layout are globals shared by the workers.
Geometry geo;
uint8_t pieceLetter[256];

// Steps are differences of board indexes: 16 is one rank up and 1 is one file toward h, so 33 is
// two ranks up and one file right.
const int16_t knightOffsets[8] = {33, 31, -31, -33, 18, -14, 14, -18};
const int16_t diagonalOffsets[4] = {17, 15, -15, -17};
const int16_t straightOffsets[4] = {16, -16, 1, -1};
// Indexed by colour, black first; entry 0 of each pair steps toward the h-file and entry 1 toward
// the a-file.
const int16_t pawnCaptureOffsets[2][2] = {{-15, -17}, {17, 15}};
const int16_t kingOffsets[8] = {16, -16, 1, -1, 17, 15, -15, -17};

namespace {
// rookFile holds the long-wing rook first, so the short wing reads column 1. Being constexpr, the
// same function serves the compile-time orthodox layout and the ones set at run time.
constexpr CastlingLayout MakeLayout(const int kingFile[2], const int rookFile[2][2]) {
    CastlingLayout l{};
    for (int colour = 0; colour < 2; ++colour)
        for (const bool isShort : {true, false}) {
            const int index = (colour == kWhite ? 0 : 2) + (isShort ? 0 : 1);
            l.castlings[index] =
                MakeCastling(colour, isShort, kingFile[colour], rookFile[colour][isShort ? 1 : 0]);
        }
    for (auto& k : l.rightsKept) k = 15;
    // Only rook home squares lose a bit: in the orthodox layout h1 (40) keeps 15 & ~1 = 14, while
    // e1 keeps 15. King moves are therefore handled separately in MakeMove.
    for (const Castling& c : l.castlings)
        l.rightsKept[c.rookFrom] = static_cast<uint8_t>(l.rightsKept[c.rookFrom] & ~c.right);
    return l;
}
constexpr int kOrthodoxKingFile[2] = {5, 5};
constexpr int kOrthodoxRookFile[2][2] = {{1, 8}, {1, 8}};
constexpr CastlingLayout kOrthodoxLayout = MakeLayout(kOrthodoxKingFile, kOrthodoxRookFile);
}  // namespace

// Constant initialisation puts the layout in place before any constructor of a static object runs.
constinit CastlingLayout castlingLayout = kOrthodoxLayout;

// Replaces the whole table, including rightsKept. Rights and keys already in a worker's history
// are not converted.
void SetCastlingLayout(const int kingFile[2], const int rookFile[2][2]) {
    castlingLayout = MakeLayout(kingFile, rookFile);
}

void SetOrthodoxCastling() {
    castlingLayout = kOrthodoxLayout;
}

// Resets entry 0 alone; MakeMove and MakeNullMove write the later per-ply entries as they reach
// them, and storedPlies = 0 marks the old moves as not recorded.
void StartHistory(Worker& w) {
    w.hist.storedPlies = 0;
    w.hist.ply = 0;
    w.hist.castlingRights[0] = 0;
    w.hist.enPassantSquare[0] = 1;
    w.hist.hashKeys[0] = HashKey{};
    w.hist.lastIrreversiblePly[0] = 0;
    w.hist.reversibleBeforeStart = 0;
    w.hist.lastMoveTo = 0;
}

void ClearBoard(Worker& w) {
    // Every cell starts as a guard and the 64 playing cells are then opened, leaving a border on
    // all sides that a step off the board lands on.
    for (auto& cell : w.pos.board) cell = kOffBoard;
    for (int r = 2; r <= 9; ++r)
        for (int c = 1; c <= 8; ++c) w.pos.board[16 * r + c] = 0;
    w.pos.sideToMove = kWhite;
    w.pos.pieceCount[0] = w.pos.pieceCount[1] = 0;
    w.pos.occupied[0] = w.pos.occupied[1] = 0;
    memset(w.pos.kinds, 0, sizeof w.pos.kinds);
    for (int s = 33; s <= 152; ++s) w.pos.pieceIndex[s] = 0;
    w.pos.kingSquare[0] = w.pos.kingSquare[1] = 0;
    // Sets the key of ply 0 to zero, the base into which PlacePiece folds each piece.
    StartHistory(w);
    w.pos.material[0] = w.pos.material[1] = 0;
    ComputeTableSums(w);
}

// The square must be empty: nothing here removes an earlier occupant from the lists, bit boards,
// material or key.
void PlacePiece(Worker& w, PieceCode code, Square square) {
    const int c = code & 1;
    const uint8_t n = w.pos.pieceCount[c];
    if (n >= kListSize) return;  // the lists hold 16 pieces; callers refuse a seventeenth
    w.pos.board[square] = code;
    w.pos.pieceIndex[square] = n;
    w.pos.pieceList[c][n] = {square, code};
    w.pos.pieceCount[c] = static_cast<uint8_t>(n + 1);
    w.pos.occupied[c] |= SquareBit(square);
    w.pos.kinds[c][KindIndex(code)] |= SquareBit(square);
    if (code & kKing) w.pos.kingSquare[c] = square;
    // The mask drops the off-board bit and keeps the index below 128.
    w.pos.material[c] += w.evalState.pieceValue[code & 127];
    RescaleBonusTables(w);
    // The key changed is that of the current ply, so pieces are placed after StartHistory and
    // before any move.
    if (KeyTable* t = GetHashTable(code)) XorKey(w.hist.hashKeys[w.hist.ply], (*t)[c][square]);
}

// Needs a cleared board, because PlacePiece silently drops a piece once a list holds 16. White
// goes in first, and each side's officers take slots 0 to 7 and its pawns 8 to 15. Castling rights
// are not set here.
void SetInitialPosition(Worker& w) {
    static const PieceCode officers[8] = {kKnight, kKnight, kBishop, kBishop,
                                          kRook,   kRook,   kQueen,  kKing};
    static const int files[8] = {2, 7, 3, 6, 1, 8, 4, 5};
    for (int colour = 1; colour >= 0; --colour) {
        const int backRank = colour ? 1 : 8;
        const int pawnRank = colour ? 2 : 7;
        for (int i = 0; i < 8; ++i)
            PlacePiece(w, static_cast<PieceCode>(officers[i] | colour),
                       MakeSquare(files[i], backRank));
        for (int f = 1; f <= 8; ++f)
            PlacePiece(w, static_cast<PieceCode>(kPawn | colour), MakeSquare(f, pawnRank));
    }
}

// The ply must hold no rights beforehand: keys are folded in by XOR, so a second call would take
// them out again while the rights stayed at 15.
void GrantAllCastlingRights(Worker& w) {
    w.hist.castlingRights[w.hist.ply] = 15;
    for (const Castling& c : castlingLayout.castlings)
        XorKey(w.hist.hashKeys[w.hist.ply], keys.castlingHashTable[c.colour][c.wing]);
}

void InitPieceLetters() {
    for (auto& l : pieceLetter) l = '#';
    const char* white = "PNBRQK";
    const char* black = "pnbrqk";
    // Shifting kPawn walks the type bits 2, 4, 8, 16, 32, 64; with the colour bit, 65 gives 'K'
    // and 64 gives 'k'.
    for (int i = 0; i < 6; ++i) {
        pieceLetter[(kPawn << i) | 1] = static_cast<uint8_t>(white[i]);
        pieceLetter[kPawn << i] = static_cast<uint8_t>(black[i]);
    }
}

namespace {
inline bool OnBoard(int t) {
    return t >= 0 && t < kSquares && IsPlayingSquare(t);
}

// Fills the rays of every playing square, nearest square first, for four directions.
template <int N>
void FillRays(Square (&rays)[kSquares][4][N], const int16_t* offsets) {
    // Zeroing first supplies the 0 that ends each ray. A ray has at most 7 squares, fewer than
    // either row size, so a closing 0 remains.
    for (auto& a : rays)
        for (auto& b : a)
            for (auto& v : b) v = 0;
    for (int s = 0; s < kSquares; ++s) {
        if (!IsPlayingSquare(s)) continue;
        for (int d = 0; d < 4; ++d) {
            int n = 0;
            // From a1 (33) with step 17 the ray is 50, 67 and so on to h8 (152); 169 fails the
            // test. Sideways, h1 (40) plus 1 is 41, whose column 9 is no file, so a ray cannot
            // wrap to the next rank.
            for (int t = s + offsets[d]; OnBoard(t); t += offsets[d])
                rays[s][d][n++] = static_cast<Square>(t);
        }
    }
}

// The bits of a 0-ended list of squares.
template <int N>
uint64_t ListBits(const Square (&list)[N]) {
    uint64_t bits = 0;
    for (int i = 0; i < N && list[i] != 0; ++i) bits |= SquareBit(list[i]);
    return bits;
}

// The 64-bit boards of the lists, bit by bit.
void FillLineBoards(Geometry& g) {
    // Reads the square lists of the same Geometry, so those must be complete first.
    LineBoards& l = g.bits;
    for (int b = 0; b < 64; ++b) {
        const Square s = BitSquare(b);
        l.square[b] = s;
        // Directions 0 to 3 are the diagonals and 4 to 7 the straight lines, the numbering that
        // ray, length, rising and direction share.
        for (int d = 0; d < 8; ++d) {
            const Square* ray = d < 4 ? g.diagonalRays[s][d] : g.straightRays[s][d - 4];
            const int n = d < 4 ? 13 : 14;
            l.ray[b][d] = 0;
            l.length[b][d] = 0;
            for (int i = 0; i < n && ray[i] != 0; ++i) {
                l.ray[b][d] |= SquareBit(ray[i]);
                ++l.length[b][d];
            }
        }
        l.knightSteps[b] = ListBits(g.knightSteps[s]);
        for (int c = 0; c < 2; ++c) {
            // A pawn's two captures are kept in place: either may be 0.
            l.pawnCaptures[c][b] = 0;
            for (Square t : g.pawnCaptureTable[c][s])
                if (t != 0) l.pawnCaptures[c][b] |= SquareBit(t);
        }
        l.kingSteps[b] = 0;
        for (int i = 0; i < 8; ++i) {
            const int t = s + kingOffsets[i];
            // An off-board step keeps its slot as 0, so index i still means kingOffsets[i].
            l.kingStep[b][i] = OnBoard(t) ? SquareBit(static_cast<Square>(t)) : 0;
            l.kingSteps[b] |= l.kingStep[b][i];
        }
        l.diagonalLines[b] = l.ray[b][0] | l.ray[b][1] | l.ray[b][2] | l.ray[b][3];
        l.straightLines[b] = l.ray[b][4] | l.ray[b][5] | l.ray[b][6] | l.ray[b][7];
    }
    // A positive offset also raises the bit number: 15 on the board is 7 in bit order, and 16 is
    // 8.
    for (int d = 0; d < 8; ++d)
        l.rising[d] = (d < 4 ? diagonalOffsets[d] : straightOffsets[d - 4]) > 0;
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            // At most one ray from a reaches b, so the search order does not matter. From a1 (bit
            // 0) to h8 (bit 63) the answer is 0, the direction of offset 17; a square paired with
            // itself stays -1.
            l.direction[a][b] = -1;
            for (int d = 0; d < 8; ++d)
                if ((l.ray[a][d] >> b) & 1) l.direction[a][b] = static_cast<int8_t>(d);
            // A king closes one rank and one file in a single diagonal step, so the larger
            // difference counts: bits 0 and 58 differ by 7 ranks and 2 files, giving 7.
            const int dr = abs(a / 8 - b / 8), df = abs(a % 8 - b % 8);
            l.distance[a][b] = static_cast<uint8_t>(dr > df ? dr : df);
        }
}
}  // namespace

// Each list is cleared before it is filled, which makes a repeated call harmless to the result.
// The bit boards come last because they are derived from the lists.
void InitMoveTables() {
    Geometry& g = geo;
    for (auto& a : g.knightSteps)
        for (auto& v : a) v = 0;
    for (int s = 0; s < kSquares; ++s) {
        if (!IsPlayingSquare(s)) continue;
        int n = 0;
        // Steps are packed to the front. A central square has all eight, leaving no closing 0, so
        // a reader must also stop at the array's end, as ListBits does.
        for (int16_t o : knightOffsets)
            if (OnBoard(s + o)) g.knightSteps[s][n++] = static_cast<Square>(s + o);
    }
    FillRays(g.diagonalRays, diagonalOffsets);
    FillRays(g.straightRays, straightOffsets);
    for (auto& a : g.pawnPushTable)
        for (auto& v : a) v = {0, 0};
    for (int s = 0; s < kSquares; ++s) {
        if (!IsPlayingSquare(s)) continue;
        // The single step is stored without a board test: from the last rank it names a guard
        // cell, not 0.
        g.pawnPushTable[1][s].single = static_cast<Square>(s + 16);
        // From e2 (53) the double step is 85, e4; from any other rank it is 0, meaning none.
        g.pawnPushTable[1][s].doubleStep = RankOf(s) == 2 ? static_cast<Square>(s + 32) : 0;
        g.pawnPushTable[0][s].single = static_cast<Square>(s - 16);
        g.pawnPushTable[0][s].doubleStep = RankOf(s) == 7 ? static_cast<Square>(s - 32) : 0;
    }
    for (auto& a : g.pawnCaptureTable)
        for (auto& b : a)
            for (auto& v : b) v = 0;
    for (int s = 0; s < kSquares; ++s) {
        if (!IsPlayingSquare(s)) continue;
        for (int colour = 0; colour < 2; ++colour) {
            if (colour == 1 && RankOf(s) == 8) continue;
            if (colour == 0 && RankOf(s) == 1) continue;
            for (int i = 0; i < 2; ++i) {
                const int t = s + pawnCaptureOffsets[colour][i];
                // The slot fixes the side of the capture. A white pawn on a2 (49) gets 66 in slot
                // 0 and 0 in slot 1, since 64 lies in column 0; on the h-file it is slot 0 that is
                // empty.
                g.pawnCaptureTable[colour][s][i] = OnBoard(t) ? static_cast<Square>(t) : 0;
            }
        }
    }
    FillLineBoards(g);
}

namespace {
// The geometry is ready from program start, before any set-up asks for it.
struct GeometryInit {
    // Reads only constants that are initialised before constructors run. A static object in
    // another source file has no guaranteed order against this one.
    GeometryInit() { InitMoveTables(); }
} geometryInit;
}  // namespace

namespace {

// The lowest type bit (KindIndex) selects the table, as GetHashTable and GetEvalTable do; a code
// without a type bit goes through them for their error line.
EvalTable EvalTables::*const evalTableByKind[7] = {nullptr,
                                                   &EvalTables::pawnTable,
                                                   &EvalTables::knightTable,
                                                   &EvalTables::bishopTable,
                                                   &EvalTables::rookTable,
                                                   &EvalTables::queenTable,
                                                   &EvalTables::kingTable};

// A kind with value and key tables (1 to 6): its rows are read directly.
inline bool HasTables(int kind) {
    // One comparison covers both ends: kind 0 wraps to a huge unsigned value and kind 7 gives 6,
    // and both fail.
    return static_cast<unsigned>(kind - 1) < 6u;
}

// XOR is its own inverse, so the same call puts a piece into the key or takes it out. A code
// without a table leaves the key as it was.
inline void XorPieceKey(HashKey& k, PieceCode code, int colour, Square s) {
    const int kind = KindIndex(code);
    if (HasTables(kind)) {
        XorKey(k, (*keyTableByKind[kind])[colour][s]);
    } else if (KeyTable* t = GetHashTable(code)) {
        XorKey(k, (*t)[colour][s]);
    }
}

inline int TableEntry(Worker& w, PieceCode code, int colour, Square s) {
    const int kind = KindIndex(code);
    if (HasTables(kind)) return (w.evalTables.*evalTableByKind[kind])[colour][s];
    EvalTable* t = GetEvalTable(w, code);
    return t ? (*t)[colour][s] : 0;
}

inline void AddTableSum(Worker& w, int colour, int delta) {
    // Adding modulo 65536 lets a make and its unmake cancel exactly even if the sum leaves the
    // 16-bit range between them: 32767 + 1 becomes -32768, and adding -1 gives 32767 again.
    w.pos.tableSum[colour] = static_cast<int16_t>(static_cast<uint16_t>(w.pos.tableSum[colour]) +
                                                  static_cast<uint16_t>(delta));
}

// Removes the piece on square from colour's list: the last entry fills its slot.
inline void RemoveFromList(Worker& w, int colour, Square square) {
    // With five pieces, removing slot 2 moves entry 4 into slot 2 and leaves a count of 4.
    // Unmaking appends the piece at the end instead, so slot numbers must not be remembered across
    // a make and unmake. The board cell and the removed square's pieceIndex are left to the
    // caller.
    const uint8_t last = static_cast<uint8_t>(w.pos.pieceCount[colour] - 1);
    w.pos.pieceCount[colour] = last;
    const uint8_t slot = w.pos.pieceIndex[square];
    // The type is read from the list, so this must come before the slot is overwritten.
    w.pos.kinds[colour][KindIndex(w.pos.pieceList[colour][slot].code)] &= ~SquareBit(square);
    w.pos.pieceList[colour][slot] = w.pos.pieceList[colour][last];
    // If the removed piece was itself the last entry, this just rewrites its own index.
    w.pos.pieceIndex[w.pos.pieceList[colour][slot].square] = slot;
    w.pos.occupied[colour] &= ~SquareBit(square);
}

inline void AppendToList(Worker& w, int colour, Square square, PieceCode code) {
    // There is no size test: the callers put back a piece that MakeMove took off, so a slot is
    // free. The board cell is the caller's to fill.
    const uint8_t n = w.pos.pieceCount[colour];
    w.pos.pieceList[colour][n] = {square, code};
    w.pos.pieceIndex[square] = n;
    w.pos.pieceCount[colour] = static_cast<uint8_t>(n + 1);
    w.pos.occupied[colour] |= SquareBit(square);
    w.pos.kinds[colour][KindIndex(code)] |= SquareBit(square);
}

// Carries a castling's king and rook to their squares: both are lifted before either is put
// down, since in Fischer random chess each may land where the other stood (or where it stands).
inline void PlaceCastlingPieces(Worker& w, int colour, Square kingFrom, Square kingTo,
                                Square rookFrom, Square rookTo) {
    // Codes and slots are saved before anything is cleared. With the king on f1 (38) and rook on
    // g1 (39), short castling swaps them, and writing one directly would destroy the other.
    const PieceCode king = w.pos.board[kingFrom], rook = w.pos.board[rookFrom];
    const uint8_t kingSlot = w.pos.pieceIndex[kingFrom], rookSlot = w.pos.pieceIndex[rookFrom];
    w.pos.board[kingFrom] = 0;
    w.pos.board[rookFrom] = 0;
    w.pos.pieceIndex[kingFrom] = 0;
    w.pos.pieceIndex[rookFrom] = 0;
    w.pos.board[kingTo] = king;
    w.pos.board[rookTo] = rook;
    w.pos.pieceIndex[kingTo] = kingSlot;
    w.pos.pieceIndex[rookTo] = rookSlot;
    w.pos.pieceList[colour][kingSlot].square = kingTo;
    w.pos.pieceList[colour][rookSlot].square = rookTo;
    // Clearing both old squares before setting both new ones gives the right result when they
    // overlap.
    w.pos.occupied[colour] &= ~(SquareBit(kingFrom) | SquareBit(rookFrom));
    w.pos.occupied[colour] |= SquareBit(kingTo) | SquareBit(rookTo);
    // A piece that stays where it is toggles nothing, as its two bits cancel.
    w.pos.kinds[colour][KindIndex(king)] ^= SquareBit(kingFrom) ^ SquareBit(kingTo);
    w.pos.kinds[colour][KindIndex(rook)] ^= SquareBit(rookFrom) ^ SquareBit(rookTo);
}

}  // namespace

// The move must be legal for the side to move. The mover's sums and key are settled first, then a
// captured piece leaves its list, and only then does the mover take the square.
void MakeMove(Worker& w, const Move& m) {
    const int s = w.pos.sideToMove;
    const int o = 1 - s;
    const int p = w.hist.ply;
    const int n = p + 1;
    const PieceCode piece = w.pos.board[m.from];
    HashKey& key = w.hist.hashKeys[n];
    const EvalTables& et = w.evalTables;

    w.hist.lastMoveTo = m.to;
    // Repeating the move already stored at this ply leaves later recorded moves counted in
    // storedPlies; a different move cuts the record off after itself.
    if (!(w.hist.storedPlies > p && SameMove(w.hist.moveHistory[p], m))) {
        w.hist.moveContext[p] = CurrentMoveContext(w.pos, w.roles, piece);
        w.hist.moveHistory[p] = m;
        w.hist.storedPlies = static_cast<uint16_t>(n);
    }
    w.hist.ply = static_cast<uint16_t>(n);

    w.hist.castlingRights[n] = w.hist.castlingRights[p];
    // key refers to entry n, so the changes below leave the key of ply p intact for unmaking.
    key = w.hist.hashKeys[p];
    w.hist.lastIrreversiblePly[n] = w.hist.lastIrreversiblePly[p];
    if ((piece & kPawn) || m.captured != 0)
        w.hist.lastIrreversiblePly[n] = static_cast<uint16_t>(n);

    const int kind = KindIndex(piece);
    // Values a promoting piece as a pawn on the target square; the promotion branch below
    // exchanges that entry, and likewise the key.
    AddTableSum(w, s, TableEntry(w, piece, s, m.to) - TableEntry(w, piece, s, m.from));
    XorPieceKey(key, piece, s, m.from);
    XorPieceKey(key, piece, s, m.to);

    uint8_t& rights = w.hist.castlingRights[n];
    // When an orthodox rook on h1 takes one on h8 with all rights standing, the kept masks are 14
    // and 11, so 15 & ~10 = 5 is lost: both short castlings.
    if (rights) {
        // A move from or to a rook's home square ends that rook's right; a king move ends both
        // of its side's rights. Each right lost leaves the key.
        uint8_t lost = static_cast<uint8_t>(
            rights & ~(castlingLayout.rightsKept[m.from] & castlingLayout.rightsKept[m.to]));
        if (piece & kKing) lost = static_cast<uint8_t>(lost | (rights & RightsOf(s)));
        if (lost) {
            rights = static_cast<uint8_t>(rights & ~lost);
            // lost contains just the rights that were held, so each XOR removes a key that is
            // really present.
            for (const Castling& c : castlingLayout.castlings)
                if (lost & c.right) XorKey(key, keys.castlingHashTable[c.colour][c.wing]);
        }
    }
    if (piece & kKing) w.pos.kingSquare[s] = m.to;

    if (m.kind & EnPassant) {
        // The captured pawn stands one step further along its own direction than the target: when
        // White takes on d6 (116), Black's single push from there gives d5 (100).
        const Square c = geo.pawnPushTable[o][m.to].single;
        w.pos.material[o] -= w.evalState.pieceValue[w.pos.board[c] & 127];
        RemoveFromList(w, o, c);
        // The mover does not land here, so the cell and its index have to be cleared explicitly.
        w.pos.board[c] = 0;
        w.pos.pieceIndex[c] = 0;
        XorKey(key, keys.pawnHashTable[o][c]);
        AddTableSum(w, o, -et.pawnTable[o][c]);
    } else if (m.kind & Capture) {
        const PieceCode x = w.pos.board[m.to];
        w.pos.material[o] -= w.evalState.pieceValue[x & 127];
        // Must precede the mover's arrival, which overwrites pieceIndex[m.to], the index used to
        // find the captured entry.
        RemoveFromList(w, o, m.to);
        // Only a hand-made position with the side not to move in check lets a king be taken.
        // That side then has no king, as in a set-up without one; its old square must not
        // lead check detection and king moves to the piece now standing there.
        if (x & kKing) w.pos.kingSquare[o] = 0;
        // The extra 1 is given back by the capture branch of UnmakeMove; the two must stay equal.
        AddTableSum(w, o, -(TableEntry(w, x, o, m.to) + 1));
        XorPieceKey(key, x, o, m.to);
    }

    if (m.kind & (CastleShort | CastleLong)) {
        const Castling& c = CastlingOf(s, (m.kind & CastleShort) != 0);
        const Square rookFrom = c.rookFrom, rookTo = c.rookTo;
        PlaceCastlingPieces(w, s, m.from, m.to, rookFrom, rookTo);
        // UnmakeMove subtracts CastlingAward for the same wing, so the table sum returns to its
        // old value only if both calls yield the same number.
        AddTableSum(w, s,
                    TakeCastlingAward(w, (m.kind & CastleShort) != 0) - et.rookTable[s][rookFrom] +
                        et.rookTable[s][rookTo]);
        // If the rook does not move, the two XORs cancel and the key keeps it in place.
        XorKey(key, keys.rookHashTable[s][rookTo]);
        XorKey(key, keys.rookHashTable[s][rookFrom]);
    } else {
        // The piece changes type while still on its starting square, so the code below moves it
        // like any other.
        if (m.kind & Promotion) {
            w.pos.material[s] -= w.evalState.pieceValue[piece & 127];
            w.pos.board[m.from] = m.promotion;
            w.pos.material[s] += w.evalState.pieceValue[m.promotion & 127];
            w.pos.pieceList[s][w.pos.pieceIndex[m.from]].code = m.promotion;
            // The new piece takes the pawn's place; the move below carries it to its square.
            w.pos.kinds[s][KindIndex(kPawn)] ^= SquareBit(m.from);
            w.pos.kinds[s][KindIndex(m.promotion)] ^= SquareBit(m.from);
            // The sum and key already hold a pawn on m.to from the steps above, so it is the
            // pawn's entry for that square that is exchanged.
            AddTableSum(w, s, TableEntry(w, m.promotion, s, m.to) - et.pawnTable[s][m.to]);
            XorPieceKey(key, m.promotion, s, m.to);
            XorKey(key, keys.pawnHashTable[s][m.to]);
        }

        w.pos.board[m.to] = w.pos.board[m.from];
        w.pos.board[m.from] = 0;
        // Toggling works because the start bit is set and the target bit clear: a captured piece
        // is in the other colour's board.
        w.pos.occupied[s] ^= SquareBit(m.from) | SquareBit(m.to);
        w.pos.kinds[s][(m.kind & Promotion) ? KindIndex(m.promotion) : kind] ^=
            SquareBit(m.from) | SquareBit(m.to);
        // The slot is looked up through m.from, so that index is cleared last.
        w.pos.pieceList[s][w.pos.pieceIndex[m.from]].square = m.to;
        w.pos.pieceIndex[m.to] = w.pos.pieceIndex[m.from];
        w.pos.pieceIndex[m.from] = 0;
    }

    if (m.kind & DoublePush) {
        // Stores the square passed over, e3 after e2-e4, whether or not an enemy pawn can capture
        // there. The key depends on the file alone.
        w.hist.enPassantSquare[n] = geo.pawnPushTable[s][m.from].single;
        XorKey(key, keys.enPassantHashTable[FileOf(m.from)]);
    } else {
        w.hist.enPassantSquare[n] = 1;
    }
    // The test matters because FileOf(1) is 1: without it, the value for none would toggle the
    // a-file's key.
    if (w.hist.enPassantSquare[p] != 1)
        XorKey(key, keys.enPassantHashTable[FileOf(w.hist.enPassantSquare[p])]);
    XorKey(key, keys.movedHash);
    // Each position made starts loading its table slots for the probe that follows.
    PrefetchTransTable(w.tt, key);
    // Changed last, since CurrentMoveContext above reads the side that is moving.
    w.pos.sideToMove = static_cast<uint8_t>(o);
}

// No piece, list, material or sum changes, which is why UnmakeNullMove can undo it with the ply
// and the side to move.
void MakeNullMove(Worker& w) {
    const int p = w.hist.ply;
    const int n = p + 1;
    w.hist.lastMoveTo = 0;
    w.hist.moveHistory[p] = Move{};
    w.hist.storedPlies = static_cast<uint16_t>(n);
    w.hist.ply = static_cast<uint16_t>(n);
    w.hist.castlingRights[n] = w.hist.castlingRights[p];
    w.hist.lastIrreversiblePly[n] = static_cast<uint16_t>(n);
    HashKey& key = w.hist.hashKeys[n];
    key = w.hist.hashKeys[p];
    if (w.hist.enPassantSquare[p] != 1)
        XorKey(key, keys.enPassantHashTable[FileOf(w.hist.enPassantSquare[p])]);
    w.hist.enPassantSquare[n] = 1;
    XorKey(key, keys.movedHash);
    // Each position made starts loading its table slots for the probe that follows.
    PrefetchTransTable(w.tt, key);
    w.pos.sideToMove = static_cast<uint8_t>(1 - w.pos.sideToMove);
}

// Pairs with MakeNullMove and needs a ply of at least 1. The earlier entry still holds its key,
// rights and en passant square, so lowering the ply brings them back.
void UnmakeNullMove(Worker& w) {
    const int p = w.hist.ply - 1;
    w.hist.ply = static_cast<uint16_t>(p);
    w.hist.lastMoveTo = p > 0 ? w.hist.moveHistory[p - 1].to : 0;
    w.pos.sideToMove = static_cast<uint8_t>(1 - w.pos.sideToMove);
}

// Needs a ply of at least 1 whose last move was not a null move. Rights, key and en passant square
// return with the ply; the position is reversed by hand. storedPlies stays, so the move remains on
// record.
void UnmakeMove(Worker& w) {
    const int p = w.hist.ply - 1;
    const Move m = w.hist.moveHistory[p];
    const int s = 1 - w.pos.sideToMove;
    const int o = 1 - s;
    const EvalTables& et = w.evalTables;

    w.hist.ply = static_cast<uint16_t>(p);
    w.hist.lastMoveTo = p > 0 ? w.hist.moveHistory[p - 1].to : 0;
    w.pos.sideToMove = static_cast<uint8_t>(s);

    PieceCode q;
    if (m.kind & (CastleShort | CastleLong)) {
        const bool isShort = (m.kind & CastleShort) != 0;
        const Castling& c = CastlingOf(s, isShort);
        const Square rookHome = c.rookFrom, rookNow = c.rookTo;
        // The same routine as in MakeMove with start and destination exchanged, so overlapping
        // squares are handled alike.
        PlaceCastlingPieces(w, s, m.to, m.from, rookNow, rookHome);
        q = w.pos.board[m.from];
        w.pos.kingSquare[s] = m.from;
        AddTableSum(
            w, s, et.rookTable[s][rookHome] - et.rookTable[s][rookNow] - CastlingAward(w, isShort));
    } else {
        // The mover goes back before a captured piece returns, because both use pieceIndex[m.to]
        // and the mover's slot must be read first.
        const uint8_t i = w.pos.pieceIndex[m.to];
        w.pos.pieceIndex[m.from] = i;
        w.pos.pieceList[s][i].square = m.from;
        w.pos.pieceIndex[m.to] = 0;
        w.pos.board[m.from] = w.pos.board[m.to];
        w.pos.board[m.to] = 0;
        w.pos.occupied[s] ^= SquareBit(m.from) | SquareBit(m.to);
        // After a promotion this is still the promoted piece; its bit is moved back first and then
        // exchanged for a pawn's.
        q = w.pos.board[m.from];
        w.pos.kinds[s][KindIndex(q)] ^= SquareBit(m.from) | SquareBit(m.to);
        if (q & kKing) w.pos.kingSquare[s] = m.from;

        if (m.kind & Promotion) {
            const PieceCode pawn = static_cast<PieceCode>(s | kPawn);
            w.pos.material[s] += w.evalState.pieceValue[pawn] - w.evalState.pieceValue[q & 127];
            w.pos.board[m.from] = pawn;
            w.pos.kinds[s][KindIndex(q)] ^= SquareBit(m.from);
            w.pos.kinds[s][KindIndex(pawn)] ^= SquareBit(m.from);
            w.pos.pieceList[s][i].code = pawn;
            // Exchanges the types on m.to, and setting q to the pawn lets the last line carry the
            // pawn's value from m.to to m.from.
            AddTableSum(w, s, et.pawnTable[s][m.to] - TableEntry(w, q, s, m.to));
            q = pawn;
        }
    }

    if (m.kind & EnPassant) {
        const Square c = geo.pawnPushTable[o][m.to].single;
        w.pos.material[o] += w.evalState.pieceValue[m.captured & 127];
        // The code comes from the move record, since the board no longer holds the captured piece.
        AppendToList(w, o, c, m.captured);
        w.pos.board[c] = m.captured;
        AddTableSum(w, o, et.pawnTable[o][c]);
    } else if (m.kind & Capture) {
        w.pos.material[o] += w.evalState.pieceValue[m.captured & 127];
        AppendToList(w, o, m.to, m.captured);
        w.pos.board[m.to] = m.captured;
        if (m.captured & kKing) w.pos.kingSquare[o] = m.to;
        // Mirrors the capture in MakeMove, including the extra 1 that en passant does not have.
        AddTableSum(w, o, TableEntry(w, m.captured, o, m.to) + 1);
    }

    AddTableSum(w, s, TableEntry(w, q, s, m.from) - TableEntry(w, q, s, m.to));
}

// Returns the first mismatch found. Formatted messages share one static buffer, so a later call
// may overwrite the text and concurrent calls would share it. The table sums are not compared.
const char* PositionProblem(Worker& w) {
    static char problem[160];
    int32_t material[2] = {0, 0};
    int seen = 0;
    for (int c = 0; c < 2; ++c) {
        // Checked first so that the loop stays inside the list.
        if (w.pos.pieceCount[c] > kListSize) return "piece count above 16";
        for (int i = 0; i < w.pos.pieceCount[c]; ++i) {
            const PieceEntry& p = w.pos.pieceList[c][i];
            // The square is tested before it is used as an index into board and pieceIndex.
            if (!IsPlayingSquare(p.square) || w.pos.board[p.square] != p.code ||
                (p.code & 1) != c) {
                snprintf(problem, sizeof problem, "list entry %d/%d does not match the board", c,
                         i);
                return problem;
            }
            if (w.pos.pieceIndex[p.square] != i) {
                snprintf(problem, sizeof problem, "pieceIndex of square %d is not %d", p.square, i);
                return problem;
            }
            if ((p.code & kKing) && w.pos.kingSquare[c] != p.square)
                return "king square does not match";
            material[c] += w.evalState.pieceValue[p.code & 127];
            ++seen;
        }
    }
    int occupied = 0;
    for (int s = 0; s < kBoardCells; ++s) {
        if (IsPlayingSquare(s))
            occupied += w.pos.board[s] != 0;
        else if (w.pos.board[s] != kOffBoard)
            return "guard cell changed";
    }
    // The checks above give each list entry its own matching cell, so equal totals mean that the
    // board has no piece missing from the lists.
    if (occupied != seen) return "board holds pieces that are not in the lists";
    for (int c = 0; c < 2; ++c) {
        uint64_t bits = 0;
        for (int i = 0; i < w.pos.pieceCount[c]; ++i)
            bits |= SquareBit(w.pos.pieceList[c][i].square);
        if (bits != w.pos.occupied[c]) return "occupied squares do not match the lists";
        uint64_t kinds[8] = {};
        for (int i = 0; i < w.pos.pieceCount[c]; ++i)
            kinds[KindIndex(w.pos.pieceList[c][i].code)] |= SquareBit(w.pos.pieceList[c][i].square);
        // All eight boards are compared, so a stray bit under index 0 or 7, which belong to no
        // piece type, is reported too.
        if (memcmp(kinds, w.pos.kinds[c], sizeof kinds) != 0)
            return "type boards do not match the lists";
    }
    if (material[0] != w.pos.material[0] || material[1] != w.pos.material[1])
        return "material differs";
    // Catches an incremental update that left out a key or applied it twice.
    const HashKey k = ComputeKeyFromScratch(w, w.hist.ply);
    if (!SameKey(k, w.hist.hashKeys[w.hist.ply]))
        return "key differs from the key computed from scratch";
    return "";
}
