# gdiplus.dll is not on the KnownDLLs list of every Windows version the program runs on, and a
# static import of it would be looked for in the executable's own folder first. So it is
# delay-loaded: the import library made here resolves each Gdip* function on its first call
# through the C runtime's __delayLoadHelper2, whose notification hook (ui/base/SystemLibrary.cpp)
# loads gdiplus.dll from the system folder only. Call sites stay as they are.
#
# The export list comes from the toolchain's own import library of gdiplus, so every Gdip*
# function the code calls, now or later, is covered. Defines the target gdiplus_delayed.

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgdiplus.a
                OUTPUT_VARIABLE _gdiplus_import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_NM} ${_gdiplus_import_lib}
                OUTPUT_VARIABLE _gdiplus_symbols RESULT_VARIABLE _nm_result)
if(NOT _nm_result EQUAL 0 OR NOT _gdiplus_symbols)
  message(FATAL_ERROR "cannot read the exports of ${_gdiplus_import_lib}")
endif()

# "__imp__GdipFoo@8" (i686, stdcall-decorated) or "__imp_GdipFoo" (x86_64) become "GdipFoo@8"
# or "GdipFoo"; dlltool -k then imports them by their undecorated names.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_imp_prefix "__imp__")
else()
  set(_imp_prefix "__imp_")
endif()
string(REGEX MATCHALL "${_imp_prefix}Gdip[A-Za-z0-9_]*(@[0-9]+)?" _gdiplus_imports "${_gdiplus_symbols}")
list(REMOVE_DUPLICATES _gdiplus_imports)
list(TRANSFORM _gdiplus_imports REPLACE "^${_imp_prefix}" "")
list(JOIN _gdiplus_imports "\n" _gdiplus_exports)
set(_gdiplus_def ${CMAKE_BINARY_DIR}/gdiplus-delayed.def)
file(WRITE ${_gdiplus_def}.in "LIBRARY gdiplus.dll\nEXPORTS\n${_gdiplus_exports}\n")
configure_file(${_gdiplus_def}.in ${_gdiplus_def} COPYONLY)  # rewritten only when it changes

set(_gdiplus_delaylib ${CMAKE_BINARY_DIR}/libgdiplus_delayed.a)
add_custom_command(OUTPUT ${_gdiplus_delaylib}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${_gdiplus_def} --dllname gdiplus.dll -k
          --output-delaylib ${_gdiplus_delaylib}
  DEPENDS ${_gdiplus_def}
  COMMENT "Delay-load import library of gdiplus.dll")
add_custom_target(gdiplus_delayed_lib DEPENDS ${_gdiplus_delaylib})

# Whoever links it also links the hook: asking for the hook's symbol up front makes the linker take
# it from skinui_base, which comes before the runtime library's empty default.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_hook_symbol ___pfnDliNotifyHook2)
else()
  set(_hook_symbol __pfnDliNotifyHook2)
endif()
add_library(gdiplus_delayed STATIC IMPORTED GLOBAL)
set_target_properties(gdiplus_delayed PROPERTIES IMPORTED_LOCATION ${_gdiplus_delaylib}
  INTERFACE_LINK_OPTIONS "-Wl,--undefined=${_hook_symbol}")
add_dependencies(gdiplus_delayed gdiplus_delayed_lib)
