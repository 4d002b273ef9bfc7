/*
 * Keeps the host's registries of notification listeners, message filters, accelerator translators,
 * leave and post-paint controls, native child windows and option groups, and routes notifications
 * and timer events to controls. A notification goes first to its sender's onNotify delegate and
 * then to the registered listeners, either at once or through a heap queue that PostAsyncMessage
 * wakes with a single kAsyncMessage posted to the window. DeliverQueued drains that queue and only
 * then deletes the controls listed by ScheduleDelete, so queued senders outlive their delivery.
 * Timers pair a control's own id with a system timer id in a TimerRecord, and FireTimer matches
 * the low word of a timer message's wParam back to that record.
 */
#include "ui/core/PaintHost.h"

#include "ui/core/ControlUI.h"
#include "ui/core/ControlWatch.h"

namespace SkinUI {

namespace {

// Size handed to m_optionGroups.Resize by RemoveAllOptionGroups once every group array has been
// deleted.
const int kGroupBuckets = 83;

// Null is refused without touching the list; otherwise the result of Add is returned. Duplicates
// are not checked, so one pointer can be listed twice and then needs two RemoveFirst calls to go.
bool AddUnlessNull(CUIPtrArray& list, void* item) {
  return item != nullptr && list.Add(item);
}

}  // namespace

// Only the first match from Find is removed, and an absent item leaves the list unchanged;
// *removed, when given, tells which case happened.
void CPaintHost::RemoveFirst(CUIPtrArray& list, void* item, bool* removed) {
  const int index = list.Find(item);
  if (index >= 0) {
    list.Remove(index);
  }
  if (removed != nullptr) {
    *removed = index >= 0;
  }
}

bool CPaintHost::AddNotifyListener(INotifyUI* listener) {
  return AddUnlessNull(m_notifyListeners, listener);
}

bool CPaintHost::RemoveNotifyListener(INotifyUI* listener) {
  bool removed = false;
  RemoveFirst(m_notifyListeners, listener, &removed);
  return removed;
}

bool CPaintHost::AddPreFilter(IMessageFilterUI* filter) {
  return AddUnlessNull(m_preFilters, filter);
}

bool CPaintHost::RemovePreFilter(IMessageFilterUI* filter) {
  bool removed = false;
  RemoveFirst(m_preFilters, filter, &removed);
  return removed;
}

bool CPaintHost::AddMessageFilter(IMessageFilterUI* filter) {
  return AddUnlessNull(m_messageFilters, filter);
}

bool CPaintHost::RemoveMessageFilter(IMessageFilterUI* filter) {
  bool removed = false;
  RemoveFirst(m_messageFilters, filter, &removed);
  return removed;
}

// A null translator is stored here, unlike the other Add methods; TranslateAccelerators skips it.
bool CPaintHost::AddAcceleratorTranslator(ITranslateAccelerator* translator) {
  return m_translators.Add(translator);
}

bool CPaintHost::RemoveAcceleratorTranslator(ITranslateAccelerator* translator) {
  bool removed = false;
  RemoveFirst(m_translators, translator, &removed);
  return removed;
}

// Walks a copy so a translator may unregister itself, and asks each one only while it is still
// registered. The first Translate that returns 0 stops the walk with true: with A returning 1 and
// B returning 0, both are called and the result is true; false when none returns 0.
bool CPaintHost::TranslateAccelerators(const MSG* msg) {
  const CUIPtrArray translators(m_translators);
  for (int i = 0; i < translators.GetSize(); ++i) {
    ITranslateAccelerator* translator = static_cast<ITranslateAccelerator*>(translators.GetAt(i));
    if (translator != nullptr && m_translators.Find(translator) >= 0 && translator->Translate(msg) == 0) {
      return true;
    }
  }
  return false;
}

void CPaintHost::CallListeners(NotifyEvent& event) {
  // Listeners may remove themselves or each other while being notified: walk a copy and skip
  // every one that is no longer registered when its turn comes.
  const CUIPtrArray listeners(m_notifyListeners);
  // A listener added during the walk is not in the copy and first hears the next event.
  for (int i = 0; i < listeners.GetSize(); ++i) {
    INotifyUI* listener = static_cast<INotifyUI*>(listeners.GetAt(i));
    if (m_notifyListeners.Find(listener) >= 0) {
      listener->OnNotify(event);
    }
  }
}

// Stamps the event with the last mouse position, the tick count and, when m_useVirtualWindow is
// set, the sender's virtual window; synchronous events are delivered now, asynchronous ones are
// queued as copies.
void CPaintHost::Notify(NotifyEvent& event, bool async, bool allowRepeat) {
  event.mousePoint = m_lastMousePos;
  event.timestamp = GetTickCount();
  if (m_useVirtualWindow && event.sender != nullptr) {
    event.virtualWindow = event.sender->VirtualWindow();
  }
  if (!async) {
    // The watch is taken before onNotify runs because that delegate may destroy the sender.
    CControlWatch sender(this, event.sender);
    if (event.sender != nullptr && event.sender->onNotify) {
      event.sender->onNotify(&event);
    }
    // A sender destroyed by its own delegates is not handed to the listeners.
    event.sender = sender.Get();
    CallListeners(event);
    return;
  }
  // Without allowRepeat, a queued event with the same sender and type absorbs this one in its
  // original queue position: three such calls before delivery reach the listeners once, carrying
  // the third call's wParam, lParam, mouse point and time.
  if (!allowRepeat) {
    for (int i = 0; i < m_asyncNotifications.GetSize(); ++i) {
      NotifyEvent* queued = static_cast<NotifyEvent*>(m_asyncNotifications.GetAt(i));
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
  // The copy belongs to the queue until DeliverQueued or DiscardQueuedNotifications deletes it; if
  // it cannot be queued it is freed here and nothing is posted.
  NotifyEvent* copy = new NotifyEvent(event);
  // The caller's event may carry a virtual window even when the feature is off, so the copy drops
  // it.
  if (!m_useVirtualWindow) {
    copy->virtualWindow.Empty();
  }
  if (!m_asyncNotifications.Add(copy)) {
    delete copy;
    return;
  }
  PostAsyncMessage();
}

void CPaintHost::Notify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam, bool async,
                        bool allowRepeat) {
  NotifyEvent event;
  event.type = type;
  event.sender = sender;
  event.wParam = wParam;
  event.lParam = lParam;
  Notify(event, async, allowRepeat);
}

// At most one kAsyncMessage is outstanding: the flag stays set until DeliverQueued clears it. It
// is set even without a window, so later calls post nothing until DeliverQueued runs.
void CPaintHost::PostAsyncMessage() {
  if (m_asyncPosted) {
    return;
  }
  if (m_window != nullptr) {
    PostMessageW(m_window, kAsyncMessage, 0, 0);
  }
  m_asyncPosted = true;
}

void CPaintHost::DeliverQueued() {
  // Cleared before delivery so delegates that queue or schedule more work post a fresh message;
  // their notifications are also drained by this loop, which runs until the queue is empty.
  m_asyncPosted = false;
  while (!m_asyncNotifications.IsEmpty()) {
    // Taken off the queue before delivery, so a delegate calling DiscardQueuedNotifications cannot
    // free the event in hand and a repeat of it queues anew instead of merging into it.
    NotifyEvent* event = static_cast<NotifyEvent*>(m_asyncNotifications.GetAt(0));
    m_asyncNotifications.Remove(0);
    CControlWatch sender(this, event->sender);
    if (event->sender != nullptr && event->sender->onNotify) {
      event->sender->onNotify(event);
    }
    event->sender = sender.Get();
    CallListeners(*event);
    delete event;
  }
  // Deletions run after every notification, including those queued during this call, has been
  // delivered.
  DeleteScheduled();
}

void CPaintHost::DeleteScheduled() {
  // One at a time from the live list: deleting one control may forget another one listed.
  while (!m_delayedDeletion.IsEmpty()) {
    CControlUI* control = static_cast<CControlUI*>(m_delayedDeletion.GetAt(0));
    m_delayedDeletion.Remove(0);
    control->DeleteSelf();
  }
}

// Frees every queued event undelivered; m_asyncPosted is left as it is, so a message already
// posted finds an empty queue.
void CPaintHost::DiscardQueuedNotifications() {
  for (int i = 0; i < m_asyncNotifications.GetSize(); ++i) {
    delete static_cast<NotifyEvent*>(m_asyncNotifications.GetAt(i));
  }
  m_asyncNotifications.Empty();
}

// Null and already-listed controls are ignored. The control is detached from the host and, if it
// is the root, the root is cleared at once, while its deletion waits for DeliverQueued.
void CPaintHost::ScheduleDelete(CControlUI* control) {
  if (control == nullptr || m_delayedDeletion.Find(control) >= 0) {
    return;
  }
  control->AttachHost(this, nullptr, false);
  if (m_root == control) {
    m_root = nullptr;
  }
  if (!m_delayedDeletion.Add(control)) {
    return;
  }
  PostAsyncMessage();
}

// Records are keyed by control, window and timerId. A live record makes the call fail with its
// interval unchanged; a killed one is restarted under its old system id; otherwise a new system id
// is drawn.
bool CPaintHost::StartTimer(CControlUI* control, int timerId, UINT elapseMs) {
  if (control == nullptr || m_window == nullptr) {
    return false;
  }
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (timer->control == control && timer->window == m_window && timer->timerId == timerId) {
      if (!timer->killed) {
        return false;
      }
      if (SetTimer(m_window, timer->systemId, elapseMs, nullptr) == 0) {
        return false;
      }
      timer->killed = false;
      return true;
    }
  }
  // System ids advance modulo 255: after 253 comes 254, after 254 comes 0, so they never reach
  // kLayeredRepaintTimer.
  m_nextTimerId = (m_nextTimerId + 1) % 255;
  if (SetTimer(m_window, m_nextTimerId, elapseMs, nullptr) == 0) {
    return false;
  }
  TimerRecord* timer = new TimerRecord{control, timerId, m_window, m_nextTimerId, false};
  // With no record the timer could not be matched by FireTimer, so it is killed again.
  if (!m_timers.Add(timer)) {
    KillTimer(m_window, m_nextTimerId);
    delete timer;
    return false;
  }
  return true;
}

// The record is kept and marked killed so StartTimer can revive it; KillTimer is skipped once the
// window is gone. False when no live record matches.
bool CPaintHost::StopTimer(CControlUI* control, int timerId) {
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (timer->control == control && timer->window == m_window && timer->timerId == timerId && !timer->killed) {
      if (IsWindow(m_window)) {
        KillTimer(timer->window, timer->systemId);
      }
      timer->killed = true;
      return true;
    }
  }
  return false;
}

void CPaintHost::StopTimers(CControlUI* control) {
  // Walks backwards so Remove does not shift an unvisited record into the current index; records
  // of other windows stay.
  for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (timer->control == control && timer->window == m_window) {
      if (!timer->killed && IsWindow(timer->window)) {
        KillTimer(timer->window, timer->systemId);
      }
      m_timers.Remove(i);
      delete timer;
    }
  }
}

// Covers records of every window, not just the current one, and frees them all.
void CPaintHost::StopAllTimers() {
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (!timer->killed && IsWindow(timer->window)) {
      KillTimer(timer->window, timer->systemId);
    }
    delete timer;
  }
  m_timers.Empty();
}

// Only live records on the current window match, so a message arriving after StopTimer is dropped.
// The event's wParam carries the control's own timerId, not the system id, and lParam is passed
// through.
void CPaintHost::FireTimer(WPARAM wParam, LPARAM lParam) {
  for (int i = 0; i < m_timers.GetSize(); ++i) {
    TimerRecord* timer = static_cast<TimerRecord*>(m_timers.GetAt(i));
    if (timer->window == m_window && timer->systemId == LOWORD(wParam) && !timer->killed) {
      UIEvent event = {};
      event.kind = UIEventKind::Timer;
      event.sender = timer->control;
      event.timestamp = GetTickCount();
      event.mousePoint = m_lastMousePos;
      event.keyState = CurrentKeyState();
      event.wParam = static_cast<WPARAM>(timer->timerId);
      event.lParam = lParam;
      timer->control->HandleEvent(event);
      return;
    }
  }
}

// Unlike the AddUnlessNull lists, this one holds each control at most once.
void CPaintHost::AddLeaveListener(CControlUI* control) {
  if (control != nullptr && m_leaveListeners.Find(control) < 0) {
    m_leaveListeners.Add(control);
  }
}

void CPaintHost::RemoveLeaveListener(CControlUI* control) {
  RemoveFirst(m_leaveListeners, control, nullptr);
}

bool CPaintHost::AddPostPaint(CControlUI* control) {
  return AddUnlessNull(m_postPaint, control);
}

bool CPaintHost::RemovePostPaint(CControlUI* control) {
  bool removed = false;
  RemoveFirst(m_postPaint, control, &removed);
  return removed;
}

// The index counts after removal: for [A, B, C], inserting A at 2 removes it to give [B, C] and
// then yields [B, C, A].
bool CPaintHost::InsertPostPaint(CControlUI* control, int index) {
  if (control == nullptr) {
    return false;
  }
  RemoveFirst(m_postPaint, control, nullptr);
  return m_postPaint.InsertAt(index, control);
}

// The window's area is invalidated before the checks, so even a duplicate call repaints it.
// Windows and controls live in parallel arrays paired by index.
bool CPaintHost::AddNativeWindow(CControlUI* control, HWND window) {
  if (control == nullptr || window == nullptr) {
    return false;
  }
  RECT rect = NativeWindowRect(window);
  Invalidate(rect);
  if (m_nativeWindows.Find(window) >= 0) {
    return false;
  }
  if (!m_nativeWindows.Add(window)) {
    return false;
  }
  // Drops the window just appended so the two arrays stay paired.
  if (!m_nativeControls.Add(control)) {
    m_nativeWindows.Remove(m_nativeWindows.GetSize() - 1);
    return false;
  }
  return true;
}

// Removes the same index from both parallel arrays.
bool CPaintHost::RemoveNativeWindow(HWND window) {
  const int index = m_nativeWindows.Find(window);
  if (index < 0) {
    return false;
  }
  m_nativeWindows.Remove(index);
  m_nativeControls.Remove(index);
  return true;
}

// Converts the window's screen rectangle to host client coordinates, treating left/top and
// right/bottom as two POINTs; the rectangle starts zeroed.
RECT CPaintHost::NativeWindowRect(HWND window) const {
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(window, &rect);
  ScreenToClient(m_window, reinterpret_cast<POINT*>(&rect.left));
  ScreenToClient(m_window, reinterpret_cast<POINT*>(&rect.right));
  return rect;
}

// The group's array is created with its first member; a control already in the group gives false,
// and an array that cannot be stored is freed.
bool CPaintHost::AddOptionGroup(const wchar_t* group, CControlUI* control) {
  if (group == nullptr || control == nullptr) {
    return false;
  }
  CUIPtrArray* members = static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
  if (members != nullptr) {
    if (members->Find(control) >= 0) {
      return false;
    }
    return members->Add(control);
  }
  members = new CUIPtrArray(6);
  if (!members->Add(control) || !m_optionGroups.Insert(group, members)) {
    delete members;
    return false;
  }
  return true;
}

CUIPtrArray* CPaintHost::OptionGroup(const wchar_t* group) {
  return group != nullptr ? static_cast<CUIPtrArray*>(m_optionGroups.Find(group)) : nullptr;
}

// The group's array is deleted with its last member, so OptionGroup then returns null for that
// name.
void CPaintHost::RemoveOptionGroup(const wchar_t* group, CControlUI* control) {
  CUIPtrArray* members = OptionGroup(group);
  if (members == nullptr) {
    return;
  }
  RemoveFirst(*members, control, nullptr);
  if (members->IsEmpty()) {
    m_optionGroups.Remove(group);
    delete members;
  }
}

// Frees each member array, found through its key, before resizing the map.
void CPaintHost::RemoveAllOptionGroups() {
  for (int i = 0; i < m_optionGroups.GetSize(); ++i) {
    delete static_cast<CUIPtrArray*>(m_optionGroups.Find(m_optionGroups.GetAt(i), false));
  }
  m_optionGroups.Resize(kGroupBuckets);
}

}  // namespace SkinUI
