// The position: board, piece lists, game history, geometry tables, hash keys, castling, make
// and unmake. The position and history a search changes are its worker's (worker/worker.h).
#pragma once
#include <cstdint>

struct Worker;

// A board index 16 * row + column; a1 = 33, h8 = 152; 0 names no square.
using Square = uint16_t;
// Colour bit 1 (white) plus one type bit; 0 empty, 128 off the board.
using PieceCode = uint8_t;

enum : uint8_t { kBlack = 0, kWhite = 1 };
enum : uint8_t {
    kPawn = 2,
    kKnight = 4,
    kBishop = 8,
    kRook = 16,
    kQueen = 32,
    kKing = 64,
    kOffBoard = 128
};
// The white pawn's code: its value is the unit of the evaluation's scales.
constexpr PieceCode kWhitePawn = kPawn | 1;
// MoveKind flags.
enum : uint8_t {
    DoublePush = 1,
    CastleShort = 2,
    CastleLong = 4,
    EnPassant = 8,
    Capture = 16,
    Promotion = 32
};

struct Move {
    Square from = 0;
    Square to = 0;
    PieceCode captured = 0;
    PieceCode promotion = 0;
    uint8_t kind = 0;
};
inline bool SameMove(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.captured == b.captured &&
           a.promotion == b.promotion && a.kind == b.kind;
}

// Two 32-bit words combined by XOR; the low bits of indexWord choose a table slot.
struct HashKey {
    uint32_t indexWord = 0;
    uint32_t lockWord = 0;
};
inline void XorKey(HashKey& k, const HashKey& x) {
    k.indexWord ^= x.indexWord;
    k.lockWord ^= x.lockWord;
}
inline bool SameKey(const HashKey& a, const HashKey& b) {
    return a.indexWord == b.indexWord && a.lockWord == b.lockWord;
}

constexpr int kBoardCells = 192;
constexpr int kSquares = 153;  // indexes 0..152 cover every playing square
constexpr int kListSize = 16;  // piece-list entries per colour
// The game may reach kMaxGamePly plies; the search needs room beyond that for its own lines.
constexpr int kMaxGamePly = 4000;   // 2,000 moves
constexpr int kMaxSearchPly = 128;  // deepest line below a root, quiescence included
constexpr int kHistorySize = kMaxGamePly + kMaxSearchPly + 8;
constexpr int kMoveTextSize = 10;  // up to 9 characters and the terminator

constexpr int FileOf(Square s) {
    return s & 15;
}
constexpr int RankOf(Square s) {
    return s / 16 - 1;
}
constexpr Square MakeSquare(int file, int rank) {
    return static_cast<Square>(file + 16 * (rank + 1));
}
// Two small lookup tables, read on every move made and every attack test: the bit of each board
// index (below) and the type index of each piece code.
struct BoardIndexTables {
    uint8_t bit[kSquares];
    uint8_t kind[256];
    constexpr BoardIndexTables() : bit(), kind() {
        // Indexes off the playing area get some bit below 64, so that a shift stays defined.
        for (int s = 0; s < kSquares; ++s)
            bit[s] = static_cast<uint8_t>((((s >> 4) << 3) + (s & 15) - 17) & 63);
        for (int c = 0; c < 256; ++c) {
            int k = 0;
            while (k < 7 && !(((c & 0xFE) | 128) & (1 << k))) ++k;
            kind[c] = static_cast<uint8_t>(k);
        }
    }
};
inline constexpr BoardIndexTables boardIndex{};
// The bit of a playing square in a 64-bit board: 8 * (rank - 1) + (file - 1), so a1 = 0, h1 = 7,
// h8 = 63, and a step up the 16-wide board by k cells is a step up the bit order.
inline int BitIndex(Square s) {
    return boardIndex.bit[s];
}
// The number of set bits, without the popcount instruction that the baseline x86-64 lacks (the
// compiler's builtin would call a slower library routine there).
inline int CountBits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}
inline uint64_t SquareBit(Square s) {
    return uint64_t{1} << BitIndex(s);
}
// 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6 king: the place of the code's type bit; 7 for
// a code without one.
inline int KindIndex(PieceCode code) {
    return boardIndex.kind[code];
}
inline bool IsPlayingSquare(int s) {
    return s >= 0 && s < kSquares && (s & 15) >= 1 && (s & 15) <= 8 && s / 16 >= 2 && s / 16 <= 9;
}

constexpr PieceCode PieceOf(int type, int colour) {
    return static_cast<PieceCode>(type | colour);
}
// The bit of a playing square, usable in constant tables (BitIndex reads a lookup table).
constexpr uint64_t SquareBitOf(Square s) {
    return uint64_t{1} << (8 * (RankOf(s) - 1) + FileOf(s) - 1);
}

// One castling: its right (the bit in GameHistory::castlingRights) and its letter in a FEN, the
// colour and wing that choose its key, the move kind, the king's and rook's codes and squares, the
// squares between them and their destinations that must be empty, and the squares the king
// crosses and lands on, which must not be attacked (the king's own square must not be either: the
// side must not be in check). In Fischer random chess the king and the rook may start on other
// files; they still end where they do in orthodox chess, and a rook on the b-file may shield the
// king's destination from a rook or queen on the a-file (uncovered names that square, else 0).
struct Castling {
    uint8_t right;
    char letter;
    uint8_t colour;
    uint8_t wing;  // 0 short, 1 long: the key's column in castlingHashTable
    uint8_t kind;  // CastleShort or CastleLong
    PieceCode king, rook;
    Square kingFrom, kingTo, rookFrom, rookTo;
    uint64_t mustBeEmpty;
    uint8_t safeCount;
    Square mustBeSafe[7];
    Square uncovered;
};
// The castling of the colour on the wing with the king and the rook starting on the given files
// (1 to 8; the rook beyond the king toward its wing): the king goes to the g- or c-file, the rook
// to the square beside it toward the centre. With the king on e and the rook in the corner this is
// orthodox castling: the king two files toward the rook, the rook to the square the king crossed.
constexpr Castling MakeCastling(int colour, bool isShort, int kingFile = 5, int rookFile = 0) {
    const int rank = colour == kWhite ? 1 : 8;
    const int index = (colour == kWhite ? 0 : 2) + (isShort ? 0 : 1);
    if (rookFile == 0) rookFile = isShort ? 8 : 1;
    const int kingToFile = isShort ? 7 : 3, rookToFile = isShort ? 6 : 4;
    Castling c{};
    c.right = static_cast<uint8_t>(1 << index);
    c.letter = "KQkq"[index];
    c.colour = static_cast<uint8_t>(colour);
    c.wing = isShort ? 0 : 1;
    c.kind = isShort ? CastleShort : CastleLong;
    c.king = PieceOf(kKing, colour);
    c.rook = PieceOf(kRook, colour);
    c.kingFrom = MakeSquare(kingFile, rank);
    c.kingTo = MakeSquare(kingToFile, rank);
    c.rookFrom = MakeSquare(rookFile, rank);
    c.rookTo = MakeSquare(rookToFile, rank);
    const auto span = [rank](int a, int b) {
        uint64_t bits = 0;
        for (int f = a < b ? a : b; f <= (a < b ? b : a); ++f)
            bits |= SquareBitOf(MakeSquare(f, rank));
        return bits;
    };
    c.mustBeEmpty = (span(kingFile, kingToFile) | span(rookFile, rookToFile)) &
                    ~(SquareBitOf(c.kingFrom) | SquareBitOf(c.rookFrom));
    // The squares the king crosses, nearest first, and the one it lands on.
    const int step = kingToFile > kingFile ? 1 : -1;
    if (kingFile != kingToFile)
        for (int f = kingFile + step;; f += step) {
            c.mustBeSafe[c.safeCount++] = MakeSquare(f, rank);
            if (f == kingToFile) break;
        }
    c.uncovered = !isShort && rookFile == 2 ? MakeSquare(1, rank) : 0;
    return c;
}
// Where the castlings of a game start: the four castlings in the order of their right bits
// (white short (1), white long (2), black short (4), black long (8)), and the rights a move to or
// from each square leaves standing (all but those of the rook whose home square it is). A set-up
// changes them before a game, never during a search; orthodox chess until one does.
struct CastlingLayout {
    Castling castlings[4];
    uint8_t rightsKept[kSquares];
};
extern CastlingLayout castlingLayout;
// Sets the layout: the king's file and the two rooks' files (long wing first) of each colour.
void SetCastlingLayout(const int kingFile[2], const int rookFile[2][2]);
// The orthodox layout: kings on e, rooks in the corners.
void SetOrthodoxCastling();
inline const Castling& CastlingOf(int colour, bool isShort) {
    return castlingLayout.castlings[(colour == kWhite ? 0 : 2) + (isShort ? 0 : 1)];
}
// Both rights of a colour: what a move of its king gives up.
constexpr uint8_t RightsOf(int colour) {
    return colour == kWhite ? 3 : 12;
}

struct PieceEntry {
    Square square;
    PieceCode code;
};

// The position. Invariant: board[pieceList[c][i].square] == pieceList[c][i].code and
// pieceIndex[that square] == i for i < pieceCount[c]; kingSquare[c] is c's king (0 when none);
// occupied[c] holds the SquareBit of every square of c's pieces and kinds[c][KindIndex(code)]
// those of c's pieces of one type (the generator counts moves and finds attackers with them).
struct Position {
    uint8_t board[kBoardCells];
    uint8_t sideToMove;
    uint8_t pieceCount[2];
    PieceEntry pieceList[2][kListSize];
    uint64_t occupied[2];
    uint64_t kinds[2][8];
    uint8_t pieceIndex[kSquares];
    Square kingSquare[2];
    int32_t material[2];
    int16_t tableSum[2];
};

// Who plays: the colour the engine plays (1 white, 0 black or neither) and force mode (the
// engine plays neither side). The command loop sets them; a recorded move keeps them for its
// text, and the evaluation's castling award depends on the engine's colour.
struct GameRoles {
    uint8_t engineColour = 0;
    int forceMode = 1;
};

// What the text of a recorded move depends on besides the move: the piece moved, the side that
// moved, and the engine's colour and force mode when it was recorded. The text itself is
// written only when it is shown (taking a move back prints it), not for every move made.
struct MoveTextContext {
    PieceCode mover;
    uint8_t side;
    uint8_t engineColour;
    uint8_t forceMode;
};
// The context of a move of the given piece made now, in the current position and roles.
inline MoveTextContext CurrentMoveContext(const Position& pos, const GameRoles& roles,
                                          PieceCode mover) {
    return {mover, pos.sideToMove, roles.engineColour, static_cast<uint8_t>(roles.forceMode != 0)};
}

// Per-ply game history: entry p describes the position after p plies, except moveHistory
// and moveContext whose entry p is the move made in that position.
struct GameHistory {
    uint16_t ply;
    uint16_t storedPlies;
    Square lastMoveTo;
    Move moveHistory[kHistorySize];
    MoveTextContext moveContext[kHistorySize];
    uint8_t
        castlingRights[kHistorySize];  // 1 white short, 2 white long, 4 black short, 8 black long
    HashKey hashKeys[kHistorySize];
    uint16_t enPassantSquare[kHistorySize];  // 1 when none
    uint16_t lastIrreversiblePly[kHistorySize];
    // Plies without a capture or pawn move before ply 0 (a set-up's halfmove clock).
    uint16_t reversibleBeforeStart;
};

// Plies since the last capture or pawn move, for the fifty-move rule, a set-up's clock included.
inline int ReversiblePlies(const GameHistory& hist, int ply) {
    const int last = hist.lastIrreversiblePly[ply];
    return ply - last + (last == 0 ? hist.reversibleBeforeStart : 0);
}

extern uint8_t pieceLetter[256];

// The board index of a bit of a 64-bit board: the inverse of BitIndex.
constexpr Square BitSquare(int bit) {
    return MakeSquare(bit % 8 + 1, bit / 8 + 1);
}

// Precomputed geometry, built once from the step offsets below, in two forms of the same steps
// and lines. By board index: lists of playing squares, nearest first, each ending with 0 (the
// generator walks them to list moves in their order). By bit (BitIndex): 64-bit boards of the
// same squares, for tests of a whole board at a time.
struct PawnPush {
    Square single;
    Square doubleStep;
};
// Direction d of the lines is diagonalOffsets[d] for d < 4 and straightOffsets[d - 4] above.
struct LineBoards {
    uint64_t ray[64][8];       // the squares beyond a square in a direction up to the edge
    uint8_t length[64][8];     // their number
    uint8_t distance[64][64];  // the king steps between two squares
    bool rising[8];            // the direction climbs the bit order: its nearest square is the
                               // lowest bit
    int8_t direction[64][64];  // the direction from the first bit to the second; -1 off a line
    uint64_t kingSteps[64];
    uint64_t kingStep[64][8];  // each king step as a one-bit board, in kingOffsets order; 0 off
                               // the board
    uint64_t diagonalLines[64], straightLines[64];  // the four rays of each kind
    uint64_t knightSteps[64];
    uint64_t pawnCaptures[2][64];  // the squares a pawn of the colour attacks
    Square square[64];             // BitSquare of each bit
};
struct Geometry {
    Square knightSteps[kSquares][8];
    Square diagonalRays[kSquares][4][13];
    Square straightRays[kSquares][4][14];
    PawnPush pawnPushTable[2][kSquares];
    Square pawnCaptureTable[2][kSquares][2];
    LineBoards bits;
};
extern Geometry geo;
extern const int16_t knightOffsets[8];
extern const int16_t diagonalOffsets[4];
extern const int16_t straightOffsets[4];
extern const int16_t pawnCaptureOffsets[2][2];
// The king's steps, straight ones first: the order in which its moves are listed.
extern const int16_t kingOffsets[8];

// ---- Hash keys (keys.cpp) ----

// 48-bit linear congruential generator in 16-bit limbs (low, middle, high).
struct RandomState {
    uint16_t x[3];
    uint16_t a[3];
    uint16_t c;
};
extern RandomState randomState;

using KeyTable = HashKey[2][kSquares];
struct HashKeys {
    KeyTable pawnHashTable, knightHashTable, bishopHashTable, rookHashTable, queenHashTable,
        kingHashTable;
    HashKey enPassantHashTable[9];    // by file 1..8
    HashKey castlingHashTable[2][2];  // [colour][0 king side, 1 queen side]
    HashKey movedHash;
};
extern HashKeys keys;

// Seeds from the calendar clock; SeedRandomWith uses a fixed value for reproducible runs.
void SeedRandom();
void SeedRandomWith(uint32_t t);
// When set, SeedRandom uses this value instead of the clock (tests and tools).
extern bool fixedSeedEnabled;
extern uint32_t fixedSeed;
double DrawRandom();
uint32_t DrawKeyWord();
void InitHashKeys();
// The key table of the piece's type, or nullptr (with an error line) without a type bit.
KeyTable* GetHashTable(PieceCode code);
// The key table of each KindIndex, quietly nullptr for a code without a type (index 7).
extern KeyTable* const keyTableByKind[8];
// The key of the current position computed from scratch (for consistency checks).
HashKey ComputeKeyFromScratch(Worker& w, int movesMade);

// Restarts the game history at ply 0: no moves, no rights, no en passant square, key 0.
void StartHistory(Worker& w);
// Empties the position and restarts the history.
void ClearBoard(Worker& w);
// Adds a piece with one type bit on an empty playing square, keeping lists, material and key.
void PlacePiece(Worker& w, PieceCode code, Square square);
// Places the 32 pieces of the initial position in their fixed list order.
void SetInitialPosition(Worker& w);
// Gives the current ply all four castling rights and folds their keys into its key.
void GrantAllCastlingRights(Worker& w);
// Fills pieceLetter with '#' and the twelve piece letters.
void InitPieceLetters();
// Fills the geometry tables (they are filled at start-up too; filling them again changes nothing).
void InitMoveTables();
// Plays a legal move, updating everything incrementally.
void MakeMove(Worker& w, const Move& m);
// Takes back moveHistory[ply - 1].
void UnmakeMove(Worker& w);
// The side to move passes (the null move of the search's null-move pruning): the other side is
// on move in the same position, with no en passant square and a fresh count of reversible
// plies, so that no repetition reaches across it. The ply's recorded move has from = 0.
void MakeNullMove(Worker& w);
void UnmakeNullMove(Worker& w);

// Checks board against piece lists and pieceIndex, guard cells, king squares, material and the
// key recomputed from scratch. Returns an empty text when consistent, else what is wrong.
const char* PositionProblem(Worker& w);
