// Engine shell: the game model (game.cpp: the engine's turn, the interface's move, the clock;
// setup.cpp: new game, edit, setboard, take-back) under the front ends that read and write the
// protocol and the console (commands.cpp: the command table; loop.cpp: input and the loop;
// movetext.cpp, display.cpp: move texts and the diagram).
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/board.h"
#include "search/search.h"
#include "timeman/timeman.h"

constexpr int kLineSize = 256;  // at most 255 characters per line read, plus the terminator
// The first character of what ReadLine gives for a line too long for its buffer, followed by
// the line's start: such a line is refused as a whole.
constexpr char kOverlongLine = '\x01';

// State of the command loop and the engine's turn, grouped by how long it lives. StartNextGame
// and ForgetLastGame reset the game's groups; each search rewrites the last search's.
struct ShellState {
    // ---- The process: modes and what the interface set for all games.
    int xboardMode = 0;
    int uciMode = 0;  // "uci" came first: the engine speaks UCI until it quits
    // Fischer random chess (protocol 2's variant fischerandom, UCI's UCI_Chess960): set-ups
    // read where kings and rooks start from the FEN's castling field, and castling is written
    // O-O and O-O-O in protocol 2 and as the king taking its rook in UCI.
    int chess960 = 0;
    int icsMode = 0;
    int analyzeMode = 0;
    int postThinking = 1;
    int lastMemory = 0;  // the last number "memory" read; "memory" without one maps it again
    char opponentName[kLineSize] = "";  // the opponent's whole name ("name")
    // The settings file every new game reads: "vexaron.ini" in the working folder unless the
    // command line named another with -settings FILE, or the installed recommended file with
    // -recommended (as xboard's plugin file starts the engine). Never more than this one file.
    const char* settingsFile = "vexaron.ini";
    // The played engine's binary (the top Makefile's, for testing frameworks) reads the
    // recommended settings built into it instead, unless the command line names a file: it plays
    // as the played engine wherever it runs, with no file beside it.
    bool builtInSettings = false;
    // "hard": the engine thinks on the opponent's time, on the reply it expects; "easy" (the
    // default) turns that off. Only the engine a settings file sets up (settings.fileFound)
    // ponders and answers "hint".
    int ponderOn = 0;

    // ---- The game: how it began and who is on move.
    int gameStarted = 0;
    int positionEdited = 0;
    int blackStarts = 0;  // the game being played began with black to move (a set-up)
    // The side that "white" or "black" (or "a2a3" as a game's first move) declared to be on
    // move, -1 when none was declared since the position last changed. Only a set-up reads it.
    int declaredSide = -1;
    // "white" and "black" choose the engine's colour but never start its search: it then waits
    // for "go" or for a move from the interface.
    int awaitingGo = 0;
    int noCastling = 0;  // variant nocastle: no castling right is ever granted
    int moveCounter = 0;
    int skipEmptyMove = 0;

    // ---- The game's limits: the clock is the time manager's (timeman); the depth is the
    // shell's, and the game's depth before "analyze" set its own, given back by "exit".
    int8_t maxDepth = 96;
    int8_t depthBeforeAnalysis = 96;

    // ---- The game's end: draws, resignation and the score last shown.
    int insufficientMaterial = 0;
    int futilePosition = 0;
    int drawOffered = 0;
    int futileOfferMade = 0;
    int badScoreCount = 0;
    int drawRequests = 0;
    float shownScore = 0.0f;

    // ---- The last search and the one running: its result; analysis runs again (after the
    // lines waiting have been handled) when its search was interrupted or the position changed;
    // a search the interface made obsolete ("result", "new", "setboard" and the like while the
    // engine thought on its move) has its move never printed.
    Move bestMove;
    int16_t searchScore = 0;
    SearchResult lastSearch;  // what the last search gave back
    int analysisPending = 0;
    int searchAbandoned = 0;

    // ---- The reply the engine expects to its last move (the second move of its principal
    // line), valid while the game stands in the position after that move (ponderPly and
    // ponderKey); from = 0 when there is none. "hint" names it, and pondering plays it.
    Move ponderMove;
    int ponderPly = -1;
    HashKey ponderKey;

    // ---- The move text being written: the capture mark of the last one formatted.
    char captureMark = '-';
};
extern ShellState shell;

// UCI: a line holds a whole game's moves (4,000 plies of up to six characters) with room to
// spare; options and the state of the running "go".
constexpr int kUciLineSize = 32768;
constexpr int kUciPendingLines = 8;
constexpr int kMaxMultiPv = 64;
struct UciState {
    char line[kUciLineSize];  // the line being read
    // Commands that arrived during a search, handled in order after its move; a full queue
    // leaves further lines waiting in the input.
    char pending[kUciPendingLines][kUciLineSize];
    int firstPending = 0, pendingCount = 0;
    // Of the queued lines, those that later lines must wait behind: all but setoption, which
    // is applied after the move and holds back no "stop" or "isready" sent after it.
    int holdingCount = 0;
    bool searching = false;  // a search runs
    bool infinite = false;   // "go infinite" (or "go" with no limit): the move waits for stop
    bool pondering = false;  // "go ponder" before "ponderhit"
    bool stopRequested = false;
    bool quitRequested = false;
    bool inputEnded = false;
    // Options.
    bool ponder = false;
    int multiPv = 1;
    // The limits a ponder search takes on at "ponderhit", and the moves of "searchmoves".
    SearchLimits ponderLimits;
    RootExclusions searchMoves;
};
extern UciState uci;
// Puts the UCI state back as it is at start-up (the buffers are left as they are).
void ResetUciState();
// Speaks UCI until "quit" or the end of input (after "uci" at the console).
void UciLoop();

// Where protocol lines come from (standard input unless a test substitutes a stream).
extern FILE* inputStream;

// Lines read while the engine searched, handled in order once the search is over.
constexpr int kQueuedLines = 64;
struct InputQueue {
    char lines[kQueuedLines][kLineSize];
    int first = 0;
    int count = 0;
    int ended = 0;  // the input ended while the engine searched
};
extern InputQueue inputQueue;
// True when a line (or the end of input) is waiting on inputStream, without reading it. The
// default asks the platform layer (InputWaiting); tests replace it.
extern bool (*inputWaiting)();
bool StreamHasInput();
// Called by the search every few thousand nodes: reads the waiting lines into the queue and
// says whether the search must end now (any line but "." in analysis, "?" in a game search).
bool CheckInputWhileSearching();
// Hard limit in milliseconds for the engine's next game search (0: none), as the time manager
// gives it in the shell's mode.
int32_t HardLimitMs();
// Runs (or runs again) the analysis search of the current position.
void RunAnalysis();
// Start-up handling of the command line: sets the table size from a hash option (the argument
// after one is skipped) and the settings file from "-settings FILE" or "-recommended".
void ReadOptions(int argc, char** argv);
void PrintBanner();
const char* EngineVersion();
// Runs start-up, the loop and shutdown; returns the exit status.
int RunEngine(int argc, char** argv);
// Reads and executes lines until the input ends or a game ends by rule or resignation.
void CommandLoop();
// Executes one input line (as read, with its end-of-line).
void HandleLine(char* line);
// Reads one line of at most 255 characters, first from the lines queued during a search;
// false at the end of input.
bool ReadLine(char* buf);
// Reads one line from inputStream into a buffer of size bytes; a longer line is read to its end
// and given as kOverlongLine, its first 40 characters and the end of line. False at the end of
// input.
bool ReadInputLine(char* buf, int size);

// True when the loop must let the engine move now.
bool EnginesTurn();
// Takes away every castling right of the current position, with their keys.
void RemoveCastlingRights();

// What the engine's turn does before its search (the endgame switch and its message, the
// material census, the clock of protocol mode); the bench calls it too.
void PrepareEngineSearch();
// The limits of a search for the shell's game and mode: depth, clock, analysis, exclusions,
// the previous score and the front end's reporter of the thinking.
// (A ponder hit takes the clock's limits from them while its search runs deeper in its tree.)
SearchLimits ShellSearchLimits();
// Searches the current position for the side to move, as the engine's colour, and keeps the
// result (bestMove, searchScore, lastSearch), which it returns.
const SearchResult& SearchPosition(const SearchLimits& limits);
// Searches the current position for the side to move with ShellSearchLimits and keeps the
// result (bestMove, searchScore, lastSearch); a mate or stalemate on the board is announced
// as the game and mode call for, and the engine then plays neither side.
void SearchFromShell();
// The engine's turn; returns false when the game has ended and the loop must return.
bool EngineMove();
// What the engine's turn does after its search (bestMove, searchScore, lastSearch): the
// resignation, draw claims and offers, the move line and the move; the same return.
bool FinishEngineMove();
// After the engine's move, with a settings file in protocol mode: the reply its search expects
// (the principal line's second move, or the table's move when the line stopped at the first),
// if it is legal, for the position the move left.
void NoteExpectedReply();
// The expected reply when the game stands where the engine's move left it; false otherwise.
bool ExpectedReply(Move* reply);
// Pondering (protocol mode, "hard", with a settings file): true when the engine should now
// think on the opponent's time, on the position after the expected reply.
bool PonderDue();
// Thinks on the opponent's time until the interface's next move or a line that changes the
// game: on the expected move the search goes on as the engine's own and its move is played
// (FinishEngineMove's return); on any other line the expected move is taken back and the line
// waits in the input queue, the game as the engine's move left it (true).
bool Ponder();
// "hint" in protocol mode with a settings file: the expected reply, when there is one.
void AnswerHint();
void CountMaterial();
void AnswerDrawOffer();
// True when the game position has occurred three times since the last irreversible ply.
bool GameIsThreeFold();
bool GameIsFiftyMoves();

// In protocol mode, the engine's budget for its next move when "time" has not reported its
// clock: from the base time of "level", the default time per move, or no limit after "sd".
void SetProtocolClock();
// Table size in bits for "memory N", or -1 when the size is left unchanged.
int MemoryBits(long megabytes);

// Writes the move's text into buf (at least 10 characters); sets captureMark.
void FormatMove(const Move& m, bool blankLetters, char* buf);
// The same in the circumstances of the context instead of the current ones.
void FormatMoveIn(const Move& m, const MoveTextContext& context, bool blankLetters, char* buf);
// The text of the move recorded at the ply, as it read when it was recorded.
void RecordedMoveText(int ply, char* buf);
// Matches the text against the legal moves and plays the first that fits.
void ParseMove(char* text);
// What an interface move's text does to searchScore before it is played: the castling award
// comes off when the engine's opponent castles by the king's coordinates (e1g1, e1c1).
int CastlingInputScore(const char* text);

// ---- Thinking output ----
// The reporters the front ends install in a search's limits: the console's lines (each also
// whispered to an ICS, and a shortest mate found noted, as asked), protocol 2's (each change of
// the best move too) and UCI's "info" lines. Each writes the search's notes and statistics too.
SearchReporter ConsoleReporter(bool whisper, bool noteShortestMate);
SearchReporter ProtocolReporter(bool whisper);
SearchReporter UciReporter();
// The text of a move of a search's line as the console shows it: the move's text, or with the
// quiescence marks, '.' in front and cut to 7 characters, or cut to 6 and padded to 7.
void PathMoveText(const PathMove& p, char* buf);
// A search's line in the console's columns: six moves of 8 characters to a row, each row after
// the first indented under the first move, the last filled with blanks to its end.
void PrintPath(const PathMove* path);
// The same for texts given one at a time: the text at the index, then the filling after count.
void PrintLineColumn(int index, const char* text);
void EndLineColumns(int count);

// The move in coordinate notation (e2e4, e7e8q, castling e1g1): the form of the protocol mode's
// move lines and thinking lines. buf holds at least 6 characters.
void CoordinateText(const Move& m, char* buf);
enum class MoveTextMatch { NotAMove, Illegal, Legal };
// Finds the one legal move that a text in coordinate notation or SAN names (found is set only
// for Legal); Illegal also covers a SAN text that fits several moves.
MoveTextMatch MatchMoveText(const char* text, Move* found);

// Plays a legal move of the interface's and counts it.
void PlayInterfaceMove(const Move& m);
void NewGame();
// After NewGame for a game the interface starts ("new", or the game "xboard" prepares): the
// engine plays black, the game's counters and clock commands start afresh. In protocol mode,
// where one process plays game after game, what the last game left (its result, endgame phase,
// draw and resignation counts, excluded moves) is cleared as well.
void StartNextGame();
// What a game leaves that the next must not inherit: its end (mate found, endgame phase, draw
// and resignation counts, the last search's move and score) and its excluded moves.
void ForgetLastGame();
// "setboard": the position of a FEN of six fields (the two counters may be missing). A FEN
// that is no legal position is refused with one line, and the game stays as it was.
void SetBoardFromFen(const char* fen);
// The position of a FEN set up as SetBoardFromFen reads it, without the shell's game counters;
// freshTable false keeps the table and its keys (a later position of the same game). False, with
// nothing changed, for a FEN that is no legal position.
bool SetUpFenPosition(const char* fen, bool freshTable);
// The game counters of a new game from the position on the board (edited: a set-up rather
// than the initial position), with nothing of the last game kept.
void StartGameFromPosition(bool edited);
// The initial position as "new" sets it up, keeping the table, its keys and the settings.
void SetUpInitialPositionInGame();
void EditPosition();
void PlacePieceFromText(const char* text);
void TakeBack(const char* text);
// The diagram; every line starts with the prefix ("# " makes it comment lines in protocol mode).
void PrintBoard(const char* prefix = "");

// Sets up a position from a FEN (pieces, side, castling, en passant) with fresh keys and
// tables, for tools and tests. Returns false, leaving an empty board, when it cannot be read.
bool LoadFen(const char* fen, bool fischerRandom = false);

// Puts every process-wide value back to its start-up state and releases the table and paths
// (for tools, tests and fuzzing that run many independent sessions in one process).
void ResetProcessState();

// The bench (bench.cpp): its positions, and one of them searched to the depth on the threads
// from a clean state with a fixed key seed and a fresh table, the built-in settings, by the
// played engine or the engine's own search. ok is false for an unreadable FEN.
struct BenchResult {
    uint64_t nodes = 0;
    double seconds = 0;
    bool ok = true;
};
int BenchPositionCount();
const char* BenchPosition(int i);
BenchResult BenchSearch(const char* fen, int depth, int threads, bool played);
// "vexaron bench [depth]": every position searched by the played engine on one thread; the last
// line is "N nodes M nps". Returns the exit status.
int RunPlayedBench(int argc, char** argv);
