/*
 * Test helpers that copy the marker fixture into folders under chosen names, read back the marker
 * files those copies leave in kMarkerFolder, and set an environment variable or the working folder
 * for one scope. Plant and Markers meet only through that folder: ClearMarkers removes it, and
 * Markers reads whatever was written since. The two scope classes put back in their destructors
 * what their constructors found.
 */
#include "tests/app/PlantedFiles.h"

#include <windows.h>

#include "tests/app/EngineFixtures.h"

namespace enginetest {

bool Plant(const std::wstring& folder, const std::vector<std::wstring>& programNames,
           const std::vector<std::wstring>& libraryNames) {
  if (!MakeFolder(folder)) return false;
  const std::wstring program = FixtureExe(L"planted_marker.exe");
  const std::wstring library = FixtureExe(L"planted_marker.dll");
  for (const std::wstring& name : programNames) {
    // An existing file of that name is overwritten; the first failed copy ends the call and leaves
    // the earlier copies in place.
    if (!CopyFileW(program.c_str(), (folder + L"\\" + name).c_str(), FALSE)) return false;
  }
  for (const std::wstring& name : libraryNames) {
    if (!CopyFileW(library.c_str(), (folder + L"\\" + name).c_str(), FALSE)) return false;
  }
  return true;
}

std::vector<std::wstring> Markers() {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((std::wstring(kMarkerFolder) + L"\\*").c_str(), &entry);
  // No marker folder yet means no markers: an empty list.
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = std::wstring(kMarkerFolder) + L"\\" + entry.cFileName;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    std::wstring text = entry.cFileName;
    if (file != INVALID_HANDLE_VALUE) {
      wchar_t content[1024] = {};
      DWORD read = 0;
      // At most 2046 bytes (1023 characters) are read, so the text stays zero-ended; an odd last
      // byte is dropped by the division below. A marker that cannot be opened is listed by its
      // file name.
      ReadFile(file, content, sizeof(content) - sizeof(wchar_t), &read, nullptr);
      CloseHandle(file);
      text = std::wstring(content, read / sizeof(wchar_t));
    }
    found.push_back(text);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

void ClearMarkers() { RemoveTree(kMarkerFolder); }

ScopedVariable::ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
  wchar_t old[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, old, 4096);
  // GetEnvironmentVariableW returns 0 when the variable is unset, and the size it needs when 4096
  // is too small; both count as no old value, so the destructor removes the variable.
  hadOld_ = length > 0 && length < 4096;
  if (hadOld_) old_ = old;
  SetEnvironmentVariableW(name, value);
}

ScopedVariable::~ScopedVariable() {
  SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::wstring& folder) {
  wchar_t old[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, old);
  old_ = old;
  SetCurrentDirectoryW(folder.c_str());
}

ScopedWorkingFolder::~ScopedWorkingFolder() { SetCurrentDirectoryW(old_.c_str()); }

}  // namespace enginetest
