/*
 * Reads a zip archive through minizip, with I/O callbacks over either a caller's memory block or a
 * Win32 file handle. OpenMemory and OpenFile build a Source. Open then wraps it in an archive
 * object and hands minizip a callback table whose opaque pointer is that Source; from then on the
 * archive owns the Source and any handle, and frees them in its destructor, on the failure paths
 * too. FindEntry walks the central directory comparing normalized names and records the entry's
 * directory position. Extract jumps back to that position and inflates the entry into the caller's
 * buffer.
 */
#include "ui/markup/SkinArchive.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "unzip.h"

namespace SkinUI {

// Where minizip reads from: a memory block or a file.
struct CSkinArchive::Source {
  // Used only by a memory source; position is the read offset that MemoryIo::Read advances and
  // MemoryIo::Seek sets.
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  // Stays INVALID_HANDLE_VALUE for a memory source; Open uses this to pick the memory callbacks,
  // and the destructor uses it to know there is no handle to close.
  HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

// The value returned becomes the stream minizip passes back to every callback, but the callbacks
// read the Source from opaque and ignore it.
voidpf OpenStream(voidpf opaque, const void*, int mode) {
  // Read-only: the archive is never written.
  return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

// Nothing to close here: the archive's destructor closes the handle and frees the Source.
int CloseStream(voidpf, voidpf) {
  return 0;
}

int StreamError(voidpf, voidpf) {
  return 0;
}

uLong WriteStream(voidpf, voidpf, const void*, uLong) {
  return 0;
}

struct MemoryIo {
  // Copies only what is left, so reads at the end return fewer bytes or none: with size 10 and
  // position 8, a request for 5 copies 2 and leaves position at 10.
  static uLong Read(voidpf opaque, voidpf, void* buffer, uLong size) {
    auto* source = static_cast<CSkinArchive::Source*>(opaque);
    const size_t left = source->size - source->position;
    const size_t count = size < left ? size : left;
    memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return static_cast<uLong>(count);
  }

  static ZPOS64_T Tell(voidpf opaque, voidpf) {
    return static_cast<CSkinArchive::Source*>(opaque)->position;
  }

  static long Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    auto* source = static_cast<CSkinArchive::Source*>(opaque);
    ZPOS64_T base = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
      case ZLIB_FILEFUNC_SEEK_CUR: base = source->position; break;
      case ZLIB_FILEFUNC_SEEK_END: base = source->size; break;
      default: return -1;
    }
    // Testing offset against size first keeps base + offset, both then at most size, from
    // wrapping. With size 100, SEEK_END with offset 0 lands at 100, and offset 1 fails with -1.
    if (offset > source->size || base + offset > source->size) {
      return -1;
    }
    source->position = static_cast<size_t>(base + offset);
    return 0;
  }
};

struct FileIo {
  // A failed ReadFile is reported to minizip as zero bytes read.
  static uLong Read(voidpf opaque, voidpf, void* buffer, uLong size) {
    DWORD read = 0;
    if (!ReadFile(static_cast<CSkinArchive::Source*>(opaque)->file, buffer, size, &read, nullptr)) {
      return 0;
    }
    return read;
  }

  static ZPOS64_T Tell(voidpf opaque, voidpf) {
    // Moving by zero from the current position yields the current offset; on failure every bit of
    // the result is set.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(static_cast<CSkinArchive::Source*>(opaque)->file, zero, &position, FILE_CURRENT)) {
      return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position.QuadPart);
  }

  static long Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    DWORD method;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET: method = FILE_BEGIN; break;
      case ZLIB_FILEFUNC_SEEK_CUR: method = FILE_CURRENT; break;
      case ZLIB_FILEFUNC_SEEK_END: method = FILE_END; break;
      default: return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(static_cast<CSkinArchive::Source*>(opaque)->file, distance, nullptr, method) ? 0 : -1;
  }
};

// Compares exactly `length` bytes and folds only A to Z, so bytes above 127 in the ANSI code page
// must match exactly.
bool AsciiEqualNoCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) {
      return false;
    }
  }
  return true;
}

}  // namespace

CSkinArchive::CSkinArchive(Source* source, const char* password) : m_source(source), m_zip(nullptr) {
  m_password[0] = '\0';
  if (password != nullptr) {
    // A longer password is cut to its first 64 characters; the buffer has room for 64 plus the
    // terminator, which is written explicitly because strncpy leaves it out when the source is
    // that long.
    strncpy(m_password, password, kMaxPasswordLength);
    m_password[kMaxPasswordLength] = '\0';
  }
}

CSkinArchive::~CSkinArchive() {
  // minizip is closed first, while the Source its callbacks were given still exists.
  if (m_zip != nullptr) {
    unzClose(static_cast<unzFile>(m_zip));
  }
  if (m_source->file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_source->file);
  }
  delete m_source;
}

CSkinArchive* CSkinArchive::Open(Source* source, const char* password) {
  CSkinArchive* archive = new (std::nothrow) CSkinArchive(source, password);
  // No archive exists yet to own the Source, so it and its handle are freed here.
  if (archive == nullptr) {
    if (source->file != INVALID_HANDLE_VALUE) {
      CloseHandle(source->file);
    }
    delete source;
    return nullptr;
  }
  zlib_filefunc64_def io = {};
  io.zopen64_file = OpenStream;
  io.zwrite_file = WriteStream;
  io.zclose_file = CloseStream;
  io.zerror_file = StreamError;
  io.opaque = source;
  // A memory Source never carries a handle, so the handle decides which callbacks minizip gets.
  if (source->file == INVALID_HANDLE_VALUE) {
    io.zread_file = MemoryIo::Read;
    io.ztell64_file = MemoryIo::Tell;
    io.zseek64_file = MemoryIo::Seek;
  } else {
    io.zread_file = FileIo::Read;
    io.ztell64_file = FileIo::Tell;
    io.zseek64_file = FileIo::Seek;
  }
  archive->m_zip = unzOpen2_64(source, &io);
  if (archive->m_zip == nullptr) {
    // The destructor skips unzClose because m_zip is null, but it still frees the Source and
    // closes its handle.
    delete archive;
    return nullptr;
  }
  return archive;
}

CSkinArchive* CSkinArchive::OpenMemory(const void* data, size_t size, const char* password) {
  // An empty block is rejected before anything is allocated.
  if (data == nullptr || size == 0) {
    return nullptr;
  }
  Source* source = new (std::nothrow) Source;
  if (source == nullptr) {
    return nullptr;
  }
  source->data = static_cast<const unsigned char*>(data);
  source->size = size;
  return Open(source, password);
}

CSkinArchive* CSkinArchive::OpenFile(const wchar_t* path, const char* password) {
  if (path == nullptr) {
    return nullptr;
  }
  // FILE_SHARE_READ lets other readers open the file meanwhile, while writers are refused.
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  Source* source = new (std::nothrow) Source;
  if (source == nullptr) {
    CloseHandle(file);
    return nullptr;
  }
  source->file = file;
  return Open(source, password);
}

bool CSkinArchive::NormalizeEntryName(const wchar_t* name, char** out) {
  *out = nullptr;
  if (name == nullptr) {
    return false;
  }
  // With length -1 the first call returns the size needed including the terminator; the second
  // call fills a buffer of exactly that size.
  const int size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return false;
  }
  char* text = static_cast<char*>(malloc(size));
  if (text == nullptr) {
    return false;
  }
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, text, size, nullptr, nullptr) != size) {
    free(text);
    return false;
  }
  // Backslashes become slashes; leading slashes go; runs of slashes collapse.
  char* write = text;
  // Compacted in place, which works because write never runs ahead of read. For example
  // "\skin\\main.xml" becomes "skin/main.xml": the leading slash is dropped because nothing has
  // been written yet, and the second slash of the pair is dropped because the last written
  // character is a slash. A trailing slash is kept.
  for (const char* read = text; *read != '\0'; ++read) {
    const char ch = (*read == '\\') ? '/' : *read;
    if (ch == '/' && (write == text || write[-1] == '/')) {
      continue;
    }
    *write++ = ch;
  }
  *write = '\0';
  *out = text;
  return true;
}

bool CSkinArchive::FindEntry(const wchar_t* name, Entry& entry) {
  char* wanted = nullptr;
  if (!NormalizeEntryName(name, &wanted)) {
    return false;
  }
  const size_t length = strlen(wanted);
  // Room for the wanted name plus its terminator. A longer stored name is copied only in part, but
  // its size_filename differs from length, so it is rejected before the bytes are compared.
  char* stored = static_cast<char*>(malloc(length + 1));
  bool found = false;
  unzFile zip = static_cast<unzFile>(m_zip);
  if (stored != nullptr) {
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
      unz_file_info64 info;
      if (unzGetCurrentFileInfo64(zip, &info, stored, static_cast<uLong>(length + 1), nullptr, 0, nullptr, 0) != UNZ_OK) {
        break;
      }
      if (info.size_filename != length || !AsciiEqualNoCase(stored, wanted, length)) {
        continue;
      }
      unz64_file_pos position;
      // The directory position lets Extract return to this entry without scanning the directory
      // again.
      if (unzGetFilePos64(zip, &position) != UNZ_OK) {
        break;
      }
      entry.directoryOffset = position.pos_in_zip_directory;
      entry.index = position.num_of_file;
      entry.size = info.uncompressed_size;
      // Bit 0 of the general-purpose flag marks an encrypted entry in the zip format.
      entry.encrypted = (info.flag & 1) != 0;
      found = true;
      break;
    }
  }
  free(stored);
  free(wanted);
  return found;
}

CSkinArchive::ExtractResult CSkinArchive::Extract(const Entry& entry, void* buffer, size_t size) {
  unzFile zip = static_cast<unzFile>(m_zip);
  unz64_file_pos position;
  position.pos_in_zip_directory = entry.directoryOffset;
  position.num_of_file = entry.index;
  if (unzGoToFilePos64(zip, &position) != UNZ_OK) {
    return ExtractFailed;
  }
  // minizip decrypts whenever it is given a password, so only encrypted entries get one.
  const char* password = (entry.encrypted && m_password[0] != '\0') ? m_password : nullptr;
  if (unzOpenCurrentFilePassword(zip, password) != UNZ_OK) {
    return ExtractFailed;
  }
  unsigned char* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  bool failed = false;
  while (done < size) {
    const size_t left = size - done;
    // Reads go in chunks of at most 2^30 bytes, because unzReadCurrentFile takes an unsigned count
    // and returns an int.
    const unsigned chunk = left < (1u << 30) ? static_cast<unsigned>(left) : (1u << 30);
    const int read = unzReadCurrentFile(zip, out + done, chunk);
    if (read < 0) {
      failed = true;
      break;
    }
    if (read == 0) {
      break;
    }
    done += static_cast<size_t>(read);
  }
  // The entry is closed before any result is chosen, so no return leaves it open.
  const int closed = unzCloseCurrentFile(zip);
  if (failed || done < size) {
    return ExtractFailed;  // includes data that ends before its declared size
  }
  // With a 100-byte entry, a 60-byte buffer is filled and yields ExtractMoreData. A 150-byte
  // buffer gets 100 bytes, then a zero read, and yields ExtractFailed above.
  if (entry.size > size) {
    return ExtractMoreData;
  }
  return closed == UNZ_OK ? ExtractOk : ExtractFailed;
}

}  // namespace SkinUI
