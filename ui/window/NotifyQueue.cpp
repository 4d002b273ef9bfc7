/*
 * Queues notifications, deferred deletions and control timers for one paint host. Notify either
 * delivers at once or stores a copy and posts kMessage to the window, at most once until it is
 * handled. DeliverQueued runs when that message arrives: it empties the queue front to back, then
 * deletes the scheduled controls. Each timer record ties a control's own timer id on the current
 * window to a system timer id; stopping a timer only marks the record killed, so a restart reuses
 * the id. Forget must run for each control being destroyed so that no queued event, timer or
 * deletion still points at it.
 */
#include "ui/window/NotifyQueue.h"

#include "ui/window/ControlUI.h"
#include "ui/window/ControlWatch.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

CNotifyQueue::CNotifyQueue(CPaintHost& host) : m_host(host) {}

CNotifyQueue::~CNotifyQueue() {
  // The host has deleted the scheduled controls and stopped the timers by now; what is left
  // are records.
  DiscardQueued();
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    delete static_cast<TimerRecord*>(m_timers.GetAt(i));
  }
}

// ---- Notifications ----

bool CNotifyQueue::AddListener(INotifyUI* listener) {
  // Null listeners are refused; otherwise the result is whatever the array's Add returns.
  return listener != nullptr && m_listeners.Add(listener);
}

bool CNotifyQueue::RemoveListener(INotifyUI* listener) {
  return RemoveFirst(m_listeners, listener);
}

void CNotifyQueue::Deliver(NotifyEvent& event) {
  // The watch is taken before the delegates run, so a sender they destroy reads back as null
  // below.
  CControlWatch sender(&m_host, event.sender);
  if (event.sender != nullptr && event.sender->onNotify) {
    event.sender->onNotify(&event);
  }
  // A sender destroyed by its own delegates is not handed to the listeners.
  event.sender = sender.Get();
  VisitListed(m_listeners, [&event](void* listener) {
    static_cast<INotifyUI*>(listener)->OnNotify(event);
    return false;
  });
}

void CNotifyQueue::Notify(NotifyEvent& event, bool async, bool allowRepeat) {
  event.mousePoint = m_host.MousePosition();
  event.timestamp = GetTickCount();
  if (m_useVirtualWindow && event.sender != nullptr) {
    event.virtualWindow = event.sender->VirtualWindow();
  }
  if (!async) {
    Deliver(event);
    return;
  }
  // Coalescing: the first queued event of the same sender and type is updated in place and keeps
  // its place in the queue, so three posts of one type by one sender before kMessage arrives
  // become one delivery with the last parameters.
  if (!allowRepeat) {
    for (int i = 0; i < m_notifications.GetSize(); ++i) {
      NotifyEvent* queued = static_cast<NotifyEvent*>(m_notifications.GetAt(i));
      if (queued->sender == event.sender && queued->type == event.type.GetData()) {
        if (m_useVirtualWindow) {
          queued->virtualWindow = event.virtualWindow;
        }
        queued->wParam = event.wParam;
        queued->lParam = event.lParam;
        queued->mousePoint = event.mousePoint;
        queued->timestamp = event.timestamp;
        return;
      }
    }
  }
  NotifyEvent* copy = new NotifyEvent(event);
  // Without virtual windows, the copy carries no virtual window name, whatever the caller's event
  // held.
  if (!m_useVirtualWindow) {
    copy->virtualWindow.Empty();
  }
  // If the array cannot take the copy, the notification is dropped.
  if (!m_notifications.Add(copy)) {
    delete copy;
    return;
  }
  Post();
}

void CNotifyQueue::Post() {
  // One posted message serves any number of queued items. m_posted is set even without a window;
  // WindowChanged clears it so the new window gets a post.
  if (m_posted) {
    return;
  }
  if (m_host.WindowHandle() != nullptr) {
    PostMessageW(m_host.WindowHandle(), kMessage, 0, 0);
  }
  m_posted = true;
}

void CNotifyQueue::DeliverQueued() {
  // Cleared first, so a notification queued by a listener during delivery posts again. The loop
  // reads from the front until the list is empty, so it also picks up such items in this pass.
  m_posted = false;
  while (!m_notifications.IsEmpty()) {
    NotifyEvent* event = static_cast<NotifyEvent*>(m_notifications.GetAt(0));
    // Taken off the list before delivery, so a Forget run by a listener no longer reaches it; its
    // sender is tracked by the watch in Deliver instead.
    m_notifications.Remove(0);
    Deliver(*event);
    delete event;
  }
  DeleteScheduled();
}

void CNotifyQueue::DiscardQueued() {
  for (int i = 0; i < m_notifications.GetSize(); ++i) {
    delete static_cast<NotifyEvent*>(m_notifications.GetAt(i));
  }
  m_notifications.Empty();
}

// ---- Deferred deletion ----

void CNotifyQueue::ScheduleDeletion(CControlUI* control) {
  if (m_deletions.Add(control)) {
    Post();
  }
}

void CNotifyQueue::DeleteScheduled() {
  // One at a time from the live list: deleting one control may forget another one listed.
  while (!m_deletions.IsEmpty()) {
    CControlUI* control = static_cast<CControlUI*>(m_deletions.GetAt(0));
    m_deletions.Remove(0);
    control->DeleteSelf();
  }
}

// ---- Timers ----

bool CNotifyQueue::StartTimer(CControlUI* control, int timerId, UINT elapseMs) {
  const HWND window = m_host.WindowHandle();
  if (control == nullptr || window == nullptr) {
    return false;
  }
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    // A record for the same control, id and window: a running timer makes the call fail, a killed
    // one restarts under its old system id.
    if (timer->control == control && timer->window == window && timer->timerId == timerId) {
      if (!timer->killed) {
        return false;
      }
      if (SetTimer(window, timer->systemId, elapseMs, nullptr) == 0) {
        return false;
      }
      timer->killed = false;
      return true;
    }
  }
  // System ids cycle through 0..254; from the initial 4096 the first id handed out is 4097 % 255 =
  // 17.
  m_nextTimerId = (m_nextTimerId + 1) % 255;
  if (SetTimer(window, m_nextTimerId, elapseMs, nullptr) == 0) {
    return false;
  }
  TimerRecord* timer = new TimerRecord{control, timerId, window, m_nextTimerId, false};
  // The system timer is killed again when its record cannot be stored, so no WM_TIMER arrives
  // without a record.
  if (!m_timers.Add(timer)) {
    KillTimer(window, m_nextTimerId);
    delete timer;
    return false;
  }
  return true;
}

bool CNotifyQueue::StopTimer(CControlUI* control, int timerId) {
  const HWND window = m_host.WindowHandle();
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    // Only a running timer of the current window stops; its record stays, marked killed, for a
    // later StartTimer.
    if (timer->control == control && timer->window == window && timer->timerId == timerId && !timer->killed) {
      if (IsWindow(window)) {
        KillTimer(timer->window, timer->systemId);
      }
      timer->killed = true;
      return true;
    }
  }
  return false;
}

void CNotifyQueue::StopTimers(CControlUI* control) {
  const HWND window = m_host.WindowHandle();
  // Backwards, because Remove shifts the later records down.
  for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (timer->control == control && timer->window == window) {
      if (!timer->killed && IsWindow(timer->window)) {
        KillTimer(timer->window, timer->systemId);
      }
      m_timers.Remove(i);
      delete timer;
    }
  }
}

void CNotifyQueue::StopAllTimers() {
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (!timer->killed && IsWindow(timer->window)) {
      KillTimer(timer->window, timer->systemId);
    }
    delete timer;
  }
  m_timers.Empty();
}

void CNotifyQueue::FireTimer(UINT_PTR systemId, LPARAM lParam) {
  const HWND window = m_host.WindowHandle();
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    // Killed records and those of another window never fire. The event's wParam carries the
    // control's own timer id, not the system id.
    if (timer->window == window && timer->systemId == systemId && !timer->killed) {
      UIEvent event = MakeUIEvent(UIEventKind::Timer, timer->control, m_host.MousePosition(),
                                  static_cast<WPARAM>(timer->timerId), lParam, CurrentKeyState());
      timer->control->HandleEvent(event);
      return;
    }
  }
}

// ---- Binding ----

void CNotifyQueue::WindowChanged() {
  // The old post went to the previous window, so pending work is posted again to the new one.
  m_posted = false;
  if (!m_notifications.IsEmpty() || !m_deletions.IsEmpty()) {
    Post();
  }
}

void CNotifyQueue::Forget(CControlUI* control) {
  StopTimers(control);
  for (int i = 0; i < m_notifications.GetSize(); ++i) {
    NotifyEvent* event = static_cast<NotifyEvent*>(m_notifications.GetAt(i));
    if (event->sender == control) {
      // Queued events stay in the queue with a null sender; Deliver then skips onNotify and still
      // hands them to the listeners.
      event->sender = nullptr;
    }
  }
  // Taken off the deletion list so the control is not deleted again when the deletions run.
  RemoveFirst(m_deletions, control);
}

}  // namespace SkinUI
