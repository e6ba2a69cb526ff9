/*
 * Checks the path that takes a form to an encrypted request body and back, from the lowest layer
 * up. Sending turns fields into JSON, encrypts that with AES-CBC, and writes the result as Base64
 * and then percent encoding; reading undoes the steps in reverse and reports which one failed.
 * Published vectors pin the lower layers, and round trips and malformed input cover the rest. The
 * tests share only small helpers and the constant kKey, so none depends on another having run.
 */
#include "sec.h"

#include "cipher_primitives.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Takes digits two at a time and drops an odd last one, so ff0 gives the single byte 255. Writing
// the bound as i + 1 keeps size() - 1 from wrapping around on an empty text.
std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

const FormKey kKey = formKey("qorTest#pass");

// Lengths 0 to 6 cover each remainder modulo 3: one byte left over ends in two equals signs, two
// bytes in one, and none in no padding.
TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded) << plain;
        const auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytesOf(plain)) << encoded;
    }
}

// Decoding is strict, so that each byte sequence has one spelling. Zh== holds the bits of f just
// as Zg== does, but h is 33 and leaves a 1 in the four spare bits, where g, 32, leaves zeros.
// Padding inside the text, blanks and the URL alphabet's minus sign are refused too.
TEST(Base64, RejectsMalformedText) {
    for (const std::string_view bad : {"Zg=", "Zg", "Z===", "Zm9v=abc", "Zg==Zg==", "Zm9v YmFy", "Zh==", "Zm9-"}) {
        EXPECT_FALSE(base64Decode(bad)) << bad;
    }
}

// SP 800-38A F.2.5: CBC-AES256.Encrypt. The plain text is not ASCII, so it is checked
// through DecryptString with one more cipher block carrying the PKCS#7 padding.
TEST(Sec, Sp800_38aAes256CbcVector) {
    const auto key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = fromHex("000102030405060708090a0b0c0d0e0f");
    const auto plain = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    auto cipher = fromHex(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

    // Padding block: E(K, C4 xor 16 x 0x10), with the block cipher alone: the first block
    // of CBC under a zero IV is the block cipher of the plain block.
    std::vector<std::uint8_t> block(16);
    for (int i = 0; i < 16; ++i) block[static_cast<std::size_t>(i)] = cipher[static_cast<std::size_t>(48 + i)] ^ 0x10;
    const std::vector<std::uint8_t> zeroIv(16, 0);
    const auto single = sec_primitives::aesCbcEncrypt(key, zeroIv, block);
    ASSERT_TRUE(single.has_value());
    // The 16-byte input fills its block, so padding adds a second one. Only the first is wanted;
    // with it the cipher text grows from 64 to 80 bytes.
    ASSERT_EQ(single->size(), 32u);
    const std::uint8_t* padBlock = single->data();
    cipher.insert(cipher.end(), padBlock, padBlock + 16);

    std::string expected;
    // DecryptString gives one character for each byte and a question mark for 0x80 and up: the
    // first two plain bytes, 0x6b and 0xc1, come out as k and ?.
    for (const auto b : plain) expected += b < 0x80 ? static_cast<char>(b) : '?';
    const DecryptResult r = Sec{}.DecryptString(base64Encode(cipher), key, iv);
    ASSERT_TRUE(r) << secErrorText(r.error);
    EXPECT_EQ(r.text, expected);
}

// One thread decrypting under keys and IVs in turn, a failure among them: each text comes
// out as it went in (the thread's context keeps the last key it was set with).
TEST(Sec, DecryptsUnderKeysAndIvsInTurn) {
    // The first and third keys repeat the same byte and differ only in length. A context that
    // compared just the first 16 bytes would take one for the other, and the last three steps
    // switch between them.
    const std::vector<std::uint8_t> keys[] = {std::vector<std::uint8_t>(32, 1), std::vector<std::uint8_t>(32, 2),
                                              std::vector<std::uint8_t>(16, 1)};
    const std::vector<std::uint8_t> ivs[] = {std::vector<std::uint8_t>(16, 7), std::vector<std::uint8_t>(16, 9)};
    const struct {
        const char* name;
        int key;
        int iv;
        int decryptKey;
    } steps[] = {
        {"first key", 0, 0, 0},     {"same key, other IV", 0, 1, 0}, {"second key", 1, 0, 1},
        {"wrong key", 0, 0, 1},     {"first key after a failure", 0, 1, 0},
        {"a shorter key", 2, 0, 2}, {"first key again", 0, 0, 0},
    };
    for (const auto& step : steps) {
        // The step's name is part of the plain text, while keys and IVs are fixed. The wrong key
        // therefore ends the same way on each run, but renaming that step changes its cipher text.
        const std::string plain = std::string("the text of ") + step.name;
        const auto cipher = sec_primitives::aesCbcEncrypt(keys[step.key], ivs[step.iv], bytesOf(plain));
        ASSERT_TRUE(cipher) << step.name;
        std::vector<std::uint8_t> out;
        const auto failure = sec_primitives::aesCbcDecrypt(keys[step.decryptKey], ivs[step.iv], *cipher, out);
        if (step.key != step.decryptKey) {
            EXPECT_TRUE(failure != sec_primitives::DecryptFailure::None && out != bytesOf(plain)) << step.name;
        } else {
            EXPECT_EQ(failure, sec_primitives::DecryptFailure::None) << step.name;
            EXPECT_EQ(out, bytesOf(plain)) << step.name;
        }
    }
}

// PKCS#7 adds 1 to 16 bytes, so 15 characters make 16 bytes but 16 make 32. Base64 writes 4
// characters for every 3 bytes begun: 16 bytes give 24 characters, and 32 give 44.
TEST(Sec, CipherTextLengthFollowsBlocks) {
    const struct {
        const char* name;
        std::string text;
        std::size_t base64Size;
    } cases[] = {
        {"empty text is one padding block", "", 24},
        {"15 characters fit one block", std::string(15, 'x'), 24},
        {"16 characters add a padding block", "0123456789abcdef", 44},
        {"17 characters", std::string(17, 'y'), 44},
    };
    for (const auto& c : cases) {
        const std::string enc = Sec{}.EncryptString(c.text, kKey.key, kKey.iv);
        EXPECT_EQ(enc.size(), c.base64Size) << c.name;
        const auto raw = base64Decode(enc);
        ASSERT_TRUE(raw) << c.name;
        EXPECT_EQ(raw->size(), 16 * (c.text.size() / 16 + 1)) << c.name;
    }
}

TEST(Sec, NonAsciiCharactersBecomeQuestionMarks) {
    // "a" and "ğ" (two UTF-8 bytes, one character) go out as the bytes 97 and 63.
    const std::string enc = Sec{}.EncryptString("a\xC4\x9F", kKey.key, kKey.iv);
    // Under one key and IV only equal bytes encrypt to equal text, so this shows that the
    // replacement happens before encryption.
    EXPECT_EQ(enc, Sec{}.EncryptString("a?", kKey.key, kKey.iv));
    const DecryptResult r = Sec{}.DecryptString(enc, kKey.key, kKey.iv);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.text, std::string({97, 63}));
    EXPECT_EQ(toAscii("\xF0\x9F\x98\x80!\xFF"), "?!?");
}

TEST(Sec, RoundTripsForEveryKeySize) {
    // The texts stay below 0x80, since other characters would come back as question marks. The
    // 1000 characters take 63 blocks with their padding.
    const std::string texts[] = {"", "a", "{\"userId\":\"u1\",\"score\":\"250\"}", std::string(1000, 'q'),
                                 "line\nbreak\ttab \x01\x7f"};
    for (const std::size_t size : {16u, 24u, 32u}) {
        const std::vector<std::uint8_t> key(size, 0x5a);
        const std::vector<std::uint8_t> iv(16, 0x01);
        for (const auto& t : texts) {
            const DecryptResult r = Sec{}.DecryptString(Sec{}.EncryptString(t, key, iv), key, iv);
            ASSERT_TRUE(r) << size;
            EXPECT_EQ(r.text, t) << size;
        }
    }
}

TEST(Sec, MalformedCipherTextIsAnErrorValue) {
    const std::vector<std::uint8_t> fifteen(15, 7);
    const FormKey other = formKey("another pass");
    const std::string good = Sec{}.EncryptString("hello world", kKey.key, kKey.iv);
    // Base64 is checked before the length: 15 bytes encode to 20 valid characters and fail only as
    // a broken block. The truncated case keeps a length of 24, yet four equals signs cannot end a
    // Base64 text.
    const struct {
        const char* name;
        std::string cipher;
        SecError error;
    } cases[] = {
        {"not Base64", "not base64!", SecError::BadBase64},
        {"Base64 without padding", "Zm8", SecError::BadBase64},
        {"empty", "", SecError::BadLength},
        {"15 bytes", base64Encode(fifteen), SecError::BadLength},
        {"truncated block", good.substr(0, 20) + "====", SecError::BadBase64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sec{}.DecryptString(c.cipher, kKey.key, kKey.iv).error, c.error) << c.name;
    }
    // A wrong key almost always breaks the padding; a lucky one can never give the text.
    const DecryptResult wrong = Sec{}.DecryptString(good, other.key, other.iv);
    EXPECT_TRUE(wrong.error == SecError::BadPadding || wrong.text != "hello world");

    // Ten bytes is not an AES key size. EncryptString has no error code to give, so the bad key
    // shows only in its return value, while DecryptString names it.
    const std::vector<std::uint8_t> shortKey(10, 1);
    EXPECT_EQ(Sec{}.EncryptString("x", shortKey, kKey.iv), "");
    EXPECT_EQ(Sec{}.DecryptString(good, shortKey, kKey.iv).error, SecError::BadKey);
}

// The key is the digest itself, whose 32 bytes select AES-256. Both ends derive it from the
// passphrase, so a change here would make the other end's bodies unreadable.
TEST(FormKeyTest, IsSha256OfPassphraseWithZeroIv) {
    // SHA-256("abc"), FIPS 180-2.
    const FormKey k = formKey("abc");
    EXPECT_EQ(std::vector<std::uint8_t>(k.key.begin(), k.key.end()),
              fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(std::vector<std::uint8_t>(k.iv.begin(), k.iv.end()), std::vector<std::uint8_t>(16, 0));
}

// The JSON has to be ASCII because EncryptString would turn any other character into a question
// mark. Characters above U+FFFF take two escapes: U+1F600 less 0x10000 is 0xF600, whose upper ten
// bits give d83d and lower ten de00.
TEST(FormJson, SerializesInOrderAsPureAscii) {
    const struct {
        const char* name;
        FormFields fields;
        std::string json;
    } cases[] = {
        {"empty form", {}, "{}"},
        {"insertion order", {{"userId", "u1"}, {"score", "250"}}, R"({"userId":"u1","score":"250"})"},
        {"two-character escapes", {{"k", "\"\\\b\f\n\r\t"}}, R"({"k":"\"\\\b\f\n\r\t"})"},
        {"c cedilla", {{"name", "\xC3\xA7"}}, R"({"name":"\u00e7"})"},
        {"other controls and DEL", {{"k", std::string("\x01\x1f\x7f", 3)}}, R"({"k":"\u0001\u001f\u007f"})"},
        {"Turkish dotted I", {{"k", "\xC4\xB0"}}, R"({"k":"\u0130"})"},
        {"surrogate pair", {{"k", "\xF0\x9F\x98\x80"}}, R"({"k":"\ud83d\ude00"})"},
        {"slash stays", {{"a/b", "1/2"}}, R"({"a/b":"1/2"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formJson(c.fields), c.json) << c.name;
        // The JSON reader takes it back unchanged.
        const auto parsed = nlohmann::json::parse(c.json);
        for (const auto& [k, v] : c.fields) EXPECT_EQ(parsed.at(k).get<std::string>(), v) << c.name;
    }
}

TEST(UrlEncoding, EncodesBase64AndDecodesBack) {
    // A space goes out as a plus sign, so a real plus, which Base64 uses, must become %2B or it
    // would be read back as a space.
    EXPECT_EQ(urlEncode("ab+/=9 ~"), "ab%2B%2F%3D9+~");
    EXPECT_EQ(urlDecode("ab%2B%2f%3D9+~"), "ab+/=9 ~");
    for (const std::string_view bad : {"%", "%4", "%zz", "a%G1"}) EXPECT_FALSE(urlDecode(bad)) << bad;
}

TEST(EncryptedForm, RoundTripsThroughTheBody) {
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the e
    // would become part of \x9F.
    const FormFields fields = {{"userId", "u1"}, {"userName", "Ay\xC5\x9F" "e"}};
    const std::string body = encodeForm(fields, kKey);
    ASSERT_EQ(body.rfind("param=", 0), 0u);
    const DecodedForm form = decodeForm(body, kKey);
    ASSERT_TRUE(form) << formErrorText(form.error);
    EXPECT_EQ(form.fields.at("userId"), "u1");
    EXPECT_EQ(form.fields.at("userName"), "Ay\xC5\x9F" "e");
}

TEST(EncryptedForm, RejectsMalformedBodies) {
    const auto enc = [](std::string_view text) {
        return "param=" + urlEncode(Sec{}.EncryptString(text, kKey.key, kKey.iv));
    };
    const std::vector<std::uint8_t> fifteen(15, 7);
    // The cases move inward through the layers, and each must stop at the first one it breaks. An
    // unescaped plus is read as a space, which Base64 refuses; hello has five characters, not a
    // multiple of four; the array is valid JSON but not an object.
    const struct {
        const char* name;
        std::string body;
        FormError error;
    } cases[] = {
        {"empty body", "", FormError::NotForm},
        {"other field only", "data=abc", FormError::NotForm},
        {"no equals sign", "param", FormError::NotForm},
        {"bad percent escape", "param=%zz", FormError::NotForm},
        {"param twice", enc("{}") + "&" + enc("{}"), FormError::NotForm},
        {"not Base64", "param=hello", FormError::BadBase64},
        {"unescaped plus", "param=+" + Sec{}.EncryptString("{}", kKey.key, kKey.iv).substr(1), FormError::BadBase64},
        {"not whole blocks", "param=" + urlEncode(base64Encode(fifteen)), FormError::BadLength},
        {"wrong passphrase", "param=" + urlEncode(Sec{}.EncryptString("{}", formKey("x").key, kKey.iv)), FormError::BadPadding},
        {"JSON array", enc("[1,2]"), FormError::NotJsonObject},
        {"not JSON", enc("userId=u1"), FormError::NotJsonObject},
    };
    for (const auto& c : cases) {
        const DecodedForm form = decodeForm(c.body, kKey);
        // A wrong key can by chance leave valid padding; the text is then garbage.
        if (c.error == FormError::BadPadding && form.error == FormError::NotJsonObject) continue;
        EXPECT_EQ(form.error, c.error) << c.name;
    }
}

}  // namespace
