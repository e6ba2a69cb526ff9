// Dynamic links, as the game uses a hosted dynamic-link SDK: a link is described by its
// components (the deep link into the app, the apps that open it on each kind of device,
// the preview shown where it is shared), shortened by the link service into a short link
// on the service's own address, and received when the app is opened with one.
//
// The service is the reference server's (backend/links.h) at the deployment's
// "client.linkService" address. The app is opened with a link from the command line
// (`qor --open-link URL`), the automation driver, or the desktop's handler of the app's
// own "qor:" scheme, whose links carry a short link: "qor://open?link=<short link>". A
// short link is resolved with the service, which notes the first link opened on this
// device, and the deep link it stands for is raised as "link received". Answers and
// received links reach their callbacks on the main thread, from the engine's frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct DynamicLinkComponents {
    std::string link;             // the deep link the app receives
    std::string domainUriPrefix;  // the app's address at the link service
    struct Ios {
        std::string bundleId, fallbackUrl, minimumVersion;
    } ios;
    struct Ipad {
        std::string bundleId, fallbackUrl;
    } ipad;
    struct Android {
        std::string packageName, fallbackUrl;
        int minimumVersion = 0;
    } android;
    struct Social {
        std::string title, description, imageUrl;
    } social;

    // The long dynamic link: the domain prefix with every component as a query parameter
    // (link, apn, afl, amv, ibi, ifl, imv, ipbi, ipfl, st, sd, si), empty ones left out.
    [[nodiscard]] std::string longDynamicLink() const;
};

enum class ShortPathLength { Short, Unguessable };

struct ShortLink {
    bool cancelled = false;  // the request was dropped (the service went away)
    bool faulted = false;    // no short link: error says why
    std::string url;
    std::string previewUrl;
    std::vector<std::string> warnings;
    std::string error;
    [[nodiscard]] bool ok() const { return !cancelled && !faulted; }
};

class DynamicLinks {
public:
    using LinkHandler = std::function<void(const std::string& url)>;
    using ShortLinkHandler = std::function<void(const ShortLink&)>;

    DynamicLinks();

    // The "link received" event. A link received before a handler was set waits for it.
    void onLink(LinkHandler f);
    [[nodiscard]] bool hasHandler() const { return static_cast<bool>(handler_); }

    // The app is opened with a link: a short link of the service, an app link of the
    // "qor:" scheme that carries one, or any other link, which is raised as it is.
    void open(const std::string& url);
    // Raises a deep link as received (at the next frame).
    void receive(const std::string& url);

    // idToken: the signed-in player's, which the service asks of whoever makes short links.
    void shortenLink(const std::string& longLink, ShortPathLength length, ShortLinkHandler done,
                     const std::string& idToken = {});

    // The service's address, ending in "/": the setting "client.linkService" unless set.
    void setServiceAddress(std::string address) { service_ = std::move(address); }
    [[nodiscard]] std::string serviceAddress() const;

    // The short link an app link of the "qor:" scheme carries; "" for another URL.
    [[nodiscard]] static std::string shortLinkOfAppLink(const std::string& url);
    // Whether a URL is a short link ("<address>/l/<code>") of a link service.
    [[nodiscard]] static bool isShortLink(const std::string& url);

    // Links raised so far, for tests and the log.
    [[nodiscard]] const std::vector<std::string>& received() const { return received_; }
    void reset();

private:
    void deliver();

    LinkHandler handler_;
    std::vector<std::string> pending_;
    std::vector<std::string> received_;
    std::string service_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

DynamicLinks& dynamicLinks();

} // namespace engine
