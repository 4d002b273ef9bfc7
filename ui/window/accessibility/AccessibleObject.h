#pragma once

// Paint host collaborator (ui/window): the IAccessible handed to accessibility clients.

#include <windows.h>
// oleacc.h needs the OLE types, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <ole2.h>
#include <oleacc.h>

namespace SkinUI {

class CAccessibleServer;

// What the objects of one server share with it: the server while it lives, null after. Counted;
// the server holds one reference, every object one.
struct AccessibleLink {
  LONG references;
  CAccessibleServer* server;

  void AddRef() { InterlockedIncrement(&references); }
  void Release() {
    if (InterlockedDecrement(&references) == 0) {
      delete this;
    }
  }
};

// An export of oleacc.dll, loaded from the system folder on first use and kept for the run;
// null when it cannot be had.
FARPROC AccessibleLibraryFunction(const char* name);

// A new object for the control numbered `id` (0: the window's client area) of the linked
// server, with one reference for the caller; null when out of memory.
IAccessible* NewAccessibleObject(AccessibleLink* link, LONG id);

}  // namespace SkinUI
