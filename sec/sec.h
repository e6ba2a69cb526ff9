// The text cipher shared by the client's request channel and the game server, and the
// encrypted form built on it: a form's fields serialized to pure-ASCII JSON, encrypted
// with AES-CBC under a key derived from the request passphrase, sent in Base64 as the
// single URL-encoded field "param".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using Bytes = std::span<const std::uint8_t>;

enum class SecError {
    None,
    BadKey,      // Key not 16, 24 or 32 bytes, or IV not 16 bytes
    BadBase64,   // Not standard padded Base64
    BadLength,   // Cipher text not a whole number of blocks
    BadPadding,  // Wrong key or a damaged last block
};

[[nodiscard]] std::string_view secErrorText(SecError e);

struct DecryptResult {
    std::string text;
    SecError error = SecError::None;
    [[nodiscard]] explicit operator bool() const { return error == SecError::None; }
};

class Sec {
public:
    // Base64 of the AES-CBC cipher text of the text's ASCII bytes; the key length picks
    // AES-128, -192 or -256. Returns "" only for a bad key or IV size (a real cipher
    // text is never empty).
    [[nodiscard]] std::string EncryptString(std::string_view plainText, Bytes key, Bytes iv) const;
    [[nodiscard]] DecryptResult DecryptString(std::string_view cipherText, Bytes key, Bytes iv) const;
};

// UTF-8 text to ASCII bytes: every non-ASCII code point (or stray byte) becomes '?'.
[[nodiscard]] std::string toAscii(std::string_view utf8);

[[nodiscard]] std::string base64Encode(Bytes data);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);
// The same into a buffer the caller keeps from one call to the next; false when the text is
// not padded Base64.
[[nodiscard]] bool base64DecodeInto(std::string_view text, std::vector<std::uint8_t>& out);

// Key and IV of the encrypted form: SHA-256 of the passphrase, 16 zero bytes.
struct FormKey {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 16> iv{};
};
[[nodiscard]] FormKey formKey(std::string_view passphrase);

// Form fields in insertion order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// {"k":"v",...} with no whitespace; control characters and everything outside
// 32..126 escaped, so the result is pure ASCII.
[[nodiscard]] std::string formJson(const FormFields& fields);
[[nodiscard]] std::string jsonQuote(std::string_view utf8);

// Form URL encoding (unreserved characters kept, space as "+", the rest %XX).
[[nodiscard]] std::string urlEncode(std::string_view text);
[[nodiscard]] std::optional<std::string> urlDecode(std::string_view text);
[[nodiscard]] bool urlDecodeInto(std::string_view text, std::string& out);
// The pairs of a query or of a URL-encoded form, in order, empty pieces skipped; none when
// one is not encoded properly.
[[nodiscard]] std::optional<FormFields> decodePairs(std::string_view text);

// The body of an encrypted form post: "param=" and the URL-encoded cipher text.
[[nodiscard]] std::string encodeForm(const FormFields& fields, const FormKey& key);

enum class FormError { None, NotForm, BadBase64, BadLength, BadPadding, NotJsonObject };
[[nodiscard]] std::string_view formErrorText(FormError e);

struct DecodedForm {
    nlohmann::json fields;  // A JSON object when error is None
    FormError error = FormError::None;
    [[nodiscard]] explicit operator bool() const { return error == FormError::None; }
};

// Reverses encodeForm: the body must be a URL-encoded form holding "param".
[[nodiscard]] DecodedForm decodeForm(std::string_view body, const FormKey& key);
// Its first half, without a JSON tree: the decrypted text of the form (pure ASCII) into plain,
// a buffer the caller keeps, so that a busy server allocates nothing per form. NotJsonObject
// is never returned: the text's parse is the caller's.
[[nodiscard]] FormError decryptForm(std::string_view body, const FormKey& key, std::string& plain);
