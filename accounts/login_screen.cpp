// [show]       linked kinds on the buttons, the switch to the password form
// [mail]       the e-mail form, the password form (link or sign in), the reset mail
// [facebook]   the social sign-in, then the candidate sign-in or the link
// [name]       the name change
#include "accounts/login_screen.h"

#include "accounts/login_manager.h"
#include "accounts/profile_info.h"
#include "game_core/game_record.h"
#include "game_core/loading_manager.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/auth_service.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/social_sdk.h"
#include "requests/http_req.h"
#include "sec/error_codes.h"
#include "sec/name_rule.h"

namespace {

// An unset panel gives null, so the helpers built on this can be called for panels that a scene
// does not have.
engine::Object* at(const engine::ObjRef& panel, const char* path) { return panel ? panel->find(path) : nullptr; }

void closePopup(const engine::ObjRef& root) {
    // The popup is closed through its PopupPanel component; a root without one is left as it is.
    if (auto* p = root ? root->getComponent<PopupPanel>() : nullptr) p->closePanel();
}

} // namespace

std::string Login::typed(const engine::ObjRef& panel, const char* path) {
    engine::Object* o = at(panel, path);
    // A missing panel, path or input field reads as empty text, the same as a field left blank.
    if (auto* f = o ? o->getComponent<engine::InputField>() : nullptr) return f->text();
    return {};
}

void Login::setLabel(const engine::ObjRef& panel, const char* path, const std::string& text) {
    engine::Object* o = at(panel, path);
    // When the path leads to no label the text is dropped without notice, so a renamed scene
    // object shows up as a message that never appears.
    if (auto* l = o ? o->getComponent<engine::Label>() : nullptr) l->text = text;
}

void Login::redrawStatistics() {
    // ProfileInfo is looked for on the same object as this screen; without it there is nothing to
    // redraw.
    if (auto* info = getComponent<ProfileInfo>()) info->updateInfoTexts();
}

// --- [show] -----------------------------------------------------------------------------

void Login::onEnable() {
    // Besides being the enable hook, this is called directly after a successful link, so that the
    // button changes at once. It just adds the linked look and does not put a button back to its
    // unlinked state.
    const auto& prefs = engine::prefs();
    // A linked method shows its own look and says what is linked (its caption no longer
    // follows the text table: it is set here).
    auto look = [](const engine::ObjRef& button, const std::string& sprite, const std::string& caption) {
        if (auto* img = button ? button->getComponent<engine::Image>() : nullptr) img->sprite = sprite;
        if (engine::Object* t = at(button, "Text"))
            if (auto* lt = t->getComponent<LocalizedText>()) lt->setEnabled(false);
        setLabel(button, "Text", caption);
    };
    // The stored value is a marker, so the caption is a fixed text; the mail button below can show
    // the address itself.
    if (!prefs.getString("face").empty()) look(FBButton, FBEnabled, LocalizationManager::localized("profile_linked_facebook"));
    if (const std::string mail = prefs.getString("mail"); !mail.empty()) look(mailButton, mailEnabled, mail);
}

void Login::onDisable() {
    if (isimDegistirmePanel) isimDegistirmePanel->setActive(false);
    setLabel(isimDegistirmePanel, "msg", "");
}

void Login::update() {
    // openPassForm() sets toPass, and the panels are swapped here on the next update. Clearing the
    // flag makes one request swap them once, so mailFormBack() is not undone on the following
    // frame.
    if (!toPass) return;
    toPass = false;
    if (passFormPanel) passFormPanel->setActive(true);
    if (mailFormPanel) mailFormPanel->setActive(false);
}

// --- [mail] -----------------------------------------------------------------------------

void Login::openPassForm(const std::string& headerKey, bool registering) {
    // A message left from an earlier attempt would otherwise still be there when the player comes
    // back to the first form.
    setLabel(mailFormPanel, "CanvasText/msg", "");
    mailFormHeader = LocalizationManager::localized(headerKey);
    // mailAndPassConfirm() reads this to choose between linking a new password and signing in to
    // an existing account.
    isRegister = registering;
    setLabel(passFormPanel, "CanvasText/passLabel", mailFormHeader);
    // mailStr must be set before this method is called, as mailConfirm() does, or the form would
    // show the previous address.
    setLabel(passFormPanel, "CanvasText/mailLabel", mailStr);
    // A password being chosen has nothing to forget.
    if (engine::Object* forgot = at(passFormPanel, "Forgot")) forgot->setActive(!registering);
    toPass = true;
}

void Login::mailConfirm() {
    // The address is read once and carried into the callback, so editing the field while waiting
    // does not change which address the answer is about.
    const std::string mail = typed(mailFormPanel, "CanvasBg/mail");
    // Whether the address has an account: a sign-in with a password that no account
    // uses answers "wrong password" for one that exists and "user not found" otherwise.
    const std::string probe = engine::platform().setting("client.probePassword");
    engine::Ref<Login> self(this);
    // This is a copy made before the sign-in, because a successful one replaces the service's
    // current user.
    const std::optional<engine::AuthUser> own = engine::auth().currentUser();
    engine::auth().signInWithEmailAndPassword(mail, probe, [self, mail, own](const engine::AuthResult<engine::AuthUser>& r) {
        Login* me = self.get();
        // Success is handled before the test for a destroyed screen: the player's own user has to
        // be restored even if the screen is gone by then.
        if (r.ok()) {
            // No account has that password; should one have it, the player stays who they are.
            if (own) engine::auth().updateCurrentUser(*own);
            return;
        }
        if (!me) return;
        using K = engine::AuthErrorKind;
        // Two of the answers lead on to the password form, one to sign in and one to register. The
        // others keep the player on the mail form with a message.
        switch (r.error.kind) {
            case K::WrongPassword:
                // The address is stored before openPassForm(), which copies it to the label there.
                me->mailStr = mail;
                me->openPassForm("popup_mail_login_sifre_login_text", false);
                return;
            case K::UserNotFound:
                me->mailStr = mail;
                me->openPassForm("popup_mail_login_sifre_register_text", true);
                return;
            case K::InvalidEmail: setLabel(me->mailFormPanel, "CanvasText/msg", LocalizationManager::localized("mail_login_err_mail_format")); return;
            case K::TooManyRequests: setLabel(me->mailFormPanel, "CanvasText/msg", LocalizationManager::localized("mail_login_err_block_requests")); return;
            case K::MissingEmail: setLabel(me->mailFormPanel, "CanvasText/msg", LocalizationManager::localized("mail_login_err_empty_mail")); return;
            default: setLabel(me->mailFormPanel, "CanvasText/msg", LocalizationManager::localized("mail_login_err_general")); return;
        }
    });
}

void Login::mailAndPassConfirm() {
    // loginAndRegisterProfile() uses this flag to report the result and take the overlay down, so
    // it must be set before the sign-in starts.
    LoginManager::showLoginMessage = true;
    enableLoading();
    const std::string pass = typed(passFormPanel, "CanvasBg/pass");
    engine::Object* msgObj = at(passFormPanel, "CanvasText/msg");
    // The label is held as a Ref because the answer may come after the form is gone; it may also
    // be null from the start, and then the error text is skipped.
    engine::Ref<engine::Label> msg(msgObj ? msgObj->getComponent<engine::Label>() : nullptr);
    if (!isRegister) {
        // From here LoginManager does the work: it shows errors in msg, and on success it
        // registers the candidate and opens the selection popup.
        if (auto* login = LoginManager::login.get()) login->mailSignInProfile(mailStr, pass, msg);
        return;
    }
    engine::Ref<Login> self(this);
    // Linking adds the mail credential to the user who is already signed in. The account stays the
    // same, which is why userId and the stored "token" are not written below.
    engine::auth().linkWithCredential(engine::AuthCredential::emailPassword(mailStr, pass),
                                      [self, msg](const engine::AuthResult<engine::AuthUser>& r) {
        Login* me = self.get();
        if (!me) return;
        if (r.ok()) {
            auto& prefs = engine::prefs();
            prefs.setString("user", LoginManager::userNameText);
            // onEnable() reads this entry to show the mail button as linked, so it must be stored
            // before the call further down.
            prefs.setString("mail", me->mailStr);
            disableLoading();
            showLocalisedMessage("mail_login_success_mail_register");
            // The forms are put back to the first step before the popup closes, so that the next
            // opening starts with the address and not with the password.
            if (me->passFormPanel) me->passFormPanel->setActive(false);
            if (me->mailFormPanel) me->mailFormPanel->setActive(true);
            closePopup(me->mailLoginPanel);
            // The object is already enabled, so the button would keep its old look without this
            // direct call.
            me->onEnable();
            return;
        }
        // The general text stands unless the kind below has one of its own. A weak password can
        // come up here because this path chooses a new one.
        std::string key = "mail_login_err_general";
        switch (r.error.kind) {
            case engine::AuthErrorKind::TooManyRequests: key = "mail_login_err_block_requests"; break;
            case engine::AuthErrorKind::WeakPassword: key = "mail_login_err_pass_format"; break;
            case engine::AuthErrorKind::MissingPassword: key = "mail_login_err_empty_pass"; break;
            default: break;
        }
        if (engine::Label* l = msg.get()) l->text = LocalizationManager::localized(key);
        disableLoading();
    });
}

void Login::resetPassword() {
    engine::Ref<Login> self(this);
    // The mail goes to the address accepted by mailConfirm(), not to whatever the mail field holds
    // now.
    engine::auth().sendPasswordResetEmail(mailStr, [self](const engine::AuthResult<engine::AuthDone>& r) {
        // Both outcomes are written to the same line of the password form; if the screen has been
        // destroyed, the answer is dropped.
        if (Login* me = self.get())
            setLabel(me->passFormPanel, "CanvasText/msg",
                     LocalizationManager::localized(r.ok() ? "mail_login_success_reset_pass_mail"
                                                           : "mail_login_err_reset_pass_mail"));
    });
}

void Login::mailFormBack() {
    // Both message lines are emptied so that neither form shows an old error when it is seen
    // again.
    setLabel(mailFormPanel, "CanvasText/msg", "");
    setLabel(passFormPanel, "CanvasText/msg", "");
    if (passFormPanel) passFormPanel->setActive(false);
    if (mailFormPanel) mailFormPanel->setActive(true);
}

void Login::mailLoginReject() {
    // As after a successful link, the forms return to the first step before the popup is closed.
    if (passFormPanel) passFormPanel->setActive(false);
    if (mailFormPanel) mailFormPanel->setActive(true);
    redrawStatistics();
    closePopup(mailLoginPanel);
}

void Login::mailRegisterReject() { redrawStatistics(); }

void Login::isimDeğistirReject() {
    // The texts are refreshed on the way out, before the panel is hidden.
    redrawStatistics();
    if (isimDegistirmePanel) isimDegistirmePanel->setActive(false);
}

void Login::mainMenu() { GameRecord::isBackClicked = true; }

// --- [facebook] -------------------------------------------------------------------------

void Login::facebookLogin() {
    enableLoading();
    // The flag is for loginAndRegisterProfile(), which runs if the Facebook account turns out to
    // have an account in the game.
    LoginManager::showLoginMessage = true;
    engine::Ref<Login> self(this);
    // This step is shared by two routes: it runs at once when the SDK is ready, or as the
    // completion callback of its initialisation.
    auto afterInit = [self] {
        Login* me = self.get();
        if (!me) return;
        auto& sdk = engine::socialSdk();
        // The completion callback carries no result, so the state is asked again here; an SDK that
        // is still not ready ends the attempt with a message.
        if (!sdk.isInitialised()) {
            disableLoading();
            showLocalisedMessage("mail_login_err_facebook_connect");
            return;
        }
        sdk.logInWithReadPermissions({"public_profile", "email"}, [self](const engine::SocialLoginResult& r) {
            Login* me2 = self.get();
            if (!me2) return;
            const auto& access = engine::socialSdk().currentAccessToken();
            // The token is taken from the SDK's current access token, not from the log-in result,
            // and it may be absent.
            const std::string token = access ? access->tokenString : std::string();
            // A cancelled log-in, a reported error and a missing token are treated alike. The
            // token test matters because the sign-in below can't go on without one.
            if (r.cancelled || !r.error.empty() || token.empty()) {
                disableLoading();
                showLocalisedMessage("mail_login_err_facebook_connect");
                return;
            }
            auto* login = LoginManager::login.get();
            if (!login) return;
            // A Facebook account that has no account of ours yet is linked to the
            // player's; one that has is offered as the other account to switch to.
            login->faceSignInProfile(token, [self, token] {
                if (Login* me3 = self.get()) me3->linkFacebook(token);
            });
        });
    };
    // Initialisation is skipped when it was done earlier, for example on a second press of the
    // button.
    if (engine::socialSdk().isInitialised()) afterInit();
    else engine::socialSdk().initialise(afterInit);
}

void Login::linkFacebook(const std::string& token) {
    engine::Ref<Login> self(this);
    engine::auth().linkWithCredential(engine::AuthCredential::facebook(token),
                                      [self](const engine::AuthResult<engine::AuthUser>& r) {
                                          // The overlay goes down first, for success and failure
                                          // alike, and without needing the screen to exist still.
                                          disableLoading();
                                          if (!r.ok()) return;
                                          auto& prefs = engine::prefs();
                                          // The link has been made at the service by now, so it is
                                          // recorded even if the screen was destroyed meanwhile.
                                          // Just the redraw at the end depends on the screen.
                                          prefs.setString("user", LoginManager::userNameText);
                                          // The marker is enough, since onEnable() tests whether
                                          // the entry is empty.
                                          prefs.setString("face", LoginManager::kFaceMarker);
                                          showLocalisedMessage("mail_login_success_facebook_register");
                                          if (Login* me = self.get()) me->onEnable();
                                      });
}

// --- [name] -----------------------------------------------------------------------------

void Login::isimDegistirConfirm() { startRoutine("updateUser", updateUser(typed(isimDegistirmePanel, "user"))); }

engine::Routine Login::updateUser(std::string userName) {
    FormFields form{{"userId", LoginManager::userId}, {"userName", userName}};
    const RequestOptions options{.until = TryUntil::AnyReply};
    const Reply reply = co_await sendRequest("profile/updateUser", std::move(form), options);
    if (reply.succeeded()) {
        LoginManager::userNameText = userName;
        // An offline start shows the stored name: it is the new one from now on.
        engine::prefs().setString("user", userName);
        nameMessage(replaceAll(LocalizationManager::localized("popup_change_name_success"), "{{name}}", userName), true);
        redrawStatistics();
        co_return;
    }
    if (reply.json.is_null()) {
        nameMessage(LocalizationManager::localized("connection_failed"), false);
        co_return;
    }
    const nlohmann::json& error = reply.json;
    const std::string code = error.is_object() && error.contains("errorCode") && error["errorCode"].is_string()
                                 ? error["errorCode"].get<std::string>()
                                 : "";
    const char* key = code == errorCodeText(ErrorCode::NameTaken)    ? "popup_change_name_err_used"
                      : code == errorCodeText(ErrorCode::NameLength) ? "popup_change_name_err_char_count"
                      : code == errorCodeText(ErrorCode::NameCharacters) ? "popup_change_name_err_format"
                                       : "popup_change_name_err_general";
    std::string message = replaceAll(LocalizationManager::localized(key), "{{min}}", std::to_string(kMinNameLength));
    nameMessage(replaceAll(std::move(message), "{{max}}", std::to_string(kMaxNameLength)), false);
}

void Login::nameMessage(const std::string& text, bool success) {
    setLabel(isimDegistirmePanel, "msg", text);
    engine::Object* msg = at(isimDegistirmePanel, "msg");
    if (auto* label = msg ? msg->getComponent<engine::Label>() : nullptr) label->color = success ? successColor : errorColor;
}

// --- The development provider's sign-in ------------------------------------------------------

void SocialSignInDialog::awake() {
    engine::Ref<SocialSignInDialog> self(this);
    // The SDK keeps this handler, which may outlive the dialog. Then the request is answered with
    // no name instead of being left without an answer.
    engine::socialSdk().setLoginDialog([self](const engine::SocialLoginDialog&, engine::SocialDialogAnswer answer) {
        if (SocialSignInDialog* d = self.get()) d->open(std::move(answer));
        else answer(std::nullopt);
    });
}

void SocialSignInDialog::open(Answer answer) {
    // A dialog still open from an earlier log-in counts as cancelled.
    finish(std::nullopt);
    // The overlay of the sign-in would cover the dialog; the sign-in shows it again.
    disableLoading();
    // This must follow finish(), which clears answer_; set earlier, the new request would be the
    // one cancelled.
    answer_ = std::move(answer);
    // The name typed for the previous request is removed before the dialog is shown again.
    if (auto* f = account.get()) f->setText("");
    if (auto* p = getComponent<PopupPanel>()) p->openPanel();
}

void SocialSignInDialog::signIn() {
    const std::string name = account ? account->text() : std::string();
    // An empty name does not count as an answer: the dialog stays open and the request goes on
    // waiting for a name or a cancel.
    if (name.empty()) return;
    finish(name);
}

// No value means cancelled, in contrast to a chosen name from signIn().
void SocialSignInDialog::cancel() { finish(std::nullopt); }

void SocialSignInDialog::finish(std::optional<std::string> chosen) {
    // The answer is moved out and the member cleared before anything else runs, so a request is
    // answered at most once. If closing the panel or the answer itself leads back here, the inner
    // call finds nothing and returns. The explicit nullptr is needed because a moved-from
    // std::function has an unspecified state.
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    // Without a pending request this is a no-op, which lets open() call it before each new one.
    if (!answer) return;
    if (auto* p = getComponent<PopupPanel>()) p->closePanel();
    // The answer comes last, after the panel is closed, because it may set off the next steps of
    // the log-in, including another open().
    answer(std::move(chosen));
}

// --- UserName, TwitterLoginPopupMessage ---------------------------------------------------

void UserName::onEnable() {
    // The label is filled when the object is enabled; a name changed later shows at the next
    // enabling.
    if (engine::Label* l = userNameText.get()) l->text = LoginManager::userNameText;
}

void TwitterLoginPopupMessage::message() { showLocalisedMessage("msg_soon"); }
