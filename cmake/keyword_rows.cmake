# Turns the keyword and unit tables of param/keywords/ into the C++ rows that
# param/keyword_table.cpp includes, so that the program holds every CASTEP
# keyword without anyone copying the tables by hand. Run at build time:
#
#   cmake -DKEYWORD_DIR=<param/keywords> -DOUTPUT=<file> -P keyword_rows.cmake
#
# Each table is tab-separated with a header row; columns are found by their
# header name, so their order may change. A value outside a column's
# vocabulary stops the build, naming the file, the row and the value.

cmake_minimum_required(VERSION 3.25)

foreach(required KEYWORD_DIR OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "keyword_rows.cmake: ${required} is not set")
  endif()
endforeach()

# The rows of a table as a list of lines (header first), with the table's own
# ; [ and ] (which CMake lists treat specially) replaced by stand-ins; the
# columns read here never hold them.
function(read_rows path out)
  file(READ "${path}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" rows "${text}")
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The index of each named column of the header, as <prefix>_<name>.
function(column_indices header prefix path)
  string(REPLACE "\t" ";" names "${header}")
  foreach(name IN LISTS ARGN)
    list(FIND names "${name}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "${path}: no column \"${name}\"")
    endif()
    set(${prefix}_${name} ${index} PARENT_SCOPE)
  endforeach()
endfunction()

# A C++ string literal of the text.
function(literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(type_String string)
set(type_Integer integer)
set(type_RealNumber real)
set(type_Logical logical)
set(type_Physical physical)
set(type_IntegerVector integer_vector)
set(type_RealVector real_vector)
set(type_Block block)
set(type_Defined defined)
set(types String Integer RealNumber Logical Physical IntegerVector RealVector Block Defined)

set(lists "")
set(rows "")

# Appends the rows of one keyword table; `file` is Param or Cell.
macro(add_keyword_table path file)
  read_rows("${path}" table)
  list(POP_FRONT table header)
  column_indices("${header}" col "${path}" keyword type dimension allowed aliases section obsolete)
  set(number 0)
  foreach(row IN LISTS table)
    math(EXPR number "${number} + 1")
    string(REPLACE "\t" ";" cells "${row}")
    foreach(column keyword type dimension allowed aliases section obsolete)
      list(GET cells ${col_${column}} ${column})
    endforeach()
    if(NOT keyword MATCHES "^[A-Z0-9_]+$")
      message(FATAL_ERROR "${path}: row ${number}: keyword \"${keyword}\" is not an upper-case name")
    endif()
    set(type_enum "")
    foreach(candidate IN LISTS types)
      if(type STREQUAL type_${candidate})
        set(type_enum ${candidate})
      endif()
    endforeach()
    if(type_enum STREQUAL "")
      message(FATAL_ERROR "${path}: row ${number} (${keyword}): unknown type \"${type}\"")
    endif()
    if(obsolete STREQUAL "")
      set(status Current)
    elseif(obsolete STREQUAL "yes")
      set(status Obsolete)
    elseif(obsolete STREQUAL "legacy")
      set(status Legacy)
    else()
      message(FATAL_ERROR "${path}: row ${number} (${keyword}): unknown obsolete mark \"${obsolete}\"")
    endif()
    # The allowed values and the aliases, each an array of its own.
    foreach(column allowed aliases)
      set(${column}_span "{}")
      if(NOT ${column} STREQUAL "")
        string(REPLACE "," ";" items "${${column}}")
        set(array "")
        foreach(item IN LISTS items)
          literal("${item}" quoted)
          string(APPEND array "${quoted}, ")
        endforeach()
        string(REGEX REPLACE ", $" "" array "${array}")
        set(name "${column}_${file}_${number}")
        string(APPEND lists "constexpr std::string_view ${name}[] = {${array}};\n")
        set(${column}_span "${name}")
      endif()
    endforeach()
    literal("${keyword}" keyword_text)
    literal("${dimension}" dimension_text)
    literal("${section}" section_text)
    string(APPEND rows "    {${keyword_text}, KeywordType::${type_enum}, ${dimension_text}, ${allowed_span}, "
                       "${aliases_span}, ${section_text}, KeywordStatus::${status}, KeywordFile::${file}},\n")
  endforeach()
endmacro()

add_keyword_table("${KEYWORD_DIR}/param_keywords.tsv" Param)
add_keyword_table("${KEYWORD_DIR}/cell_keywords.tsv" Cell)

read_rows("${KEYWORD_DIR}/units.tsv" units)
list(POP_FRONT units header)
column_indices("${header}" unit_col "${KEYWORD_DIR}/units.tsv" dimension unit factor default_unit)
set(unit_rows "")
set(number 0)
foreach(row IN LISTS units)
  math(EXPR number "${number} + 1")
  string(REPLACE "\t" ";" cells "${row}")
  foreach(column dimension unit factor default_unit)
    list(GET cells ${unit_col_${column}} ${column})
  endforeach()
  if(factor STREQUAL "")
    set(factor_text "std::nullopt")
  elseif(factor MATCHES "^[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?$")
    set(factor_text "${factor}")
    if(NOT factor MATCHES "[.e]")
      string(APPEND factor_text ".0")
    endif()
  else()
    message(FATAL_ERROR "${KEYWORD_DIR}/units.tsv: row ${number} (${unit}): factor \"${factor}\" is not a number")
  endif()
  literal("${dimension}" dimension_text)
  literal("${unit}" unit_text)
  literal("${default_unit}" default_text)
  string(APPEND unit_rows "    {${dimension_text}, ${unit_text}, ${factor_text}, ${default_text}},\n")
endforeach()

set(content "// Generated at build time by cmake/keyword_rows.cmake from param/keywords/*.tsv.
// Edit the tables, not this file.

${lists}
constexpr KeywordRow generated_keyword_rows[] = {
${rows}};

constexpr UnitRow generated_unit_rows[] = {
${unit_rows}};
")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
