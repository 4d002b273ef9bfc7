#pragma once

#include <windows.h>

namespace SkinUI {

// Owners for GDI objects that a function creates and releases itself, so that every path out
// of a drawing routine deletes what it made.

// Deletes the object (pen, brush, bitmap, font, region) it holds.
template <typename Handle>
class CGdiOwned {
public:
  explicit CGdiOwned(Handle handle = nullptr) : m_handle(handle) {}
  CGdiOwned(const CGdiOwned&) = delete;
  CGdiOwned& operator=(const CGdiOwned&) = delete;
  ~CGdiOwned() { Reset(); }

  void Reset(Handle handle = nullptr) {
    if (m_handle != nullptr) {
      DeleteObject(m_handle);
    }
    m_handle = handle;
  }
  Handle Get() const { return m_handle; }
  operator Handle() const { return m_handle; }

private:
  Handle m_handle;
};

// Deletes the memory device context it holds.
class CMemoryDC {
public:
  explicit CMemoryDC(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;
  ~CMemoryDC() {
    if (m_dc != nullptr) {
      DeleteDC(m_dc);
    }
  }
  HDC Get() const { return m_dc; }
  operator HDC() const { return m_dc; }

private:
  HDC m_dc;
};

// Selects an object into a device context and selects the previous one back on destruction.
// Declare it after the owner of the object, so that the object is deselected before deletion.
class CSelectObject {
public:
  CSelectObject(HDC dc, HGDIOBJ object)
      : m_dc(dc), m_previous(dc != nullptr && object != nullptr ? SelectObject(dc, object) : nullptr) {}
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;
  ~CSelectObject() {
    if (m_previous != nullptr && m_previous != HGDI_ERROR) {
      SelectObject(m_dc, m_previous);
    }
  }

private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// The header of an uncompressed 32-bit DIB, width pixels wide and |height| high; a negative
// height makes it top-down.
inline BITMAPINFO Dib32Info(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height < 0 ? -height : height) * 4;
  return info;
}

// A 32-bit top-down DIB section of the given size with its pixel memory; owns the bitmap.
class CDibSection {
public:
  CDibSection(HDC dc, int width, int height) : m_bitmap(nullptr), m_bits(nullptr) {
    if (width <= 0 || height <= 0) {
      return;
    }
    BITMAPINFO info = Dib32Info(width, -height);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap != nullptr) {
      m_bits = static_cast<DWORD*>(bits);
    }
  }
  CDibSection(const CDibSection&) = delete;
  CDibSection& operator=(const CDibSection&) = delete;
  ~CDibSection() {
    if (m_bitmap != nullptr) {
      DeleteObject(m_bitmap);
    }
  }
  HBITMAP Bitmap() const { return m_bitmap; }
  DWORD* Bits() const { return m_bits; }

private:
  HBITMAP m_bitmap;
  DWORD* m_bits;
};

}  // namespace SkinUI
