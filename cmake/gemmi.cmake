# gemmi reads CIF files. It is header-only and its headers include two more
# header libraries: PEGTL (tao/pegtl.hpp) and stb (stb/stb_sprintf.h). This file
# finds the three and offers castep_prep_add_gemmi_library(), which builds the
# files of the CIF reader that include gemmi as a library of their own; it stops
# the configuration when a header is missing.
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

get_filename_component(CASTEP_PREP_GEMMI_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# The only files that include gemmi. They use nothing else of the program, so
# the library stands alone; cell/reader/cif_gemmi.hpp is its whole interface.
set(CASTEP_PREP_GEMMI_SOURCES
  ${CASTEP_PREP_GEMMI_ROOT}/cell/reader/cif_gemmi.cpp
  ${CASTEP_PREP_GEMMI_ROOT}/cell/reader/cif_gemmi_sites.cpp
  ${CASTEP_PREP_GEMMI_ROOT}/cell/reader/cif_gemmi_symmetry.cpp)

# A static library NAME of those files, in gemmi's own language level, C++17:
# clang cannot compile gemmi 0.5's headers as C++20 or later. The rest of the
# program stays C++23; cif_gemmi.hpp says why what crosses between the two is
# safe. gemmi's headers are SYSTEM headers, so their warnings stay out of
# -Werror, and -Wcpp is off: Debian's gemmi announces with #warning that it uses
# the system stb header, and no pragma silences #warning.
function(castep_prep_add_gemmi_library name)
  add_library(${name} STATIC ${CASTEP_PREP_GEMMI_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_compile_features(${name} PRIVATE cxx_std_17)
  target_include_directories(${name} PRIVATE ${CASTEP_PREP_GEMMI_ROOT})
  target_include_directories(${name} SYSTEM PRIVATE ${CASTEP_PREP_GEMMI_INCLUDE_DIRS})
  target_compile_options(${name} PRIVATE -Wno-cpp)
endfunction()
