/*
 * Turns a list of fields into an encrypted form body and back. Going out, encodeForm chains
 * formJson, EncryptString (AES-CBC, then Base64) and urlEncode; coming in, decryptForm undoes
 * those layers in reverse order and decodeForm parses the JSON that remains. Both directions must
 * agree on every layer, so a change to one needs its counterpart in the other. One UTF-8 reader
 * serves toAscii and jsonQuote, and one alphabet serves both Base64 directions. The decoding
 * functions reuse buffers kept per thread, so calls on different threads do not share them.
 */
#include "sec.h"

#include "cipher_primitives.h"

#include "platform/json_parse.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

// A character's position is its six-bit value. The encoder indexes this string and the decoder's
// table is built from it, so the two cannot drift apart.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes one UTF-8 code point at text[i]; invalid or truncated sequences yield
// U+FFFD for a single byte, so every byte is consumed exactly once.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Stays 0 for a byte that cannot start a sequence: a stray continuation byte (0x80 to 0xBF) or
    // 0xF8 and above.
    std::size_t len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; a smaller result is an overlong form. The
    // bytes C0 80 would give 0, below 0x80, and are refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so the byte that broke the sequence is read again on
            // its own: C3 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 41 gives 233,
        // U+00E9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates are refused as well, so jsonQuote meets no lone half of a pair.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

void appendU(std::string& out, unsigned unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view secErrorText(SecError e) {
    switch (e) {
        case SecError::None: return "ok";
        case SecError::BadKey: return "bad key or IV size";
        case SecError::BadBase64: return "not Base64";
        case SecError::BadLength: return "not whole cipher blocks";
        case SecError::BadPadding: return "bad padding";
    }
    return "unknown";
}

// The result is never longer than the input, as each code point takes at least one byte and gives
// one character. A two-byte letter becomes a single "?".
std::string toAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        out += cp < 0x80 ? static_cast<char>(cp) : '?';
    }
    return out;
}

std::string base64Encode(Bytes data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Compares i + 3 with the size instead of subtracting from the size, which would wrap around
    // for inputs under three bytes.
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero, which keeps the bits under the padding zero as
        // base64DecodeInto demands. The single byte 0x01 gives the values 0 and 16, so "AQ==".
        const unsigned v = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Each character's place in the alphabet, -1 for one outside it: a search of the alphabet
// for every character of a form was the most of its decoding.
constexpr std::array<std::int8_t, 256> kAlphabetValue = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}();

// Empty text gives an empty vector, not none; a caller that needs data has to test for that
// itself.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    if (!base64DecodeInto(text, out)) return std::nullopt;
    return out;
}

// Returns the result only through the flag and out together: after a false return out may hold a
// full-sized, partly written buffer, so its contents mean nothing.
bool base64DecodeInto(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    // Must come before the last quartet is split off, since size() - 4 would wrap around for empty
    // text.
    if (text.empty()) return true;
    // Written through a pointer into a buffer of the whole size: a check of the capacity for
    // every byte was most of a form's decoding.
    out.resize(text.size() / 4 * 3);
    std::uint8_t* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t whole = text.size() - 4;  // The last quartet may hold padding
    for (std::size_t i = 0; i < whole; i += 4) {
        const int a = kAlphabetValue[in[i]], b = kAlphabetValue[in[i + 1]], c = kAlphabetValue[in[i + 2]],
                  d = kAlphabetValue[in[i + 3]];
        // A value of -1 has its sign bit set and the OR keeps it, so one test covers all four. "="
        // is outside the alphabet too, which refuses padding before the last quartet.
        if ((a | b | c | d) < 0) return false;
        const auto v = static_cast<unsigned>((a << 18) | (b << 12) | (c << 6) | d);
        *o++ = static_cast<std::uint8_t>(v >> 16);
        *o++ = static_cast<std::uint8_t>(v >> 8);
        *o++ = static_cast<std::uint8_t>(v);
    }
    int pad = 0;
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const char c = text[whole + k];
        unsigned d = 0;
        if (c == '=') {
            // Padding only in the last two places of the last quartet.
            if (k < 2) return false;
            ++pad;
        } else {
            // Once padding has begun nothing but padding may follow, so "AB=C" is refused.
            if (pad > 0) return false;
            const int value = kAlphabetValue[static_cast<unsigned char>(c)];
            if (value < 0) return false;
            d = static_cast<unsigned>(value);
        }
        v = (v << 6) | d;
    }
    // Bits under the padding must be zero, so one byte string has one encoding.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) return false;
    *o++ = static_cast<std::uint8_t>(v >> 16);
    // Each "=" drops one byte. "QQ==" gives 0x410000 and writes only 0x41, while "QR==" gives
    // 0x411000 and has already been refused for its leftover bits.
    if (pad < 2) *o++ = static_cast<std::uint8_t>(v >> 8);
    if (pad < 1) *o++ = static_cast<std::uint8_t>(v);
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

// Narrowing to ASCII loses other characters for good; encodeForm loses none, because its JSON has
// escaped them beforehand. Empty text still encrypts to one block of padding, hence 24 Base64
// characters.
std::string Sec::EncryptString(std::string_view plainText, Bytes key, Bytes iv) const {
    const std::string plain = toAscii(plainText);
    const auto out = sec_primitives::aesCbcEncrypt(
        key, iv, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    return out ? base64Encode(*out) : std::string();
}

// Tests run from the outside in, so the error names the first layer that failed: sizes, Base64,
// block length, then padding.
DecryptResult Sec::DecryptString(std::string_view cipherText, Bytes key, Bytes iv) const {
    if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != 16) return {{}, SecError::BadKey};
    const auto bytes = base64Decode(cipherText);
    if (!bytes) return {{}, SecError::BadBase64};
    // The Base64 decoder accepts empty text, so a cipher text of no blocks has to be caught here.
    if (bytes->empty() || bytes->size() % 16 != 0) return {{}, SecError::BadLength};
    std::vector<std::uint8_t> out;
    switch (sec_primitives::aesCbcDecrypt(key, iv, *bytes, out)) {
        case sec_primitives::DecryptFailure::BadKey: return {{}, SecError::BadKey};
        case sec_primitives::DecryptFailure::BadPadding: return {{}, SecError::BadPadding};
        case sec_primitives::DecryptFailure::None: break;
    }
    std::string text;
    text.reserve(out.size());
    for (const std::uint8_t b : out) text += b < 0x80 ? static_cast<char>(b) : '?';
    return {std::move(text), SecError::None};
}

// The 32-byte digest is what selects AES-256 in the cipher. Both ends need the same passphrase to
// arrive at the same key.
FormKey formKey(std::string_view passphrase) {
    FormKey k;
    const std::string ascii = toAscii(passphrase);
    k.key = sec_primitives::sha256({reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()});
    return k;
}

std::string jsonQuote(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        // In the cases below, continue moves on to the next code point of the loop; only the
        // default leaves the switch for the general rule.
        switch (cp) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\b': out += "\\b"; continue;
            case U'\f': out += "\\f"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\t': out += "\\t"; continue;
            default: break;
        }
        if (cp >= 32 && cp <= 126) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            appendU(out, static_cast<unsigned>(cp));
        } else {
            const auto v = static_cast<unsigned>(cp - 0x10000);
            appendU(out, 0xD800 + (v >> 10));
            appendU(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
    return out;
}

std::string formJson(const FormFields& fields) {
    std::string out = "{";
    for (const auto& [k, v] : fields) {
        // Longer than the opening brace means a field is already written, so the comma goes only
        // between fields. An empty list gives "{}".
        if (out.size() > 1) out += ',';
        out += jsonQuote(k);
        out += ':';
        out += jsonQuote(v);
    }
    out += '}';
    return out;
}

std::string urlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Base64's "+", "/" and "=" fall outside these ranges and are escaped. A bare "+" would be
        // decoded as a space and spoil the cipher text.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> urlDecode(std::string_view text) {
    std::string out;
    if (!urlDecodeInto(text, out)) return std::nullopt;
    return out;
}

// Decoding never lengthens the text, so a buffer of its size is enough. text must not be a view
// into out, which is resized before text is read; after a false return out is not usable.
bool urlDecodeInto(std::string_view text, std::string& out) {
    // Written through a pointer into a buffer of the whole size, as Base64 above; the runs
    // between escapes copied whole (a form's Base64 escapes one character in thirty).
    out.resize(text.size());
    char* o = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '%' && *stop != '+') ++stop;
        std::memcpy(o, p, static_cast<std::size_t>(stop - p));
        o += stop - p;
        p = stop;
        if (p == end) break;
        if (*p == '+') {
            *o++ = ' ';
            ++p;
            continue;
        }
        // An escape needs all three characters, so a text ending in "%4" is refused.
        if (end - p < 3) return false;
        const int hi = hexValue(p[1]);
        const int lo = hexValue(p[2]);
        if (hi < 0 || lo < 0) return false;
        *o++ = static_cast<char>(hi * 16 + lo);
        p += 3;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

std::optional<FormFields> decodePairs(std::string_view text) {
    FormFields out;
    while (!text.empty()) {
        const auto amp = text.find('&');
        // Split before decoding, so an escaped "%26" or "%3D" stays part of a name or value.
        // "a=1&&b" gives a with "1" and b with an empty value; repeated names are all kept.
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        auto key = urlDecode(pair.substr(0, eq));
        auto value = urlDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        out.emplace_back(std::move(*key), std::move(*value));
    }
    return out;
}

std::string encodeForm(const FormFields& fields, const FormKey& key) {
    return "param=" + urlEncode(Sec{}.EncryptString(formJson(fields), key.key, key.iv));
}

std::string_view formErrorText(FormError e) {
    switch (e) {
        case FormError::None: return "ok";
        case FormError::NotForm: return "body is not a form with the field param";
        case FormError::BadBase64: return "param is not Base64";
        case FormError::BadLength: return "param is not whole cipher blocks";
        case FormError::BadPadding: return "param does not decrypt";
        case FormError::NotJsonObject: return "param does not hold a JSON object";
    }
    return "unknown";
}

// plain is emptied first and filled only on success, so it is empty after any error. body must not
// be a view into it.
FormError decryptForm(std::string_view body, const FormKey& key, std::string& plain) {
    plain.clear();
    // Kept by each thread: a form's bytes pass through them without an allocation.
    thread_local std::string param;
    thread_local std::vector<std::uint8_t> cipher;
    thread_local std::vector<std::uint8_t> bytes;
    bool found = false;
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        const auto eq = pair.find('=');
        // Stricter than decodePairs: a piece without "=", even an empty one between two "&",
        // rejects the whole body. Other named fields are skipped undecoded.
        if (eq == std::string_view::npos) return FormError::NotForm;
        if (pair.substr(0, eq) != "param") continue;
        // A second "param" is refused, so there is no question of which one counts.
        if (found) return FormError::NotForm;
        found = true;
        if (!urlDecodeInto(pair.substr(eq + 1), param)) return FormError::NotForm;
    }
    // Without this test, param would still hold the text of an earlier form on the same thread.
    if (!found) return FormError::NotForm;
    if (!base64DecodeInto(param, cipher)) return FormError::BadBase64;
    if (cipher.empty() || cipher.size() % 16 != 0) return FormError::BadLength;
    // Any cipher failure is reported as BadPadding; FormKey's fixed array sizes already satisfy
    // the cipher's key and IV size checks.
    if (sec_primitives::aesCbcDecrypt(key.key, key.iv, cipher, bytes) != sec_primitives::DecryptFailure::None) {
        return FormError::BadPadding;
    }
    plain.resize(bytes.size());
    char* o = plain.data();
    const std::uint8_t* b = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) o[i] = b[i] < 0x80 ? static_cast<char>(b[i]) : '?';
    return FormError::None;
}

DecodedForm decodeForm(std::string_view body, const FormKey& key) {
    thread_local std::string plain;
    // A failure in an outer layer is passed on unchanged; NotJsonObject is added here, for text
    // that decrypted but did not parse as an object.
    if (const FormError e = decryptForm(body, key, plain); e != FormError::None) return {{}, e};
    engine::JsonParse j = engine::parseJson(plain, engine::JsonShape::Object);
    if (!j) return {{}, FormError::NotJsonObject};
    return {std::move(j.value), FormError::None};
}
