/*
 * Chooses a language at start, loads its table of texts and serves lookups from it. awake settles
 * which manager is the live one and has it choose; chooseLanguage picks a language from the stored
 * settings or the system and hands it to tryLoad, with the other language as a fallback. tryLoad
 * reads the resource, has parseTextTable check it and only then replaces the table and the
 * language together, so lookups keep working on the old table after a failure. The static lookups
 * go through the shared live reference and have defaults for when it is empty.
 */
#include "localization/localization_manager.h"

#include "platform/auth_service.h"
#include "platform/json_parse.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"

#include <nlohmann/json.hpp>

// All or nothing: the first bad item stops the parse and empties items, so a caller that sees an
// error has no half-filled table.
TextTableParse parseTextTable(const std::string& text) {
    TextTableParse out;
    const auto parsed = engine::parseJson(text);
    if (!parsed) {
        out.error = parsed.problem == "not JSON" ? std::string("not valid JSON") : parsed.problem;
        return out;
    }
    const auto& doc = parsed.value;
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
        out.error = "no \"items\" array at the top level";
        return out;
    }
    const auto& items = doc["items"];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("value") ||
            !item["value"].is_string()) {
            out.error = "item " + std::to_string(i) + " is not {\"key\": text, \"value\": text}";
            out.items.clear();
            return out;
        }
        const auto key = item["key"].get<std::string>();
        // emplace does not overwrite an existing key; its second result is false for a duplicate,
        // which is reported instead of one text silently winning.
        if (!out.items.emplace(key, item["value"].get<std::string>()).second) {
            out.error = "key \"" + key + "\" occurs twice";
            out.items.clear();
            return out;
        }
    }
    return out;
}

void LocalizationManager::awake() {
    // A later copy goes, but the language is still chosen again on the live one.
    LocalizationManager* live = this;
    if (localizationManager && localizationManager.get() != this) {
        live = localizationManager.get();
        object().destroy();
    } else {
        localizationManager = this;
        engine::app().publish("LocalizationManager.currentLanguage", [] {
            const auto* lm = localizationManager.get();
            return lm ? nlohmann::json(lm->currentLanguage) : nlohmann::json();
        });
    }
    // The topmost ancestor is marked, because a manager under a parent that goes with its scene
    // would go with it.
    engine::Object* root = &live->object();
    while (root->parent()) root = root->parent();
    root->dontDestroyOnLoad();
    live->chooseLanguage();
}

void LocalizationManager::chooseLanguage() {
    auto& prefs = engine::prefs();
    std::string lang;
    // Any value but 1, including a missing one, counts as the first start.
    const bool firstStart = prefs.getInt("firstPlay", 0) != 1;
    if (!firstStart) {
        lang = prefs.getString("lang", "");
        if (lang.empty()) lang = "en";
    } else {
        lang = engine::platform().systemLanguageIsTurkish() ? "tr" : "en";
    }
    if (auto err = tryLoad(lang)) {
        const std::string other = lang == "tr" ? "en" : "tr";
        engine::logError("text table \"localizedText_{}\" did not load: {}; trying \"localizedText_{}\"", lang, *err,
                         other);
        // Returning here leaves firstPlay unset, so if this was the first start, the next one asks
        // the system language again.
        if (auto err2 = tryLoad(other)) {
            engine::logError("text table \"localizedText_{}\" did not load either: {}", other, *err2);
            return;
        }
        lang = other;
    }
    if (firstStart) {
        prefs.setString("lang", lang);
        prefs.setInt("firstPlay", 1);
    }
}

std::optional<std::string> LocalizationManager::tryLoad(const std::string& lang) {
    if (lang != "tr" && lang != "en") return "unknown language \"" + lang + "\"";
    const auto text = engine::platform().loadText("localizedText_" + lang);
    if (!text) return std::string("the resource is missing");
    auto parsed = parseTextTable(*text);
    if (!parsed.error.empty()) return parsed.error;
    // Nothing is changed before this point, which is what keeps the old table and language intact
    // on each of the error returns above.
    currentLanguage = lang;
    localizedText = std::move(parsed.items);
    // Stored on every successful load, so a fallback language also becomes the one the next start
    // begins with.
    engine::prefs().setString("lang", lang);
    // The authentication service writes its mails (the password reset) in the player's language.
    engine::auth().setLanguageCode(lang);
    isReady = true;
    return std::nullopt;
}

void LocalizationManager::LoadLocalizedText(const std::string& lang) {
    if (auto err = tryLoad(lang)) engine::logError("text table \"localizedText_{}\" did not load: {}", lang, *err);
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) const {
    auto it = localizedText.find(key);
    return it == localizedText.end() ? missingTextString : it->second;
}

std::string LocalizationManager::localized(const std::string& key) {
    if (auto* lm = localizationManager.get()) return lm->GetLocalizedValue(key);
    // Uses the constant, since missingTextString belongs to an instance and there is none here.
    return kMissingTextString;
}

std::string LocalizationManager::language() {
    auto* lm = localizationManager.get();
    return lm ? lm->currentLanguage : "tr";
}
