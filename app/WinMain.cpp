#include <windows.h>

#include "app/UninstallerMain.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return UninstallerMain(instance);
}
