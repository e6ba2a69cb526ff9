/*
 * Looks a word up in the current language's meanings and puts the result into the labels of the
 * popup in the scene. A tap on a row goes through MeaningView::show(), which calls lookUpMeaning()
 * and fills the labels before it opens the popup.
 */
#include "results/word_meanings.h"

#include "game_core/popup_panel.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <map>
#include <memory>

namespace {

std::string localized(const std::string& key) {
    auto* lm = LocalizationManager::localizationManager.get();
    return lm ? lm->GetLocalizedValue(key) : key;
}

} // namespace

std::optional<words::Meaning> lookUpMeaning(const std::string& word) {
    static std::map<std::string, std::unique_ptr<words::Meanings>> byLanguage;
    const std::string lang = LocalizationManager::language();
    auto& m = byLanguage[lang];
    if (!m) {
        auto file = engine::platform().loadText("meanings_" + lang);
        if (!file) engine::logWarn("word meanings \"meanings_{}\" are missing; every word shows none", lang);
        // A missing file is kept as an empty set, so its load and its warning are not repeated at
        // each lookup.
        m = std::make_unique<words::Meanings>(file.value_or(""));
    }
    return m->find(word);
}

void WordMeaningTap::onPointerClick(const engine::PointerEvent&) {
    engine::Object* w = object().find("word");
    auto* l = w ? w->getComponent<engine::Label>() : nullptr;
    if (!l || l->text.empty()) return;
    (void)MeaningView::show(engine::plainText(l->text));
}

bool MeaningView::show(const std::string& asked) {
    auto* view = engine::app().findComponent<MeaningView>();
    if (!view) return false;
    const std::optional<words::Meaning> m = lookUpMeaning(asked);
    if (auto* l = view->word.get()) l->text = asked;
    if (auto* l = view->kind.get()) {
        // The lemma is added only when it differs from the word asked for, as "kind · lemma";
        // without a meaning the line is emptied, which clears the previous word's.
        l->text = !m ? "" : m->lemma == asked ? m->kind : m->kind + " · " + m->lemma;
    }
    if (auto* l = view->text.get()) l->text = m ? m->text : replaceAll(localized("meaning_none"), "{{kelime}}", asked);
    return openPopup("MeaningPopupBase");
}
