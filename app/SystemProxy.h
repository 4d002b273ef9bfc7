#pragma once
#include <string>
#include <vector>

class InteractiveUser;

// What a proxy server text ("host:port", or "scheme=host:port;scheme=host:port ...") names.
enum class ProxyHosts {
  None,      // no entry at all (empty, or separators only)
  Loopback,  // every entry's host is 127.0.0.0/8, "localhost" or "[::1]": the client's kind
  Other,     // some entry names another host, or cannot be read
};
ProxyHosts ClassifyProxyServer(const std::wstring& server);

// Switches `user`'s proxy off where it is a loopback proxy (the client's), and leaves a proxy
// naming any other host exactly as it was; nothing for nobody:
//  - their hive: unless "ProxyServer" names another host, "ProxyEnable" is set to 0 and
//    "ProxyServer" deleted;
//  - WinINet's own copies, as the user (impersonated; skipped for a user without a token): the
//    LAN settings (unless the registry named another host) and every dial-up/VPN entry whose
//    proxy is loopback get their proxy switched off through INTERNET_OPTION_PER_CONNECTION_OPTION,
//    keeping the automatic-configuration script and auto-detection as they are; then WinINet is
//    told that its settings changed.
void ResetSystemProxy(const InteractiveUser& user);

// One WinINet connection (null: the LAN settings): switches its proxy off when it is enabled and
// names loopback hosts alone. True when it was switched off.
bool SwitchOffLoopbackConnectionProxy(const wchar_t* connection);

// The user's dial-up and VPN entries (every phonebook); empty when there are none or RAS is
// missing.
std::vector<std::wstring> DialUpEntryNames();
