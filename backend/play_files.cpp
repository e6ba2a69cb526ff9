/*
 * Serves the files of a folder under /play, with compression and cache validation. serve() turns
 * the path into a file name, has safeName() vet it, and takes the file from load(), which keeps
 * plain bytes, gzip form and tag in memory until the file's time or size changes. Cached entries
 * are not modified after they are stored and are handed out by shared pointer, so a reply in
 * progress keeps its bytes when a newer entry replaces them. The mutex guards the cache map alone.
 */
#include "play_files.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace backend::play {

namespace {

namespace http = boost::beast::http;

// Names of the build's files only: letters, digits, '.', '_', '-' in segments that do not
// start with a dot, so that no request leaves the folder or reads a hidden file.
bool safeName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    // True at the start and after each slash. It refuses empty segments and a leading dot:
    // "pkg/app.js" passes, while "/a", "a//b", "a/" and "a/../b" fail.
    bool segmentStart = true;
    for (const char c : name) {
        if (c == '/') {
            if (segmentStart) return false;
            segmentStart = true;
            continue;
        }
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok || (segmentStart && c == '.')) return false;
        segmentStart = false;
    }
    return !segmentStart;
}

// Folds the bytes one by one into a 64-bit number, whose multiplication wraps around by design.
// The result is always 16 hex digits, filled from the right, leading zeros kept.
std::string fnv1a(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
    return out;
}

std::shared_ptr<const std::string> gzipOf(const std::string& bytes) {
    z_stream z{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
    // deflateBound() gives the largest size the output can reach, so a single deflate() call with
    // Z_FINISH has room to finish.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Null tells load() that there is no gzip form; the file is then served plain.
    if (rc != Z_STREAM_END) return nullptr;
    return std::make_shared<const std::string>(std::move(out));
}

// The first item that starts with gzip decides. "br, gzip" is accepted on its second item; an
// empty header or "*" gives false, and the plain bytes are sent.
bool acceptsGzip(std::string_view acceptEncoding) {
    // "gzip" as a coding of its own, not turned off with q=0.
    for (std::size_t start = 0; start <= acceptEncoding.size();) {
        const std::size_t comma = acceptEncoding.find(',', start);
        std::string_view item = acceptEncoding.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        if (item.starts_with("gzip")) {
            const auto q = item.find("q=");
            // A weight made of nothing but zeros and dots is a refusal: "gzip;q=0.0" gives false,
            // while "gzip;q=0.5" has a 5 and gives true.
            return q == std::string_view::npos || item.substr(q + 2).find_first_not_of("0.") != std::string_view::npos;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

Reply notFound(std::string text) {
    Reply r;
    r.status = http::status::not_found;
    r.body = std::move(text);
    r.contentType = "text/plain; charset=utf-8";
    // Not stored by browsers, so a file that appears with a later build is found at once.
    r.fileHeaders = "Cache-Control: no-store\r\n";
    return r;
}

} // namespace

bool owns(std::string_view path) {
    // The character after the prefix must be a slash, so "/playground" is not taken. Reading it is
    // within bounds: a path that starts with the prefix but differs from it is longer.
    return path == kRoutePrefix || (path.starts_with(kRoutePrefix) && path[kRoutePrefix.size()] == '/');
}

std::string contentType(std::string_view name) {
    static const std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".ttf", "font/ttf"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".keys", "application/octet-stream"},
    }};
    // No ending in the table is the tail of another, so the order of the entries does not matter.
    // The comparison is case-sensitive.
    for (const auto& [ext, type] : kTypes)
        if (name.ends_with(ext)) return std::string(type);
    return "application/octet-stream";
}

// Null when name is no regular file or cannot be read. Time and size are taken before the bytes,
// so a file replaced during the read is stored under its old stamp and read again at the next
// request.
std::shared_ptr<const Files::Entry> Files::load(const std::string& name) {
    const std::filesystem::path file = std::filesystem::path(dir_) / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    const auto mtime = std::filesystem::last_write_time(file, ec);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return nullptr;
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(name); it != cache_.end() && it->second->mtime == mtime && it->second->size == size)
            return it->second;
    }
    // Read and compressed without the lock, so requests for other files go on meanwhile. Two
    // threads may load the same file at once; the later one's entry stays in the cache.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return nullptr;
    auto e = std::make_shared<Entry>();
    e->mtime = mtime;
    e->size = size;
    e->tag = "\"" + fnv1a(bytes) + "\"";
    // Fonts and packed files are worth compressing as much as text is; only already
    // compressed pictures are not.
    if (!name.ends_with(".png")) e->gzip = gzipOf(bytes);
    // Small files can grow under gzip: an empty one still gets a header and trailer. The form is
    // kept only when it is shorter.
    if (e->gzip && e->gzip->size() >= bytes.size()) e->gzip = nullptr;
    // Moves the bytes away, so it has to come after the tag, the compression and the size
    // comparison.
    e->plain = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard lock(mutex_);
    cache_[name] = e;
    return e;
}

// path must start with kRoutePrefix, as owns() checks; a shorter one would make substr() throw.
Reply Files::serve(std::string_view path, std::string_view acceptEncoding, std::string_view ifNoneMatch) {
    std::string name(path.substr(kRoutePrefix.size()));
    // Bare "/play" is redirected to "/play/", so that the page's relative links resolve inside the
    // folder.
    if (name.empty()) {
        Reply r;
        r.status = http::status::moved_permanently;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "/play/";
        r.fileHeaders = "Location: /play/\r\nCache-Control: no-store\r\n";
        return r;
    }
    name.erase(0, 1);
    // "/play/" becomes "index.html" and "/play/a/" becomes "a/index.html". This comes before
    // safeName(), which refuses a trailing slash.
    if (name.empty() || name.back() == '/') name += "index.html";
    if (!safeName(name)) return notFound("no such file");
    const auto e = load(name);
    if (!e) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir_, ec)) return notFound("the browser build is not here: run scripts/build-web");
        return notFound("no such file");
    }
    Reply r;
    r.contentType = contentType(name);
    // Kept by the browser, asked for again each time: a new build is taken at once, an
    // unchanged file costs a 304.
    r.fileHeaders = "Cache-Control: no-cache\r\nETag: " + e->tag + "\r\nVary: Accept-Encoding\r\n";
    // A match sends the headers with no body.
    if (ifNoneMatch == e->tag) {
        r.status = http::status::not_modified;
        return r;
    }
    if (e->gzip && acceptsGzip(acceptEncoding)) {
        r.shared = e->gzip;
        r.fileHeaders += "Content-Encoding: gzip\r\n";
    } else {
        r.shared = e->plain;
    }
    return r;
}

} // namespace backend::play
