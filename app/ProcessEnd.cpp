#include "app/ProcessEnd.h"

namespace {
ProcessEndHandler g_handler = nullptr;
}

void SetProcessEndHandler(ProcessEndHandler handler) { g_handler = handler; }

void EndProcessWith(DWORD code) {
  const ProcessEndHandler handler = g_handler;
  g_handler = nullptr;  // once, even if the handler itself ends up here
  if (handler) handler(code);
  ExitProcess(code);
}
