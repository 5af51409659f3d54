#pragma once
// The whole .param texts the tests compare written files with, one fixture
// file each under tests/data/param/, and a way to change one line of them.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/temp_dir.hpp"

namespace test_support {

// The geometry optimisation (geometry_440_spin_0.param) and the DOS run
// (dos_440_spin_0.param) of a structure with a cutoff of 440 eV and no spin.
inline std::string param_fixture(std::string_view name) {
    return read_file(std::filesystem::path(CASTEP_PREP_SOURCE_DIR) / "tests" / "data" / "param" / name);
}

// `text` with the line that starts with `keyword` and " :" replaced by
// `line`; the text is returned unchanged (and the comparison fails) when it
// has no such line.
inline std::string with_line(std::string text, std::string_view keyword, std::string_view line) {
    const std::string start = std::string(keyword) + " :";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (std::string_view(text).substr(at, end - at).starts_with(start)) {
            text.replace(at, end - at, line);
            break;
        }
        at = end + 1;
    }
    return text;
}

}  // namespace test_support
