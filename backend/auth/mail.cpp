/*
 * Checks e-mail addresses, composes the password reset mail and stores it as a file. An address
 * goes through normalEmail first, because resetMailText copies sender, recipient and link into the
 * message as they are. The finished text then goes to writeToOutbox, which writes a temporary file
 * and renames it, so a reader of ".eml" files never meets a partial one. No state is kept between
 * calls.
 */
#include "auth/mail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <span>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "sec.h"

namespace backend::auth {

namespace {

bool atext(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the closing NUL of its string, so a NUL byte has to be excluded
    // separately.
    return std::strchr("!#$%&'*+/=?^_`{|}~-", c) != nullptr && c != '\0';
}

// A dot at the start is refused before the loop, which is what makes s[i - 1] valid there. "a..b"
// fails at index 2, where the dot follows another dot.
bool dotAtom(std::string_view s, bool (*allowed)(char)) {
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            if (s[i - 1] == '.') return false;
        } else if (!allowed(s[i])) {
            return false;
        }
    }
    return true;
}

bool domainLabels(std::string_view domain) {
    // At least two labels are needed, so "localhost" is not taken.
    if (domain.find('.') == std::string_view::npos) return false;
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    };
    // Has to come before the loop: it rules out empty labels, and front() and back() below need at
    // least one character.
    if (!dotAtom(domain, +letterOrDigit)) return false;
    std::size_t start = 0;
    // For "a.example" the first dot is at 1 and the next start is 2; then no dot is left, the size
    // 9 stands in for it, and start becomes 10, which ends the loop.
    while (start <= domain.size()) {
        const std::size_t dot = std::min(domain.find('.', start), domain.size());
        const std::string_view label = domain.substr(start, dot - start);
        if (label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        start = dot + 1;
    }
    return true;
}

// RFC 5322 date, always in UTC and with English names whatever the locale.
std::string mailDate(std::int64_t now) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

// UTC, of fixed width and free of separators that a file name or Message-ID could not hold, so
// outbox names sort by time.
std::string stamp(std::int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
    return out;
}

std::string randomHex(std::size_t bytes) {
    unsigned char raw[16];
    // Longer requests are cut to the 16 bytes of the buffer; the callers here ask for 8 and 6.
    bytes = std::min(bytes, sizeof raw);
    randombytes_buf(raw, bytes);
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw, bytes);
    hex.pop_back();
    return hex;
}

// A header value outside ASCII goes as an RFC 2047 encoded word.
std::string headerText(std::string_view utf8) {
    for (const char c : utf8) {
        // One byte outside ASCII turns the whole text into an encoded word. The Turkish subject
        // goes this way, the English one stays as it is.
        if (static_cast<unsigned char>(c) >= 0x80) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
            return "=?UTF-8?B?" + base64Encode(std::span(bytes, utf8.size())) + "?=";
        }
    }
    return std::string(utf8);
}

struct MailTexts {
    const char* subject;
    const char* body;  // {to}, {link} and {minutes} are filled in
};

const MailTexts& texts(const std::string& lang) {
    static const MailTexts en{
        "Reset your Qor password",
        "Hello,\n\n"
        "we received a request to reset the password of the Qor account that uses this\n"
        "e-mail address ({to}).\n\n"
        "To choose a new password, open this link within {minutes} minutes:\n\n"
        "{link}\n\n"
        "The link works once. If you did not ask for a new password, ignore this mail:\n"
        "your password stays as it is.\n\n"
        "Qor\n"};
    static const MailTexts tr{
        "Qor şifreni sıfırla",
        "Merhaba,\n\n"
        "bu e-posta adresini ({to}) kullanan Qor hesabının şifresini sıfırlama isteği\n"
        "aldık.\n\n"
        "Yeni bir şifre belirlemek için bu bağlantıyı {minutes} dakika içinde aç:\n\n"
        "{link}\n\n"
        "Bağlantı yalnızca bir kez çalışır. Yeni şifre istemediysen bu e-postayı dikkate\n"
        "alma: şifren olduğu gibi kalır.\n\n"
        "Qor\n"};
    return lang == "tr" ? tr : en;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search goes on behind the inserted text, so a value that contains `what` itself cannot
    // make this loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Expects bare '\n' line ends; a text that has CRLF already would get a second '\r'.
std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

std::optional<std::string> normalEmail(std::string_view text) {
    if (text.size() < 3 || text.size() > kMaxEmailLength) return std::nullopt;
    const auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    if (local.size() > 64 || !dotAtom(local, atext) || !domainLabels(domain)) return std::nullopt;
    std::string out(text);
    // The local part is lowered too, so spellings that differ only in case lead to the same
    // account.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string resetMailText(const ResetMail& mail) {
    const MailTexts& t = texts(mail.lang);
    std::string body = t.body;
    replaceAll(body, "{to}", mail.to);
    replaceAll(body, "{link}", mail.link);
    // Rounds up to whole minutes: 3600 seconds give 60, 3601 give 61.
    replaceAll(body, "{minutes}", std::to_string((mail.validSeconds + 59) / 60));
    std::string message;
    message += "From: " + mail.from + "\n";
    message += "To: <" + mail.to + ">\n";
    message += "Subject: " + headerText(t.subject) + "\n";
    message += "Date: " + mailDate(mail.now) + "\n";
    // The random part keeps the ids of mails made within one second apart.
    message += "Message-ID: <" + stamp(mail.now) + "." + randomHex(8) + "@qor-server>\n";
    message += "MIME-Version: 1.0\n";
    message += "Content-Type: text/plain; charset=utf-8\n";
    message += "Content-Transfer-Encoding: 8bit\n";
    // The empty line ends the headers.
    message += "\n" + body;
    return crlf(message);
}

std::optional<std::string> writeToOutbox(const std::string& outbox, const std::string& message, std::int64_t now,
                                         std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // True only when a folder was really made, so the permissions of an existing outbox stay as
    // they are.
    if (fs::create_directories(outbox, ec)) fs::permissions(outbox, fs::perms::owner_all, ec);
    if (ec) {
        error = "cannot make the outbox " + outbox + ": " + ec.message();
        return std::nullopt;
    }
    const std::string name = stamp(now) + "-" + randomHex(6) + ".eml";
    const std::string path = (fs::path(outbox) / name).string();
    // In the same folder, so that the rename stays within one file system and is atomic; the name
    // does not end in ".eml".
    const std::string tmp = (fs::path(outbox) / ("." + name + ".tmp")).string();
    // The link in it is a secret: only the server's user reads the file.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write into the outbox " + outbox + ": " + std::strerror(errno);
        return std::nullopt;
    }
    bool ok = true;
    // write may take only part of the message, so the loop goes on from `done`. An interrupted
    // call is repeated, and a result of 0 counts as failure.
    for (std::size_t done = 0; ok && done < message.size();) {
        const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The content is flushed before the rename gives the file its final name.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write into the outbox " + outbox + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return path;
}

}  // namespace backend::auth
