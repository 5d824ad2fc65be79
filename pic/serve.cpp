// serve: the puzzle maker's studio, a page and its JSON API over HTTP. The
// sockets, the parsing of HTTP and the pool of threads that answers several
// requests at once are cpp-httplib's (a well-kept library, the one exception
// to "only platform/ talks to the system"); every request goes to the
// studio's handler, which decides all that the answer holds. SIGINT and
// SIGTERM stop the server in order: the requests under way are answered.
#include "pic/pic.h"
#include "platform/platform.h"
#include "studio/studio.h"

#include <httplib.h>

#include <charconv>
#include <cstring>
#include <thread>

// Threads that answer requests: as many requests at once.
constexpr int SERVE_THREADS = 8;
// Seconds a client may take to send a request before it is dropped, so that a
// slow client cannot hold a thread.
constexpr int READ_SECONDS = 5;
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

// The request as the handler reads it, and its reply back into httplib's.
static void answer(StudioState& state, const httplib::Request& req, httplib::Response& res) {
    StudioRequest request{req.method,
                          req.path,
                          req.get_header_value("Host"),
                          req.get_header_value("Origin"),
                          req.get_header_value("Content-Type"),
                          req.body};
    StudioReply reply = studio_handle(state, request);
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(reply.body, reply.content_type.c_str());
}

// httplib answers some faults itself (a body too large, a request it cannot
// read): those get a message in the handler's form too.
static void explain_fault(const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    std::string message =
        res.status == 413 ? "the body is larger than " + std::to_string(STUDIO_MAX_BODY) + " bytes"
                          : "the request cannot be read";
    res.set_content("{\"error\":\"" + message + "\"}\n", "application/json");
}

static void route_everything(httplib::Server& server, StudioState& state) {
    auto handler = [&state](const httplib::Request& req, httplib::Response& res) {
        answer(state, req, res);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    server.set_error_handler(explain_fault);
}

// The address in a URL: an IPv6 literal in brackets.
static std::string url_host(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

int serve_command(int argc, char** argv) {
    ServeOptions options;
    if (int status = parse_serve_options(argc, argv, options)) return status;
    hold_end_signals();
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVE_THREADS); };
    server.set_payload_max_length(STUDIO_MAX_BODY);
    server.set_read_timeout(READ_SECONDS, 0);
    // An answer goes out as its headers and then its body: without this the
    // body waits for the client's delayed acknowledgement, 40 ms a request.
    server.set_tcp_nodelay(true);
    StudioState state;
    route_everything(server, state);
    int port = options.port == 0
                   ? server.bind_to_any_port(options.host)
                   : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) {
        pic_error("can't listen on %s port %d", options.host.c_str(), options.port);
        return PIC_FAULT;
    }
    state.address = StudioAddress{options.host, port};
    std::printf("trazor-pic: serving the studio at http://%s:%d/\n", url_host(options.host).c_str(),
                port);
    if (!output_ok(stdout, "standard output")) return PIC_FAULT;
    std::thread listener([&server] { server.listen_after_bind(); });
    wait_end_signal();
    server.stop();
    listener.join();
    return PIC_OK;
}
