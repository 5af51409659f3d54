# Finds the headers of gemmi (CIF reading) and of the two libraries its headers
# include: PEGTL (tao/pegtl.hpp) and stb (stb/stb_sprintf.h). Sets
# CASTEP_PREP_GEMMI_INCLUDE_DIRS; stops the configuration when one is missing.
find_path(CASTEP_PREP_GEMMI_INCLUDE_DIR gemmi/cif.hpp)
find_path(CASTEP_PREP_PEGTL_INCLUDE_DIR tao/pegtl.hpp)
find_path(CASTEP_PREP_STB_INCLUDE_DIR stb/stb_sprintf.h)
foreach(found IN ITEMS CASTEP_PREP_GEMMI_INCLUDE_DIR CASTEP_PREP_PEGTL_INCLUDE_DIR CASTEP_PREP_STB_INCLUDE_DIR)
  if(NOT ${found})
    message(FATAL_ERROR "gemmi, the CIF library, or a header it needs was not found (${found}). "
                        "On Debian: apt-get install gemmi-dev tao-pegtl-dev libstb-dev")
  endif()
endforeach()
set(CASTEP_PREP_GEMMI_INCLUDE_DIRS ${CASTEP_PREP_GEMMI_INCLUDE_DIR} ${CASTEP_PREP_PEGTL_INCLUDE_DIR}
    ${CASTEP_PREP_STB_INCLUDE_DIR})
list(REMOVE_DUPLICATES CASTEP_PREP_GEMMI_INCLUDE_DIRS)

# The one source file that includes gemmi is built in gemmi's own language
# level, C++17 (clang cannot compile gemmi 0.5's headers as C++20 or later),
# and without -Wcpp: Debian's gemmi announces with #warning that it uses the
# system stb header, and no pragma silences #warning.
function(castep_prep_gemmi_file source)
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-std=c++17;-Wno-cpp")
endfunction()
