/*
 * Tests names for "/", NUL and the dot entries before they become file names.
 */
#include "system/file_name_rules.h"

bool IsFileNamePart(const std::wstring& text) {
  // The string is built with length 2 so the NUL is kept; the bare literal would stop at it and
  // leave only "/".
  return text.find_first_of(std::wstring(L"/\0", 2)) == std::wstring::npos;
}

bool IsPlainFileName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && IsFileNamePart(name);
}
