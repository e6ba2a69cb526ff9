/*
 * Answers HTTP requests on a loopback port, one per connection, or only performs TLS handshakes
 * with a self-signed certificate. An acceptor thread gives each connection its own thread, which
 * records the request, asks the handler for an answer and carries it out. The mutex guards the
 * recorded requests, the handshake count and the stop flag. Destruction raises that flag, wakes
 * the waiting threads and joins them before closing what they use.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>

namespace testing_request {

namespace {

std::string lowered(std::string s) {
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of a header in a block of header lines; empty when absent.
std::string header(const std::string& head, const std::string& name) {
    const std::string low = lowered(head);
    // The leading line break ties the match to the start of a line, so "X-Content-Length:" is not
    // taken for "Content-Length:". The first line of the block can never match.
    const std::string key = "\r\n" + lowered(name) + ":";
    const auto at = low.find(key);
    if (at == std::string::npos) return {};
    auto start = at + key.size();
    while (start < head.size() && head[start] == ' ') ++start;
    // Cut from the original text, not the lowered copy, so the value keeps its case.
    return head.substr(start, head.find("\r\n", start) - start);
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a client that hung up into
// an error return instead of a SIGPIPE that would end the test process; the rest is then dropped.
void writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

// The handler runs on connection threads without the lock, so it must bear concurrent calls.
TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) { listenOnLoopback(); }

TestHttpServer::TestHttpServer(SelfSignedTls) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago, so it already holds at the first handshake, until an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equals subject and the key signs itself, so a client that verifies against its
    // trusted roots refuses it.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    tls_ = SSL_CTX_new(TLS_server_method());
    const bool ok = key && tls_ && SSL_CTX_use_certificate(tls_, cert) == 1 && SSL_CTX_use_PrivateKey(tls_, key) == 1;
    // The context holds its own references to both, so these can go.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("test server: no self-signed certificate");
    listenOnLoopback();
}

void TestHttpServer::listenOnLoopback() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_ < 0 || ::pipe(wake_) != 0) throw std::runtime_error("test server: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname reads the choice back below.
    addr.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0)
        throw std::runtime_error("test server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since the loop uses the sockets set up above. Clients that connect earlier
    // wait in the listen queue.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // Set under the lock, so a thread between testing the flag and going to sleep cannot miss
        // the notification.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    // The acceptor sleeps in poll without a timeout, where the condition variable cannot reach it;
    // this byte does.
    const char byte = 1;
    [[maybe_unused]] const auto w = ::write(wake_[1], &byte, 1);
    acceptor_.join();
    // The acceptor has ended: nobody adds connections any more.
    for (auto& t : connections_) t.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    SSL_CTX_free(tls_);
}

std::string TestHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<Received> TestHttpServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void TestHttpServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Tested before the listening socket, so a stop wins over a connection that is also
        // pending.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) continue;
        // Needs no lock: only this thread touches the list until the destructor has joined it.
        connections_.emplace_back([this, fd] { tls_ ? handshake(fd) : serve(fd); });
    }
}

int TestHttpServer::tlsHandshakes() const {
    std::lock_guard lock(mutex_);
    return handshakes_;
}

// Counts completed handshakes only: a client that breaks off over the certificate leaves the
// number unchanged. No HTTP follows.
void TestHttpServer::handshake(int fd) {
    SSL* ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::lock_guard lock(mutex_);
        ++handshakes_;
    }
    // SSL_free leaves a descriptor given through SSL_set_fd open, hence the separate close.
    SSL_free(ssl);
    ::close(fd);
}

// True when the whole delay passed, false when a stop cut it short; a zero delay just reports
// whether the server still runs.
bool TestHttpServer::pause(double s) {
    std::unique_lock lock(mutex_);
    return !stopping_.wait_for(lock, std::chrono::duration<double>(s), [this] { return stop_; });
}

void TestHttpServer::serve(int fd) {
    // Read the head, then as much body as Content-Length says (short reads are retried
    // with a poll, so that a stop never waits on a silent client).
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t need = 0;
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n": a head ending at 50 with Content-Length 12 needs
        // 66 bytes.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + need) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            continue;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A client that leaves after a full head but mid-body is still handled, with the shorter
        // body.
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        // Searches all data so far, so a separator split between two reads is found.
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string len = header(data.substr(0, headEnd + 2), "Content-Length");
            need = len.empty() ? 0 : std::stoul(len);
        }
    }
    if (headEnd == std::string::npos) {
        ::close(fd);
        return;
    }
    Received r;
    const std::string head = data.substr(0, headEnd + 2);
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    r.method = head.substr(0, sp1);
    // For "POST /x HTTP/1.1" the spaces are at 4 and 7, giving two characters from 5: "/x".
    r.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    r.contentType = header(head, "Content-Type");
    r.body = data.substr(headEnd + 4);
    {
        // Recorded before the handler and the delay, so a test sees requests that are never
        // answered. The lock ends here, which lets the handler call received().
        std::lock_guard lock(mutex_);
        received_.push_back(r);
    }
    const Answer a = handler_(r);
    const bool live = pause(a.delaySeconds);
    if (live && a.kind == Answer::Kind::Reply) {
        writeAll(fd, "HTTP/1.1 " + std::to_string(a.status) + " Test\r\nContent-Type: application/json\r\n" +
                         "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" +
                         a.body);
    } else if (live && a.kind == Answer::Kind::Silent) {
        // Keeps the connection open without a byte until the destructor runs. Any other kind falls
        // through and closes it unanswered.
        std::unique_lock lock(mutex_);
        stopping_.wait(lock, [this] { return stop_; });
    }
    ::close(fd);
}

} // namespace testing_request
