/*
 * Hands the embedded skin archive to the paint host, which keeps a private heap copy of it for the
 * rest of the process.
 */
#include "app/SkinResource.h"

#include <windows.h>

#include <cstring>

#include "ui/window/PaintHost.h"

bool LoadSkinArchiveResource() {
  HINSTANCE module = SkinUI::CPaintHost::ResourceInstance();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kSkinResourceId), kSkinResourceType);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return false;
  const DWORD size = SizeofResource(module, found);
  const void* bytes = LockResource(loaded);
  if (size == 0 || !bytes) {
    FreeResource(loaded);
    return false;
  }
  // Owned by the paint host's settings for the rest of the process.
  BYTE* copy = new BYTE[size];
  // The copy is taken before FreeResource, so the paint host never points into the resource's own
  // memory.
  std::memcpy(copy, bytes, size);
  FreeResource(loaded);
  SkinUI::CPaintHost::SetResourceArchiveData(copy, size, kSkinArchivePassword);
  return true;
}
