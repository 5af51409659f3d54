#pragma once
// How much of an input file the run reads.

#include <cstdint>

namespace seeding {

// The largest structure file read: far above any real structure (a cell file
// of a million atoms is about 60 MiB), low enough that holding it cannot
// exhaust a machine. A larger file is refused before it is read.
inline constexpr std::uint64_t max_structure_file_size = 256ULL * 1024 * 1024;

}  // namespace seeding
