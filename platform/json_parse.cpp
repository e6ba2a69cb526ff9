/*
 * Scans raw text for bracket depth before any parse, words the complaint about a wrong top-level
 * shape, and reads string members with an empty fallback.
 */
#include "platform/json_parse.h"

namespace engine {

bool jsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // The escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // With a limit of 2, "[[1]]" passes and "[[[1]]]" stops at its third bracket;
                // brackets inside strings never count.
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return true;
}

std::string jsonShapeProblem(bool isObject, bool isArray, JsonShape shape) {
    switch (shape) {
        case JsonShape::Any: return {};
        case JsonShape::Object: return isObject ? std::string() : std::string("not a JSON object");
        case JsonShape::ObjectOrArray:
            return isObject || isArray ? std::string() : std::string("neither a JSON object nor an array");
    }
    return {};
}

std::string jsonText(const nlohmann::json& j, std::string_view key) {
    std::string out;
    // An absent key also returns true, but leaves out empty, so both branches yield "".
    return readMember(j, key, out) ? out : std::string();
}

} // namespace engine
