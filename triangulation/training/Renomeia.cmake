# Gives the counts of the counting copy of the library the names of the library's own objects,
# so that its build finds them: DE holds the training's .gcda files, PARA gets them renamed.
# Quoted: a path holding a list separator must not become two paths to remove.
file(REMOVE_RECURSE "${PARA}")
file(MAKE_DIRECTORY "${PARA}")
file(GLOB _contagens "${DE}/*.gcda")
if(NOT _contagens)
  message(FATAL_ERROR "the training run left no counts in ${DE}")
endif()
foreach(_de ${_contagens})
  get_filename_component(_nome "${_de}" NAME)
  string(REPLACE "triangulation_contada.dir" "triangulation.dir" _nome "${_nome}")
  file(COPY_FILE "${_de}" "${PARA}/${_nome}")
endforeach()
