#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The file the running executable's image was mapped from, held open for reading with read
// sharing only: while it is held nobody can write, rename or delete it. A running program's file
// can be renamed and another put under its name, so a name is only a lead: it is taken when the
// system confirms (ntdll's NtAreMappedFilesTheSame) that the file it opens is the very one the image was
// mapped from. The leads are the mapping's present name, which follows a rename, then the name
// the process was started by. Owns the handle; the destructor closes it.
class RunningImageFile {
 public:
  RunningImageFile() = default;
  ~RunningImageFile();
  RunningImageFile(const RunningImageFile&) = delete;
  RunningImageFile& operator=(const RunningImageFile&) = delete;

  // False, with a system error code in `error`, when no lead opens as the image's own file.
  bool Open(DWORD& error);
  // The whole file read through the held handle into `bytes`; false with the error when it
  // cannot be read.
  bool ReadAll(std::vector<BYTE>& bytes, DWORD& error) const;

 private:
  bool TryPath(const std::wstring& path, DWORD& error);

  HANDLE file_ = INVALID_HANDLE_VALUE;  // owned
};

// The mapping's present name of the running executable's image, as a drive path; empty when the
// system does not say or names no drive.
std::wstring MappedImagePath();

// Writes `bytes` into the new file `target` (never an existing one) and reads it back through
// the same handle: true only when the file holds exactly those bytes. On failure the error is in
// `error`; what was written stays for the caller to remove.
bool WriteCheckedCopy(const std::vector<BYTE>& bytes, const std::wstring& target, DWORD& error);
