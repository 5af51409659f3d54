# The tables of the band-structure paths live in one place, the tab-separated
# files of cell/band_path_data/. The configuration writes them, byte for byte,
# into a C++ source file of string constants (cell/band_path_data.cpp.in is its
# frame) that cell/band_path_tables.cpp reads; changing a table configures
# again. Sets CASTEP_PREP_BAND_PATH_DATA_SOURCE to the written file.
get_filename_component(CASTEP_PREP_BAND_PATH_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CASTEP_PREP_BAND_PATH_DATA_DIR ${CASTEP_PREP_BAND_PATH_ROOT}/cell/band_path_data)
foreach(table IN ITEMS points paths kparams spacegroups transformations)
  set(file ${CASTEP_PREP_BAND_PATH_DATA_DIR}/${table}.tsv)
  file(READ ${file} CASTEP_PREP_TABLE_${table})
  if(CASTEP_PREP_TABLE_${table} MATCHES "\\)tsv\"")
    message(FATAL_ERROR "${file} holds the text )tsv\" that ends the string it is written into")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endforeach()
set(CASTEP_PREP_BAND_PATH_DATA_SOURCE ${CMAKE_BINARY_DIR}/generated/cell/band_path_data.cpp)
configure_file(${CASTEP_PREP_BAND_PATH_ROOT}/cell/band_path_data.cpp.in ${CASTEP_PREP_BAND_PATH_DATA_SOURCE} @ONLY)
