#pragma once

#include <windows.h>

#include <stddef.h>

namespace SkinUI {

// An open zip archive (the skin archive), read from a memory block or from a file, with an
// optional password for its encrypted entries. The archive owns its reader and file handle;
// a memory block stays the caller's and must outlive the archive.
class CSkinArchive {
public:
  static constexpr int kMaxPasswordLength = 64;

  enum ExtractResult {
    ExtractOk,
    ExtractMoreData,  // the buffer was filled and the entry holds more
    ExtractFailed,
  };

  // A located entry.
  struct Entry {
    unsigned long long directoryOffset;
    unsigned long long index;
    unsigned long long size;  // uncompressed size as declared by the archive
    bool encrypted;
  };

  // Both return a new archive (the caller deletes it) or null when the data is no readable
  // zip archive. A null or empty password means none.
  static CSkinArchive* OpenMemory(const void* data, size_t size, const char* password);
  static CSkinArchive* OpenFile(const wchar_t* path, const char* password);

  CSkinArchive(const CSkinArchive&) = delete;
  CSkinArchive& operator=(const CSkinArchive&) = delete;
  ~CSkinArchive();

  // The first entry, in directory order, whose stored name equals `name` in the ANSI code
  // page with backslashes turned into slashes, leading slashes dropped and runs of slashes
  // collapsed, ignoring the case of ASCII letters only.
  bool FindEntry(const wchar_t* name, Entry& entry);
  // Inflates (and decrypts) the entry into the buffer. A complete read is checked against
  // the entry's CRC, so corrupted data or a wrong password fails.
  ExtractResult Extract(const Entry& entry, void* buffer, size_t size);

  // The request as compared with stored names (see FindEntry); false when it cannot be
  // converted. On success `out` is a malloc'd text the caller frees.
  static bool NormalizeEntryName(const wchar_t* name, char** out);

  // Reader state behind minizip's I/O callbacks (defined with them).
  struct Source;

private:
  CSkinArchive(Source* source, const char* password);
  static CSkinArchive* Open(Source* source, const char* password);

  Source* m_source;
  void* m_zip;
  char m_password[kMaxPasswordLength + 1];
};

}  // namespace SkinUI
