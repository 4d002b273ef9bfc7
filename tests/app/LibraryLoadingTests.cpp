// Where the uninstaller's libraries come from when an attacker has planted libraries of the same
// names beside the executable and in its working folder, and Wine searches the way Windows does
// (native first: WINEDLLOVERRIDES, set for this executable by its ctest entry). Each case runs
// tests/fixtures/library_probe in a process of its own.
#include <windows.h>
// delayimp.h needs the Windows types first.
#include <delayimp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/EngineFixtures.h"
#include "tests/app/PlantedFiles.h"
#include "tests/support/ProcessRunner.h"
#include "ui/base/SystemLibrary.h"

using namespace enginetest;
using testsupport::RunProcess;

namespace {

const wchar_t* const kRoot = L"C:\\qv-libraries";
const std::vector<std::wstring> kLibraries = {L"gdiplus.dll", L"msimg32.dll", L"wininet.dll", L"oleacc.dll"};

std::wstring Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

std::wstring SystemFolderLower() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return Lower(folder);
}

std::string ReadText(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  char buffer[4096] = {};
  DWORD read = 0;
  ReadFile(h, buffer, sizeof(buffer) - 1, &read, nullptr);
  CloseHandle(h);
  return std::string(buffer, read);
}

// "name=path" lines of the probe's result, the path in lower case.
std::vector<std::pair<std::wstring, std::wstring>> ParseResult(const std::string& text) {
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      const std::wstring name(line.begin(), line.begin() + equals);
      const std::wstring path(line.begin() + equals + 1, line.end());
      lines.emplace_back(name, Lower(path));
    }
    start = end + 1;
  }
  return lines;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Join(const std::vector<std::wstring>& texts) {
  std::string joined;
  for (const std::wstring& t : texts) joined += Narrow(t) + "\n";
  return joined;
}

// The probe in a folder of planted libraries, started from another such folder, native first.
class PlantedLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wine takes the load order from the environment it was started with (ctest sets it for
    // this executable); setting it from here would not reach the probe.
    wchar_t overrides[256] = {};
    GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 256);
    ASSERT_STREQ(kNativeFirstOverrides, overrides) << "start the tests with WINEDLLOVERRIDES set";
    RemoveTree(kRoot);
    ClearMarkers();
    exeFolder_ = std::wstring(kRoot) + L"\\Downloads\\Quorvex";
    workFolder_ = std::wstring(kRoot) + L"\\Working folder";
    ASSERT_TRUE(Plant(exeFolder_, {}, kLibraries));
    ASSERT_TRUE(Plant(workFolder_, {}, kLibraries));
    probe_ = exeFolder_ + L"\\library_probe.exe";
    ASSERT_TRUE(CopyFileW(FixtureExe(L"library_probe.exe").c_str(), probe_.c_str(), FALSE));
  }
  void TearDown() override {
    RemoveTree(kRoot);
    ClearMarkers();
  }

  std::vector<std::pair<std::wstring, std::wstring>> Run(const std::wstring& arguments) {
    ScopedWorkingFolder working(workFolder_);
    DeleteFileW((probe_ + L".result").c_str());
    const auto run = RunProcess(L"\"" + probe_ + L"\" " + arguments, 30000);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(0u, run.exitCode);
    return ParseResult(ReadText(probe_ + L".result"));
  }

  std::wstring exeFolder_, workFolder_, probe_;
};

TEST_F(PlantedLibraries, BareNamesWouldLoadThePlantedOnes) {
  // The comparison that shows the set-up can catch a fault: loading by bare name, as before,
  // picks the libraries beside the executable. (Wine names a module by the file it found even
  // when it loads its own instead: the markers are what prove a planted library ran.)
  const auto loaded = Run(L"bare");
  ASSERT_EQ(kLibraries.size(), loaded.size());
  for (const auto& library : loaded) {
    EXPECT_EQ(Lower(exeFolder_ + L"\\" + library.first), library.second) << Narrow(library.first);
  }
  EXPECT_EQ(kLibraries.size(), Markers().size());
}

TEST_F(PlantedLibraries, TheProgramAndTheFrameworkLoadFromTheSystemFolderOnly) {
  // "program": the entry point's restricted search first; "helpers": the loading helpers alone,
  // as in a program that never restricts its search; "restricted": loading by bare name after
  // the entry point's restricted search, as any other code of the process might.
  for (const wchar_t* mode : {L"program", L"helpers", L"restricted"}) {
    const auto loaded = Run(mode);
    ASSERT_EQ(kLibraries.size(), loaded.size()) << Narrow(mode);
    for (const auto& library : loaded) {
      EXPECT_EQ(SystemFolderLower() + L"\\" + library.first, library.second)
          << Narrow(mode) << ": " << Narrow(library.first);
    }
    EXPECT_EQ("", Join(Markers())) << Narrow(mode) << ": a planted library was loaded";
  }
}

TEST_F(PlantedLibraries, PluginNamesNeverResolveBesideTheExecutable) {
  ASSERT_TRUE(Plant(exeFolder_, {}, {L"plugin.dll"}));
  ASSERT_TRUE(Plant(workFolder_, {}, {L"plugin.dll"}));
  ASSERT_TRUE(Plant(exeFolder_ + L"\\plugins", {}, {L"plugin.dll"}));
  const std::wstring fullPath = exeFolder_ + L"\\plugins\\plugin.dll";
  struct Case {
    const char* what;
    std::wstring name, expected;
  } cases[] = {
      {"bare name: system folder only", L"plugin.dll", L"-"},
      {"relative path: refused", L"plugins\\plugin.dll", L"-"},
      {"relative path from the working folder: refused", L".\\plugin.dll", L"-"},
      {"a system library by bare name", L"msimg32.dll", SystemFolderLower() + L"\\msimg32.dll"},
  };
  for (const Case& c : cases) {
    const auto loaded = Run(L"plugin \"" + c.name + L"\"");
    ASSERT_EQ(1u, loaded.size()) << c.what;
    EXPECT_EQ(c.expected, loaded[0].second) << c.what;
  }
  EXPECT_EQ("", Join(Markers())) << "a planted library was loaded";

  // A full path loads exactly that file.
  const auto loaded = Run(L"plugin \"" + fullPath + L"\"");
  ASSERT_EQ(1u, loaded.size());
  EXPECT_EQ(Lower(fullPath), loaded[0].second);
  ASSERT_EQ(1u, Markers().size());
  EXPECT_EQ(Lower(fullPath), Lower(Markers()[0]));
}

}  // namespace

TEST(SystemLibrary, OnlyBareFileNamesAreSystemLibraries) {
  for (const wchar_t* name : {L"C:\\windows\\system32\\msimg32.dll", L"system32\\msimg32.dll",
                              L"..\\msimg32.dll", L"", L".", L"c:msimg32.dll"}) {
    EXPECT_EQ(nullptr, SkinUI::LoadSystemLibrary(name)) << Narrow(name);
    EXPECT_EQ(nullptr, SkinUI::LoadSystemLibraryByFullPath(name)) << Narrow(name);
  }
  EXPECT_EQ(nullptr, SkinUI::LoadSystemLibrary(nullptr));
  EXPECT_EQ(nullptr, SkinUI::LoadSystemLibrary(L"no-such-library.dll"));
  // The fallback for systems without the search flags: the file in the system folder.
  HMODULE module = SkinUI::LoadSystemLibraryByFullPath(L"msimg32.dll");
  ASSERT_NE(nullptr, module);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  EXPECT_EQ(SystemFolderLower() + L"\\msimg32.dll", Lower(path));
  FreeLibrary(module);
}

// ---- The delay-load hook's failure

extern "C" PfnDliHook __pfnDliNotifyHook2;

namespace {

struct RaisedFailure {
  DWORD code = 0;
  DWORD arguments = 0;
  ULONG_PTR first = 0;
};
RaisedFailure g_raised;

// Records the hook's exception and lets the raise return, as a caller's handler that reads the
// record and carries on would.
LONG CALLBACK RecordDelayLoadFailure(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  g_raised.code = record->ExceptionCode;
  g_raised.arguments = record->NumberParameters;
  g_raised.first = record->NumberParameters > 0 ? record->ExceptionInformation[0] : 0;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// A library that cannot be loaded from the system folder fails as the helper's own failures do:
// the exception carries the load record itself, whose fields a handler reads.
TEST(SystemLibrary, DelayLoadFailureCarriesTheLoadRecord) {
  ASSERT_NE(nullptr, __pfnDliNotifyHook2);
  DelayLoadInfo info = {};
  info.cb = sizeof(info);
  info.szDll = "no-such-library.dll";
  g_raised = RaisedFailure();
  PVOID handler = AddVectoredExceptionHandler(1, RecordDelayLoadFailure);
  ASSERT_NE(nullptr, handler);
  const FARPROC loaded = __pfnDliNotifyHook2(dliNotePreLoadLibrary, &info);
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(nullptr, loaded);
  EXPECT_EQ(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), g_raised.code);
  ASSERT_EQ(1u, g_raised.arguments);
  ASSERT_EQ(reinterpret_cast<ULONG_PTR>(&info), g_raised.first) << "not the record";
  const DelayLoadInfo* carried = reinterpret_cast<const DelayLoadInfo*>(g_raised.first);
  EXPECT_STREQ("no-such-library.dll", carried->szDll);
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), carried->dwLastError);
}
