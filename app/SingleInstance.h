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
// rest of the process) and, when another instance already holds it and its window exists,
// restores that window and brings it to the front. Returns true when this process should end
// because of that; false when it goes on to show its own window.
bool DeferToRunningInstance();
