#include "app/SingleInstance.h"

bool DeferToRunningInstance(bool bringForward) {
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
  // A null DACL: any account may open the semaphore.
  if (!SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE)) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, TRUE};

  // Never closed: the semaphore marks this instance for as long as the process lives.
  CreateSemaphoreA(&attributes, 1, 1, kSingleInstanceSemaphoreName);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;

  HWND other = bringForward ? FindWindowW(kMainWindowClassName, kMainWindowTitle) : nullptr;
  if (!other) return true;
  ShowWindow(other, SW_RESTORE);
  // Top-most and back again: in front of the other windows without staying above them.
  SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return true;
}
