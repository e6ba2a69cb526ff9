/*
 * Builds the reset pages as complete HTML strings, without any state. Each public page function
 * picks its language's texts, puts together an escaped content part and passes it to page, which
 * adds the head, the style and the logo. The form carries the reset code and the language in
 * hidden fields, so the request that follows brings along all that the service needs. Deciding
 * which page to show is left to the caller.
 */
#include "auth/reset_page.h"

namespace backend::auth {

namespace {

// One language's texts, held as plain text and escaped only when they go into a page. Both tables
// below are filled by position, so a new or moved member has to change in the struct and in both
// tables alike; all members have the same type, so the compiler would not notice a swap.
struct PageTexts {
    const char* htmlLang;
    const char* title;
    const char* intro;
    const char* newPassword;
    const char* confirm;
    const char* button;
    const char* missing;
    const char* weak;
    const char* tooLong;
    const char* mismatch;
    const char* doneTitle;
    const char* done;
    const char* invalidTitle;
    const char* invalid;
};

// Falls back to English for every value but "tr", the empty one included, so callers can pass on
// what a request contains. The tables are static, and the reference stays valid.
const PageTexts& texts(std::string_view lang) {
    static const PageTexts en{
        "en",
        "Choose a new password",
        "Enter the new password of your Qor account twice.",
        "New password",
        "New password again",
        "Save the password",
        "Enter a new password.",
        "The password needs at least 6 characters.",
        "The password is too long.",
        "The two passwords are not the same.",
        "Password changed",
        "Your new password is saved. Go back to Qor and sign in with it.",
        "This link does not work",
        "The link is unknown, was used already or has expired. Ask Qor for a new reset mail.",
    };
    static const PageTexts tr{
        "tr",
        "Yeni şifre belirle",
        "Qor hesabının yeni şifresini iki kez gir.",
        "Yeni şifre",
        "Yeni şifre (tekrar)",
        "Şifreyi kaydet",
        "Yeni bir şifre gir.",
        "Şifre en az 6 karakter olmalı.",
        "Şifre çok uzun.",
        "İki şifre aynı değil.",
        "Şifre değişti",
        "Yeni şifren kaydedildi. Qor'a dön ve yeni şifrenle giriş yap.",
        "Bu bağlantı çalışmıyor",
        "Bağlantı bilinmiyor, daha önce kullanıldı ya da süresi doldu. Qor'dan yeni bir sıfırlama e-postası iste.",
    };
    return lang == "tr" ? tr : en;
}

// The game's look: the navy backdrop, the cream letter tiles of the logo, pill buttons.
constexpr const char* kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
 font-family:"Open Sans","DejaVu Sans",system-ui,sans-serif;color:#e8eefc;
 background:radial-gradient(circle at 50% 30%,#2b4272 0,#1a2b52 45%,#111d3a 100%)}
main{width:min(92vw,420px);padding:32px 28px 28px;border-radius:28px;background:rgba(13,24,50,.72);
 box-shadow:0 18px 40px rgba(0,0,0,.35)}
.logo{display:flex;justify-content:center;gap:10px;margin-bottom:22px}
.tile{position:relative;width:58px;height:62px;border-radius:4px;background:#fff6d9;color:#151a33;
 font:800 36px/58px "Open Sans","DejaVu Sans",sans-serif;text-align:center;box-shadow:0 6px 0 #c9ad7a}
.tile:nth-child(2){transform:translateY(-8px)}
.tile small{position:absolute;right:5px;bottom:2px;font-size:13px;line-height:1}
h1{margin:0 0 8px;font-size:24px;text-align:center}
p{margin:0 0 18px;line-height:1.45;text-align:center;color:#b9c6e4}
label{display:block;margin:14px 0 6px;font-weight:600}
input{width:100%;padding:12px 16px;border:2px solid #2f4577;border-radius:999px;background:#0f1b38;
 color:#fff;font-size:16px}
input:focus{outline:none;border-color:#4ea8de}
button{width:100%;margin-top:24px;padding:13px;border:0;border-radius:999px;background:#4ea8de;
 color:#fff;font-size:18px;font-weight:700;box-shadow:0 5px 0 #2f7db0;cursor:pointer}
.problem{margin:0 0 8px;padding:10px 14px;border-radius:14px;background:rgba(224,82,82,.18);color:#ffb3b3}
)css";

// Only the title is escaped here. `content` goes in as it is, so the caller must have escaped each
// text in it already. The style is part of the page, which therefore loads no other file.
std::string page(const PageTexts& t, std::string_view title, const std::string& content) {
    return std::string("<!DOCTYPE html>\n<html lang=\"") + t.htmlLang +
           "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<meta name=\"robots\" content=\"noindex\"><title>" +
           htmlEscape(title) + " · Qor</title><style>" + kStyle +
           "</style></head><body><main><div class=\"logo\" aria-label=\"Qor\">"
           "<span class=\"tile\">Q<small>10</small></span><span class=\"tile\">O<small>2</small></span>"
           "<span class=\"tile\">R<small>1</small></span></div>" +
           content + "</main></body></html>\n";
}

}  // namespace

// Escapes both kinds of quotes as well, so the result fits inside a quoted attribute and between
// tags. It must be applied exactly once: "a<b" becomes "a&lt;b", and a second pass would make
// "a&amp;lt;b" of it. UTF-8 bytes pass through unchanged.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string resetFormPage(std::string_view lang, std::string_view code, ResetProblem problem) {
    const PageTexts& t = texts(lang);
    // None leaves a null pointer, and the alert paragraph is then left out.
    const char* problemText = problem == ResetProblem::MissingPassword ? t.missing
                              : problem == ResetProblem::WeakPassword  ? t.weak
                              : problem == ResetProblem::TooLong       ? t.tooLong
                              : problem == ResetProblem::Mismatch      ? t.mismatch
                                                                       : nullptr;
    std::string content = "<h1>" + htmlEscape(t.title) + "</h1><p>" + htmlEscape(t.intro) + "</p>";
    if (problemText) content += "<p class=\"problem\" role=\"alert\">" + htmlEscape(problemText) + "</p>";
    // The relative action resolves against the page's own address, so the form goes back to the
    // operation that served it, whatever host or proxy is in front. The language field takes
    // htmlLang, which is "en" or "tr", and not the caller's text. The length attributes only help
    // the user in the browser; Service::resetPassword checks the password again. A rejected
    // password is not put back into the form.
    content += "<form method=\"post\" action=\"resetPassword\">"
               "<input type=\"hidden\" name=\"code\" value=\"" + htmlEscape(code) + "\">"
               "<input type=\"hidden\" name=\"lang\" value=\"" + htmlEscape(t.htmlLang) + "\">"
               "<label for=\"password\">" + htmlEscape(t.newPassword) + "</label>"
               "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"new-password\" "
               "minlength=\"6\" maxlength=\"128\" required autofocus>"
               "<label for=\"confirm\">" + htmlEscape(t.confirm) + "</label>"
               "<input id=\"confirm\" name=\"confirm\" type=\"password\" autocomplete=\"new-password\" "
               "minlength=\"6\" maxlength=\"128\" required>"
               "<button type=\"submit\">" + htmlEscape(t.button) + "</button></form>";
    return page(t, t.title, content);
}

// Carries neither form nor code, as the code is used up by then.
std::string resetDonePage(std::string_view lang) {
    const PageTexts& t = texts(lang);
    return page(t, t.doneTitle, "<h1>" + htmlEscape(t.doneTitle) + "</h1><p>" + htmlEscape(t.done) + "</p>");
}

// One text covers unknown, used and expired links, so the page does not tell which of them
// applies.
std::string resetInvalidPage(std::string_view lang) {
    const PageTexts& t = texts(lang);
    return page(t, t.invalidTitle, "<h1>" + htmlEscape(t.invalidTitle) + "</h1><p>" + htmlEscape(t.invalid) + "</p>");
}

}  // namespace backend::auth
