// The string members a route reads from an encrypted form, decoded straight from the form's
// text: no JSON tree, and on a busy thread no allocation but the values' own. The text must
// still be a JSON object (within the usual nesting limit), as for every other route.
//
//   std::array<FormText, 2> t;
//   if (const FormError e = decodeFormTexts(body, key, {{"userId", "score"}}, t); e != FormError::None) ...
#pragma once

#include "sec.h"

#include <span>
#include <string>
#include <string_view>

namespace backend {

struct FormText {
    // A member of that name holds a string; the last one counts when the name repeats.
    bool present = false;
    std::string value;
};

// out[i] receives the member names[i]; both spans have the same length.
[[nodiscard]] FormError decodeFormTexts(std::string_view body, const FormKey& key,
                                        std::span<const std::string_view> names, std::span<FormText> out);

}  // namespace backend
