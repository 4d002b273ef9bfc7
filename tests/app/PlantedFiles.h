#pragma once
#include <string>
#include <vector>

// Files an attacker plants where the elevated uninstaller might pick them up: copies of
// tests/fixtures/planted_marker (.exe or .dll) under the names of what the uninstaller runs and
// loads. Each leaves a marker file in kMarkerFolder when it runs or is loaded.
namespace enginetest {

constexpr const wchar_t* kMarkerFolder = L"C:\\qv-planted-markers";

// Copies the planted program as each of `programNames` and the planted library as each of
// `libraryNames` into `folder` (made when missing). False when a copy fails.
bool Plant(const std::wstring& folder, const std::vector<std::wstring>& programNames,
           const std::vector<std::wstring>& libraryNames);

// The markers left so far: for each, what ran or was loaded (its path and command line).
std::vector<std::wstring> Markers();
void ClearMarkers();

// Sets an environment variable of this process (which the programs it starts inherit) and puts
// the old value back at the end of the scope. A null value removes the variable.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_, old_;
  bool hadOld_ = false;
};

// Makes `folder` this process's working folder (which the programs it starts inherit) for the
// scope.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::wstring& folder);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::wstring old_;
};

// The load order that makes Wine search for these libraries the way Windows does (beside the
// executable first); without it Wine always loads its own, and a test could not fail. Without its
// debugger, a probe that crashes on a planted library ends instead of waiting to be debugged.
// Wine reads this from the environment it was started with: it must be set before the test starts.
constexpr const wchar_t* kNativeFirstOverrides = L"gdiplus,msimg32,wininet,oleacc=n,b;winedbg.exe=d";

}  // namespace enginetest
