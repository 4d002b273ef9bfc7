/*
 * Tests the delegate and event-source types. A source filled with += calls its delegates in the
 * order they were added and stops at the first one that returns false. It holds at most one entry
 * per receiver and function pair, and converts to false when it holds none. Member delegates
 * compare by both receiver and method. Copy gives a separate object, deleted by the caller, that
 * invokes the same target.
 */
#include "ui/base/UIDelegate.h"

#include <gtest/gtest.h>

#include <string>

using SkinUI::CDelegate;
using SkinUI::CDelegateBase;
using SkinUI::CDelegateStatic;
using SkinUI::CUIEventSource;
using SkinUI::MakeDelegate;

namespace {

// The free handlers append their letter here, so a test can see which handlers ran and in what
// order; each test clears it before the call it checks.
std::string g_calls;

bool A(void* param) {
  g_calls += "A";
  // Returns false for any non-null parameter, which is how the first test stops the chain at A.
  return param == nullptr;
}

bool B(void*) {
  g_calls += "B";
  return true;
}

class Listener {
public:
  bool OnFirst(void* param) {
    calls += "1";
    lastParam = param;
    return true;
  }
  bool OnSecond(void*) {
    calls += "2";
    return false;
  }
  std::string calls;
  void* lastParam = nullptr;
};

}  // namespace

TEST(UIDelegate, StopsAtTheFirstFalseAndKeepsOneCopyPerTarget) {
  CUIEventSource source;
  EXPECT_FALSE(static_cast<bool>(source));
  g_calls.clear();
  EXPECT_TRUE(source(nullptr));  // empty source answers true
  source += A;
  // Adding A a second time is ignored, so A runs once per call.
  source += A;
  source += B;
  EXPECT_TRUE(static_cast<bool>(source));

  g_calls.clear();
  int x = 0;
  EXPECT_FALSE(source(&x));  // A answers false: B is never called
  EXPECT_EQ("A", g_calls);

  g_calls.clear();
  EXPECT_TRUE(source(nullptr));
  EXPECT_EQ("AB", g_calls);

  source -= A;
  g_calls.clear();
  EXPECT_TRUE(source(&x));
  EXPECT_EQ("B", g_calls);
  source -= A;  // nothing to remove
  source -= B;
  EXPECT_FALSE(static_cast<bool>(source));
}

TEST(UIDelegate, MemberDelegatesCompareByReceiverAndFunction) {
  Listener one;
  Listener two;
  CDelegate<Listener, Listener> first = MakeDelegate(&one, &Listener::OnFirst);
  EXPECT_TRUE(first.Equals(MakeDelegate(&one, &Listener::OnFirst)));
  EXPECT_FALSE(first.Equals(MakeDelegate(&two, &Listener::OnFirst)));
  EXPECT_FALSE(first.Equals(MakeDelegate(&one, &Listener::OnSecond)));
  EXPECT_EQ(&one, first.Receiver());

  CDelegateBase* copy = first.Copy();
  int value = 0;
  EXPECT_TRUE(copy->Invoke(&value));
  EXPECT_EQ(&value, one.lastParam);
  EXPECT_TRUE(copy->Equals(first));
  delete copy;

  CUIEventSource source;
  source += first;
  source += MakeDelegate(&two, &Listener::OnFirst);
  source += MakeDelegate(&one, &Listener::OnSecond);
  source += MakeDelegate(&one, &Listener::OnFirst);  // already held
  // one.calls already holds "1" from the copy's Invoke; the source then adds "1" for one.OnFirst,
  // and OnSecond adds "2" and returns false; the duplicate fourth delegate was never added.
  EXPECT_FALSE(source(nullptr));
  EXPECT_EQ("112", one.calls);
  EXPECT_EQ("1", two.calls);

  // A static delegate has no receiver and is never equal to a member delegate.
  const CDelegateStatic fn(B);
  EXPECT_EQ(nullptr, fn.Receiver());
  EXPECT_FALSE(fn.Equals(first));
}
