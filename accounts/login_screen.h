// The profile screen's account operations: link the account to an e-mail address or to
// Facebook, sign in to another account (which leads to the choice between the two),
// reset a password, change the display name.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <optional>
#include <string>

class Login : public engine::Behaviour<Login> {
public:
    engine::ObjRef isimDegistirmePanel;   // children "user" (input) and "msg"
    engine::ObjRef mailLoginPanel;        // the popup "MailLoginPopupBase"
    engine::ObjRef mailFormPanel;         // "CanvasBg/mail", "CanvasText/msg"
    engine::ObjRef passFormPanel;         // "CanvasBg/pass", "CanvasText/msg", "/passLabel", "/mailLabel"
    engine::ObjRef FBButton, mailButton;
    std::string FBEnabled, mailEnabled;   // sprites while that kind is linked
    std::string mailFormHeader;
    std::string mailStr;
    // The name-change panel's message: a success, or why the name was refused.
    engine::Color successColor, errorColor;
    bool isRegister = false;
    bool toPass = false;

    void onEnable() override;
    // The name-change panel does not outlive the screen: it opens afresh.
    void onDisable() override;
    void update() override;

    void mailConfirm();
    void mailAndPassConfirm();
    void resetPassword();
    void mailFormBack();
    void mailLoginReject();
    void mailRegisterReject();
    void isimDeğistirReject();
    void facebookLogin();
    void isimDegistirConfirm();
    void mainMenu();
    engine::Routine updateUser(std::string userName);

    void remapRefs(const engine::CloneMap& m) override {
        for (engine::ObjRef* r : {&isimDegistirmePanel, &mailLoginPanel, &mailFormPanel, &passFormPanel, &FBButton,
                                  &mailButton})
            r->remap(m);
    }

private:
    void openPassForm(const std::string& headerKey, bool registering);
    void nameMessage(const std::string& text, bool success);
    void redrawStatistics();
    // The text in an input field, or the label at a path below a panel.
    [[nodiscard]] static std::string typed(const engine::ObjRef& panel, const char* path);
    static void setLabel(const engine::ObjRef& panel, const char* path, const std::string& text);
    void linkFacebook(const std::string& token);
};

// The sign-in dialog of the local development identity provider, which stands in for
// Facebook's log-in: the player names a development account, or cancels.
class SocialSignInDialog : public engine::Behaviour<SocialSignInDialog> {
public:
    // Hears the account the player named, or none when the player cancelled.
    using Answer = std::function<void(std::optional<std::string> account)>;
    engine::Ref<engine::InputField> account;

    // Becomes the social sign-in's dialog.
    void awake() override;
    // Opens the dialog; answer hears the outcome once.
    void open(Answer answer);
    void signIn();
    void cancel();

    void remapRefs(const engine::CloneMap& m) override { account.remap(m); }

private:
    void finish(std::optional<std::string> account);
    Answer answer_;
};

// Shows the player's display name when its object is shown.
class UserName : public engine::Behaviour<UserName> {
public:
    engine::Ref<engine::Label> userNameText;
    void onEnable() override;
    void remapRefs(const engine::CloneMap& m) override { userNameText.remap(m); }
};

// The control of a sign-in kind that is not offered yet.
class TwitterLoginPopupMessage : public engine::Behaviour<TwitterLoginPopupMessage> {
public:
    void message();
};
