/*
 * Tests support's SHA-256: one-call hashing of strings against known digests, the incremental
 * Sha256 fed in pieces of every size from 1 to 130 bytes, and whole-file hashing. sha256_hex
 * hashes a string at once; Sha256 takes update calls and then hex_digest; sha256_file_hex reads a
 * path and gives a result that converts to false on failure and carries os_error. The pieces test
 * checks that update calls split anywhere give the same digest as one call.
 */
#include "support/sha256.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/temp_dir.hpp"

namespace {

// Known answers: the FIPS 180-4 examples, the NIST short-message vectors and
// lengths around the 55/56/64-byte padding boundaries (from sha256sum).
TEST(Sha256, KnownAnswers) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The message gives the input's size, since the million-byte input would flood the log.
    for (const auto& c : cases) EXPECT_EQ(support::sha256_hex(c.input), c.digest) << c.input.size() << " bytes";
}

// Pieces of every size give the digest of the whole: the block buffer is
// filled across calls correctly.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    // The char conversion wraps, so the 300 bytes include values above 0x7F.
    for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7 + 3);
    const std::string whole = support::sha256_hex(text);
    // Pieces from 1 to 130 bytes reach past two 64-byte blocks, so piece edges fall at every
    // offset within a block.
    for (std::size_t piece = 1; piece <= 130; ++piece) {
        support::Sha256 hash;
        // substr shortens the last piece to what remains: with pieces of 7, the 43rd piece holds
        // only 6 bytes.
        for (std::size_t at = 0; at < text.size(); at += piece) hash.update(std::string_view(text).substr(at, piece));
        EXPECT_EQ(hash.hex_digest(), whole) << "pieces of " << piece;
    }
}

TEST(Sha256, FileDigestAndItsErrors) {
    const test_support::TempDir dir;
    // 200003 bytes is 3125 full 64-byte blocks plus 3, so the file's final block is partial.
    std::string content(200000, 'x');
    content += "end";
    dir.write("big", content);
    EXPECT_EQ(support::sha256_file_hex(dir / "big"), support::sha256_hex(content));
    dir.write("empty", "");
    // An empty file is no error and gives the empty string's digest.
    EXPECT_EQ(support::sha256_file_hex(dir / "empty"), support::sha256_hex(""));

    const auto missing = support::sha256_file_hex(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_error, ENOENT);
    std::filesystem::create_directory(dir / "folder");
    // A directory is refused, with no os_error value checked.
    EXPECT_FALSE(support::sha256_file_hex(dir / "folder"));
}

}  // namespace
