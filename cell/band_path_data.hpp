#pragma once
// The band-structure path tables of cell/band_path_data/ (README.md there
// describes them), as the texts of the files themselves: tab-separated, one
// header line. The configuration writes them into the program; reading them
// is cell/band_path_tables.hpp's work.

#include <string_view>

namespace cell::band_path_data {

extern const std::string_view points_tsv;
extern const std::string_view paths_tsv;
extern const std::string_view kparams_tsv;
extern const std::string_view spacegroups_tsv;
extern const std::string_view transformations_tsv;

}  // namespace cell::band_path_data
