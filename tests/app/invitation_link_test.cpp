// An invitation through the driver on real clients and a real qor-server: one player makes
// a link, a second client is opened with it on a new device, and the first player learns
// of the friend at their next start, in the referral popup.
#include "client_process.h"
#include "served_client.h"

#include "platform/url.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using nlohmann::json;

std::string text(ClientProcess& qor, const std::string& path) {
    const json r = qor.send({{"cmd", "find"}, {"path", path}});
    return r.value("ok", false) ? r["object"].value("text", "") : "";
}

// Until the player is signed in: the online-game control can be pressed.
void signedIn(ClientProcess& qor) {
    for (int i = 0; i < 40; ++i) {
        const json b = qor.send({{"cmd", "find"}, {"path", "Canvas/Menu/OnlineGame"}});
        if (b.value("ok", false) && b["object"].value("interactable", false)) return;
        qor.send({{"cmd", "advance"}, {"seconds", 0.5}});
    }
    FAIL() << "not signed in";
}

std::string localized(const std::string& lang, const std::string& key) {
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/localizedText_" + lang);
    const json table = json::parse(in, nullptr, false);
    for (const auto& item : table["items"])
        if (item.value("key", "") == key) return item.value("value", "");
    return "<no " + key + ">";
}

TEST(Invitation, ALinkOpenedByAFriendsNewClientCreditsTheInviterAtTheirNextStart) {
    if (!testing_request::serverBuilt()) GTEST_SKIP() << "qor-server is not built";
    testing_request::ServerProcess server;
    ASSERT_GT(server.port(), 0) << "qor-server did not start";
    const test_support::TempDir dir("qor-invitation");
    const test_support::TempDir inviterData("qor-inviter");
    ASSERT_TRUE(dir.ok() && inviterData.ok());
    const std::string config = writeClientConfig(dir.path(), server);
    const std::vector<std::string> inviter = {"--lang", "en", "--config", config, "--data-dir", inviterData.path().string()};

    std::string link;
    {
        ClientProcess qor(inviter);
        signedIn(qor);
        ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/Menu/Icons/Invite"}})["ok"]);
        const std::string linkText = "Canvas/ShareGamePopupBase/Base/Dialog/LinkWell/LinkText";
        for (int i = 0; i < 100 && link.rfind(server.base() + "l/", 0) != 0; ++i) {
            qor.send({{"cmd", "advance"}, {"seconds", 0.3}});
            link = text(qor, linkText);
        }
        ASSERT_EQ(link.rfind(server.base() + "l/", 0), 0u) << link;
        ASSERT_TRUE(qor.send({{"cmd", "tap"}, {"path", "Canvas/ShareGamePopupBase/Base/Dialog/CopyButton"}})["ok"]);
        EXPECT_EQ(qor.send({{"cmd", "get"}, {"name", "clipboard"}})["value"], link);
        qor.finish();
    }
    {
        // The friend's new device opens Qor through the link's page: the desktop's URL
        // handler gives the app link.
        ClientProcess qor({"--lang", "tr", "--config", config, "--open-link", "qor://open?link=" + engine::percentEncode(link)});
        signedIn(qor);
        qor.send({{"cmd", "advance"}, {"seconds", 3}});
        qor.finish();
    }
    ClientProcess again(inviter);
    for (int i = 0; i < 200 && again.send({{"cmd", "get"}, {"name", "popup"}})["value"] != "RefJokerPopupBase"; ++i)
        again.send({{"cmd", "advance"}, {"seconds", 0.5}});
    ASSERT_EQ(again.send({{"cmd", "get"}, {"name", "popup"}})["value"], "RefJokerPopupBase");
    std::string want = localized("en", "popup_ref_joker_text");
    want.replace(want.find("{{kisi}}"), 8, "1");
    want.replace(want.find("{{joker}}"), 9, "2");
    EXPECT_EQ(text(again, "Canvas/RefJokerPopupBase/Base/Dialog/Text"), want);
    again.finish();
}

} // namespace
