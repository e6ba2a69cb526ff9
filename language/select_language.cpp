#include "language/select_language.h"

#include "accounts/login_manager.h"
#include "game_core/loading_manager.h"
#include "game_core/popup_panel.h"
#include "game_flow/game_manager.h"
#include "game_flow/single_mode.h"
#include "localization/localization_manager.h"
#include "platform/log.h"
#include "requests/http_req.h"
#include "screens/tooltip_manager.h"
#include "words/sozluk_manager.h"

namespace {

constexpr float kLoadingTimeout = 5;

// The reply's first element's "onlineUsers", as text.
std::optional<std::string> onlineUsersOf(const Reply& reply) {
    if (!reply.good() || !reply.json.is_array() || reply.json.empty()) return std::nullopt;
    const auto& first = reply.json[0];
    if (!first.is_object() || !first.contains("onlineUsers")) return std::nullopt;
    const auto& v = first["onlineUsers"];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return std::nullopt;
}

} // namespace

void SelectLanguage::selectTurkish() { select("tr"); }

void SelectLanguage::selectEnglish() { select("en"); }

void SelectLanguage::select(const std::string& lang) {
    const bool tr = lang == "tr";
    auto* loading = LoadingManager::instance.get();
    if (loading) loading->enableLoading("", kLoadingTimeout, false, "");

    auto* lm = LocalizationManager::localizationManager.get();
    if (!lm || lm->tryLoad(lang)) {
        // Without the text table nothing else may change: texts, server and dictionary
        // would no longer agree on the language.
        engine::logError("the language stays \"{}\": the text table of \"{}\" did not load",
                         lm ? lm->currentLanguage : "", lang);
        if (loading) loading->disableLoading(true);
        if (popupPanel) popupPanel->closePanel();
        return;
    }
    if (auto* req = HttpReq::req.get()) req->apiLink = apiLinkFor(lang);
    // The server's share text is the old language's: the game's own text stands in for it
    // until the next registration brings the new one.
    if (auto* login = LoginManager::login.get()) login->shareText.clear();
    if (flagButton) flagButton->sprite = tr ? trFlag : enFlag;
    if (langText) langText->text = tr ? "TÜRKÇE" : "ENGLISH";
    if (auto* dictionary = SozlukManager::instance.get()) {
        dictionary->clearDictionaryLoaded();
        dictionary->loadDictionary(lang);
    }
    if (auto* gm = GameManager::Instance.get()) gm->queueStringArray = tr ? gm->queueStringArrayTR : gm->queueStringArrayEN;
    startRoutine("disableLoading", disableLoading());
}

engine::Routine SelectLanguage::disableLoading() {
    if (SingleMode::startedOffline()) {
        if (auto* login = LoginManager::login.get()) login->onlineUsers = "0";
    } else {
        const int tries = HttpReq::req ? HttpReq::req->maxTry : 1;
        FormFields form;
        const RequestOptions options{.post = false, .maxTry = tries};
        const Reply reply = co_await sendRequest("game/getGameServerInfo", std::move(form), options);
        if (auto online = onlineUsersOf(reply))
            if (auto* login = LoginManager::login.get()) login->onlineUsers = *online;
    }

    // Shown again, every label of the menu takes the new text, flag and online count; so
    // does the popup's card, which leaves in the new language.
    for (engine::Object* o : {menuPanel.get(), popupPanel ? popupPanel->popupPanel.get() : nullptr}) {
        if (!o) continue;
        o->setActive(false);
        o->setActive(true);
    }

    co_await engine::until([] {
        const auto* dictionary = SozlukManager::instance.get();
        return !dictionary || dictionary->isDictionaryLoaded();
    });
    if (auto* loading = LoadingManager::instance.get()) loading->disableLoading(true);
    if (popupPanel) popupPanel->closePanel();
}

void SelectLanguage::update() {
    const PopupPanel* p = popupPanel.get();
    const bool isShown = p && p->basePanel && p->basePanel->activeSelf();
    if (isShown && !wasShown_) shown();
    wasShown_ = isShown;
}

void SelectLanguage::shown() {
    if (auto* t = TooltipManager::instance.get()) t->languagePopupShown();
}

void SelectLanguage::remapRefs(const engine::CloneMap& m) {
    popupPanel.remap(m);
    menuPanel.remap(m);
    flagButton.remap(m);
    langText.remap(m);
}
