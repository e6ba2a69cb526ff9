// Sharing a text with the apps that take it, as a phone's share sheet does. On the
// desktop the sheet is a small one of our own: it shows the text and either copies it to
// the clipboard or opens a mail with it through the URL opener. The sheet's look is built
// by the scene; these components only act.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The device's clipboard: the system's while a front end provides one (the desktop's,
// through SDL), and always a copy of our own, so that a headless run can read back what
// was copied.
void setClipboardText(const std::string& text);
[[nodiscard]] std::string clipboardText();
// Where copied text goes besides our own copy; the desktop front end sets it.
[[nodiscard]] std::function<void(const std::string&)>& systemClipboard();
// The system's own share sheet, where a front end has one (the browser's): true when it
// took the text, which then needs no sheet of ours. Unset on the desktop.
[[nodiscard]] std::function<bool(const std::string& text, const std::string& subject)>& systemShare();

class ShareSheet : public Behaviour<ShareSheet> {
public:
    // What the next share sends, and the subject of a mail with it.
    std::string text;
    std::string subject;
    // The sheet, hidden while closed, and the label on it that shows the text; the
    // sheet's title, when the scene gives it one.
    ObjRef sheet;
    Ref<Label> preview;
    Ref<Label> title;

    void awake() override;
    // Opens the sheet with the text.
    void share();
    // Opens it with this text and subject, the subject also as the sheet's title; the
    // subject it had comes back when the sheet closes.
    void share(const std::string& shareText, const std::string& shareSubject);
    // Copies the text to the clipboard, or opens a mail with it; both close the sheet.
    void copy();
    void mail();
    void close();
    [[nodiscard]] bool isOpen() const;

    // "mailto:" with the subject and the body, percent-encoded.
    [[nodiscard]] static std::string mailAddress(const std::string& subject, const std::string& body);

    void remapRefs(const CloneMap& m) override {
        sheet.remap(m);
        preview.remap(m);
        title.remap(m);
    }

private:
    std::optional<std::string> ownSubject_;
};

// The share sheet's layout helper: puts the objects configured for it back the way the
// screen starts, after a share has rearranged them.
class ShareLayout : public Behaviour<ShareLayout> {
public:
    std::vector<ObjRef> deactivate;
    std::vector<ObjRef> activate;

    void restoreLayout();
    void remapRefs(const CloneMap& m) override {
        for (auto& r : deactivate) r.remap(m);
        for (auto& r : activate) r.remap(m);
    }
};

} // namespace engine
