// The runner's HTTP/1.1 server: GET, HEAD and (answered as GET) any other method, persistent
// connections, one thread a connection. It listens on 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "wpt/wpt.h"

namespace wpt {
namespace {

// Checked before each read, so the buffer can pass it by one chunk: 65536 bytes without a blank
// line still allow another 16384.
constexpr size_t HEAD_LIMIT = 64 * 1024;
constexpr size_t BODY_LIMIT = 16 * 1024 * 1024;
constexpr int IDLE_SECONDS = 30;

// Held through a shared_ptr to const: connection threads are detached and may outlive the Server,
// so they must not read its members.
struct Site {
    std::string root, report_js;
};

const char* reason_of(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 413: return "Payload Too Large";
        case 501: return "Not Implemented";
        default: return "Error";
    }
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that has gone
// into an error return; otherwise SIGPIPE could end the whole runner.
bool send_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Owns fd and closes it on each way out.
void serve_connection(int fd, std::shared_ptr<const Site> site) {
    timeval tv{IDLE_SECONDS, 0};
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Lives across requests, since one read can also bring the start of the next request.
    std::string buf;
    char chunk[16384];
    while (true) {
        size_t end;
        while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
            if (buf.size() > HEAD_LIMIT) {
                ::close(fd);
                return;
            }
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the peer closed; a negative count includes the receive time-out running
            // out.
            if (n <= 0) {
                ::close(fd);
                return;
            }
            buf.append(chunk, size_t(n));
        }
        std::string head = buf.substr(0, end);
        buf.erase(0, end + 4);
        size_t eol = head.find("\r\n");
        std::string request_line = head.substr(0, eol);
        // For "GET /a.html HTTP/1.1" a is 3 and b is 11, which gives the 7 characters "/a.html".
        // With a single space a equals b, the target stays empty and the answer is 400.
        size_t a = request_line.find(' '), b = request_line.rfind(' ');
        std::string method = a == std::string::npos ? "" : request_line.substr(0, a);
        std::string target = b > a && b != std::string::npos ? request_line.substr(a + 1, b - a - 1) : "";
        std::string version = b == std::string::npos ? "" : request_line.substr(b + 1);
        bool keep = version == "HTTP/1.1";
        size_t body_len = 0;
        for (const auto& [name, value] : parse_headers(eol == std::string::npos ? "" : head.substr(eol + 2))) {
            if (strcasecmp(name.c_str(), "Content-Length") == 0) body_len = std::strtoull(value.c_str(), nullptr, 10);
            // Under HTTP/1.1 only "close" ends persistence; under any other version only
            // "keep-alive" grants it.
            if (strcasecmp(name.c_str(), "Connection") == 0)
                keep = strcasecmp(value.c_str(), "close") != 0 && (keep || strcasecmp(value.c_str(), "keep-alive") == 0);
        }
        Response r;
        if (method.empty() || target.empty()) {
            r.status = 400;
            r.headers = {{"Content-Type", "text/plain"}};
            keep = false;
        } else if (body_len > BODY_LIMIT) {
            r.status = 413;
            r.headers = {{"Content-Type", "text/plain"}};
            // The body has not been read, so its bytes would be taken for the next request if the
            // connection stayed open.
            keep = false;
        } else {
            while (buf.size() < body_len) {  // a request body is read and left aside
                ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                buf.append(chunk, size_t(n));
            }
            // Removes just this body; bytes of a following request stay at the front of buf.
            buf.erase(0, body_len);
            r = respond(site->root, site->report_js, target);
        }
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason_of(r.status) + "\r\n";
        for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        out += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        // HEAD still reports the length of the body it leaves out.
        if (method != "HEAD") out += r.body;
        if (!send_all(fd, out.data(), out.size()) || !keep) {
            ::close(fd);
            return;
        }
    }
}

}  // namespace

Server::~Server() { stop(); }

bool Server::start(const std::string& root, const std::string& report_js) {
    root_ = root;
    report_js_ = report_js;
    // Close-on-exec keeps the browsers the runner spawns from inheriting the socket.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int one = 1;
    (void)setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads the choice back for port_.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 256) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, when the members accept_loop reads are set. It captures this, so the Server
    // must stay in place until stop() has joined it.
    thread_ = new std::thread([this] { accept_loop(); });
    return true;
}

void Server::accept_loop() {
    auto site = std::make_shared<const Site>(Site{root_, report_js_});
    while (true) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {  // out of descriptors: the open connections end soon
                ::usleep(10000);
                continue;
            }
            return;  // the listening socket was shut down
        }
        std::thread(serve_connection, c, site).detach();
    }
}

// Does nothing when fd_ is -1, so the destructor may follow an explicit stop(). Connection threads
// are not waited for.
void Server::stop() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        // The shutdown wakes the blocked accept4, which makes accept_loop return. The descriptor
        // is closed only after the join, or its number could be reused while the loop still
        // accepts on it.
        auto* t = static_cast<std::thread*>(thread_);
        if (t) {
            t->join();
            delete t;
        }
        thread_ = nullptr;
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace wpt
