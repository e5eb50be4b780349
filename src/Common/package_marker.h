#pragma once
// The marker file "<package>.db" that the MD5 check leaves beside the
// package: "<version>###<md5>", which the next run compares with the
// configuration before it keeps a package found on disk.

#include <string>
#include <string_view>

struct PackageMarker {
  std::wstring version;
  std::wstring md5;
};

// The first line of `text`, split at its first "###"; both fields empty
// without one.
PackageMarker ParsePackageMarker(std::string_view text);
