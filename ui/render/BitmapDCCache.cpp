/*
 * Keeps a process-wide table of up to kCapacity memory DCs, each holding one bitmap selected.
 * Acquire reuses a DC from the table or creates one, first evicting the entry with the oldest
 * stamp when the table is full. Both Find and Acquire stamp an entry with the increasing s_clock.
 * Releasing an entry selects back the object the DC held at creation before the DC is deleted.
 */
#include "ui/render/BitmapDCCache.h"

namespace SkinUI {

CBitmapDCCache::Entry CBitmapDCCache::s_entries[CBitmapDCCache::kCapacity];
int CBitmapDCCache::s_count = 0;
unsigned long CBitmapDCCache::s_clock = 0;

int CBitmapDCCache::IndexOf(HBITMAP bitmap) {
  for (int i = 0; i < s_count; ++i) {
    if (s_entries[i].bitmap == bitmap) {
      return i;
    }
  }
  return -1;
}

HDC CBitmapDCCache::Find(HBITMAP bitmap) {
  const int index = bitmap != nullptr ? IndexOf(bitmap) : -1;
  if (index < 0) {
    return nullptr;
  }
  s_entries[index].lastUse = ++s_clock;
  return s_entries[index].dc;
}

HDC CBitmapDCCache::Acquire(HBITMAP bitmap) {
  if (bitmap == nullptr) {
    return nullptr;
  }
  HDC dc = Find(bitmap);
  if (dc != nullptr) {
    return dc;
  }
  if (s_count == kCapacity) {
    // The table is full, so the entry with the smallest lastUse is the least recently used one and
    // is evicted.
    int oldest = 0;
    for (int i = 1; i < s_count; ++i) {
      if (s_entries[i].lastUse < s_entries[oldest].lastUse) {
        oldest = i;
      }
    }
    ReleaseAt(oldest);
  }
  dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    return nullptr;
  }
  const HGDIOBJ previous = SelectObject(dc, bitmap);
  if (previous == nullptr || previous == HGDI_ERROR) {
    DeleteDC(dc);  // selected elsewhere, or not a bitmap
    return nullptr;
  }
  s_entries[s_count] = Entry{bitmap, dc, previous, ++s_clock};
  ++s_count;
  return dc;
}

void CBitmapDCCache::ReleaseAt(int index) {
  SelectObject(s_entries[index].dc, s_entries[index].previous);
  DeleteDC(s_entries[index].dc);
  // Moves the last entry into the gap so that entries 0 to s_count-1 stay packed; the order of the
  // entries changes.
  s_entries[index] = s_entries[s_count - 1];
  --s_count;
}

void CBitmapDCCache::Release(HBITMAP bitmap) {
  const int index = bitmap != nullptr ? IndexOf(bitmap) : -1;
  if (index >= 0) {
    ReleaseAt(index);
  }
}

void CBitmapDCCache::ReleaseAll() {
  while (s_count > 0) {
    ReleaseAt(s_count - 1);
  }
}

int CBitmapDCCache::Size() {
  return s_count;
}

}  // namespace SkinUI
