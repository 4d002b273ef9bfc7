#pragma once

// The skin archive's resource and its password.
constexpr int kSkinResourceId = 102;
constexpr const wchar_t* kSkinResourceType = L"ZIPRES";
constexpr const char* kSkinArchivePassword = "KwTbLpQe";

// Copies the skin archive from resource "ZIPRES" 102 of CPaintHost::ResourceInstance() into a
// heap block and hands it to the paint host's resource settings, where it stays for the rest of
// the process (never freed). False when the resource is missing, cannot be loaded or is empty.
bool LoadSkinArchiveResource();
