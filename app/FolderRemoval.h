#pragma once
#include <string>
#include <vector>

// What a folder removal could not delete now.
struct RemovalLeftovers {
  std::vector<std::wstring> files;
  std::vector<std::wstring> folders;  // deepest first: every folder before the folder holding it
  bool Empty() const { return files.empty() && folders.empty(); }
};

// Deletes `folder` with everything inside it without ever following a link: a junction or
// symbolic link inside it (or `folder` itself, when it is one) is removed as a link, and what it
// points to is neither entered, emptied nor deleted. A link that cannot be removed as a link
// stays. What could not be deleted is added to `left`; a missing folder adds nothing.
void RemoveTreeWithoutFollowingLinks(const std::wstring& folder, RemovalLeftovers& left);

// Schedules every leftover for deletion at the next restart (MOVEFILE_DELAY_UNTIL_REBOOT): the
// files first, then the folders deepest first. True when every one of them could be scheduled.
bool ScheduleDeletionAtRestart(const RemovalLeftovers& left);

// Both of the above: true when the folder is gone now, or everything left of it is scheduled.
bool RemoveFolderNowOrAtRestart(const std::wstring& folder);
