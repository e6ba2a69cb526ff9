// Sharing a text with the apps that take it, as a phone's share sheet does, and the
// device's clipboard. On the desktop the sheet is a small one of our own: it shows the text
// and either copies it to the clipboard or opens a mail with it through the URL opener.
// The sheet's look is built by the scene; these components only act.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <functional>
#include <string>

namespace engine {

// The device's clipboard: the system's while a window runs (the desktop front end hands
// its clipboard in), and always a copy of our own, so that a headless run can read back
// what was copied.
void setClipboardText(const std::string& text);
[[nodiscard]] std::string clipboardText();
void setSystemClipboard(std::function<void(const std::string&)> put);

class ShareSheet : public Behaviour<ShareSheet> {
public:
    // What the next share sends, and the subject of a mail with it.
    std::string text;
    std::string subject;
    // The sheet, hidden while closed, the label on it that shows the text, and the one
    // that shows the subject as the sheet's title (when the scene gives one).
    ObjRef sheet;
    Ref<Label> preview;
    Ref<Label> title;

    void awake() override;
    // Opens the sheet with the text.
    void share();
    // Opens it with this text and title.
    void share(const std::string& shareText, const std::string& shareTitle);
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
};

} // namespace engine
