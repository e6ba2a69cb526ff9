// The text table of the current language and the labels that show its texts.
//
// LocalizationManager loads "localizedText_<lang>" (JSON: {"items":[{"key","value"}]}),
// answers lookups and remembers the language in the stored setting "lang"; on the first
// start it takes the language from the system language.
#pragma once

#include "platform/engine.h"

#include <optional>
#include <string>
#include <unordered_map>

class LocalizationManager : public engine::Behaviour<LocalizationManager> {
public:
    static constexpr const char* kMissingTextString = "Localized text not found";
    static inline engine::Ref<LocalizationManager> localizationManager;

    std::unordered_map<std::string, std::string> localizedText;
    bool isReady = false;
    std::string missingTextString = kMissingTextString;
    std::string currentLanguage = "tr";

    void awake() override;

    // Loads the table of lang; a table that is missing or malformed leaves the loaded
    // table and language as they were and logs why.
    void LoadLocalizedText(const std::string& lang);
    [[nodiscard]] std::string GetLocalizedValue(const std::string& key) const;
    [[nodiscard]] bool GetIsReady() const { return isReady; }

    // The language choice of each start: the stored language, or the system's at the
    // first start; the other language when that table does not load.
    void chooseLanguage();
    // As LoadLocalizedText; the error text when the table did not load.
    std::optional<std::string> tryLoad(const std::string& lang);

    // The text for key from the live manager, or the missing-text string without one.
    [[nodiscard]] static std::string localized(const std::string& key);
    // The live manager's language; "tr", the first start's, without one.
    [[nodiscard]] static std::string language();
};

// Parses a text table; the error says what is wrong with it.
struct TextTableParse {
    std::unordered_map<std::string, std::string> items;
    std::string error;
};
[[nodiscard]] TextTableParse parseTextTable(const std::string& text);
