# Test executables run under Wine in one throwaway prefix per ctest run.
#
# The prefix and the virtual display are ctest fixtures: ctest creates the prefix before the
# first test that needs it and removes it (killing everything left in it) after the last one,
# also when tests fail. The display fixture starts Xvfb only when DISPLAY is unset.

set(SKINUI_RUN_DIR "${CMAKE_BINARY_DIR}/testrun" CACHE PATH "Scratch folder of a test run: prefix, HOME, display")
set(SKINUI_SCRIPTS "${CMAKE_SOURCE_DIR}/scripts")
# The run's prefix starts this tree's programs with the Wine loader of their own bitness.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SKINUI_TARGET win32)
else()
  set(SKINUI_TARGET win64)
endif()

function(skinui_register_test_fixtures timeout_exe_target)
  add_test(NAME wine_prefix_setup
    COMMAND ${SKINUI_SCRIPTS}/prefix.sh create ${SKINUI_RUN_DIR} $<TARGET_FILE:${timeout_exe_target}>)
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 180
    ENVIRONMENT "QV_TARGET=${SKINUI_TARGET}")

  add_test(NAME wine_prefix_cleanup COMMAND ${SKINUI_SCRIPTS}/prefix.sh destroy ${SKINUI_RUN_DIR})
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)

  add_test(NAME display_setup COMMAND ${SKINUI_SCRIPTS}/display.sh start ${SKINUI_RUN_DIR})
  set_tests_properties(display_setup PROPERTIES FIXTURES_SETUP display TIMEOUT 30)

  add_test(NAME display_cleanup COMMAND ${SKINUI_SCRIPTS}/display.sh stop ${SKINUI_RUN_DIR})
  set_tests_properties(display_cleanup PROPERTIES FIXTURES_CLEANUP display TIMEOUT 30)
endfunction()

# The run's fixtures and environment for a test that runs something in the prefix.
# Every such test gets the display, whether it asks for it (DISPLAY) or not: Wine's desktop
# process starts with the first Wine program of the run, and windows can be created later only
# when it had a display from its start.
function(_skinui_use_prefix name timeout with_display)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set(fixtures wine_prefix display)
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED "${fixtures}"
    ENVIRONMENT "QV_RUN_DIR=${SKINUI_RUN_DIR};QV_SCRIPTS=${SKINUI_SCRIPTS};QV_BUILD_DIR=${CMAKE_BINARY_DIR};QV_TARGET=${SKINUI_TARGET}"
    RESOURCE_LOCK wine_prefix
    TIMEOUT ${timeout})
endfunction()

# skinui_add_wine_test(<name> <target> [DISPLAY] [TIMEOUT s] [ARGS ...])
# Runs the target under Wine in the run's prefix; DISPLAY gives it an X display.
function(skinui_add_wine_test name target)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${ARG_ARGS})
  _skinui_use_prefix(${name} "${ARG_TIMEOUT}" "${ARG_DISPLAY}")
endfunction()

# skinui_add_host_test(<name> [DISPLAY] [TIMEOUT s] COMMAND ...)
# A Linux-side script that drives Wine itself (through scripts/wine-exec.sh) in the run's prefix.
function(skinui_add_host_test name)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  _skinui_use_prefix(${name} "${ARG_TIMEOUT}" "${ARG_DISPLAY}")
endfunction()
