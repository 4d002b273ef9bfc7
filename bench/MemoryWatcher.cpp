// Watches another process's memory as Windows reports it, for bench_uninstaller.py and
// bench_peer.py:
//   memory_watcher IMAGE_NAME [SECONDS] [regions]
// waits (up to SECONDS, default 20) for a process named IMAGE_NAME to appear, then samples it
// every few milliseconds until it ends and prints the peaks. An IMAGE_NAME with a backslash is
// the start of the full path of the image instead ("C:\windows\Temp\Quorvex"): a relaunched copy
// has the name of the program that started it, and only its folder tells them apart.
//   private_usage      GetProcessMemoryInfo's PagefileUsage, the process's private bytes (Wine
//                      leaves the PrivateUsage field of another process at zero)
//   committed_private  committed MEM_PRIVATE pages, summed over the address space (VirtualQueryEx)
//   working_set        PeakWorkingSetSize
// With "regions" it also lists the committed private regions of 64 KB or more at the peak.
// Exit code 0 when the process was seen, 2 otherwise.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

constexpr DWORD kSampleMs = 5;
constexpr SIZE_T kLargeRegion = 64 * 1024;

struct Region {
  const void* base;
  SIZE_T size;
  const void* allocationBase;
  DWORD protect;
};

bool ImagePathStartsWith(DWORD pid, const wchar_t* start) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  wchar_t path[MAX_PATH * 2];
  DWORD length = MAX_PATH * 2;
  const bool ok = QueryFullProcessImageNameW(process, 0, path, &length) != 0;
  CloseHandle(process);
  return ok && _wcsnicmp(path, start, std::wcslen(start)) == 0;
}

DWORD FindProcess(const wchar_t* imageName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const bool byPath = std::wcschr(imageName, L'\\') != nullptr;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (byPath ? ImagePathStartsWith(entry.th32ProcessID, imageName) : _wcsicmp(entry.szExeFile, imageName) == 0) {
      found = entry.th32ProcessID;
    }
  }
  CloseHandle(snapshot);
  return found;
}

SIZE_T CommittedPrivate(HANDLE process, std::vector<Region>& large) {
  large.clear();
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION info;
  const char* address = nullptr;
  while (VirtualQueryEx(process, address, &info, sizeof(info)) == sizeof(info)) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
      total += info.RegionSize;
      if (info.RegionSize >= kLargeRegion) {
        large.push_back({info.BaseAddress, info.RegionSize, info.AllocationBase, info.Protect});
      }
    }
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: memory_watcher IMAGE_NAME [SECONDS]\n");
    return 1;
  }
  const long seconds = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 20;
  const bool listRegions = argc > 3 && _wcsicmp(argv[3], L"regions") == 0;
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds > 0 ? seconds : 20) * 1000;

  DWORD pid = 0;
  while (!(pid = FindProcess(argv[1])) && static_cast<LONG>(deadline - GetTickCount()) > 0) Sleep(2);
  HANDLE process = pid ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid)
                       : nullptr;
  if (!process) {
    std::printf("seen=0\n");
    return 2;
  }

  SIZE_T privateUsage = 0, committed = 0, workingSet = 0;
  unsigned samples = 0;
  std::vector<Region> large, largeAtPeak;
  do {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters))) {
      const SIZE_T usage = counters.PagefileUsage > counters.PrivateUsage ? counters.PagefileUsage : counters.PrivateUsage;
      if (usage > privateUsage) privateUsage = usage;
      if (counters.PeakWorkingSetSize > workingSet) workingSet = counters.PeakWorkingSetSize;
    }
    const SIZE_T now = CommittedPrivate(process, large);
    if (now > committed) {
      committed = now;
      largeAtPeak = large;
    }
    ++samples;
  } while (WaitForSingleObject(process, kSampleMs) == WAIT_TIMEOUT);
  CloseHandle(process);

  std::printf("seen=1 samples=%u private_usage=%llu committed_private=%llu working_set=%llu\n", samples,
              static_cast<unsigned long long>(privateUsage), static_cast<unsigned long long>(committed),
              static_cast<unsigned long long>(workingSet));
  if (listRegions) {
    for (const Region& region : largeAtPeak) {
      std::printf("region %p %llu allocated at %p protection %#lx\n", region.base,
                  static_cast<unsigned long long>(region.size), region.allocationBase,
                  static_cast<unsigned long>(region.protect));
    }
  }
  return 0;
}
