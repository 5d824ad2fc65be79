// The reading of a request's head (request line and header fields) and the
// writing of a reply. A head is refused as soon as what has come shows a
// fault: a request line that is none, at its first line; anything else once
// the blank line that ends the head has come.
#include "http/http.h"

#include <algorithm>
#include <cstring>

namespace {

// The ranges are spelled out, so the result does not hang on the locale, and bytes above 0x7f
// match none of them.
bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Empty text is no token, which is what refuses a header line that begins with its colon.
bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// Only ASCII letters change; other bytes pass through as they are. Field names are stored in this
// form, so later comparisons can be exact.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool lowercase_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

// Returns a narrower view of the same characters, good only as long as they are; text of blanks
// alone becomes empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The methods a request may name; any other is answered 501.
bool is_known_method(std::string_view method) {
    static const char* const KNOWN[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
    return std::any_of(std::begin(KNOWN), std::end(KNOWN),
                       [&](const char* known) { return method == known; });
}

// Builds a whole new result, so assigning it drops whatever was read before, such as
// expects_continue. keep_alive is false because where the next request would begin is not known.
HeadResult fault(int status, std::string message) {
    HeadResult result;
    result.state = HeadState::fault;
    result.status = status;
    result.message = std::move(message);
    result.keep_alive = false;
    return result;
}

// The lines of a head end in CRLF or in a bare LF.
std::string_view without_cr(std::string_view line) {
    // Takes off one CR at most; another left at the end of a field's value is then refused as a
    // control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// "METHOD /target HTTP/1.1": a fault, or the request's first three fields.
bool read_request_line(std::string_view line, HttpRequest& request, HeadResult& result) {
    // With no space at all, first is npos and first + 1 wraps to 0, so the second search also
    // finds nothing and the test below catches both.
    size_t first = line.find(' '), second = line.find(' ', first + 1);
    // Exactly two spaces are allowed: "GET /a b HTTP/1.1" has a third and is answered 400.
    if (first == std::string_view::npos || second == std::string_view::npos ||
        line.find(' ', second + 1) != std::string_view::npos) {
        result = fault(400, "the request line is not METHOD /path HTTP/1.1");
        return false;
    }
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    std::string_view version = line.substr(second + 1);
    bool target_ok = !target.empty() && target.front() == '/' &&
                     std::all_of(target.begin(), target.end(), [](char c) {
                         return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
                     });
    if (!is_token(method) || !target_ok || version.substr(0, 5) != "HTTP/") {
        result = fault(400, "the request line is not METHOD /path HTTP/1.1");
        return false;
    }
    // The prefix was tested above, so "HTTP/2.0" gets 505 here while a last word such as "FOO" has
    // already got 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        result = fault(505, "only HTTP/1.1 and HTTP/1.0 are spoken");
        return false;
    }
    // The comparison is case-sensitive: "get" is a well-formed token but is answered 501.
    if (!is_known_method(method)) {
        result = fault(501, "the method " + std::string(method) + " is not served");
        return false;
    }
    // The fields are copied out of the views, because the server erases these bytes from its
    // buffer once it takes the request.
    request.method = method;
    // "/a?b=1" gives "/a"; without a question mark find returns npos and the whole target is kept.
    // Percent escapes stay undecoded.
    request.path = target.substr(0, target.find('?'));
    request.version = version;
    return true;
}

// "Name: value", without folding and with no blank before the colon.
bool read_field(std::string_view line, HttpRequest& request, HeadResult& result) {
    // The first colon divides the line, so "Host: a:8080" keeps "a:8080" as its value.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
        result = fault(400, "a header line is not Name: value");
        return false;
    }
    std::string_view value = trim(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](char c) {
            return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f;
        })) {
        result = fault(400, "a header value holds a control character");
        return false;
    }
    // A repeated field is added again, not merged; the framing checks depend on seeing each copy.
    request.headers.emplace_back(lower(line.substr(0, colon)), value);
    return true;
}

// The body's length from every Content-Length field: each one (or each item
// of a list) a number, all the same.
bool read_content_length(const HttpRequest& request, const HttpLimits& limits, HeadResult& result) {
    // Tells a missing field from a length of 0: a POST with "Content-Length: 0" passes, one
    // without the field gets 411.
    bool seen = false;
    size_t length = 0;
    for (const auto& [name, value] : request.headers) {
        if (name != "content-length") continue;
        std::string_view rest = value;
        while (true) {
            // An empty item is a fault, so "5,5" is read as 5 but "5," is refused on its second
            // turn.
            std::string_view item = trim(rest.substr(0, rest.find(',')));
            if (item.empty() || !std::all_of(item.begin(), item.end(),
                                             [](char c) { return c >= '0' && c <= '9'; })) {
                result = fault(400, "Content-Length is not a number of bytes");
                return false;
            }
            // Leading zeros go before the digits are counted: "007" becomes "7". For "000" the
            // search gives npos, and the bound size - 1 leaves one "0" for stoull.
            item.remove_prefix(std::min(item.find_first_not_of('0'), item.size() - 1));
            // Up to 18 digits always fit in stoull, which would throw on overflow. Anything longer
            // stands as SIZE_MAX and falls to the size limit below.
            size_t n = item.size() > 18 ? SIZE_MAX : std::stoull(std::string(item));
            if (seen && n != length) {
                result = fault(400, "the Content-Length fields differ");
                return false;
            }
            seen = true, length = n;
            if (rest.find(',') == std::string_view::npos) break;
            rest = rest.substr(rest.find(',') + 1);
        }
    }
    if (length > limits.max_body) {
        result =
            fault(413, "the body is larger than " + std::to_string(limits.max_body) + " bytes");
        return false;
    }
    bool needs_body =
        request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (!seen && needs_body) {
        result = fault(411, "a body is sent with Content-Length");
        return false;
    }
    result.content_length = length;
    return true;
}

// What the fields say of the framing and of the connection.
bool read_framing(const HttpRequest& request, const HttpLimits& limits, HeadResult& result) {
    int hosts = 0;
    // HTTP/1.0 starts out closing and HTTP/1.1 starts out staying open; the Connection fields then
    // adjust this.
    bool close = request.version == "HTTP/1.0", keep = false;
    for (const auto& [name, value] : request.headers) {
        if (name == "host") hosts++;
        // Refused rather than passed over: with the body's end unknown, its bytes would be read as
        // the next request.
        if (name == "transfer-encoding") {
            result = fault(501, "Transfer-Encoding is not read; send the body with Content-Length");
            return false;
        }
        if (name == "connection") {
            // Searched as part of the value, so a list such as "keep-alive, Upgrade" is understood
            // too.
            close = close || lower(value).find("close") != std::string::npos;
            keep = keep || lower(value).find("keep-alive") != std::string::npos;
        }
        if (name == "expect" && lowercase_equal(value, "100-continue"))
            result.expects_continue = true;
    }
    if (hosts > 1) {
        result = fault(400, "more than one Host header");
        return false;
    }
    if (hosts == 0 && request.version == "HTTP/1.1") {
        result = fault(400, "no Host header");
        return false;
    }
    // For HTTP/1.0 close is already true, so only keep-alive holds the connection; for HTTP/1.1 a
    // close wins over a keep-alive.
    result.keep_alive = !close || (request.version == "HTTP/1.0" && keep);
    return read_content_length(request, limits, result);
}

} // namespace

// The name is compared exactly with the stored lower-case names, so "Host" finds nothing. A
// missing field and an empty one look the same to the caller.
std::string http_header(const HttpRequest& request, std::string_view name) {
    for (const auto& [field, value] : request.headers)
        if (field == name) return value;
    return "";
}

// Keeps nothing between calls: the server calls it again with all the bytes so far, and each call
// parses from the start. Clearing the request keeps fields of an earlier, incomplete try from
// being added twice.
HeadResult http_read_head(std::string_view bytes, const HttpLimits& limits, HttpRequest& request) {
    request = HttpRequest{};
    HeadResult result;
    size_t start = 0, line_end;
    // Blank lines before a request (after a body, from some clients) are none.
    while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) start++;
    bool first = true;
    while ((line_end = bytes.find('\n', start)) != std::string_view::npos) {
        std::string_view line = without_cr(bytes.substr(start, line_end - start));
        start = line_end + 1;
        // The line ends past the limit, so bytes.size() is past it too and the test after the loop
        // answers 431.
        if (start > limits.max_head) break;
        if (first) {
            if (!read_request_line(line, request, result)) return result;
            first = false;
        } else if (line.empty()) {
            // These checks wait for the blank line because they need every field; a bad request
            // line or field line is refused as soon as that line has ended.
            if (!read_framing(request, limits, result)) return result;
            result.state = HeadState::complete;
            // Counted from the start of bytes, skipped blank lines included: CRLF, "GET /
            // HTTP/1.1", "Host: a" and the blank line, each ended by CRLF, make 2 + 16 + 9 + 2 =
            // 29, where the body begins.
            result.head_size = start;
            return result;
        } else if (line.front() == ' ' || line.front() == '\t') {
            return fault(400, "folded header lines are not read");
        } else if (!read_field(line, request, result)) {
            return result;
        }
    }
    // Reached only without a complete head within the limit, so a small head followed by a large
    // body does not land here.
    if (bytes.size() > limits.max_head)
        return fault(431, "the request's head is larger than " + std::to_string(limits.max_head) +
                              " bytes");
    return result;
}

const char* http_reason(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // A status not listed takes its class's general phrase: 409 gives "Bad Request", 502 gives
        // "Internal Server Error".
        return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

std::string http_reply_bytes(const HttpReply& reply, const std::vector<std::string>& headers,
                             bool close, bool head_only) {
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + http_reason(reply.status) + "\r\n";
    // Each header goes in as given, so it must be one whole "Name: value" without a line end.
    for (const std::string& header : headers) out += header + "\r\n";
    if (!reply.content_type.empty()) out += "Content-Type: " + reply.content_type + "\r\n";
    // The body's size is stated for HEAD as well, although the body itself is then left out.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    // This only tells the client; closing the socket is left to the caller, which the server does
    // through close_after.
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head_only) out += reply.body;
    return out;
}
