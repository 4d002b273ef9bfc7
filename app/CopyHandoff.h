#pragma once
#include <windows.h>

#include <string>
#include <vector>

class IUninstallReport;

// The first process (started by the caller, in the installation folder) and its temporary copy.
// The first process starts the copy directly and waits; the copy hands back its exit code once its
// work is done, and the first process ends with it. The copy then waits for the first process to
// end and removes its file and the folders that held it.

// First process: starts `target` (the copy, by its full path) with `arguments` and the handoff
// switch, in `workingFolder`, handing it by inheritance the write end of a pipe and a handle to
// this process (SYNCHRONIZE, query), and waits until the copy writes its exit code or ends.
// `code` is what it wrote; else the copy's own exit code; else 1603. False, with the system error
// code in `error`, when the copy could not be started.
bool RunCopyAndWait(const std::wstring& target, const std::vector<std::wstring>& arguments,
                    const std::wstring& workingFolder, DWORD& code, DWORD& error);

// The copy's side. Owns the two handles once accepted.
class CCopyHandoff {
 public:
  CCopyHandoff() = default;
  ~CCopyHandoff();
  CCopyHandoff(const CCopyHandoff&) = delete;
  CCopyHandoff& operator=(const CCopyHandoff&) = delete;

  // Takes the handles the switch names when they are what a first process gives: a pipe, and a
  // handle to the process that started this one. False, touching neither, otherwise.
  bool Accept(ULONG_PTR pipe, ULONG_PTR process);
  bool Accepted() const { return process_ != nullptr; }
  // The first process's image file; empty when not known.
  const std::wstring& FirstImage() const { return firstImage_; }
  // Writes the exit code for the first process and closes the pipe; once.
  void Deliver(DWORD code);
  // Waits up to `ms` for the first process to end; true when it has.
  bool WaitForFirstProcess(DWORD ms) const;

 private:
  HANDLE pipe_ = nullptr;     // owned
  HANDLE process_ = nullptr;  // owned
  std::wstring firstImage_;
};

// After the first process ended: deletes `later` (its image, then the folders that held it,
// deepest first), each opened without following a link and only at its own real path; what
// cannot go now is scheduled for the next restart under the scheduling rules. Each outcome is
// told to `report` (may be null).
void RemoveFirstProcessFiles(const std::vector<std::wstring>& later, IUninstallReport* report);
