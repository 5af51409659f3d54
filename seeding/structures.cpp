/*
 * Reads one structure file of the working folder with the reader its name's format selects, then
 * fingerprints the bytes read, adding their SHA-256 when asked. A name that matches no format is
 * refused before anything is read, and the message lists the formats.
 */
#include "seeding/structures.hpp"

#include "cell/reader/formats.hpp"
#include "seeding/input_limits.hpp"
#include "support/file_system.hpp"
#include "support/sha256.hpp"

namespace seeding {

namespace {

// "CASTEP cell (.cell), CIF (.cif), ...", for the refusal of another name.
std::string formats_text() {
    std::string out;
    for (const cell::StructureFormat& format : cell::structure_formats()) {
        if (!out.empty()) out += ", ";
        out += format.name;
        out += " (";
        // The suffixes are joined by ", " inside the parentheses, and the formats are joined the
        // same way.
        for (std::size_t i = 0; i < format.suffixes.size(); ++i) {
            if (i > 0) out += ", ";
            out += format.suffixes[i];
        }
        out += ')';
    }
    return out;
}

}  // namespace

std::expected<StructureFile, support::Error> read_structure(const std::filesystem::path& root,
                                                            const std::string& file_name,
                                                            support::fs::ListedKind listed, FileDigest digest) {
    const cell::StructureFormat* format = cell::format_of(file_name);
    if (format == nullptr) {
        support::Error error;
        error.what = "not a structure file: the formats read are " + formats_text();
        return std::unexpected(std::move(error).in_file(file_name));
    }
    auto text = support::fs::read_to_string(root / file_name, max_structure_file_size, listed);
    if (!text) {
        auto error = std::move(text.error());
        // The file system's own message, when there is one, follows "cannot read: ".
        error.what = error.what.empty() ? "cannot read" : "cannot read: " + error.what;
        return std::unexpected(std::move(error).in_file(file_name));
    }
    auto read = format->read(*text, file_name);
    if (!read) return std::unexpected(std::move(read.error()).in_file(file_name));
    // The fingerprint and digest are taken from the same text that was parsed, so they describe
    // exactly the bytes the structure came from.
    return StructureFile{std::move(*read), support::fingerprint_of(*text),
                         digest == FileDigest::WithSha256 ? support::sha256_hex(*text) : std::string()};
}

}  // namespace seeding
