// The browser build's files under /play/: content types, compression, the tag that a new
// build changes, and names that must never leave the folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "play_files.h"

namespace {

namespace fs = std::filesystem;
using boost::beast::http::status;
using backend::play::Files;

// Inflates a complete gzip body in a single call. The output room is 1 MiB; a stream that is
// damaged, cut short or larger than that does not reach Z_STREAM_END and comes back as "".
std::string gunzip(const std::string& gz) {
    z_stream z{};
    // 15 is the largest window; adding 16 makes zlib expect the gzip header and trailer instead of
    // its own wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// Finds the first "name: " in the reply's header text, matching case, and returns what follows up
// to the line's end, or "" when the header is absent.
std::string header(const backend::Reply& r, const std::string& name) {
    const auto at = r.fileHeaders.find(name + ": ");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 2;
    return r.fileHeaders.substr(start, r.fileHeaders.find("\r\n", start) - start);
}

class PlayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "qor-play-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer.
        // On failure the assertion leaves SetUp with root_ still empty, and TearDown then deletes
        // nothing.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_ = templ;
        // The served folder, with a file beside it that no name may reach.
        dir_ = root_ / "play";
        std::ofstream(root_ / "outside.txt") << "outside";
        write("index.html", "<!doctype html><title>Qor</title>" + std::string(2000, ' '));
        // The explicit length 4 keeps the leading NUL, which would otherwise end the literal at
        // once. The file is 4 + 4000 = 4004 bytes, and its long run of one letter compresses well.
        write("qor.wasm", std::string("\0asm", 4) + std::string(4000, 'x'));
        write("vendor/hashes/legacy.js", "export const md5 = 1;" + std::string(500, ';'));
        write(".hidden", "secret");
    }
    void TearDown() override {
        // remove_all is recursive, so it runs only on a folder that bears the prefix given in
        // SetUp.
        if (!root_.empty() && root_.filename().string().starts_with("qor-play-")) fs::remove_all(root_);
    }
    // Creates the missing folders, play itself included, and replaces a file that exists; a test
    // can call it again to put a new build in place.
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    fs::path root_, dir_;
};

TEST_F(PlayFiles, ServesTheBuildWithItsContentTypes) {
    Files files(dir_.string());
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/play/", "text/html; charset=utf-8"},
        {"/play/index.html", "text/html; charset=utf-8"},
        {"/play/qor.wasm", "application/wasm"},
        {"/play/vendor/hashes/legacy.js", "text/javascript; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const backend::Reply r = files.serve(c.path, "", "");
        EXPECT_EQ(r.status, status::ok) << c.path;
        EXPECT_EQ(r.contentType, c.type) << c.path;
        EXPECT_EQ(header(r, "Cache-Control"), "no-cache") << c.path;
        EXPECT_FALSE(header(r, "ETag").empty()) << c.path;
    }
    const backend::Reply bare = files.serve("/play", "", "");
    EXPECT_EQ(bare.status, status::moved_permanently);
    EXPECT_EQ(header(bare, "Location"), "/play/");
}

TEST_F(PlayFiles, CompressesForBrowsersThatTakeGzip) {
    Files files(dir_.string());
    // The reply without an accepted coding is the reference that each case below must equal once
    // unpacked.
    const std::string plain = files.serve("/play/qor.wasm", "", "").text();
    const struct {
        const char* name;
        const char* acceptEncoding;
        bool gzip;
    } cases[] = {
        {"chromium", "gzip, deflate, br, zstd", true},
        {"gzip alone", "gzip", true},
        {"none", "", false},
        {"gzip refused", "gzip;q=0, br", false},
        {"other codings", "br, zstd", false},
    };
    for (const auto& c : cases) {
        const backend::Reply r = files.serve("/play/qor.wasm", c.acceptEncoding, "");
        EXPECT_EQ(header(r, "Content-Encoding") == "gzip", c.gzip) << c.name;
        EXPECT_EQ(c.gzip ? gunzip(r.text()) : r.text(), plain) << c.name;
        if (c.gzip) {
            EXPECT_LT(r.text().size(), plain.size()) << c.name;
        }
    }
}

TEST_F(PlayFiles, AnUnchangedFileIsNotSentAgainAndANewBuildIs) {
    Files files(dir_.string());
    const std::string tag = header(files.serve("/play/qor.wasm", "", ""), "ETag");
    // The tag came from an uncompressed reply, yet it must also match when the browser now accepts
    // gzip.
    const backend::Reply same = files.serve("/play/qor.wasm", "gzip", tag);
    EXPECT_EQ(same.status, status::not_modified);
    EXPECT_TRUE(same.text().empty());

    // The same Files object goes on serving while the file changes beneath it, so nothing it
    // remembers may hide the new build: 4 + 4100 = 4104 bytes.
    write("qor.wasm", std::string("\0asm", 4) + std::string(4100, 'y'));
    const backend::Reply changed = files.serve("/play/qor.wasm", "", tag);
    EXPECT_EQ(changed.status, status::ok);
    EXPECT_NE(header(changed, "ETag"), tag);
    EXPECT_EQ(changed.text().size(), 4104u);
}

TEST_F(PlayFiles, NamesThatLeaveTheFolderOrAreHiddenAreNotFound) {
    Files files(dir_.string());
    for (const char* path : {"/play/../outside.txt", "/play/.hidden", "/play/vendor/../.hidden", "/play//etc/passwd",
                             "/play/%2e%2e/outside.txt", "/play/vendor/", "/play/missing.js", "/play/a\\b"}) {
        const backend::Reply r = files.serve(path, "", "");
        EXPECT_EQ(r.status, status::not_found) << path;
        // The second check also forbids echoing the requested path, since two of the paths contain
        // "outside" themselves.
        EXPECT_EQ(r.text().find("secret"), std::string::npos) << path;
        EXPECT_EQ(r.text().find("outside"), std::string::npos) << path;
    }
}

// Constructing Files on a folder that does not exist must succeed; the lack shows only in the
// reply, a 404 that names the build script.
TEST(PlayFilesMissing, AMissingBuildSaysHowToMakeIt) {
    Files files("/nonexistent/qor-web-build");
    const backend::Reply r = files.serve("/play/", "", "");
    EXPECT_EQ(r.status, status::not_found);
    EXPECT_NE(r.text().find("scripts/build-web"), std::string::npos);
}

} // namespace
