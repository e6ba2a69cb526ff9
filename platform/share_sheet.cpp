/*
 * Offers a text to the system's share hook first and falls back to a sheet in the scene. Copying
 * and mailing both end in close(), which also undoes a temporary subject. The hooks and the
 * clipboard copy are function-local statics, built on first use and shared program-wide.
 */
#include "platform/share_sheet.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/url.h"

#include <utility>

namespace engine {

namespace {

std::string& ownClipboard() {
    static std::string text;
    return text;
}

} // namespace

std::function<void(const std::string&)>& systemClipboard() {
    static std::function<void(const std::string&)> put;
    return put;
}

std::function<bool(const std::string&, const std::string&)>& systemShare() {
    static std::function<bool(const std::string&, const std::string&)> share;
    return share;
}

void setClipboardText(const std::string& text) {
    ownClipboard() = text;
    if (auto& put = systemClipboard()) put(text);
}

std::string clipboardText() { return ownClipboard(); }

void ShareSheet::awake() {
    if (sheet) sheet->setActive(false);
}

void ShareSheet::share() {
    if (auto& system = systemShare(); system && system(text, subject)) return;
    if (preview) preview->text = text;
    if (sheet) sheet->setActive(true);
    else logInfo("share: {}", text);
}

void ShareSheet::share(const std::string& shareText, const std::string& shareSubject) {
    text = shareText;
    // Saved only once: with subject "A", sharing as "B" and then "C" before closing still brings
    // back "A".
    if (!ownSubject_) ownSubject_ = subject;
    subject = shareSubject;
    share();
    // After the sheet is on view: its title label takes its own text when shown.
    if (title) title->text = subject;
}

void ShareSheet::copy() {
    setClipboardText(text);
    close();
}

void ShareSheet::mail() {
    // The address must be built before close(), which may put the earlier subject back.
    platform().openURL(mailAddress(subject, text));
    close();
}

void ShareSheet::close() {
    if (sheet) sheet->setActive(false);
    // The exchange empties the saved subject, so closing again leaves the current one alone.
    if (ownSubject_) subject = *std::exchange(ownSubject_, std::nullopt);
}

bool ShareSheet::isOpen() const { return sheet && sheet->activeSelf(); }

std::string ShareSheet::mailAddress(const std::string& subject, const std::string& body) {
    return "mailto:?subject=" + percentEncode(subject) + "&body=" + percentEncode(body);
}

void ShareLayout::restoreLayout() {
    // Hiding runs first, so an object in both lists ends up active.
    for (auto& o : deactivate)
        if (o) o->setActive(false);
    for (auto& o : activate)
        if (o) o->setActive(true);
}

} // namespace engine
