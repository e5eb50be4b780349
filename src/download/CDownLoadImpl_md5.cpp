#include "download/CDownLoadImpl.h"

#include <easylogging++.h>

#include <cstdio>
#include <string>

#include "download/file_md5.h"
#include "hash/md5.h"
#include "net/log_text.h"
#include "platform/file_replacement.h"
#include "platform/utf8.h"

namespace {

// The marker goes through a file of its own, renamed into place, so the
// next run never reads half a marker, and a link put at the name is
// replaced, never written through.
void WriteMarker(const std::string& marker, const std::string& text) {
  platform::FileReplacement file(platform::FromUtf8(marker));
  if (file.Write(text)) file.Commit();
}

}  // namespace

bool CDownLoadImpl::checkMD5(std::wstring path, std::wstring md5, std::wstring md5Extra,
                             std::wstring version) {
  const std::string file = platform::ToUtf8(path);
  const std::string marker = file + ".db";
  const FileMd5 digest = ComputeFileMd5(file);
  if (digest.status == FileMd5Status::kReadError) {
    // A digest of the part read could match nothing sensible; a marker left
    // from an earlier check would vouch for bytes no longer known.
    LOG(INFO) << " MD5 of file " << ForLog(file) << " failed: " << ForLog(digest.error);
    std::remove(marker.c_str());
    return false;
  }
  // An unopenable package hashes as empty input, which no package has.
  const std::string hex = digest.status == FileMd5Status::kOk ? digest.hex : hash::Md5Hex("");
  // The file's name holds the version the update server gave.
  if (digest.status == FileMd5Status::kCannotOpen) LOG(INFO) << " " << ForLog(digest.error);
  LOG(INFO) << " MD5 of file " << ForLog(file) << " is " << hex;
  WriteMarker(marker, platform::ToUtf8(version) + "###" + hex);
  const std::wstring wide = platform::FromUtf8(hex);
  return wide == md5 || wide == md5Extra;
}
