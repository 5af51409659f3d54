#include "support/fingerprint.hpp"

namespace support {

Fingerprint fingerprint_of(std::string_view bytes) {
    // FNV-1a over 64 bits, then a final mix of the bits and the length.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 33U;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33U;
    return hash ^ bytes.size();
}

std::string fingerprint_text(Fingerprint fingerprint) {
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string text(16, '0');
    for (std::size_t i = 16; i-- > 0; fingerprint >>= 4U) text[i] = HEX[fingerprint & 0xFU];
    return text;
}

}  // namespace support
