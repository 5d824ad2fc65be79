// Any name against any pattern, with the dot rule on and off: the matcher
// agrees with the plain reference matcher of reference_match.h, and the other
// text routines keep to what they promise.
#include "expand/expand.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/reference_match.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

// Short enough, and few enough stars, for the reference matcher's exponential
// walk: it tries every length of every star.
constexpr size_t MAX_TEXT = 24;
constexpr long MAX_STARS = 5;

static void check_text_routines(const std::string& text, const std::string& pattern, int matched) {
    const char* s = text.c_str();
    char* separator = last_separator(s);
    FUZZ_CHECK(!separator || (separator >= s && separator < s + text.size()));
    FUZZ_CHECK(!separator || *separator == '/' || *separator == '\\' || *separator == ':');
    std::string lowered = text;
    FUZZ_CHECK(sjis_lower(lowered.data()) == lowered.data());
    FUZZ_CHECK(lowered.size() == text.size());
    // Lower-casing changes only what the matcher folds anyway.
    FUZZ_CHECK(match_pattern(lowered.c_str(), pattern.c_str()) == matched);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    bool dot_rule = input.ConsumeBool();
    std::string name = input.ConsumeRandomLengthString(MAX_TEXT);
    std::string pattern = input.ConsumeRandomLengthString(MAX_TEXT);
    name.resize(std::strlen(name.c_str()));
    pattern.resize(std::strlen(pattern.c_str()));
    if (std::count(pattern.begin(), pattern.end(), '*') > MAX_STARS) return -1;
    if (dot_rule)
        expand_settings |= EXP_DOT_RULES;
    else
        expand_settings &= ~EXP_DOT_RULES;
    int matched = match_pattern(name.c_str(), pattern.c_str());
    FUZZ_CHECK(matched == 0 || matched == 1);
    FUZZ_CHECK((matched == 1) == reference_match(name.c_str(), pattern.c_str(), dot_rule));
    check_text_routines(name, pattern, matched);
    return 0;
}
