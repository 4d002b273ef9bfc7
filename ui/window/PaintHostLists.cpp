// Message filters, accelerator translators and the control lists: post-paint controls, native
// child windows and option groups. The host owns none of what the lists point to.
#include "ui/window/PaintHost.h"

#include "ui/window/ControlUI.h"

namespace SkinUI {

namespace {

// Bucket count the option-group map is resized to by RemoveAllOptionGroups.
const int kGroupBuckets = 83;

// Null items are refused with false; any other item is appended with no duplicate check, and the
// list's own Add result is returned.
bool AddUnlessNull(CUIPtrArray& list, void* item) {
  return item != nullptr && list.Add(item);
}

}  // namespace

// ---- Message filters and translators ----

bool CPaintHost::AddPreFilter(IMessageFilterUI* filter) {
  return AddUnlessNull(m_preFilters, filter);
}

bool CPaintHost::RemovePreFilter(IMessageFilterUI* filter) {
  return RemoveFirst(m_preFilters, filter);
}

bool CPaintHost::AddMessageFilter(IMessageFilterUI* filter) {
  return AddUnlessNull(m_messageFilters, filter);
}

bool CPaintHost::RemoveMessageFilter(IMessageFilterUI* filter) {
  return RemoveFirst(m_messageFilters, filter);
}

bool CPaintHost::AddAcceleratorTranslator(ITranslateAccelerator* translator) {
  // A null translator is not refused here, unlike the filters and post-paint controls; the lambda
  // in TranslateAccelerators skips null entries instead.
  return m_translators.Add(translator);
}

bool CPaintHost::RemoveAcceleratorTranslator(ITranslateAccelerator* translator) {
  return RemoveFirst(m_translators, translator);
}

bool CPaintHost::TranslateAccelerators(const MSG* msg) {
  return VisitListed(m_translators, [msg](void* translator) {
    // A translator counts as having translated the message only when its Translate returns 0.
    return translator != nullptr && static_cast<ITranslateAccelerator*>(translator)->Translate(msg) == 0;
  });
}

// ---- Post-paint controls ----

bool CPaintHost::AddPostPaint(CControlUI* control) {
  return AddUnlessNull(m_postPaint, control);
}

bool CPaintHost::RemovePostPaint(CControlUI* control) {
  return RemoveFirst(m_postPaint, control);
}

bool CPaintHost::InsertPostPaint(CControlUI* control, int index) {
  if (control == nullptr) {
    return false;
  }
  // Removing first turns the insert into a move, so a control is never listed twice; the index
  // refers to the list after removal, e.g. [A,B,C] with InsertPostPaint(A, 2) gives [B,C] and then
  // [B,C,A].
  RemoveFirst(m_postPaint, control);
  return m_postPaint.InsertAt(index, control);
}

// ---- Native child windows ----

bool CPaintHost::AddNativeWindow(CControlUI* control, HWND window) {
  if (control == nullptr || window == nullptr) {
    return false;
  }
  RECT rect = NativeWindowRect(window);
  // The child's area is invalidated before the duplicate check, so even a refused duplicate
  // repaints it.
  Invalidate(rect);
  // m_nativeWindows and m_nativeControls are parallel: entry i of one belongs to entry i of the
  // other, so both must always grow and shrink together.
  if (m_nativeWindows.Find(window) >= 0) {
    return false;
  }
  if (!m_nativeWindows.Add(window)) {
    return false;
  }
  if (!m_nativeControls.Add(control)) {
    // Undoes the window's Add so that the two lists keep the same length.
    m_nativeWindows.Remove(m_nativeWindows.GetSize() - 1);
    return false;
  }
  return true;
}

bool CPaintHost::RemoveNativeWindow(HWND window) {
  const int index = m_nativeWindows.Find(window);
  if (index < 0) {
    return false;
  }
  m_nativeWindows.Remove(index);
  // Same index in both lists, which keeps them paired.
  m_nativeControls.Remove(index);
  return true;
}

RECT CPaintHost::NativeWindowRect(HWND window) const {
  RECT rect = {0, 0, 0, 0};
  // The result is in screen coordinates; the next two calls convert the top-left and the
  // bottom-right corners, each read as a POINT, into this host's client coordinates.
  GetWindowRect(window, &rect);
  ScreenToClient(m_window, reinterpret_cast<POINT*>(&rect.left));
  ScreenToClient(m_window, reinterpret_cast<POINT*>(&rect.right));
  return rect;
}

// ---- Option groups ----

bool CPaintHost::AddOptionGroup(const wchar_t* group, CControlUI* control) {
  if (group == nullptr || control == nullptr) {
    return false;
  }
  // The host allocates each group's member array here and deletes it when the group empties or all
  // groups go.
  CUIPtrArray* members = static_cast<CUIPtrArray*>(m_optionGroups.Find(group));
  if (members != nullptr) {
    if (members->Find(control) >= 0) {
      return false;
    }
    return members->Add(control);
  }
  members = new CUIPtrArray(6);
  // If either step fails, the new array is deleted, so no empty group is left in the map.
  if (!members->Add(control) || !m_optionGroups.Insert(group, members)) {
    delete members;
    return false;
  }
  return true;
}

CUIPtrArray* CPaintHost::OptionGroup(const wchar_t* group) {
  return group != nullptr ? static_cast<CUIPtrArray*>(m_optionGroups.Find(group)) : nullptr;
}

void CPaintHost::RemoveOptionGroup(const wchar_t* group, CControlUI* control) {
  CUIPtrArray* members = OptionGroup(group);
  if (members == nullptr) {
    return;
  }
  RemoveFirst(*members, control);
  // A group disappears with its last member, and OptionGroup then returns null for it.
  if (members->IsEmpty()) {
    m_optionGroups.Remove(group);
    delete members;
  }
}

void CPaintHost::RemoveAllOptionGroups() {
  for (int i = 0; i < m_optionGroups.GetSize(); ++i) {
    // Each member array was allocated by AddOptionGroup; the keys are walked by position and their
    // arrays deleted before the map is resized.
    delete static_cast<CUIPtrArray*>(m_optionGroups.Find(m_optionGroups.GetAt(i), false));
  }
  m_optionGroups.Resize(kGroupBuckets);
}

}  // namespace SkinUI
