/*
 * Implements the chained hash map. Each bucket heads a doubly linked list of Entry records made
 * with new, and the bucket array itself comes from calloc. FindEntry is the shared lookup behind
 * Find, Insert, Set and Remove, and InsertNew pushes each new entry at a chain head. Resize always
 * clears the map through DeleteAll before allocating fresh buckets.
 */
#include "ui/base/UIStringMap.h"

#include <new>
#include <stdlib.h>

namespace SkinUI {

CUIStringMap::CUIStringMap(int buckets) : m_buckets(nullptr), m_bucketCount(0), m_count(0) {
  // Requests below kMinBuckets are raised to it. Resize can still leave no buckets when calloc
  // fails, and lookups and inserts then find nothing.
  Resize(buckets < kMinBuckets ? kMinBuckets : buckets);
}

CUIStringMap::~CUIStringMap() {
  DeleteAll();
}

unsigned int CUIStringMap::Hash(const wchar_t* key) {
  const wchar_t* p = key;
  while (*p != L'\0') {
    ++p;
  }
  unsigned int h = 0;
  // Hashes from the last character back to the first: for "ab", h = 'b' = 98, then 98 * 33 + 'a' =
  // 3331.
  while (p > key) {
    --p;
    h = h * 33 + static_cast<unsigned int>(*p);
  }
  return h;
}

void CUIStringMap::DeleteAll() {
  for (int i = 0; i < m_bucketCount; ++i) {
    Entry* entry = m_buckets[i];
    while (entry != nullptr) {
      Entry* next = entry->next;
      delete entry;
      entry = next;
    }
  }
  free(m_buckets);
  m_buckets = nullptr;
  m_bucketCount = 0;
  m_count = 0;
}

bool CUIStringMap::Resize(int buckets) {
  DeleteAll();
  if (buckets <= 0) {
    return true;
  }
  m_buckets = static_cast<Entry**>(calloc(buckets, sizeof(Entry*)));
  if (m_buckets == nullptr) {
    return false;
  }
  m_bucketCount = buckets;
  return true;
}

void CUIStringMap::RemoveAll() {
  Resize(m_bucketCount);
}

CUIStringMap::Entry* CUIStringMap::FindEntry(const wchar_t* key, bool optimize) {
  // An empty map answers at once, without hashing.
  if (key == nullptr || m_bucketCount == 0 || m_count == 0) {
    return nullptr;
  }
  const unsigned int slot = Hash(key) % static_cast<unsigned int>(m_bucketCount);
  for (Entry* entry = m_buckets[slot]; entry != nullptr; entry = entry->next) {
    if (entry->key == key) {
      // With optimize set, a hit that is not already at the chain head is unlinked and relinked as
      // the new head.
      if (optimize && entry != m_buckets[slot]) {
        entry->prev->next = entry->next;
        if (entry->next != nullptr) {
          entry->next->prev = entry->prev;
        }
        entry->prev = nullptr;
        entry->next = m_buckets[slot];
        m_buckets[slot]->prev = entry;
        m_buckets[slot] = entry;
      }
      return entry;
    }
  }
  return nullptr;
}

void* CUIStringMap::Find(const wchar_t* key, bool optimize) {
  Entry* entry = FindEntry(key, optimize);
  return entry == nullptr ? nullptr : entry->data;
}

bool CUIStringMap::InsertNew(const wchar_t* key, void* data) {
  Entry* entry = new (std::nothrow) Entry;
  if (entry == nullptr) {
    return false;
  }
  if (entry->key.Assign(key) < 0) {
    delete entry;
    return false;
  }
  const unsigned int slot = Hash(key) % static_cast<unsigned int>(m_bucketCount);
  entry->data = data;
  entry->prev = nullptr;
  entry->next = m_buckets[slot];
  if (entry->next != nullptr) {
    entry->next->prev = entry;
  }
  m_buckets[slot] = entry;
  ++m_count;
  return true;
}

bool CUIStringMap::Insert(const wchar_t* key, void* data) {
  // The duplicate check uses optimize, so an existing key is moved to its chain head even though
  // nothing is inserted.
  if (key == nullptr || m_bucketCount == 0 || FindEntry(key, true) != nullptr) {
    return false;
  }
  return InsertNew(key, data);
}

void* CUIStringMap::Set(const wchar_t* key, void* data) {
  if (key == nullptr || m_bucketCount == 0) {
    return data;
  }
  Entry* entry = FindEntry(key, false);
  if (entry != nullptr) {
    void* previous = entry->data;
    entry->data = data;
    return previous;
  }
  // A failed insert is not reported, since Set returns null either way.
  InsertNew(key, data);
  return nullptr;
}

bool CUIStringMap::Remove(const wchar_t* key) {
  // Looks up without reordering, then recomputes the slot, because a head entry has no prev and
  // the bucket must be pointed past it.
  Entry* entry = FindEntry(key, false);
  if (entry == nullptr) {
    return false;
  }
  const unsigned int slot = Hash(key) % static_cast<unsigned int>(m_bucketCount);
  if (entry->prev != nullptr) {
    entry->prev->next = entry->next;
  } else {
    m_buckets[slot] = entry->next;
  }
  if (entry->next != nullptr) {
    entry->next->prev = entry->prev;
  }
  delete entry;
  --m_count;
  return true;
}

const wchar_t* CUIStringMap::GetAt(int index) const {
  if (index < 0 || index >= m_count) {
    return nullptr;
  }
  int position = 0;
  // Each call walks from the start, so reading all keys by index costs time quadratic in the entry
  // count.
  for (int i = m_bucketCount - 1; i >= 0; --i) {
    for (const Entry* entry = m_buckets[i]; entry != nullptr; entry = entry->next) {
      if (position == index) {
        return entry->key.GetData();
      }
      ++position;
    }
  }
  return nullptr;
}

}  // namespace SkinUI
