// A small menu scene built in code with just the objects the shell's components use:
// the panels, two popups, the toast canvas and template, the loading overlay, and the
// long-lived managers. Shared by the game-flow and screen tests.
#pragma once

#include "accounts/login_manager.h"
#include "ads/ad_script.h"
#include "game_core/confirm_dialog.h"
#include "game_core/loading_manager.h"
#include "game_core/market_popup.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "game_flow/game_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/menu.h"
#include "screens/menu_transition_manager.h"
#include "screens/tooltip_manager.h"

#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <stdexcept>
#include <unistd.h>

#include "../support/temp_dir.h"

namespace shelltest {

// Exact in binary, so that tween and timeout boundaries fall on whole frames.
constexpr float kDt = 1.0f / 64;

// Each call wipes the folder of that name and makes it anew, so files from an earlier call with
// the same name are gone. The root is shared by all names, and callers get an exception if it
// could not be made.
inline std::filesystem::path tempDir(const std::string& name) {
    // Under one folder a test process, removed with it when the process ends.
    static const test_support::TempDir root("qor-shell");
    if (!root.ok()) throw std::runtime_error("no temporary folder");
    auto dir = root.path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Points the platform at resources (the shipped ones unless given) with a fresh data
// directory, and empties the stored settings.
inline void initPlatform(const std::string& systemLanguage = "en", const std::string& resources = QOR_RESOURCES_DIR) {
    // The deployment file comes from the shipped resources even when a test passes a resources
    // folder of its own.
    engine::PlatformSettings s;
    s.resourcesDir = resources;
    s.configFile = std::string(QOR_RESOURCES_DIR) + "/deployment.json";
    s.dataDir = tempDir("data").string();
    s.systemLanguage = systemLanguage;
    // init gives back a value only on failure. ASSERT_FALSE returns from this helper alone: the
    // calling test is marked as failed but runs on, with the settings and analytics below not
    // reset.
    ASSERT_FALSE(engine::platform().init(s).has_value());
    engine::prefs().open("");
    engine::analytics().clear();
}

inline engine::Object* panel(const std::string& name, engine::Object* parent, bool active) {
    auto* o = engine::Object::create(name, parent);
    o->setRect({1600, 900});
    o->setActive(active);
    return o;
}

// Builds a popup in its closed state: the backdrop is transparent and inactive, and the box waits
// at kHiddenY. PopupPanel sits on the root, which stays active while the backdrop is off; callers
// add further components to that same root through object().
inline PopupPanel* popup(const std::string& name, engine::Object* parent) {
    auto* root = engine::Object::create(name, parent);
    auto* base = engine::Object::create("basePanel", root);
    auto* img = base->addComponent<engine::Image>();
    img->color.a = 0;
    base->setActive(false);
    auto* box = engine::Object::create("popupPanel", base);
    box->setLocalPosition({0, PopupPanel::kHiddenY, 0});
    auto* p = root->addComponent<PopupPanel>();
    p->basePanel = base;
    p->popupPanel = box;
    return p;
}

// The GameFixture base is built first, so the static state is reset before any component here is
// made. The pointers are plain links into the scene, not owners, and gm and ads stay null when
// withGame is false. The platform is not set up here: a test that needs it calls initPlatform
// itself.
struct Shell : test_support::GameFixture {
    GameManager* gm = nullptr;
    AdScript* ads = nullptr;
    MenuTransitionManager* mtm = nullptr;
    MenuPanels* panels = nullptr;
    PopupMessageManager* toasts = nullptr;
    LoadingManager* loading = nullptr;
    JokerManager* jokers = nullptr;
    PopupPanel* confirm = nullptr;
    PopupPanel* market = nullptr;
    PopupPanel* share = nullptr;
    engine::Object* canvas = nullptr;
    engine::Object* overlayPanel = nullptr;

    // withGame: also the game controller (tests of the screens alone leave it out).
    explicit Shell(bool withGame = true) : GameFixture(kDt) {
        // Many components get their links only after addComponent has returned, so all the wiring
        // stays between this call and endBatch.
        e.beginBatch();
        canvas = engine::Object::create("Canvas");
        canvas->setRect({1600, 900});
        auto* bg = engine::Object::create("BgImage", canvas);
        mtm = engine::Object::create("MenuTransitionManager")->addComponent<MenuTransitionManager>();
        auto* m = canvas->addComponent<MenuPanels>();
        m->bgImage = bg;
        // The menu alone starts active, so a test begins on that page and sees any other page turn
        // on as a change.
        m->menu = panel("Menu", canvas, true);
        m->game1 = panel("Game1", canvas, false);
        m->game2 = panel("Game2", canvas, false);
        m->waitForGame = panel("WaitForGame", canvas, false);
        m->sendScore = panel("SendScore", canvas, false);
        m->showScore = panel("ShowScore", canvas, false);
        m->singlePlayerShowScore = panel("SinglePlayerShowScore", canvas, false);
        m->allScores = panel("AllScores", canvas, false);
        m->achievements = panel("Achievements", canvas, false);
        m->profile = panel("Profile", canvas, false);
        m->tutorial1 = panel("Tutorial1", canvas, false);
        m->tutorial2 = panel("Tutorial2", canvas, false);
        m->tutorialCanvas = panel("TutorialCanvas", canvas, false);
        panels = m;

        confirm = popup("ConfirmDialogBase", canvas);
        confirm->object().addComponent<ConfirmDialog>();
        market = popup("MarketStarPopupBase", canvas);
        market->object().addComponent<MarketPopup>();
        share = popup("ShareGamePopupBase", canvas);

        // The template lives among the toasts, as a child of the same canvas. messageText first
        // points at the template's own label, and messagePanelObj is what toastCount uses to leave
        // the template out.
        auto* toastCanvas = engine::Object::create("Toasts", canvas);
        auto* tmpl = engine::Object::create("Toast", toastCanvas);
        tmpl->setLocalPosition({0, PopupMessageManager::kHiddenY, 0});
        auto* text = engine::Object::create("Text", tmpl);
        auto* label = text->addComponent<engine::Label>();
        tmpl->addComponent<PopupMessage>();
        toasts = toastCanvas->addComponent<PopupMessageManager>();
        toasts->canvas = toastCanvas;
        toasts->messagePanelObj = tmpl;
        toasts->messageText = label;

        auto* overlay = engine::Object::create("Loading", canvas);
        overlayPanel = panel("LoadingPanel", overlay, false);
        loading = engine::Object::create("LoadingManager")->addComponent<LoadingManager>();
        overlay->addComponent<LoadingOverlay>()->loadingPanel = overlayPanel;

        auto* managers = engine::Object::create("Managers");
        jokers = managers->addComponent<JokerManager>();
        managers->addComponent<LoginManager>();
        managers->addComponent<TooltipManager>();
        managers->addComponent<LocalizationManager>();
        if (withGame) {
            auto* gmObj = engine::Object::create("GameManager");
            gm = gmObj->addComponent<GameManager>();
            ads = gmObj->addComponent<AdScript>();
        }
        e.endBatch();
    }

    // Adding a half rounds to the nearest frame where the cast alone would cut: 0.31 s is 19.84
    // frames and runs 20, while 0.3 s is 19.2 and runs 19.
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }
    // Until every slide and popup move has ended.
    void settle() { seconds(1.0f); }

    // Reads the label whether or not a toast is still on view; a null link gives an empty string.
    [[nodiscard]] std::string lastToast() const {
        return toasts->messageText ? toasts->messageText->text : std::string();
    }
    // Destroyed objects can still be among the children, so they are skipped, and the template is
    // told apart by identity, not by name. With the template and two live toasts the result is 2.
    [[nodiscard]] int toastCount() const {
        int n = 0;
        for (auto& c : toasts->canvas->children())
            if (!c->isDestroyed() && c.get() != toasts->messagePanelObj.get()) ++n;
        return n;
    }
};

} // namespace shelltest
