#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rendertest {

// A 32-bit top-down DIB section selected into its own memory DC: what the renderer draws into
// in the tests, read back pixel by pixel. Pixels are 0xAARRGGBB.
class PixelCanvas {
public:
  PixelCanvas(int width, int height, DWORD fill = 0);
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;
  ~PixelCanvas();

  HDC Dc() const { return m_dc; }
  HBITMAP Bitmap() const { return m_bitmap; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  DWORD At(int x, int y) const;
  void Set(int x, int y, DWORD color);
  void Fill(DWORD color);
  // Pixels in the rectangle (clipped to the canvas) that differ from `color`.
  int CountNot(const RECT& rect, DWORD color) const;
  int CountIf(const RECT& rect, bool (*predicate)(DWORD)) const;
  bool SameAs(const PixelCanvas& other) const;
  // Un-premultiplied RGBA PNG; false when the file cannot be written.
  bool SavePng(const std::wstring& path) const;

private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  DWORD* m_bits = nullptr;
  int m_width;
  int m_height;
};

// Folder of the test executable, with a trailing backslash, in a form Win32 calls accept.
std::wstring ExecutableFolder();
// A path as a person finds it: Wine's "\\?\unix\..." paths in their Linux form.
std::string DisplayPath(const std::wstring& path);

// Folder that receives the pictures of failed drawing tests; made on first use.
std::wstring FailureImageFolder();

// A test whose canvases are saved as PNG files when it fails, so that a person can look at
// what landed; the paths are printed.
class CanvasTest : public ::testing::Test {
protected:
  PixelCanvas& Canvas(const char* label, int width, int height, DWORD fill = 0);
  void TearDown() override;

private:
  std::vector<std::pair<std::string, std::unique_ptr<PixelCanvas>>> m_canvases;
};

std::string Hex(DWORD value);

// Channel helpers for 0xAARRGGBB.
inline int Alpha(DWORD c) { return static_cast<int>(c >> 24); }
inline int Red(DWORD c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(DWORD c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(DWORD c) { return static_cast<int>(c & 0xFF); }
// Largest difference of the four channels.
int ChannelDistance(DWORD a, DWORD b);

// Free slots of the process's GDI handle table: counts the regions that can still be created.
// GetGuiResources answers 0 under Wine, so leaks show as a smaller count.
int FreeGdiSlots();
// GetGuiResources(GR_GDIOBJECTS), or -1 where it reports nothing.
int GdiObjectCount();

// Pages of memory where the text's terminating zero is the last character before a page that
// cannot be read: any read past the end of the text faults.
class GuardedText {
public:
  explicit GuardedText(const std::wstring& text);
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;
  ~GuardedText();
  const wchar_t* Get() const { return m_text; }

private:
  void* m_base = nullptr;
  const wchar_t* m_text = nullptr;
};

}  // namespace rendertest
