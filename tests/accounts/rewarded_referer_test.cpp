// The invitation link of the real main menu: made through the dynamic-link layer on the
// real qor-server's link service, shown in the share popup, copied and shared.
#include "served_menu.h"

#include "accounts/rewarded_referer.h"
#include "game_core/popup_message_manager.h"
#include "platform/dynamic_links.h"
#include "platform/share_sheet.h"

namespace {

using test_support::ServedMenu;

class Invite : public ServedMenu {
public:
    void SetUp() override {
        ServedMenu::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        engine::dynamicLinks().reset();
        engine::dynamicLinks().setServiceAddress(server->base() + "links/v1/");
    }
    void TearDown() override {
        // The link layer is shared by the whole process, so it is reset on both sides of a test to
        // keep this server's address out of the next one.
        engine::dynamicLinks().reset();
        ServedMenu::TearDown();
    }
    static constexpr const char* kLink = "Canvas/ShareGamePopupBase/Base/Dialog/LinkWell/LinkText";
    // The texts of the toasts on view.
    [[nodiscard]] std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        auto* m = PopupMessageManager::messagePanel.get();
        if (!m || !m->canvas) return out;
        for (auto& c : m->canvas->children()) {
            // messagePanelObj sits among the toasts on the same canvas and is left out even when
            // it is active.
            if (c.get() == m->messagePanelObj.get() || !c->activeSelf()) continue;
            std::vector<engine::Label*> labels;
            c->getComponentsInChildren<engine::Label>(labels);
            for (auto* l : labels)
                if (l->text.size() > 1) out.push_back(l->text);
        }
        return out;
    }
};

TEST_F(Invite, TheInviteControlShowsAShortLinkToCopyAndShare) {
    tap("Canvas/Menu/Icons/Invite");
    EXPECT_EQ(openPopup(), "ShareGamePopupBase");
    seconds(0.6f);
    const std::string prefix = server->base() + "l/";
    // The link arrives after the popup opens, so the label is polled until it starts with the
    // server's short-link prefix.
    until([&] { return label(kLink).rfind(prefix, 0) == 0; });
    const std::string link = label(kLink);

    // Its page previews with the player's language's title and opens the app.
    const auto page = test_support::loopbackRequest(static_cast<std::uint16_t>(server->port()), "GET",
                                                    link.substr(link.find("/l/")), "");
    EXPECT_NE(page.body.find("content=\"Qor - Word Game\""), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("qor://open?link="), std::string::npos);

    tap("Canvas/ShareGamePopupBase/Base/Dialog/CopyButton");
    EXPECT_EQ(engine::clipboardText(), link);
    // Comparing whole vectors also proves that no second toast is showing.
    EXPECT_EQ(toasts(), std::vector<std::string>{"Link copied."});

    tap("Canvas/ShareGamePopupBase/Base/Dialog/ShareButton");
    auto* sheet = e.findComponent<engine::ShareSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(label("Canvas/ShareSheet/Sheet/Card/TextBox/Text"), "Up for a word battle on Qor? Join me: " + link);
    EXPECT_EQ(label("Canvas/ShareSheet/Sheet/Card/Title"), "Join me on Qor!");
    // Only the start of the address is compared: the subject must be percent-encoded, with a space
    // as %20 and the exclamation mark as %21, while the body is left open.
    EXPECT_EQ(engine::ShareSheet::mailAddress(sheet->subject, sheet->text).rfind("mailto:?subject=Join%20me%20on%20Qor%21&body=", 0), 0u);
}

TEST_F(Invite, ALinkServiceThatDoesNotAnswerShowsTheErrorTextWhichCopyPassesOn) {
    // Overrides the address from SetUp with a loopback port where no link service is expected, so
    // creating the link fails.
    engine::dynamicLinks().setServiceAddress("http://127.0.0.1:1/links/v1/");
    tap("Canvas/Menu/Icons/Invite");
    seconds(0.6f);
    const std::string error = "Couldn't create the link. Please try again.";
    until([&] { return label(kLink) == error; });
    tap("Canvas/ShareGamePopupBase/Base/Dialog/CopyButton");
    // Copy takes whatever the label shows, so the error text reaches the clipboard too.
    EXPECT_EQ(engine::clipboardText(), error);
}

} // namespace
