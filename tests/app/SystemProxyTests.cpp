// Switching the client's loopback proxy off and leaving every other proxy alone, read back from
// the prefix's registry and from WinINet itself (InternetQueryOptionW).
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>

#include "app/SystemProxy.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

// Key under HKEY_CURRENT_USER that holds the LAN proxy values. The tests stage values here and
// rely on WinINet reporting what was staged.
constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Copies each wide character into a char, which keeps ASCII text as it is. It is used only to
// label failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

TEST(ProxyServerText, ClassifiesEveryEntry) {
  const struct {
    const wchar_t* server;
    ProxyHosts hosts;
  } cases[] = {
      {L"127.0.0.1:7890", ProxyHosts::Loopback},
      {L"127.8.9.10:1080", ProxyHosts::Loopback},
      {L"localhost:1080", ProxyHosts::Loopback},
      {L"LocalHost", ProxyHosts::Loopback},
      {L"[::1]:8080", ProxyHosts::Loopback},
      {L"http=127.0.0.1:7890;https=127.0.0.1:7890;socks=localhost:7891", ProxyHosts::Loopback},
      {L"http://127.0.0.1:7890/", ProxyHosts::Loopback},
      {L" 127.0.0.1:7890 ; ;", ProxyHosts::Loopback},
      {L"http=127.0.0.1:7890 https=127.0.0.1:7890", ProxyHosts::Loopback},
      {L"", ProxyHosts::None},
      {L" ;; ", ProxyHosts::None},
      {L"proxy.corp.example:3128", ProxyHosts::Other},
      {L"http=127.0.0.1:7890;https=proxy.corp.example:443", ProxyHosts::Other},
      {L"10.0.0.1:8080", ProxyHosts::Other},
      {L"128.0.0.1:80", ProxyHosts::Other},
      {L"127.0.0.1.evil.example:80", ProxyHosts::Other},
      {L"localhost.corp.example:80", ProxyHosts::Other},
      {L"127.0.0.256:80", ProxyHosts::Other},
      {L"127.0.0:80", ProxyHosts::Other},
      {L"127.0.0.1:port", ProxyHosts::Other},
      {L"127.0.0.1:80@proxy.corp.example", ProxyHosts::Other},
      {L"[::1", ProxyHosts::Other},
      {L"[::2]:80", ProxyHosts::Other},
      {L"http=", ProxyHosts::Other},
  };
  // The server text goes into the failure message, so a failing row can be told apart from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(ClassifyProxyServer(c.server), c.hosts) << Narrow(c.server);
}

// What WinINet itself reports for the LAN settings.
struct WinInetProxy {
  // Bit set of PROXY_TYPE_* values from INTERNET_PER_CONN_FLAGS. The tests look only at
  // PROXY_TYPE_PROXY and PROXY_TYPE_DIRECT.
  DWORD flags = 0;
  std::wstring server;
};

// Reads one connection's flags and proxy server in a single InternetQueryOptionW call; a null
// connection means the LAN settings. On failure it returns false and leaves out unchanged.
bool QueryWinInetProxy(WinInetProxy& out, const wchar_t* connection = nullptr) {
  INTERNET_PER_CONN_OPTIONW options[2] = {};
  options[0].dwOption = INTERNET_PER_CONN_FLAGS;
  options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  INTERNET_PER_CONN_OPTION_LISTW list = {};
  list.dwSize = sizeof(list);
  list.pszConnection = const_cast<wchar_t*>(connection);
  list.dwOptionCount = 2;
  list.pOptions = options;
  // The list itself has a fixed size; the server string comes back as its own allocation, pointed
  // to from options[1].
  DWORD size = sizeof(list);
  if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) return false;
  out.flags = options[0].Value.dwValue;
  // A null server pointer (no proxy server set) becomes an empty string, which the tests read as
  // "no server".
  out.server = options[1].Value.pszValue ? options[1].Value.pszValue : L"";
  // WinINet allocates the returned server string, and the caller frees it with GlobalFree.
  if (options[1].Value.pszValue) GlobalFree(options[1].Value.pszValue);
  return true;
}

// Sets a connection's proxy through WinINet, as a client or the user's settings dialog does.
bool SetWinInetProxy(const wchar_t* connection, const wchar_t* server) {
  INTERNET_PER_CONN_OPTIONW options[2] = {};
  options[0].dwOption = INTERNET_PER_CONN_FLAGS;
  // Turns the proxy on and keeps direct access in the flags. A later switch-off then shows as
  // PROXY_TYPE_PROXY gone while PROXY_TYPE_DIRECT is still set.
  options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
  options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  options[1].Value.pszValue = const_cast<wchar_t*>(server);
  INTERNET_PER_CONN_OPTION_LISTW list = {};
  list.dwSize = sizeof(list);
  list.pszConnection = const_cast<wchar_t*>(connection);
  list.dwOptionCount = 2;
  list.pOptions = options;
  // InternetSetOptionW returns a BOOL; comparing with FALSE gives a plain bool.
  return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)) != FALSE;
}

// Each test starts with none of the four proxy values and leaves none behind, because Clear runs
// in both SetUp and TearDown.
class SystemProxy : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    HKEY key = nullptr;
    // If the key cannot be opened for writing, nothing is cleared. Deleting a value that is
    // already absent fails quietly, and that result is ignored.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride", L"AutoConfigURL"}) {
        RegDeleteValueW(key, name);
      }
      RegCloseKey(key);
    }
  }
  // Stages an enabled proxy with the given server. It also writes an override list and a
  // configuration script that the reset must leave exactly as written.
  static void Stage(const std::wstring& server) {
    ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer", server));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyOverride", L"localhost;127.*;<local>"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", L"http://wpad.corp.example/pac"));
  }
  static DWORD ProxyEnable() {
    // Stays 0xFFFF when ProxyEnable is missing or unreadable. A deleted value therefore fails both
    // the 0 and the 1 expectation instead of passing as 0.
    DWORD value = 0xFFFF;
    ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", value);
    return value;
  }
  static void ExpectOtherSettingsKept() {
    std::wstring text;
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyOverride", text));
    EXPECT_EQ(text, L"localhost;127.*;<local>");
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", text));
    EXPECT_EQ(text, L"http://wpad.corp.example/pac");
  }
};

// After the reset, ProxyEnable must be kept and set to 0, ProxyServer must be deleted, the
// override and script must stay, and WinINet must agree.
TEST_F(SystemProxy, LoopbackProxyIsSwitchedOffInTheRegistryAndInWinInet) {
  for (const wchar_t* server : {L"127.0.0.1:7890", L"http=127.0.0.1:7890;https=127.0.0.1:7890", L"localhost:1080",
                                L"[::1]:7890"}) {
    SCOPED_TRACE(Narrow(server));
    Stage(server);
    WinInetProxy before;
    ASSERT_TRUE(QueryWinInetProxy(before));
    // Precondition: WinINet must see the staged proxy first, or the "no proxy" result afterwards
    // would prove nothing.
    ASSERT_TRUE(before.flags & PROXY_TYPE_PROXY);

    ResetSystemProxy(RunningAccount());

    EXPECT_EQ(ProxyEnable(), 0u);
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer"));
    ExpectOtherSettingsKept();
    WinInetProxy after;
    ASSERT_TRUE(QueryWinInetProxy(after));
    EXPECT_FALSE(after.flags & PROXY_TYPE_PROXY);
    EXPECT_TRUE(after.server.empty()) << Narrow(after.server);
  }
}

// A proxy the user set up for another purpose stays exactly as it was, in both places.
TEST_F(SystemProxy, ProxyNamingAnotherHostIsLeftAlone) {
  // The third server starts like a loopback address but names another host, so it must be treated
  // as Other and kept.
  for (const wchar_t* server : {L"proxy.corp.example:3128", L"http=127.0.0.1:7890;https=proxy.corp.example:443",
                                L"127.0.0.1.evil.example:80"}) {
    SCOPED_TRACE(Narrow(server));
    Stage(server);
    ResetSystemProxy(RunningAccount());

    EXPECT_EQ(ProxyEnable(), 1u);
    std::wstring text;
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer", text));
    // The server is compared in full, not only checked for presence, so no rewriting of the text
    // passes.
    EXPECT_EQ(text, server);
    ExpectOtherSettingsKept();
    WinInetProxy after;
    ASSERT_TRUE(QueryWinInetProxy(after));
    EXPECT_TRUE(after.flags & PROXY_TYPE_PROXY);
    EXPECT_FALSE(after.server.empty());
  }
}

// With ProxyEnable set and no server at all, the reset still writes 0.
TEST_F(SystemProxy, WithoutProxyServerProxyEnableIsStillCleared) {
  ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
  ResetSystemProxy(RunningAccount());
  EXPECT_EQ(ProxyEnable(), 0u);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer"));
}

// One connection's own settings, as for each dial-up/VPN entry. Wine keeps one set of settings
// for all connections (and has no phonebook), so the named entry reads and writes the LAN's.
TEST_F(SystemProxy, ConnectionProxyIsSwitchedOffOnlyWhenLoopback) {
  const wchar_t* const entry = L"Office VPN";
  // Staged so the test can check that switching off the connection's proxy leaves the
  // configuration script alone.
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", L"http://wpad.corp.example/pac"));
  ASSERT_TRUE(SetWinInetProxy(entry, L"proxy.corp.example:3128"));
  // Returns false because the server names another host; the query then confirms the entry is
  // unchanged.
  EXPECT_FALSE(SwitchOffLoopbackConnectionProxy(entry));
  WinInetProxy state;
  ASSERT_TRUE(QueryWinInetProxy(state, entry));
  EXPECT_TRUE(state.flags & PROXY_TYPE_PROXY);
  EXPECT_EQ(state.server, L"proxy.corp.example:3128");

  ASSERT_TRUE(SetWinInetProxy(entry, L"127.0.0.1:7890"));
  // With a loopback server the call returns true. The flags then lose PROXY_TYPE_PROXY, keep
  // PROXY_TYPE_DIRECT, and the server is emptied.
  EXPECT_TRUE(SwitchOffLoopbackConnectionProxy(entry));
  ASSERT_TRUE(QueryWinInetProxy(state, entry));
  EXPECT_FALSE(state.flags & PROXY_TYPE_PROXY);
  EXPECT_TRUE(state.flags & PROXY_TYPE_DIRECT);
  EXPECT_TRUE(state.server.empty());
  std::wstring script;
  ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", script));
  EXPECT_EQ(script, L"http://wpad.corp.example/pac") << "the configuration script stays";

  // A second call on the entry that is already switched off returns false. The result therefore
  // means that this call changed something.
  EXPECT_FALSE(SwitchOffLoopbackConnectionProxy(entry)) << "nothing left to switch off";
}

}  // namespace
