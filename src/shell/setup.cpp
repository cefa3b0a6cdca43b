// New game, edit mode and take-back.
#include <cctype>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

namespace {
// Everything a set-up rebuilds before placing pieces, in this order: the table, fresh keys and
// their check, an empty board and history counters, the geometry, the piece letters and values, the counters.
void PrepareSetUp() {
    InitTransTable();
    InitHashKeys();
    CheckHashKeys();
    ClearBoard();
    ClearHistoryTable();
    InitMoveTables();
    InitPieceLetters();
    FillPieceValues();
    ResetAllocationCounts();
}
}  // namespace

void NewGame() {
    ShellState& s = shell;
    LoadSettings("vexaron.ini");
    PrepareSetUp();
    SetInitialPosition();
    GrantAllCastlingRights();
    InitMovePacking();
    RescaleBonusTables();
    s.skipEmptyMove = 1;
    roles.forceMode = 0;
    s.maxDepth = 80;
    s.moveCounter = 0;
    s.moveTimeMs = 0;
}

void PlacePieceFromText(const char* text) {
    const size_t len = strlen(text);
    auto at = [&](size_t i) { return i < len ? text[i] : '\0'; };
    int colour;
    switch (tolower(static_cast<unsigned char>(at(0)))) {
        case 'w': colour = kWhite; break;
        case 'b': colour = kBlack; break;
        default: Print("ERROR: Unknown color in piece '%s'\n", text); return;
    }
    PieceCode type = kPawn;
    char file, rank;
    if (len == 3) {
        file = at(1);
        rank = at(2);
    } else {
        switch (tolower(static_cast<unsigned char>(at(1)))) {
            case 'b': type = kBishop; break;
            case 'k': type = kKing; break;
            case 'n': type = kKnight; break;
            case 'p': type = kPawn; break;
            case 'q': type = kQueen; break;
            case 'r': type = kRook; break;
            default: Print("ERROR: unknown piece in piece '%s'\n", text); return;
        }
        file = at(2);
        rank = at(3);
    }
    const int f = tolower(static_cast<unsigned char>(file));
    const Square square = static_cast<Square>(f + 16 * static_cast<unsigned char>(rank) - 848);
    const int row = square / 16 - 1, column = square & 15;
    if (row < 1 || row > 8 || column < 1 || column > 8 || pos.board[square] != 0) {
        Print("ERROR: wrong square in piece '%s'\n", text);
        return;
    }
    // Each colour's list holds 16 pieces; a seventeenth is refused.
    if (pos.pieceCount[colour] >= kListSize) {
        Print("ERROR: too many pieces in piece '%s'\n", text);
        return;
    }
    PlacePiece(static_cast<PieceCode>(colour | type), square);
}

namespace {
// The four castling rights: the bit, the king's and rook's home squares and codes, and the
// colour and side that choose the right's key.
struct CastlingRight {
    uint8_t bit;
    Square king, rook;
    PieceCode kingCode, rookCode;
    int colour, side;
};
const CastlingRight castlingRightsTable[4] = {{1, 37, 40, 65, 17, 1, 0},
                                              {2, 37, 33, 65, 17, 1, 1},
                                              {4, 149, 152, 64, 16, 0, 0},
                                              {8, 149, 145, 64, 16, 0, 1}};

// Grants each castling right whose king and rook stand on their home squares, with its key.
void GrantHomeCastlingRights() {
    for (const CastlingRight& r : castlingRightsTable) {
        if (pos.board[r.king] == r.kingCode && pos.board[r.rook] == r.rookCode) {
            hist.castlingRights[hist.ply] = static_cast<uint8_t>(hist.castlingRights[hist.ply] | r.bit);
            XorKey(hist.hashKeys[hist.ply], keys.castlingHashTable[r.colour][r.side]);
        }
    }
}
}  // namespace

void RemoveCastlingRights() {
    uint8_t& rights = hist.castlingRights[hist.ply];
    for (const CastlingRight& r : castlingRightsTable) {
        if (rights & r.bit) XorKey(hist.hashKeys[hist.ply], keys.castlingHashTable[r.colour][r.side]);
    }
    rights = 0;
}

void EditPosition() {
    ShellState& s = shell;
    // Setting up pieces does not change the side to move: it stays what it was (after
    // "new, force, a2a3" black is on move), unless "white" or "black" declared a side since.
    // Before any game the side on move is white.
    const bool hadPosition = s.gameStarted || s.positionEdited;
    const int side = s.declaredSide >= 0 ? s.declaredSide : hadPosition ? pos.sideToMove : int{kWhite};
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
    pos.sideToMove = static_cast<uint8_t>(side);
    s.blackStarts = side == kBlack ? 1 : 0;
    s.declaredSide = -1;
    PrintBoard();
}

void TakeBack(const char* text) {
    if (hist.ply == 0) {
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
        for (const char* d = digits; isdigit(static_cast<unsigned char>(*d)); ++d) v = (v * 10 + (*d - '0')) & 0xFFFF;
        if (*p == '-') v = -v;
        requested = static_cast<int16_t>(static_cast<uint16_t>(v));
    }
    int count = requested < hist.ply ? requested : hist.ply;
    if (count > 0) shell.declaredSide = -1;
    for (; count > 0; --count) {
        const int l = hist.ply;
        const int s = pos.sideToMove;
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
        UnmakeMove();
    }
}

bool LoadFen(const char* fen) {
    InitHashKeys();
    ClearBoard();
    ClearHistoryTable();
    InitMoveTables();
    InitPieceLetters();
    FillPieceValues();
    const char* p = fen;
    while (*p == ' ') ++p;
    int rank = 8, file = 1;
    for (; *p && *p != ' '; ++p) {
        const char c = *p;
        if (c == '/') {
            if (file != 9 || rank == 1) return ClearBoard(), false;
            --rank;
            file = 1;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 9) return ClearBoard(), false;
        } else {
            const char* types = "pnbrqk";
            const char* t = strchr(types, tolower(static_cast<unsigned char>(c)));
            if (t == nullptr || file > 8) return ClearBoard(), false;
            const int colour = isupper(static_cast<unsigned char>(c)) ? kWhite : kBlack;
            if (pos.pieceCount[colour] >= kListSize) return ClearBoard(), false;
            PlacePiece(static_cast<PieceCode>(colour | (kPawn << (t - types))), MakeSquare(file, rank));
            ++file;
        }
    }
    if (rank != 1 || file != 9) return ClearBoard(), false;
    while (*p == ' ') ++p;
    if (*p == 'w' || *p == 'b') pos.sideToMove = *p++ == 'w' ? kWhite : kBlack;
    else return ClearBoard(), false;
    while (*p == ' ') ++p;
    HashKey& key = hist.hashKeys[0];
    for (; *p && *p != ' '; ++p) {
        int bit = 0, colour = 0, side = 0;
        switch (*p) {
            case 'K': bit = 1; colour = 1; side = 0; break;
            case 'Q': bit = 2; colour = 1; side = 1; break;
            case 'k': bit = 4; colour = 0; side = 0; break;
            case 'q': bit = 8; colour = 0; side = 1; break;
            case '-': continue;
            default: return ClearBoard(), false;
        }
        if (!(hist.castlingRights[0] & bit)) {
            hist.castlingRights[0] = static_cast<uint8_t>(hist.castlingRights[0] | bit);
            XorKey(key, keys.castlingHashTable[colour][side]);
        }
    }
    while (*p == ' ') ++p;
    if (*p >= 'a' && *p <= 'h' && p[1] >= '1' && p[1] <= '8') {
        const Square ep = MakeSquare(*p - 'a' + 1, p[1] - '0');
        hist.enPassantSquare[0] = ep;
        XorKey(key, keys.enPassantHashTable[FileOf(ep)]);
    }
    return true;
}
