#pragma once

#include <stddef.h>

namespace SkinUI {

// Growable array of untyped pointers. It never deletes what the pointers designate; it owns
// only its slot array.
class CUIPtrArray {
public:
  explicit CUIPtrArray(int initialCapacity = 0);
  CUIPtrArray(const CUIPtrArray& other);
  CUIPtrArray& operator=(const CUIPtrArray& other);
  ~CUIPtrArray();

  void Empty();
  // Exactly `count` null slots; false (and an empty array) when they cannot be allocated.
  bool Resize(int count);
  bool IsEmpty() const { return m_count == 0; }
  int Find(void* p) const;
  bool Add(void* p);
  bool SetAt(int index, void* p);
  bool InsertAt(int index, void* p);
  bool Remove(int index, int count = 1);
  int GetSize() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  void** GetData() const { return m_slots; }
  void* GetAt(int index) const;
  void* operator[](int index) const { return m_slots[index]; }

private:
  bool Grow();

  void** m_slots;
  int m_count;
  int m_capacity;
};

// Removes the first slot holding `p`; false when there is none.
inline bool RemoveFirst(CUIPtrArray& list, void* p) {
  const int index = list.Find(p);
  return index >= 0 && list.Remove(index);
}

// Calls visit(item) for the items of `list` in order, each only while it is still in `list`
// when its turn comes: the visits may add and remove items (a listener removing itself or
// another one). Stops at the first visit that returns true and returns whether one did.
template <class Visit>
bool VisitListed(const CUIPtrArray& list, Visit visit) {
  if (list.IsEmpty()) {
    return false;
  }
  const CUIPtrArray snapshot(list);
  for (int i = 0; i < snapshot.GetSize(); ++i) {
    void* item = snapshot.GetAt(i);
    if (list.Find(item) >= 0 && visit(item)) {
      return true;
    }
  }
  return false;
}

// Growable array of fixed-size records, copied in and out byte-wise. Owns its storage.
class CUIValArray {
public:
  explicit CUIValArray(int elementSize, int initialCapacity = 0);
  CUIValArray(const CUIValArray&) = delete;
  CUIValArray& operator=(const CUIValArray&) = delete;
  ~CUIValArray();

  // Drops the elements; the storage stays allocated.
  void Empty() { m_count = 0; }
  bool IsEmpty() const { return m_count == 0; }
  bool Add(const void* element);
  bool Remove(int index, int count = 1);
  int GetSize() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  void* GetData() const { return m_storage; }
  void* GetAt(int index) const;
  void* operator[](int index) const { return m_storage + static_cast<size_t>(index) * m_elementSize; }

private:
  unsigned char* m_storage;
  int m_elementSize;
  int m_count;
  int m_capacity;
};

}  // namespace SkinUI
