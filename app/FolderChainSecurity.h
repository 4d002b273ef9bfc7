#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Whether a path can be redirected by someone who is not an administrator: what the session
// manager deletes at the next restart it deletes by name, as SYSTEM, following every link on the
// way, so a leftover may be scheduled only where nobody else can change the folders above it.

// The principals allowed to change such folders: Administrators, SYSTEM and TrustedInstaller.
class TrustedPrincipals {
 public:
  static TrustedPrincipals Administrators();
  // Adds one more principal (a copy of `sid`); false when it is no valid SID.
  bool Add(PSID sid);
  bool Contains(PSID sid) const;

 private:
  std::vector<std::vector<BYTE>> sids_;
};

// True when the descriptor's owner is trusted and its access list lets nobody else write into
// the folder, add or remove entries, delete or rename it, or change its attributes, owner or
// access list. Entries that only pass on to children are skipped; an access entry of a kind not
// known here counts as letting its principal do everything. At the volume root, adding files
// and folders is let through: Windows lets every signed-in user create folders there, and a new
// entry cannot take the place of one that exists.
bool OnlyTrustedCanChange(PSECURITY_DESCRIPTOR descriptor, bool volumeRoot, const TrustedPrincipals& trusted);

// True when every folder from the volume root down to `folder` (a normalised local path, see
// NormalizeLocalPath) is a folder, no link, and OnlyTrustedCanChange by its owner and access list,
// each read through a handle opened without following links.
bool OnlyTrustedCanChangeFolderChain(const std::wstring& folder, const TrustedPrincipals& trusted);
