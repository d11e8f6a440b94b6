// The listening socket and the connection to one device.
#include "profiler.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "k17/egl_trace_format.h"
#include "k17/es1_trace_format.h"
#include "k17/es2_trace_format.h"

namespace k17::profiler {
namespace {

constexpr size_t kReceiveBytes = 64 * 1024;

int checked(int result, const char* call) {
    if (result < 0) throw std::system_error(errno, std::generic_category(), call);
    return result;
}

template <typename Value>
void set_option(int socket, int level, int name, Value value) {
    checked(setsockopt(socket, level, name, &value, sizeof value), "setsockopt");
}

}  // namespace

Profiler::Profiler(uint16_t port)
    : listener_(checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket")) {
    sockaddr_in address = {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    try {
        set_option(listener_, SOL_SOCKET, SO_REUSEADDR, 1);
        checked(bind(listener_, generic, size), "bind");
        checked(listen(listener_, SOMAXCONN), "listen");
        checked(getsockname(listener_, generic, &size), "getsockname");
    } catch (...) {
        close(listener_);
        throw;
    }
    port_ = ntohs(address.sin_port);
}

Profiler::~Profiler() {
    close(listener_);
    disconnect();
}

// A signal cuts a wait short; the wait goes on for the rest of its time.
bool Profiler::accept(Duration timeout, Mode mode) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd waiting = {listener_, POLLIN, 0};
    int ready;
    do {
        const auto left =
            std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        ready = poll(&waiting, 1, static_cast<int>(std::max<Duration::rep>(left.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    if (checked(ready, "poll") == 0) return false;
    disconnect();
    int connection;
    do {
        connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    } while (connection < 0 && errno == EINTR);
    connection_ = checked(connection, "accept");
    set_option(connection_, IPPROTO_TCP, TCP_NODELAY, 1);

    const std::scoped_lock lock(mutex_);
    parser_ = {};
    records_.clear();
    failure_ = nullptr;
    reading_ = mode == Mode::Reading;
    if (reading_) reader_ = std::thread(&Profiler::read_stream, this);
    return true;
}

void Profiler::disconnect(bool abruptly) {
    if (connection_ < 0) return;
    if (abruptly) set_option(connection_, SOL_SOCKET, SO_LINGER, linger{1, 0});
    shutdown(connection_, abruptly ? SHUT_RD : SHUT_RDWR);  // wakes the reader
    if (reader_.joinable()) reader_.join();
    close(std::exchange(connection_, -1));
}

bool Profiler::send(uint32_t id, const std::vector<uint32_t>& words, uint32_t instance) {
    std::vector<uint32_t> record = {id, static_cast<uint32_t>(words.size() * sizeof(uint32_t)),
                                    instance};
    for (const uint32_t word : words) record.push_back(word);
    return send_bytes(
        {reinterpret_cast<const uint8_t*>(record.data()), record.size() * sizeof(uint32_t)});
}

bool Profiler::send_bytes(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR) return false;
        if (sent > 0) bytes = bytes.subspan(sent);
    }
    return true;
}

void Profiler::request_call_records() {
    constexpr uint32_t kSwitches[] = {trace::es2::kSelectShims, trace::es1::kConnect,
                                      trace::egl::kLogCalls, trace::es2::kLogCalls,
                                      trace::es1::kLogCalls};
    for (const uint32_t command : kSwitches) send(command, {1});
}

std::optional<Record> Profiler::next(Duration timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return !records_.empty() || !reading_; });
    if (records_.empty() && failure_) std::rethrow_exception(failure_);
    if (records_.empty()) return std::nullopt;
    Record record = std::move(records_.front());
    records_.pop_front();
    return record;
}

bool Profiler::is_connected() {
    const std::scoped_lock lock(mutex_);
    return reading_;
}

std::vector<Y3DToolsPacketHeader> Profiler::packets() {
    const std::scoped_lock lock(mutex_);
    return parser_.packets();
}

void Profiler::read_stream() {
    std::vector<uint8_t> bytes(kReceiveBytes);
    for (bool open = true; open;) {
        // The device holds back a short packet until the one before it has been acknowledged.
        const int at_once = 1;
        setsockopt(connection_, IPPROTO_TCP, TCP_QUICKACK, &at_once, sizeof at_once);
        const ssize_t received = recv(connection_, bytes.data(), bytes.size(), 0);
        if (received < 0 && errno == EINTR) continue;
        const std::scoped_lock lock(mutex_);
        try {
            if (received > 0) parser_.feed(std::span(bytes).first(received), records_);
        } catch (const std::exception&) {
            failure_ = std::current_exception();
        }
        open = reading_ = received > 0 && !failure_;
        changed_.notify_all();
    }
}

}  // namespace k17::profiler
