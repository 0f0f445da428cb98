#pragma once

// Shared by the map and provider dump tools (whose output the map writer's checks compare):
// a UTF-16 text as a JSON string literal.

#include "Platform/Strings/TextConv.h"

#include <cstdio>
#include <string>

namespace dumptool {

// A null text gives "".
inline std::string Json(const char16_t* text)
{
    std::string utf8;
    if (text) {
        size_t units = std::char_traits<char16_t>::length(text);
        utf8.assign(units * 4 + 1, '\0');
        int32_t n = zp::Utf16ToUtf8(text, static_cast<int32_t>(units), &utf8[0],
                                    static_cast<int32_t>(utf8.size()), false);
        utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
        while (!utf8.empty() && utf8.back() == '\0')
            utf8.pop_back();
    }
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace dumptool
