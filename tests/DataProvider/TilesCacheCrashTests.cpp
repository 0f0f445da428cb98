// Crash and corruption: writers killed at random points (SIGKILL, the point chosen by a count of
// finished operations, not by time), and random byte flips in both files. Every reopen must
// succeed; every tile reads back whole as one of the versions written, or not at all; no page
// belongs to two tiles; a trim afterwards leaves a consistent cache.
//
// The writer is this test program itself, started with a filter that selects the disabled
// writer test and the folder and seed in its environment.

#include "TilesCacheTestSupport.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>

extern char** environ;

namespace tctest {
namespace {

constexpr uint32 kPage = 512;
constexpr int32 kTiles = 60;
const char* const kChildEnv = "TARVUNE_TILECACHE_WRITER";

uint64 CrashTile(int32 i)
{
    // Levels 12 and 5 over a handful of zones.
    return (i % 4 == 3) ? TileAt(5, 20 + i % 7, 10 + i % 5) : TileAt(12, 40 + i % 9, 40 + i / 9);
}

uint64 FillerTile(int32 i)
{
    return TileAt(12, 2000 + i % 512, 2000 + i / 512);
}

// The writer: adds, rewrites, deletes and reads tiles, reopening now and then (commits), with a
// zone cache of 3 so that evictions write rows too. One line on stdout per finished operation.
TEST(TilesCacheCrashWriter, DISABLED_Writer)
{
    const char* env = std::getenv(kChildEnv);
    ASSERT_NE(env, nullptr);
    std::string arg(env);
    const size_t sep = arg.find(';');
    const std::string dir = arg.substr(0, sep);
    const uint32 seed = uint32(std::stoul(arg.substr(sep + 1)));
    ASSERT_TRUE(zp::Platform::Init(false));
    zptest::InstallCapture(5);
    dp::cache::CGenericTilesCache cache;
    const zp::StringW folder(dir.c_str());
    ASSERT_TRUE(cache.Open(folder.GetPtr(), u"tc", Settings(1, kPage, 3)));
    std::mt19937 rng(seed);
    for (uint32 op = 0;; ++op) {
        const uint64 id = CrashTile(int32(rng() % kTiles));
        const uint32 kind = rng() % 20;
        if (kind < 12) {
            const uint32 size = rng() % 8 == 0 ? 0 : 12 + rng() % 4000;
            std::vector<uint8_t> b = TileBytes(id, seed * 100000 + op, size);
            cache.AddCachedTile(id, b.data(), size, op);
        } else if (kind < 15) {
            cache.DelCachedTile(id);
        } else {
            zp::BinMem out;
            uint32 uv = 0;
            if (cache.GetCachedTile(id, out, uv) && out.GetSize() > 0 &&
                !IsSomeVersion(id, out.GetData(), uint32(out.GetSize())))
                std::abort();
        }
        if (op % 37 == 36) {
            cache.Close();
            if (!cache.Open(folder.GetPtr(), u"tc", Settings(1, kPage, 3)))
                std::abort();
        }
        std::printf("%u\n", op);
        std::fflush(stdout);
    }
}

// Starts the writer; answers its pid and the read end of its stdout.
pid_t StartWriter(const std::string& dir, uint32 seed, int& readFd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        envs.emplace_back(*e);
    envs.push_back(std::string(kChildEnv) + "=" + dir + ";" + std::to_string(seed));
    std::vector<char*> envp;
    for (auto& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string a1 = "--gtest_also_run_disabled_tests";
    std::string a2 = "--gtest_filter=TilesCacheCrashWriter.DISABLED_Writer";
    char* argv[] = {self.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    readFd = fds[0];
    return pid;
}

// Reads until count lines arrived or the writer's output ended.
void WaitForLines(int fd, uint32 count)
{
    char buf[4096];
    uint32 lines = 0;
    while (lines < count) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            lines += buf[i] == '\n' ? 1 : 0;
    }
}

// Walks the chains of every record with data in a closed cache's files: false when a page is
// reached by two records (or a chain leaves the file). pages gets every page reached.
bool ChainsAreDisjoint(const std::string& toc, const std::string& bin, std::set<int64>& pages)
{
    const std::vector<uint8_t> file = ReadFile(bin);
    if (file.size() < 512)
        return false;
    const uint32 P = uint32(ReadLE(file, 0, 4));
    const int64 end = int64(ReadLE(file, 4, 8));
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(toc.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT tiles FROM Zones", -1, &st, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
        std::vector<uint8_t> b(p, p + sqlite3_column_bytes(st, 0));
        for (size_t at = 0; ok && at + 32 <= b.size(); at += 32) {
            const uint64 id = ReadLE(b, at, 8);
            const uint32 crc = uint32(ReadLE(b, at + 8, 4));
            const uint32 size = uint32(ReadLE(b, at + 12, 4));
            int64 page = int64(ReadLE(b, at + 16, 8));
            const uint32 count = size == 0 ? 0 : (size + P - 21) / (P - 20);
            for (uint32 k = 0; ok && k < count; ++k) {
                if (page < 512 || page + P > end || (page - 512) % P != 0) {
                    ok = false;
                    break;
                }
                const size_t t = size_t(page) + P - 20;
                ok = ReadLE(file, t + 4, 8) == id && uint32(ReadLE(file, t, 4)) == crc &&
                     pages.insert(page).second;
                page = int64(ReadLE(file, t + 12, 8));
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// Pages below the end offset that no record reaches and the free list does not hold.
int64 OrphanPages(const std::string& toc, const std::string& bin)
{
    std::set<int64> used;
    if (!ChainsAreDisjoint(toc, bin, used))
        return -1;
    const std::vector<uint8_t> file = ReadFile(bin);
    const uint32 P = uint32(ReadLE(file, 0, 4));
    const int64 end = int64(ReadLE(file, 4, 8));
    const uint32 freeCount = uint32(ReadLE(file, 12, 4));
    for (uint32 i = 0; i < freeCount; ++i)
        used.insert(int64(ReadLE(file, size_t(end) + 8 * i, 8)));
    return (end - 512) / P - int64(used.size());
}

TEST_F(TilesCacheTest, KilledWritersLeaveAConsistentCache)
{
    // Fillers first, so that the cache is large enough to be trimmed at the end.
    ASSERT_TRUE(Open(Settings(1, kPage)));
    for (int32 i = 0; i < 3000; ++i)
        ASSERT_TRUE(Add(FillerTile(i), 400));
    m_cache.Close();

    std::mt19937 rng(20261217);
    for (uint32 run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        int fd = -1;
        const pid_t pid = StartWriter(m_dir, run + 1, fd);
        ASSERT_GT(pid, 0);
        WaitForLines(fd, 1 + rng() % 250);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fd);
        // The writer must have been killed, not have failed on its own.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        ASSERT_TRUE(Open(Settings(1, kPage)));
        for (int32 i = 0; i < kTiles; ++i) {
            const uint64 id = CrashTile(i);
            std::vector<uint8_t> b;
            if (Get(id, b) && !b.empty()) {
                ASSERT_TRUE(IsSomeVersion(id, b.data(), uint32(b.size()))) << std::hex << id;
            }
        }
        m_cache.Close();
        std::set<int64> pages;
        ASSERT_TRUE(ChainsAreDisjoint(Toc(), Bin(), pages));
    }

    const int64 orphansBefore = OrphanPages(Toc(), Bin());
    ASSERT_GE(orphansBefore, 0);
    ASSERT_TRUE(Open(Settings(1, kPage)));
    dp::cache::TTrimResult r;
    do {
        r = m_cache.TrimStorage(0.6, 0, false, true);
    } while (r.nStatus == 0);
    EXPECT_TRUE(m_cache.IntegrityCheck());
    for (int32 i = 0; i < kTiles; ++i) {
        std::vector<uint8_t> b;
        if (Get(CrashTile(i), b) && !b.empty()) {
            EXPECT_TRUE(IsSomeVersion(CrashTile(i), b.data(), uint32(b.size())));
        }
    }
    m_cache.Close();
    const int64 orphansAfter = OrphanPages(Toc(), Bin());
    EXPECT_GE(orphansAfter, 0);
    // The relocation walked the whole file: every orphan page was found and cut or freed.
    EXPECT_LE(orphansAfter, orphansBefore);
    EXPECT_EQ(orphansAfter, 0);
}

TEST_F(TilesCacheTest, ByteFlipsNeverGiveWrongBytes)
{
    ASSERT_TRUE(Open(Settings(1, kPage)));
    for (int32 i = 0; i < kTiles; ++i)
        ASSERT_TRUE(Add(CrashTile(i), 100 + 97 * uint32(i), 1));
    ASSERT_TRUE(m_cache.DelCachedTile(CrashTile(5)));
    m_cache.Close();
    const std::vector<uint8_t> toc = ReadFile(Toc());
    const std::vector<uint8_t> bin = ReadFile(Bin());
    std::mt19937 rng(4242);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> t = toc;
        std::vector<uint8_t> b = bin;
        const int flips = 1 + int(rng() % 16);
        for (int k = 0; k < flips; ++k) {
            // Half of the flips hit the headers, where the numbers that steer reading live.
            if (rng() % 2) {
                b[rng() % (rng() % 2 ? 64 : b.size())] ^= uint8_t(1 + rng() % 255);
            } else {
                t[rng() % t.size()] ^= uint8_t(1 + rng() % 255);
            }
        }
        WriteFile(Toc(), t);
        WriteFile(Bin(), b);
        for (int pass = 0; pass < 2; ++pass) { // a damaged table drops at the next open
            ASSERT_TRUE(Open(Settings(1, kPage)));
            for (int32 i = 0; i < kTiles; ++i) {
                std::vector<uint8_t> got;
                if (Get(CrashTile(i), got)) {
                    // Tile 7 was rewritten by the first pass; a table of contents too damaged
                    // to take that write may still give the first version, whole.
                    const bool first = got == TileBytes(CrashTile(i), 1, 100 + 97 * uint32(i));
                    const bool second =
                        i == 7 && pass == 1 && got == TileBytes(CrashTile(i), 2, 3000);
                    EXPECT_TRUE(first || second) << i;
                }
            }
            m_cache.IntegrityCheck();
            ASSERT_TRUE(Add(CrashTile(7), 3000, 2));
            EXPECT_TRUE(Same(CrashTile(7), 3000, 2));
            m_cache.Close();
        }
    }
}

} // namespace
} // namespace tctest
