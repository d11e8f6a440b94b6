// The TCP connection to the profiler, and the only thread that the driver stack starts.
#include "link_thread.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <utility>

#include "k17/trace_format.h"
#include "os/registry.h"
#include "os/sync.h"
#include "os/thread.h"

namespace k17::trace {
namespace {

constexpr uint16_t kWinsockVersion = 0x0202;
constexpr int kConnectAttempts = 61;
constexpr DWORD kRetryMs = 1000;
constexpr DWORD kPollMs = 100;
// A PC that accepts nothing for this long is dropped, so that it cannot hang the application.
constexpr DWORD kSendTimeoutMs = 2000;

constexpr uint32_t kMaxPayloadBytes = 0x8000000;
// A message at least this large gives its memory back once handled.
constexpr uint32_t kLargeMessageBytes = 0x8000;
constexpr Y3DToolsApi kKnownApis[] = {
    Y3DToolsApi::Hub, Y3DToolsApi::Egl, Y3DToolsApi::Es1, Y3DToolsApi::Es2,
    // tools that this driver does not have, whose records no receiver takes
    Y3DToolsApi{0x10}, Y3DToolsApi{0x20}};

// Senders hold the mutex while they use the run's socket, which is not closed until they let go.
constinit std::mutex send_mutex;
constinit std::atomic<LinkThread*> connected_run = nullptr;

// A port once read stays, also when the value disappears.
constinit std::atomic<uint16_t> pc_port = kDefaultPort;

using Address = std::array<char, 32>;

bool read_value(HKEY key, const wchar_t* name, DWORD wanted_type, void* data, DWORD size) {
    DWORD type = 0;
    return RegQueryValueExW(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS &&
           type == wanted_type;
}

std::optional<Address> read_registry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLinkKey, 0, 0, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t text[64] = {};
    DWORD port = 0;
    const bool has_address = read_value(key, kPcAddressValue, REG_SZ, text, sizeof text);
    if (has_address && read_value(key, kPcPortValue, REG_DWORD, &port, sizeof port))
        pc_port = static_cast<uint16_t>(port);
    RegCloseKey(key);
    if (!has_address) return std::nullopt;

    Address address = {};
    std::transform(text, text + address.size() - 1, address.begin(),
                   [](wchar_t unit) { return static_cast<char>(unit); });
    return address;
}

bool is_acceptable(const Y3DToolsRecordHeader& header) {
    return std::ranges::count(kKnownApis, api_of(header.id)) &&
           header.payload_bytes <= kMaxPayloadBytes;
}

bool send_all(SOCKET socket, const uint8_t* data, uint32_t length) {
    DWORD last_progress = GetTickCount();
    while (length > 0) {
        const int sent = SocketSend(socket, data, length);
        if (sent > 0) {
            data += sent;
            length -= sent;
            last_progress = GetTickCount();
        } else if (sent != SOCKET_RETRY || GetTickCount() - last_progress >= kSendTimeoutMs ||
                   SocketWait(socket, SocketEvent::Writable, kPollMs) == SOCKET_ERROR) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<LinkThread> LinkThread::start(Receiver receiver) {
    if (WSAStartup(kWinsockVersion) != 0) return nullptr;
    std::unique_ptr<LinkThread> link(new (std::nothrow) LinkThread(std::move(receiver)));
    if (!link) {
        WSACleanup();
        return nullptr;
    }
    link->stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!link->stop_event_) return nullptr;
    const auto entry = [](void* self) -> DWORD {
        static_cast<LinkThread*>(self)->run();
        return 0;
    };
    link->thread_ = CreateThread(nullptr, 0, entry, link.get(), 0, nullptr);
    return link->thread_ ? std::move(link) : nullptr;
}

void LinkThread::stop() {
    stopping_ = true;
    cut_connection();
    SetEvent(stop_event_);
}

LinkThread::~LinkThread() {
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (stop_event_) CloseHandle(stop_event_);
    WSACleanup();
}

bool LinkThread::is_connected() { return connected_run.load() != nullptr; }

bool LinkThread::send(const void* data, uint32_t length) {
    const std::scoped_lock lock(send_mutex);
    LinkThread* link = connected_run;
    if (!link) return false;
    if (send_all(link->socket_, static_cast<const uint8_t*>(data), length)) return true;
    link->cut_connection();  // after half a packet the PC could make no sense of more
    return false;
}

// A whole round of failed attempts ends the thread for good. A connection that ends before its
// first whole message waits like a failed attempt, or a PC that accepts and drops at once would
// keep this thread spinning.
void LinkThread::run() {
    while (connect_with_retries()) {
        bool delivered = false;
        while (receive_message()) delivered = true;
        close_socket();
        if (!delivered) WaitForSingleObject(stop_event_, kRetryMs);
    }
}

bool LinkThread::connect_with_retries() {
    for (int attempt = 0; attempt < kConnectAttempts && !stopping_; ++attempt) {
        if (try_to_connect()) return true;
        close_socket();
        WaitForSingleObject(stop_event_, kRetryMs);
    }
    return false;
}

bool LinkThread::try_to_connect() {
    const std::optional<Address> address = read_registry();
    if (!address || !open_socket() || SocketReuseAddress(socket_) != 0) return false;
    int status = SocketConnect(socket_, address->data(), pc_port);
    while (status == SOCKET_RETRY && !stopping_)
        status = SocketWait(socket_, SocketEvent::Writable, kPollMs);
    return status == 0 && announce_connection();
}

bool LinkThread::open_socket() {
    const std::scoped_lock lock(socket_mutex_);
    socket_ = SocketCreate();
    return socket_ != INVALID_SOCKET;
}

bool LinkThread::announce_connection() {
    const std::scoped_lock lock(socket_mutex_);
    if (stopping_) return false;
    connected_run = this;
    return true;
}

void LinkThread::cut_connection() {
    const std::scoped_lock lock(socket_mutex_);
    LinkThread* self = this;
    connected_run.compare_exchange_strong(self, nullptr);
    if (socket_ != INVALID_SOCKET) SocketShutdown(socket_);
}

void LinkThread::close_socket() {
    cut_connection();  // wakes a sender that is waiting
    const std::scoped_lock senders(send_mutex);
    const std::scoped_lock lock(socket_mutex_);
    if (socket_ != INVALID_SOCKET) SocketClose(std::exchange(socket_, INVALID_SOCKET));
}

bool LinkThread::receive_message() {
    Y3DToolsRecordHeader header;
    if (!receive(&header, sizeof header) || !is_acceptable(header)) return false;
    message_.Reset();
    message_.AppendChunk(&header, sizeof header);
    bool complete = true;
    if (header.payload_bytes > 0) {
        void* payload = message_.Lock(header.payload_bytes);
        complete = payload && receive(payload, header.payload_bytes);
        message_.Unlock(complete ? header.payload_bytes : 0);
    }
    if (complete) receiver_(message_.GetDataPointer(), message_.GetDataSize());
    if (sizeof header + header.payload_bytes >= kLargeMessageBytes) message_.Clear();
    return complete;
}

bool LinkThread::receive(void* data, uint32_t length) {
    auto* next = static_cast<uint8_t*>(data);
    while (length > 0 && !stopping_) {
        int result = SocketWait(socket_, SocketEvent::Readable, kPollMs);
        if (result == 0) result = SocketReceive(socket_, next, length);
        if (result == SOCKET_RETRY) continue;
        if (result <= 0) return false;
        next += result;
        length -= result;
    }
    return !stopping_;
}

}  // namespace k17::trace
