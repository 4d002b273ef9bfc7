#pragma once

// Control contract (ui/window): what the application registers with a paint host.

#include <windows.h>

#include "ui/window/UIEvents.h"

namespace SkinUI {

// Listener interfaces of the paint host, one operation each. The host never owns or deletes
// a listener; whoever registers one removes it before destroying it.

class INotifyUI {
public:
  virtual void OnNotify(NotifyEvent& event) = 0;

protected:
  ~INotifyUI() {}
};

class IMessageFilterUI {
public:
  // Setting `handled` consumes the message; the result is then its answer.
  virtual LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
  ~IMessageFilterUI() {}
};

class ITranslateAccelerator {
public:
  // 0 means the message was consumed.
  virtual LRESULT Translate(const MSG* msg) = 0;

protected:
  ~ITranslateAccelerator() {}
};

}  // namespace SkinUI
