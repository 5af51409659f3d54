#pragma once
// Turns the POSIX layer's IoError into the program's one error.

#include <string>

#include "support/error.hpp"
#include "support/io_error.hpp"

namespace seeding {

[[nodiscard]] inline support::Error from_io(const support::IoError& error, std::string what = {}) {
    if (error.code() != 0) return support::Error::from_os(error.code(), std::move(what));
    support::Error out;
    out.what = what.empty() ? error.message() : what + ": " + error.message();
    return out;
}

}  // namespace seeding
