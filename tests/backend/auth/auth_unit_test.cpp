// The authentication service's pieces that need no process: password hashes, tokens, the
// failed sign-in window, addresses, the reset mail and page.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "auth/crypto.h"
#include "auth/limiter.h"
#include "auth/mail.h"
#include "auth/reset_page.h"
#include "auth/tokens.h"

namespace {

using namespace backend::auth;

// The cost goes to hashPassword alone. verifyPassword gets no cost argument, because an Argon2
// hash text carries its own parameters and salt, so hashes made at different costs can be checked
// side by side.
constexpr HashCost kCheapCost{1, 8 * 1024};

TEST(AuthPasswords, HashesVerifyAndNeverHoldThePassword) {
    ASSERT_TRUE(cryptoReady());
    const std::string password = "correct horse";
    const auto first = hashPassword(password, kCheapCost);
    const auto second = hashPassword(password, kCheapCost);
    // The results are optionals that are dereferenced from here on, so the test has to stop if
    // either one is empty.
    ASSERT_TRUE(first && second);
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix test.
    EXPECT_EQ(first->rfind("$argon2id$", 0), 0u) << *first;
    EXPECT_NE(*first, password);
    EXPECT_EQ(first->find(password), std::string::npos);
    EXPECT_NE(*first, *second) << "each hash has its own salt";
    EXPECT_TRUE(verifyPassword(*first, password));
    EXPECT_TRUE(verifyPassword(*second, password));
    EXPECT_FALSE(verifyPassword(*first, "correct horsE"));
    EXPECT_FALSE(verifyPassword(*first, ""));
    // A stored text that is empty, or has the right prefix with no readable rest, counts as a
    // failed match.
    EXPECT_FALSE(verifyPassword("", password));
    EXPECT_FALSE(verifyPassword("$argon2id$garbage", password));
}

TEST(AuthIds, UserIdsAre28LettersAndDigitsAndSecretsNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = newUserId();
        EXPECT_TRUE(looksLikeUserId(id)) << id;
        // User ids and secrets share one set, so the 200 rounds must give 400 different strings.
        // insert().second turns false at the first repeat, whichever kind it came from.
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_TRUE(seen.insert(newSecret()).second);
    }
    EXPECT_FALSE(looksLikeUserId("short"));
    // This text has the full 28 characters and fails on its last one alone, the hyphen, while
    // "short" fails by its length.
    EXPECT_FALSE(looksLikeUserId("qorLocalDefaultUser00000000-"));
    EXPECT_NE(digestHex("a"), digestHex("b"));
    // The published SHA-256 test value for "abc" pins both the algorithm and the lower-case hex
    // form. Stored digests would stop matching if either changed.
    EXPECT_EQ(digestHex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AuthTokens, OnlyValidTokensOfTheRightKeyAndKindPass) {
    const Tokens tokens("the signing key of this test, 32+ chars");
    const Tokens other("another signing key, also 32+ chars..");
    const std::string uid = newUserId();
    // Time is passed to the token calls as a number of seconds, so the expiry cases below give the
    // same result whenever the test runs.
    const std::int64_t now = 1'800'000'000;
    const std::string id = tokens.idToken(uid, now, 3600);
    const std::string provider = tokens.providerToken("ayse", {"public_profile", "email"}, now, 3600);

    const auto claims = tokens.verifyIdToken(id, now + 10);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->uid, uid);
    EXPECT_EQ(claims->expiresAt, now + 3600);
    const auto account = tokens.verifyProviderToken(provider, now);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->account, "ayse");
    EXPECT_EQ(account->permissions, (std::vector<std::string>{"public_profile", "email"}));

    std::string tampered = id;
    // The fifth character after the first dot lies in the claims part. Flipping its lowest bit
    // changes the signed text while the old signature stays in place.
    tampered[tampered.find('.') + 5] ^= 1;
    // Cutting at the last dot leaves header and claims with no third part.
    const std::string payloadOnly = id.substr(0, id.rfind('.'));
    // Everything from the first dot on is kept, so this is a genuine token's claims and signature
    // under a header that asks for no signature check.
    const std::string noneAlg = base64Url(R"({"alg":"none","typ":"JWT"})") + id.substr(id.find('.'));
    // Each row carries its own checking time. "expired" is checked at exactly now + 3600, the
    // value of its expiresAt, so a token's last valid second is now + 3599. The "not a user id"
    // row is correctly signed and in date, which leaves its subject as the reason to refuse it.
    const struct {
        const char* name;
        std::string token;
        std::int64_t at;
    } refused[] = {
        {"signed with another key", other.idToken(uid, now, 3600), now},
        {"expired", id, now + 3600},
        {"issued far in the future", tokens.idToken(uid, now + 3600, 3600), now},
        {"a provider token", provider, now},
        {"claims changed", tampered, now},
        {"no signature", payloadOnly, now},
        {"another algorithm", noneAlg, now},
        {"not a user id", tokens.idToken("short", now, 3600), now},
        {"empty", "", now},
        {"garbage", "a.b.c", now},
    };
    for (const auto& r : refused) EXPECT_FALSE(tokens.verifyIdToken(r.token, r.at)) << r.name;
    // Both tokens come from the same Tokens object and signing key, so a valid signature from the
    // service is not enough: the kind has to match as well.
    EXPECT_FALSE(tokens.verifyProviderToken(id, now)) << "an ID token is no provider token";
    EXPECT_FALSE(other.verifyProviderToken(provider, now));

    EXPECT_EQ(bearerToken("Bearer abc.def"), "abc.def");
    // The scheme is matched without regard to case, and spaces around the token are dropped.
    EXPECT_EQ(bearerToken("bearer  abc "), "abc");
    EXPECT_FALSE(bearerToken("Basic abc"));
    EXPECT_FALSE(bearerToken("Bearer "));
}

// Claims the service never writes, under a valid signature: only the claims' own checks
// stand between them and a caller.
TEST(AuthTokens, SignedClaimsOfTheWrongShapeAreRefused) {
    const std::string signingKey = "the signing key of this test, 32+ chars";
    const Tokens tokens(signingKey);
    // This repeats the derivation of the ID token key: an HMAC of a fixed label under the signing
    // key. If the two drift apart, the accepted token below fails its assertion. Without that
    // check, the refused rows would still pass, but because of a bad signature instead of their
    // claims.
    const Mac derived = hmacSha256(signingKey, "qor-auth id token");
    // The MAC is raw bytes that may include zeros, so the length is given explicitly.
    const std::string key(reinterpret_cast<const char*>(derived.data()), derived.size());
    const auto signedClaims = [&](const std::string& claims) {
        const std::string text = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims);
        // The MAC covers the encoded header and claims joined by a dot, not the plain JSON.
        const Mac mac = hmacSha256(key, text);
        return text + "." + base64Url({reinterpret_cast<const char*>(mac.data()), mac.size()});
    };
    const std::string uid = newUserId();
    const std::int64_t now = 1'800'000'000;
    // The arguments are pasted in as raw JSON, so the caller decides the type: "\"qor\"" becomes a
    // string and "12" a number.
    const auto claims = [&](const std::string& iss, const std::string& aud, const std::string& sub,
                            const std::string& iat, const std::string& exp) {
        return "{\"iss\":" + iss + ",\"aud\":" + aud + ",\"sub\":" + sub + ",\"iat\":" + iat + ",\"exp\":" + exp + "}";
    };
    const std::string q = "\"" + uid + "\"";
    const std::string at = std::to_string(now);
    const std::string until = std::to_string(now + 60);
    const auto taken = tokens.verifyIdToken(signedClaims(" { \"exp\": " + until + ", \"sub\": " + q +
                                                         ", \"iat\": " + at + ", \"aud\": \"qor\", \"iss\": \"qor-auth\" } "),
                                            now);
    ASSERT_TRUE(taken) << "members in another order, with spaces";
    EXPECT_EQ(taken->uid, uid);
    EXPECT_EQ(taken->issuedAt, now);
    EXPECT_EQ(taken->expiresAt, now + 60);
    // Each row departs from the accepted shape in one way. The one cut to 40 characters ends three
    // characters into the user id, inside an open string.
    const struct {
        const char* name;
        std::string claims;
    } refused[] = {
        {"another issuer", claims("\"someone\"", "\"qor\"", q, at, until)},
        {"another audience", claims("\"qor-auth\"", "\"qor-dev-provider\"", q, at, until)},
        {"a subject that is a number", claims("\"qor-auth\"", "\"qor\"", "12", at, until)},
        {"an empty subject", claims("\"qor-auth\"", "\"qor\"", "\"\"", at, until)},
        {"an expiry with a fraction", claims("\"qor-auth\"", "\"qor\"", q, at, until + ".5")},
        {"an expiry in quotes", claims("\"qor-auth\"", "\"qor\"", q, at, "\"" + until + "\"")},
        {"an issue time in quotes", claims("\"qor-auth\"", "\"qor\"", q, "\"" + at + "\"", until)},
        {"no issue time", "{\"iss\":\"qor-auth\",\"aud\":\"qor\",\"sub\":" + q + ",\"exp\":" + until + "}"},
        {"claims that are an array", "[" + q + "]"},
        {"claims that are not JSON", "{\"iss\":\"qor-auth\","},
        {"claims cut short", claims("\"qor-auth\"", "\"qor\"", q, at, until).substr(0, 40)},
    };
    for (const auto& r : refused) EXPECT_FALSE(tokens.verifyIdToken(signedClaims(r.claims), now)) << r.name;
}

TEST(AuthLimiter, FailuresInTheWindowBlockTheAddressForAWhile) {
    // Three attempts within 60 seconds start a block of 300 seconds.
    SignInLimiter limiter(3, 60, 300);
    const std::string a = "a@example.com";
    // Spread wider than the window: never three at once.
    for (const std::int64_t at : {0, 50, 120, 121}) EXPECT_TRUE(limiter.admit(a, at)) << at;
    EXPECT_TRUE(limiter.admit(a, 122)) << "the third within 60 s is still checked";
    // The third attempt, at 122, starts the block, which therefore lasts until 122 + 300 = 422.
    // The refused attempts at 122 and 421 do not prolong it, or the one at 422 would fail.
    EXPECT_FALSE(limiter.admit(a, 122)) << "then the address is blocked";
    EXPECT_TRUE(limiter.admit("b@example.com", 122)) << "per address";
    EXPECT_FALSE(limiter.admit(a, 421));
    EXPECT_TRUE(limiter.admit(a, 422)) << "the block ends";
    EXPECT_TRUE(limiter.admit(a, 423)) << "the count starts again after a block";
    limiter.clear(a);
    EXPECT_TRUE(limiter.admit(a, 424));
    // Attempts at 422 and 423 were already counted. Without clear, the one at 424 would be the
    // third and this one would be refused.
    EXPECT_TRUE(limiter.admit(a, 425)) << "cleared by a success";
    // Attempts sent at once count before any of them is answered.
    SignInLimiter burst(3, 60, 300);
    int admitted = 0;
    // admit returns a bool, which adds 1 for each admitted attempt. All 100 share one second, so
    // the count must rise inside admit itself.
    for (int i = 0; i < 100; ++i) admitted += burst.admit(a, 1000);
    EXPECT_EQ(admitted, 3);
}

TEST(AuthMail, AddressesAreCheckedAndKeptInLowerCase) {
    // The line break row matters because an address is written into a mail header, where CRLF
    // would begin another header. In the last row the literal is split after \x9F because the
    // following "e" is a hex digit and would be read as part of the escape.
    const struct {
        const char* text;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"Ayse.Nur@Example.COM", "ayse.nur@example.com"},
        {"a+tag@mail.example.org", "a+tag@mail.example.org"},
        {"plain", nullptr},
        {"@example.com", nullptr},
        {"a@b", nullptr},
        {"a@@example.com", nullptr},
        {"a b@example.com", nullptr},
        {"a..b@example.com", nullptr},
        {"a@-example.com", nullptr},
        {"a@example.com\r\nBcc: x@example.com", nullptr},
        {"\"quoted\"@example.com", nullptr},
        {"<a@example.com>", nullptr},
        {"ay\xC5\x9F" "e@example.com", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = normalEmail(c.text);
        if (c.stored) {
            // value_or turns a refusal into readable text, so a wrongly refused address shows up
            // as a failed comparison.
            EXPECT_EQ(got.value_or("(refused)"), c.stored) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
    // 250 letters and the 12 characters of "@example.com" make 262.
    EXPECT_FALSE(normalEmail(std::string(250, 'a') + "@example.com")) << "over 254 characters";
}

TEST(AuthMail, TheResetMailIsAnRfc5322Message) {
    const ResetMail mail{"Qor <no-reply@qor.example>", "ayse@example.com",
                         "http://127.0.0.1:1/auth/v1/resetPassword?code=abc&lang=tr", "tr", 1'767'225'600, 3600};
    const std::string text = resetMailText(mail);
    const auto end = text.find("\r\n\r\n");
    // The first empty line separates headers from body. Without one, end + 2 would wrap around to
    // 1 and head would be a single character.
    ASSERT_NE(end, std::string::npos);
    // The extra two characters keep the CRLF of the last header, so the searches below work for a
    // header in any position.
    const std::string head = text.substr(0, end + 2);
    for (const char* h : {"From: Qor <no-reply@qor.example>\r\n", "To: <ayse@example.com>\r\n",
                          "Date: Thu, 01 Jan 2026 00:00:00 +0000\r\n", "MIME-Version: 1.0\r\n",
                          "Content-Type: text/plain; charset=utf-8\r\n", "Subject: =?UTF-8?B?"}) {
        EXPECT_NE(head.find(h), std::string::npos) << h;
    }
    EXPECT_NE(head.find("Message-ID: <"), std::string::npos);
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    for (const char c : head) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "headers are ASCII";
    // The link must appear unbroken and end its line, since wrapping or encoding it would stop it
    // from being found here.
    EXPECT_NE(text.find(mail.link + "\r\n"), std::string::npos);
    // The lifetime of 3600 seconds is shown to the reader in minutes.
    EXPECT_NE(text.find("60 dakika"), std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << "every line ends in CRLF";
        }
    }
}

TEST(AuthPage, TextsArrivingFromOutsideAreEscaped) {
    // The ampersand must be replaced before the other characters or in the same pass. Otherwise
    // "&lt;" would itself become "&amp;lt;".
    EXPECT_EQ(htmlEscape(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // The code is placed in the page's markup; unescaped, this value would close a quoted
    // attribute and open a script element.
    const std::string form = resetFormPage("en", "\"><script>", ResetProblem::Mismatch);
    EXPECT_EQ(form.find("<script>"), std::string::npos);
    EXPECT_NE(form.find("The two passwords are not the same."), std::string::npos);
    EXPECT_NE(resetFormPage("tr", "c", ResetProblem::None).find("lang=\"tr\""), std::string::npos);
}

}  // namespace
