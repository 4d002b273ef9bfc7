# Fails when a layer includes a header of a layer above it.
#
#   cmake -DROOT=<source folder> -DLAYERS=ui/core,ui/controls,ui/builder,app -P CheckLayers.cmake
#
# LAYERS lists the layer folders from the lowest to the highest (comma-separated: a CMake list
# does not survive a custom command's argument). Every quoted or angled include of the sources
# below a layer folder that names a path inside another layer folder must name a lower layer or
# the same one. An include of an unlisted folder next to the layers (e.g. "ui/widgets/X.h") is
# a fault too: a new folder gets its place in the order first.
if(NOT DEFINED ROOT OR NOT DEFINED LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<folder> and -DLAYERS=<low>,...,<high>")
endif()
string(REPLACE "," ";" layers "${LAYERS}")

# The top folders the layers sit in ("ui" for "ui/core"); includes below them are checked.
set(parents "")
foreach(layer IN LISTS layers)
  string(REGEX REPLACE "/[^/]*$" "" parent "${layer}")
  if(NOT parent STREQUAL layer)
    list(APPEND parents "${parent}")
  endif()
endforeach()
list(REMOVE_DUPLICATES parents)

# The index of the layer that `path` lies in, -1 outside every layer, -2 in an unlisted folder
# next to the layers.
function(layer_of path out)
  set(index 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/")
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(parent IN LISTS parents)
    string(LENGTH "${parent}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${parent}/")
      set(${out} -2 PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(faults "")
set(index 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp"
       "${ROOT}/${layer}/*.c" "${ROOT}/${layer}/*.rc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[\"<]([^\">]+)[\">]" unused "${line}")
      set(target "${CMAKE_MATCH_1}")
      layer_of("${target}" target_index)
      if(target_index EQUAL -2)
        list(APPEND faults "${shown}: includes ${target}, which is in no layer (layers: ${LAYERS})")
      elseif(target_index GREATER index)
        list(GET layers ${target_index} higher)
        list(APPEND faults "${shown}: ${layer} includes ${target} of the higher layer ${higher}")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "Layer check: ${count} include(s) against the layer order ${LAYERS}:\n  ${listed}")
endif()
