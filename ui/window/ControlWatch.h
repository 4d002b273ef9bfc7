#pragma once

// Paint host (ui/window): a control pointer that survives the control's deletion as null.

#include "ui/window/PaintHost.h"

namespace SkinUI {

class CControlUI;

// Holds a control pointer across a delivery: when the control is destroyed meanwhile, the
// host's ForgetControl clears it, so the dispatch never touches freed memory. Lives on the
// stack; registers itself with the host for its lifetime.
class CControlWatch {
public:
  CControlWatch(CPaintHost* host, CControlUI* control) : m_host(host), m_control(control) {
    m_host->m_watches.Add(this);
  }
  CControlWatch(const CControlWatch&) = delete;
  CControlWatch& operator=(const CControlWatch&) = delete;
  ~CControlWatch() {
    for (int i = m_host->m_watches.GetSize() - 1; i >= 0; --i) {
      if (m_host->m_watches.GetAt(i) == this) {
        m_host->m_watches.Remove(i);
        break;
      }
    }
  }

  CControlUI* Get() const { return m_control; }
  void Forget(CControlUI* control) {
    if (m_control == control) {
      m_control = nullptr;
    }
  }

private:
  CPaintHost* m_host;
  CControlUI* m_control;
};

}  // namespace SkinUI
