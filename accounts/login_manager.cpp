// [creation]      the single instance, the stored defaults
// [start-up]      the sign-in with a stored id or a new anonymous user, the registration
// [candidate]     another account from the profile screen, its statistics, the switch
// [records]       ProfileElements
#include "accounts/login_manager.h"

#include "achievements/achievement_manager.h"
#include "ads/ad_script.h"
#include "game_core/game_record.h"
#include "game_core/loading_manager.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "localization/localized_labels.h"
#include "platform/auth_service.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "requests/http_req.h"
#include "sec/error_codes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// A member that arrives as decimal text or as a number.
std::optional<long long> integer(const nlohmann::json& j) {
    // Signed and unsigned JSON integers both take this branch.
    if (j.is_number_integer()) return j.get<long long>();
    // The fraction is dropped towards zero, so 3.9 gives 3 and -3.9 gives -3.
    if (j.is_number_float()) return static_cast<long long>(j.get<double>());
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be one number that fits. "12" gives 12, while "12a", " 12", "+12",
    // "1.5", an empty string and an overflowing value give no result, so callers can tell a
    // malformed member from a real 0.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<long long> integerAt(const nlohmann::json& obj, const char* key) {
    // The key is tested first because operator[] on a const JSON object must not be used with a
    // key that is absent.
    if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
    return integer(obj[key]);
}

// "true"/"false" in any letter case, or a JSON boolean.
std::optional<bool> boolean(const nlohmann::json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (!j.is_string()) return std::nullopt;
    std::string s = j.get<std::string>();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. With the lowering, "True" from
    // ProfileElements::setInfo_2 and "true" from a dumped JSON boolean read the same.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

// A member as the text it arrived as (numbers and booleans in their JSON form).
std::string text(const nlohmann::json& obj, const char* key) {
    // A missing key, a null member and a parent that is not an object all give empty text, so
    // callers can't tell these apart from a member that is really empty.
    if (!obj.is_object() || !obj.contains(key)) return {};
    const auto& v = obj[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    // The JSON form can be read back: 12 becomes "12" for integer(), and true becomes "true" for
    // boolean(). changeUser() relies on this when it turns the stored texts into values again.
    return v.dump();
}

void toast(const std::string& key) { showLocalisedMessage(key); }

} // namespace

// --- [creation] -------------------------------------------------------------------------

std::string LoginManager::defaultUserId() { return engine::platform().setting("client.defaultUserId"); }

void LoginManager::awake() {
    // When the claim does not succeed, nothing below runs, so the published values and the static
    // fields stay as the current holder set them.
    if (!engine::claimInstance(this, login, /*persist=*/true)) return;
    engine::bindSceneView<LoginStartScreen>(this);
    // userId is static and may already hold an account from earlier in the run; the default fills
    // it in just when it is empty.
    if (userId.empty()) userId = defaultUserId();
    buildVersion = engine::platform().settingInt("client.buildVersion", 1);
    // The lambda looks up the instance at the time of the call and captures nothing, so it can
    // outlive this object; without an instance it answers "0".
    OnlineCountLocalized::onlineUsers = [] { return login ? login->onlineUsers : std::string("0"); };
    auto& e = engine::app();
    // The published entries are functions, so a reader gets the value at the moment of reading.
    // Those that need the instance give JSON null when there is none.
    e.publish("LoginManager.isLoggedIn", [] { return nlohmann::json(isLoggedIn); });
    e.publish("LoginManager.userId", [] { return nlohmann::json(userId); });
    e.publish("LoginManager.userNameText", [] { return nlohmann::json(userNameText); });
    e.publish("LoginManager.onlineUsers", [] { return login ? nlohmann::json(login->onlineUsers) : nlohmann::json(); });
    e.publish("LoginManager.adsStatus", [] { return login ? nlohmann::json(login->adsStatus) : nlohmann::json(); });
}

void LoginManager::resetStatics() {
    login = nullptr;
    userNameText.clear();
    userId.clear();
    idToken.clear();
    isLoggedIn = false;
    refreshed = false;
    showLoginMessage = false;
    // This drops the hook that awake() installed; the next awake() puts it back.
    OnlineCountLocalized::onlineUsers = nullptr;
}

void LoginManager::splashMessage(const std::string& t) const {
    // The label belongs to the start screen and may be gone by the time a reply arrives, so a
    // missing one is passed over.
    if (engine::Label* l = splashMessageText.get()) l->text = t;
}

// --- [start-up] -------------------------------------------------------------------------

void LoginManager::loginWithFirebase() {
    // What is kept under "token" is the account's user id, written by applyRegistration() and
    // changeUser(). It is a different thing from idToken, which stays in memory.
    const std::string token = engine::prefs().getString("token");
    if (!token.empty()) tokenSignIn(token);
    else anonymousSignIn();
}

void LoginManager::tokenSignIn(const std::string& token) {
    // The id must be set before the routine starts, because loginAndRegister() posts userId.
    userId = token;
    startRoutine("loginAndRegister", loginAndRegister(false));
}

void LoginManager::anonymousSignIn() {
    // The callbacks can run after this object is destroyed. They hold a Ref and look it up again
    // instead of capturing this.
    engine::Ref<LoginManager> self(this);
    engine::auth().signInAnonymously([self](const engine::AuthResult<engine::AuthUser>& r) {
        LoginManager* me = self.get();
        if (!me) return;
        if (!r.ok()) {
            me->splashMessage(LocalizationManager::localized("login_err_anonymous"));
            isLoggedIn = false;
            me->signInFailed = true;
            return;
        }
        // tokenProfile gets the same uid because applyRegistration() stores it under "token" once
        // the server has accepted the new user. Until then nothing is saved, so a failed first
        // start signs in anonymously again next time.
        userId = me->tokenProfile = r.value->uid;
        // Registration waits for the id token. If the token can't be had, the start-up sign-in
        // counts as failed, although userId already holds the new uid.
        engine::auth().getIdToken(/*forceRefresh=*/true, [self](const engine::AuthResult<std::string>& t) {
            LoginManager* me2 = self.get();
            if (!me2) return;
            if (!t.ok()) {
                me2->signInFailed = true;
                return;
            }
            idToken = *t.value;
            me2->startRoutine("loginAndRegister", me2->loginAndRegister(true));
        });
    });
}

engine::Routine LoginManager::loginAndRegister(bool isAnonymous) {
    FormFields form{{"userId", userId}, {"buildVersion", std::to_string(buildVersion)}};
    const RequestOptions options{.until = TryUntil::SuccessReply};
    const Reply reply = co_await sendRequest("profile/register", std::move(form), options);

    if (!reply.succeeded() && reply.json.is_object()) {
        const std::string code = text(reply.json, "errorCode");
        if (code == errorCodeText(ErrorCode::UpdateRequired)) {
            if (LoginStartScreen* s = startScreen.get(); s && s->updateButton) s->updateButton->setActive(true);
            splashMessage(LocalizationManager::localized("login_err_update_required"));
            co_return;
        }
        if (code == errorCodeText(ErrorCode::Maintenance) || code == errorCodeText(ErrorCode::Suspended)) splashMessage(text(reply.json, "errorMessage"));
        else splashMessage(LocalizationManager::localized("login_err_general"));
        signInFailed = true;
        co_return;
    }
    if (!reply.succeeded() || !reply.json.is_object()) {
        splashMessage(LocalizationManager::localized("login_err_general"));
        signInFailed = true;
        co_return;
    }
    applyRegistration(reply.json, isAnonymous);
    if (!isLoggedIn) signInFailed = true;
}

namespace {

// The day of the five-day chain of daily gifts, as the device counts it: a gift on the day
// after the last one goes on with the chain (after day 5 it starts again), any other gift
// starts it at day 1; a sign-in without a gift (today's came already) keeps the day.
int countChainDay(bool giftToday) {
    auto& prefs = engine::prefs();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int today = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(now).count() / 24);
    const int last = prefs.getInt("chainDate", 0);
    int day = prefs.getInt("chainDay", 1);
    if (giftToday && last != today) {
        day = last == today - 1 ? day % 5 + 1 : 1;
        prefs.setInt("chainDay", day);
        prefs.setInt("chainDate", today);
    }
    return std::clamp(day, 1, 5);
}

} // namespace

void LoginManager::applyRegistration(const nlohmann::json& reply, bool isAnonymous) {
    auto& prefs = engine::prefs();
    engine::analytics().logEvent("login", {{"sign_up_method", "login"}});
    onlineUsers = text(reply, "onlineUsers");
    const nlohmann::json& info = reply.contains("userInfo") ? reply["userInfo"] : nlohmann::json();
    // A success reply with a field missing or malformed stops here, not signed in.
    auto stop = [](const char* what) { engine::logWarn("registration reply: \"{}\" is missing or malformed", what); };
    if (!info.is_object() || !info.contains("userName") || !info["userName"].is_string()) return stop("userInfo.userName");
    userNameText = info["userName"].get<std::string>();
    prefs.setString("user", userNameText);
    if (isAnonymous) prefs.setString("token", tokenProfile);

    const auto lock = integerAt(info, "jokerLock"), twice = integerAt(info, "joker2x"), letter = integerAt(info, "jokerLetter");
    if (!lock || !twice || !letter) return stop("userInfo.joker counts");
    if (auto* j = JokerManager::jokers.get()) j->initAll(int(*lock), int(*twice), int(*letter));
    const auto inf = integerAt(info, "infJokerTimeLeft");
    if (!inf) return stop("userInfo.infJokerTimeLeft");
    if (auto* j = JokerManager::jokers.get()) j->setInfiniteJoker(float(*inf));
    const auto ads = info.contains("ads") ? boolean(info["ads"]) : std::nullopt;
    if (!ads) return stop("userInfo.ads");
    adsStatus = *ads;
    if (auto* a = GameRecord::ads.get()) a->setPremium(!adsStatus);
    const auto g = integerAt(info, "gift");
    if (!g) return stop("userInfo.gift");
    gift = int(*g);
    GameRecord::loginChainDay = countChainDay(gift > 0);
    const auto count = integerAt(reply, "referrerCount"), refGift = integerAt(reply, "referrerGift");
    if (!count || !refGift) return stop("referrerCount/referrerGift");
    referrerCount = int(*count);
    referrerGift = int(*refGift);
    shareText = text(info, "shareMsg");
    if (auto* am = AchievementManager::instance.get()) am->createAchievements();
    isLoggedIn = true;
}

// --- [candidate] ------------------------------------------------------------------------

void LoginManager::mailSignInProfile(const std::string& mailStr, const std::string& passStr,
                                     engine::Ref<engine::Label> msgText) {
    engine::Ref<LoginManager> self(this);
    // This has to come before the sign-in, which replaces the current user at the authentication
    // service.
    keepOwnUser();
    engine::auth().signInWithEmailAndPassword(mailStr, passStr, [self, mailStr, msgText](const engine::AuthResult<engine::AuthUser>& r) {
        LoginManager* me = self.get();
        if (!me) return;
        if (r.ok()) {
            me->mailProfile = mailStr;
            // One of mailProfile and faceProfile is filled and the other emptied, because
            // changeUser() records a linked method for each that is not empty.
            me->faceProfile.clear();
            me->tokenProfile = r.value->uid;
            // userId is not touched here. The candidate lives in tokenProfile until changeUser()
            // adopts it.
            me->startRoutine("loginAndRegisterProfile", me->loginAndRegisterProfile());
            return;
        }
        // Error kinds without a text of their own keep this general key.
        std::string key = "mail_login_err_general";
        switch (r.error.kind) {
            case engine::AuthErrorKind::WrongPassword: key = "mail_login_err_wrong_pass"; break;
            case engine::AuthErrorKind::TooManyRequests: key = "mail_login_err_block_requests"; break;
            case engine::AuthErrorKind::MissingPassword: key = "mail_login_err_empty_pass"; break;
            default: break;
        }
        if (engine::Label* l = msgText.get()) l->text = LocalizationManager::localized(key);
        // On success the loading overlay stays up, and loginAndRegisterProfile() takes it down.
        disableLoading();
    });
}

bool LoginManager::faceSignInProfile(const std::string& faceStr, std::function<void()> noAccount) {
    engine::Ref<LoginManager> self(this);
    // Whether the call has returned, and whether the service had answered with success
    // by then.
    auto state = std::make_shared<std::pair<bool, bool>>(false, false);
    // As in the mail sign-in, the player's own user must be remembered before the candidate
    // replaces it.
    keepOwnUser();
    // A Facebook account without an account of ours is not made one here: the caller
    // links it to the player's instead.
    engine::auth().signInWithCredential(
        engine::AuthCredential::facebook(faceStr),
        [self, faceStr, state, noAccount](const engine::AuthResult<engine::AuthUser>& r) {
            LoginManager* me = self.get();
            if (!me) return;
            if (!r.ok()) {
                // The candidate fields are left alone here, since no other account exists to
                // switch to; the caller's callback carries on from this point.
                if (r.error.kind == engine::AuthErrorKind::UserNotFound && noAccount) noAccount();
                return;
            }
            // state is shared because the callback may run after this method has returned. An
            // answer during the call finds first still false and sets second, so the method
            // returns true; a later answer finds first true and changes nothing.
            if (!state->first) state->second = true;
            // changeUser() tests this just for being non-empty and stores kFaceMarker in its
            // place.
            me->faceProfile = faceStr;
            me->mailProfile.clear();
            me->tokenProfile = r.value->uid;
            me->startRoutine("loginAndRegisterProfile", me->loginAndRegisterProfile());
        },
        /*createUser=*/false);
    state->first = true;
    return state->second;
}

engine::Routine LoginManager::loginAndRegisterProfile() {
    const std::string candidate = tokenProfile;
    // The server holds every registration to the minimum version.
    FormFields regForm{{"userId", candidate}, {"buildVersion", std::to_string(buildVersion)}};
    const RequestOptions options{.until = TryUntil::SuccessReply};
    const Reply reg = co_await sendRequest("profile/register", std::move(regForm), options);
    if (!reg.succeeded()) {
        if (showLoginMessage) {
            showLoginMessage = false;
            disableLoading();
            toast("login_err_general");
        }
        co_return;
    }
    if (showLoginMessage) {
        showLoginMessage = false;
        disableLoading();
        toast("login_success_general");
    }
    enableLoading();

    FormFields statsForm{{"userId", candidate}};
    const RequestOptions statsOptions{.until = TryUntil::SuccessReply};
    const Reply stats = co_await sendRequest("profile/getUser", std::move(statsForm), statsOptions);
    if (!stats.succeeded()) {
        disableLoading();
        toast("login_err_general");
        co_return;
    }
    if (stats.json.is_object() && stats.json.contains("errorCode")) {
        disableLoading();
        const std::string code = text(stats.json, "errorCode");
        toast(code == errorCodeText(ErrorCode::UnknownPlayerStats) || code == errorCodeText(ErrorCode::StatsUnavailable) ? code : "login_err_general");
        co_return;
    }
    const nlohmann::json& info =
        reg.json.is_object() && reg.json.contains("userInfo") ? reg.json["userInfo"] : nlohmann::json();
    profileUserElements.setInfo(info, stats.json);
    toast("login_success_general");
    disableLoading();
    (void)openPopup("SelectUserPopupBase");
    infoRefreshed = true;
}

void LoginManager::keepOwnUser() {
    const auto& current = engine::auth().currentUser();
    // The comparison keeps a second candidate from overwriting the player. If userId is A and
    // candidate B is signed in, another call sees B, which differs from A, and the A remembered
    // earlier stays.
    if (current && current->uid == userId) ownUser_ = current;
}

void LoginManager::changeUser() {
    auto& prefs = engine::prefs();
    // The candidate becomes the player, so a later cancelCandidate() must find nothing to go back
    // to.
    ownUser_.reset();
    userId = tokenProfile;
    if (!mailProfile.empty()) {
        engine::analytics().logEvent("sign_up", {{"sign_up_method", "mail"}});
        prefs.setString("mail", mailProfile);
    }
    if (!faceProfile.empty()) {
        engine::analytics().logEvent("sign_up", {{"sign_up_method", "facebook"}});
        prefs.setString("face", kFaceMarker);
    }
    // loginWithFirebase() reads this at the next start, which makes the switch last beyond this
    // run.
    prefs.setString("token", tokenProfile);
    userNameText = profileUserElements.userName;
    prefs.setString("user", userNameText);
    if (auto* j = JokerManager::jokers.get()) {
        // The record holds texts as received; one that can't be read as a whole number counts as 0
        // in stock.
        const auto lock = integer(profileUserElements.jokerLock), twice = integer(profileUserElements.joker2x),
                   letter = integer(profileUserElements.jokerLetter);
        j->initAll(int(lock.value_or(0)), int(twice.value_or(0)), int(letter.value_or(0)));
        // The time the popup stood open is already taken off here, so the player gets what is left
        // now and not what the server reported then.
        j->setInfiniteJoker(float(profileUserElements.getInfJokerTime()));
    }
    // An ad status that is neither true nor false leaves ads on.
    adsStatus = boolean(nlohmann::json(profileUserElements.adStatus)).value_or(true);
    if (auto* a = GameRecord::ads.get()) a->setPremium(!adsStatus);
    GameRecord::profileInfo = profileUserElements.prfInfo;
    refreshed = true;
}

void LoginManager::cancelCandidate() {
    // The service stays signed in to the candidate after its sign-in; a later link
    // must go to the player's own account.
    if (ownUser_) engine::auth().updateCurrentUser(*ownUser_);
    ownUser_.reset();
}

// --- [records] --------------------------------------------------------------------------

void ProfileElements::setInfo(const nlohmann::json& uInfo, const nlohmann::json& pInfo) {
    // The whole statistics reply is kept beside the extracted texts because changeUser() hands it
    // to GameRecord::profileInfo.
    prfInfo = pInfo;
    userName = text(uInfo, "userName");
    jokerLock = text(uInfo, "jokerLock");
    joker2x = text(uInfo, "joker2x");
    jokerLetter = text(uInfo, "jokerLetter");
    infJokerTimeLeft = text(uInfo, "infJokerTimeLeft");
    adStatus = text(uInfo, "ads");
    gameCount = text(pInfo, "totalPlayed");
    totalScore = text(pInfo, "totalScore");
    topScore = text(pInfo, "topScore");
    // This is the moment from which getInfJokerTime() counts down infJokerTimeLeft.
    setInfoTime = static_cast<float>(engine::time().timeSinceLevelLoad());
}

void ProfileElements::setInfo_2(const nlohmann::json& pInfo) {
    // The name comes from the running game and not from pInfo, which supplies just the three
    // statistics below.
    userName = LoginManager::userNameText;
    if (const auto* j = JokerManager::jokers.get()) {
        jokerLock = std::to_string(j->holdComboBarJokerdCount);
        joker2x = std::to_string(j->doubleWordJokerCount);
        jokerLetter = std::to_string(j->tileJokerCount);
        infJokerTimeLeft = fmt::format("{}", j->infiniteJokerRemainingTime);
    }
    // boolean() accepts this spelling, as it ignores letter case.
    if (const auto* l = LoginManager::login.get()) adStatus = l->adsStatus ? "True" : "False";
    gameCount = text(pInfo, "totalPlayed");
    totalScore = text(pInfo, "totalScore");
    topScore = text(pInfo, "topScore");
}

int ProfileElements::getInfJokerTime() const {
    // Empty text, left by a reply without the member, counts as 0 seconds.
    const long long total = integer(nlohmann::json(infJokerTimeLeft)).value_or(0);
    const double elapsed = engine::time().timeSinceLevelLoad() - setInfoTime;
    // Elapsed time is rounded to whole seconds. With "100" received and 12.6 seconds gone, 13 are
    // taken off and 87 remain; after 130 seconds the result would be -30 and is returned as 0.
    const long long left = total - static_cast<long long>(std::nearbyint(elapsed));
    return left < 0 ? 0 : static_cast<int>(left);
}
