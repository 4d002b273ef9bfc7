# The layer check against small trees: each case writes one tree of a few files, runs
# cmake/CheckLayers.cmake on it and compares the outcome.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DSCRATCH=<empty folder> -P CheckLayersTests.cmake
if(NOT DEFINED CHECKER OR NOT DEFINED SCRATCH)
  message(FATAL_ERROR "needs -DCHECKER=<CheckLayers.cmake> -DSCRATCH=<folder>")
endif()
set(layers "ui/base,ui/markup,ui/render,ui/window,ui/controls,ui/builder,app")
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
  ui/base/Values.h "#include <windows.h>"
  ui/markup/Xml.cpp "#include \"ui/markup/Xml.h\"|#include \"ui/base/Values.h\""
  ui/markup/Xml.h ""
  ui/render/Renderer.cpp "#include \"ui/markup/Xml.h\"|#include \"ui/base/Values.h\""
  ui/window/Host.h "#include <windows.h>|#include \"ui/render/Renderer.h\"|#include \"ui/base/Values.h\""
  ui/controls/Label.cpp "#include \"ui/controls/Label.h\"|#include \"ui/window/Host.h\""
  ui/controls/Label.h "#include \"ui/base/Values.h\""
  ui/builder/Builder.cpp "#include \"ui/controls/Label.h\"|#include \"ui/markup/Xml.h\""
  app/Main.cpp "#include \"ui/builder/Builder.h\"|#include \"ui/window/Host.h\"")
# A sub-folder belongs to its folder's layer: both may include each other.
layer_case(subfolder_is_its_folders_layer pass ""
  ui/window/Host.h "#include \"ui/window/accessibility/Server.h\""
  ui/window/accessibility/Server.cpp "#include \"ui/window/Host.h\"|#include \"ui/render/Renderer.h\"")
# Each folder of the core against the next one up.
layer_case(base_including_markup_fails fail "ui/base/Values.h: ui/base includes ui/markup/Xml.h"
  ui/base/Values.h "#include \"ui/markup/Xml.h\"")
layer_case(markup_including_render_fails fail "ui/markup/Xml.cpp: ui/markup includes ui/render/Renderer.h"
  ui/markup/Xml.cpp "#include \"ui/base/Values.h\"|#include \"ui/render/Renderer.h\"")
layer_case(render_including_window_fails fail "ui/render/Text.cpp: ui/render includes ui/window/Host.h"
  ui/render/Text.cpp "#include \"ui/window/Host.h\"")
layer_case(render_including_window_subfolder_fails fail
  "ui/render/Text.cpp: ui/render includes ui/window/accessibility/Server.h"
  ui/render/Text.cpp "#include \"ui/window/accessibility/Server.h\"")
layer_case(window_including_controls_fails fail "ui/window/Host.h: ui/window includes ui/controls/Label.h"
  ui/window/Host.h "#include \"ui/controls/Label.h\""
  ui/controls/Label.h "")
layer_case(angled_include_is_checked fail "ui/base/Deep/Part.cpp: ui/base includes ui/builder/Builder.h"
  ui/base/Deep/Part.cpp "  #  include <ui/builder/Builder.h>")
layer_case(controls_including_builder_fails fail "ui/controls/Button.cpp: ui/controls includes ui/builder/Builder.h"
  ui/controls/Button.cpp "#include \"ui/window/Host.h\"|#include \"ui/builder/Builder.h\"")
layer_case(framework_including_app_fails fail "ui/builder/Builder.cpp: ui/builder includes app/MainWnd.h"
  ui/builder/Builder.cpp "#include \"app/MainWnd.h\"")
# The folder the core was before its split is in no layer now.
layer_case(unlisted_folder_fails fail "ui/core/Host.h, which is in no layer"
  ui/controls/Label.cpp "#include \"ui/core/Host.h\"")
layer_case(every_fault_is_listed fail "2 include(s)"
  ui/markup/A.h "#include \"ui/render/B.h\""
  ui/window/C.h "#include \"ui/builder/D.h\"")

# The report: lines and files per folder (a sub-folder apart) and the include arrows between
# folders, counted; an include inside its own folder is no arrow.
set(root "${SCRATCH}/report")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/ui/base/Values.h" "#pragma once\nint values;\n")
file(WRITE "${root}/ui/render/Renderer.h" "#pragma once\n#include \"ui/base/Values.h\"\n")
file(WRITE "${root}/ui/render/Renderer.cpp"
  "#include \"ui/render/Renderer.h\"\n#include \"ui/base/Values.h\"\n\nint x;\n")
file(WRITE "${root}/ui/window/Host.cpp" "#include \"ui/render/Renderer.h\"\n#include \"ui/window/accessibility/Server.h\"\n")
file(WRITE "${root}/ui/window/accessibility/Server.h" "#pragma once\n#include \"ui/window/Host.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layers} -DREPORT=ON -P ${CHECKER}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report_missing "")
foreach(expected
    "ui/base                        2 lines   1 files"
    "ui/render                      6 lines   2 files"
    "ui/window                      2 lines   1 files"
    "ui/window/accessibility        2 lines   1 files"
    "all                           12 lines   5 files"
    "Include arrows between folders (4;"
    "ui/render -> ui/base                            2"
    "ui/window -> ui/render                          1"
    "ui/window -> ui/window/accessibility            1"
    "ui/window/accessibility -> ui/window            1")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    list(APPEND report_missing "${expected}")
  endif()
endforeach()
if(NOT rc EQUAL 0 OR report_missing OR out MATCHES "ui/render -> ui/render")
  message(STATUS "FAIL - report: exit ${rc}, missing: ${report_missing}\n${out}${err}")
  math(EXPR failures "${failures} + 1")
else()
  message(STATUS "ok   - report")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer check case(s) failed")
endif()
