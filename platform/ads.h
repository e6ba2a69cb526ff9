// The advertising network as the game uses it: a banner at the top of the screen,
// full-screen interstitials and rewarded videos, each loaded with a request and shown on
// top of everything else.
//
// No outside advertising network reaches this build, so the network here serves house
// adverts of our own and behaves as a real one does: a load answers after a delay and may
// find no advert (the fill rate); an interstitial is a card that can be closed after a few
// seconds; a rewarded video is a card with a countdown that raises its reward, on a
// thread of the network, once it has been watched to the end. Everything but the reward
// is raised on the main thread, from the frame loop. The deployment settings
// ("client.adverts") set the fill rate, the load delay, the video's length and when an
// interstitial may be closed.
//
// As real networks confirm a watched video to the game's server, ours has a server part
// (in qor-server, "client.adverts.server"): a video starts there, for the signed-in
// player's ID token, and once it has run its length there the network hands the reward a
// receipt that the game server redeems. Without that address, or when the server part
// does not answer, the reward comes without a receipt.
//
// Adverts are objects of the screen under the root "Adverts", so the automation driver
// sees and taps them. The game's scenes give them their look (setViews); without views
// they are drawn plainly.
#pragma once

#include "platform/background.h"
#include "platform/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace engine::ads {

// The test-device marker of the emulator; this desktop build counts as one.
inline constexpr const char* kEmulator = "emulator";

// What a load asks for. Devices listed here get test adverts.
struct Request {
    std::vector<std::string> testDevices;
};

struct Settings {
    double fillRate = 1;           // share of loads that find an advert, 0 to 1
    double loadSeconds = 2;        // from a load to its answer
    double videoSeconds = 15;      // length of a rewarded video
    double closeAfterSeconds = 3;  // an interstitial can be closed after this
    std::string clickUrl;          // where a tap on an advert's offer leads; empty: nowhere
    std::string server;            // the network's server part, ending in "/"; empty: none
    // From the deployment settings' "client.adverts"; absent or malformed members keep
    // the defaults above.
    [[nodiscard]] static Settings fromDeployment();
};

// Listeners of one event. Raising holds the event's lock, so an unsubscribe from another
// thread returns only once a raise in progress has finished.
template <class... Args>
class Event {
public:
    using Id = std::uint64_t;
    Id subscribe(std::function<void(Args...)> f) {
        std::lock_guard lock(m_);
        listeners_.push_back({++next_, std::move(f)});
        return next_;
    }
    void unsubscribe(Id id) {
        std::lock_guard lock(m_);
        std::erase_if(listeners_, [id](const auto& l) { return l.id == id; });
    }
    void raise(Args... args) {
        std::lock_guard lock(m_);
        // A listener may subscribe or unsubscribe while it is called.
        std::vector<Id> ids;
        for (const auto& l : listeners_) ids.push_back(l.id);
        for (Id id : ids)
            for (auto& l : listeners_)
                if (l.id == id) {
                    auto f = l.call;
                    f(args...);
                    break;
                }
    }
    void clear() {
        std::lock_guard lock(m_);
        listeners_.clear();
    }

private:
    struct Listener {
        Id id;
        std::function<void(Args...)> call;
    };
    std::recursive_mutex m_;
    std::vector<Listener> listeners_;
    Id next_ = 0;
};

// One shown advert as the scenes build it. Every part but root may be missing.
struct Card {
    ObjRef root;         // under the "Adverts" root; a full-screen card catches every press
    ObjRef closeButton;  // with a Button: closes the advert; shown once it may be closed
    ObjRef countdown;    // with a Label: the whole seconds left to wait
    ObjRef finished;     // shown once a video has been watched to the end
    ObjRef offer;        // with a Button: the advert's offer, which leaves the application
};

// What the views are told about the advert they draw.
struct AdInfo {
    std::string adUnitId;
    bool test = false;     // a test advert (the request listed this device)
    double seconds = 0;    // a video's length, an interstitial's wait before it can be closed
};

struct Views {
    std::function<Card(Object* layer, const AdInfo&)> banner;
    std::function<Card(Object* layer, const AdInfo&)> interstitial;
    std::function<Card(Object* layer, const AdInfo&)> video;
};

// What the three kinds of advert share: a load that the network answers after its delay,
// found or not by the fill rate, and the card on view.
class Advert {
public:
    enum class State { Idle, Loading, Loaded, Failed, Showing, Closed };
    Advert() = default;
    Advert(const Advert&) = delete;
    Advert& operator=(const Advert&) = delete;

    [[nodiscard]] State state() const { return state_; }

    Event<> onLoaded;
    Event<std::string> onFailedToLoad;
    Event<> onLeavingApplication;

protected:
    ~Advert() = default;
    // A network that was not initialised answers at once that it has nothing.
    void startLoad(const Request& request);
    // The network's answer, once its delay is over; true in the poll that brought it.
    bool answer(double now);
    // The card of this advert under the layer: the views' look, or a plain one.
    void build(const std::string& name, bool strip, const std::function<Card(Object*, const AdInfo&)>& view,
               const AdInfo& info);
    // The offer on the card was pressed.
    void leave();
    void removeCard();

    State state_ = State::Idle;
    double readyAt_ = 0;
    bool test_ = false;
    Card card_;
};

// A banner strip across the top of the screen.
class Banner : public Advert, public std::enable_shared_from_this<Banner> {
public:
    enum class Size { Standard };
    enum class Position { Top };
    [[nodiscard]] static std::shared_ptr<Banner> create(std::string adUnitId, Size size, Position position);
    ~Banner() { removeCard(); }

    void load(const Request& request) { startLoad(request); }
    void show();
    void hide();
    [[nodiscard]] bool loaded() const { return state_ == State::Loaded; }
    [[nodiscard]] bool shown() const { return wanted_ && loaded(); }
    [[nodiscard]] const std::string& adUnitId() const { return adUnitId_; }

    struct Key {
    private:
        Key() = default;
        friend class Banner;
    };
    Banner(Key, std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

private:
    friend class Network;
    void poll(double now);
    void place();
    std::string adUnitId_;
    bool wanted_ = false;
};

// A full-screen advert between two screens.
class Interstitial : public Advert, public std::enable_shared_from_this<Interstitial> {
public:
    [[nodiscard]] static std::shared_ptr<Interstitial> create(std::string adUnitId);
    ~Interstitial() { removeCard(); }

    void load(const Request& request) { startLoad(request); }
    [[nodiscard]] bool isLoaded() const { return state_ == State::Loaded; }
    [[nodiscard]] bool showing() const { return state_ == State::Showing; }
    // Shows a loaded advert; false (and nothing shown) otherwise.
    bool show();
    // As the player's close control: ends a showing advert that may be closed.
    void close();
    [[nodiscard]] const std::string& adUnitId() const { return adUnitId_; }

    Event<> onOpening;
    Event<> onClosed;

    struct Key {
    private:
        Key() = default;
        friend class Interstitial;
    };
    Interstitial(Key, std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

private:
    friend class Network;
    void poll(double now);
    std::string adUnitId_;
    double shownAt_ = 0;
};

struct Reward {
    std::string type;
    double amount = 0;
    // The network's receipt of the watched video, which the game server redeems; "" when
    // the network could not confirm the video.
    std::string transactionId;
};

// The network's one rewarded video.
class RewardedVideo : public Advert {
public:
    RewardedVideo() = default;
    ~RewardedVideo();

    void load(const Request& request, const std::string& adUnitId);
    [[nodiscard]] bool isLoaded() const { return state_ == State::Loaded; }
    [[nodiscard]] bool showing() const { return state_ == State::Showing; }
    // Shows a loaded video; false (and nothing shown) otherwise.
    bool show();
    // As the player's close control. Closed before the end, the video earns nothing.
    void close();
    // Seconds left of the video on view; 0 when none is playing.
    [[nodiscard]] double remaining() const;

    Event<> onOpening;
    Event<> onStarted;
    // Raised on a thread of the network, not on the main thread.
    Event<Reward> onRewarded;
    Event<> onCompleted;
    Event<> onClosed;

private:
    friend class Network;
    void poll(double now);
    void finishReward();
    void reset();
    // The network's server part: the start of the video and its confirmation.
    void askToStart();
    void beginCountdown();
    void confirm();
    void raiseReward(std::string receipt);
    std::string adUnitId_;
    double startedAt_ = 0;
    double length_ = 0;
    bool rewardStarted_ = false;
    bool completed_ = false;
    BackgroundTask rewardThread_;
    bool waitingForStart_ = false;
    double askedAt_ = 0;
    std::string token_;
    std::string ticket_;
    // A close asked for while the reward is being confirmed, done once it is delivered.
    bool closeWhenRewarded_ = false;
    // Owns the server calls of the video on view; a new showing drops the old answers.
    std::shared_ptr<int> calls_;
};

class Network {
public:
    // Starts the network for the app's advertising account and reads the settings.
    void initialize(std::string appId);
    [[nodiscard]] bool initialized() const { return initialized_; }
    [[nodiscard]] const std::string& appId() const { return appId_; }
    Settings settings;

    void setViews(Views v) { views_ = std::move(v); }
    [[nodiscard]] RewardedVideo& rewardedVideo() { return video_; }
    // The last request a load carried, and how many loads there were.
    [[nodiscard]] const Request& lastRequest() const { return lastRequest_; }
    [[nodiscard]] int loads() const { return loads_; }
    // Forgets every advert, the views and the account (between tests).
    void reset();

    // --- For the adverts ---------------------------------------------------------------
    // The root "Adverts", made on demand and kept across scene loads, as the last root so
    // that adverts draw over everything.
    Object* layer();
    // Takes a load: records the request and hooks the network into the frame loop; true
    // when the request marks this device as a test device.
    bool accept(const Request& request);
    // Whether a load finds an advert, by the fill rate.
    [[nodiscard]] bool fills();
    [[nodiscard]] double now() const;
    void track(std::weak_ptr<Banner> b) { banners_.push_back(std::move(b)); }
    void track(std::weak_ptr<Interstitial> i) { interstitials_.push_back(std::move(i)); }
    [[nodiscard]] const Views& views() const { return views_; }

private:
    void poll();
    bool initialized_ = false;
    std::string appId_;
    Views views_;
    RewardedVideo video_;
    Request lastRequest_;
    int loads_ = 0;
    ObjRef layer_;
    Engine* polledBy_ = nullptr;
    std::vector<std::weak_ptr<Banner>> banners_;
    std::vector<std::weak_ptr<Interstitial>> interstitials_;
};

Network& network();

} // namespace engine::ads
