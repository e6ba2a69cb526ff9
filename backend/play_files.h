// The browser build's files under /play/: the page, its script, the WebAssembly module,
// the packed resources, the fonts. Each file is read once and kept with its gzip form and
// a tag of its bytes; a file that changes on disk (a new build) is read again, so its tag
// changes and browsers fetch it anew (they keep a copy but ask again each time).
#pragma once

#include "reply.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace backend::play {

inline constexpr std::string_view kRoutePrefix = "/play";

[[nodiscard]] bool owns(std::string_view path);

// The content type of a file name, by its extension.
[[nodiscard]] std::string contentType(std::string_view name);

class Files {
public:
    // dir: the web build's output folder; one that is missing answers 404 with a hint.
    explicit Files(std::string dir) : dir_(std::move(dir)) {}

    // The reply to a GET or HEAD of path (under /play); acceptEncoding and ifNoneMatch are
    // the request's headers.
    [[nodiscard]] Reply serve(std::string_view path, std::string_view acceptEncoding, std::string_view ifNoneMatch);

private:
    struct Entry {
        std::filesystem::file_time_type mtime;
        std::uintmax_t size = 0;
        std::shared_ptr<const std::string> plain, gzip;
        std::string tag;
    };
    std::shared_ptr<const Entry> load(const std::string& name);

    std::string dir_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Entry>> cache_;
};

} // namespace backend::play
