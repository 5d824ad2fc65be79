// The puzzle maker's studio: one page for drawing a puzzle in the browser and
// the JSON API it asks, as a handler of requests that the serve command calls
// for every request its HTTP server receives. The handler is a plain function
// of the request (method, path, a few headers, body) and the studio's state;
// it never names a file, and it answers every request, however malformed,
// with a status and a message.
#pragma once

#include "puzzle/puzzle.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The most bytes a request's body may hold.
constexpr size_t STUDIO_MAX_BODY = 64 * 1024;

// The address the server listens on, as a client names it in its Host
// header: a host name or address literal (an IPv6 one without brackets) and
// a port.
struct StudioAddress {
    std::string host;
    int port;
};

// The bounds of one question: conflicts of the SAT engine, the time after
// which it is stopped and answers "open", and the threads it may run on
// (generate's tries run side by side; the answer is the same at any number).
struct QuestionBound {
    int64_t conflicts;
    int milliseconds;
    int threads = 1;
};

struct StudioBounds {
    QuestionBound check, unique, hints, solve, generate, step;
};
StudioBounds default_studio_bounds();

struct QuestionRun;

// What the server holds between requests. The questions run at once, each on
// its own Board and engine.
struct StudioState {
    StudioAddress address;
    StudioBounds bounds = default_studio_bounds();
    // The question each page (its session word) is waiting on, so that a
    // newer one from the same page stops it.
    std::mutex sessions_lock;
    std::map<std::string, QuestionRun*> running;
};

struct StudioRequest {
    std::string method;       // GET, POST, ...
    std::string path;         // without the query
    std::string host;         // the Host header; empty when none came
    std::string origin;       // the Origin header; empty when none came
    std::string content_type; // the Content-Type header
    std::string body;
    // Set by the server when the client has gone: the question stops.
    StopRequest* gone = nullptr;
};

struct StudioReply {
    int status;
    std::string content_type;
    std::string body;
};

StudioReply studio_handle(StudioState& state, const StudioRequest& request);

// Whether the request asks the engines and may run up to its question's
// bound (unique, hints, solve, grade, generate, step), rather than only reading
// its picture or a page's file.
bool studio_expensive(const StudioRequest& request);

// Whether a Host header names the address served: host:port, also
// localhost:port where the address is the loopback, and any address literal
// with the port where the server listens on every address. A name that only
// resolves there (a page elsewhere rebinding its own name) is refused.
bool host_allowed(const StudioAddress& address, const std::string& host);

// The page's files, built into the program: path ("/", "/main.js"), type
// and bytes; null when the path is none of them.
struct PageFile {
    const char* path;
    const char* content_type;
    const unsigned char* bytes;
    size_t size;
};
const PageFile* find_page_file(const std::string& path);
