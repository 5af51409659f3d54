#pragma once
// SHA-256 (FIPS 180-4), for the fingerprints the job manifest records of the
// structure files and of the settings file. Data may arrive in pieces of any
// size; memory stays fixed whatever the length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace support {

class Sha256 {
public:
    Sha256();
    // Adds the next bytes.
    void update(std::string_view bytes);
    // The digest of everything added, as 64 lower-case hexadecimal digits.
    // The object is spent afterwards: start a new one for another digest.
    [[nodiscard]] std::string hex_digest();

private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> block_{};
    std::size_t filled_ = 0;      // bytes waiting in block_
    std::uint64_t length_ = 0;    // bytes added in all
};

// The digest of `bytes`, as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

// The digest of the file's content, read in fixed-size pieces. Errors are the
// system's (the caller names the file); only a regular file is read.
[[nodiscard]] std::expected<std::string, Error> sha256_file_hex(const std::filesystem::path& path);

}  // namespace support
