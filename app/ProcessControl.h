#pragma once
#include <windows.h>

#include <vector>

// How long the uninstall waits, in all, for terminated client processes to end.
constexpr DWORD kProcessEndWaitMs = 3000;

// Terminates every running process whose executable file name equals `exeName` (ASCII case
// ignored), then waits up to `endWaitMs` for them to end so that their files can be deleted.
// False only when the process list cannot be taken.
bool KillProcessByName(const wchar_t* exeName, DWORD endWaitMs = kProcessEndWaitMs);

// Waits until every process in `processes` has ended, for at most `budgetMs` in all; true when
// they all ended. The handles stay open (the caller's).
bool WaitForProcessesToEnd(const std::vector<HANDLE>& processes, DWORD budgetMs);

// Switches the user's system proxy off ("ProxyEnable" 0, "ProxyServer" removed) and tells
// WinINet that its settings changed.
void ResetSystemProxy();

// Asks the client core on 127.0.0.1:11720 to switch its tunnel mode off; waits at most about
// 2 s for its answer, which is not used.
void DisableCoreTunnel();
