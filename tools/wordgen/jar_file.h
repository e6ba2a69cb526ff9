// Reads one member of a zip archive (a Java .jar): enough of the format for the word
// data that Debian ships inside jars, stored or deflated, without a zip library.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wordgen {

struct ArchiveMember {
    std::string bytes;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// The uncompressed bytes of `member` (a path inside the archive, "/"-separated).
[[nodiscard]] ArchiveMember readArchiveMember(const std::filesystem::path& archive, std::string_view member);
// The same from an archive already in memory; `what` names it in errors.
[[nodiscard]] ArchiveMember archiveMember(std::string_view archive, std::string_view member, const std::string& what);

}  // namespace wordgen
