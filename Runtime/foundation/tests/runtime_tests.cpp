/*
 * Exercises the process-wide foundation helpers: command-line options, time, UUIDs, hashes and the
 * ordered init/cleanup registry. The parsed command line is global, so the tests that set it free
 * it before they end. The two registry tests share the Calls() log, which the callbacks append to
 * and each test clears before it measures. Pair B enters the registry from a static initialiser,
 * while A and C enter only when the first registry test runs, so the second test counts calls
 * instead of naming them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/foundation/CommandLine.h"
#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/foundation/UUID.h"

TEST(CommandLine, OptionsAndValues)
{
    const char* argv[] = {"kavra-player",  "-batchmode", "-fmoddebuglevel", "3",
                          "-fmodprofiler", "-data",      "/srv/Data",       "-last"};
    // The count of 8 includes the program name, so the argument count below is 7: five options
    // plus the values "3" and "/srv/Data".
    ParseCommandLine(8, argv);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsAutomated());
    EXPECT_TRUE(HasCommandLineOption("fmodprofiler"));
    EXPECT_FALSE(HasCommandLineOption("kavra-player")); // the program is not an option
    EXPECT_FALSE(HasCommandLineOption("fmod"));         // whole names only
    EXPECT_EQ(GetCommandLineValue("fmoddebuglevel"), "3");
    EXPECT_EQ(GetCommandLineValue("data"), "/srv/Data");
    EXPECT_EQ(GetCommandLineValue("last"), "");    // nothing after it
    EXPECT_EQ(GetCommandLineValue("missing"), ""); // absent
    EXPECT_EQ(GetCommandLineArgumentCount(), 7);
    // Freeing resets the flags as well as the count, so later tests don't inherit batch mode.
    FreeCommandLine();
    EXPECT_FALSE(IsBatchmode());
    EXPECT_EQ(GetCommandLineArgumentCount(), 0);
}

TEST(Time, MonotonicAndSleeps)
{
    const double t0 = GetTimeSinceStartup();
    EXPECT_GE(t0, 0.0);
    SleepSeconds(0.02);
    const double t1 = GetTimeSinceStartup();
    // The bound sits 1 ms under the requested 20 ms, leaving room for clock granularity.
    EXPECT_GE(t1 - t0, 0.019);
    SleepSeconds(-1.0); // returns at once
    const auto ticks0 = GetTicks();
    // Equality is accepted because two reads in a row may land on the same tick.
    EXPECT_GE(GetTicks(), ticks0);
}

TEST(UUID, Version4AndLowercaseHex)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        UInt8 uuid[16];
        CreateUUID(uuid);
        // The high nibble of byte 6 holds the version, and the top two bits of byte 8 hold the
        // variant, binary 10, so byte 8 lies between 0x80 and 0xBF.
        EXPECT_EQ(uuid[6] >> 4, 4);
        EXPECT_EQ(uuid[8] & 0xC0, 0x80);
        const std::string hex = UUIDToHexString(uuid);
        ASSERT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(hex);
    }
    // The set drops duplicates, so 64 entries mean that no two of the generated ids were equal.
    EXPECT_EQ(seen.size(), 64u);
    // Covers every hex digit and pins the layout: bytes in array order, high nibble first, with no
    // dashes.
    const UInt8 fixed[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(UUIDToHexString(fixed), "00112233445566778899aabbccddeeff");
}

TEST(Hash, Crc32KnownValues)
{
    EXPECT_EQ(CRC32Table[1], 0x77073096u);
    EXPECT_EQ(CRC32Table[255], 0x2D02EF8Du);
    // 0xCBF43926 is the standard CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(ComputeCRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCRC32("", 0), 0u);
    // Chunked updates equal one pass.
    const UInt32 part = CRC32Update(0, "1234", 4);
    // The returned value feeds straight into the next call, so callers start from 0 and need no
    // inversion of their own between chunks.
    EXPECT_EQ(CRC32Update(part, "56789", 5), 0xCBF43926u);
}

TEST(Hash, MurmurDependsOnEveryByteAndTheSeed)
{
    // Every tail length: changing any single byte changes the hash.
    const char text[] = "The quick brown fox jumps over the lazy dog";
    // Lengths 0 to 17 go through every remainder of the 4-byte blocks of the 32-bit hash and the
    // 8-byte blocks of the 64-bit one, with and without full blocks before the tail.
    for (size_t len = 0; len <= 17; ++len)
    {
        std::string a(text, len);
        const UInt32 h32 = MurmurHash2A(a.data(), a.size(), kMurmurHash2ASeed);
        const UInt64 h64 = MurmurHash64A(a.data(), a.size(), kMurmurHash64ASeed);
        EXPECT_EQ(h32, MurmurHash2A(a.data(), a.size(), kMurmurHash2ASeed));
        EXPECT_NE(h32, MurmurHash2A(a.data(), a.size(), kMurmurHash2ASeed + 1));
        EXPECT_NE(h64, MurmurHash64A(a.data(), a.size(), kMurmurHash64ASeed + 1));
        for (size_t i = 0; i < len; ++i)
        {
            std::string b = a;
            // Flipping one bit keeps the length equal, so a different hash can only come from the
            // byte itself.
            b[i] ^= 0x01;
            EXPECT_NE(h32, MurmurHash2A(b.data(), b.size(), kMurmurHash2ASeed)) << len << "/" << i;
            EXPECT_NE(h64, MurmurHash64A(b.data(), b.size(), kMurmurHash64ASeed)) << len << "/" << i;
        }
    }
    // The length is mixed in: a trailing zero byte changes the hash.
    EXPECT_NE(MurmurHash2A("ab", 2, 0), MurmurHash2A("ab\0", 3, 0));
    EXPECT_EQ(kMurmurHash64ASeed, 0xDEADBEEF186726FEull);
}

namespace
{
// A function-local static is built on first use, so the log is ready for a callback however early
// it runs.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
void InitA()
{
    Calls().push_back("init A");
}
void InitB()
{
    Calls().push_back("init B");
}
void InitC()
{
    Calls().push_back("init C");
}
void CleanupA()
{
    Calls().push_back("cleanup A");
}
void CleanupB()
{
    Calls().push_back("cleanup B");
}
void CleanupC()
{
    Calls().push_back("cleanup C");
}

// Registered from a static initialiser, before main, like engine modules do.
RegisterRuntimeInitializeAndCleanup s_RegisterB(InitB, CleanupB, 5);
} // namespace

TEST(InitCleanup, AscendingOrderStableForEqualOrdersThenReverse)
{
    // A has the lowest order, -1, and runs first. B and C tie at 5, and B wins because its static
    // registration came before this test.
    RegisterInitAndCleanup(-1, InitA, CleanupA);
    RegisterInitAndCleanup(5, InitC, CleanupC);  // after B: same order, registered later
    RegisterInitAndCleanup(0, nullptr, nullptr); // ignored
    Calls().clear();
    RunInitCallbacks();
    const std::vector<std::string> inits = {"init A", "init B", "init C"};
    EXPECT_EQ(Calls(), inits);
    Calls().clear();
    RunCleanupCallbacks();
    const std::vector<std::string> cleanups = {"cleanup C", "cleanup B", "cleanup A"};
    EXPECT_EQ(Calls(), cleanups);
}

TEST(InitCleanup, RuntimeInitializeRunsOnceAndGivesTheMainTempStack)
{
    Calls().clear();
    const char* argv[] = {"player", "-automated"};
    RuntimeInitialize(2, argv);
    EXPECT_TRUE(IsRuntimeInitialized());
    EXPECT_TRUE(IsAutomated());
    EXPECT_EQ(GetThreadTempAllocator()->GetBlockSize(), kMainThreadTempAllocatorSize);
    // At this point the log holds init calls only, which makes its size the baseline for both
    // repeat checks below.
    const size_t initCalls = Calls().size();
    EXPECT_GE(initCalls, 1u);
    RuntimeInitialize(2, argv); // second call: nothing
    EXPECT_EQ(Calls().size(), initCalls);
    RuntimeCleanup();
    RuntimeCleanup(); // once
    // Each init is matched by one cleanup: 3 inits would give 6 entries, and a second cleanup pass
    // that ran would give 9.
    EXPECT_EQ(Calls().size(), initCalls * 2);
    FreeCommandLine();
}
