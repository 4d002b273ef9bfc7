#pragma once
#include <windows.h>

// The main window as other instances look for it.
constexpr const wchar_t* kMainWindowClassName = L"CMainWnd";
constexpr const wchar_t* kMainWindowTitle = L"Quorvex Uninstall Window";

// In the global namespace ("Global\\"), so that the rule holds for every user logged on to the
// machine; without the prefix the name would land in the session's own namespace.
constexpr const char* kSingleInstanceSemaphoreName =
    "Global\\Dzkggk_KYTF_EKM_esfxtiy_jufclxi_37092836_QCMXIMMFH";

// Takes part in the single-instance rule: creates the semaphore (its handle stays open for the
// rest of the process). When another instance already holds it, returns true: this process
// should end (with 1618). With `bringForward`, that instance's window, when it has one, is
// restored and brought to the front first. A silent instance has no window, and one whose window
// is gone may still be removing: neither is a reason to start a second uninstall.
bool DeferToRunningInstance(bool bringForward = true);
