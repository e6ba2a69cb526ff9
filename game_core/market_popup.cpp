/*
 * Records the player's answer to a store-rating prompt in the preferences and closes the prompt.
 * Yes and No both mark it as answered, while Later zeroes the two counters that bring it up.
 */
#include "game_core/market_popup.h"

#include "game_core/game_record.h"
#include "game_core/popup_panel.h"
#include "platform/platform.h"
#include "platform/prefs.h"

std::string MarketPopup::storePage() {
#ifdef __ANDROID__
    return engine::platform().setting("client.storePageAndroid", "market://details?id=com.vornlake.qor");
#else
    return engine::platform().setting("client.storePageOther");
#endif
}

void MarketPopup::close() {
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
    // Cleared after the close has started, so that the close still forgets this popup.
    if (auto* gm = GameRecord::live()) gm->isMarketPopupPanelOpen = false;
}

void MarketPopup::answered() {
    // GameManager::awake copies this preference into the flag set below, so both are needed for
    // the answer to hold now and after a restart.
    engine::prefs().setInt("isMarketStarShowed", 1);
    GameRecord::marketPopupShowed = true;
    close();
}

void MarketPopup::yesButton() {
    answered();
    const std::string page = storePage();
    if (!page.empty()) engine::platform().openURL(page);
}

void MarketPopup::noButton() { answered(); }

void MarketPopup::laterButton() {
    auto& prefs = engine::prefs();
    prefs.setInt("isMarketStarShowed", 0);
    prefs.setInt("usedJokerCount", 0);
    prefs.setInt("playedGameCount", 0);
    close();
}
