/*
 * Turns a JSON command into calls on the engine and a JSON answer. handleLine parses the text and
 * passes the object to handle, which compares "cmd" with one name after another and answers from
 * the branch that matches. Branches that act on an object or a screen position resolve it through
 * target or point, which report failure through an error string that handle wraps as an "ok":
 * false answer. Pointer, typing, key, pause, back and link commands also run game frames before
 * answering, so the game has had a chance to react by the time the caller reads the reply.
 */
#include "app/automation.h"

#include "platform/dynamic_links.h"
#include "platform/json_parse.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"

#include <cmath>

namespace app {

using nlohmann::json;

namespace {
json error(const std::string& msg) { return {{"ok", false}, {"error", msg}}; }

// Walks the tree depth first, so a parent is listed before its children. An inactive or destroyed
// object ends the walk there: its whole subtree is left out, even children that are themselves
// active.
void collect(const engine::Object& o, json& out) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    out.push_back(Automation::describe(o));
    for (auto& c : o.children()) collect(*c, out);
}
} // namespace

json Automation::describe(const engine::Object& o) {
    const engine::Rect r = engine::screenRect(o);
    // The rectangle is x, y, width and height, rounded to whole numbers; 10.6 is reported as 11. A
    // tap aimed from these numbers can therefore differ slightly from one aimed by path, which
    // uses the unrounded centre.
    json d = {{"path", o.path()},
              {"name", o.name()},
              {"tag", o.tag()},
              {"active", o.activeInHierarchy()},
              {"rect", {std::lround(r.x), std::lround(r.y), std::lround(r.w), std::lround(r.h)}}};
    if (auto* l = o.getComponent<engine::Label>()) d["text"] = engine::plainText(l->text);
    // Runs after the label so that, on an object carrying both, the field's content replaces the
    // label's text.
    if (auto* f = o.getComponent<engine::InputField>()) d["text"] = f->text();
    // One object gives one "interactable": a button takes precedence over a toggle, and a toggle
    // over a text field. With none of them the member is absent, which tells the caller the object
    // is not a control.
    if (auto* b = o.getComponent<engine::Button>()) d["interactable"] = b->interactable;
    else if (auto* t = o.getComponent<engine::Toggle>()) {
        d["interactable"] = t->interactable;
        d["isOn"] = t->isOn;
    } else if (auto* f = o.getComponent<engine::InputField>()) {
        d["interactable"] = f->interactable;
    }
    return d;
}

// Finds the object a command refers to. A string "path" decides alone: if nothing lies there,
// "name" is not tried as a fallback. Null is returned exactly when err has been filled in, so
// callers test the pointer and pass err on.
engine::Object* Automation::target(const json& cmd, std::string& err) const {
    engine::Object* o = nullptr;
    if (cmd.contains("path") && cmd["path"].is_string()) {
        o = e_.findPath(cmd["path"].get<std::string>());
        if (!o) err = "no object at path " + cmd["path"].get<std::string>();
    } else if (cmd.contains("name") && cmd["name"].is_string()) {
        o = e_.find(cmd["name"].get<std::string>());
        if (!o) err = "no object named " + cmd["name"].get<std::string>();
    } else {
        err = "give \"path\" or \"name\"";
    }
    return o;
}

// Coordinates win over an object, but only when both are numbers; with "x" alone, or "x" as a
// string, the object is used instead. On false, err holds the reason and p is not set.
bool Automation::point(const json& cmd, engine::Vec2& p, std::string& err) const {
    if (cmd.contains("x") && cmd.contains("y") && cmd["x"].is_number() && cmd["y"].is_number()) {
        p = {cmd["x"].get<float>(), cmd["y"].get<float>()};
        return true;
    }
    // Checked before target, whose own message would not mention that coordinates are accepted
    // too.
    if (!cmd.contains("path") && !cmd.contains("name")) {
        err = "give \"x\" and \"y\", or \"path\"";
        return false;
    }
    engine::Object* o = target(cmd, err);
    if (!o) return false;
    // An inactive object can still be found, but a press at its centre would land on whatever else
    // is there, so it is refused.
    if (!o->activeInHierarchy()) {
        err = o->path() + " is not active";
        return false;
    }
    p = engine::screenRect(*o).center();
    return true;
}

json Automation::handleLine(const std::string& line) {
    const engine::JsonParse cmd = engine::parseJson(line, engine::JsonShape::Object);
    if (!cmd) return error("not a JSON object: " + cmd.problem);
    return handle(cmd.value);
}

json Automation::handle(const json& cmd) {
    if (!cmd.contains("cmd") || !cmd["cmd"].is_string()) return error("missing \"cmd\"");
    const std::string c = cmd["cmd"].get<std::string>();
    std::string err;

    if (c == "objects") {
        json list = json::array();
        for (auto& r : e_.roots()) collect(*r, list);
        return {{"ok", true}, {"objects", list}};
    }
    if (c == "find") {
        engine::Object* o = target(cmd, err);
        if (!o) return error(err);
        return {{"ok", true}, {"object", describe(*o)}};
    }
    if (c == "advance") {
        long frames = 0;
        // A whole-number "frames" wins over "seconds". A fractional one such as 2.5 is not an
        // integer and falls through to "seconds".
        if (cmd.contains("frames") && cmd["frames"].is_number_integer()) frames = cmd["frames"].get<long>();
        else if (cmd.contains("seconds") && cmd["seconds"].is_number()) {
            // With a step of 0.02, 1 second gives 50 frames, 0.035 gives 1.75 and so 2 frames, and
            // 0.005 gives 0.25 and so none.
            const double n = cmd["seconds"].get<double>() / step_;
            // Checked before the rounding, which has no answer for what a long cannot hold.
            if (!(n >= 0 && n <= 10'000'000)) return error("seconds out of range");
            frames = std::lround(n);
        } else return error("give \"seconds\" or \"frames\"");
        if (frames < 0 || frames > 10'000'000) return error("frames out of range");
        runFrames_(frames);
        return {{"ok", true}, {"frame", e_.time().frameCount}, {"time", e_.time().time}};
    }
    if (c == "press" || c == "drag" || c == "release" || c == "tap") {
        engine::Vec2 p;
        // The point is resolved before any input is sent, so a bad command leaves the pointer as
        // it was. A release needs a position as well.
        if (!point(cmd, p, err)) return error(err);
        if (c == "press") e_.pointerDown(p);
        else if (c == "drag") e_.pointerMove(p);
        else if (c == "release") e_.pointerUp(p);
        else {
            e_.pointerDown(p);
            // The frame between down and up lets the game see the pointer held; a tap thus costs
            // two frames, the other three one.
            runFrames_(1);
            e_.pointerUp(p);
        }
        runFrames_(1);
        return {{"ok", true}, {"x", p.x}, {"y", p.y}};
    }
    if (c == "type") {
        std::string text;
        bool submit = false;
        if (!engine::readMember(cmd, "text", text)) return error("\"text\" must be a string");
        if (!engine::readMember(cmd, "submit", submit)) return error("\"submit\" must be true or false");
        if (cmd.contains("path") || cmd.contains("name")) {
            engine::Object* o = target(cmd, err);
            if (!o) return error(err);
            auto* f = o->getComponent<engine::InputField>();
            if (!f) return error(o->path() + " is not a text field");
            // Clicking the field is what gives it the focus. The check below also covers a click
            // that did not take it, and a command that named no field.
            f->onPointerClick({});
        }
        if (!engine::InputField::focusedField()) return error("no text field has the focus");
        engine::InputField::typeText(text);
        if (submit) engine::InputField::submit();
        runFrames_(1);
        return {{"ok", true}};
    }
    if (c == "key") {
        // Keys of a desktop keyboard outside a text field, one frame each: "text" types its
        // characters, "key" is "Backspace", "Enter" or "Escape" (the back key).
        std::string text, key;
        if (!engine::readMember(cmd, "text", text)) return error("\"text\" must be a string");
        if (!engine::readMember(cmd, "key", key)) return error("\"key\" must be a string");
        // Equal emptiness means both were given or neither was; exactly one must be non-empty.
        if (text.empty() == key.empty()) return error("give \"text\" or \"key\"");
        if (!key.empty()) {
            if (key == "Escape") e_.backKeyDown();
            else if (key == "Backspace") e_.keyInput({engine::KeyInput::Kind::Backspace, {}});
            else if (key == "Enter") e_.keyInput({engine::KeyInput::Kind::Enter, {}});
            else return error("unknown key " + key);
            runFrames_(1);
            return {{"ok", true}};
        }
        for (size_t i = 0; i < text.size();) {
            const auto b = static_cast<unsigned char>(text[i]);
            // The first byte of a UTF-8 character tells its length: "é" is C3 A9, and C3 gives 2,
            // so both bytes go out as one key. If the text ends mid-character, substr stops at the
            // end and the loop finishes.
            const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            e_.keyInput({engine::KeyInput::Kind::Text, text.substr(i, len)});
            runFrames_(1);
            i += len;
        }
        return {{"ok", true}};
    }
    if (c == "pause") {
        // The app going to the background and coming back, as a phone does it.
        bool paused = true;
        if (!engine::readMember(cmd, "paused", paused)) return error("\"paused\" must be true or false");
        e_.applicationPause(paused);
        runFrames_(1);
        return {{"ok", true}};
    }
    if (c == "back") {
        e_.backKeyDown();
        runFrames_(1);
        return {{"ok", true}};
    }
    if (c == "link") {
        // The app is opened with a link, as the desktop's URL handler or a phone does it.
        if (!cmd.contains("url") || !cmd["url"].is_string() || cmd["url"].get_ref<const std::string&>().empty())
            return error("give \"url\"");
        engine::dynamicLinks().open(cmd["url"].get<std::string>());
        runFrames_(1);
        return {{"ok", true}};
    }
    if (c == "get") {
        if (!cmd.contains("name") || !cmd["name"].is_string()) return error("give \"name\"");
        // Answered before the published values are looked up, so a value published as "clipboard"
        // cannot be reached here.
        if (cmd["name"] == "clipboard") return {{"ok", true}, {"value", engine::clipboardText()}};
        auto v = e_.published(cmd["name"].get<std::string>());
        if (!v) return error("nothing published as " + cmd["name"].get<std::string>());
        return {{"ok", true}, {"value", *v}};
    }
    if (c == "setting") {
        if (!cmd.contains("key") || !cmd["key"].is_string()) return error("give \"key\"");
        const std::string key = cmd["key"].get<std::string>();
        auto& prefs = engine::prefs();
        // Writing is optional: with neither "int" nor "string" the command only reads. If both are
        // present, "int" is stored and "string" ignored. After a write, the lines below read the
        // setting back for the answer.
        if (cmd.contains("int")) {
            int v = 0;
            if (!engine::readMember(cmd, "int", v)) return error("\"int\" must be a whole number that an int holds");
            prefs.setInt(key, v);
        } else if (cmd.contains("string")) {
            std::string v;
            if (!engine::readMember(cmd, "string", v)) return error("\"string\" must be a string");
            prefs.setString(key, v);
        }
        if (!prefs.hasKey(key)) return {{"ok", true}, {"value", nullptr}};
        // The default doubles as a marker: getting it back means the key exists but holds no
        // string, so it is read as an integer.
        const std::string s = prefs.getString(key, "\x01");
        if (s != "\x01") return {{"ok", true}, {"value", s}};
        return {{"ok", true}, {"value", prefs.getInt(key, 0)}};
    }
    if (c == "screenshot") {
        if (!cmd.contains("file") || !cmd["file"].is_string()) return error("give \"file\"");
        const std::string file = cmd["file"].get<std::string>();
        // An empty text means the picture was saved.
        const std::string problem = engine::saveScreenshot(e_, file);
        if (!problem.empty()) return error(problem);
        return {{"ok", true}, {"file", file}};
    }
    if (c == "quit") {
        // Only raises a flag. The caller still gets this answer and is expected to check quit()
        // before handing over another command.
        quit_ = true;
        return {{"ok", true}};
    }
    return error("unknown command " + c);
}

} // namespace app
