# The program's sources, listed by hand so that a stray file in a source folder
# is never built by accident and a missing one fails the configuration.
# app/main.cpp is the program entry and is not part of the library; the files
# of the CIF reader that include gemmi are a library of their own
# (cmake/gemmi.cmake). One more source is written by the configuration: the
# band-structure path tables (cmake/band_path_data.cmake).
set(CASTEP_PREP_SOURCES
  support/error.cpp
  support/file_state.cpp
  support/file_system.cpp
  support/fingerprint.cpp
  support/near_miss.cpp
  support/number_read.cpp
  support/number_text.cpp
  support/reverse_lines.cpp
  support/sha256.cpp
  support/shell_text.cpp
  support/text.cpp
  support/tokenizer.cpp
  support/units.cpp
  periodic_table/element.cpp
  cell/band_path.cpp
  cell/band_path_tables.cpp
  cell/close_atoms.cpp
  cell/close_atoms_bins.cpp
  cell/structure_checks.cpp
  cell/model.cpp
  cell/symmetry.cpp
  cell/writer.cpp
  cell/reader/cell_reader.cpp
  cell/reader/cell_rows.cpp
  cell/reader/cif_reader.cpp
  cell/reader/formats.cpp
  cell/reader/poscar_reader.cpp
  cell/reader/res_reader.cpp
  cell/reader/res_shelx.cpp
  cell/reader/word_values.cpp
  param/keyword_check.cpp
  param/keyword_table.cpp
  param/keyword_values.cpp
  param/set_keyword.cpp
  param/settings_keywords.cpp
  param/templates.cpp
  param/writer.cpp
  seeding/check_helpers.cpp
  seeding/checks.cpp
  seeding/cutoffs.cpp
  seeding/discovery.cpp
  seeding/energy_cutoff.cpp
  seeding/run_script.cpp
  seeding/run_settings.cpp
  seeding/run_state.cpp
  seeding/seed_content.cpp
  seeding/seed_record.cpp
  seeding/seed_slots.cpp
  seeding/seed_writer.cpp
  seeding/settings.cpp
  seeding/settings_cell.cpp
  seeding/settings_check.cpp
  seeding/settings_contradictions.cpp
  seeding/settings_run.cpp
  seeding/settings_template.cpp
  seeding/ion_choices.cpp
  seeding/job_scripts.cpp
  seeding/job_tables.cpp
  seeding/jobs_folder.cpp
  seeding/jobs_status.cpp
  seeding/structures.cpp
  seeding/study.cpp
  seeding/task_cell.cpp
  seeding/tasks.cpp
  seeding/temporaries.cpp
  seeding/toml_tree.cpp
  seeding/warnings.cpp
  app/command_line.cpp
  app/driver.cpp
  app/exit_report.cpp
  app/progress.cpp)
list(TRANSFORM CASTEP_PREP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../)
include(${CMAKE_CURRENT_LIST_DIR}/band_path_data.cmake)
list(APPEND CASTEP_PREP_SOURCES ${CASTEP_PREP_BAND_PATH_DATA_SOURCE})
