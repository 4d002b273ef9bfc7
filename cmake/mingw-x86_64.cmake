# The same sources as 64-bit Windows executables, for machines whose kernel cannot run Wine's
# 32-bit loader (scripts/wine-env.sh decides which build the tests run).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
