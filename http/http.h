// A small HTTP/1.1 server for a local tool's page and API: one thread waits on
// every connection at once (epoll), reads requests with a deadline for each,
// and hands each whole request to one of two lanes of threads, the cheap one
// or the expensive one, so that a quick question never waits behind slow
// ones. It reads a request line, header fields and a body of Content-Length
// bytes; it answers pipelined requests in order, a request whose client has
// shut its side of the connection, and every fault of framing at once with a
// status of its own. A request whose client goes while its answer is made
// has its stop request set. A client that shuts only its sending side is told
// from one that has closed its socket by an interim "100 Continue" sent when
// its FIN comes: a closed socket answers it with a reset. For HTTP/1.0, which
// has no interim responses, a FIN is taken as the client gone.
#pragma once

#include "puzzle/puzzle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;  // GET, POST, ...
    std::string path;    // the target without its query
    std::string version; // HTTP/1.1 or HTTP/1.0
    // The header fields in their order, the names in lower case, the values
    // without the blanks around them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Set when the client has gone (its socket closed or reset, or for
    // HTTP/1.0 its side shut) while the answer is made: a question that
    // follows it stops.
    StopRequest* gone = nullptr;
};

// The value of the first header field of that name (lower case); empty when
// none came.
std::string http_header(const HttpRequest& request, std::string_view name);

struct HttpReply {
    int status;
    std::string content_type;
    std::string body;
};

struct HttpLimits {
    size_t max_head = 16 * 1024; // request line and header fields
    size_t max_body = 64 * 1024;
    // From a request's first byte to its last; a request not whole by then
    // is answered 408 and its connection closed.
    int request_ms = 5000;
    // A connection with no request under way is closed after this long; so
    // is one whose client reads no answer for this long.
    int idle_ms = 5000;
    int max_connections = 512;
    int max_per_client = 256; // connections from one address
    int cheap_threads = 4;
    int expensive_threads = 2;
    // Expensive requests waiting for a thread; one more is answered 503.
    int expensive_queue = 64;
};

struct HttpService {
    HttpLimits limits;
    // Every request the server reads whole, on a thread of its lane.
    std::function<HttpReply(const HttpRequest&)> answer;
    // Whether a request goes to the expensive lane.
    std::function<bool(const HttpRequest&)> expensive;
    // The reply to a fault the server finds itself (status and message).
    std::function<HttpReply(int status, const std::string& message)> fault;
    // Header fields every reply carries ("Name: value" each).
    std::vector<std::string> reply_headers;
};

// ---- The reading of a request's head, shared by the server and its tests ----

enum class HeadState { incomplete, complete, fault };

struct HeadResult {
    HeadState state = HeadState::incomplete;
    size_t head_size = 0;      // bytes of the head, its blank line included
    size_t content_length = 0; // of the body that follows
    bool expects_continue = false;
    bool keep_alive = true;
    int status = 0; // of a fault
    std::string message;
};

// Reads the head at the start of the bytes into the request (method, path,
// version, headers): incomplete while its blank line has not come (a fault
// past limits.max_head bytes), a fault with its status (400, 411, 413, 431,
// 501, 505) for a request that cannot be answered in its framing.
HeadResult http_read_head(std::string_view bytes, const HttpLimits& limits, HttpRequest& request);

// A reply as bytes: its status line, header fields and body (none for HEAD).
std::string http_reply_bytes(const HttpReply& reply, const std::vector<std::string>& headers,
                             bool close, bool head_only);

// The reason phrase of a status.
const char* http_reason(int status);

// ---- The server -------------------------------------------------------------

struct HttpServer;

// Listens on the host's address and port (0: any free one) without sharing
// it; null when that cannot be, with the port the system gave in port.
HttpServer* http_listen(const std::string& host, int& port, HttpService service);
// Serves until http_stop; then answers the requests under way and returns.
void http_run(HttpServer* server);
// From any thread: stop accepting and reading, finish what is under way.
void http_stop(HttpServer* server);
void http_free(HttpServer* server);
