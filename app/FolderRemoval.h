#pragma once
#include <string>
#include <vector>

#include "app/FolderChainSecurity.h"
#include "app/HeldFolder.h"

class IUninstallReport;

// What a folder removal could not delete now.
struct RemovalLeftovers {
  // Still there but what they claim to be (in use, or open elsewhere): the files, then the
  // folders deepest first (every folder before the folder holding it). These may be scheduled.
  std::vector<std::wstring> files;
  std::vector<std::wstring> folders;
  // Never scheduled: links that could not be removed as links, what was not what it claims (a
  // folder or file whose real path is not the path it was reached by, a read-only file with more
  // than one name), and the folders holding any of them.
  std::vector<std::wstring> kept;
  // In use only by the process that started this uninstaller and waits for it: its image, then
  // the folders holding it, deepest first. They go once that process has ended.
  std::vector<std::wstring> later;
  bool Empty() const { return files.empty() && folders.empty() && kept.empty(); }
};

// Deletes the held folder with everything inside it through its handle, never following a link:
// entries are opened relative to the handle of the folder holding them, a junction or symbolic
// link is removed as a link (what it points to is neither entered, emptied nor deleted), and
// nothing is deleted unless its real path is the path it was reached by. When the folder's path
// no longer leads to it, nothing is touched and the folder is kept. A read-only file with more
// than one name is kept (its attribute belongs to every name). The folder is closed afterwards.
// The file `goesLater` (when not empty), left in use, and the folders left only because they hold
// it, go to `left.later` instead; it is not waited for.
void RemoveHeldFolder(HeldFolder& folder, RemovalLeftovers& left, const std::wstring& goesLater = std::wstring());

// RemoveHeldFolder of `folder` (a normalised long path) opened now; a missing folder adds
// nothing, one that is a link or not at its own path is kept.
void RemoveTreeWithoutFollowingLinks(const std::wstring& folder, RemovalLeftovers& left);

// Schedules the leftovers that may be scheduled for deletion at the next restart
// (MOVEFILE_DELAY_UNTIL_REBOOT), files first, then folders deepest first, each only when every
// folder above it OnlyTrustedCanChangeFolderChain by `trusted`: the session manager deletes by
// name. True when every leftover is scheduled (none kept, none refused). `later` is not looked at.
// Each item scheduled, and each that stays, is told to `report` when there is one.
bool ScheduleDeletionAtRestart(const RemovalLeftovers& left,
                               const TrustedPrincipals& trusted = TrustedPrincipals::Administrators(),
                               IUninstallReport* report = nullptr);

// The system error code that best says why `path`, a leftover, could not go: the error of opening
// it for deletion, ERROR_DIR_NOT_EMPTY for a folder, ERROR_CANT_ACCESS_FILE for something that is
// not what its path claims (a link, or reached through one).
DWORD LeftoverError(const std::wstring& path);

// RemoveHeldFolder, then ScheduleDeletionAtRestart of what is left: true when the folder is gone
// now, or everything left of it is scheduled. `goesLater` and `report` as above; what goes later
// is added to `later` when given.
bool RemoveHeldFolderNowOrAtRestart(HeldFolder& folder,
                                    const TrustedPrincipals& trusted = TrustedPrincipals::Administrators(),
                                    const std::wstring& goesLater = std::wstring(), IUninstallReport* report = nullptr,
                                    std::vector<std::wstring>* later = nullptr);

// Deletes the file `path` (a normalised long path) through a handle opened without following a
// link at its last component, and only when it is a file (or a link, removed as one) whose real
// path is `path`. True when it is gone.
bool DeleteFileWithoutFollowingLinks(const std::wstring& path);

// Deletes the file `name` inside the held folder, opened relative to the folder's handle, on the
// same terms. True when it is gone.
bool DeleteFileInHeldFolder(const HeldFolder& folder, const std::wstring& name);

// Deletes the held folder through its handle when nothing is left in it, and closes it. True when
// it is gone.
bool DeleteHeldFolderIfEmpty(HeldFolder& folder);
