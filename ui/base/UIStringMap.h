#pragma once

#include "ui/base/UIString.h"

namespace SkinUI {

// Chained hash map from exact (case-sensitive) string keys to untyped pointers. The map keeps
// its own copy of each key; it never frees the data pointers. Found entries move to the head of
// their chain, and the map never rehashes by itself (only Resize changes the bucket count).
class CUIStringMap {
public:
  static constexpr int kDefaultBuckets = 83;
  static constexpr int kMinBuckets = 16;

  explicit CUIStringMap(int buckets = kDefaultBuckets);
  CUIStringMap(const CUIStringMap&) = delete;
  CUIStringMap& operator=(const CUIStringMap&) = delete;
  ~CUIStringMap();

  // Drops every entry and makes `buckets` empty chains (none for 0 or less); false when the
  // bucket array cannot be allocated (the map then holds no bucket).
  bool Resize(int buckets = kDefaultBuckets);
  void* Find(const wchar_t* key, bool optimize = true);
  bool Insert(const wchar_t* key, void* data);
  // Replaces the data of an existing key and returns the previous data; inserts otherwise
  // and returns null.
  void* Set(const wchar_t* key, void* data);
  bool Remove(const wchar_t* key);
  void RemoveAll();
  int GetSize() const { return m_count; }
  int GetBucketCount() const { return m_bucketCount; }
  // Key of the entry at `index` in iteration order: buckets from the last to the first, each
  // from its head along the chain.
  const wchar_t* GetAt(int index) const;
  const wchar_t* operator[](int index) const { return GetAt(index); }

  static unsigned int Hash(const wchar_t* key);

private:
  struct Entry {
    CUIString key;
    void* data;
    Entry* prev;
    Entry* next;
  };

  Entry* FindEntry(const wchar_t* key, bool optimize);
  bool InsertNew(const wchar_t* key, void* data);
  void DeleteAll();

  Entry** m_buckets;
  int m_bucketCount;
  int m_count;
};

}  // namespace SkinUI
