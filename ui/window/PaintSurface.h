#pragma once

// Paint host collaborator (ui/window): the surface frames are composed on.

#include <windows.h>

#include "ui/render/ImageAttributeText.h"

namespace SkinUI {

class CPaintHost;

// Where one paint host's frames are composed and how they reach the window. Opaque windows: a
// bitmap compatible with the window's DC, painted and copied with BitBlt. Layered windows
// (per-pixel alpha): a 32-bit DIB section whose painted pixels are made opaque, ringed with a
// drop shadow (GDI+) and handed to UpdateLayeredWindow; the layered background image is drawn
// once into a second buffer and copied under every paint. Holds the layered settings that the
// Window attributes set (mode, opacity, background image, opaque inset, shadow) and the dirty
// rectangle the layered repaint timer paints. Owns its buffers and their DCs; the window and
// its DC belong to the host (Bind).
//
// A frame: Prepare (buffers at the client size), BeginFrame (the buffer DC for the tree), then
// PresentOpaque or, layered, FillLayeredBackground before the tree and PresentLayered after it.
class CPaintSurface {
public:
  // The window timer that paints the layered dirty rectangle.
  static const UINT_PTR kRepaintTimerId = 0x2000;

  CPaintSurface() = default;
  CPaintSurface(const CPaintSurface&) = delete;
  CPaintSurface& operator=(const CPaintSurface&) = delete;
  ~CPaintSurface() { ReleaseBuffers(); }

  // The host's window and its DC (GetDC); the buffers of an earlier window go.
  void Bind(HWND window, HDC paintDC);
  // Deletes the back buffer and the background buffer; the next frame makes them again.
  void ReleaseBuffers();

  // ---- Layered settings ----

  bool IsLayered() const { return m_layered; }
  // Per-pixel mode on or off (the repaint timer and WS_EX_LAYERED with it); false when nothing
  // changed: no window, the same mode, a child window, or no UpdateLayeredWindow.
  bool SetLayered(bool on);
  // The mode or the opacity changed since the last frame: everything is drawn again.
  bool IsLayeredChanged() const { return m_layeredChanged; }
  // Whole-window opacity through SetLayeredWindowAttributes; leaves per-pixel mode.
  void SetOpacity(BYTE opacity);
  // Constant opacity on top of per-pixel alpha.
  void SetLayeredOpacity(BYTE opacity);
  BYTE Opacity() const { return m_opacity; }
  ImageDrawSpec& BackgroundImage() { return m_backgroundImage; }
  void SetOpaqueInset(const RECT& inset) { m_opaqueInset = inset; }
  RECT OpaqueInset() const { return m_opaqueInset; }
  // Setters of the shadow: true when the value changed (the shadow is then drawn again).
  bool SetShadowSize(int size);
  int ShadowSize() const { return m_shadowSize; }
  // The shadow's width in pixels of the window's DPI.
  int ShadowRing() const { return ScaleToDpi(m_shadowSize, m_dpi); }
  // The window's DPI; the shadow size and the opaque inset are layout units.
  void SetDpi(UINT dpi) { m_dpi = dpi; }
  bool SetShadowColor(DWORD color);
  DWORD ShadowColor() const { return m_shadowColor; }
  // -1 selects the automatic focus scale.
  bool SetShadowFocusScale(float scale);
  float ShadowFocusScale() const { return m_shadowFocusScale; }
  bool IsShadowDirty() const { return m_shadowDirty; }
  void SetShadowDirty(bool dirty) { m_shadowDirty = dirty; }

  // ---- Dirty rectangle (layered) ----

  void AddDirty(const RECT& rect);
  RECT DirtyRect() const { return m_dirty; }
  // False when nothing is dirty. Otherwise the dirty rectangle, kept off the shadow ring of a
  // client rectangle `client`, becomes `paintRect`, and nothing is dirty any more.
  bool TakeDirty(const RECT& client, RECT* paintRect);

  // ---- Frames ----

  // The back buffer of a width x height client area, made when missing or of another size (the
  // pixel steps of the frame index it with that size). A new layered buffer is transparent, so
  // the shadow ring is drawn again.
  void PrepareOpaque(int width, int height);
  // False when the layered buffer has no pixel memory: nothing can be composed.
  bool PrepareLayered(int width, int height);
  // Selects the back buffer into its DC and saves the DC's state for the tree's painting.
  HDC BeginFrame();
  // The buffer DC while a frame is drawn (post-paint controls and native windows paint into it).
  HDC BufferDC() const { return m_bufferDC; }
  // Copies `paintRect` of the frame to the window and ends the frame.
  void PresentOpaque(const RECT& paintRect);
  // Layered: the background under `paintRect`, the layered image or transparency.
  void FillLayeredBackground(CPaintHost* host, const RECT& paintRect, int width, int height);
  // Layered: prints a native child window at `rect` (client coordinates) into the frame, opaque.
  void PrintChildWindow(HWND child, const RECT& rect);
  // Layered: makes the painted pixels opaque, draws the shadow when it is dirty and updates the
  // layered window; ends the frame. Only `paintRect` is handed to the system while the rest of
  // the window is as the last update left it (UpdateLayeredWindowIndirect with a dirty
  // rectangle); the whole window after a new buffer, a new mode or opacity, a cleared buffer, a
  // redrawn shadow, a move or a resize, while hidden or just shown, and after a failed update.
  void PresentLayered(const RECT& paintRect, int width, int height);
  // Clears the whole back buffer, at the size it was made (layered, when redrawn).
  void ClearPixels();
  // A frame was completed.
  void FrameDone() { m_layeredChanged = false; }
  // The back buffer's pixels while it is a DIB section (layered), bottom-up; else null.
  DWORD* Pixels() const { return m_bufferPixels; }
  // The size the back buffer was made at; 0 x 0 while there is none. It stays until the
  // buffers are released (a new window, a full layout) or a frame of another size is prepared.
  SIZE BufferSize() const { return m_bufferSize; }

private:
  // Stores a new value of a shadow setting; the shadow is drawn again when it changed.
  template <class T>
  bool ChangeShadow(T& field, T value) {
    if (value == field) {
      return false;
    }
    field = value;
    m_shadowDirty = true;
    return true;
  }
  void ReleaseIfOtherSize(int width, int height);
  void EndFrame();
  // `window`: the window's rectangle, the size the opaque inset is measured in.
  void FixAlpha(const RECT& paintRect, int width, int height, const RECT& window);
  void DrawShadowRing(int width, int height);

  HWND m_window = nullptr;
  HDC m_paintDC = nullptr;

  bool m_layered = false;
  bool m_layeredChanged = false;
  BYTE m_opacity = 255;
  ImageDrawSpec m_backgroundImage;
  RECT m_opaqueInset = {0, 0, 0, 0};
  RECT m_dirty = {0, 0, 0, 0};
  int m_shadowSize = 0;
  UINT m_dpi = kLogicalDpi;
  DWORD m_shadowColor = 0xFF000000;
  float m_shadowFocusScale = -1.0f;
  bool m_shadowDirty = false;

  HDC m_bufferDC = nullptr;
  HBITMAP m_bufferBitmap = nullptr;
  DWORD* m_bufferPixels = nullptr;  // memory of m_bufferBitmap when it is a DIB section
  SIZE m_bufferSize = {0, 0};
  HGDIOBJ m_bufferPrevious = nullptr;  // what BeginFrame's selection replaced
  int m_bufferSaved = 0;
  bool m_wholeUpdateDue = true;  // the next layered update sends the whole window
  POINT m_updated = {0, 0};      // where the last layered update put the window, and its size
  SIZE m_updatedSize = {0, 0};
  bool m_updatedVisible = false;
  HDC m_backgroundDC = nullptr;  // the layered image drawn once at client size
  HBITMAP m_backgroundBitmap = nullptr;
  DWORD* m_backgroundPixels = nullptr;
};

}  // namespace SkinUI
