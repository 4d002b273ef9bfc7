#pragma once

#include <windows.h>

#include <stddef.h>

namespace SkinUI {

class CSkinArchive;

// The bytes of one layout or image as read from a file or an archive entry, followed by one
// zero byte. Owns its buffer.
class CResourceBytes {
public:
  CResourceBytes() : m_data(nullptr), m_size(0) {}
  CResourceBytes(const CResourceBytes&) = delete;
  CResourceBytes& operator=(const CResourceBytes&) = delete;
  ~CResourceBytes() { Release(); }

  BYTE* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  // A zeroed buffer of size + 1 bytes; false when it cannot be had.
  bool Allocate(size_t size);
  void Release();

private:
  BYTE* m_data;
  size_t m_size;
};

enum class ResourceReadResult {
  Ok,
  OpenFailed,
  Empty,
  TooLarge,
  ReadFailed,     // a short read, or no buffer for the file
  NotFound,       // no archive entry of that name
  ExtractFailed,  // the entry could not be inflated or failed its CRC check, or no buffer
};

// Reads a whole file (shared read, existing files only) of 1 to maxSize bytes.
ResourceReadResult ReadWholeFile(const wchar_t* path, size_t maxSize, CResourceBytes& out);

// Reads the archive entry found by the entry lookup rule, of 1 to maxSize bytes.
ResourceReadResult ReadArchiveEntry(CSkinArchive& archive, const wchar_t* name, size_t maxSize,
                                    CResourceBytes& out);

}  // namespace SkinUI
