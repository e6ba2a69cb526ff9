#include "json_scan.h"

#include "platform/json_parse.h"

namespace backend::json_scan {

simdjson::dom::parser& parser() {
    thread_local simdjson::dom::parser p = [] {
        simdjson::dom::parser made;
        // Grows with the documents; the depth stays. Without its memory a parse fails, as a
        // document that is not JSON does.
        if (made.allocate(4096, engine::kJsonMaxDepth) != simdjson::SUCCESS) return made;
        return made;
    }();
    return p;
}

}  // namespace backend::json_scan
