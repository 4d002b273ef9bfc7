#pragma once

// Paint host collaborator (ui/window): notifications, deferred deletion and timers.

#include <windows.h>

#include "ui/base/UIArrays.h"
#include "ui/window/UIEvents.h"
#include "ui/window/UIListeners.h"

namespace SkinUI {

class CControlUI;
class CPaintHost;

// What one paint host hands out later or to others: notifications to the sender's onNotify
// delegates and the INotifyUI listeners (at once, or queued until the window's queue reaches
// kMessage), the controls whose deletion waits for that message, and the control timers that
// ride on the window's system timers. Owned by a CPaintHost, whose public operations it uses to
// reach the window and the mouse position. Owns the queued notifications and the timer records,
// and the controls scheduled for deletion; never a listener.
class CNotifyQueue {
public:
  // Posted to the window when notifications or deletions are queued.
  static const UINT kMessage = WM_APP + 1;

  explicit CNotifyQueue(CPaintHost& host);
  CNotifyQueue(const CNotifyQueue&) = delete;
  CNotifyQueue& operator=(const CNotifyQueue&) = delete;
  ~CNotifyQueue();

  // ---- Notifications ----

  bool AddListener(INotifyUI* listener);
  bool RemoveListener(INotifyUI* listener);
  // Fills in the time, the mouse position and (while virtual windows are in use) the sender's
  // virtual window; then delivers, or queues a copy. Without `allowRepeat`, a queued
  // notification of the same sender and type takes the new values instead.
  void Notify(NotifyEvent& event, bool async, bool allowRepeat);
  void SetUseVirtualWindow(bool use) { m_useVirtualWindow = use; }
  // kMessage arrived: delivers the queued notifications in order, then the scheduled deletions.
  void DeliverQueued();
  void DiscardQueued();

  // ---- Deferred deletion ----

  // Takes ownership of a control already detached from the tree.
  void ScheduleDeletion(CControlUI* control);
  bool IsScheduled(CControlUI* control) const { return m_deletions.Find(control) >= 0; }
  void DeleteScheduled();

  // ---- Timers ----

  bool StartTimer(CControlUI* control, int timerId, UINT elapseMs);
  bool StopTimer(CControlUI* control, int timerId);
  void StopTimers(CControlUI* control);
  void StopAllTimers();
  // WM_TIMER of a control timer: the Timer event for its control.
  void FireTimer(UINT_PTR systemId, LPARAM lParam);

  // ---- Binding ----

  // The host's window changed: what was posted to the old one is gone; post again if needed.
  void WindowChanged();
  // Drops every reference to a control that is being destroyed.
  void Forget(CControlUI* control);

private:
  struct TimerRecord {
    CControlUI* control;
    int timerId;
    HWND window;
    UINT systemId;
    bool killed;
  };

  void Post();
  void Deliver(NotifyEvent& event);

  CPaintHost& m_host;
  CUIPtrArray m_listeners;      // INotifyUI*, not owned
  CUIPtrArray m_notifications;  // owned NotifyEvent*
  CUIPtrArray m_deletions;      // owned CControlUI*
  CUIPtrArray m_timers;         // owned TimerRecord*
  UINT m_nextTimerId = 4096;
  bool m_posted = false;
  bool m_useVirtualWindow = false;
};

}  // namespace SkinUI
