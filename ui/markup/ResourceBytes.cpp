/*
 * Reads a resource's bytes from a disk file or an archive entry into a CResourceBytes buffer,
 * bounded by a size limit. Both readers release the buffer first, so on every failure it is empty
 * and the ResourceReadResult tells why. Allocate adds one zero byte after the data, so text
 * resources can be read as C strings.
 */
#include "ui/markup/ResourceBytes.h"

#include <stdlib.h>

#include "ui/markup/SkinArchive.h"

namespace SkinUI {

bool CResourceBytes::Allocate(size_t size) {
  Release();
  // The largest size_t is refused because size + 1 would wrap to 0.
  if (size == static_cast<size_t>(-1)) {
    return false;
  }
  // calloc zeroes the buffer, which supplies the trailing zero byte.
  m_data = static_cast<BYTE*>(calloc(size + 1, 1));
  if (m_data == nullptr) {
    return false;
  }
  m_size = size;
  return true;
}

void CResourceBytes::Release() {
  free(m_data);
  m_data = nullptr;
  m_size = 0;
}

ResourceReadResult ReadWholeFile(const wchar_t* path, size_t maxSize, CResourceBytes& out) {
  out.Release();
  if (path == nullptr) {
    return ResourceReadResult::OpenFailed;
  }
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle is closed at the end on every path once the file is open.
  if (file == INVALID_HANDLE_VALUE) {
    return ResourceReadResult::OpenFailed;
  }
  ResourceReadResult result = ResourceReadResult::Ok;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size)) {
    result = ResourceReadResult::ReadFailed;
  } else if (size.QuadPart == 0) {
    result = ResourceReadResult::Empty;
  } else if (static_cast<unsigned long long>(size.QuadPart) > maxSize ||
             static_cast<unsigned long long>(size.QuadPart) > MAXDWORD) {
    // Checked against MAXDWORD as well because ReadFile takes a DWORD count; a 2 MB file with a 1
    // MB limit gives TooLarge without reading.
    result = ResourceReadResult::TooLarge;
  } else if (!out.Allocate(static_cast<size_t>(size.QuadPart))) {
    result = ResourceReadResult::ReadFailed;
  } else {
    DWORD read = 0;
    // A short read counts as failure and the partial buffer is freed.
    if (!ReadFile(file, out.Data(), static_cast<DWORD>(out.Size()), &read, nullptr) || read != out.Size()) {
      out.Release();
      result = ResourceReadResult::ReadFailed;
    }
  }
  CloseHandle(file);
  return result;
}

ResourceReadResult ReadArchiveEntry(CSkinArchive& archive, const wchar_t* name, size_t maxSize,
                                    CResourceBytes& out) {
  out.Release();
  CSkinArchive::Entry entry;
  if (!archive.FindEntry(name, entry)) {
    return ResourceReadResult::NotFound;
  }
  // Size checks use the entry's recorded size before any buffer is made.
  if (entry.size == 0) {
    return ResourceReadResult::Empty;
  }
  if (entry.size > maxSize) {
    return ResourceReadResult::TooLarge;
  }
  if (!out.Allocate(static_cast<size_t>(entry.size))) {
    return ResourceReadResult::ExtractFailed;
  }
  const CSkinArchive::ExtractResult extracted = archive.Extract(entry, out.Data(), out.Size());
  // ExtractMoreData is accepted as success like ExtractOk; any other result frees the buffer.
  if (extracted != CSkinArchive::ExtractOk && extracted != CSkinArchive::ExtractMoreData) {
    out.Release();
    return ResourceReadResult::ExtractFailed;
  }
  return ResourceReadResult::Ok;
}

}  // namespace SkinUI
