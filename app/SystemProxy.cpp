/*
 * Switches off proxy settings that send traffic only to this machine, for the interactive user. A
 * list that names any other host is left alone. ClassifyProxyServer splits a list into entries,
 * and IsLoopbackEntry tests each host. ResetSystemProxy first judges and clears the registry
 * value. Then, as the user, it turns the proxy off through WinINet for the default connection and
 * for each dial-up entry, and tells WinINet that the settings changed.
 */
#include "app/SystemProxy.h"

#include <windows.h>
#include <wininet.h>
#include <ras.h>
#include <raserror.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "app/InteractiveUser.h"
#include "app/ModuleFunction.h"
#include "ui/base/SystemLibrary.h"

namespace {

constexpr wchar_t kInternetSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

using InternetSetOptionWFn = BOOL(WINAPI*)(HINTERNET, DWORD, void*, DWORD);
using InternetQueryOptionWFn = BOOL(WINAPI*)(HINTERNET, DWORD, void*, DWORD*);
using RasEnumEntriesWFn = DWORD(WINAPI*)(const wchar_t*, const wchar_t*, RASENTRYNAMEW*, DWORD*, DWORD*);

// True only for 1 to maxLength ASCII digits, so signs, spaces and empty text never reach wcstoul.
bool AllDigits(const std::wstring& text, size_t maxLength) {
  if (text.empty() || text.size() > maxLength) return false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

bool IsLoopbackIpv4(const std::wstring& host) {
  std::wstring parts[4];
  size_t count = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = host.find(L'.', start);
    // A fifth part stops the check before it is stored, so parts[] is never overrun.
    if (count == 4) return false;
    parts[count++] = host.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
    if (dot == std::wstring::npos) break;
    start = dot + 1;
  }
  if (count != 4) return false;
  for (const std::wstring& part : parts) {
    if (!AllDigits(part, 3) || std::wcstoul(part.c_str(), nullptr, 10) > 255) return false;
  }
  return std::wcstoul(parts[0].c_str(), nullptr, 10) == 127;
}

bool IsLoopbackHost(const std::wstring& host) {
  if (CompareStringOrdinal(host.c_str(), -1, L"localhost", -1, TRUE) == CSTR_EQUAL) return true;
  return host == L"[::1]" || IsLoopbackIpv4(host);
}

// One entry: "[scheme=][scheme://]host[:port][/]".
bool IsLoopbackEntry(std::wstring entry) {
  const size_t equals = entry.find(L'=');
  if (equals != std::wstring::npos) entry.erase(0, equals + 1);
  const size_t scheme = entry.find(L"://");
  if (scheme != std::wstring::npos) entry.erase(0, scheme + 3);
  if (!entry.empty() && entry.back() == L'/') entry.pop_back();
  std::wstring host, rest;
  // A bracketed host keeps its brackets, so "[::1]:80" gives host "[::1]" and rest ":80".
  // Otherwise the host runs to the first colon.
  if (!entry.empty() && entry[0] == L'[') {
    const size_t close = entry.find(L']');
    if (close == std::wstring::npos) return false;
    host = entry.substr(0, close + 1);
    rest = entry.substr(close + 1);
  } else {
    const size_t colon = entry.find(L':');
    host = entry.substr(0, colon);
    rest = colon == std::wstring::npos ? std::wstring() : entry.substr(colon);
  }
  // Whatever follows the host must be a colon and 1 to 5 digits; a bare ":" or a path makes the
  // entry not loopback.
  if (!rest.empty() && (rest[0] != L':' || !AllDigits(rest.substr(1), 5))) return false;
  return IsLoopbackHost(host);
}

// Absent means no key, no value, or a list naming no host; Other means anything not shown to be
// loopback.
enum class RegistryProxy { Absent, Loopback, Other };

RegistryProxy ReadRegistryProxy(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, kInternetSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return RegistryProxy::Absent;
  }
  // The spare 4097th unit stays zero, which ends the text even when the stored value has no
  // terminator.
  std::vector<wchar_t> buffer(4097, 0);
  DWORD size = 4096 * sizeof(wchar_t);
  DWORD type = 0;
  const LONG status =
      RegQueryValueExW(key, L"ProxyServer", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return RegistryProxy::Absent;
  // Too long to read, or not text: not something we can tell is ours.
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return RegistryProxy::Other;
  switch (ClassifyProxyServer(buffer.data())) {
    case ProxyHosts::None:
      return RegistryProxy::Absent;
    case ProxyHosts::Loopback:
      return RegistryProxy::Loopback;
    case ProxyHosts::Other:
      break;
  }
  return RegistryProxy::Other;
}

void DisableRegistryProxy(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, kInternetSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  const DWORD disabled = 0;
  RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disabled), sizeof(disabled));
  RegDeleteValueW(key, L"ProxyServer");
  RegCloseKey(key);
}

// Reads the connection's flags and list in one query. It writes them back only when a manual proxy
// is on and every entry is loopback. A null connection selects the default LAN settings.
bool SwitchOffWith(HMODULE wininet, const wchar_t* connection) {
  const auto query = ModuleFunction<InternetQueryOptionWFn>(wininet, "InternetQueryOptionW");
  const auto set = ModuleFunction<InternetSetOptionWFn>(wininet, "InternetSetOptionW");
  if (!query || !set) return false;

  INTERNET_PER_CONN_OPTIONW options[2] = {};
  options[0].dwOption = INTERNET_PER_CONN_FLAGS;
  options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  INTERNET_PER_CONN_OPTION_LISTW list = {};
  list.dwSize = sizeof(list);
  list.pszConnection = const_cast<wchar_t*>(connection);
  list.dwOptionCount = 2;
  list.pOptions = options;
  DWORD size = sizeof(list);
  if (!query(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) return false;
  const DWORD flags = options[0].Value.dwValue;
  wchar_t* server = options[1].Value.pszValue;  // WinINet's allocation, freed here
  const bool loopback = (flags & PROXY_TYPE_PROXY) && server && ClassifyProxyServer(server) == ProxyHosts::Loopback;
  if (server) GlobalFree(server);
  if (!loopback) return false;

  // Only the proxy goes: the script and auto-detection flags stay as they were.
  options[0].Value.dwValue = (flags & ~PROXY_TYPE_PROXY) | PROXY_TYPE_DIRECT;
  // The list's pointer was freed above, so null is written in its place.
  options[1].Value.pszValue = nullptr;
  return set(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)) != FALSE;
}

// Asks once with a one-entry buffer. When the call reports a larger size, the buffer grows to that
// many entries plus one and the call is repeated; any other failure gives no names.
std::vector<std::wstring> DialUpEntryNamesWith(HMODULE rasapi) {
  std::vector<std::wstring> names;
  const auto enumEntries = ModuleFunction<RasEnumEntriesWFn>(rasapi, "RasEnumEntriesW");
  if (!enumEntries) return names;
  std::vector<RASENTRYNAMEW> entries(1);
  entries[0].dwSize = sizeof(RASENTRYNAMEW);
  DWORD bytes = sizeof(RASENTRYNAMEW);
  DWORD count = 0;
  DWORD status = enumEntries(nullptr, nullptr, entries.data(), &bytes, &count);
  if (status == ERROR_BUFFER_TOO_SMALL && bytes >= sizeof(RASENTRYNAMEW)) {
    RASENTRYNAMEW blank = {};
    entries.assign(bytes / sizeof(RASENTRYNAMEW) + 1, blank);
    entries[0].dwSize = sizeof(RASENTRYNAMEW);
    bytes = static_cast<DWORD>(entries.size() * sizeof(RASENTRYNAMEW));
    status = enumEntries(nullptr, nullptr, entries.data(), &bytes, &count);
  }
  if (status == ERROR_SUCCESS) {
    // Bounded by both count and the buffer's size, so a large count cannot read past the buffer.
    for (DWORD i = 0; i < count && i < entries.size(); ++i) names.push_back(entries[i].szEntryName);
  }
  return names;
}

}  // namespace

ProxyHosts ClassifyProxyServer(const std::wstring& server) {
  bool any = false;
  size_t start = 0;
  // Using <= lets the last entry, which has no separator after it, be read; start then passes the
  // size.
  while (start <= server.size()) {
    size_t end = start;
    while (end < server.size() && server[end] != L';' && !std::iswspace(server[end])) ++end;
    const std::wstring entry = server.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (!IsLoopbackEntry(entry)) return ProxyHosts::Other;
    any = true;
  }
  return any ? ProxyHosts::Loopback : ProxyHosts::None;
}

std::vector<std::wstring> DialUpEntryNames() {
  HMODULE rasapi = SkinUI::LoadSystemLibrary(L"rasapi32.dll");
  std::vector<std::wstring> names = DialUpEntryNamesWith(rasapi);
  if (rasapi) FreeLibrary(rasapi);
  return names;
}

bool SwitchOffLoopbackConnectionProxy(const wchar_t* connection) {
  HMODULE wininet = SkinUI::LoadSystemLibrary(L"wininet.dll");
  if (!wininet) return false;
  const bool switched = SwitchOffWith(wininet, connection);
  FreeLibrary(wininet);
  return switched;
}

void ResetSystemProxy(const InteractiveUser& user) {
  if (!user.Present()) return;
  const RegistryProxy registry = ReadRegistryProxy(user.Hive());
  // Cleared when it is loopback or names no host, never when it names another host.
  if (registry != RegistryProxy::Other) DisableRegistryProxy(user.Hive());

  // Loaded before impersonating: while the thread is the user, a path's drive may resolve through
  // the user's own device map.
  HMODULE wininet = SkinUI::LoadSystemLibrary(L"wininet.dll");
  if (!wininet) return;
  HMODULE rasapi = SkinUI::LoadSystemLibrary(L"rasapi32.dll");
  // WinINet and the phonebook keep their settings per user: read and written as the user.
  user.RunAsUser([&] {
    // SwitchOffWith still checks this connection's own list before changing anything.
    if (registry != RegistryProxy::Other) SwitchOffWith(wininet, nullptr);
    for (const std::wstring& entry : DialUpEntryNamesWith(rasapi)) SwitchOffWith(wininet, entry.c_str());
    const auto set = ModuleFunction<InternetSetOptionWFn>(wininet, "InternetSetOptionW");
    // These notices make WinINet reload the changed settings.
    if (set) {
      set(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
      set(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    }
  });
  if (rasapi) FreeLibrary(rasapi);
  FreeLibrary(wininet);
}
