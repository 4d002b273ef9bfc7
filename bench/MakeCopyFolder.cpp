// Makes a copy folder as the uninstaller's relaunch makes it, for bench_uninstaller.py, which
// times the copy's own start-up without the relaunch before it: the uninstaller runs in place
// only from a folder it recognises as a copy folder (its place, its name, its owner and access
// list), and relaunches from anywhere else. Prints the new folder's path and ends with 0, or
// prints "error=CODE" and ends with 1.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/TempCopyFolder.h"

int wmain() {
  DWORD error = 0;
  const std::wstring folder = CreateCopyFolder(WindowsTempFolder(), error);
  if (folder.empty()) {
    std::printf("error=%lu\n", static_cast<unsigned long>(error));
    return 1;
  }
  std::printf("%ls\n", folder.c_str());
  return 0;
}
