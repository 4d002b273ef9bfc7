#include "app/UninstallerMain.h"

#include <objbase.h>

#include "app/MainWnd.h"
#include "app/RelaunchFromTemp.h"
#include "app/SingleInstance.h"
#include "app/SkinResource.h"
#include "ui/window/PaintHost.h"

namespace {
constexpr DWORD kMainWindowStyle = 0x16000000;  // WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
}

int UninstallerMain(HINSTANCE instance) {
  if (FAILED(CoInitialize(nullptr))) return 0;
  SkinUI::CPaintHost::SetModuleInstance(instance);
  if (!LoadSkinArchiveResource()) return 0;

  wchar_t message[1024] = {};
  if (!RelaunchFromTemp(message, sizeof(message) / sizeof(message[0]))) {
    MessageBoxW(nullptr, message, kMainWindowTitle, MB_OK);
    return 0;
  }
  if (DeferToRunningInstance()) return 0;

  CMainWnd window;
  // The size comes from the layout once the window exists.
  window.CreateNative(nullptr, kMainWindowTitle, kMainWindowStyle, 0, 0, 0, 0, 0);
  window.CenterOnOwner();
  window.RunModal();
  CoUninitialize();
  return 0;
}
