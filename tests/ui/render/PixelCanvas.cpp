/*
 * Implements the canvas that drawing tests paint into: a 32-bit top-down DIB section kept selected
 * in a private memory DC for the canvas's whole life, whose pixels are read and written directly
 * through the bits pointer. Every direct access first calls GdiFlush so GDI drawing queued on the
 * DC has reached memory. CanvasTest keeps every canvas a test makes and, only when the test has
 * failed, writes each as an un-premultiplied PNG into a folder beside the executable and prints
 * its path. Helpers for hex text, channel distance, GDI handle counts and text followed by an
 * unreadable page sit alongside.
 */
#include "tests/ui/render/PixelCanvas.h"

#include <stdio.h>
#include <string.h>

#include <zlib.h>

#include "tests/support/ProcessRunner.h"

namespace rendertest {

namespace {

// PNG stores integers most significant byte first.
void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value >> 24));
  out.push_back(static_cast<unsigned char>(value >> 16));
  out.push_back(static_cast<unsigned char>(value >> 8));
  out.push_back(static_cast<unsigned char>(value));
}

// A PNG chunk is length, four-letter type, data, then a CRC-32 over type and data but not the
// length; start marks where the type begins so the CRC covers exactly those bytes.
void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

// Characters outside ASCII become '?', enough for printing paths in test output.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text) {
    out.push_back(ch < 128 ? static_cast<char>(ch) : '?');
  }
  return out;
}

}  // namespace

PixelCanvas::PixelCanvas(int width, int height, DWORD fill) : m_width(width), m_height(height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so index y*width+x is pixel (x, y) counted from the
  // top-left.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_bits = static_cast<DWORD*>(bits);
  // The previously selected object is kept so the destructor can select it back before the DIB
  // section is deleted.
  m_previous = SelectObject(m_dc, m_bitmap);
  Fill(fill);
}

PixelCanvas::~PixelCanvas() {
  SelectObject(m_dc, m_previous);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

DWORD PixelCanvas::At(int x, int y) const {
  GdiFlush();
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
    // Coordinates outside the canvas return this marker instead of reading memory; CountNot and
    // CountIf clip their rectangles first, so they never see it.
    return 0xDEADBEEF;
  }
  return m_bits[static_cast<size_t>(y) * m_width + x];
}

void PixelCanvas::Set(int x, int y, DWORD color) {
  GdiFlush();
  // No bounds check here: the caller must keep x and y inside the canvas.
  m_bits[static_cast<size_t>(y) * m_width + x] = color;
}

void PixelCanvas::Fill(DWORD color) {
  GdiFlush();
  for (int i = 0; i < m_width * m_height; ++i) {
    m_bits[i] = color;
  }
}

int PixelCanvas::CountNot(const RECT& rect, DWORD color) const {
  int count = 0;
  // Negative top and left are raised to 0 and bottom and right are capped at the canvas size, so
  // only visible pixels count; an empty or inverted rectangle counts 0.
  for (int y = rect.top < 0 ? 0 : rect.top; y < rect.bottom && y < m_height; ++y) {
    for (int x = rect.left < 0 ? 0 : rect.left; x < rect.right && x < m_width; ++x) {
      if (At(x, y) != color) {
        ++count;
      }
    }
  }
  return count;
}

int PixelCanvas::CountIf(const RECT& rect, bool (*predicate)(DWORD)) const {
  int count = 0;
  for (int y = rect.top < 0 ? 0 : rect.top; y < rect.bottom && y < m_height; ++y) {
    for (int x = rect.left < 0 ? 0 : rect.left; x < rect.right && x < m_width; ++x) {
      if (predicate(At(x, y))) {
        ++count;
      }
    }
  }
  return count;
}

bool PixelCanvas::SameAs(const PixelCanvas& other) const {
  GdiFlush();
  // Canvases of different sizes are never the same; equal sizes compare every pixel byte.
  return m_width == other.m_width && m_height == other.m_height &&
         memcmp(m_bits, other.m_bits, static_cast<size_t>(m_width) * m_height * 4) == 0;
}

bool PixelCanvas::SavePng(const std::wstring& path) const {
  GdiFlush();
  std::vector<unsigned char> raw;
  // Each PNG row is one filter byte followed by four bytes per pixel, so a 20-pixel row takes 81
  // bytes.
  raw.reserve(static_cast<size_t>(m_height) * (m_width * 4 + 1));
  for (int y = 0; y < m_height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < m_width; ++x) {
      const DWORD c = m_bits[static_cast<size_t>(y) * m_width + x];
      const int a = Alpha(c);
      // The canvas holds premultiplied colour and PNG wants straight colour, so each channel is
      // scaled by 255/alpha with rounding: red 0x80 at alpha 0x80 gives (128*255+64)/128 = 255.
      // Fully transparent pixels keep their stored channels, and results above 255 are clamped.
      auto straight = [a](int v) {
        const int value = a == 0 ? v : (v * 255 + a / 2) / a;
        return static_cast<unsigned char>(value > 255 ? 255 : value);
      };
      raw.push_back(straight(Red(c)));
      raw.push_back(straight(Green(c)));
      raw.push_back(straight(Blue(c)));
      raw.push_back(static_cast<unsigned char>(a));
    }
  }
  // compressBound is the largest zlib output this input can produce, so compress2 always has room;
  // packedSize is then cut to the bytes actually written.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return false;
  }
  packed.resize(packedSize);
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBigEndian(header, static_cast<uint32_t>(m_width));
  PutBigEndian(header, static_cast<uint32_t>(m_height));
  // Bit depth 8, colour type 6 (RGBA), then default compression, filter and interlace methods.
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  // CREATE_ALWAYS replaces any picture left by an earlier failing run.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
                  written == png.size();
  CloseHandle(file);
  return ok;
}

std::wstring ExecutableFolder() {
  std::wstring folder = testsupport::ExecutableDirectory();
  // Wine names a program outside every drive "unix\...", which only works as "\\?\unix\...".
  if (folder.compare(0, 5, L"unix\\") == 0) {
    folder = L"\\\\?\\" + folder;
  }
  return folder;
}

std::string DisplayPath(const std::wstring& path) {
  // Only paths with this prefix are rewritten; any other path is just narrowed.
  const std::wstring unixPrefix = L"\\\\?\\unix\\";
  if (path.compare(0, unixPrefix.size(), unixPrefix) != 0) {
    return Narrow(path);
  }
  std::string out = "/";
  for (wchar_t ch : path.substr(unixPrefix.size())) {
    out.push_back(ch == L'\\' ? '/' : (ch < 128 ? static_cast<char>(ch) : '?'));
  }
  return out;
}

std::wstring FailureImageFolder() {
  // Computed and created once per process and cached after that; CreateDirectoryW failing because
  // the folder already exists does no harm here.
  static std::wstring folder;
  if (folder.empty()) {
    folder = ExecutableFolder() + L"render-failures\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  return folder;
}

PixelCanvas& CanvasTest::Canvas(const char* label, int width, int height, DWORD fill) {
  // Each canvas is held through unique_ptr, so the returned reference stays valid as the vector
  // grows.
  m_canvases.emplace_back(label, std::unique_ptr<PixelCanvas>(new PixelCanvas(width, height, fill)));
  return *m_canvases.back().second;
}

void CanvasTest::TearDown() {
  // Passing tests leave no files behind.
  if (!HasFailure()) {
    return;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  for (const auto& entry : m_canvases) {
    std::wstring name;
    for (const std::string& part : {std::string(info->test_suite_name()), std::string("."), std::string(info->name()),
                                    std::string("-"), entry.first}) {
      for (char ch : part) {
        // Slashes, backslashes and colons, which Windows file names cannot hold, become
        // underscores, so a parameterized name like AllPaths/DrawImagePaths yields a valid file
        // name; other bytes are widened one by one.
        name += (ch == '/' || ch == '\\' || ch == ':') ? L'_' : static_cast<wchar_t>(ch);
      }
    }
    const std::wstring path = FailureImageFolder() + name + L".png";
    if (entry.second->SavePng(path)) {
      printf("  picture of the failed drawing: %s\n", DisplayPath(path).c_str());
    }
  }
}

std::string Hex(DWORD value) {
  char text[16];
  // Eight upper-case hex digits with leading zeros, such as FF102030.
  snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
  return text;
}

// The largest absolute difference among the four bytes: 0xFF808080 and 0xFF7F8080 are 1 apart.
int ChannelDistance(DWORD a, DWORD b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    const int distance = d < 0 ? -d : d;
    if (distance > worst) {
      worst = distance;
    }
  }
  return worst;
}

int FreeGdiSlots() {
  std::vector<HRGN> regions;
  // Reserving up front keeps the vector from reallocating while handles are scarce.
  regions.reserve(70000);
  for (;;) {
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    // The 200,000 cap ends the loop even if region creation keeps succeeding.
    if (region == nullptr || regions.size() >= 200000) {
      // The region that hit the cap is not in the vector, so it is deleted here.
      if (region != nullptr) DeleteObject(region);
      break;
    }
    regions.push_back(region);
  }
  for (HRGN region : regions) {
    DeleteObject(region);
  }
  return static_cast<int>(regions.size());
}

int GdiObjectCount() {
  const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // A count of 0 is read as unsupported and turned into -1.
  return count == 0 ? -1 : static_cast<int>(count);
}

GuardedText::GuardedText(const std::wstring& text) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  // The size includes the terminating zero: a 3-character string needs 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const size_t dataPages = (bytes + page - 1) / page;
  // Whole pages for the text plus one guard page; with 4096-byte pages, 8 bytes of text take two
  // pages.
  m_base = VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (m_base == nullptr) {
    return;
  }
  unsigned char* guard = static_cast<unsigned char*>(m_base) + dataPages * page;
  DWORD old = 0;
  VirtualProtect(guard, page, PAGE_NOACCESS, &old);
  // The text is placed at the very end of its last data page, so its terminator is the last
  // readable byte before the guard page.
  wchar_t* start = reinterpret_cast<wchar_t*>(guard - bytes);
  memcpy(start, text.c_str(), bytes);
  m_text = start;
}

GuardedText::~GuardedText() {
  if (m_base != nullptr) {
    // MEM_RELEASE with size 0 frees the whole allocation, guard page included.
    VirtualFree(m_base, 0, MEM_RELEASE);
  }
}

}  // namespace rendertest
