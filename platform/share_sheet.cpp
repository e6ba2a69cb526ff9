#include "platform/share_sheet.h"

#include "platform/log.h"
#include "platform/platform.h"


namespace engine {

namespace {

std::string& ownClipboard() {
    static std::string text;
    return text;
}

// Percent-encoding for a mail address: unreserved characters kept, the rest %XX.
std::string percentEncode(const std::string& s) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : s) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::function<void(const std::string&)>& systemClipboard() {
    static std::function<void(const std::string&)> put;
    return put;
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
    if (preview) preview->text = text;
    if (sheet) sheet->setActive(true);
    else logInfo("share: {}", text);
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

void ShareLayout::restoreLayout() {
    for (auto& o : deactivate)
        if (o) o->setActive(false);
    for (auto& o : activate)
        if (o) o->setActive(true);
}

} // namespace engine
