#pragma once
#include <string>

// Reads the target path stored in a shell link (".lnk") through IShellLinkW / IPersistFile, as
// recorded (SLGP_RAWPATH, environment variables expanded), without resolving the link: its
// target may already be gone. False when the file is no readable shell link or names no path.
// COM is initialised for the call when the calling thread has not done so.
bool ReadShellLinkTarget(const std::wstring& linkPath, std::wstring& target);
