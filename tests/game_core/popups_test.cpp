// Popups, the message toast and the loading overlay.
#include "screens/shell_fixture.h"

using shelltest::Shell;

namespace {

// The platform is set up before each test body, so it is ready when the body builds its Shell.
class Popups : public ::testing::Test {
protected:
    void SetUp() override { shelltest::initPlatform(); }
};

// Waits on a condition that never holds, so it keeps running until something stops it by name.
engine::Routine forever() { co_await engine::until([] { return false; }); }

// Opening drops the panel from y 1000 to 0 in half a second while the background fades to alpha
// 0.5. Closing takes another half second, and the manager's popup fields are cleared only when it
// has ended.
TEST_F(Popups, OpenAndCloseTrackTheOpenPopup) {
    Shell s;
    s.frames(1);
    auto* img = s.share->basePanel->getComponent<engine::Image>();
    s.share->openPanel();
    EXPECT_TRUE(s.gm->ispopupPanelOpen);
    EXPECT_EQ(s.gm->popupPanel.get(), &s.share->object());
    EXPECT_TRUE(s.share->basePanel->activeSelf());
    EXPECT_FLOAT_EQ(s.share->popupPanel->localPosition().y, 1000);
    s.seconds(0.5f);
    EXPECT_FLOAT_EQ(s.share->popupPanel->localPosition().y, 0);
    EXPECT_FLOAT_EQ(img->color.a, 0.5f);

    // Opening again restarts the drop from above, fading from the alpha it has.
    s.share->openPanel();
    EXPECT_FLOAT_EQ(s.share->popupPanel->localPosition().y, 1000);
    s.seconds(0.5f);

    s.share->closePanel();
    s.seconds(0.25f);
    EXPECT_TRUE(s.gm->ispopupPanelOpen) << "open until the close has ended";
    s.seconds(0.25f);
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
    EXPECT_EQ(s.gm->popupPanel.get(), nullptr);
    EXPECT_FALSE(s.share->basePanel->activeSelf());
    EXPECT_FLOAT_EQ(img->color.a, 0);
}

// The manager has to hand popupPanel back to the popup beneath. Share opens over confirm, so
// closing share must leave confirm as the open one, and only closing confirm clears the flag. The
// 0.6 s waits outlast the 0.5 s close.
TEST_F(Popups, ClosingAPopupOverAnotherLeavesTheOneBeneathOpen) {
    Shell s;
    s.frames(1);
    s.confirm->openPanel();
    s.seconds(0.5f);
    s.share->openPanel();
    EXPECT_EQ(s.gm->popupPanel.get(), &s.share->object());
    s.share->closePanel();
    s.seconds(0.6f);
    EXPECT_TRUE(s.gm->ispopupPanelOpen) << "the quit dialog is still on view";
    EXPECT_EQ(s.gm->popupPanel.get(), &s.confirm->object());
    s.confirm->closePanel();
    s.seconds(0.6f);
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
}

// openPanel2() counts as open at once but holds the panel at y 1000. It is still there after 2.5 s
// and has landed at 3.0 s, which leaves 0.5 s for the drop.
TEST_F(Popups, OpenAfterDelay) {
    Shell s;
    s.frames(1);
    s.share->openPanel2();
    EXPECT_TRUE(s.gm->ispopupPanelOpen);
    EXPECT_TRUE(s.share->basePanel->activeSelf());
    s.seconds(2.5f);
    EXPECT_FLOAT_EQ(s.share->popupPanel->localPosition().y, 1000);
    s.seconds(0.5f);
    EXPECT_FLOAT_EQ(s.share->popupPanel->localPosition().y, 0);
}

TEST_F(Popups, ClearVarsLeavesTheRatingPopupInCharge) {
    Shell s;
    s.frames(1);
    // Set by hand, since the market popup is opened directly here and not by entering the main
    // menu. While it is true, the end of another popup's close must not clear the manager's popup
    // fields.
    s.gm->isMarketPopupPanelOpen = true;
    s.market->openPanel();
    s.share->openPanel();
    s.share->closePanel();
    s.settle();
    EXPECT_TRUE(s.gm->ispopupPanelOpen);
    EXPECT_NE(s.gm->popupPanel.get(), nullptr);
    EXPECT_FALSE(s.share->basePanel->activeSelf());

    // The rating popup's own close still forgets it.
    s.market->getComponent<MarketPopup>()->yesButton();
    // This flag drops within the button call, while ispopupPanelOpen stays set until the close has
    // settled.
    EXPECT_FALSE(s.gm->isMarketPopupPanelOpen);
    s.settle();
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
    EXPECT_EQ(s.gm->popupPanel.get(), nullptr);
    EXPECT_TRUE(GameManager::marketPopupShowed);
    EXPECT_EQ(engine::prefs().getInt("isMarketStarShowed", 0), 1);
    EXPECT_EQ(engine::platform().lastOpenedURL(), MarketPopup::storePage());
}

// The dialog does not act on its own: yesButton() only raises isBackClicked, which the controller
// reads on a later frame, and noButton() closes the dialog and leaves the flag down.
TEST_F(Popups, ConfirmDialogButtons) {
    Shell s;
    s.frames(1);
    auto* dialog = s.confirm->getComponent<ConfirmDialog>();
    s.confirm->openPanel();
    dialog->noButton();
    EXPECT_FALSE(GameManager::isBackClicked);
    s.settle();
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
    s.confirm->openPanel();
    dialog->yesButton();
    EXPECT_TRUE(GameManager::isBackClicked);
}

TEST_F(Popups, ToastLivesTwoSecondsAndOneFrame) {
    Shell s;
    s.frames(1);
    s.toasts->showMessage("first");
    s.seconds(0.5f);
    s.toasts->showMessage("second");
    // Has to stop the test on failure, because the search below would otherwise leave first null
    // and the lines after it use it.
    ASSERT_EQ(s.toastCount(), 2);
    engine::Object* first = nullptr;
    // The canvas also holds messagePanelObj, which is not counted as a toast. The first other
    // child is the older of the two messages.
    for (auto& c : s.toasts->canvas->children())
        if (c.get() != s.toasts->messagePanelObj.get()) {
            first = c.get();
            break;
        }
    // The reference turns false once the object is destroyed. The raw pointer cannot tell, so
    // nothing may go through it after the frame that removes the toast.
    engine::ObjRef firstRef(first);
    EXPECT_FLOAT_EQ(first->localPosition().y, 310);
    EXPECT_FLOAT_EQ(first->localPosition().z, 530);
    EXPECT_EQ(first->findDescendant("Text")->getComponent<engine::Label>()->text, "first");
    s.seconds(1.5f);   // 2.0 s since the first
    ASSERT_TRUE(firstRef);
    EXPECT_FLOAT_EQ(first->localPosition().y, 610);
    s.frames(1);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(s.toastCount(), 1);
    // The one frame above plus these 31 make 32 frames, the 0.5 s still missing from the second
    // toast's two seconds, so a frame lasts 1/64 s.
    s.frames(31);   // 2.0 s since the second
    EXPECT_EQ(s.toastCount(), 1);
    s.frames(1);
    EXPECT_EQ(s.toastCount(), 0);
}

// An unknown key still shows a toast, with a fixed text in place of the translation.
TEST_F(Popups, LocalisedToastOfMissingKey) {
    Shell s;
    s.frames(1);
    s.toasts->showLocalisedMessage("msg_soon");
    EXPECT_EQ(s.lastToast(), "Coming soon!");
    s.toasts->showLocalisedMessage("no_such_key");
    EXPECT_EQ(s.lastToast(), "Localized text not found");
}

// The limit itself still counts as loading: at exactly 5.0 s the overlay is up, and the next frame
// takes it down. Timing out shows no toast here, where the message is empty.
TEST_F(Popups, OverlayTimesOutOnTheFirstFrameAfterItsTimeout) {
    Shell s;
    s.frames(1);
    s.loading->enableLoading("", 5, false, "");
    EXPECT_TRUE(s.overlayPanel->activeSelf());
    s.seconds(5.0f);
    EXPECT_TRUE(s.loading->isEnabled);
    EXPECT_TRUE(s.overlayPanel->activeSelf());
    s.frames(1);
    EXPECT_FALSE(s.loading->isEnabled);
    EXPECT_FALSE(s.overlayPanel->activeSelf());
    s.loading->disableLoading(true);   // the request ends later: nothing changes
    EXPECT_FALSE(s.overlayPanel->activeSelf());
    EXPECT_EQ(s.toastCount(), 0);
}

TEST_F(Popups, OverlayTimesOutWhileTheGameClockStandsStill) {
    Shell s;
    s.frames(1);
    // With the game clock stopped the overlay must still expire, so its timeout cannot depend on
    // scaled time.
    s.e.setTimeScale(0);
    s.loading->enableLoading("", 5, false, "");
    s.seconds(5.5f);
    EXPECT_FALSE(s.loading->isEnabled);
}

TEST_F(Popups, SuccessfulHideNeverToastsNorStops) {
    Shell s;
    s.frames(1);
    // The text and the routine name are kept for a failed hide, which toasts the one and stops the
    // other.
    s.loading->enableLoading("failed", 5, true, "work");
    s.loading->startRoutine("work", forever());
    s.loading->disableLoading(true);
    EXPECT_EQ(s.toastCount(), 0);
    EXPECT_TRUE(s.loading->isRoutineRunning("work"));
    // A successful hide clears the message and the routine name but leaves returnToMainMenu as it
    // was.
    EXPECT_EQ(s.loading->errMsg, "");
    EXPECT_EQ(s.loading->coroutineName, "");
    EXPECT_TRUE(s.loading->returnToMainMenu);

    // The routine from the first half is still running, so the failed hide has something to stop.
    s.loading->enableLoading("failed", 5, true, "work");
    s.loading->disableLoading(false);
    EXPECT_EQ(s.toastCount(), 1);
    EXPECT_EQ(s.lastToast(), "failed");
    EXPECT_FALSE(s.loading->isRoutineRunning("work"));
}

TEST_F(Popups, MainMenuControls) {
    Shell s;
    auto* menuObj = s.panels->menu.get();
    auto* name = engine::Object::create("UserName", menuObj);
    auto* nameLabel = name->addComponent<engine::Label>();
    auto* button = engine::Object::create("GameButton", menuObj)->addComponent<engine::Button>();
    button->interactable = false;
    auto* menu = menuObj->addComponent<Menu>();
    // Both references are filled in before the first frame, when the menu starts to work with
    // them.
    menu->userName = name;
    menu->gameButton = button;
    s.frames(1);
    EXPECT_FALSE(button->interactable);
    LoginManager::isLoggedIn = true;
    LoginManager::userNameText = "Deniz";
    s.frames(1);
    EXPECT_EQ(nameLabel->text, "Deniz");
    EXPECT_TRUE(button->interactable);
    LoginManager::userNameText = "Other";
    s.frames(1);
    EXPECT_EQ(nameLabel->text, "Other") << "the name follows a rename or a switch";

    // Without a stored "tutorial" value the start button leads to the tutorial. With 1 stored it
    // goes on to loading the game.
    menu->startGame();
    EXPECT_EQ(GameManager::gameState, GameManager::TUTORIAL);
    engine::prefs().setInt("tutorial", 1);
    menu->startGame();
    EXPECT_EQ(GameManager::gameState, GameManager::GAME_LOADING);
    EXPECT_TRUE(GameManager::isInit);
    menu->scores();
    EXPECT_EQ(GameManager::gameState, GameManager::SHOW_ALL_SCORES);
    EXPECT_TRUE(GameManager::allScoresInit);
    // scores() has moved the state on, so it is put back by hand to show that achievements() only
    // toasts.
    GameManager::gameState = GameManager::MAIN_MENU;
    GameManager::isInit = false;
    menu->achievements();
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_EQ(s.lastToast(), "Coming soon!");
    menu->mainMenu();
    EXPECT_TRUE(GameManager::isBackButtonClicked);
}

} // namespace
