#include "app/UninstallerMain.h"

int UninstallerMain(HINSTANCE /*instance*/) {
  return 0;
}
