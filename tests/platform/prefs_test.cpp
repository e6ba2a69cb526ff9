// Stored settings: defaults, types, surviving a restart and a writer killed mid-write.
#include "platform/prefs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works on a settings file in a fresh directory that is removed when the test ends.
// Values are set through one Prefs and read through another opened on the same path, so what comes
// back must have passed through the file. The later tests damage that file or kill its writer, and
// check which values remain and where the bad text went.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/qor-prefs-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(Prefs, DefaultsTypesAndRestart) {
    TempDir dir;
    const std::string file = (dir.path / "settings.json").string();
    {
        engine::Prefs p;
        p.open(file);
        EXPECT_EQ(p.getInt("soundOn", -1), -1);
        EXPECT_EQ(p.getString("lang", ""), "");
        p.setInt("soundOn", 0);
        p.setString("lang", "tr");
        p.setString("user", "Ayşe");
        EXPECT_EQ(p.getInt("lang", 7), 7);  // a string key read as int gives the default
    }
    // The first object is gone by now, so these values can only come from the file.
    engine::Prefs again;
    again.open(file);
    EXPECT_EQ(again.getInt("soundOn", -1), 0);
    EXPECT_EQ(again.getString("lang"), "tr");
    EXPECT_EQ(again.getString("user"), "Ayşe");
}

TEST(Prefs, CorruptFileStartsWithDefaults) {
    TempDir dir;
    const std::string file = (dir.path / "settings.json").string();
    ASSERT_TRUE(engine::writeFileAtomically(file, "{\"soundOn\": 1, trunc"));
    engine::Prefs p;
    p.open(file);
    // The number stands complete before the cut, yet it is not salvaged: the default of -1 comes
    // back.
    EXPECT_EQ(p.getInt("soundOn", -1), -1);
}

std::string readAll(const std::string& path) {
    std::string text;
    // A failed read marks the test as failed but does not end it; the caller then compares what
    // text there is.
    EXPECT_TRUE(engine::readFile(path, text)) << path;
    return text;
}

TEST(Prefs, AnUnreadableFileIsKeptBesideTheNewOne) {
    const std::string deep(100'000, '[');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut off", "{\"soundOn\": 1, \"user\": \"Ay"},
        {"not an object", "[1, 2]"},
        // Writing such a value back recursed once per level and crashed every start.
        {"a value nested 100000 deep", "{\"soundOn\": 1, \"x\": " + deep + std::string(100'000, ']') + "}"},
        {"an array nested 100000 deep", deep + std::string(100'000, ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = (dir.path / "settings.json").string();
        ASSERT_TRUE(engine::writeFileAtomically(file, c.text));
        engine::Prefs p;
        p.open(file);
        EXPECT_EQ(p.getInt("soundOn", -1), -1);
        p.setInt("soundOn", 0);
        // By the time a new value has been stored, the bad text must lie untouched under the side
        // name.
        EXPECT_EQ(readAll(file + ".unreadable"), c.text);

        // A second bad file takes the next name; the first one stays as it was.
        ASSERT_TRUE(engine::writeFileAtomically(file, c.text + " "));
        // The second bad text differs by one trailing space, which is enough to show which of the
        // two kept files holds which.
        engine::Prefs again;
        again.open(file);
        again.setInt("soundOn", 1);
        EXPECT_EQ(readAll(file + ".unreadable"), c.text);
        EXPECT_EQ(readAll(file + ".unreadable.2"), c.text + " ");
        // The value set after the second bad file must be readable from the main path in the usual
        // way.
        engine::Prefs fresh;
        fresh.open(file);
        EXPECT_EQ(fresh.getInt("soundOn", -1), 1);
    }
}

TEST(Prefs, WriterKilledMidWriteKeepsTheLastWrittenValue) {
    TempDir dir;
    const std::string file = (dir.path / "settings.json").string();
    {
        engine::Prefs p;
        p.open(file);
        // Both keys are written before the first fork, so every state a child can leave behind
        // contains them. The long string makes each write take longer, giving the kill a better
        // chance to land inside one.
        p.setInt("counter", 0);
        p.setString("big", std::string(200000, 'x'));
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine::Prefs p;
            p.open(file);
            // The child has no way out of this loop, so it never runs on into the rest of the
            // test; the signal ends it.
            for (int i = 1;; ++i) p.setInt("counter", i);
        }
        // The delay grows from 20 ms in the first round to 48 ms in the fifth, so the kills fall
        // at different moments.
        usleep(20000 + round * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so the file cannot change while it is read below.
        waitpid(pid, &status, 0);
        engine::Prefs after;
        after.open(file);
        // Whatever moment the writer died at, the file holds a complete earlier state.
        EXPECT_GE(after.getInt("counter", -1), 0);
        // The counter only has to be 0 or more, since each child starts again at 1 and may die
        // before its first write. The full length shows that the long value was not cut.
        EXPECT_EQ(after.getString("big").size(), 200000u);
    }
}

} // namespace
