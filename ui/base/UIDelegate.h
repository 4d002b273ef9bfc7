#pragma once

#include <string.h>

#include "ui/base/UIArrays.h"

namespace SkinUI {

// A callable target taking one untyped parameter and answering bool: a free function or a
// member function bound to its receiver.
class CDelegateBase {
public:
  CDelegateBase(void* receiver, void* function) : m_receiver(receiver), m_function(function) {}
  CDelegateBase(const CDelegateBase&) = default;
  CDelegateBase& operator=(const CDelegateBase&) = default;
  virtual ~CDelegateBase() {}
  // A new heap copy of the same concrete delegate; the caller deletes it.
  virtual CDelegateBase* Copy() const = 0;
  virtual bool Invoke(void* param) = 0;

  bool Equals(const CDelegateBase& other) const {
    return m_receiver == other.m_receiver && m_function == other.m_function;
  }
  void* Receiver() const { return m_receiver; }
  void* Function() const { return m_function; }

private:
  void* m_receiver;
  void* m_function;
};

class CDelegateStatic : public CDelegateBase {
public:
  typedef bool (*Fn)(void*);

  explicit CDelegateStatic(Fn fn) : CDelegateBase(nullptr, reinterpret_cast<void*>(fn)), m_fn(fn) {}
  CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
  bool Invoke(void* param) override { return m_fn(param); }

private:
  Fn m_fn;
};

// Binds a member function of T to a receiver of class O (O derives from T or is T).
template <class O, class T>
class CDelegate : public CDelegateBase {
public:
  typedef bool (T::*Fn)(void*);

  CDelegate(O* receiver, Fn fn) : CDelegateBase(receiver, FunctionKey(fn)), m_receiver(receiver), m_fn(fn) {}
  CDelegateBase* Copy() const override { return new CDelegate(*this); }
  bool Invoke(void* param) override { return (m_receiver->*m_fn)(param); }

private:
  // A member function pointer does not fit a code pointer; its first word (the function's
  // address, or its vtable slot) tells member functions of one receiver apart.
  static void* FunctionKey(Fn fn) {
    void* key = nullptr;
    memcpy(&key, &fn, sizeof(key) < sizeof(fn) ? sizeof(key) : sizeof(fn));
    return key;
  }

  O* m_receiver;
  Fn m_fn;
};

inline CDelegateStatic MakeDelegate(bool (*fn)(void*)) {
  return CDelegateStatic(fn);
}

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* receiver, bool (T::*fn)(void*)) {
  return CDelegate<O, T>(receiver, fn);
}

// Delegates subscribed to one event, called in the order they were added. The source owns
// the copies it keeps and deletes them with itself.
class CUIEventSource {
public:
  typedef bool (*Fn)(void*);

  CUIEventSource() {}
  CUIEventSource(const CUIEventSource&) = delete;
  CUIEventSource& operator=(const CUIEventSource&) = delete;
  ~CUIEventSource();

  explicit operator bool() const;
  void operator+=(const CDelegateBase& delegate);
  void operator+=(Fn fn);
  void operator-=(const CDelegateBase& delegate);
  void operator-=(Fn fn);
  // Calls every delegate until one answers false; true when none did (or none is held).
  bool operator()(void* param);

private:
  CUIPtrArray m_delegates;
};

}  // namespace SkinUI
