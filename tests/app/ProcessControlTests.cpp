// Ending the client's processes and the request to the client core, against real processes and a
// real listener on 127.0.0.1:11720.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ProcessControl.h"
#include "tests/app/CoreListener.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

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

// A bound for what must come: only reached when it never does, so loaded machines pass too.
constexpr DWORD kGenerousMs = 60000;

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

// Only the client's own copies go: the name must match and the image must lie inside one of the
// client's folders, however the folder is written.
TEST_F(ClientProcesses, KillProcessByNameEndsOnlyMatchesInsideTheClientFolders) {
  const std::vector<std::wstring> folders = {In(L"quorvex vpn\\bin\\..\\"), In(L"AppData\\Quorvex")};
  ASSERT_TRUE(MakeFolder(In(L"AppData\\Quorvex\\core")));
  ASSERT_TRUE(MakeFolder(In(L"Quorvex VPN\\bin")));
  ASSERT_TRUE(MakeFolder(In(L"Quorvex VPN2")));
  struct Case {
    const wchar_t* image;
    const wchar_t* name;  // the name asked for
    bool ended;
  } cases[] = {
      {L"Quorvex VPN\\QuorvexCore.exe", L"QuorvexCore.exe", true},
      {L"Quorvex VPN\\bin\\quorvexcore.exe", L"QuorvexCore.exe", true},  // the name in another case
      {L"AppData\\Quorvex\\core\\transport.exe", L"transport.exe", true},  // in the data folder
      {L"elsewhere\\transport.exe", L"transport.exe", false},          // same name, another program
      {L"Quorvex VPN2\\transport.exe", L"transport.exe", false},       // a folder that only starts alike
      {L"elsewhere\\Quorvex.exe", L"Quorvex.exe", false},
      {L"Quorvex VPN\\QuorvexCoreHelper.exe", L"QuorvexCore.exe", false},  // another name
      {L"Quorvex VPN\\idle.exe", L"transport.exe", false},
  };
  std::vector<std::unique_ptr<ClientProcess>> processes;
  for (const Case& c : cases) {
    processes.push_back(std::make_unique<ClientProcess>(In(c.image)));
    ASSERT_TRUE(processes.back()->Running()) << Narrow(c.image);
  }

  for (const wchar_t* name : {L"Quorvex.exe", L"QuorvexCore.exe", L"transport.exe"}) {
    EXPECT_TRUE(KillProcessByName(name, folders));
  }
  for (size_t i = 0; i < processes.size(); ++i) {
    // Awaited: an ended process has ended by the time the call returns.
    EXPECT_EQ(processes[i]->WaitForEnd(0), cases[i].ended) << Narrow(cases[i].image);
  }
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(processes[0]->Handle(), &code));
  EXPECT_EQ(code, 0u);
}

// With no folder, or only folders that do not hold the program, nothing is ended.
TEST_F(ClientProcesses, KillProcessByNameWithoutFoldersEndsNothing) {
  ClientProcess client(In(L"Quorvex VPN\\transport.exe"));
  ASSERT_TRUE(client.Running());
  EXPECT_TRUE(KillProcessByName(L"transport.exe", {}));
  EXPECT_TRUE(KillProcessByName(L"transport.exe", {L"", L"relative\\Quorvex VPN"}));
  EXPECT_TRUE(KillProcessByName(L"transport.exe", {In(L"elsewhere")}));
  EXPECT_TRUE(client.Running());
  // The folder in its 8.3 form still names it.
  wchar_t shortForm[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameW(In(L"Quorvex VPN").c_str(), shortForm, MAX_PATH), 0u);
  EXPECT_TRUE(KillProcessByName(L"transport.exe", {In(L"elsewhere"), shortForm}));
  EXPECT_TRUE(client.WaitForEnd(0)) << Narrow(shortForm);
}

// The deletions that follow the termination must not find the files still in use.
TEST_F(ClientProcesses, FilesOfEndedProcessesCanBeDeletedRightAway) {
  ClientProcess client(In(L"Quorvex VPN\\Quorvex.exe"));
  ClientProcess core(In(L"Quorvex VPN\\QuorvexCore.exe"));
  ASSERT_TRUE(client.Running());
  ASSERT_TRUE(core.Running());
  EXPECT_TRUE(KillProcessByName(L"Quorvex.exe", {In(L"Quorvex VPN")}));
  EXPECT_TRUE(KillProcessByName(L"QuorvexCore.exe", {In(L"Quorvex VPN")}));
  EXPECT_TRUE(DeleteFileW(In(L"Quorvex VPN\\Quorvex.exe").c_str())) << GetLastError();
  EXPECT_TRUE(DeleteFileW(In(L"Quorvex VPN\\QuorvexCore.exe").c_str())) << GetLastError();
}

// With a budget far longer than the calls take however loaded the machine is, a wait for
// nothing would show plainly.
TEST_F(ClientProcesses, KillProcessByNameWithoutMatchDoesNothing) {
  ClientProcess unrelated(In(L"elsewhere\\idle.exe"));
  const LARGE_INTEGER start = Now();
  for (const wchar_t* name : {L"Quorvex.exe", L"QuorvexCore.exe", L"transport.exe"}) {
    EXPECT_TRUE(KillProcessByName(name, {In(L"Quorvex VPN")}, kGenerousMs));
  }
  EXPECT_LT(MillisecondsSince(start), kGenerousMs / 2.0) << "waited the termination budget with nothing to wait for";
  EXPECT_TRUE(unrelated.Running());
}

// The wait after termination has one budget for all processes together.
TEST_F(ClientProcesses, WaitForProcessesToEndSharesOneBudget) {
  // A process that ends by itself within the budget is awaited to its end.
  ClientProcess soon(In(L"elsewhere\\soon.exe"), 1);
  ASSERT_TRUE(soon.Running());
  EXPECT_TRUE(WaitForProcessesToEnd({soon.Handle()}, 60000));
  EXPECT_TRUE(soon.WaitForEnd(0)) << "returned before the process ended";

  // Four that never end: the wait gives up after the budget, not after four budgets (12 s); the
  // waits themselves are all that is timed, with 6 s to spare.
  ClientProcess late1(In(L"elsewhere\\late1.exe"));
  ClientProcess late2(In(L"elsewhere\\late2.exe"));
  ClientProcess late3(In(L"elsewhere\\late3.exe"));
  ClientProcess late4(In(L"elsewhere\\late4.exe"));
  const LARGE_INTEGER start = Now();
  EXPECT_FALSE(WaitForProcessesToEnd({late1.Handle(), late2.Handle(), late3.Handle(), late4.Handle()}, 3000));
  const double gaveUpAfter = MillisecondsSince(start);
  std::printf("[ measured ] four processes that never end, 3000 ms budget: %.0f ms\n", gaveUpAfter);
  EXPECT_GE(gaveUpAfter, 2950.0);
  EXPECT_LT(gaveUpAfter, 9000.0) << "each process got a budget of its own (12000 ms in all)";
  EXPECT_TRUE(late1.Running());
  EXPECT_TRUE(late4.Running());
}

// ---- Core control request

const std::string kExpectedRequest =
    "PATCH /configs HTTP/1.1\r\n"
    "Host: 127.0.0.1:11720\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 24\r\n"
    "\r\n"
    "{\"tun\":{\"enable\":false}}";

// The core answers at once and keeps the connection open: the call lets go on the answer. How
// long it held on is timed by the core from the request to the close, which leaves the call's
// start-up and connecting out: only the wake-ups on the answer and on the close lie inside,
// against 2 s for a call that waited for its time-out.
TEST(CoreTunnel, ListenerReceivesExactlyTheRequest) {
  CoreListener core(CoreListener::Reply::Answer);
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  DisableCoreTunnel();
  ASSERT_TRUE(core.WaitForConnectionEnd(kGenerousMs)) << "the connection was not closed";
  EXPECT_EQ(core.Received().size(), 126u);
  EXPECT_EQ(core.Received(), kExpectedRequest);
  const size_t bodyStart = core.Received().find("\r\n\r\n");
  ASSERT_NE(bodyStart, std::string::npos);
  EXPECT_EQ(core.Received().size() - bodyStart - 4, 24u) << "body length as announced";
  std::printf("[ measured ] answering core: the call let go %u ms after its request\n",
              static_cast<unsigned>(core.RequestToCloseMs()));
  EXPECT_LT(core.RequestToCloseMs(), 1500u) << "an answering core is not waited on for the time-out";
}

// What the call takes when nothing listens is compared with the same steps done here in the same
// run (start-up, a socket, a refused connection): a wait for the 2 s time-out would stand out
// however loaded the machine is.
TEST(CoreTunnel, NothingListeningReturnsAtOnce) {
  LARGE_INTEGER start = Now();
  WSADATA wsa;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(INVALID_SOCKET, s);
  sockaddr_in core = {};
  core.sin_family = AF_INET;
  core.sin_port = htons(11720);
  core.sin_addr.s_addr = inet_addr("127.0.0.1");
  EXPECT_NE(0, connect(s, reinterpret_cast<const sockaddr*>(&core), sizeof(core))) << "something listens";
  closesocket(s);
  WSACleanup();
  const double refused = MillisecondsSince(start);
  start = Now();
  DisableCoreTunnel();
  const double elapsed = MillisecondsSince(start);
  std::printf("[ measured ] DisableCoreTunnel, nothing listening: %.0f ms (a refused connection here: %.0f ms)\n",
              elapsed, refused);
  EXPECT_LT(elapsed, refused + 1500.0);
}

TEST(CoreTunnel, SilentCoreIsGivenUpAfterTheTwoSecondTimeout) {
  CoreListener core(CoreListener::Reply::Silent);
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  const LARGE_INTEGER start = Now();
  DisableCoreTunnel();
  const double elapsed = MillisecondsSince(start);
  std::printf("[ measured ] DisableCoreTunnel, core never answers: %.0f ms\n", elapsed);
  EXPECT_GE(elapsed, 1500.0);
  ASSERT_TRUE(core.WaitForConnectionEnd(kGenerousMs));
  EXPECT_EQ(core.Received(), kExpectedRequest);
  // Held on for the time-out and let go after it (on the core's clock, from the request).
  EXPECT_GE(core.RequestToCloseMs(), 1500u);
  EXPECT_LT(core.RequestToCloseMs(), 6000u);
}

}  // namespace
