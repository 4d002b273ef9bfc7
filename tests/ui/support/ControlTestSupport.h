#pragma once

#include <ostream>

#include "ui/controls/ContainerUI.h"
#include "ui/window/ControlUI.h"

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace controls_test {

// Counts live test controls, so that tests can see that every control they made was deleted.
struct LiveCount {
  static int& Value() {
    static int count = 0;
    return count;
  }
};

template <class Base>
class Counted : public Base {
public:
  Counted() { ++LiveCount::Value(); }
  ~Counted() override { --LiveCount::Value(); }
};

// A control whose measured size is set by the test (as a label measuring its text would be).
class MeasuredControl : public Counted<SkinUI::CControlUI> {
public:
  explicit MeasuredControl(SIZE measured) : measured_(measured) {}
  SkinUI::CUISize MeasureSize(SkinUI::CUISize) override { return measured_; }

private:
  SIZE measured_;
};

// Configures a control through its attribute list, as the layout builder would, and returns it.
template <class T>
T* Configure(T* control, const wchar_t* attributes) {
  if (attributes != nullptr) {
    control->ApplyAttributeList(attributes);
  }
  return control;
}

template <class T>
T* Make(const wchar_t* attributes = nullptr) {
  return Configure(new Counted<T>(), attributes);
}

}  // namespace controls_test
