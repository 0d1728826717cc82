// Test helper: turns value text into component values through the real tokenizer and parser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "css/cv.h"
#include "css/tok.h"

namespace testing_css {

// The whole text as a list (kind 48) of component values, whitespace kept.
inline Cv* value_list(const std::string& text) {
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < text.size();) {  // UTF-8 to code points; the texts are well formed
        uint8_t b = uint8_t(text[i]);
        uint32_t cp = b, extra = 0;
        if (b >= 0xF0) cp = b & 0x07, extra = 3;
        else if (b >= 0xE0) cp = b & 0x0F, extra = 2;
        else if (b >= 0xC0) cp = b & 0x1F, extra = 1;
        i++;
        for (uint32_t k = 0; k < extra && i < text.size(); k++, i++) cp = cp << 6 | (uint8_t(text[i]) & 0x3F);
        cps.push_back(cp);
    }
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps.data(), cps.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    return r.status == 0 ? r.value : nullptr;
}

// The first item of the text that is not whitespace: the single component value of a reader.
inline Cv* value_one(const std::string& text) {
    Cv* list = value_list(text);
    uint64_t n = cv::cv_kids_count(list);
    for (uint64_t i = 0; i < n; i++) {
        Cv* k = cv::cv_kid(list, i);
        if (k->kind != tok::WHITESPACE) return k;
    }
    return nullptr;
}

}  // namespace testing_css
