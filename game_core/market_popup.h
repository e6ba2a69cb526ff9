// The store-rating popup, offered after enough online games and used jokers.
#pragma once

#include "platform/engine.h"

#include <string>

class MarketPopup : public engine::Behaviour<MarketPopup> {
public:
    void yesButton();
    void noButton();
    void laterButton();

    // The store page of this platform.
    [[nodiscard]] static std::string storePage();

private:
    void answered();
    void close();
};
