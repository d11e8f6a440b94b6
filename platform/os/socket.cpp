// TCP client sockets, over the host's.
#include "os/socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// A version word holds the major version in its low byte.
constexpr uint8_t kMajorVersion = 2;

constinit std::atomic<int> startups = 0;

int outcome(ssize_t result) {
    if (result >= 0) return static_cast<int>(result);
    return errno == EAGAIN || errno == EINTR || errno == EINPROGRESS ? SOCKET_RETRY : SOCKET_ERROR;
}

}  // namespace

int WSAStartup(uint16_t version) {
    if (static_cast<uint8_t>(version) != kMajorVersion) return SOCKET_ERROR;
    ++startups;
    return 0;
}

int WSACleanup() {
    int count = startups;
    while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? 0 : SOCKET_ERROR;
}

SOCKET SocketCreate() {
    if (startups == 0) return INVALID_SOCKET;
    return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void SocketClose(SOCKET socket) { close(socket); }

void SocketShutdown(SOCKET socket) { shutdown(socket, SHUT_RDWR); }

int SocketReuseAddress(SOCKET socket) {
    const int on = 1;
    return outcome(setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on));
}

int SocketConnect(SOCKET socket, const char* dotted_address, uint16_t port) {
    sockaddr_in peer = {.sin_family = AF_INET, .sin_port = htons(port)};
    if (inet_pton(AF_INET, dotted_address, &peer.sin_addr) != 1) return SOCKET_ERROR;
    return outcome(connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer));
}

int SocketWait(SOCKET socket, SocketEvent event, DWORD milliseconds) {
    const short wanted = event == SocketEvent::Readable ? POLLIN : POLLOUT;
    pollfd watched = {socket, wanted, 0};
    const int ready = outcome(poll(&watched, 1, static_cast<int>(milliseconds)));
    if (ready <= 0) return ready == 0 ? SOCKET_RETRY : ready;
    return (watched.revents & wanted) && !(watched.revents & POLLERR) ? 0 : SOCKET_ERROR;
}

// A peer that has gone must not raise a signal in the application.
int SocketSend(SOCKET socket, const void* data, DWORD size) {
    return outcome(send(socket, data, size, MSG_NOSIGNAL));
}

int SocketReceive(SOCKET socket, void* data, DWORD size) {
    return outcome(recv(socket, data, size, 0));
}
