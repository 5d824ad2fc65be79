// The studio's handler asked as the page asks it, without a socket: a state
// served on 127.0.0.1:8180, its requests posted as JSON, and the bytes of a
// file as the page sends them (base64).
#pragma once

#include "studio/studio.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

struct StudioClient {
    StudioState state;
    StudioClient() { state.address = StudioAddress{"127.0.0.1", 8180}; }

    StudioReply request(const std::string& method, const std::string& path,
                        const std::string& body = "", const std::string& host = "127.0.0.1:8180",
                        const std::string& type = "application/json") {
        return studio_handle(state, StudioRequest{method, path, host, "", type, body});
    }
    StudioReply post(const std::string& path, const nlohmann::json& body) {
        return request("POST", path, body.dump());
    }
    // The answer of a question that must come with the status expected.
    nlohmann::json ask(const std::string& path, const nlohmann::json& body,
                       int expected_status = 200) {
        StudioReply reply = post(path, body);
        EXPECT_EQ(reply.status, expected_status)
            << path << " " << body.dump() << ": " << reply.body;
        EXPECT_EQ(reply.content_type, "application/json");
        return nlohmann::json::parse(reply.body);
    }
};

inline std::string base64(const std::string& bytes) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t bits = 0;
        for (size_t k = 0; k < 3; k++)
            bits = bits << 8 | (i + k < bytes.size() ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        size_t kept = std::min<size_t>(4, (bytes.size() - i) * 4 / 3 + 1);
        for (size_t k = 0; k < 4; k++) out += k < kept ? digits[(bits >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}
