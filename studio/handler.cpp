// The studio's request handler: the Host and Origin checks, the routes, the
// limits of a body and the validation of its JSON, and the questions, each
// within its own bound. Every fault of a request gets a 4xx status and a JSON
// body {"error": "..."}; nothing a request holds names a file or reaches the
// engines unchecked.
#include "studio/studio.h"

#include "platform/platform.h"
#include "studio/ask.h"
#include "studio/fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

using json = nlohmann::json;

StudioBounds default_studio_bounds() {
    return StudioBounds{
        .check = {0, 1000},
        .unique = {200000, 300},
        .hints = {400000, 600},
        .solve = {200000, 300},
        .generate = {INT64_MAX, 30000, std::max(1, processor_count())},
        .step = {200000, 1000},
    };
}

namespace {

// The deepest nesting of arrays and objects a request may hold: the API's
// requests are flat objects.
constexpr int MAX_NESTING = 8;
// The longest session word a page may send.
constexpr size_t MAX_SESSION = 64;

// An answer of the maker or the solver, as answer_json encodes it.
StudioReply answer(const AnswerJson& value) {
    return StudioReply{200, "application/json",
                       value.dump(-1, ' ', false, AnswerJson::error_handler_t::replace) + "\n"};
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

// reads, and the rules of a numbered picture (empty for a plain one).
struct LaidPicture {
    MadePicture picture;
    Board board;
    Rules rules;
};

// The request's "rules", rules_json's object with squares of the Board
// (absent or null: none), read and checked against the Board: a 400 reply
// with the fault in words when they do not fit it.
bool read_rules(const json& body, LaidPicture& laid, StudioReply& reply) {
    auto field = body.find("rules");
    if (field == body.end() || field->is_null()) return true;
    std::string why;
    if (!rules_from_json(AnswerJson::parse(field->dump()), laid.rules, why)) {
        reply = fault(400, "\"rules\": " + why);
        return false;
    }
    why = rules_fault(laid.board, laid.rules);
    if (why.empty()) return true;
    reply = fault(400, "\"rules\": " + why);
    return false;
}

// The picture of the request, read by make's rules and laid on the Board as
// the solver reads it; a 422 reply with make's faults when it is no puzzle.
bool lay_picture(const json& body, MadePicture& picture, Board& board, StudioReply& reply) {
    std::string text;
    if (!read_string(body, "picture", text, reply)) return false;
    picture = make_picture(text);
    json faults = json::array();
    for (const PictureNote& f : picture.faults)
        faults.push_back({{"line", f.line}, {"column", f.col}, {"message", f.text}});
    if (picture.made) {
        if (!lay_puzzle(picture.rows, board)) return true;
        faults.push_back({{"line", 0}, {"column", 0}, {"message", "refused by the solver"}});
    }
    reply = StudioReply{422, "application/json",
                        dump(json{{"error", faults[0]["message"]}, {"faults", faults}})};
    return false;
}

bool lay_request_picture(const json& body, LaidPicture& laid, StudioReply& reply) {
    return lay_picture(body, laid.picture, laid.board, reply) && read_rules(body, laid, reply);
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

// ---- The routes ---------------------------------------------------------------

// Whose question it is: the page's session word (a newer question of the
// same session stops an older one), and the stop request the server sets
// when the client has gone.
struct Asker {
    std::string session;
    StopRequest* gone;
};

// A question of a route: the state, the request's JSON object and who asks.
using RouteAnswer = StudioReply (*)(StudioState& state, const json& body, const Asker& asker);

// A question about the request's picture, laid on a Board of its own with
// its rules.
template <typename Question> StudioReply on_picture(const json& body, Question question) {
    LaidPicture laid;
    StudioReply reply;
    if (!lay_request_picture(body, laid, reply)) return reply;
    return question(laid);
}

// An engine's question about the picture, under the page's session.
template <typename Question>
StudioReply in_session(StudioState& state, const json& body, const Asker& asker,
                       Question question) {
    return on_picture(body, [&](const LaidPicture& laid) {
        SessionSlot slot(state, asker.session, asker.gone);
        return answer(question(laid.board, laid.rules, state.bounds, slot.run));
    });
}

StudioReply check_route(StudioState&, const json& body, const Asker&) {
    return on_picture(body, [](const LaidPicture& laid) {
        return answer(check_answer(laid.board, laid.rules, laid.picture));
    });
}

StudioReply unique_route(StudioState& state, const json& body, const Asker& asker) {
    return in_session(
        state, body, asker,
        [](const Board& board, const Rules& rules, const StudioBounds& bounds, QuestionRun& run) {
            return unique_answer(board, rules, bounds.unique, run);
        });
}

StudioReply hints_route(StudioState& state, const json& body, const Asker& asker) {
    return in_session(
        state, body, asker,
        [](const Board& board, const Rules& rules, const StudioBounds& bounds, QuestionRun& run) {
            return hints_answer(board, rules, bounds.hints, run);
        });
}

StudioReply solve_route(StudioState& state, const json& body, const Asker& asker) {
    return in_session(
        state, body, asker,
        [](const Board& board, const Rules& rules, const StudioBounds& bounds, QuestionRun& run) {
            return solve_answer(board, rules, bounds.solve, run);
        });
}

StudioReply grade_route(StudioState&, const json& body, const Asker&) {
    StudioReply reply;
    bool explain = false;
    if (!read_bool(body, "explain", explain, reply)) return reply;
    return on_picture(body, [&](const LaidPicture& laid) {
        return answer(grade_answer(laid.board, laid.rules, explain));
    });
}

// generate's "rules" (other than empty ones), which have no picture to stand
// on, are refused rather than left out unseen: a numbered puzzle is asked
// for by its numbers, walls between squares and end.
StudioReply generate_route(StudioState& state, const json& body, const Asker& asker) {
    StudioReply reply;
    GenerateAsked asked;
    auto field = body.find("rules");
    Rules rules;
    std::string why;
    if (field != body.end() && !field->is_null() &&
        (!rules_from_json(AnswerJson::parse(field->dump()), rules, why) || !rules_empty(rules)))
        return fault(400, "\"rules\": generate makes its own; ask for \"numbers\", "
                          "\"walls_between\" and \"end\"");
    if (!read_generate(body, asked, reply)) return reply;
    SessionSlot slot(state, asker.session, asker.gone);
    return answer(generate_answer(asked, state.bounds.generate, slot.run));
}

// The letters of a walk from the start: d, e, s and x, at most one for
// each floor square of the largest picture.
bool read_letters_field(const json& body, std::string& letters, StudioReply& reply) {
    if (!read_string(body, "path", letters, reply)) return false;
    if (letters.size() <= MAX_FLOOR && letters.find_first_not_of("desx") == std::string::npos)
        return true;
    reply = fault(400, "\"path\" must be at most " + std::to_string(MAX_FLOOR) +
                           " of the letters d, e, s and x");
    return false;
}

StudioReply step_route(StudioState& state, const json& body, const Asker& asker) {
    StudioReply reply;
    std::string letters;
    if (!read_letters_field(body, letters, reply)) return reply;
    return in_session(
        state, body, asker,
        [&](const Board& board, const Rules& rules, const StudioBounds& bounds, QuestionRun& run) {
            return step_answer(board, rules, letters, bounds.step, run);
        });
}

// The bytes of a base64 text (RFC 4648, with or without its padding); false
// on any other character or a length no bytes have.
bool decode_base64(const std::string& text, std::string& bytes) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    size_t length = text.size();
    while (length > 0 && text[length - 1] == '=' && text.size() - length < 2) length--;
    if (length % 4 == 1 || (text.size() % 4 != 0 && length != text.size())) return false;
    bytes.clear();
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < length; i++) {
        int v = value(text[i]);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return true;
}

// A file the page opens, its bytes in base64: a puzzle file, read by the
// solver's reader, or else a text picture, read by make's rules; answered
// with its text picture, as check answers.
StudioReply read_route(StudioState&, const json& body, const Asker&) {
    StudioReply reply;
    std::string text, bytes;
    if (!read_string(body, "bytes", text, reply)) return reply;
    if (!decode_base64(text, bytes)) return fault(400, "\"bytes\" must be base64");
    Board board;
    ReadRecord record;
    if (read_puzzle_bytes(bytes, board, record) == 0)
        return answer(
            AnswerJson{{"answer", "read"}, {"kind", "puzzle"}, {"picture", text_picture(board)}});
    RuledPicture ruled = make_ruled_picture(bytes);
    const MadePicture& picture = ruled.picture;
    if (picture.made && !lay_puzzle(picture.rows, board)) {
        AnswerJson out{{"answer", "read"}, {"kind", "picture"}, {"picture", text_picture(board)}};
        if (!rules_empty(ruled.rules)) out["rules"] = rules_json(ruled.rules);
        return answer(out);
    }
    // Bytes with a square's lead byte were meant as a puzzle file: the
    // solver's refusal; others as a text picture: make's first fault.
    bool squares = bytes.find(static_cast<char>(SQUARE_LEAD)) != std::string::npos;
    std::string why = read_refusal_text(record, "the file");
    if (!squares && !picture.faults.empty()) {
        const PictureNote& first = picture.faults[0];
        why = first.line ? "line " + std::to_string(first.line) + ": " + first.text : first.text;
    }
    if (!why.empty() && why.back() == '\n') why.pop_back();
    return fault(422, why.empty() ? "refused by the solver" : why);
}

// The picture in text, a numbered one with its lines of rules after it.
StudioReply text_route(StudioState&, const json& body, const Asker&) {
    return on_picture(body, [](const LaidPicture& laid) {
        std::string text = rules_empty(laid.rules) ? text_picture(laid.board)
                                                   : ruled_text_picture(laid.board, laid.rules);
        return StudioReply{200, "text/plain; charset=utf-8", text};
    });
}

// The puzzle file of the picture, as trazor-pic make writes it. A puzzle
// file holds squares only: a numbered picture is refused, not saved
// without its rules.
StudioReply make_route(StudioState&, const json& body, const Asker&) {
    return on_picture(body, [](const LaidPicture& laid) {
        if (!rules_empty(laid.rules))
            return fault(422, "a puzzle file holds no numbers, end or walls between squares: "
                              "save the picture in text instead");
        return StudioReply{200, "application/octet-stream", puzzle_bytes(laid.picture.rows)};
    });
}

// The picture and a path as SVG, as trazor-pic show --svg draws the puzzle
// file that make writes of it; no path: the bare puzzle. A numbered
// picture's path must keep its rules; the drawing is of its squares alone.
StudioReply svg_route(StudioState&, const json& body, const Asker&) {
    StudioReply reply;
    std::string letters, title = "puzzle";
    if ((body.contains("path") && !body["path"].is_null() &&
         !read_string(body, "path", letters, reply)) ||
        (body.contains("title") && !read_string(body, "title", title, reply)))
        return reply;
    return on_picture(body, [&](const LaidPicture& laid) {
        size_t cols = 0;
        for (const std::string& row : laid.picture.rows) cols = std::max(cols, row.size());
        DrawnPuzzle drawn;
        std::string why;
        if (!draw_puzzle(laid.board, static_cast<int>(laid.picture.rows.size()),
                         static_cast<int>(cols), letters, drawn, why))
            return fault(422, "the path: " + why);
        if (!letters.empty()) why = path_rules_fault(laid.board, laid.rules, letters);
        if (!why.empty()) return fault(422, "the path: " + why);
        drawn.rules = laid.rules;
        return StudioReply{200, "image/svg+xml; charset=utf-8", puzzle_svg(drawn, title.c_str())};
    });
}

// Every question of the API: its method and path, whether it asks the
// engines (expensive: it runs up to its bound) or only reads the picture
// (cheap), and its answer. Both the dispatch and the 404 and 405 replies read
// this table.
struct Route {
    const char* method;
    const char* path;
    bool expensive;
    RouteAnswer answer;
};

constexpr Route ROUTES[] = {
    {"POST", "/api/check", false, check_route}, {"POST", "/api/unique", true, unique_route},
    {"POST", "/api/hints", true, hints_route},  {"POST", "/api/solve", true, solve_route},
    {"POST", "/api/grade", true, grade_route},  {"POST", "/api/generate", true, generate_route},
    {"POST", "/api/text", false, text_route},   {"POST", "/api/make", false, make_route},
    {"POST", "/api/svg", false, svg_route},     {"POST", "/api/step", true, step_route},
    {"POST", "/api/read", false, read_route},
};

const Route* find_route(const std::string& path) {
    for (const Route& route : ROUTES)
        if (path == route.path) return &route;
    return nullptr;
}

StudioReply ask_route(StudioState& state, const Route& route, const StudioRequest& request) {
    json body;
    StudioReply reply;
    std::string session;
    if (!parse_body(request, body, reply) || !read_session(body, session, reply)) return reply;
    return route.answer(state, body, Asker{session, request.gone});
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
    const Route* route = find_route(request.path);
    if (!route) return fault(404, "no such page or question: " + request.path);
    if (request.method != route->method)
        return fault(405, request.path + " is asked with " + route->method);
    return ask_route(state, *route, request);
}

bool studio_expensive(const StudioRequest& request) {
    const Route* route = find_route(request.path);
    return route && route->expensive;
}
