/*
 * Fills labels and flag images from the live LocalizationManager each time their object is
 * enabled, so a language change reaches them when the object is switched off and on. Without a
 * manager or the matching component they change nothing.
 */
#include "localization/localized_labels.h"

#include "localization/localization_manager.h"
#include "platform/ui.h"

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // An empty search text would match at each position and the loop would not end.
    if (what.empty()) return text;
    // The search resumes behind the inserted text, so replacing "a" by "aa" in "aa" gives "aaaa"
    // and ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void LocalizedText::onEnable() {
    auto* lm = LocalizationManager::localizationManager.get();
    auto* label = getComponent<engine::Label>();
    if (!lm || !label) return;
    label->text = lm->GetLocalizedValue(key);
}

void OnlineCountLocalized::onEnable() {
    auto* lm = LocalizationManager::localizationManager.get();
    auto* label = getComponent<engine::Label>();
    if (!lm || !label) return;
    const std::string online = onlineUsers ? onlineUsers() : "0";
    label->text = replaceAll(lm->GetLocalizedValue(key), "{{kisi}}", online);
}

void CheckFlagSprite::onEnable() {
    auto* lm = LocalizationManager::localizationManager.get();
    auto* image = getComponent<engine::Image>();
    if (!lm || !image) return;
    if (lm->currentLanguage == "tr") image->sprite = trFlag;
    else if (lm->currentLanguage == "en") image->sprite = enFlag;
}
