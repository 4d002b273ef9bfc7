#pragma once
#include <string>

struct ClientFolders;
class InteractiveUser;

// The program a command line starts: the text inside a leading pair of double quotes; without
// quotes, the shortest run of words that is an existing file (".exe" may be left out) or ends in
// ".exe", or else the first word. Environment variables are expanded first.
std::wstring CommandProgram(const std::wstring& command);

// Deletes every autostart value ("Run" of `user`'s hive and of HKEY_LOCAL_MACHINE, in both
// registry views; HKEY_LOCAL_MACHINE's alone for nobody) whose command starts a program inside the
// client's installation folder; values pointing elsewhere stay. Nothing when the installation
// folder is unknown.
void RemoveRunEntries(const ClientFolders& client, const InteractiveUser& user);
