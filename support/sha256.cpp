/*
 * Computes SHA-256 incrementally. update buffers bytes until a 64-byte block is full and passes
 * each full block to compress, which mixes it into the eight state words. hex_digest adds the
 * padding and length, compresses the last one or two blocks and writes the state as hexadecimal.
 * Calls go as any number of updates, then one hex_digest; sha256_hex and sha256_file_hex drive one
 * object over a string or over a file read in 64 KiB pieces.
 */
#include "support/sha256.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>

#include "support/file_system.hpp"

namespace support {

namespace {

// Added one per round in compress, indexed by the round number.
constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U, 0xab1c5ed5U,
    0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU, 0x9bdc06a7U, 0xc19bf174U,
    0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU, 0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU,
    0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U, 0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U,
    0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU, 0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U,
    0xa2bfe8a1U, 0xa81a664bU, 0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U,
    0x19a4c116U, 0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U, 0xc67178f2U};

// The state the constructor starts from.
constexpr std::array<std::uint32_t, 8> initial_state = {0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
                                                        0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U};

}  // namespace

Sha256::Sha256() : state_(initial_state) {}

void Sha256::compress(const unsigned char* block) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Input bytes are read as big-endian 32-bit words, with the first byte the highest.
        w[i] = (std::uint32_t{block[4 * i]} << 24U) | (std::uint32_t{block[4 * i + 1]} << 16U) |
               (std::uint32_t{block[4 * i + 2]} << 8U) | std::uint32_t{block[4 * i + 3]};
    }
    // Extends the 16 input words to the 64 the rounds consume, each built from four earlier ones.
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3U);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10U);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                 round_constants[i] + w[i];
        const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    // The block's result is added to the state, not stored over it, so every block depends on all
    // before it.
    for (std::size_t i = 0; i < 8; ++i) state_[i] += add[i];
}

void Sha256::update(std::string_view bytes) {
    length_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // Bytes left from an earlier call are completed into one block first. If this call still
    // cannot fill it, all of its bytes stay waiting.
    if (filled_ > 0) {
        const std::size_t take = std::min(size, block_.size() - filled_);
        std::copy(data, data + take, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += take;
        data += take;
        size -= take;
        if (filled_ < block_.size()) return;
        compress(block_.data());
        filled_ = 0;
    }
    // Whole blocks are compressed straight from the caller's data without copying; only the tail
    // under 64 bytes is kept.
    for (; size >= block_.size(); data += block_.size(), size -= block_.size()) compress(data);
    std::copy(data, data + size, block_.begin());
    filled_ = size;
}

std::string Sha256::hex_digest() {
    const std::uint64_t bits = length_ * 8U;
    // The padding: one bit, zeros up to 56 bytes into a block, the length in bits.
    block_[filled_++] = 0x80U;
    // The length needs the last 8 bytes. With 56 bytes waiting, the marker makes 57, so this block
    // is zero-filled and compressed and the length goes into a further block; with 55 waiting, it
    // fits.
    if (filled_ > 56) {
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end(), 0);
        compress(block_.data());
        filled_ = 0;
    }
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.begin() + 56, 0);
    // The bit length is written most significant byte first.
    for (std::size_t i = 0; i < 8; ++i) block_[56 + i] = static_cast<unsigned char>(bits >> (56U - 8U * i));
    compress(block_.data());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const std::uint32_t word : state_) {
        // Eight digits per word, highest nibble first; the break at shift 0 keeps the unsigned
        // shift from wrapping.
        for (unsigned shift = 28;; shift -= 4) {
            out += digits[(word >> shift) & 0xFU];
            if (shift == 0) break;
        }
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.hex_digest();
}

std::expected<std::string, Error> sha256_file_hex(const std::filesystem::path& path) {
    auto opened = fs::open_for_reading(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    const int fd = *opened;
    Sha256 hash;
    char buffer[65536];
    for (;;) {
        auto n = fs::read_some(fd, buffer, sizeof buffer);
        // A failed read closes the descriptor before returning the error.
        if (!n) {
            ::close(fd);
            return std::unexpected(std::move(n.error()));
        }
        if (*n == 0) break;
        hash.update(std::string_view(buffer, *n));
    }
    ::close(fd);
    return hash.hex_digest();
}

}  // namespace support
