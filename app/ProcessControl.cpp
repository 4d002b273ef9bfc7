/*
 * Ends the client's running processes before its files are deleted, and asks the local core to
 * turn its tunnel off. KillProcessByName walks a process snapshot, keeps entries whose executable
 * name matches, checks each one's image folder through ProcessImageIsInside, terminates the
 * matches, and hands those handles to WaitForProcessesToEnd, which shares one time budget among
 * them. DisableCoreTunnel stands apart: one short TCP exchange with the loopback core, bounded by
 * socket timeouts, with every failure ignored.
 */
#include "app/ProcessControl.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <tlhelp32.h>

#include <cwchar>

#include "app/ClientFolders.h"
#include "app/DeletionGuard.h"

namespace {

// Room for the longest extended-length path Windows allows, so a long image name is not cut off.
constexpr DWORD kImagePathUnits = 32768;

constexpr char kCoreHost[] = "127.0.0.1";
constexpr u_short kCorePort = 11720;
constexpr DWORD kCoreTimeoutMs = 2000;
constexpr int kCoreAnswerBufferSize = 256;
// One block, no terminator: 126 bytes with the 24-byte body.
constexpr char kTunnelOffRequest[] =
    "PATCH /configs HTTP/1.1\r\n"
    "Host: 127.0.0.1:11720\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 24\r\n"
    "\r\n"
    "{\"tun\":{\"enable\":false}}";
static_assert(sizeof(kTunnelOffRequest) - 1 == 126, "the control request is 126 bytes");

}  // namespace

bool ProcessImageIsInside(HANDLE process, const std::vector<std::wstring>& folders) {
  std::vector<wchar_t> buffer(kImagePathUnits, 0);
  DWORD size = kImagePathUnits;
  // `size` goes in as the buffer's capacity and comes back as the number of characters written,
  // without the terminator.
  if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return false;
  // An image whose path does not normalise matches no folder.
  const std::wstring image = NormalizedLongPath(std::wstring(buffer.data(), size));
  if (image.empty()) return false;
  for (const std::wstring& folder : folders) {
    const std::wstring normalized = NormalizedLongPath(folder);
    // A folder that does not normalise is skipped rather than compared.
    if (!normalized.empty() && IsInsideFolder(image, normalized)) return true;
  }
  return false;
}

bool KillProcessByName(const wchar_t* exeName, const std::vector<std::wstring>& clientFolders,
                       DWORD endWaitMs) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  std::vector<HANDLE> terminated;  // owned here, closed below
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, exeName) != 0) continue;
    // Terminate rights end the process, SYNCHRONIZE lets the wait below use the handle, and
    // limited query rights are enough to read its image name.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                 FALSE, entry.th32ProcessID);
    // A process that cannot be opened with these rights is left running.
    if (!process) continue;
    // The name is generic ("transport.exe"): only the client's own copy is ended.
    if (!ProcessImageIsInside(process, clientFolders)) {
      CloseHandle(process);
      continue;
    }
    // Only a process that is really on its way out is worth waiting for.
    if (TerminateProcess(process, 0)) {
      terminated.push_back(process);
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  // A terminated process may hold its files open for a moment; the deletions come next.
  WaitForProcessesToEnd(terminated, endWaitMs);
  for (HANDLE process : terminated) CloseHandle(process);
  // True even when nothing matched or some match could not be terminated or did not end in time.
  return true;
}

bool WaitForProcessesToEnd(const std::vector<HANDLE>& processes, DWORD budgetMs) {
  const DWORD start = GetTickCount();
  bool allEnded = true;
  for (HANDLE process : processes) {
    // The budget is shared: with 3000 ms, a first wait that lasts 1200 ms leaves 1800 ms for the
    // next; once it is spent, each remaining handle is only polled with a zero wait.
    const DWORD spent = GetTickCount() - start;
    if (WaitForSingleObject(process, spent < budgetMs ? budgetMs - spent : 0) != WAIT_OBJECT_0) {
      allEnded = false;
    }
  }
  return allEnded;
}

void DisableCoreTunnel() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    WSACleanup();
    return;
  }
  const DWORD timeout = kCoreTimeoutMs;
  // Send and receive each give up after 2 s.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  sockaddr_in core = {};
  core.sin_family = AF_INET;
  core.sin_port = htons(kCorePort);
  core.sin_addr.s_addr = inet_addr(kCoreHost);
  if (connect(s, reinterpret_cast<const sockaddr*>(&core), sizeof(core)) == 0) {
    // Sent without the string's terminating zero: exactly 126 bytes.
    send(s, kTunnelOffRequest, static_cast<int>(sizeof(kTunnelOffRequest) - 1), 0);
    char answer[kCoreAnswerBufferSize];
    // One read of up to 256 bytes, only to give the core time to act; what it says, or a timeout,
    // changes nothing.
    recv(s, answer, sizeof(answer), 0);
  }
  closesocket(s);
  WSACleanup();
}
