// Play by keyboard through the driver: a practice word typed letter by letter, taken back
// with Backspace and submitted with Enter, on the real game screen; then the word tapped
// in the result's word list shows its meaning.
#include "client_process.h"
#include "words/letter_scores.h"
#include "words/meanings.h"
#include "words/word_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// The letters of the queue's tiles whose centre is in the window, left to right.
std::vector<std::string> visibleLetters(ClientProcess& qor) {
    const json all = qor.send({{"cmd", "objects"}})["objects"];
    std::vector<std::pair<long, std::string>> tiles;
    for (const json& o : all) {
        const std::string path = o["path"];
        if (path.find("/Queue/") == std::string::npos || !path.ends_with("/letter")) continue;
        const long centre = o["rect"][0].get<long>() + o["rect"][2].get<long>() / 2;
        if (centre >= 0 && centre <= 1280) tiles.emplace_back(centre, o["text"]);
    }
    std::sort(tiles.begin(), tiles.end());
    std::vector<std::string> out;
    for (auto& t : tiles) out.push_back(t.second);
    return out;
}

// What a player types for each letter: a Turkish letter by its plain key where no plain
// tile is in view, else the letter itself; I as Shift+i, İ as i.
std::string keysFor(const std::string& word, const std::string& lang, const std::set<std::string>& inView) {
    static const std::map<std::string, std::string> plain = {{"Ç", "C"}, {"Ğ", "G"}, {"Ö", "O"}, {"Ş", "S"}, {"Ü", "U"}};
    static const std::map<std::string, std::string> lower = {{"Ç", "ç"}, {"Ğ", "ğ"}, {"Ö", "ö"}, {"Ş", "ş"}, {"Ü", "ü"}};
    std::string keys;
    for (std::string_view l : words::utf8Letters(word)) {
        const std::string letter(l);
        if (lang == "tr" && letter == "I") keys += "I";
        else if (lang == "tr" && letter == "İ") keys += "i";
        else if (auto p = plain.find(letter); lang == "tr" && p != plain.end())
            keys += inView.contains(p->second) ? lower.at(letter) : std::string(1, static_cast<char>(p->second[0] + 32));
        else keys += static_cast<char>(letter[0] + 32);
    }
    return keys;
}

TEST(KeyboardPlay, APracticeWordTypedTakenBackSubmittedAndExplained) {
    for (const std::string lang : {"tr", "en"}) {
        SCOPED_TRACE(lang);
        std::ifstream list(words::plainWordListPath(QOR_WORDLISTS_DIR, lang));
        const words::WordFinder finder(words::letterTable(lang), list, 8);
        std::ifstream meaningFile(std::string(QOR_RESOURCES_DIR) + "/meanings_" + lang);
        std::stringstream meaningText;
        meaningText << meaningFile.rdbuf();
        const words::Meanings meanings(meaningText.str());
        // A practice game whose first letters in view hold a word the shipped meanings
        // explain (the Turkish meanings are few): the best such word.
        std::unique_ptr<ClientProcess> client;
        std::vector<std::string> letters;
        std::optional<std::string> word;
        for (int seed = 3; seed < 40 && !word; ++seed) {
            client.reset();
            client = std::make_unique<ClientProcess>(
                std::vector<std::string>{"--offline", "--lang", lang, "--seed", std::to_string(seed)});
            client->send({{"cmd", "advance"}, {"seconds", 8}});
            ASSERT_EQ(client->send({{"cmd", "tap"}, {"path", "Canvas/ContinueButton"}})["ok"], true);
            client->send({{"cmd", "advance"}, {"seconds", 4}});
            ASSERT_EQ(client->send({{"cmd", "tap"}, {"path", "Canvas/Menu/Practice"}})["ok"], true);
            client->send({{"cmd", "advance"}, {"seconds", 2}});
            letters = visibleLetters(*client);
            ASSERT_GE(letters.size(), 8u);
            for (const std::string& w : finder.fitting(letters, 2000))
                if (w.size() >= 3 && meanings.find(w)) {
                    word = w;
                    break;
                }
        }
        ASSERT_TRUE(word) << "no explained word in view";
        ClientProcess& qor = *client;
        const std::string keys = keysFor(*word, lang, {letters.begin(), letters.end()});

        ASSERT_EQ(qor.send({{"cmd", "key"}, {"text", keys}})["ok"], true);
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
        // The last tile back to the queue and typed again.
        qor.send({{"cmd", "key"}, {"key", "Backspace"}});
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
        const std::vector<std::string_view> typed = words::utf8Letters(keys);
        qor.send({{"cmd", "key"}, {"text", std::string(typed.back())}});
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
        qor.send({{"cmd", "key"}, {"key", "Enter"}});
        qor.send({{"cmd", "advance"}, {"seconds", 1}});

        const json logged = qor.send({{"cmd", "get"}, {"name", "WordCheck.words"}})["value"];
        ASSERT_EQ(logged.size(), 1u) << logged.dump();
        EXPECT_EQ(logged[0]["kelime"], *word) << "typed " << keys;
        EXPECT_EQ(logged[0]["accepted"], true);
        EXPECT_GT(qor.send({{"cmd", "get"}, {"name", "GameManager.score"}})["value"].get<int>(), 0);

        // The game's end, and the word tapped in the result's list.
        qor.send({{"cmd", "advance"}, {"seconds", 155}});
        std::string row;
        const json all = qor.send({{"cmd", "objects"}});
        for (const json& o : all["objects"]) {
            const std::string path = o["path"];
            if (path.find("SinglePlayerShowScore") != std::string::npos && path.ends_with("/word") && o.value("text", "") == *word)
                row = path.substr(0, path.size() - 5);
        }
        ASSERT_FALSE(row.empty()) << "the word " << *word << " is not in the result's list";
        ASSERT_EQ(qor.send({{"cmd", "tap"}, {"path", row}})["ok"], true);
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "popup"}})["value"], "MeaningPopupBase");
        const json shown = qor.send({{"cmd", "find"}, {"path", "Canvas/MeaningPopupBase/Base/Dialog/Text"}});
        EXPECT_EQ(shown["object"]["text"], meanings.find(*word)->text) << *word;
        qor.send({{"cmd", "quit"}});
    }
}

} // namespace
