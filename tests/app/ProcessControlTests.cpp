// Ending the client's processes, switching the proxy off, and the request to the client core,
// against real processes, the prefix's registry and a real listener on 127.0.0.1:11720.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/ProcessControl.h"
#include "tests/app/CoreListener.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

double MillisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

class ClientProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(scratch_);
    ASSERT_TRUE(MakeFolder(scratch_ + L"\\Quorvex VPN"));
    ASSERT_TRUE(MakeFolder(scratch_ + L"\\elsewhere"));
    ASSERT_FALSE(FixtureExe(L"idle_process.exe").empty()) << "QV_FIXTURE_DIR not set";
  }
  void TearDown() override { RemoveTree(scratch_); }
  std::wstring In(const wchar_t* relative) const { return scratch_ + L"\\" + relative; }

  const std::wstring scratch_ = L"C:\\qv-process-tests";
};

TEST_F(ClientProcesses, KillProcessByNameEndsEveryMatchIgnoringCase) {
  ClientProcess client(In(L"Quorvex VPN\\Quorvex.exe"));
  ClientProcess core(In(L"Quorvex VPN\\QuorvexCore.exe"));
  ClientProcess coreOtherCase(In(L"elsewhere\\quorvexcore.exe"));
  ClientProcess transport(In(L"Quorvex VPN\\transport.exe"));
  ClientProcess lookalike(In(L"Quorvex VPN\\QuorvexCoreHelper.exe"));
  ClientProcess unrelated(In(L"elsewhere\\idle.exe"));
  for (const ClientProcess* p : {&client, &core, &coreOtherCase, &transport, &lookalike, &unrelated}) {
    ASSERT_TRUE(p->Running());
  }

  EXPECT_TRUE(KillProcessByName(L"QuorvexCore.exe"));
  // Awaited: both have ended by the time the call returns.
  EXPECT_TRUE(core.WaitForEnd(0));
  EXPECT_TRUE(coreOtherCase.WaitForEnd(0));
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(core.Handle(), &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(client.Running());
  EXPECT_TRUE(transport.Running());

  EXPECT_TRUE(KillProcessByName(L"Quorvex.exe"));
  EXPECT_TRUE(KillProcessByName(L"transport.exe"));
  EXPECT_TRUE(client.WaitForEnd(0));
  EXPECT_TRUE(transport.WaitForEnd(0));
  EXPECT_TRUE(lookalike.Running());
  EXPECT_TRUE(unrelated.Running());
}

// The deletions that follow the termination must not find the files still in use.
TEST_F(ClientProcesses, FilesOfEndedProcessesCanBeDeletedRightAway) {
  ClientProcess client(In(L"Quorvex VPN\\Quorvex.exe"));
  ClientProcess core(In(L"Quorvex VPN\\QuorvexCore.exe"));
  ASSERT_TRUE(client.Running());
  ASSERT_TRUE(core.Running());
  EXPECT_TRUE(KillProcessByName(L"Quorvex.exe"));
  EXPECT_TRUE(KillProcessByName(L"QuorvexCore.exe"));
  EXPECT_TRUE(DeleteFileW(In(L"Quorvex VPN\\Quorvex.exe").c_str())) << GetLastError();
  EXPECT_TRUE(DeleteFileW(In(L"Quorvex VPN\\QuorvexCore.exe").c_str())) << GetLastError();
}

TEST_F(ClientProcesses, KillProcessByNameWithoutMatchDoesNothing) {
  ClientProcess unrelated(In(L"elsewhere\\idle.exe"));
  const LARGE_INTEGER start = Now();
  EXPECT_TRUE(KillProcessByName(L"Quorvex.exe"));
  EXPECT_TRUE(KillProcessByName(L"QuorvexCore.exe"));
  EXPECT_TRUE(KillProcessByName(L"transport.exe"));
  EXPECT_LT(MillisecondsSince(start), 2900.0) << "waited the termination budget with nothing to wait for";
  EXPECT_TRUE(unrelated.Running());
}

// The wait after termination has one budget for all processes together.
TEST_F(ClientProcesses, WaitForProcessesToEndSharesOneBudget) {
  // A process that ends by itself within the budget is awaited to its end.
  ClientProcess soon(In(L"elsewhere\\soon.exe"), 1);
  ASSERT_TRUE(soon.Running());
  EXPECT_TRUE(WaitForProcessesToEnd({soon.Handle()}, 60000));
  EXPECT_TRUE(soon.WaitForEnd(0)) << "returned before the process ended";

  // Four that never end: the wait gives up after the budget, not after four budgets.
  ClientProcess late1(In(L"elsewhere\\late1.exe"));
  ClientProcess late2(In(L"elsewhere\\late2.exe"));
  ClientProcess late3(In(L"elsewhere\\late3.exe"));
  ClientProcess late4(In(L"elsewhere\\late4.exe"));
  const LARGE_INTEGER start = Now();
  EXPECT_FALSE(WaitForProcessesToEnd({late1.Handle(), late2.Handle(), late3.Handle(), late4.Handle()}, 1500));
  const double gaveUpAfter = MillisecondsSince(start);
  std::printf("[ measured ] four processes that never end, 1500 ms budget: %.0f ms\n", gaveUpAfter);
  EXPECT_GE(gaveUpAfter, 1450.0);
  EXPECT_LT(gaveUpAfter, 4500.0) << "each process got a budget of its own (6000 ms in all)";
  EXPECT_TRUE(late1.Running());
  EXPECT_TRUE(late4.Running());
}

// ---- Proxy

class SystemProxy : public ::testing::Test {
 protected:
  void TearDown() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride", L"AutoConfigURL"}) {
        RegDeleteValueW(key, name);
      }
      RegCloseKey(key);
    }
  }
};

TEST_F(SystemProxy, ResetDisablesTheProxyAndKeepsOtherSettings) {
  ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer", L"127.0.0.1:7890"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyOverride", L"localhost;127.*;<local>"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", L"http://127.0.0.1/pac"));

  ResetSystemProxy();

  DWORD enable = 1;
  ASSERT_TRUE(ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", enable));
  EXPECT_EQ(enable, 0u);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer"));
  std::wstring text;
  ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyOverride", text));
  EXPECT_EQ(text, L"localhost;127.*;<local>");
  ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, kInternetSettings, L"AutoConfigURL", text));
  EXPECT_EQ(text, L"http://127.0.0.1/pac");
}

TEST_F(SystemProxy, ResetWithoutProxyServerStillDisables) {
  ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
  ResetSystemProxy();
  DWORD enable = 1;
  ASSERT_TRUE(ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", enable));
  EXPECT_EQ(enable, 0u);
}

// ---- Core control request

const std::string kExpectedRequest =
    "PATCH /configs HTTP/1.1\r\n"
    "Host: 127.0.0.1:11720\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 24\r\n"
    "\r\n"
    "{\"tun\":{\"enable\":false}}";

TEST(CoreTunnel, ListenerReceivesExactlyTheRequest) {
  CoreListener core(CoreListener::Reply::Answer);
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  const LARGE_INTEGER start = Now();
  DisableCoreTunnel();
  const double elapsed = MillisecondsSince(start);
  ASSERT_TRUE(core.WaitForConnectionEnd(5000)) << "the connection was not closed";
  EXPECT_EQ(core.Received().size(), 126u);
  EXPECT_EQ(core.Received(), kExpectedRequest);
  const size_t bodyStart = core.Received().find("\r\n\r\n");
  ASSERT_NE(bodyStart, std::string::npos);
  EXPECT_EQ(core.Received().size() - bodyStart - 4, 24u) << "body length as announced";
  EXPECT_LT(elapsed, 1500.0) << "an answering core is not waited on for the time-out";
}

TEST(CoreTunnel, NothingListeningReturnsAtOnce) {
  const LARGE_INTEGER start = Now();
  DisableCoreTunnel();
  const double elapsed = MillisecondsSince(start);
  std::printf("[ measured ] DisableCoreTunnel, nothing listening: %.0f ms\n", elapsed);
  EXPECT_LT(elapsed, 1000.0);
}

TEST(CoreTunnel, SilentCoreIsGivenUpAfterTheTwoSecondTimeout) {
  CoreListener core(CoreListener::Reply::Silent);
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  const LARGE_INTEGER start = Now();
  DisableCoreTunnel();
  const double elapsed = MillisecondsSince(start);
  std::printf("[ measured ] DisableCoreTunnel, core never answers: %.0f ms\n", elapsed);
  EXPECT_GE(elapsed, 1500.0);
  EXPECT_LT(elapsed, 6000.0);
  ASSERT_TRUE(core.WaitForConnectionEnd(5000));
  EXPECT_EQ(core.Received(), kExpectedRequest);
}

}  // namespace
