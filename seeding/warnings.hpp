#pragma once
// The warning lines of a run: "warning: PLACE: TEXT", each ended by a line feed.

#include <string>
#include <string_view>
#include <vector>

namespace seeding {

// Appends "warning: PLACE: TEXT" and a line break.
void append_warning(std::string& out, std::string_view place, std::string_view text);

// Appends "warning: FILE: not carried over: A, B", unless `names` is empty.
void append_not_carried_over(std::string& out, std::string_view file_name, const std::vector<std::string>& names);

// Appends "warning: FILE: cutoff from the pseudopotential hints only; C19 for
// Si gives none", unless `without_hint` is empty.
void append_hints_only(std::string& out, std::string_view file_name, const std::vector<std::string>& without_hint);

// "warning: NAME: file name is not valid UTF-8; skipped", with every byte that
// is not part of a UTF-8 character written as \xHH.
[[nodiscard]] std::string skipped_name_warning(std::string_view name);

}  // namespace seeding
