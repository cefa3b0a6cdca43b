// New game, edit mode and take-back.
#include <cctype>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {
// Everything a set-up rebuilds before placing pieces, in this order: the table, fresh keys and
// their check, an empty board and history counters, the geometry, the piece letters and values, the
// counters. A position within the same game (UCI's "position") keeps the table and its keys.
void PrepareSetUp(bool freshTable = true) {
    if (freshTable) {
        InitTransTable(mainWorker);
        InitHashKeys();
        CheckHashKeys();
    }
    ClearBoard(mainWorker);
    SetOrthodoxCastling();
    ClearHistoryTable(mainWorker);
    ClearQuietHistory(mainWorker);
    InitMoveTables();
    InitPieceLetters();
    FillPieceValues(mainWorker);
    ResetAllocationCounts(mainWorker);
}
}  // namespace

namespace {
void PlaceInitialPosition() {
    SetInitialPosition(mainWorker);
    GrantAllCastlingRights(mainWorker);
    InitMovePacking();
    RescaleBonusTables(mainWorker);
}
}  // namespace

void SetUpInitialPositionInGame() {
    PrepareSetUp(false);
    PlaceInitialPosition();
}

void NewGame() {
    ShellState& s = shell;
    if (s.builtInSettings)
        ReadSettingsText(kEmbeddedRecommendedSettings, "built-in vexaron.ini");
    else
        LoadSettings(s.settingsFile);
    ReapplySettingOptions();  // what the interface's options set outlasts the file's values
    PrepareSetUp();
    PlaceInitialPosition();
    s.skipEmptyMove = 1;
    mainWorker.roles.forceMode = 0;
    s.maxDepth = 80;
    s.moveCounter = 0;
    timeman.budgetMs = 0;
    // A new game in analysis: "exit" gives back these limits, not the last game's.
    s.depthBeforeAnalysis = s.maxDepth;
    TimeBeginAnalysis(&timeman);
}

void PlacePieceFromText(const char* text) {
    const size_t len = strlen(text);
    auto at = [&](size_t i) { return i < len ? text[i] : '\0'; };
    int colour;
    switch (tolower(static_cast<unsigned char>(at(0)))) {
        case 'w':
            colour = kWhite;
            break;
        case 'b':
            colour = kBlack;
            break;
        default:
            Print("ERROR: Unknown color in piece '%s'\n", text);
            return;
    }
    PieceCode type = kPawn;
    char file, rank;
    if (len == 3) {
        file = at(1);
        rank = at(2);
    } else {
        switch (tolower(static_cast<unsigned char>(at(1)))) {
            case 'b':
                type = kBishop;
                break;
            case 'k':
                type = kKing;
                break;
            case 'n':
                type = kKnight;
                break;
            case 'p':
                type = kPawn;
                break;
            case 'q':
                type = kQueen;
                break;
            case 'r':
                type = kRook;
                break;
            default:
                Print("ERROR: unknown piece in piece '%s'\n", text);
                return;
        }
        file = at(2);
        rank = at(3);
    }
    const int f = tolower(static_cast<unsigned char>(file));
    const Square square = static_cast<Square>(f + 16 * static_cast<unsigned char>(rank) - 848);
    const int row = square / 16 - 1, column = square & 15;
    if (row < 1 || row > 8 || column < 1 || column > 8 || mainWorker.pos.board[square] != 0) {
        Print("ERROR: wrong square in piece '%s'\n", text);
        return;
    }
    // Each colour's list holds 16 pieces; a seventeenth is refused.
    if (mainWorker.pos.pieceCount[colour] >= kListSize) {
        Print("ERROR: too many pieces in piece '%s'\n", text);
        return;
    }
    PlacePiece(mainWorker, static_cast<PieceCode>(colour | type), square);
}

namespace {
// The castling a FEN names with the letter, or nullptr.
const Castling* CastlingNamed(char letter) {
    for (const Castling& c : castlingLayout.castlings)
        if (c.letter == letter) return &c;
    return nullptr;
}

// Grants each castling right whose king and rook stand on their home squares, with its key.
void GrantHomeCastlingRights() {
    for (const Castling& r : castlingLayout.castlings) {
        if (mainWorker.pos.board[r.kingFrom] == r.king &&
            mainWorker.pos.board[r.rookFrom] == r.rook) {
            mainWorker.hist.castlingRights[mainWorker.hist.ply] =
                static_cast<uint8_t>(mainWorker.hist.castlingRights[mainWorker.hist.ply] | r.right);
            XorKey(mainWorker.hist.hashKeys[mainWorker.hist.ply],
                   keys.castlingHashTable[r.colour][r.wing]);
        }
    }
}
}  // namespace

void RemoveCastlingRights() {
    uint8_t& rights = mainWorker.hist.castlingRights[mainWorker.hist.ply];
    for (const Castling& r : castlingLayout.castlings) {
        if (rights & r.right)
            XorKey(mainWorker.hist.hashKeys[mainWorker.hist.ply],
                   keys.castlingHashTable[r.colour][r.wing]);
    }
    rights = 0;
}

void EditPosition() {
    ShellState& s = shell;
    // Setting up pieces does not change the side to move: it stays what it was (after
    // "new, force, a2a3" black is on move), unless "white" or "black" declared a side since.
    // Before any game the side on move is white.
    const bool hadPosition = s.gameStarted || s.positionEdited;
    const int side = s.declaredSide >= 0 ? s.declaredSide
                     : hadPosition       ? mainWorker.pos.sideToMove
                                         : int{kWhite};
    s.positionEdited = 1;
    PrepareSetUp();
    int colour = kWhite;
    char line[kLineSize];
    while (ReadLine(line) && line[0] != '.') {
        const char c = line[0];
        if (c == 'c') {
            colour = 1 - colour;
        } else if (c && strchr("BKNPQR", c) && line[1] >= 'a' && line[1] <= 'h' && line[2] >= '1' &&
                   line[2] <= '8') {
            const char text[5] = {colour ? 'W' : 'B', c, line[1], line[2], '\0'};
            PlacePieceFromText(text);
        }
    }
    if (!s.noCastling) GrantHomeCastlingRights();
    mainWorker.pos.sideToMove = static_cast<uint8_t>(side);
    s.blackStarts = side == kBlack ? 1 : 0;
    s.declaredSide = -1;
    PrintBoard();
}

void TakeBack(const char* text) {
    if (mainWorker.hist.ply == 0) {
        Print("ERROR: no moves to take back\n");
        return;
    }
    // An empty text, or one that does not start with a number, asks for one ply.
    int requested = 1;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (isdigit(static_cast<unsigned char>(*digits))) {
        long v = 0;
        for (const char* d = digits; isdigit(static_cast<unsigned char>(*d)); ++d)
            v = (v * 10 + (*d - '0')) & 0xFFFF;
        if (*p == '-') v = -v;
        requested = static_cast<int16_t>(static_cast<uint16_t>(v));
    }
    int count = requested < mainWorker.hist.ply ? requested : mainWorker.hist.ply;
    if (count > 0) shell.declaredSide = -1;
    for (; count > 0; --count) {
        const int l = mainWorker.hist.ply;
        const int s = mainWorker.pos.sideToMove;
        if ((s == 1 && l % 2 == 0) || (s == 0 && l % 2 == 1)) {
            Print("Undoing move %d.", (l - 1) / 2 + 1);
            if ((l - 1) % 2 == 1) Print("..");
        } else {
            Print("Undoing move %d.", l / 2 + 1);
            if (l % 2 == 1) Print("..");
        }
        char text[kMoveTextSize];
        RecordedMoveText(l - 1, text);
        Print("%s\n", text);
        UnmakeMove(mainWorker);
    }
}

namespace {
inline int Index64(int file, int rank) {
    return 8 * (rank - 1) + (file - 1);
}

// Reads a FEN's piece field from p up to the next blank (p is left there) into a board of 64
// squares (a1 = 0). False for bad syntax or more than 16 pieces of one colour.
bool ReadFenBoard(const char*& p, PieceCode board[64]) {
    int rank = 8, file = 1;
    int count[2] = {};
    for (; *p && *p != ' '; ++p) {
        const char c = *p;
        if (c == '/') {
            if (file != 9 || rank == 1) return false;
            --rank;
            file = 1;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 9) return false;
        } else {
            const char* types = "pnbrqk";
            const char* t = strchr(types, tolower(static_cast<unsigned char>(c)));
            if (t == nullptr || file > 8) return false;
            const int colour = isupper(static_cast<unsigned char>(c)) ? kWhite : kBlack;
            if (++count[colour] > kListSize) return false;
            board[Index64(file, rank)] = static_cast<PieceCode>(colour | (kPawn << (t - types)));
            ++file;
        }
    }
    return rank == 1 && file == 9;
}
}  // namespace

namespace {
// Where a Fischer random set-up's castlings start, read from a FEN's castling field: K, Q, k and
// q name the outermost rook on that side of the king (X-FEN), a file letter (A-H for white, a-h
// for black, Shredder-FEN) the rook on that file. Each right needs its king and that rook on the
// colour's first rank; a letter naming no such rook makes the field unreadable.
struct CastlingStart {
    int kingFile[2] = {5, 5};
    int rookFile[2][2] = {{1, 8}, {1, 8}};  // [colour][0 long, 1 short]
    uint8_t rights = 0;
};
bool ReadFischerRandomCastling(const char* field, const PieceCode board[64], CastlingStart* out) {
    for (int colour = 0; colour < 2; ++colour)
        for (int file = 1; file <= 8; ++file)
            if (board[Index64(file, colour == kWhite ? 1 : 8)] == PieceOf(kKing, colour))
                out->kingFile[colour] = file;
    if (!strcmp(field, "-")) return true;
    for (const char* p = field; *p; ++p) {
        const char c = *p;
        const int colour = isupper(static_cast<unsigned char>(c)) ? kWhite : kBlack;
        const int rank = colour == kWhite ? 1 : 8;
        const int king = out->kingFile[colour];
        if (board[Index64(king, rank)] != PieceOf(kKing, colour)) return false;
        const auto rookOn = [&](int file) {
            return board[Index64(file, rank)] == PieceOf(kRook, colour);
        };
        const char l = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        int rook = 0;
        if (l == 'k') {
            for (int f = 8; f > king && rook == 0; --f)
                if (rookOn(f)) rook = f;
        } else if (l == 'q') {
            for (int f = 1; f < king && rook == 0; ++f)
                if (rookOn(f)) rook = f;
        } else if (l >= 'a' && l <= 'h' && l - 'a' + 1 != king && rookOn(l - 'a' + 1)) {
            rook = l - 'a' + 1;
        }
        if (rook == 0) return false;
        const bool isShort = rook > king;
        const uint8_t right = CastlingOf(colour, isShort).right;
        // The same right named twice must name the same rook.
        if ((out->rights & right) && out->rookFile[colour][isShort ? 1 : 0] != rook) return false;
        out->rookFile[colour][isShort ? 1 : 0] = rook;
        out->rights |= right;
    }
    return true;
}
}  // namespace

bool LoadFen(const char* fen, bool fischerRandom) {
    SetOrthodoxCastling();
    InitHashKeys();
    ClearBoard(mainWorker);
    ClearHistoryTable(mainWorker);
    ClearQuietHistory(mainWorker);
    InitMoveTables();
    InitPieceLetters();
    FillPieceValues(mainWorker);
    const char* p = fen;
    while (*p == ' ') ++p;
    PieceCode board[64] = {};
    if (!ReadFenBoard(p, board)) return ClearBoard(mainWorker), false;
    // In the FEN's order, from a8 to h1: the order of the piece lists follows it.
    for (int rank = 8; rank >= 1; --rank)
        for (int file = 1; file <= 8; ++file)
            if (const PieceCode code = board[Index64(file, rank)])
                PlacePiece(mainWorker, code, MakeSquare(file, rank));
    while (*p == ' ') ++p;
    if (*p == 'w' || *p == 'b')
        mainWorker.pos.sideToMove = *p++ == 'w' ? kWhite : kBlack;
    else
        return ClearBoard(mainWorker), false;
    while (*p == ' ') ++p;
    HashKey& key = mainWorker.hist.hashKeys[0];
    if (fischerRandom) {
        char field[16] = "";
        size_t n = 0;
        for (; *p && *p != ' '; ++p)
            if (n + 1 < sizeof field) field[n++] = *p;
        field[n] = '\0';
        CastlingStart start;
        if (!ReadFischerRandomCastling(field, board, &start)) return ClearBoard(mainWorker), false;
        SetCastlingLayout(start.kingFile, start.rookFile);
        for (const Castling& c : castlingLayout.castlings)
            if (start.rights & c.right) XorKey(key, keys.castlingHashTable[c.colour][c.wing]);
        mainWorker.hist.castlingRights[0] = start.rights;
    }
    for (; *p && *p != ' '; ++p) {
        if (*p == '-') continue;
        const Castling* c = CastlingNamed(*p);
        if (c == nullptr) return ClearBoard(mainWorker), false;
        if (!(mainWorker.hist.castlingRights[0] & c->right)) {
            mainWorker.hist.castlingRights[0] =
                static_cast<uint8_t>(mainWorker.hist.castlingRights[0] | c->right);
            XorKey(key, keys.castlingHashTable[c->colour][c->wing]);
        }
    }
    while (*p == ' ') ++p;
    if (*p >= 'a' && *p <= 'h' && p[1] >= '1' && p[1] <= '8') {
        const Square ep = MakeSquare(*p - 'a' + 1, p[1] - '0');
        mainWorker.hist.enPassantSquare[0] = ep;
        XorKey(key, keys.enPassantHashTable[FileOf(ep)]);
    }
    return true;
}

namespace {
// A position read from a FEN, before it is set up: pieces by square (a1 = 0, h8 = 63).
struct FenPosition {
    PieceCode board[64] = {};
    int side = kWhite;
    uint8_t rights = 0;  // 1 white short, 2 white long, 4 black short, 8 black long
    // Where the kings and rooks of the castlings start: orthodox chess unless Fischer random.
    int kingFile[2] = {5, 5};
    int rookFile[2][2] = {{1, 8}, {1, 8}};
    int epSquare = -1;  // the square passed over by a double step, or -1
    int halfmoves = 0;
};

// True when a piece of the colour attacks the square (a1 = 0), on a board of 64 squares.
bool Attacked64(const FenPosition& f, int square, int byColour) {
    const int file = square % 8 + 1, rank = square / 8 + 1;
    const auto at = [&](int df, int dr) -> PieceCode {
        const int ff = file + df, rr = rank + dr;
        if (ff < 1 || ff > 8 || rr < 1 || rr > 8) return kOffBoard;
        return f.board[Index64(ff, rr)];
    };
    const auto is = [&](PieceCode c, PieceCode type) {
        return c != kOffBoard && c != 0 && (c & 1) == byColour && (c & type);
    };
    const int pawnRank = byColour == kWhite ? -1 : 1;  // attacking pawns stand behind the square
    if (is(at(-1, pawnRank), kPawn) || is(at(1, pawnRank), kPawn)) return true;
    static const int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                     {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& k : knight)
        if (is(at(k[0], k[1]), kKnight)) return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && is(at(df, dr), kKing)) return true;
    static const int lines[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                    {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < 8; ++d) {
        const PieceCode slider = d < 4 ? kRook : kBishop;
        for (int step = 1;; ++step) {
            const PieceCode c = at(lines[d][0] * step, lines[d][1] * step);
            if (c == kOffBoard) break;
            if (c == 0) continue;
            if (is(c, static_cast<PieceCode>(slider | kQueen))) return true;
            break;
        }
    }
    return false;
}

// Reads the FEN and checks that it is a position of chess: one king a side, at most 16 pieces
// a side, no pawn on the first or last rank, the side not on move not in check. Castling
// rights whose king and rook are not on their squares, and an en passant square that no
// double step can have left, are dropped. False when the text is no such position.
bool ReadFenPosition(const char* text, FenPosition* f) {
    char fields[6][kLineSize] = {};
    const int n = sscanf(text, "%255s %255s %255s %255s %255s %255s", fields[0], fields[1],
                         fields[2], fields[3], fields[4], fields[5]);
    if (n < 2) return false;
    const char* p = fields[0];
    if (!ReadFenBoard(p, f->board)) return false;
    int kings[2] = {};
    for (int sq = 0; sq < 64; ++sq) {
        const PieceCode code = f->board[sq];
        if ((code & kPawn) && (sq < 8 || sq >= 56)) return false;  // a pawn on rank 1 or 8
        if (code & kKing) ++kings[code & 1];
    }
    if (kings[0] != 1 || kings[1] != 1) return false;
    if (!strcmp(fields[1], "w"))
        f->side = kWhite;
    else if (!strcmp(fields[1], "b"))
        f->side = kBlack;
    else
        return false;
    int kingSquare[2] = {};
    for (int s = 0; s < 64; ++s)
        if (f->board[s] & kKing) kingSquare[f->board[s] & 1] = s;
    if (Attacked64(*f, kingSquare[1 - f->side], f->side)) return false;

    if (shell.chess960) {
        // Fischer random chess: the castling field names where the rooks start, and a letter
        // that names no rook refuses the position.
        CastlingStart start;
        if (!ReadFischerRandomCastling(n >= 3 ? fields[2] : "-", f->board, &start)) return false;
        memcpy(f->kingFile, start.kingFile, sizeof f->kingFile);
        memcpy(f->rookFile, start.rookFile, sizeof f->rookFile);
        f->rights = start.rights;
    } else if (n >= 3 && strcmp(fields[2], "-") != 0) {
        for (const char* p = fields[2]; *p; ++p) {
            const Castling* c = CastlingNamed(*p);
            if (c == nullptr) return false;
            f->rights |= c->right;
        }
    }
    // A right counts only with its king and rook at home.
    for (const bool isShort : {true, false}) {
        if (shell.chess960) break;
        for (const int colour : {kWhite, kBlack}) {
            const Castling r = MakeCastling(colour, isShort);
            const int king = Index64(FileOf(r.kingFrom), RankOf(r.kingFrom));
            const int rook = Index64(FileOf(r.rookFrom), RankOf(r.rookFrom));
            if (f->board[king] != r.king || f->board[rook] != r.rook)
                f->rights &= static_cast<uint8_t>(~r.right);
        }
    }

    if (n >= 4 && strcmp(fields[3], "-") != 0) {
        const char* e = fields[3];
        if (strlen(e) != 2 || e[0] < 'a' || e[0] > 'h' || e[1] < '1' || e[1] > '8') return false;
        const int epFile = e[0] - 'a' + 1, epRank = e[1] - '0';
        // With white on move, black's pawn passed over the square on rank 6 and stands below it.
        const int wantRank = f->side == kWhite ? 6 : 3;
        const int pawnRank = f->side == kWhite ? 5 : 4, fromRank = f->side == kWhite ? 7 : 2;
        const PieceCode pawn = static_cast<PieceCode>(kPawn | (1 - f->side));
        if (epRank == wantRank && f->board[Index64(epFile, pawnRank)] == pawn &&
            f->board[Index64(epFile, epRank)] == 0 && f->board[Index64(epFile, fromRank)] == 0)
            f->epSquare = Index64(epFile, epRank);
    }
    if (n >= 5) {
        const char* h = fields[4];
        for (const char* p = h; *p; ++p)
            if (!isdigit(static_cast<unsigned char>(*p))) return false;
        const long v = strtol(h, nullptr, 10);
        f->halfmoves = v > 100 ? 100 : static_cast<int>(v);
        if (strlen(h) > 6) f->halfmoves = 100;
    }
    return true;
}
}  // namespace

bool SetUpFenPosition(const char* fen, bool freshTable) {
    FenPosition f;
    if (!ReadFenPosition(fen, &f)) return false;
    PrepareSetUp(freshTable);
    SetCastlingLayout(f.kingFile, f.rookFile);
    for (int sq = 0; sq < 64; ++sq)
        if (f.board[sq]) PlacePiece(mainWorker, f.board[sq], MakeSquare(sq % 8 + 1, sq / 8 + 1));
    for (const Castling& r : castlingLayout.castlings) {
        if (f.rights & r.right) {
            mainWorker.hist.castlingRights[0] =
                static_cast<uint8_t>(mainWorker.hist.castlingRights[0] | r.right);
            XorKey(mainWorker.hist.hashKeys[0], keys.castlingHashTable[r.colour][r.wing]);
        }
    }
    if (f.epSquare >= 0) {
        const Square ep = MakeSquare(f.epSquare % 8 + 1, f.epSquare / 8 + 1);
        mainWorker.hist.enPassantSquare[0] = ep;
        XorKey(mainWorker.hist.hashKeys[0], keys.enPassantHashTable[FileOf(ep)]);
    }
    mainWorker.hist.reversibleBeforeStart = static_cast<uint16_t>(f.halfmoves);
    mainWorker.pos.sideToMove = static_cast<uint8_t>(f.side);
    InitMovePacking();
    RescaleBonusTables(mainWorker);
    return true;
}

void SetBoardFromFen(const char* fen) {
    if (!SetUpFenPosition(fen, true)) {
        // The FEN is named: pychess sends an empty board to park an analysis engine and
        // ignores the refusal only when it shows that board.
        Print("tellusererror Illegal position: %s\n", fen);
        return;
    }
    // A new game from this position; who plays stays as it was (clients send "force" first).
    StartGameFromPosition(true);
}

void StartGameFromPosition(bool edited) {
    ShellState& s = shell;
    s.positionEdited = edited ? 1 : 0;
    s.blackStarts = mainWorker.pos.sideToMove == kBlack ? 1 : 0;
    s.declaredSide = -1;
    s.awaitingGo = 0;
    s.moveCounter = 0;
    s.skipEmptyMove = 1;
    ForgetLastGame();
}
