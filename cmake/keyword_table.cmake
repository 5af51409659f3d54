# The keyword table the program holds (param/keyword_table.cpp) is generated
# at build time from the tables of param/keywords/ by keyword_rows.cmake, so
# the tables are its one source and building needs nothing but CMake.
set(CASTEP_PREP_KEYWORD_ROWS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/keyword_rows.cmake)
get_filename_component(CASTEP_PREP_KEYWORD_DIR ${CMAKE_CURRENT_LIST_DIR}/../param/keywords ABSOLUTE)

# Gives `target` the generated rows, param/keyword_rows.inc on its include path.
function(castep_prep_add_keyword_rows target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/param)
  set(out ${out_dir}/keyword_rows.inc)
  set(tables ${CASTEP_PREP_KEYWORD_DIR}/param_keywords.tsv ${CASTEP_PREP_KEYWORD_DIR}/cell_keywords.tsv
             ${CASTEP_PREP_KEYWORD_DIR}/units.tsv)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -DKEYWORD_DIR=${CASTEP_PREP_KEYWORD_DIR} -DOUTPUT=${out}
            -P ${CASTEP_PREP_KEYWORD_ROWS_SCRIPT}
    DEPENDS ${tables} ${CASTEP_PREP_KEYWORD_ROWS_SCRIPT}
    COMMENT "Generating the keyword table from param/keywords/*.tsv"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/${target})
endfunction()
