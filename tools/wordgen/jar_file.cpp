/*
 * Finds one member of a zip archive by working from the back, and returns its unpacked bytes or an
 * error text. The end record gives the place and length of the directory, the matching directory
 * entry gives the method, both sizes and the place of the local header, and the local header gives
 * the start of the data. Each of these steps checks its range with has() before it reads, since
 * the numbers come from the archive itself. The path version only loads the file and passes it on.
 */
#include "tools/wordgen/jar_file.h"

#include "tools/wordgen/word_sources.h"

#include <zlib.h>

#include <cstdint>

namespace wordgen {
namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xffff;
// No member of the word data comes near this; a larger size is a broken archive.
constexpr std::size_t kMaxMemberSize = std::size_t{256} << 20;

// Little-endian reads that fail instead of running past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Subtracts instead of adding, so a huge n cannot wrap around: with 12 bytes and at 10, only n
    // up to 2 passes. Call it before u16 or u32, which index the bytes directly.
    [[nodiscard]] bool has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    [[nodiscard]] std::uint32_t u16(std::size_t at) const { return byte(at) | byte(at + 1) << 8; }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    [[nodiscard]] std::string_view span(std::size_t at, std::size_t n) const { return bytes_.substr(at, n); }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }

private:
    [[nodiscard]] std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    std::string_view bytes_;
};

ArchiveMember failure(const std::string& what, const std::string& why) { return {{}, what + ": " + why}; }

// Raw deflate (no zlib header), as zip stores it.
bool inflateRaw(std::string_view in, std::size_t outSize, std::string& out) {
    // Negative window bits tell zlib to expect neither header nor checksum.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        return false;
    }
    out.assign(outSize, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // A stream that ends early would leave zeros at the tail of out, so the length must match too.
    const bool ok = rc == Z_STREAM_END && z.total_out == outSize;
    inflateEnd(&z);
    return ok;
}

}  // namespace

ArchiveMember archiveMember(std::string_view archive, std::string_view member, const std::string& what) {
    const Reader r(archive);
    if (r.size() < kEndRecordSize) {
        return failure(what, "not a zip archive");
    }
    // The end record sits before an optional comment of up to 64 KiB.
    std::size_t end = r.size() - kEndRecordSize;
    const std::size_t lowest = end > kMaxCommentSize ? end - kMaxCommentSize : 0;
    // The read stays in range because end starts 22 bytes before the end and only moves down.
    while (r.u32(end) != kEndOfDirectory) {
        if (end == lowest) {
            return failure(what, "not a zip archive");
        }
        --end;
    }
    const std::size_t entries = r.u16(end + 10);
    std::size_t at = r.u32(end + 16);
    for (std::size_t i = 0; i < entries; ++i) {
        if (!r.has(at, 46) || r.u32(at) != kDirectoryEntry) {
            return failure(what, "broken zip directory");
        }
        const std::uint32_t method = r.u16(at + 10);
        const std::size_t packed = r.u32(at + 20);
        const std::size_t size = r.u32(at + 24);
        const std::size_t nameLength = r.u16(at + 28);
        // Name, extra field and comment follow the 46 fixed bytes; together they lead to the next
        // entry.
        const std::size_t skip = nameLength + r.u16(at + 30) + r.u16(at + 32);
        const std::size_t local = r.u32(at + 42);
        if (!r.has(at + 46, skip)) {
            return failure(what, "broken zip directory");
        }
        if (r.span(at + 46, nameLength) != member) {
            at += 46 + skip;
            continue;
        }
        if (!r.has(local, 30) || r.u32(local) != kLocalHeader) {
            return failure(what, "broken entry " + std::string(member));
        }
        // The local header has its own name and extra lengths, which may differ from the
        // directory's, so they are read again here.
        const std::size_t data = local + 30 + r.u16(local + 26) + r.u16(local + 28);
        if (!r.has(data, packed) || size > kMaxMemberSize) {
            return failure(what, "broken entry " + std::string(member));
        }
        ArchiveMember out;
        // A stored member whose two sizes differ falls through to the next test and fails there,
        // as its method is not 8.
        if (method == 0 && packed == size) {
            out.bytes = std::string(r.span(data, size));
        } else if (method != 8 || !inflateRaw(r.span(data, packed), size, out.bytes)) {
            return failure(what, "cannot unpack " + std::string(member));
        }
        return out;
    }
    return failure(what, "no member " + std::string(member));
}

ArchiveMember readArchiveMember(const std::filesystem::path& archive, std::string_view member) {
    const auto bytes = readFile(archive);
    if (!bytes) {
        return {{}, "cannot read " + archive.string()};
    }
    // The result owns its bytes, so the loaded archive can go when this returns.
    return archiveMember(*bytes, member, archive.string());
}

}  // namespace wordgen
