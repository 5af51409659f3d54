/*
 * Checks and scans UTF-8 text. It provides a whole-string validator and a stream validator that
 * keeps its state between pieces. Lookups of Unicode white space at a position or before an end
 * serve the trimming functions. A quoting for messages escapes control bytes and shortens long
 * text, and there are ASCII case helpers.
 */
#include "support/text.hpp"

#include <cstdint>
#include <cstring>

namespace support {

namespace {
inline unsigned char byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool continuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }
}  // namespace

// need_ counts continuation bytes still due, while lo_ and hi_ bound only the next one. A lead
// byte such as E0 or F4 narrows the range for its first continuation, and every later one is back
// to 80..BF. State survives between calls, so a character may be split across pieces; once
// invalid, every later call returns false.
bool Utf8Stream::feed(std::string_view bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!valid_) return false;
        // Between characters, runs of ASCII are passed eight bytes at a time.
        if (need_ == 0) {
            std::uint64_t eight = 0;
            while (n - i >= sizeof eight) {
                std::memcpy(&eight, bytes.data() + i, sizeof eight);
                if ((eight & 0x8080808080808080ULL) != 0) break;
                i += sizeof eight;
            }
            // If the skip reached the end, nothing remains. Otherwise i is at the first byte not
            // in an all-ASCII group of eight, and that byte is handled below.
            if (i == n) break;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (need_ > 0) {
            if (b < lo_ || b > hi_) {
                valid_ = false;
                return false;
            }
            --need_;
            lo_ = 0x80U;
            hi_ = 0xBFU;
            continue;
        }
        if (b < 0x80U) continue;
        if (b >= 0xC2U && b <= 0xDFU) {
            need_ = 1;
        } else if (b >= 0xE0U && b <= 0xEFU) {
            need_ = 2;
            if (b == 0xE0U) lo_ = 0xA0U;  // no overlong forms
            if (b == 0xEDU) hi_ = 0x9FU;  // no surrogates
        } else if (b >= 0xF0U && b <= 0xF4U) {
            need_ = 3;
            if (b == 0xF0U) lo_ = 0x90U;  // no overlong forms
            if (b == 0xF4U) hi_ = 0x8FU;  // nothing above U+10FFFF
        } else {
            // A stray continuation byte, C0, C1 or a byte above F4 cannot start a character; the
            // next iteration, or the return, reports it.
            valid_ = false;
        }
    }
    return valid_;
}

bool is_valid_utf8(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of any cell file, are checked eight bytes at a time.
        std::uint64_t eight = 0;
        while (n - i >= sizeof eight) {
            std::memcpy(&eight, s.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080ULL) != 0) break;
            i += sizeof eight;
        }
        if (i == n) break;
        const unsigned char b0 = byte(s, i);
        if (b0 < 0x80U) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // Lead bytes C0 and C1 are refused, which rules out overlong two-byte forms; the three-
        // and four-byte ones are caught by decoding the value below.
        if (b0 >= 0xC2U && b0 <= 0xDFU) {
            len = 2;
            cp = b0 & 0x1FU;
        } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
            len = 3;
            cp = b0 & 0x0FU;
        } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
            len = 4;
            cp = b0 & 0x07U;
        } else {
            return false;
        }
        // A sequence cut off by the end of the string is invalid.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char b = byte(s, i + k);
            if (!continuation(b)) return false;
            cp = (cp << 6U) | (b & 0x3FU);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, and is refused; ED A0 80 decodes to
        // 0xD800, a surrogate.
        if ((len == 3 && cp < 0x800U) || (len == 4 && (cp < 0x10000U || cp > 0x10FFFFU)) ||
            (cp >= 0xD800U && cp <= 0xDFFFU)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::size_t non_ascii_whitespace_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return 0;
    const std::size_t left = s.size() - pos;
    const unsigned char b0 = byte(s, pos);
    // C2 85 and C2 A0 are U+0085 and U+00A0, and any other byte after C2 yields 0. With fewer than
    // three bytes left, the three-byte spaces are ruled out.
    if (b0 == 0xC2U && left >= 2) {
        const unsigned char b1 = byte(s, pos + 1);
        return (b1 == 0x85U || b1 == 0xA0U) ? 2 : 0;
    }
    if (left < 3) return 0;
    const unsigned char b1 = byte(s, pos + 1);
    const unsigned char b2 = byte(s, pos + 2);
    if (b0 == 0xE1U) return (b1 == 0x9AU && b2 == 0x80U) ? 3 : 0;  // U+1680
    if (b0 == 0xE3U) return (b1 == 0x80U && b2 == 0x80U) ? 3 : 0;  // U+3000
    if (b0 == 0xE2U) {
        if (b1 == 0x80U) {
            // U+2000..U+200A, U+2028, U+2029, U+202F
            if ((b2 >= 0x80U && b2 <= 0x8AU) || b2 == 0xA8U || b2 == 0xA9U || b2 == 0xAFU) return 3;
            return 0;
        }
        if (b1 == 0x81U && b2 == 0x9FU) return 3;  // U+205F
    }
    return 0;
}

// Looks back from `end` for white space that ends there. That is one ASCII byte, or else a two- or
// three-byte sequence that whitespace_at recognises starting two or three bytes earlier.
std::size_t whitespace_before(std::string_view s, std::size_t end) {
    if (end == 0 || end > s.size()) return 0;
    const unsigned char last = byte(s, end - 1);
    if (last < 0x80U) return is_ascii_whitespace(static_cast<char>(last)) ? 1 : 0;
    if (end >= 2 && whitespace_at(s, end - 2) == 2) return 2;
    if (end >= 3 && whitespace_at(s, end - 3) == 3) return 3;
    return 0;
}

std::string_view trim_start(std::string_view s) {
    std::size_t pos = 0;
    while (std::size_t w = whitespace_at(s, pos)) pos += w;
    return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (std::size_t w = whitespace_before(s, end)) end -= w;
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Where the character after the first `quoted_characters` starts.
    std::size_t cut = 0;
    // Counts character starts and skips continuation bytes, so the cut never splits a character.
    // For example, with a limit of 3, "abcdef" stops at index 3 and "abc..." is written.
    for (std::size_t characters = 0; cut < text.size(); ++cut) {
        if (!continuation(byte(text, cut)) && characters++ == quoted_characters) break;
    }
    out += '"';
    for (const char c : text.substr(0, cut)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default: {
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20U || u == 0x7FU) {
                    out += "\\u{";
                    if (u >= 0x10U) out += HEX[u >> 4U];
                    out += HEX[u & 0xFU];
                    out += '}';
                } else {
                    out += c;
                }
            }
        }
    }
    // Marks, inside the closing quote, that characters were cut.
    if (cut < text.size()) out += "...";
    out += '"';
}

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
    }
    return true;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    // Equal sizes turn the prefix check into a whole comparison.
    return a.size() == b.size() && starts_with_ascii_ci(a, b);
}

}  // namespace support
