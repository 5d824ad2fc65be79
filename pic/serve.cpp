// serve: the puzzle maker's studio, a page and its JSON API over HTTP. The
// server is the http part's: one thread waits on every connection, a request
// has a deadline to come whole in, and the studio's expensive questions run
// on a lane of their own, as many at once as there are processors, so that a
// page file or a check never waits behind them; a question whose client has
// gone is stopped. Every request goes to the studio's handler, which decides
// all that the answer holds. SIGINT and SIGTERM stop the server in order: the
// requests under way are answered.
#include "pic/pic.h"
#include "platform/platform.h"
#include "studio/studio.h"

#include "http/http.h"

#include <charconv>
#include <cstring>
#include <thread>

// Threads for the cheap requests (page files, checks): each is answered in
// milliseconds, so a few serve any number of clients.
constexpr int CHEAP_THREADS = 4;
constexpr int DEFAULT_PORT = 8180;

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = DEFAULT_PORT;
};

static int parse_port(const char* text, int& port) {
    const char* end = text + std::strlen(text);
    auto [last, error] = std::from_chars(text, end, port);
    return error != std::errc() || last != end || port < 0 || port > 65535;
}

static int parse_serve_options(int argc, char** argv, ServeOptions& options) {
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!parse_port(argv[++i], options.port)) continue;
            pic_error("--port takes a number from 0 (any free port) to 65535");
            return PIC_USAGE;
        }
        if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
            options.host = argv[++i];
            continue;
        }
        return PIC_USAGE;
    }
    return PIC_OK;
}

// The request as the handler reads it, and its reply back.
static HttpReply answer(StudioState& state, const HttpRequest& req) {
    StudioRequest request{req.method,
                          req.path,
                          http_header(req, "host"),
                          http_header(req, "origin"),
                          http_header(req, "content-type"),
                          req.body,
                          req.gone};
    StudioReply reply = studio_handle(state, request);
    return HttpReply{reply.status, reply.content_type, reply.body};
}

// The studio's questions that search (unique, hints, solve, generate and any
// added later) go to the expensive lane; page files and checks do not.
static bool is_expensive(const HttpRequest& request) {
    return request.path.starts_with("/api/") && request.path != "/api/check";
}

// A fault the server finds itself, in the handler's form.
static HttpReply explain_fault(int status, const std::string& message) {
    std::string quoted;
    for (char c : message)
        quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return HttpReply{status, "application/json", "{\"error\":\"" + quoted + "\"}\n"};
}

static HttpService studio_service(StudioState& state) {
    HttpService service;
    service.limits.max_body = STUDIO_MAX_BODY;
    service.limits.cheap_threads = CHEAP_THREADS;
    service.limits.expensive_threads = std::max(2, processor_count());
    service.answer = [&state](const HttpRequest& request) { return answer(state, request); };
    service.expensive = is_expensive;
    service.fault = explain_fault;
    service.reply_headers = {"Cache-Control: no-store", "X-Content-Type-Options: nosniff"};
    return service;
}

// The address in a URL: an IPv6 literal in brackets.
static std::string url_host(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

int serve_command(int argc, char** argv) {
    ServeOptions options;
    if (int status = parse_serve_options(argc, argv, options)) return status;
    hold_end_signals();
    StudioState state;
    int port = options.port;
    HttpServer* server = http_listen(options.host, port, studio_service(state));
    if (!server) {
        pic_error("can't listen on %s port %d", options.host.c_str(), options.port);
        return PIC_FAULT;
    }
    state.address = StudioAddress{options.host, port};
    std::printf("trazor-pic: serving the studio at http://%s:%d/\n", url_host(options.host).c_str(),
                port);
    if (!output_ok(stdout, "standard output")) {
        http_free(server);
        return PIC_FAULT;
    }
    std::thread loop([server] { http_run(server); });
    wait_end_signal();
    http_stop(server);
    loop.join();
    http_free(server);
    return PIC_OK;
}
