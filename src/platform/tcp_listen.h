#pragma once
// Listening TCP sockets for the programs that serve a line: the "[HOST:]PORT"
// option value, the socket itself and the address it was bound to.

#include <cstddef>

// Splits "PORT" or "HOST:PORT" (an IPv6 host in brackets) into its parts,
// `default_host` standing in for a missing host; false when the port is not
// 0..65535 or the host is empty or does not fit.
bool split_host_port(const char* s, const char* default_host, char* host, size_t hostlen, char* port, size_t portlen);

// A non-blocking socket listening with `backlog` on the first address of
// `host` (a name or a numeric address) and `port` (decimal; "0" picks a
// free one) that can be bound; -1 with the reason in `err`.
int tcp_listen_on(const char* host, const char* port, int backlog, char* err, size_t errlen);

// Writes the numeric address a socket `fd` is bound to, "ADDRESS:PORT" with
// an IPv6 address in brackets, to `where`; false with the reason in `err`.
bool tcp_describe_bound(int fd, char* where, size_t wherelen, char* err, size_t errlen);

// Writes the numeric address of the peer of the connected socket `fd` in
// the same form; "?" when it cannot be told.
void tcp_describe_peer(int fd, char* where, size_t wherelen);
