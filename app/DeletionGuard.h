#pragma once
#include <string>
#include <vector>

// Keeps the uninstall from deleting what a damaged or hostile registry value points at: a drive
// root, a relative path, a remote or Wine-host path, or a folder the system and its users need.

enum class ProtectedScope {
  Itself,             // neither the folder nor anything holding it may be deleted
  ItselfAndChildren,  // nor any folder directly inside it (every user profile under Users)
  WholeTree,          // nor anything inside it at any depth (the Windows folder)
};

struct ProtectedFolder {
  std::wstring path;
  ProtectedScope scope;
};

// "C:\a\.\b\\..\c\" becomes "C:\a\c": "." and ".." resolved, repeated separators folded, "/"
// read as "\", trailing dots and spaces of each name dropped (as Windows does). Empty when the
// path is not an absolute local path (drive letter, colon, separator), climbs above its drive
// root, or holds a character no file name may hold (wildcards, quotes, a second colon, ...).
std::wstring NormalizeLocalPath(const std::wstring& path);

// True when `path` names a folder that may be deleted with all its contents: an absolute local
// path at least one level below its drive root that is none of `protectedFolders`, holds none of
// them and lies inside none with a wider scope. Pure: decides on the texts alone.
bool IsDeletableFolder(const std::wstring& path, const std::vector<ProtectedFolder>& protectedFolders);

// True when `path` is an absolute local path below its drive root that lies inside no
// ProtectedScope::WholeTree folder. Whether it names an existing file is up to the caller.
bool IsDeletableFile(const std::wstring& path, const std::vector<ProtectedFolder>& protectedFolders);

// True when `path` lies inside `folder` at any depth (not when it is `folder` itself); both are
// absolute local paths, compared name by name after normalising, without regard to case. Pure.
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);

// The system's and the current user's well-known folders, as the system reports them.
std::vector<ProtectedFolder> SystemProtectedFolders();
