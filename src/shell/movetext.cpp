// Move text out (FormatMove) and in (ParseMove, by matching against the legal moves' texts).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {
// 'x' marks a capture in the engine's own moves (the engine on move, not in force mode), '-'
// in every other move.
inline char CaptureMark(const MoveTextContext& c) {
    return (c.engineColour == c.side && c.forceMode == 0) ? 'x' : '-';
}
}  // namespace

void FormatMove(const Move& m, bool blankLetters, char* buf) {
    ShellState& s = shell;
    const Worker& w = mainWorker;
    const MoveTextContext now = CurrentMoveContext(w.pos, w.roles, w.pos.board[m.from]);
    s.captureMark = CaptureMark(now);
    FormatMoveIn(m, now, blankLetters, buf);
}

void RecordedMoveText(int ply, char* buf) {
    FormatMoveIn(mainWorker.hist.moveHistory[ply], mainWorker.hist.moveContext[ply], false, buf);
}

void FormatMoveIn(const Move& m, const MoveTextContext& context, bool blankLetters, char* buf) {
    const int e = context.engineColour, side = context.side, f = context.forceMode;
    const char captureMark = CaptureMark(context);
    if (m.kind & (CastleShort | CastleLong)) {
        const bool isShort = (m.kind & CastleShort) != 0;
        const char* text = nullptr;
        if (f == 0 && e == side)
            text = isShort ? "  O-O  " : " O-O-O ";
        else if (f == 0)
            text = isShort ? "  0-0  " : " 0-0-0 ";
        else if (e != side && e == 1)
            text = isShort ? "  e8-g8  " : " e8-c8 ";
        else if (e != side)
            text = isShort ? "  e1-g1  " : " e1-c1 ";
        if (text) {
            strcpy(buf, text);
            return;
        }
    }
    const PieceCode mover = context.mover;
    char piece = (mover & kPawn) ? ' ' : static_cast<char>(pieceLetter[(mover | 1) & 255]);
    char promotion = m.promotion ? static_cast<char>(pieceLetter[(m.promotion | 1) & 255]) : ' ';
    if (blankLetters) piece = promotion = ' ';
    const int fromRank = m.from / 16 - 1, toRank = m.to / 16 - 1;
    if (fromRank >= 0 && fromRank <= 9 && toRank >= 0 && toRank <= 9) {
        // The usual case, written directly: this runs for nearly every move made in a search.
        buf[0] = piece;
        buf[1] = static_cast<char>((m.from & 15) | 96);
        buf[2] = static_cast<char>('0' + fromRank);
        buf[3] = m.captured ? captureMark : '-';
        buf[4] = static_cast<char>((m.to & 15) | 96);
        buf[5] = static_cast<char>('0' + toRank);
        buf[6] = promotion;
        buf[7] = '\0';
        return;
    }
    // Squares off the board (only in a move that names no real move) may need wider numbers.
    char text[32];
    snprintf(text, sizeof text, "%c%c%d%c%c%d%c", piece, static_cast<char>((m.from & 15) | 96),
             fromRank, m.captured ? captureMark : '-', static_cast<char>((m.to & 15) | 96), toRank,
             promotion);
    memcpy(buf, text, kMoveTextSize - 1);
    buf[kMoveTextSize - 1] = '\0';
}

namespace {
// Whether the side to move still has its short and its long castling right.
struct SideRights {
    bool shortRight, longRight;
};
SideRights RightsOfSideToMove() {
    const uint8_t rights = mainWorker.hist.castlingRights[mainWorker.hist.ply];
    return {(rights & CastlingOf(mainWorker.pos.sideToMove, true).right) != 0,
            (rights & CastlingOf(mainWorker.pos.sideToMove, false).right) != 0};
}
}  // namespace

int CastlingInputScore(const char* word) {
    if (mainWorker.roles.forceMode || strchr(word, '-')) return 0;
    const SideRights r = RightsOfSideToMove();
    if ((r.shortRight && !strcmp(word, "e1g1")) || (r.longRight && !strcmp(word, "e1c1")))
        return -CastlingIncentive(mainWorker);
    return 0;
}

namespace {
// The promotion piece type named after the four square characters, or 0 when none is named.
PieceCode PromotionNamed(const char* word) {
    const size_t at = strchr(word, '-') ? 5 : 4;
    if (strlen(word) <= at) return 0;
    switch (tolower(static_cast<unsigned char>(word[at]))) {
        case 'q':
            return kQueen;
        case 'r':
            return kRook;
        case 'b':
            return kBishop;
        case 'n':
            return kKnight;
        default:
            return 0;
    }
}
}  // namespace

void ParseMove(char* word) {
    ShellState& s = shell;
    if (word[0] == '\0') {
        if (s.skipEmptyMove)
            s.skipEmptyMove = 0;
        else
            Print("Error: (move required)\n");
        return;
    }
    if (mainWorker.hist.ply >= kMaxGamePly) {
        Print("Illegal move (game too long): %s\n", word);
        return;
    }
    // The text as the interface sent it, for the refusal.
    char given[kLineSize];
    snprintf(given, sizeof given, "%s", word);
    // xboard names under-promotions (e7e8n); the named piece is the one played.
    const PieceCode promotionType = PromotionNamed(word);
    char p = 0;
    bool translated = false;
    if (!mainWorker.roles.forceMode) {
        if (strchr(word, '-')) {
            p = strlen(word) >= 6 ? word[5] : 0;
            translated = true;
        } else {
            s.searchScore = static_cast<int16_t>(s.searchScore + CastlingInputScore(word));
            const SideRights r = RightsOfSideToMove();
            if (r.shortRight && (!strcmp(word, "e1g1") || !strcmp(word, "e8g8"))) {
                strcpy(word, "0-0");
                translated = true;
            } else if (r.longRight && (!strcmp(word, "e1c1") || !strcmp(word, "e8c8"))) {
                strcpy(word, "0-0-0");
                translated = true;
            }
        }
    }
    if (!translated) {
        // Dash insertion: e2e4 becomes e2-e4, e7e8q becomes e7-e8, e2 becomes e2-.
        const size_t len = strlen(word);
        if (len >= 2) {
            char t[8];
            size_t k = 0;
            t[k++] = word[0];
            t[k++] = word[1];
            t[k++] = '-';
            for (size_t i = 2; i < 4 && i < len; ++i) t[k++] = word[i];
            t[k] = '\0';
            strcpy(word, t);
        }
        p = 0;
    }
    if (p && strchr("qQrRnNbB", p) && strlen(word) > 5) word[5] = '\0';

    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    const size_t len = strlen(word);
    bool played = false;
    for (int i = 0; i < n; ++i) {
        char text[kMoveTextSize];
        FormatMove(list[i], true, text);
        const char* t = text;
        while (*t == ' ') ++t;
        if (strncmp(t, word, len) != 0) continue;
        if (promotionType && list[i].promotion && (list[i].promotion & ~1) != promotionType)
            continue;
        PlayInterfaceMove(list[i]);
        played = true;
        break;
    }
    if (n != 0) FreeMoveList(mainWorker, list);
    // The protocol's refusal, which makes the interface take the move back, so that both
    // boards stay the same.
    if (!played) Print("Illegal move: %s\n", given);
}

// ---- Coordinate notation and SAN, the protocol's two move forms ----

void CoordinateText(const Move& m, char* buf) {
    const auto square = [](Square s, char* out) {
        out[0] = static_cast<char>('a' + FileOf(s) - 1);
        out[1] = static_cast<char>('0' + RankOf(s));
    };
    if (!IsPlayingSquare(m.from) || !IsPlayingSquare(m.to)) {
        strcpy(buf, "0000");  // the protocol's null move: no real move to name
        return;
    }
    Square to = m.to;
    if (shell.chess960 && (m.kind & (CastleShort | CastleLong))) {
        // Fischer random castling: O-O and O-O-O in protocol 2 (as xboard writes it), the king
        // taking its own rook in UCI, since the king's square alone may not tell the move.
        const bool isShort = (m.kind & CastleShort) != 0;
        if (!shell.uciMode) {
            strcpy(buf, isShort ? "O-O" : "O-O-O");
            return;
        }
        to = CastlingOf(RankOf(m.from) == 1 ? kWhite : kBlack, isShort).rookFrom;
    }
    square(m.from, buf);
    square(to, buf + 2);
    int n = 4;
    if (m.promotion) buf[n++] = static_cast<char>(tolower(pieceLetter[(m.promotion | 1) & 255]));
    buf[n] = '\0';
}

namespace {
bool IsFileChar(char c) {
    return c >= 'a' && c <= 'h';
}
bool IsRankChar(char c) {
    return c >= '1' && c <= '8';
}

PieceCode PieceTypeOfLetter(char c) {
    switch (toupper(static_cast<unsigned char>(c))) {
        case 'N':
            return kKnight;
        case 'B':
            return kBishop;
        case 'R':
            return kRook;
        case 'Q':
            return kQueen;
        case 'K':
            return kKing;
        default:
            return 0;
    }
}

// What a move text asks for: the piece type moved (0: any), the squares or parts of them that
// are named (0: not named), the promotion type and castling.
struct MoveRequest {
    PieceCode type = 0;
    int fromFile = 0, fromRank = 0;
    Square to = 0;
    PieceCode promotion = 0;
    uint8_t castle = 0;  // CastleShort or CastleLong
};

// Reads coordinate notation (e2e4, e7e8q, e1g1, e2-e4), SAN (Nf3, exd5, Nbd2, R1e2, e8=Q, O-O,
// with check and comment marks) and the castling texts 0-0 and O-O-O. False when the text has
// the shape of neither.
bool ReadMoveRequest(const char* text, MoveRequest* r) {
    char t[16];
    size_t n = strlen(text);
    if (n == 0 || n >= sizeof t) return false;
    memcpy(t, text, n + 1);
    while (n > 0 && strchr("+#!?", t[n - 1])) t[--n] = '\0';
    if (!strcmp(t, "O-O") || !strcmp(t, "0-0")) {
        r->castle = CastleShort;
        return true;
    }
    if (!strcmp(t, "O-O-O") || !strcmp(t, "0-0-0")) {
        r->castle = CastleLong;
        return true;
    }
    // Coordinate notation, with an optional '-' or 'x' between the squares and '=' before the
    // promotion letter.
    {
        const char* p = t;
        if (IsFileChar(p[0]) && IsRankChar(p[1])) {
            const char* q = p + 2;
            if (*q == '-' || *q == 'x') ++q;
            if (IsFileChar(q[0]) && IsRankChar(q[1])) {
                const char* rest = q + 2;
                if (*rest == '=') ++rest;
                const PieceCode promo = *rest ? PieceTypeOfLetter(*rest) : 0;
                if ((*rest == '\0' || (promo && promo != kKing && rest[1] == '\0'))) {
                    r->fromFile = p[0] - 'a' + 1;
                    r->fromRank = p[1] - '0';
                    r->to = MakeSquare(q[0] - 'a' + 1, q[1] - '0');
                    r->promotion = promo;
                    return true;
                }
            }
        }
    }
    // SAN: [piece] [file] [rank] [x] square [=promotion].
    if (n >= 2 && PieceTypeOfLetter(t[n - 1]) && (t[n - 2] == '=' || IsRankChar(t[n - 2]))) {
        r->promotion = PieceTypeOfLetter(t[n - 1]);
        if (r->promotion == kKing) return false;
        t[--n] = '\0';
        if (t[n - 1] == '=') t[--n] = '\0';
    }
    if (n < 2 || !IsFileChar(t[n - 2]) || !IsRankChar(t[n - 1])) return false;
    r->to = MakeSquare(t[n - 2] - 'a' + 1, t[n - 1] - '0');
    size_t i = 0;
    if (t[0] >= 'A' && t[0] <= 'Z') {
        r->type = PieceTypeOfLetter(t[0]);
        if (r->type == 0) return false;
        i = 1;
    } else {
        r->type = kPawn;
    }
    for (; i + 2 < n; ++i) {
        const char c = t[i];
        if (IsFileChar(c) && r->fromFile == 0)
            r->fromFile = c - 'a' + 1;
        else if (IsRankChar(c) && r->fromRank == 0)
            r->fromRank = c - '0';
        else if (c != 'x' && c != ':' && c != '-')
            return false;
    }
    if (r->promotion && r->type != kPawn) return false;
    return true;
}

bool Fits(const Move& m, const MoveRequest& r) {
    if (r.castle) return (m.kind & r.castle) != 0;
    if ((m.kind & (CastleShort | CastleLong)) && shell.chess960) {
        // Fischer random castling in coordinates: the king takes its own rook, or goes to its
        // square when that is two or more files away (a step of one file is the king's step,
        // and so is a SAN king move).
        if (r.promotion != 0 || r.fromFile != FileOf(m.from) || r.fromRank != RankOf(m.from))
            return false;
        const Castling& c = CastlingOf(mainWorker.pos.sideToMove, (m.kind & CastleShort) != 0);
        const int files = FileOf(m.to) - FileOf(m.from);
        return r.to == c.rookFrom || (r.to == m.to && (files >= 2 || files <= -2));
    }
    if (m.to != r.to) return false;
    if (r.fromFile && FileOf(m.from) != r.fromFile) return false;
    if (r.fromRank && RankOf(m.from) != r.fromRank) return false;
    if (r.type && !(mainWorker.pos.board[m.from] & r.type)) return false;
    // A promotion with no piece named is a queen's.
    const PieceCode promoted = m.promotion & ~1;
    if (m.promotion) return promoted == (r.promotion ? r.promotion : PieceCode{kQueen});
    return r.promotion == 0;
}
}  // namespace

MoveTextMatch MatchMoveText(const char* text, Move* found) {
    MoveRequest r;
    if (!ReadMoveRequest(text, &r)) return MoveTextMatch::NotAMove;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    // The generator may list a move twice (king moves in the middle game): that is still one
    // move.
    int matches = 0;
    for (int i = 0; i < n; ++i) {
        if (!Fits(list[i], r) || (matches > 0 && SameMove(*found, list[i]))) continue;
        if (++matches == 1) *found = list[i];
    }
    if (n != 0) FreeMoveList(mainWorker, list);
    // An ambiguous SAN text names no move; neither does one that fits none.
    return matches == 1 ? MoveTextMatch::Legal : MoveTextMatch::Illegal;
}
