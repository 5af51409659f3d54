#pragma once
// A fingerprint of some bytes, to tell two texts apart without keeping them:
// equal bytes give equal fingerprints, and different bytes differ but by an
// astronomically rare accident (64 bits). It guards against changes made by
// accident, an editor or a sync tool, not against someone who crafts a
// collision.

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

using Fingerprint = std::uint64_t;

[[nodiscard]] Fingerprint fingerprint_of(std::string_view bytes);

// Sixteen lower-case hexadecimal digits.
[[nodiscard]] std::string fingerprint_text(Fingerprint fingerprint);

}  // namespace support
