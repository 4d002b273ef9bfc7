/*
 * Implements two growable arrays on malloc and realloc: one holds raw pointers and the other holds
 * fixed-size records copied byte-wise. Both grow through NextCapacity (11 slots, then doubling).
 * An Add or InsertAt that fails returns false and leaves the contents unchanged. Add raises the
 * count before making room, so a failed growth must take the increment back. Removal shifts the
 * tail down with memmove and never shrinks the storage.
 */
#include "ui/base/UIArrays.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace SkinUI {

namespace {

// Capacity after growth: 11 from nothing, else twice the old one; 0 when that would not fit.
int NextCapacity(int capacity, size_t elementSize) {
  if (capacity == 0) {
    return 11;
  }
  // Keeps the doubled capacity times the element size within INT_MAX; with 8-byte elements, any
  // capacity above 134217727 gives 0.
  if (elementSize == 0 || static_cast<size_t>(capacity) > INT_MAX / 2 / elementSize) {
    return 0;
  }
  return capacity * 2;
}

}  // namespace

CUIPtrArray::CUIPtrArray(int initialCapacity) : m_slots(nullptr), m_count(0), m_capacity(0) {
  if (initialCapacity > 0) {
    m_slots = static_cast<void**>(malloc(initialCapacity * sizeof(void*)));
    if (m_slots != nullptr) {
      m_capacity = initialCapacity;
    }
  }
}

CUIPtrArray::CUIPtrArray(const CUIPtrArray& other) : m_slots(nullptr), m_count(0), m_capacity(0) {
  // Built through Add, so the copy's capacity follows the growth steps rather than the source's
  // capacity, and a failed Add leaves a shorter copy.
  for (int i = 0; i < other.m_count; ++i) {
    Add(other.m_slots[i]);
  }
}

CUIPtrArray& CUIPtrArray::operator=(const CUIPtrArray& other) {
  // Without this check, Empty would free the very slots about to be copied.
  if (this != &other) {
    Empty();
    for (int i = 0; i < other.m_count; ++i) {
      Add(other.m_slots[i]);
    }
  }
  return *this;
}

CUIPtrArray::~CUIPtrArray() {
  free(m_slots);
}

void CUIPtrArray::Empty() {
  free(m_slots);
  m_slots = nullptr;
  m_count = 0;
  m_capacity = 0;
}

bool CUIPtrArray::Resize(int count) {
  Empty();
  if (count <= 0) {
    return true;
  }
  m_slots = static_cast<void**>(calloc(count, sizeof(void*)));
  if (m_slots == nullptr) {
    return false;
  }
  m_count = count;
  m_capacity = count;
  return true;
}

int CUIPtrArray::Find(void* p) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_slots[i] == p) {
      return i;
    }
  }
  return -1;
}

// Called with the count already raised by one; restores it when the slots cannot grow.
bool CUIPtrArray::Grow() {
  // The count already includes the new element, so it fits while the count is below the capacity;
  // with capacity 11, a count raised to 11 grows the array to 22.
  if (m_count < m_capacity) {
    return true;
  }
  const int capacity = NextCapacity(m_capacity, sizeof(void*));
  if (capacity == 0) {
    --m_count;
    return false;
  }
  void** slots = static_cast<void**>(realloc(m_slots, capacity * sizeof(void*)));
  if (slots == nullptr) {
    --m_count;
    return false;
  }
  m_slots = slots;
  m_capacity = capacity;
  return true;
}

bool CUIPtrArray::Add(void* p) {
  ++m_count;
  if (!Grow()) {
    return false;
  }
  m_slots[m_count - 1] = p;
  return true;
}

bool CUIPtrArray::SetAt(int index, void* p) {
  if (index < 0 || index >= m_count) {
    return false;
  }
  m_slots[index] = p;
  return true;
}

bool CUIPtrArray::InsertAt(int index, void* p) {
  if (index == m_count) {
    return Add(p);
  }
  if (index < 0 || index > m_count) {
    return false;
  }
  ++m_count;
  if (!Grow()) {
    return false;
  }
  // After the increment, this moves the m_count-index-1 old elements; a count of 3 raised to 4
  // with index 1 moves two slots.
  memmove(m_slots + index + 1, m_slots + index, (m_count - index - 1) * sizeof(void*));
  m_slots[index] = p;
  return true;
}

bool CUIPtrArray::Remove(int index, int count) {
  if (index < 0 || count <= 0 || index + count > m_count) {
    return false;
  }
  memmove(m_slots + index, m_slots + index + count, (m_count - index - count) * sizeof(void*));
  m_count -= count;
  return true;
}

void* CUIPtrArray::GetAt(int index) const {
  return (index < 0 || index >= m_count) ? nullptr : m_slots[index];
}

CUIValArray::CUIValArray(int elementSize, int initialCapacity)
    : m_storage(nullptr), m_elementSize(elementSize), m_count(0), m_capacity(0) {
  if (initialCapacity > 0 && elementSize > 0) {
    m_storage = static_cast<unsigned char*>(malloc(static_cast<size_t>(initialCapacity) * elementSize));
    if (m_storage != nullptr) {
      m_capacity = initialCapacity;
    }
  }
}

CUIValArray::~CUIValArray() {
  free(m_storage);
}

bool CUIValArray::Add(const void* element) {
  if (element == nullptr || m_elementSize <= 0) {
    return false;
  }
  ++m_count;
  // This grows one record earlier than Grow does: with capacity 11, the 11th record already
  // triggers growth to 22.
  if (m_count >= m_capacity) {
    const int capacity = NextCapacity(m_capacity, m_elementSize);
    if (capacity == 0) {
      --m_count;
      return false;
    }
    void* storage = realloc(m_storage, static_cast<size_t>(capacity) * m_elementSize);
    if (storage == nullptr) {
      --m_count;
      return false;
    }
    m_storage = static_cast<unsigned char*>(storage);
    m_capacity = capacity;
  }
  memcpy(m_storage + static_cast<size_t>(m_count - 1) * m_elementSize, element, m_elementSize);
  return true;
}

bool CUIValArray::Remove(int index, int count) {
  if (index < 0 || count <= 0 || index + count > m_count) {
    return false;
  }
  const size_t size = m_elementSize;
  memmove(m_storage + index * size, m_storage + (index + count) * size, (m_count - index - count) * size);
  m_count -= count;
  return true;
}

void* CUIValArray::GetAt(int index) const {
  // A later Add that grows the storage may move it, so this pointer is good only until then.
  return (index < 0 || index >= m_count) ? nullptr : m_storage + static_cast<size_t>(index) * m_elementSize;
}

}  // namespace SkinUI
