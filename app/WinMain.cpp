#include <windows.h>

#include "app/UninstallerMain.h"
#include "ui/base/SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything can load a library: from here on a library is looked for in the system
  // folder only, never beside the executable or in the working folder.
  SkinUI::RestrictLibrarySearchToSystemFolder();
  return UninstallerMain(instance);
}
