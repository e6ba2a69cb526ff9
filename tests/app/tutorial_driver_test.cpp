// A new player's first online game through the driver on the real client and qor-server:
// the online-game control opens the tutorial, which the driver plays only from what the
// screen shows (each step's message, its buttons, the queue's letters, the controls'
// captions), then the same control starts an online game.
#include "client_process.h"
#include "served_client.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// UTF-8 characters of a text.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool isCapital(const std::string& c) {
    if (c.size() == 1) return c[0] >= 'A' && c[0] <= 'Z';
    for (const char* t : {"Ç", "Ğ", "İ", "Ö", "Ş", "Ü"})
        if (c == t) return true;
    return false;
}

bool isLetter(const std::string& c) {
    if (c.size() > 1) return true;
    return (c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z');
}

// The longest word in capitals of a message: the word the step asks for.
std::vector<std::string> wordAskedFor(const std::string& message) {
    std::vector<std::string> best, token;
    bool capitals = true;
    auto end = [&] {
        if (!token.empty() && capitals && token.size() > best.size()) best = token;
        token.clear();
        capitals = true;
    };
    for (const auto& c : characters(message)) {
        if (!isLetter(c)) {
            end();
            continue;
        }
        token.push_back(c);
        capitals = capitals && isCapital(c);
    }
    end();
    return best;
}

struct Seen {
    double x = 0, y = 0, w = 0, h = 0;
    std::string letter;  // "*" for the joker tile
    [[nodiscard]] double cx() const { return x + w / 2; }
    [[nodiscard]] double cy() const { return y + h / 2; }
};

// What the screen shows of the tutorial, from one "objects" answer.
struct Screen {
    int step = -1;
    std::string message, stepPath;
    bool hasMid = false;
    std::vector<Seen> queue, table;
    Seen tableBg, bin;
    std::string submitCaption;
    struct Joker {
        std::string path, caption;
        bool interactable = false;
    };
    std::vector<Joker> jokers;
};

Seen seen(const json& o) {
    const auto& r = o["rect"];
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>(), ""};
}

Screen look(ClientProcess& qor) {
    Screen s;
    const json objects = qor.send({{"cmd", "objects"}})["objects"];
    const std::string steps = "Canvas/TutorialCanvas/Step", queue = "Canvas/Tutorial2/World/Queue/",
                      table = "Canvas/Tutorial2/World/Table/";
    Seen* last = nullptr;
    std::string lastPath;
    for (const auto& o : objects) {
        const std::string path = o.value("path", "");
        if (path.rfind(steps, 0) == 0 && path.size() > 16 && path.substr(path.size() - 16) == "/MessageBox/Text") {
            s.stepPath = path.substr(0, path.size() - 5);
            s.step = std::stoi(path.substr(steps.size()));
            s.message = o.value("text", "");
        } else if (!s.stepPath.empty() && path == s.stepPath + "/ButtonMid") {
            s.hasMid = true;
        }
        // A tile's letter is the label of its child "letter"; the joker tile's is "*".
        if ((path.rfind(queue, 0) == 0 || path.rfind(table, 0) == 0) && path.find('/', path.rfind("World/") + 12) == std::string::npos) {
            const bool inQueue = path.rfind(queue, 0) == 0;
            const std::string name = o.value("name", "");
            if (name == "letterTile" || (!inQueue && name.rfind("jokerTile", 0) == 0)) {
                auto& row = inQueue ? s.queue : s.table;
                row.push_back(seen(o));
                if (name != "letterTile") row.back().letter = "*";
                last = &row.back();
                lastPath = path;
            } else {
                last = nullptr;
            }
        } else if (last && path == lastPath + "/letter") {
            last->letter = o.value("text", "");
        }
        if (path == "Canvas/Tutorial2/World/TableBg") s.tableBg = seen(o);
        if (path == "Canvas/Tutorial2/World/Bin") s.bin = seen(o);
        if (path == "Canvas/Tutorial1/AcceptButton/Text") s.submitCaption = o.value("text", "");
        for (const char* j : {"J2x", "JLock", "JTile"}) {
            const std::string base = std::string("Canvas/Tutorial1/") + j;
            if (path == base) s.jokers.push_back({base, "", o.value("interactable", false)});
            if (path == base + "/Caption" && !s.jokers.empty()) s.jokers.back().caption = o.value("text", "");
        }
    }
    return s;
}

class Driver {
public:
    explicit Driver(ClientProcess& qor) : qor_(qor) {}

    void advance(double seconds) { qor_.send({{"cmd", "advance"}, {"seconds", seconds}}); }
    void tap(const std::string& path) { qor_.send({{"cmd", "tap"}, {"path", path}}); }
    void tapAt(double x, double y) { qor_.send({{"cmd", "tap"}, {"x", x}, {"y", y}}); }
    // A drag through the pointer, in a few moves, and a moment for the tile to settle.
    void drag(double fromX, double fromY, double toX, double toY) {
        qor_.send({{"cmd", "press"}, {"x", fromX}, {"y", fromY}});
        for (int i = 1; i <= 4; ++i) {
            const double t = i / 4.0;
            qor_.send({{"cmd", "drag"}, {"x", fromX + (toX - fromX) * t}, {"y", fromY + (toY - fromY) * t}});
        }
        qor_.send({{"cmd", "release"}, {"x", toX}, {"y", toY}});
        advance(0.7);
    }

    // One move of the step on view; false once no step is on view.
    bool play(const Screen& s) {
        if (s.step < 0) return false;
        if (s.hasMid) {
            tap(s.stepPath + "/ButtonMid");
            advance(0.3);
            return true;
        }
        // A joker the message names, while its control can be pressed.
        for (const auto& j : s.jokers)
            if (j.interactable && !j.caption.empty() && s.message.find(j.caption) != std::string::npos && !pressed(j.path, s.step)) {
                tap(j.path);
                advance(0.8);
                return true;
            }
        const std::vector<std::string> word = wordAskedFor(s.message);
        if (word.empty()) {
            advance(0.5);
            return true;
        }
        build(s, word);
        return true;
    }

private:
    bool pressed(const std::string& path, int step) {
        const std::string key = path + "#" + std::to_string(step);
        for (const auto& k : pressed_)
            if (k == key) return true;
        pressed_.push_back(key);
        return false;
    }

    void build(const Screen& s, const std::vector<std::string>& word) {
        // Letters the queue does not deal are the joker tile's.
        std::vector<bool> joker(word.size());
        for (std::size_t i = 0; i < word.size(); ++i) {
            bool dealt = false;
            for (const auto& t : s.queue) dealt = dealt || t.letter == word[i];
            joker[i] = !dealt;
        }
        // Where each tile on the table stands in the word.
        std::vector<int> at(s.table.size(), -1);
        std::vector<bool> filled(word.size());
        std::size_t j = 0;
        for (std::size_t k = 0; k < s.table.size(); ++k) {
            const std::string& t = s.table[k].letter;
            while (j < word.size() && !(t == "*" ? joker[j] : t == word[j] && !joker[j])) ++j;
            if (j == word.size()) {
                // Something else lies on the table: the bin clears it.
                tapAt(s.bin.cx(), s.bin.cy());
                advance(0.7);
                return;
            }
            at[k] = static_cast<int>(j);
            filled[j++] = true;
        }
        std::size_t next = 0;
        while (next < word.size() && (filled[next] || joker[next])) ++next;
        if (next == word.size()) {
            bool complete = true;
            for (std::size_t i = 0; i < word.size(); ++i) complete = complete && filled[i];
            if (!complete) {
                advance(0.5);  // the joker tile is on its way, or its control is to be pressed
                return;
            }
            if (!s.submitCaption.empty() && s.message.find(s.submitCaption) != std::string::npos) {
                tap("Canvas/Tutorial1/AcceptButton");
                advance(1.5);
            } else {
                // The word lies on the table and nothing is to be submitted: take it back.
                const Seen& t = s.table.front();
                drag(t.cx(), t.cy(), t.cx(), s.queue.empty() ? 160 : s.queue.front().cy());
            }
            return;
        }
        // Just before the first tile that comes after it in the word, or at the row's end.
        double x = s.table.empty() ? s.tableBg.cx() : s.table.back().x + s.table.back().w + 30;
        for (std::size_t k = 0; k < s.table.size(); ++k)
            if (at[k] > static_cast<int>(next)) {
                x = s.table[k].cx() - s.table[k].w * 0.3;
                break;
            }
        const Seen* from = nullptr;
        for (const auto& t : s.queue)
            if (t.letter == word[next] && t.x > 120 && t.x + t.w < 1260 && (!from || t.x < from->x)) from = &t;
        if (!from) {
            advance(0.5);
            return;
        }
        drag(from->cx(), from->cy(), x, s.tableBg.cy());
    }

    ClientProcess& qor_;
    std::vector<std::string> pressed_;
};

std::string get(ClientProcess& qor, const std::string& name) { return qor.send({{"cmd", "get"}, {"name", name}})["value"].dump(); }

class FirstGame : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstGame, TheOnlineControlLeadsThroughTheTutorialThenToAnOnlineGame) {
    if (!testing_request::serverBuilt()) GTEST_SKIP() << "qor-server is not built";
    testing_request::ServerProcess server;
    ASSERT_GT(server.port(), 0) << "qor-server did not start";
    const test_support::TempDir dir("qor-first-game");
    ASSERT_TRUE(dir.ok());
    ClientProcess qor({"--lang", GetParam(), "--config", writeClientConfig(dir.path(), server)});

    // Signed in, the online-game control can be pressed.
    for (int i = 0; i < 40; ++i) {
        const json b = qor.send({{"cmd", "find"}, {"path", "Canvas/Menu/OnlineGame"}});
        if (b.value("ok", false) && b["object"].value("interactable", false)) break;
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
    }
    ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/Menu/OnlineGame"}})["ok"]);
    qor.send({{"cmd", "advance"}, {"seconds", 1.5}});
    ASSERT_EQ(get(qor, "GameManager.gameState"), "15") << "a new player gets the tutorial";

    Driver driver(qor);
    int moves = 0, lastStep = -1;
    std::vector<int> stepsSeen;
    for (; moves < 400; ++moves) {
        const Screen s = look(qor);
        if (s.step != lastStep && s.step >= 0) {
            stepsSeen.push_back(s.step);
            EXPECT_EQ(get(qor, "TutorialManager.stepIndex"), std::to_string(s.step)) << "the step on view is the one published";
        }
        lastStep = s.step;
        if (!driver.play(s)) break;
    }
    ASSERT_LT(moves, 400) << "stuck at step " << lastStep;
    std::vector<int> all;
    for (int i = 0; i < 20; ++i) all.push_back(i);
    EXPECT_EQ(stepsSeen, all) << "every step, in order";
    qor.send({{"cmd", "advance"}, {"seconds", 1}});
    EXPECT_EQ(qor.send({{"cmd", "setting"}, {"key", "tutorial"}})["value"], 1);
    EXPECT_EQ(get(qor, "GameManager.gameState"), "0") << "back on the main menu";

    // Leaving a screen may bring an interstitial advert: closed once it lets the player.
    for (int i = 0; i < 20; ++i) {
        const json close = qor.send({{"cmd", "find"}, {"path", "Adverts/Interstitial/CloseButton"}});
        if (!close.value("ok", false)) break;
        if (close["object"].value("interactable", true)) qor.send({{"cmd", "tap"}, {"path", "Adverts/Interstitial/CloseButton"}});
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
    }
    ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/Menu/OnlineGame"}})["ok"]);
    EXPECT_NE(get(qor, "GameManager.gameState"), "15") << "no tutorial the second time";
    EXPECT_EQ(get(qor, "GameManager.gameMode"), "1") << "an online game";
    qor.finish();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FirstGame, ::testing::Values("en", "tr"));

} // namespace
