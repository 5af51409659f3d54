# Finds the header of toml++, which reads castep-prep.toml, and sets
# CASTEP_PREP_TOML_INCLUDE_DIR; stops the configuration when it is missing.
# toml++ is used header-only (seeding/settings.cpp says how), so the program
# needs no toml++ library when it runs.
find_path(CASTEP_PREP_TOML_INCLUDE_DIR toml++/toml.h)
if(NOT CASTEP_PREP_TOML_INCLUDE_DIR)
  message(FATAL_ERROR "toml++, the TOML library, was not found (toml++/toml.h). "
                      "On Debian: apt-get install libtomlplusplus-dev")
endif()
