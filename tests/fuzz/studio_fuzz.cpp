// Any request to the studio's handler: the first byte picks the method and
// the path (a question, a page file or anything else), the next the Host and
// the type, the rest is the body. Whatever it holds, the handler answers at
// once (every question bounded to a few milliseconds) with a status of 200 or
// 4xx; a question's answer and every fault are JSON objects, with an answer
// word or an error message.
#include "studio/studio.h"

#include "tests/fuzz/fuzz_support.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

const char* const PATHS[] = {"/api/check", "/api/unique",   "/api/hints",
                             "/api/solve", "/api/generate", "/",
                             "/studio.js", "/api/",         "/../etc/passwd"};
const char* const ANSWERS[] = {"read", "one", "several", "none", "open", "stopped", "path", "done"};

StudioState& fuzz_state() {
    static StudioState state;
    state.address = StudioAddress{"127.0.0.1", 8180};
    const QuestionBound quick{2000, 20};
    state.bounds = StudioBounds{quick, quick, quick, quick, quick, quick};
    return state;
}

void check_reply(const StudioRequest& request, const StudioReply& reply) {
    FUZZ_CHECK(reply.status == 200 || (reply.status >= 400 && reply.status < 500));
    if (reply.content_type != "application/json") {
        FUZZ_CHECK(reply.status == 200 && request.method == "GET");
        return;
    }
    nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    FUZZ_CHECK(body.is_object());
    if (reply.status != 200) {
        FUZZ_CHECK(body["error"].is_string() && !body["error"].get<std::string>().empty());
        return;
    }
    FUZZ_CHECK(body["answer"].is_string());
    bool known = false;
    for (const char* word : ANSWERS) known = known || body["answer"] == word;
    FUZZ_CHECK(known);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static StudioState& state = fuzz_state();
    StudioRequest request;
    request.method = data[0] & 0x80 ? "GET" : "POST";
    request.path = PATHS[(data[0] & 0x7F) % std::size(PATHS)];
    request.host = data[1] & 1 ? "attacker.example:8180" : "127.0.0.1:8180";
    request.content_type = data[1] & 2 ? "text/plain" : "application/json";
    request.origin = data[1] & 4 ? "http://attacker.example" : "";
    request.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    check_reply(request, studio_handle(state, request));
    return 0;
}
