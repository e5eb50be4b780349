// The settings file "cv_downloader.cfg" beside the executable, which anyone
// who can write there may have edited: read as the profile functions read
// INI files, for the switches the stub asks about.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/profile.h"
#include "platform/utf8.h"
#include "scratch_dir.h"
#include "system/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (fuzz::ScratchDir() / "cv_downloader.cfg").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::wstring file = platform::FromUtf8(path);
  for (const wchar_t* key : {L"TestEnv", L"AutoRun", L"CrashTest"}) {
    FuntionImpl::SettingsSwitchOn(file, key);
    platform::GetPrivateProfileString(L"Settings", key, L"-", file);
    platform::GetPrivateProfileInt(L"settings", key, -1, file);
  }
  return 0;
}
