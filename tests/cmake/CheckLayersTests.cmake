# The layer check against small trees: each case writes one tree of a few files, runs
# cmake/CheckLayers.cmake on it and compares the outcome.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DSCRATCH=<empty folder> -P CheckLayersTests.cmake
if(NOT DEFINED CHECKER OR NOT DEFINED SCRATCH)
  message(FATAL_ERROR "needs -DCHECKER=<CheckLayers.cmake> -DSCRATCH=<folder>")
endif()
set(layers "ui/core,ui/controls,ui/builder,app")
set(failures 0)

# case(<name> <expect: pass|fail> <text the failure names or ""> <file> <includes> [<file> <includes>]...)
# <includes> is a "|"-separated list of include lines written into the file.
function(layer_case name expect named)
  set(root "${SCRATCH}/${name}")
  file(REMOVE_RECURSE "${root}")
  # ARGV<n> keep empty arguments, which a list of ARGN would drop.
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 3 ${last} 2)
    math(EXPR j "${i} + 1")
    set(path "${ARGV${i}}")
    set(lines "${ARGV${j}}")
    string(REPLACE "|" "\n" lines "${lines}")
    file(WRITE "${root}/${path}" "#pragma once\n${lines}\nint x;\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layers} -P ${CHECKER}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok TRUE)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "fail")
    if(rc EQUAL 0)
      set(ok FALSE)
    elseif(named)
      string(FIND "${err}" "${named}" at)
      if(at LESS 0)
        set(ok FALSE)
      endif()
    endif()
  endif()
  if(ok)
    message(STATUS "ok   - ${name}")
  else()
    message(STATUS "FAIL - ${name}: exit ${rc}\n${err}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

layer_case(downward_includes_pass pass ""
  ui/core/Host.h "#include <windows.h>|#include \"ui/core/Values.h\""
  ui/core/Values.h ""
  ui/controls/Label.cpp "#include \"ui/controls/Label.h\"|#include \"ui/core/Host.h\""
  ui/controls/Label.h "#include \"ui/core/Values.h\""
  ui/builder/Builder.cpp "#include \"ui/controls/Label.h\"|#include \"ui/core/Host.h\""
  app/Main.cpp "#include \"ui/builder/Builder.h\"|#include \"ui/core/Host.h\"")
layer_case(core_including_controls_fails fail "ui/core/Host.h: ui/core includes ui/controls/Label.h"
  ui/core/Host.h "#include \"ui/controls/Label.h\""
  ui/controls/Label.h "")
layer_case(angled_include_is_checked fail "ui/core/Deep/Part.cpp: ui/core includes ui/builder/Builder.h"
  ui/core/Deep/Part.cpp "  #  include <ui/builder/Builder.h>")
layer_case(controls_including_builder_fails fail "ui/controls/Button.cpp: ui/controls includes ui/builder/Builder.h"
  ui/controls/Button.cpp "#include \"ui/core/Host.h\"|#include \"ui/builder/Builder.h\"")
layer_case(framework_including_app_fails fail "ui/builder/Builder.cpp: ui/builder includes app/MainWnd.h"
  ui/builder/Builder.cpp "#include \"app/MainWnd.h\"")
layer_case(unlisted_folder_fails fail "ui/widgets/Slider.h, which is in no layer"
  ui/controls/Label.cpp "#include \"ui/widgets/Slider.h\"")
layer_case(every_fault_is_listed fail "2 include(s)"
  ui/core/A.h "#include \"ui/controls/B.h\""
  ui/core/C.h "#include \"ui/builder/D.h\"")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
