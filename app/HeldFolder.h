#pragma once
#include <windows.h>

#include <string>

// A folder opened once, by its path, without following a link at its last component, and held
// without delete sharing until it is removed or closed: nobody can delete or rename it meanwhile,
// and what is removed later is the folder that was checked, wherever its path leads by then.
// Owns its handle.
class HeldFolder {
 public:
  enum class State {
    Missing,  // nothing at the path
    Held,     // a folder whose real path is the path it was opened by
    Refused,  // a link, a file, a folder reached through a link, or one that cannot be opened
    Closed,   // was held; removed or let go since
  };

  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Opens `path`, a normalised long local path (NormalizedLongPath). Held only when the handle's
  // real path (GetFinalPathNameByHandleW) is `path`, compared without regard to case.
  static HeldFolder Open(const std::wstring& path);

  State GetState() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  const std::wstring& Path() const { return path_; }
  HANDLE Handle() const { return handle_; }
  // False when someone else holds the folder open without delete sharing (a program's working
  // folder): it can be emptied but not deleted.
  bool Deletable() const { return deletable_; }
  // True while the path still leads to the held folder: its real path is unchanged and opening
  // the path now gives the same folder (volume and file index).
  bool StillAtItsPath() const;
  // Lets the folder go (a held folder becomes Closed).
  void Close();
  // Closes the folder and marks it Refused (a check of the caller's refused it).
  void Refuse();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  State state_ = State::Missing;
  bool deletable_ = false;
};

// Where the opened item really is (GetFinalPathNameByHandleW), without the "\\?\" prefix; empty
// when unknown.
std::wstring RealPathOf(HANDLE handle);

// True when both texts name the same path, without regard to case; false when either is empty.
bool SamePath(const std::wstring& a, const std::wstring& b);

// Marks the opened item (opened with DELETE access) for deletion when its last handle closes;
// fails for a folder that is not empty.
bool DeleteOnClose(HANDLE handle);

// Opens the entry `name` of the open folder `folder` relative to that handle (NtCreateFile with
// a root directory), so that the entry is looked up in the folder the handle holds, wherever its
// path leads now. Never follows a link at `name` where the platform can open the link itself.
// SYNCHRONIZE is added to `access`. INVALID_HANDLE_VALUE on failure, with the last error set
// (ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ...). The caller closes
// the handle.
HANDLE OpenEntryOf(HANDLE folder, const std::wstring& name, ACCESS_MASK access, DWORD share);
