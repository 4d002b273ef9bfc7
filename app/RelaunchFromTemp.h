#pragma once
#include <windows.h>
#include <stddef.h>

#include <string>
#include <vector>

// The full path of the running executable, read into a buffer of `units` UTF-16 units. False
// when it cannot be read or was cut off to fit: a cut-off path names some other file.
bool ReadModulePath(std::wstring& path, DWORD units);

// Writes "uninstall.exe copy error,err=<error>" into `message`, a buffer of `capacity` units:
// at most capacity - 1 characters and the terminator. Nothing when `message` is null or
// `capacity` is 0.
void WriteCopyError(wchar_t* message, size_t capacity, DWORD error);

// Makes sure the uninstaller runs from a copy of itself in a copy folder of its own under
// `windowsTemp` (see TempCopyFolder.h). Returns true to go on in place when it already runs from
// one (by its path, and IsProtectedCopyFolder); otherwise creates a new copy folder, writes the
// bytes of the file its image was mapped from (RunningImageFile) there as "uninstall.exe",
// checks the copy against them, starts it directly with `arguments` (RunCopyAndWait, in the system
// folder), waits for it and ends the process with the copy's exit code (it does not return).
// Returns false, with the error text written by WriteCopyError, when the image's file cannot be
// opened or read, the folder cannot be made or would not be recognised as a copy folder, the copy
// fails or differs, the copy cannot be started, or the running executable's path cannot be read;
// nothing is left behind then.
bool RelaunchFromFolder(const std::wstring& windowsTemp, wchar_t* message, size_t capacity,
                        const std::vector<std::wstring>& arguments = std::vector<std::wstring>());

// RelaunchFromFolder in the Windows temporary folder (WindowsTempFolder).
bool RelaunchFromTemp(wchar_t* message, size_t capacity,
                      const std::vector<std::wstring>& arguments = std::vector<std::wstring>());

// True when the running executable lies in a copy folder of the Windows temporary folder that
// passes IsProtectedCopyFolder.
bool RunsFromProtectedCopyFolder();
