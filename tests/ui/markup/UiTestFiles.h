#pragma once

#include <windows.h>

#include <string>

namespace uitest {

// Path of a file made by make_fixtures.py, next to the test executable.
std::wstring FixturePath(const std::wstring& name);
// The bytes of a fixture file (empty when it cannot be read).
std::string ReadFixture(const std::wstring& name);

bool WriteBytes(const std::wstring& path, const std::string& bytes);

// A fresh folder below the temporary folder, removed with its content by the destructor.
class TempFolder {
public:
  explicit TempFolder(const wchar_t* tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder with a trailing backslash.
  const std::wstring& Path() const { return m_path; }

private:
  std::wstring m_path;
};

// Copies the fixture folder "skin" (main.xml, img\close.png, ...) into `folder`.
bool CopySkinFolder(const std::wstring& folder);

// Plain files, no folder, no archive, caching on, no password.
void ResetResourceSettings();

}  // namespace uitest
