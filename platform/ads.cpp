// The house advertising network. Sections: [settings], [network], [plain looks],
// [advert] what the three kinds share, [banner], [interstitial], [rewarded video].
#include "platform/ads.h"

#include "platform/auth_service.h"
#include "platform/engine.h"
#include "platform/json_call.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace engine::ads {

namespace {

// The canvas of the advert layer, as every screen of the game.
constexpr float kUnitsWide = 1600, kUnitsHigh = 900;
// The standard banner, a strip at the top centre.
constexpr Vec2 kBannerSize{640, 100};

// Does nothing for an empty reference or an object without a Label, so a view may leave out parts
// of its card.
void setText(const ObjRef& o, const std::string& text) {
    if (auto* l = o ? o->getComponent<Label>() : nullptr) l->text = text;
}

// Acts only on a real change, since poll calls it every frame with the same value.
void setActive(const ObjRef& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// Whole seconds left, as a countdown shows them.
int wholeSeconds(double left) { return left <= 0 ? 0 : static_cast<int>(std::ceil(left - 1e-6)); }

// A container under the layer: full screen, or the banner's strip at the top.
Object* container(const std::string& name, bool strip) {
    Object* o = Object::create(name, network().layer());
    if (strip) {
        o->setRect(kBannerSize, {0.5f, 1}, {0.5f, 1});
        o->setAnchoredPosition({0, 0});
    } else {
        // Anchors in opposite corners with a zero size stretch the container over the whole layer.
        o->setRect({0, 0});
        o->setAnchors({0, 0}, {1, 1});
        o->setAnchoredPosition({0, 0});
    }
    return o;
}

// Adds a listener next to any the button already has; a missing object or Button is skipped.
template <class F>
void onClick(const ObjRef& o, F f) {
    if (auto* b = o ? o->getComponent<Button>() : nullptr) b->addListener(std::move(f));
}

} // namespace

// --- [settings] ---------------------------------------------------------------------------

Settings Settings::fromDeployment() {
    Settings s;
    const auto& all = platform().settings();
    // A missing or misshapen section ends the reading with the defaults of Settings in place.
    if (!all.is_object() || !all.contains("client") || !all["client"].is_object()) return s;
    const auto& c = all["client"];
    if (!c.contains("adverts") || !c["adverts"].is_object()) return s;
    const auto& a = c["adverts"];
    // An absent key keeps the default silently, a value that is not a finite number keeps it with
    // a warning, and a number outside the range is clamped: a fillRate of 1.5 becomes 1.
    const auto number = [&a](const char* key, double& out, double lo, double hi) {
        if (!a.contains(key)) return;
        if (!a[key].is_number() || !std::isfinite(a[key].get<double>())) {
            logWarn("adverts: the setting {} is not a number; kept {}", key, out);
            return;
        }
        out = std::clamp(a[key].get<double>(), lo, hi);
    };
    number("fillRate", s.fillRate, 0, 1);
    number("loadSeconds", s.loadSeconds, 0, 600);
    number("videoSeconds", s.videoSeconds, 1, 600);
    number("closeAfterSeconds", s.closeAfterSeconds, 0, 600);
    if (a.contains("clickUrl") && a["clickUrl"].is_string()) s.clickUrl = a["clickUrl"].get<std::string>();
    if (a.contains("server") && a["server"].is_string()) {
        s.server = a["server"].get<std::string>();
        // The calls append paths such as "rewarded/start" directly, so the slash must be there. An
        // empty address stays empty, which show() reads as having no server part.
        if (!s.server.empty() && s.server.back() != '/') s.server += '/';
    }
    return s;
}

// --- [network] ----------------------------------------------------------------------------

Network& network() {
    // Built at the first use and shared by all adverts from then on.
    static Network n;
    return n;
}

void Network::initialize(std::string appId) {
    appId_ = std::move(appId);
    settings = Settings::fromDeployment();
    initialized_ = true;
    logInfo("adverts: house network started for {} (fill rate {}, answers after {} s)", appId_, settings.fillRate,
            settings.loadSeconds);
}

void Network::reset() {
    // The video goes first: its reset waits for a running reward thread before the state around it
    // is cleared.
    video_.reset();
    banners_.clear();
    interstitials_.clear();
    views_ = {};
    lastRequest_ = {};
    loads_ = 0;
    initialized_ = false;
    appId_.clear();
    settings = {};
    if (layer_) layer_->destroy();
    layer_ = nullptr;
}

// Creates the layer on demand and keeps it across scene changes. Each call also moves it to the
// end of its siblings, so callers use it to bring the adverts back to the front.
Object* Network::layer() {
    if (!layer_) {
        Object* root = Object::create("Adverts");
        auto* space = root->addComponent<Space>();
        space->unitsWide = kUnitsWide;
        space->unitsHigh = kUnitsHigh;
        root->setRect({kUnitsWide, kUnitsHigh});
        root->dontDestroyOnLoad();
        layer_ = root;
    }
    // A scene loaded since adds its roots after this one.
    layer_->setAsLastSibling();
    return layer_.get();
}

// Registers the poller, without which no load would be answered, and returns whether the request
// names this device or the emulator as a test device.
bool Network::accept(const Request& request) {
    lastRequest_ = request;
    ++loads_;
    // The same name replaces the poller, so the network follows the current engine.
    if (Engine* e = Engine::current()) e->addPoller("adverts", [this] { poll(); });
    const auto& d = request.testDevices;
    return std::find(d.begin(), d.end(), std::string(kEmulator)) != d.end() ||
           std::find(d.begin(), d.end(), platform().deviceId()) != d.end();
}

bool Network::fills() {
    // The two ends are settled without a random draw, so a rate of 1 fills each request and a rate
    // of 0 none.
    if (settings.fillRate >= 1) return true;
    if (settings.fillRate <= 0) return false;
    return random().range(0, 1) < static_cast<float>(settings.fillRate);
}

double Network::now() const {
    const Engine* e = Engine::current();
    // Unscaled time keeps the countdowns running when the game slows or stops its own time.
    return e ? e->time().unscaledTime : 0;
}

void Network::poll() {
    const double t = now();
    // The lists hold weak pointers: an advert lives as long as its owner keeps it, and the entries
    // of those already gone are dropped here.
    std::erase_if(banners_, [](const auto& w) { return w.expired(); });
    std::erase_if(interstitials_, [](const auto& w) { return w.expired(); });
    // Polling may raise events whose listeners load new adverts.
    const auto banners = banners_;
    // Walks a copy, as a listener that creates an advert adds to the member list and could
    // invalidate the iteration. lock() keeps the advert alive during its own poll.
    for (const auto& w : banners)
        if (auto b = w.lock()) b->poll(t);
    const auto inters = interstitials_;
    for (const auto& w : inters)
        if (auto i = w.lock()) i->poll(t);
    video_.poll(t);
}

// --- [plain looks] --------------------------------------------------------------------------
// Without views of the scenes: a dark card, a line of text, a close control and the countdown.

namespace {

Object* plainLabel(Object* parent, const std::string& name, const std::string& text, Vec2 size, Vec2 pos, float fontSize) {
    Object* o = Object::create(name, parent);
    o->setRect(size);
    o->setAnchoredPosition(pos);
    auto* l = o->addComponent<Label>();
    l->text = text;
    l->fontSize = fontSize;
    return o;
}

Object* plainButton(Object* parent, const std::string& name, const std::string& text, Vec2 size, Vec2 pos) {
    Object* o = Object::create(name, parent);
    o->setRect(size);
    o->setAnchoredPosition(pos);
    auto* img = o->addComponent<Image>();
    img->color = Color::hex(0x2b3d63);
    o->addComponent<Button>();
    plainLabel(o, "Text", text, size, {}, 32);
    return o;
}

// Builds the full-screen card of the interstitial and the video. The countdown starts empty and
// the close button visible; the callers set both after building.
Card plainCard(Object* root, const AdInfo& info, bool video) {
    auto* bg = root->addComponent<Image>();
    bg->color = Color::hex(0x0b132b, 0.96f);
    Card c;
    c.root = root;
    plainLabel(root, "Title", info.test ? "Test advert" : "Advert", {900, 80}, {0, 60}, 48);
    c.offer = plainButton(root, "Offer", "Open", {300, 90}, {0, -80});
    c.closeButton = plainButton(root, "CloseButton", "X", {90, 90}, {700, 380});
    c.countdown = plainLabel(root, "Countdown", "", {200, 60}, {560, 380}, 36);
    if (video) {
        // Just the video has this line; for an interstitial the reference stays empty and
        // setActive ignores it.
        c.finished = plainLabel(root, "Finished", "Reward earned", {600, 60}, {0, -200}, 36);
        c.finished->setActive(false);
    }
    return c;
}

Card plainBanner(Object* root, const AdInfo& info) {
    auto* bg = root->addComponent<Image>();
    bg->color = Color::hex(0x1f2e4d);
    Card c;
    c.root = root;
    c.offer = plainButton(root, "Offer", info.test ? "Test advert" : "Advert", {600, 80}, {});
    return c;
}

} // namespace

// --- [advert] -------------------------------------------------------------------------------

void Advert::startLoad(const Request& request) {
    // This failure is raised during the call itself, so a listener must be attached before loading
    // to hear it.
    if (!network().initialized()) {
        state_ = State::Failed;
        onFailedToLoad.raise("the advertising network was not initialised");
        return;
    }
    test_ = network().accept(request);
    state_ = State::Loading;
    // The answer comes from a later poll, even with loadSeconds at 0.
    readyAt_ = network().now() + network().settings.loadSeconds;
}

// Turns a pending load into Loaded or Failed once its time has come, and returns true just in that
// poll. The state is set before the event, so a listener of onLoaded can already call show().
bool Advert::answer(double now) {
    if (state_ != State::Loading || now < readyAt_) return false;
    if (network().fills()) {
        state_ = State::Loaded;
        onLoaded.raise();
    } else {
        state_ = State::Failed;
        onFailedToLoad.raise("no advert to show");
    }
    return true;
}

void Advert::build(const std::string& name, bool strip, const std::function<Card(Object*, const AdInfo&)>& view,
                   const AdInfo& info) {
    Object* root = container(name, strip);
    // A view supplied by the game wins over the plain looks. The name decides whether the plain
    // card gets its reward line.
    card_ = view ? view(root, info) : (strip ? plainBanner(root, info) : plainCard(root, info, name == "RewardedVideo"));
    // Set again whatever the view returned, so that removeCard destroys the whole container.
    card_.root = root;
    onClick(card_.offer, [this] { leave(); });
}

// The event is raised even when no address is configured; then nothing opens.
void Advert::leave() {
    onLeavingApplication.raise();
    if (const auto& url = network().settings.clickUrl; !url.empty()) platform().openURL(url);
}

void Advert::removeCard() {
    if (card_.root) card_.root->destroy();
    // Empties all references, so later setText and setActive calls do nothing and the next build
    // starts afresh.
    card_ = {};
}

// --- [banner] -------------------------------------------------------------------------------

std::shared_ptr<Banner> Banner::create(std::string adUnitId, Size, Position) {
    // Adverts are made as shared pointers because poll and show call shared_from_this, which needs
    // such an owner. The network gets a weak one and does not prolong their life.
    auto b = std::make_shared<Banner>(Key{}, std::move(adUnitId));
    network().track(std::weak_ptr<Banner>(b));
    return b;
}

void Banner::poll(double now) {
    // A listener may drop the owner's last reference while an event is raised; this one keeps the
    // object alive until the method ends.
    auto keep = shared_from_this();
    if (answer(now)) place();
}

void Banner::show() {
    // Remembered even while the banner is still loading; poll then places it when the answer
    // arrives.
    wanted_ = true;
    place();
}

void Banner::hide() {
    wanted_ = false;
    place();
}

void Banner::place() {
    if (!wanted_ || !loaded()) {
        setActive(card_.root, false);
        return;
    }
    // Built at the first showing and kept while hidden, so that hiding and showing again reuses
    // the same card.
    if (!card_.root) build("Banner", true, network().views().banner, {adUnitId_, test_, 0});
    // Called for its side effect of moving the layer in front of scenes loaded since.
    network().layer();
    setActive(card_.root, true);
}

// --- [interstitial] ---------------------------------------------------------------------------

std::shared_ptr<Interstitial> Interstitial::create(std::string adUnitId) {
    auto i = std::make_shared<Interstitial>(Key{}, std::move(adUnitId));
    network().track(std::weak_ptr<Interstitial>(i));
    return i;
}

bool Interstitial::show() {
    // A loaded interstitial can be shown once: the state moves on to Showing and then Closed, and
    // another showing needs a new load.
    if (state_ != State::Loaded) return false;
    auto keep = shared_from_this();
    state_ = State::Showing;
    shownAt_ = network().now();
    const double wait = network().settings.closeAfterSeconds;
    build("Interstitial", false, network().views().interstitial, {adUnitId_, test_, wait});
    // The button holds a weak pointer, so the card does not keep its own advert alive.
    std::weak_ptr<Interstitial> self = weak_from_this();
    onClick(card_.closeButton, [self] {
        if (auto i = self.lock()) i->close();
    });
    // With a waiting time the close button stays hidden until poll finds the time used up; with
    // none it is there at once and the countdown is hidden.
    setActive(card_.closeButton, wait <= 0);
    setText(card_.countdown, std::to_string(wholeSeconds(wait)));
    setActive(card_.countdown, wait > 0);
    onOpening.raise();
    return true;
}

void Interstitial::close() {
    if (state_ != State::Showing) return;
    // Holds for calls from code as well as for the button: a close that comes too early is
    // ignored.
    if (network().now() - shownAt_ < network().settings.closeAfterSeconds) return;
    auto keep = shared_from_this();
    removeCard();
    // Card and state are settled before the event, so that a listener can start the next load at
    // once.
    state_ = State::Closed;
    onClosed.raise();
}

void Interstitial::poll(double now) {
    auto keep = shared_from_this();
    if (answer(now) || state_ != State::Showing) return;
    // With 5 s to wait, shown at 100 and polled at 102.4, 2.6 s are left and the countdown reads
    // 3.
    const double left = network().settings.closeAfterSeconds - (now - shownAt_);
    setText(card_.countdown, std::to_string(wholeSeconds(left)));
    setActive(card_.countdown, left > 0);
    setActive(card_.closeButton, left <= 0);
}

// --- [rewarded video] -------------------------------------------------------------------------

RewardedVideo::~RewardedVideo() {
    // The reward task uses this object, so it must have ended before the members go.
    if (rewardThread_.joinable()) rewardThread_.join();
}

void RewardedVideo::reset() {
    // Waits for the reward task first, because it raises onRewarded, whose listeners are cleared
    // below.
    if (rewardThread_.joinable()) rewardThread_.join();
    removeCard();
    state_ = State::Idle;
    adUnitId_.clear();
    rewardStarted_ = completed_ = false;
    waitingForStart_ = closeWhenRewarded_ = false;
    token_.clear();
    ticket_.clear();
    // Server answers still under way find their owner expired and no longer touch the video.
    calls_.reset();
    for (auto* e : {&onLoaded, &onOpening, &onStarted, &onCompleted, &onClosed, &onLeavingApplication}) e->clear();
    onFailedToLoad.clear();
    onRewarded.clear();
}

void RewardedVideo::load(const Request& request, const std::string& adUnitId) {
    // A load during a showing is ignored, as it would overwrite the state and the unit of the
    // running video.
    if (state_ == State::Showing) return;
    adUnitId_ = adUnitId;
    startLoad(request);
}

bool RewardedVideo::show() {
    if (state_ != State::Loaded) return false;
    state_ = State::Showing;
    startedAt_ = network().now();
    rewardStarted_ = completed_ = closeWhenRewarded_ = false;
    ticket_.clear();
    length_ = network().settings.videoSeconds;
    build("RewardedVideo", false, network().views().video, {adUnitId_, test_, length_});
    onClick(card_.closeButton, [this] { close(); });
    setText(card_.countdown, std::to_string(wholeSeconds(length_)));
    setActive(card_.finished, false);
    // A fresh owner for each showing: calls hold it weakly, so an answer meant for an earlier
    // showing is dropped.
    calls_ = std::make_shared<int>(0);
    // Without a server part the countdown runs at once and the ticket stays empty, so the end
    // raises the reward without a confirming call.
    waitingForStart_ = !network().settings.server.empty();
    if (waitingForStart_) {
        askedAt_ = network().now();
        askToStart();
    }
    onOpening.raise();
    onStarted.raise();
    return true;
}

double RewardedVideo::remaining() const {
    if (state_ != State::Showing) return 0;
    // The full length stands while the start is awaited, since startedAt_ is not final yet.
    if (waitingForStart_) return length_;
    return std::max(0.0, length_ - (network().now() - startedAt_));
}

namespace {

// A call to the network's server part answers within this, or counts as unanswered.
constexpr int kServerSeconds = 10;

} // namespace

void RewardedVideo::askToStart() {
    // The video runs from the moment the server part has started it, so that it has run
    // its length there too by the end of the countdown.
    const std::weak_ptr<int> owner = calls_;
    auth().getIdToken(false, [this, owner](const AuthResult<std::string>& t) {
        // The flag is also cleared when poll gives up waiting; an answer after that must not
        // restart a countdown already running.
        if (owner.expired() || !waitingForStart_) return;
        if (!t.ok()) {
            logWarn("adverts: no signed-in player to watch the video for; its reward cannot be confirmed");
            // The video still plays, but without a ticket.
            return beginCountdown();
        }
        token_ = *t.value;
        postJsonCall(network().settings.server + "rewarded/start", {{"adUnitId", adUnitId_}}, kServerSeconds, owner,
                     [this](const JsonAnswer& a) {
                         if (!waitingForStart_) return;
                         ticket_ = a.ok() ? jsonText(a.body, "ticket") : std::string();
                         const auto seconds = a.ok() ? a.body.find("seconds") : a.body.end();
                         // The server's length counts only together with a ticket and is held
                         // between 1 and 600 s: 0 becomes 1. A missing or non-integer value keeps
                         // the configured length.
                         if (!ticket_.empty() && seconds != a.body.end() && seconds->is_number_integer())
                             length_ = std::clamp(static_cast<double>(seconds->get<int>()), 1.0, 600.0);
                         if (ticket_.empty())
                             logWarn("adverts: the network did not start the video (status {}); its reward cannot be confirmed",
                                     a.status);
                         beginCountdown();
                     },
                     {{"Authorization", "Bearer " + token_}});
    });
}

void RewardedVideo::beginCountdown() {
    waitingForStart_ = false;
    // Overwrites the time set by show(): shown at 10 and started at 12, a 30 s video ends at 42.
    startedAt_ = network().now();
}

void RewardedVideo::confirm() {
    const std::weak_ptr<int> owner = calls_;
    postJsonCall(network().settings.server + "rewarded/finish", {{"ticket", ticket_}}, kServerSeconds, owner,
                 [this](const JsonAnswer& a) {
                     std::string receipt = a.ok() ? jsonText(a.body, "transactionId") : std::string();
                     if (receipt.empty())
                         logWarn("adverts: the network did not confirm the video (status {})", a.status);
                     // Also reached without a confirmation, then with an empty receipt. A close
                     // that waits for the reward depends on this, since it would otherwise stay
                     // pending.
                     raiseReward(std::move(receipt));
                 },
                 {{"Authorization", "Bearer " + token_}});
}

// Listeners of onRewarded run on the task's thread and not on the one that polls. The receipt is
// moved into the task because the parameter is gone by the time it runs.
void RewardedVideo::raiseReward(std::string receipt) {
    // As a real network does, the reward comes from a thread of its own; the next poll
    // waits for it and reports the video completed.
    rewardThread_ = BackgroundTask([this, receipt = std::move(receipt)] { onRewarded.raise(Reward{"jokers", 1, receipt}); });
}

void RewardedVideo::finishReward() {
    // A joinable thread doubles as the sign that a reward was raised and not yet reported; after
    // the join it is false, so onCompleted is raised once per reward.
    if (!rewardThread_.joinable()) return;
    rewardThread_.join();
    completed_ = true;
    setActive(card_.countdown, false);
    setActive(card_.finished, true);
    onCompleted.raise();
}

void RewardedVideo::close() {
    if (state_ != State::Showing) return;
    // A reward on its way is delivered before the video closes; one still being confirmed
    // closes the video once it is.
    if (rewardStarted_ && !completed_ && !rewardThread_.joinable()) {
        closeWhenRewarded_ = true;
        return;
    }
    // Does nothing if the video is closed before its end, so no reward is raised then. Otherwise
    // onCompleted comes before onClosed.
    finishReward();
    removeCard();
    state_ = State::Idle;
    waitingForStart_ = false;
    // Drops the owner, so a start answer arriving after the close is ignored.
    calls_.reset();
    onClosed.raise();
}

// A showing passes through three stages here: waiting for the server's start, counting down, and
// delivering the reward, which is reported in a later poll than the one that raised it.
void RewardedVideo::poll(double now) {
    if (answer(now) || state_ != State::Showing) return;
    if (waitingForStart_) {
        // A server part that never answers holds the video up no longer than a call may take.
        if (now - askedAt_ <= kServerSeconds + 1) return;
        logWarn("adverts: the network did not start the video in time; its reward cannot be confirmed");
        beginCountdown();
    }
    if (rewardStarted_) {
        // While the confirmation is still under way there is no thread to join, and finishReward
        // returns at once; the next poll tries again.
        if (!completed_) finishReward();
        if (completed_ && closeWhenRewarded_) close();
        return;
    }
    const double left = remaining();
    setText(card_.countdown, std::to_string(wholeSeconds(left)));
    if (left > 0) return;
    // Set before the reward is requested, so that further polls take the branch above and do not
    // request it twice.
    rewardStarted_ = true;
    // No ticket means there is nothing to confirm, and the reward goes out with an empty receipt.
    if (ticket_.empty()) raiseReward({});
    else confirm();
}

} // namespace engine::ads
