#pragma once

// The paint host's test access: its one definition, for every UI test that needs it (a second,
// different definition in another file would break the one-definition rule as soon as both
// files share an executable).

#include <windows.h>

#include "ui/window/PaintHost.h"

namespace SkinUI {

// What tests read or set of a host's inner state that no caller may.
struct PaintHostTestAccess {
  // The back buffer's pixels while it is a 32-bit DIB section (layered), bottom-up; else null.
  static DWORD* Pixels(CPaintHost& host) { return host.m_surface.Pixels(); }
  // The size the back buffer was made at; 0 x 0 while there is none.
  static SIZE BufferSize(CPaintHost& host) { return host.m_surface.BufferSize(); }
  // Stands in for the mouse messages that move the host's mouse position.
  static void SetMousePosition(CPaintHost& host, POINT point) { host.m_input.SetMousePosition(point); }
};

}  // namespace SkinUI
