// Winsock, as far as a TCP client needs it. Its own function names belong to the host's C library,
// hence the prefix. No call blocks except SocketWait.
#pragma once

#include "os/base.h"

using SOCKET = int;

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr int SOCKET_RETRY = -2;  // would block, timed out or was interrupted

// Both answer 0 on success, and are counted. The version's low byte is its major number.
K17_API int WSAStartup(uint16_t version);
K17_API int WSACleanup();

// A TCP socket for IPv4; none before WSAStartup.
K17_API SOCKET SocketCreate();
K17_API void SocketClose(SOCKET socket);
// Ends both directions, and wakes whoever waits for the socket.
K17_API void SocketShutdown(SOCKET socket);

// These three answer 0, SOCKET_RETRY or SOCKET_ERROR.
K17_API int SocketReuseAddress(SOCKET socket);
// After SOCKET_RETRY, the socket becomes writable once it is connected.
K17_API int SocketConnect(SOCKET socket, const char* dotted_address, uint16_t port);
enum class SocketEvent { Readable, Writable };
K17_API int SocketWait(SOCKET socket, SocketEvent event, DWORD milliseconds);

// Both answer the bytes moved, SOCKET_RETRY or SOCKET_ERROR. Receiving 0 means the peer has closed.
K17_API int SocketSend(SOCKET socket, const void* data, DWORD size);
K17_API int SocketReceive(SOCKET socket, void* data, DWORD size);
