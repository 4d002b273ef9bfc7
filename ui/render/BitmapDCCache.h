#pragma once

#include <windows.h>

namespace SkinUI {

// Memory DCs that keep an image's bitmap selected between paints, for the renderer on the UI
// thread: selecting a bitmap into a DC costs more than drawing a small image under Wine. The
// cache owns its DCs; the least recently used one is released beyond kCapacity entries, and
// CRenderer::FreeImageData releases a bitmap's DC before it deletes the bitmap.
class CBitmapDCCache {
public:
  static constexpr int kCapacity = 32;

  // The DC holding `bitmap`, made and kept when there is none; null when it cannot be made.
  static HDC Acquire(HBITMAP bitmap);
  // The DC holding `bitmap`, or null when the cache has none.
  static HDC Find(HBITMAP bitmap);
  // Selects the bitmap out of its DC and deletes the DC.
  static void Release(HBITMAP bitmap);
  static void ReleaseAll();
  static int Size();

private:
  struct Entry {
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
    unsigned long lastUse;
  };
  static int IndexOf(HBITMAP bitmap);
  static void ReleaseAt(int index);

  static Entry s_entries[kCapacity];
  static int s_count;
  static unsigned long s_clock;
};

}  // namespace SkinUI
