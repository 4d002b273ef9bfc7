#pragma once
#include <windows.h>

#include <string>
#include <vector>

// How long the uninstall waits, in all, for terminated client processes to end.
constexpr DWORD kProcessEndWaitMs = 3000;

// Terminates every running process whose executable file name equals `exeName` (ASCII case
// ignored) and whose image lies inside one of `clientFolders` (absolute local paths; compared as
// normalised long paths without regard to case), then waits up to `endWaitMs` for them to end so
// that their files can be deleted. A same-named process elsewhere, or one whose image cannot be
// read, is left running. False only when the process list cannot be taken.
bool KillProcessByName(const wchar_t* exeName, const std::vector<std::wstring>& clientFolders,
                       DWORD endWaitMs = kProcessEndWaitMs);

// True when the process's image file lies inside one of `folders`.
bool ProcessImageIsInside(HANDLE process, const std::vector<std::wstring>& folders);

// Waits until every process in `processes` has ended, for at most `budgetMs` in all; true when
// they all ended. The handles stay open (the caller's).
bool WaitForProcessesToEnd(const std::vector<HANDLE>& processes, DWORD budgetMs);

// Asks the client core on 127.0.0.1:11720 to switch its tunnel mode off; waits at most about
// 2 s for its answer, which is not used.
void DisableCoreTunnel();
