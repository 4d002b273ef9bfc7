#include "app/ShellLinks.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace {

constexpr DWORD kPathUnits = 32768;

// COM for the current thread, for as long as the object lives.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // Usable when this thread has COM now, in either model.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

std::wstring Expanded(const wchar_t* text) {
  std::vector<wchar_t> buffer(kPathUnits, 0);
  const DWORD length = ExpandEnvironmentStringsW(text, buffer.data(), kPathUnits);
  return length == 0 || length > kPathUnits ? std::wstring() : std::wstring(buffer.data());
}

}  // namespace

bool ReadShellLinkTarget(const std::wstring& linkPath, std::wstring& target) {
  target.clear();
  ComScope com;
  if (!com.Usable()) return false;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  bool read = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
      std::vector<wchar_t> raw(kPathUnits, 0);
      // S_FALSE: the link names no file-system path (a shell item, an advertised program).
      if (link->GetPath(raw.data(), static_cast<int>(raw.size()), nullptr, SLGP_RAWPATH) == S_OK && raw[0]) {
        target = Expanded(raw.data());
        read = !target.empty();
      }
    }
    file->Release();
  }
  link->Release();
  return read;
}
