#pragma once
#include <string>

// The hidden command that deletes the file `path` three seconds after it starts and then, when
// `folder` is not empty, removes that folder if it is empty by then (never recursively). Every
// program is named by its full path in `systemFolder`. Empty when it does not fit the command's
// 1024 units or a path cannot be written into it literally.
std::wstring SelfDeleteCommand(const std::wstring& systemFolder, const std::wstring& path,
                               const std::wstring& folder = std::wstring());

// Starts SelfDeleteCommand(SystemFolder(), path, folder) hidden and returns at once.
void ScheduleFileDeletion(const std::wstring& path, const std::wstring& folder = std::wstring());

// Schedules the deletion of the running executable's own file, and of its folder when that is
// the temporary copy's folder of its own (TempCopyFolder.h).
void ScheduleSelfDelete();
