// Labels and images that take the current language when their object is shown.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <string>

// Sets the label on its object to the text of key.
class LocalizedText : public engine::Behaviour<LocalizedText> {
public:
    std::string key;
    void onEnable() override;
};

// As LocalizedText, with every "{{kisi}}" replaced by the number of players online.
class OnlineCountLocalized : public engine::Behaviour<OnlineCountLocalized> {
public:
    // Where the number comes from: the account manager, which knows it, sets this.
    static inline std::function<std::string()> onlineUsers;

    std::string key;
    void onEnable() override;
};

// Shows the flag of the current language on its object's image.
class CheckFlagSprite : public engine::Behaviour<CheckFlagSprite> {
public:
    std::string trFlag;   // sprite names
    std::string enFlag;
    void onEnable() override;
};

// Every occurrence of what in text replaced by with.
[[nodiscard]] std::string replaceAll(std::string text, const std::string& what, const std::string& with);
