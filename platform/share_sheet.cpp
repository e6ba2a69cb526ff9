#include "platform/share_sheet.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/url.h"

namespace engine {

namespace {

std::string& ownClipboard() {
    static std::string text;
    return text;
}

std::function<void(const std::string&)>& systemClipboard() {
    static std::function<void(const std::string&)> put;
    return put;
}

} // namespace

void setClipboardText(const std::string& text) {
    ownClipboard() = text;
    if (auto& put = systemClipboard()) put(text);
}

std::string clipboardText() { return ownClipboard(); }

void setSystemClipboard(std::function<void(const std::string&)> put) { systemClipboard() = std::move(put); }

void ShareSheet::awake() {
    if (sheet) sheet->setActive(false);
}

void ShareSheet::share() {
    if (preview) preview->text = text;
    if (title) title->text = subject;
    if (sheet) sheet->setActive(true);
    else logInfo("share: {}", text);
}

void ShareSheet::share(const std::string& shareText, const std::string& shareTitle) {
    text = shareText;
    subject = shareTitle;
    share();
}

void ShareSheet::copy() {
    setClipboardText(text);
    close();
}

void ShareSheet::mail() {
    platform().openURL(mailAddress(subject, text));
    close();
}

void ShareSheet::close() {
    if (sheet) sheet->setActive(false);
}

bool ShareSheet::isOpen() const { return sheet && sheet->activeSelf(); }

std::string ShareSheet::mailAddress(const std::string& subject, const std::string& body) {
    return "mailto:?subject=" + percentEncode(subject) + "&body=" + percentEncode(body);
}

} // namespace engine
