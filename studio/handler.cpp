// The studio's request handler: the Host and Origin checks, the routes, the
// limits of a body and the validation of its JSON, and the questions, each
// within its own bound. Every fault of a request gets a 4xx status and a JSON
// body {"error": "..."}; nothing a request holds names a file or reaches the
// engines unchecked.
#include "studio/studio.h"

#include "studio/ask.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <functional>

using json = nlohmann::json;

StudioBounds default_studio_bounds() {
    return StudioBounds{
        .check = {0, 1000},
        .unique = {200000, 300},
        .hints = {400000, 600},
        .solve = {200000, 300},
        .generate = {INT64_MAX, 30000},
    };
}

namespace {

// The deepest nesting of arrays and objects a request may hold: the API's
// requests are flat objects.
constexpr int MAX_NESTING = 8;
// The longest session word a page may send.
constexpr size_t MAX_SESSION = 64;

// JSON as text; bytes of the input that are no UTF-8 become U+FFFD rather
// than an exception.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

StudioReply answer(const json& value) {
    return StudioReply{200, "application/json", dump(value)};
}

StudioReply fault(int status, const std::string& message) {
    return StudioReply{status, "application/json", dump(json{{"error", message}})};
}

// ---- Host and Origin ------------------------------------------------------

// The host and the port of a Host header: "name:port" or "[v6]:port".
bool split_host(const std::string& header, std::string& host, int& port) {
    size_t colon = header.rfind(':');
    if (colon == std::string::npos || colon + 1 == header.size()) return false;
    host = header.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const char* first = header.data() + colon + 1;
    const char* last = header.data() + header.size();
    auto [end, error] = std::from_chars(first, last, port);
    return error == std::errc() && end == last;
}

bool is_ipv4_literal(const std::string& host) {
    int dots = 0, digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0 || digits > 3) return false;
            dots++, digits = 0;
        } else if (c >= '0' && c <= '9') {
            digits++;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0 && digits <= 3;
}

bool is_address_literal(const std::string& host) {
    return is_ipv4_literal(host) ||
           (host.find(':') != std::string::npos &&
            host.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos);
}

bool lowercase_equal(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    lower(a), lower(b);
    return a == b;
}

// The Origin a page served here sends: the scheme and the Host it asked.
bool origin_allowed(const StudioRequest& request) {
    return request.origin.empty() || request.origin == "http://" + request.host;
}

// ---- Reading a request ------------------------------------------------------

// The deepest nesting of brackets outside strings: refused before parsing,
// so that no request can make the parser or the destructor recurse deeply.
int nesting(const std::string& body) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : body) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        if (c == ']' || c == '}') depth--;
    }
    return deepest;
}

// The request's JSON object, or a fault reply.
bool parse_body(const StudioRequest& request, json& body, StudioReply& reply) {
    if (request.content_type.rfind("application/json", 0) != 0) {
        reply = fault(415, "the body must be JSON (Content-Type: application/json)");
        return false;
    }
    if (request.body.size() > STUDIO_MAX_BODY) {
        reply = fault(413, "the body is larger than " + std::to_string(STUDIO_MAX_BODY) + " bytes");
        return false;
    }
    if (nesting(request.body) > MAX_NESTING) {
        reply = fault(400, "the JSON is nested deeper than " + std::to_string(MAX_NESTING));
        return false;
    }
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) {
        reply = fault(400, "the body is not well-formed JSON");
        return false;
    }
    if (!body.is_object()) {
        reply = fault(400, "the body must be a JSON object");
        return false;
    }
    return true;
}

bool read_string(const json& body, const char* name, std::string& value, StudioReply& reply) {
    auto field = body.find(name);
    if (field == body.end() || !field->is_string()) {
        reply = fault(400, std::string("\"") + name + "\" must be a string");
        return false;
    }
    value = field->get<std::string>();
    return true;
}

// A whole number from low to high; `fallback` when the field is missing.
bool read_integer(const json& body, const char* name, int64_t low, int64_t high, int64_t fallback,
                  int64_t& value, StudioReply& reply) {
    auto field = body.find(name);
    value = fallback;
    if (field == body.end()) return true;
    bool whole = field->is_number_integer() || field->is_number_unsigned();
    if (whole && field->is_number_unsigned() && field->get<uint64_t>() > uint64_t(INT64_MAX))
        whole = false;
    if (whole) value = field->get<int64_t>();
    if (whole && value >= low && value <= high) return true;
    reply = fault(400, std::string("\"") + name + "\" must be a whole number from " +
                           std::to_string(low) + " to " + std::to_string(high));
    return false;
}

// The picture of the request, read by make's rules and laid on the Board as
// the solver reads it; a 422 reply with make's faults when it is no puzzle.
bool lay_request_picture(const json& body, MadePicture& picture, Board& board, StudioReply& reply) {
    std::string text;
    if (!read_string(body, "picture", text, reply)) return false;
    picture = make_picture(text);
    json faults = json::array();
    for (const PictureNote& f : picture.faults)
        faults.push_back({{"line", f.line}, {"column", f.col}, {"message", f.text}});
    if (picture.made) {
        std::vector<const char*> rows;
        for (const std::string& row : picture.rows) rows.push_back(row.c_str());
        if (!lay_puzzle(static_cast<int>(rows.size()), rows.data(), board)) return true;
        faults.push_back({{"line", 0}, {"column", 0}, {"message", "refused by the solver"}});
    }
    reply = StudioReply{422, "application/json",
                        dump(json{{"error", faults[0]["message"]}, {"faults", faults}})};
    return false;
}

// ---- Questions --------------------------------------------------------------

// A question of a page with a session word: a newer question of the same
// page stops this one, which then answers "stopped" (the page has moved on).
struct SessionSlot {
    StudioState& state;
    std::string session;
    QuestionRun run;

    SessionSlot(StudioState& s, std::string word, StopRequest* gone)
        : state(s), session(std::move(word)) {
        run.stop.parent = gone;
        if (session.empty()) return;
        std::lock_guard<std::mutex> lock(state.sessions_lock);
        QuestionRun*& running = state.running[session];
        if (running) {
            running->superseded = true;
            running->stop.requested = true;
        }
        running = &run;
    }
    ~SessionSlot() {
        if (session.empty()) return;
        std::lock_guard<std::mutex> lock(state.sessions_lock);
        auto found = state.running.find(session);
        if (found != state.running.end() && found->second == &run) state.running.erase(found);
    }
};

// The session word of a request: none, or a string of at most MAX_SESSION bytes.
bool read_session(const json& body, std::string& session, StudioReply& reply) {
    if (!body.contains("session")) return true;
    if (!read_string(body, "session", session, reply)) return false;
    if (session.size() <= MAX_SESSION) return true;
    reply = fault(400, "\"session\" is longer than " + std::to_string(MAX_SESSION) + " bytes");
    return false;
}

// A question about the request's picture, on a Board of its own.
using Ask = std::function<json(const Board&, const MadePicture&, QuestionRun&)>;

StudioReply picture_question(StudioState& state, const StudioRequest& request, const Ask& ask) {
    json body;
    StudioReply reply;
    std::string session;
    if (!parse_body(request, body, reply) || !read_session(body, session, reply)) return reply;
    MadePicture picture;
    Board board;
    if (!lay_request_picture(body, picture, board, reply)) return reply;
    SessionSlot slot(state, session, request.gone);
    return answer(ask(board, picture, slot.run));
}

StudioReply generate_request(StudioState& state, const StudioRequest& request) {
    json body;
    StudioReply reply;
    std::string session;
    int64_t width, height, seed;
    if (!parse_body(request, body, reply) || !read_session(body, session, reply)) return reply;
    if (!read_integer(body, "width", 2, PICTURE_MAX_COLS - 1, 10, width, reply) ||
        !read_integer(body, "height", 2, PICTURE_MAX_ROWS - 1, 10, height, reply) ||
        !read_integer(body, "seed", 0, INT64_MAX, 1, seed, reply))
        return reply;
    SessionSlot slot(state, session, request.gone);
    return answer(generate_answer(static_cast<int>(width), static_cast<int>(height),
                                  static_cast<uint64_t>(seed), state.bounds.generate, slot.run));
}

StudioReply api_request(StudioState& state, const StudioRequest& request) {
    const std::string& path = request.path;
    const StudioBounds& b = state.bounds;
    if (path == "/api/generate") return generate_request(state, request);
    if (path == "/api/check")
        return picture_question(state, request,
                                [](const Board& board, const MadePicture& picture, QuestionRun&) {
                                    return check_answer(board, picture);
                                });
    if (path == "/api/unique")
        return picture_question(state, request,
                                [&](const Board& board, const MadePicture&, QuestionRun& run) {
                                    return unique_answer(board, b.unique, run);
                                });
    if (path == "/api/hints")
        return picture_question(state, request,
                                [&](const Board& board, const MadePicture&, QuestionRun& run) {
                                    return hints_answer(board, b.hints, run);
                                });
    return picture_question(state, request,
                            [&](const Board& board, const MadePicture&, QuestionRun& run) {
                                return solve_answer(board, b.solve, run);
                            });
}

bool is_api_path(const std::string& path) {
    static const char* const PATHS[] = {"/api/check", "/api/unique", "/api/hints", "/api/solve",
                                        "/api/generate"};
    return std::find_if(std::begin(PATHS), std::end(PATHS),
                        [&](const char* p) { return path == p; }) != std::end(PATHS);
}

} // namespace

bool host_allowed(const StudioAddress& address, const std::string& header) {
    std::string host;
    int port = 0;
    if (!split_host(header, host, port) || port != address.port) return false;
    if (lowercase_equal(host, address.host)) return true;
    bool loopback = address.host == "127.0.0.1" || address.host == "::1";
    if (loopback && lowercase_equal(host, "localhost")) return true;
    bool everywhere = address.host == "0.0.0.0" || address.host == "::";
    return everywhere && is_address_literal(host);
}

StudioReply studio_handle(StudioState& state, const StudioRequest& request) {
    if (!host_allowed(state.address, request.host))
        return fault(403, "the Host header does not name this server's address");
    if (!origin_allowed(request)) return fault(403, "requests from other pages are refused");
    if (const PageFile* file = find_page_file(request.path)) {
        if (request.method != "GET" && request.method != "HEAD")
            return fault(405, request.path + " is read with GET");
        return StudioReply{200, file->content_type,
                           std::string(reinterpret_cast<const char*>(file->bytes), file->size)};
    }
    if (!is_api_path(request.path)) return fault(404, "no such page or question: " + request.path);
    if (request.method != "POST") return fault(405, request.path + " is asked with POST");
    return api_request(state, request);
}
