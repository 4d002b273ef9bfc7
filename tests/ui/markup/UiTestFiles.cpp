/*
 * File helpers shared by the markup tests. They build fixture paths next to the test executable,
 * read and write whole files, provide a temporary folder that deletes itself, copy the skin
 * fixture folder, and reset CPaintHost's resource settings. Failures are reported through an empty
 * string or false, never by throwing.
 */
#include "tests/ui/markup/UiTestFiles.h"

#include <shellapi.h>

#include "tests/support/ProcessRunner.h"
#include "ui/window/PaintHost.h"

namespace uitest {

std::wstring FixturePath(const std::wstring& name) {
  std::wstring folder = testsupport::ExecutableDirectory();
  // Wine names a program outside every drive "unix\...", which only works as "\\?\unix\...".
  if (folder.compare(0, 5, L"unix\\") == 0) {
    folder = L"\\\\?\\" + folder;
  }
  return folder + L"fixtures\\" + name;
}

std::string ReadFixture(const std::wstring& name) {
  std::string bytes;
  const HANDLE file = CreateFileW(FixturePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return bytes;
  }
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size)) {
    // The whole file is read in one call. A failed or short read clears the result, so callers see
    // only complete bytes or nothing.
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  // An empty string skips WriteFile and still counts as success, leaving the empty file that
  // CREATE_ALWAYS created.
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                    written == bytes.size());
  CloseHandle(file);
  return ok;
}

TempFolder::TempFolder(const wchar_t* tag) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Counts up from a tick-based number past folders that already exist. Any other error stops the
  // search with m_path empty, and the destructor then does nothing.
  for (unsigned i = GetTickCount() % 100000;; ++i) {
    std::wstring candidate = std::wstring(temp) + L"skinui-" + tag + L"-" + std::to_wstring(i);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      m_path = candidate + L"\\";
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
}

TempFolder::~TempFolder() {
  if (m_path.empty()) {
    return;
  }
  // Double-terminated list of one folder for SHFileOperationW.
  std::wstring from = m_path.substr(0, m_path.size() - 1);
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // The folder is deleted with its content, without confirmation prompts or progress windows.
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

bool CopySkinFolder(const std::wstring& folder) {
  const wchar_t* files[] = {L"main.xml", L"img\\close.png", L"empty.xml", L"four_mib.xml", L"too_big.xml"};
  // The img subfolder must exist before img\close.png can be copied. Its result is ignored, so a
  // failure here shows up as a failed copy.
  CreateDirectoryW((folder + L"img").c_str(), nullptr);
  for (const wchar_t* name : files) {
    if (!CopyFileW(FixturePath(std::wstring(L"skin\\") + name).c_str(), (folder + name).c_str(), FALSE)) {
      return false;
    }
  }
  return true;
}

void ResetResourceSettings() {
  using SkinUI::CPaintHost;
  // Clears the archive name with caching on and no password, then closes whatever archive is still
  // open.
  CPaintHost::SetResourceArchive(L"", true, nullptr);
  CPaintHost::ReleaseResourceArchive();
  CPaintHost::SetResourceFolder(L"");
  CPaintHost::SetResourceInstance(nullptr);
}

}  // namespace uitest
