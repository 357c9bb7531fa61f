/*
 * Checks that preferences and the secure store keep their values on disk, apart from each other
 * and under restricted file modes. Most persistence checks open a second object on the same
 * folder, so the values must come from the file and not from memory. One test forks a writer
 * process and kills it to see what survives. Both stores are also given awkward content, such as
 * quotes and SQL in a value or a file that is not valid JSON.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/engine/Paths.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SecureStorage.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;
using zintu::test::TempDir;

class PrefsTest : public EngineTest {};

TEST_F(PrefsTest, ValuesRoundTripAndMissingKeysReadDefaults) {
    Prefs& p = ctx().prefs();
    EXPECT_EQ(p.getInt("Gold"), 0);
    EXPECT_EQ(p.getInt("Gold", 7), 7);
    EXPECT_FLOAT_EQ(p.getFloat("Volume"), 0.f);
    EXPECT_EQ(p.getString("Name"), "");
    EXPECT_FALSE(p.hasKey("Gold"));

    // The smallest int, written as a subtraction because 2147483648 does not fit in an int.
    p.setInt("Gold", -2147483647 - 1);
    p.setFloat("Volume", 0.75f);
    // Quotes and SQL text must come back unchanged, as data and not as part of a statement.
    p.setString("Name", "Ayşe 'quoted' \"x\"; DROP TABLE prefs;--");
    EXPECT_EQ(p.getInt("Gold"), -2147483647 - 1);
    EXPECT_FLOAT_EQ(p.getFloat("Volume"), 0.75f);
    EXPECT_EQ(p.getString("Name"), "Ayşe 'quoted' \"x\"; DROP TABLE prefs;--");
    // A key holds one type: reading it as another gives the default.
    EXPECT_EQ(p.getInt("Volume", 3), 3);
    EXPECT_EQ(p.getString("Gold", "none"), "none");

    p.deleteKey("Gold");
    EXPECT_FALSE(p.hasKey("Gold"));
    EXPECT_TRUE(p.hasKey("Name"));
    p.deleteAll();
    EXPECT_FALSE(p.hasKey("Name"));
}

TEST_F(PrefsTest, ValuesSurviveReopeningAndProfilesAreSeparate) {
    auto dirA = profileDir(dataDir(), "alice");
    auto dirB = profileDir(dataDir(), "bob");
    {
        // This object goes out of scope before the folder is opened again below.
        Prefs a(dirA);
        a.setInt("Sound", 1);
        a.setString("Lang", "tr");
    }
    Prefs a(dirA), b(dirB);
    EXPECT_EQ(a.getInt("Sound"), 1);
    EXPECT_EQ(a.getString("Lang"), "tr");
    EXPECT_FALSE(b.hasKey("Sound"));
}

TEST_F(PrefsTest, ProfileNamesCannotLeaveTheDataFolder) {
    auto dir = profileDir(dataDir(), "../../etc");
    // The dots and slashes must not climb out: the result is still a direct child of the profiles
    // folder.
    EXPECT_EQ(dir.parent_path(), dataDir() / "profiles");
    EXPECT_EQ(sanitizeProfileName(""), "default");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {
// Opens its own connection and asks SQLite to check the whole file; a sound database answers with
// a single row, "ok".
bool integrityOk(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    // Must come before the close, which SQLite refuses while a statement is open. Finalizing a
    // null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}
}  // namespace

// A child process writes ascending values and reports each one once its set returned; the
// parent kills it with SIGKILL mid-stream. Every acknowledged value must be there afterwards.
TEST_F(PrefsTest, AcknowledgedWritesSurviveSigkillAndTheFileStaysIntact) {
    // Shared by the three rounds, so later ones open a database whose last writer was killed.
    auto dir = dataDir() / "killed";
    for (int round = 0; round < 3; ++round) {
        int pipefd[2];
        ASSERT_EQ(::pipe(pipefd), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipefd[0]);
            // Opened after the fork, since an SQLite connection must not be carried into a child
            // process.
            Prefs p(dir);
            for (int i = 1;; ++i) {
                // The counter goes first, then the text, then the acknowledgement; the checks
                // after the kill rely on this order.
                p.setInt("counter", i);
                p.setString("text", std::string(200 + i % 50, 'x') + std::to_string(i));
                // If the pipe fails, _exit ends the child without running the parent's test code
                // or exit handlers.
                if (::write(pipefd[1], &i, sizeof i) != sizeof i) ::_exit(1);
            }
        }
        ::close(pipefd[1]);
        // The parent has closed its write end, so reading stops at end of file once the child is
        // dead instead of blocking.
        int acked = 0, v = 0;
        // The kill follows 20, 35 and then 50 acknowledgements.
        int wanted = 20 + round * 15;
        while (acked < wanted && ::read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;
        ::kill(pid, SIGKILL);
        // Acknowledgements already in the pipe are later writes that returned too.
        int status = 0;
        ::waitpid(pid, &status, 0);
        while (::read(pipefd[0], &v, sizeof v) == sizeof v) acked = v;
        ::close(pipefd[0]);
        // Shows that the child died from the signal and did not leave through its own _exit.
        ASSERT_TRUE(WIFSIGNALED(status));

        Prefs reopened(dir);
        int stored = reopened.getInt("counter");
        EXPECT_GE(stored, acked) << "round " << round;
        // The child may have stored one more value and died before reporting it.
        EXPECT_LE(stored, acked + 1);
        std::string text = reopened.getString("text");
        // The text is written after the counter, so it can lag by one: with 41 stored it may still
        // end in 40.
        EXPECT_TRUE(text.ends_with(std::to_string(stored)) ||
                    text.ends_with(std::to_string(stored - 1)));
        // Closed first, so that the integrity check has the file to itself.
        reopened.close();
        EXPECT_TRUE(integrityOk(dir / "prefs.sqlite"));
    }
}

TEST_F(PrefsTest, SecureStorageIsPrivateAndRoundTrips) {
    auto& s = ctx().secure();
    EXPECT_FALSE(s.get("session").has_value());
    s.set("session", "tok-SECRET-123");
    s.set("other", "v");
    s.erase("other");
    struct stat st {};
    ASSERT_EQ(::stat(s.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(s.file().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    SecureStorage again(ctx().profileDir());
    EXPECT_EQ(again.get("session").value_or(""), "tok-SECRET-123");
    EXPECT_FALSE(again.get("other").has_value());
    // Not in the preference store, and never printed.
    EXPECT_FALSE(ctx().prefs().hasKey("session"));
    // Hands the stored value to the logger on purpose; the captured log must not contain it.
    ctx().log().info("token is tok-SECRET-123");
    EXPECT_FALSE(logContains("tok-SECRET-123"));
}

TEST_F(PrefsTest, UnreadableSecureStoreCountsAsEmpty) {
    auto& s = ctx().secure();
    s.set("a", "1");
    { std::ofstream(s.file(), std::ios::trunc) << "{not json"; }
    // Opening a damaged file must not throw; it reads as a store without entries.
    SecureStorage again(ctx().profileDir());
    EXPECT_FALSE(again.get("a").has_value());
    // Writing must replace the damaged content with a readable file, which the third object
    // confirms.
    again.set("b", "2");
    SecureStorage third(ctx().profileDir());
    EXPECT_EQ(third.get("b").value_or(""), "2");
}
