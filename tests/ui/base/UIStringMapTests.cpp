/*
 * Tests CUIStringMap, a chained hash map from case-sensitive wide-string keys to pointers. Keys
 * are hashed from the last character to the first with multiplier 33, and a default map has 83
 * buckets. Insert refuses a key it already holds, Set replaces a value and returns the old one,
 * and Find by default moves a hit to the head of its chain. GetAt and operator[] walk the buckets
 * from the highest index down and each chain from its head. A map resized to zero buckets stores
 * nothing.
 */
#include "ui/base/UIStringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SkinUI::CUIStringMap;

namespace {

// Turns small integers into distinct pointer values that the map stores and compares; they are
// never dereferenced.
void* P(int i) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(i));
}

// Lists the keys by index, which exposes the map's iteration order.
std::vector<std::wstring> Order(const CUIStringMap& map) {
  std::vector<std::wstring> keys;
  for (int i = 0; i < map.GetSize(); ++i) {
    keys.push_back(map[i]);
  }
  return keys;
}

}  // namespace

TEST(UIStringMap, HashRunsFromTheLastCharacterToTheFirst) {
  EXPECT_EQ(0u, CUIStringMap::Hash(L""));
  // The last character 'b' (98) is hashed first: 0*33 + 98 = 98, then 98*33 + 97.
  EXPECT_EQ(98u * 33u + 97u, CUIStringMap::Hash(L"ab"));
  // Unsigned wrap-around.
  unsigned int h = 0;
  const std::wstring key(20, L'\xffff');
  for (size_t i = 0; i < key.size(); ++i) {
    // Repeats the hash step in unsigned arithmetic, so the expected value wraps exactly as the
    // map's does.
    h = h * 33 + 0xffff;
  }
  EXPECT_EQ(h, CUIStringMap::Hash(key.c_str()));
}

TEST(UIStringMap, InsertSetFindRemove) {
  CUIStringMap small(5);
  // Asking for 5 buckets gives 16.
  EXPECT_EQ(16, small.GetBucketCount());
  CUIStringMap map;
  EXPECT_EQ(83, map.GetBucketCount());
  EXPECT_EQ(nullptr, map.Find(L"a"));

  EXPECT_TRUE(map.Insert(L"a", P(1)));
  // The second Insert fails and the first value stays.
  EXPECT_FALSE(map.Insert(L"a", P(2)));
  EXPECT_EQ(P(1), map.Find(L"a"));
  EXPECT_EQ(nullptr, map.Find(L"A"));  // case-sensitive
  // Set returns the value it replaced, and null when the key is new.
  EXPECT_EQ(P(1), map.Set(L"a", P(3)));
  EXPECT_EQ(P(3), map.Find(L"a"));
  EXPECT_EQ(nullptr, map.Set(L"b", P(4)));
  EXPECT_EQ(2, map.GetSize());
  const std::wstring longKey(100, L'k');
  EXPECT_TRUE(map.Insert(longKey.c_str(), P(5)));
  EXPECT_EQ(P(5), map.Find(longKey.c_str()));

  EXPECT_TRUE(map.Remove(L"a"));
  EXPECT_FALSE(map.Remove(L"a"));
  EXPECT_EQ(nullptr, map.Find(L"a"));
  // "b" and the 100-character key are left.
  EXPECT_EQ(2, map.GetSize());
  map.RemoveAll();
  EXPECT_EQ(0, map.GetSize());
  // RemoveAll empties the map but keeps its bucket count, so later inserts still work.
  EXPECT_EQ(83, map.GetBucketCount());
  EXPECT_TRUE(map.Insert(L"b", P(6)));
}

TEST(UIStringMap, ZeroBucketsHoldNothing) {
  CUIStringMap map;
  map.Insert(L"x", P(1));
  // A negative size leaves zero buckets and drops the entries held.
  map.Resize(-3);
  EXPECT_EQ(0, map.GetBucketCount());
  EXPECT_EQ(0, map.GetSize());
  EXPECT_FALSE(map.Insert(L"x", P(1)));
  // With no buckets, Set stores nothing and hands back the value it was given.
  EXPECT_EQ(P(7), map.Set(L"x", P(7)));
  EXPECT_EQ(nullptr, map.Find(L"x"));
  EXPECT_FALSE(map.Remove(L"x"));
  EXPECT_EQ(nullptr, map.GetAt(0));
}

TEST(UIStringMap, IterationOrderFollowsBucketsDownwardAndMoveToFront) {
  CUIStringMap map(16);
  // Three keys of one bucket and one key of a higher bucket.
  std::vector<std::wstring> same;
  std::wstring higher;
  // k0's bucket is the anchor; the loop searches k0 to k999 for three keys in that bucket, k0
  // among them, and one key in a higher bucket.
  unsigned int bucket = CUIStringMap::Hash(L"k0") % 16;
  for (int i = 0; i < 1000 && (same.size() < 3 || higher.empty()); ++i) {
    const std::wstring key = L"k" + std::to_wstring(i);
    const unsigned int b = CUIStringMap::Hash(key.c_str()) % 16;
    if (b == bucket && same.size() < 3) {
      same.push_back(key);
    } else if (b > bucket && higher.empty()) {
      higher = key;
    }
  }
  if (higher.empty()) {  // k0's bucket was the last one: pick another anchor
    GTEST_SKIP() << "no key in a higher bucket";
  }
  ASSERT_EQ(3u, same.size());
  for (const std::wstring& k : same) {
    map.Insert(k.c_str(), nullptr);
  }
  map.Insert(higher.c_str(), nullptr);
  // Higher bucket first; within the bucket the newest insert is the head.
  EXPECT_EQ((std::vector<std::wstring>{higher, same[2], same[1], same[0]}), Order(map));

  map.Find(same[0].c_str(), false);  // no move without optimize
  EXPECT_EQ((std::vector<std::wstring>{higher, same[2], same[1], same[0]}), Order(map));
  // With the default optimize flag, a hit at the tail of its chain moves to the head; a second
  // Find leaves the order as it is, because the key is already first.
  map.Find(same[0].c_str());  // last of its chain moves to the head
  EXPECT_EQ((std::vector<std::wstring>{higher, same[0], same[2], same[1]}), Order(map));
  map.Find(same[0].c_str());
  EXPECT_EQ((std::vector<std::wstring>{higher, same[0], same[2], same[1]}), Order(map));
  map.Set(same[1].c_str(), P(1));  // Set keeps the place
  EXPECT_EQ((std::vector<std::wstring>{higher, same[0], same[2], same[1]}), Order(map));
  map.Remove(same[2].c_str());
  EXPECT_EQ((std::vector<std::wstring>{higher, same[0], same[1]}), Order(map));
  // Indexes out of range, negative ones included, return null.
  EXPECT_EQ(nullptr, map.GetAt(3));
  EXPECT_EQ(nullptr, map.GetAt(-1));
}
