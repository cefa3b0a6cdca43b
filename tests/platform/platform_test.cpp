// The platform layer on the system it was built for: the input check on pipes and files, the
// regular-file test and the wall clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "support/support.h"

namespace {

// A pipe whose reading end is an unbuffered stream, as the engine's standard input is made.
struct Pipe {
    Pipe() {
        int ends[2] = {-1, -1};
#ifdef _WIN32
        const bool made = _pipe(ends, 4096, _O_BINARY) == 0;
#else
        const bool made = pipe(ends) == 0;
#endif
        if (!made) return;
        writeEnd = ends[1];
        reader = fdopen(ends[0], "rb");
        if (reader != nullptr) setvbuf(reader, nullptr, _IONBF, 0);
    }
    ~Pipe() {
        CloseWriter();
        if (reader != nullptr) fclose(reader);
    }
    bool Write(const char* text) const {
        const int n = static_cast<int>(strlen(text));
        return write(writeEnd, text, n) == n;
    }
    void CloseWriter() {
        if (writeEnd >= 0) close(writeEnd);
        writeEnd = -1;
    }
    std::string ReadLine() const {
        char line[64];
        return fgets(line, sizeof line, reader) ? std::string(line) : std::string("(end)");
    }
    FILE* reader = nullptr;
    int writeEnd = -1;
};

TEST(InputWaiting, APipeHasInputOnlyWhileALineOrItsEndIsInIt) {
    Pipe p;
    ASSERT_NE(p.reader, nullptr);
    EXPECT_FALSE(InputWaiting(p.reader)) << "an empty pipe whose writer is still there";
    ASSERT_TRUE(p.Write("go\n?\n"));
    EXPECT_TRUE(InputWaiting(p.reader));
    EXPECT_EQ(p.ReadLine(), "go\n");
    // The stream is unbuffered: the second line is still in the pipe, not read ahead by stdio
    // where the check could not see it.
    EXPECT_TRUE(InputWaiting(p.reader)) << "the second line went unseen";
    EXPECT_EQ(p.ReadLine(), "?\n");
    EXPECT_FALSE(InputWaiting(p.reader));
    // The writer's end: a read returns at once, so the end counts as input.
    p.CloseWriter();
    EXPECT_TRUE(InputWaiting(p.reader));
    EXPECT_EQ(p.ReadLine(), "(end)");
}

TEST(InputWaiting, ADiskFileAlwaysHasInputAndIsARegularFile) {
    const std::string folder = testing_support::MakeTempFolder("vexaron-platform");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/input.txt";
    std::ofstream(path) << "new\n";
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(InputWaiting(f));
    EXPECT_TRUE(IsRegularFile(f));
    char line[16];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_TRUE(InputWaiting(f)) << "at its end a file still never blocks";
    fclose(f);
    EXPECT_TRUE(testing_support::RemoveFolder(folder));
}

TEST(IsRegularFile, APipeIsNot) {
    Pipe p;
    ASSERT_NE(p.reader, nullptr);
    EXPECT_FALSE(IsRegularFile(p.reader));
}

TEST(ReadWallClock, GivesTheTimeOfDayInSecondsAndMilliseconds) {
    const time_t before = time(nullptr);
    long seconds = 0;
    int millis = -1;
    ReadWallClock(&seconds, &millis);
    const time_t after = time(nullptr);
    // Counted from 1970 as time() counts (a wrong epoch is off by centuries).
    EXPECT_GE(seconds, static_cast<long>(before) - 1);
    EXPECT_LE(seconds, static_cast<long>(after) + 1);
    EXPECT_GE(millis, 0);
    EXPECT_LE(millis, 999);
}

}  // namespace

// A large block arrives zeroed, can be written to its last byte, and on Linux starts on a huge
// page boundary (the table's probes depend on huge pages for their address cache).
TEST(AllocateLargeBlock, ZeroedWritableAndAlignedOnLinux) {
    for (size_t bytes : {size_t{1} << 20, (size_t{5} << 21) + 20, size_t{10485760}}) {
        unsigned char* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
#ifdef __linux__
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (uintptr_t{1} << 21), 0u) << bytes;
#endif
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; i += 4093) nonZero += block[i] != 0;
        nonZero += block[bytes - 1] != 0;
        EXPECT_EQ(nonZero, 0u) << bytes;
        block[0] = 1;
        block[bytes - 1] = 2;
        EXPECT_EQ(block[bytes - 1], 2);
        ReleaseLargeBlock(block, bytes);
    }
}
