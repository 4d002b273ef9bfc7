/*
 * Checks the growth, range checks and storage rules of the pointer array and the fixed-size record
 * array. Each test builds one array, drives it through a sequence of calls, and compares sizes,
 * capacities and entries after each step.
 */
#include "ui/base/UIArrays.h"

#include <gtest/gtest.h>

using SkinUI::CUIPtrArray;
using SkinUI::CUIValArray;

namespace {

// Turns a small integer into a distinct pointer value, so entries can be compared without
// allocating anything.
void* P(int i) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(i));
}

}  // namespace

TEST(UIPtrArray, CapacityRuns11And22AndGrowsWhenTheLastSlotWouldBeUsed) {
  CUIPtrArray a;
  EXPECT_EQ(0, a.GetCapacity());
  EXPECT_EQ(nullptr, a.GetData());
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(a.Add(P(i)));
  }
  // Ten entries fit in 11 slots. The eleventh would fill the last slot, so Add doubles to 22, and
  // the 22nd entry doubles it again to 44.
  EXPECT_EQ(11, a.GetCapacity());
  ASSERT_TRUE(a.Add(P(11)));
  EXPECT_EQ(22, a.GetCapacity());
  for (int i = 12; i <= 22; ++i) {
    a.Add(P(i));
  }
  EXPECT_EQ(44, a.GetCapacity());
  EXPECT_EQ(22, a.GetSize());
  for (int i = 0; i < 22; ++i) {
    EXPECT_EQ(P(i + 1), a[i]);
  }

  // The constructor sets the first capacity. The fourth Add would use the last slot, so the
  // capacity goes from 4 to 8.
  CUIPtrArray k(4);
  EXPECT_EQ(4, k.GetCapacity());
  EXPECT_EQ(0, k.GetSize());
  k.Add(P(1));
  k.Add(P(2));
  k.Add(P(3));
  EXPECT_EQ(4, k.GetCapacity());
  k.Add(P(4));
  EXPECT_EQ(8, k.GetCapacity());
}

TEST(UIPtrArray, RangeTestedOperations) {
  CUIPtrArray a;
  // The array is empty, so index 1 is past the count. The inserts then build [2], [1,2], [1,2,4]
  // and [1,2,3,4].
  EXPECT_FALSE(a.InsertAt(1, P(1)));
  EXPECT_TRUE(a.InsertAt(0, P(2)));   // index == count appends
  EXPECT_TRUE(a.InsertAt(0, P(1)));
  EXPECT_TRUE(a.InsertAt(2, P(4)));
  EXPECT_TRUE(a.InsertAt(2, P(3)));
  EXPECT_FALSE(a.InsertAt(5, P(9)));
  EXPECT_FALSE(a.InsertAt(-1, P(9)));
  ASSERT_EQ(4, a.GetSize());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(P(i + 1), a.GetAt(i));
  }
  EXPECT_EQ(nullptr, a.GetAt(4));
  EXPECT_EQ(nullptr, a.GetAt(-1));
  EXPECT_FALSE(a.SetAt(4, P(9)));
  EXPECT_TRUE(a.SetAt(3, P(5)));
  EXPECT_EQ(3, a.Find(P(5)));
  EXPECT_EQ(-1, a.Find(P(4)));

  // A count of 0 is rejected, and 3 plus 2 runs past size 4. Remove(1, 2) turns [1,2,3,5] into
  // [1,5].
  EXPECT_FALSE(a.Remove(0, 0));
  EXPECT_FALSE(a.Remove(-1));
  EXPECT_FALSE(a.Remove(3, 2));
  EXPECT_TRUE(a.Remove(1, 2));
  ASSERT_EQ(2, a.GetSize());
  EXPECT_EQ(P(1), a[0]);
  EXPECT_EQ(P(5), a[1]);
  EXPECT_EQ(11, a.GetCapacity());  // never shrinks
}

TEST(UIPtrArray, ResizeEmptyAndCopy) {
  CUIPtrArray a;
  for (int i = 1; i <= 5; ++i) {
    a.Add(P(i));
  }
  CUIPtrArray copy(a);
  EXPECT_EQ(5, copy.GetSize());
  EXPECT_EQ(11, copy.GetCapacity());
  EXPECT_NE(a.GetData(), copy.GetData());
  EXPECT_EQ(P(5), copy[4]);

  // Resize sets both size and capacity to exactly 3, and the new entries read as null. The earlier
  // copy keeps its own storage.
  ASSERT_TRUE(a.Resize(3));
  EXPECT_EQ(3, a.GetSize());
  EXPECT_EQ(3, a.GetCapacity());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nullptr, a[i]);
  }
  a.Empty();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(0, a.GetCapacity());
  EXPECT_EQ(nullptr, a.GetData());
  EXPECT_TRUE(a.Add(P(1)));
  EXPECT_EQ(11, a.GetCapacity());
}

TEST(UIValArray, CopiesRecordsAndKeepsStorageOnEmpty) {
  struct Record {
    int a;
    double b;
  };
  CUIValArray v(sizeof(Record));
  for (int i = 0; i < 11; ++i) {
    const Record r = {i, i * 0.5};
    ASSERT_TRUE(v.Add(&r));
  }
  EXPECT_EQ(22, v.GetCapacity());
  EXPECT_EQ(10, static_cast<Record*>(v.GetAt(10))->a);
  EXPECT_EQ(nullptr, v.GetAt(11));
  // After the first ten records are removed, record 10 is left, and its b is 10 * 0.5.
  EXPECT_TRUE(v.Remove(0, 10));
  EXPECT_EQ(1, v.GetSize());
  EXPECT_DOUBLE_EQ(5.0, static_cast<Record*>(v[0])->b);
  EXPECT_FALSE(v.Remove(1));
  void* storage = v.GetData();
  v.Empty();
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(storage, v.GetData());
  // Unlike the pointer array, Empty keeps the storage. Add with a null source is rejected.
  EXPECT_FALSE(v.Add(nullptr));
}
