/*
 * Keeps a list of owned delegate copies for one event. += stores a heap copy unless an equal
 * delegate (same receiver and function) is already held, and -= deletes the first equal one. A
 * call runs the delegates in order until one answers false.
 */
#include "ui/base/UIDelegate.h"

namespace SkinUI {

CUIEventSource::~CUIEventSource() {
  for (int i = 0; i < m_delegates.GetSize(); ++i) {
    delete static_cast<CDelegateBase*>(m_delegates[i]);
  }
}

CUIEventSource::operator bool() const {
  return m_delegates.GetSize() > 0;
}

void CUIEventSource::operator+=(const CDelegateBase& delegate) {
  for (int i = 0; i < m_delegates.GetSize(); ++i) {
    const CDelegateBase* held = static_cast<CDelegateBase*>(m_delegates[i]);
    if (held != nullptr && held->Equals(delegate)) {
      return;
    }
  }
  CDelegateBase* copy = delegate.Copy();
  // When the array cannot take the pointer, the copy is deleted here, since nothing else would own
  // it.
  if (!m_delegates.Add(copy)) {
    delete copy;
  }
}

void CUIEventSource::operator+=(Fn fn) {
  *this += CDelegateStatic(fn);
}

void CUIEventSource::operator-=(const CDelegateBase& delegate) {
  for (int i = 0; i < m_delegates.GetSize(); ++i) {
    CDelegateBase* held = static_cast<CDelegateBase*>(m_delegates[i]);
    if (held != nullptr && held->Equals(delegate)) {
      delete held;
      m_delegates.Remove(i);
      return;
    }
  }
}

void CUIEventSource::operator-=(Fn fn) {
  *this -= CDelegateStatic(fn);
}

bool CUIEventSource::operator()(void* param) {
  for (int i = 0; i < m_delegates.GetSize(); ++i) {
    CDelegateBase* held = static_cast<CDelegateBase*>(m_delegates[i]);
    // A false answer stops the call, so the delegates after it are not run.
    if (held != nullptr && !held->Invoke(param)) {
      return false;
    }
  }
  return true;
}

}  // namespace SkinUI
