# spglib finds the space group of a crystal (cell/symmetry.cpp is the only file
# that includes it). This file finds its header and library and offers
# castep_prep_use_spglib(), which lets a target include and link it; it stops
# the configuration when either is missing. spglib is a C library, so one
# build of it serves GCC with libstdc++ and clang with libc++ alike.
find_path(CASTEP_PREP_SPGLIB_INCLUDE_DIR spglib.h)
find_library(CASTEP_PREP_SPGLIB_LIBRARY symspg)
foreach(found IN ITEMS CASTEP_PREP_SPGLIB_INCLUDE_DIR CASTEP_PREP_SPGLIB_LIBRARY)
  if(NOT ${found})
    message(FATAL_ERROR "spglib, the crystal symmetry library, was not found (${found}). "
                        "On Debian: apt-get install libsymspg-dev")
  endif()
endforeach()

function(castep_prep_use_spglib target)
  target_include_directories(${target} SYSTEM PRIVATE ${CASTEP_PREP_SPGLIB_INCLUDE_DIR})
  target_link_libraries(${target} PUBLIC ${CASTEP_PREP_SPGLIB_LIBRARY})
endfunction()
