#pragma once
#include <string>

// The hidden command that deletes `path` three seconds after it starts; empty when `path` does
// not fit the command's 1024 units.
std::wstring SelfDeleteCommand(const std::wstring& path);

// Starts SelfDeleteCommand(path) hidden and returns at once.
void ScheduleFileDeletion(const std::wstring& path);

// Schedules the deletion of the running executable's own file.
void ScheduleSelfDelete();
