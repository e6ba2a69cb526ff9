// The one parser of the routes that read a document without a JSON tree: simdjson's, one a
// thread, kept from one document to the next so that it allocates only when a document is
// larger than any before. Its nesting limit is the one every document from outside has.
#pragma once

#include <simdjson.h>

#include <string>

namespace backend::json_scan {

// The thread's parser. A document it returns lives until the thread's next parse.
[[nodiscard]] simdjson::dom::parser& parser();

// Makes room after text's bytes for the parser's reads past its end.
inline void pad(std::string& text) { text.reserve(text.size() + simdjson::SIMDJSON_PADDING); }

// text must have been padded.
[[nodiscard]] inline simdjson::simdjson_result<simdjson::dom::element> parse(const std::string& text) {
    return parser().parse(text.data(), text.size(), false);
}

}  // namespace backend::json_scan
