/*
 * Turns a tally into an exit code and names each code in words. A stayed item or a kept
 * registration outranks scheduled items: one stayed and five scheduled still give 1603, while
 * scheduled items alone give 3010.
 */
#include "app/UninstallReport.h"

DWORD DecideExitCode(const UninstallTally& tally) {
  if (tally.stayed > 0 || tally.registrationKept) return kExitFailed;
  return tally.scheduled > 0 ? kExitRestartNeeded : kExitSuccess;
}

const wchar_t* ExitCodeReason(DWORD code) {
  switch (code) {
    case kExitSuccess: return L"everything of the client was removed";
    case kExitRestartNeeded: return L"removed; some items are deleted at the next restart";
    case kExitCancelled: return L"the user cancelled; nothing was changed";
    case kExitFailed: return L"something of the client stayed and could not be scheduled";
    case kExitAnotherRunning: return L"another uninstaller is running";
    case kExitBadCommandLine: return L"the command line is not valid; nothing was changed";
    default: return L"unknown";
  }
}
