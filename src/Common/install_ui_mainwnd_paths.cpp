// Main window: the work directory, the package's file name, the
// installation folder and the installed product.
#include <easylogging++.h>

#include "Common/install_ui_mainwnd.h"
#include "Common/number_template.h"
#include "Common/package_file_name.h"
#include "net/log_text.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "platform/system_facts.h"
#include "system/file_name_rules.h"
#include "system/find_file.h"
#include "system/language_index.h"
#include "system/url_rules.h"
#include "ui/folder_chooser.h"

namespace {

// Trims only ASCII spaces from both ends; a text that is empty or all spaces gives an empty
// string, because find_first_not_of returns npos before the substring arithmetic runs.
std::wstring Trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// A caption as a title: "Installation Path:" gives "Installation Path".
std::wstring WithoutColon(std::wstring caption) {
  // Strips any trailing run of blanks, ASCII colons, fullwidth colons and no-break spaces. When
  // the caption is nothing but these, find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // the whole caption is erased.
  caption.erase(caption.find_last_not_of(L" :\uFF1A\u00A0") + 1);
  return caption;
}

// Adds a '/' only when one is missing, so "a/" stays "a/" and an empty folder becomes "/".
std::wstring WithSlash(std::wstring folder) {
  if (folder.empty() || folder.back() != L'/') folder.push_back(L'/');
  return folder;
}

// Locale codes of the product families that keep them in their own key.
std::wstring TravloLocale(int index) {
  // Indexes 0 to 7 follow the language table's order. Index 10, which is ChineseTrad in that
  // table, maps to zh_TW. Every other index, including 8 and 9, falls back to en_US.
  static const wchar_t* const kCodes[] = {L"en_US", L"ja_JP", L"zh_CN", L"es_ES", L"de_DE",
                                          L"fr_FR", L"ru_RU", L"pt_BR"};
  if (index >= 0 && index < 8) return kCodes[index];
  return index == 10 ? L"zh_TW" : L"en_US";
}

}  // namespace

int InstallUIMainWnd::MakeDownloadDirectory(std::wstring& directory, std::wstring& softwareName) {
  // A download URL that names an executable keeps the package in the temp directory. Otherwise the
  // package goes into a folder on the desktop.
  const std::wstring base = IsExeName(extraDownloadUrl_) ? platform::GetTempDir()
                                                              : platform::GetDesktopDir() + L"/";
  directory = base + PackageName();
  platform::CreateDirectories(directory);
  softwareName = LabelText(L"Software_name");
  return 1;
}

std::wstring InstallUIMainWnd::PackageName() const {
  // The name is taken from the extra download URL when it yields one. When it does not,
  // softwareName_ is the fallback.
  std::wstring name = PackageNameOfUrl(extraDownloadUrl_);
  return name.empty() ? softwareName_ : name;
}

// The background query may be merging into the record at the same time.
std::wstring InstallUIMainWnd::ConfigureText(std::wstring CConfigure::*field) const {
  // Takes the same lock as the query thread. It returns a copy of the field, or an empty string
  // while there is no record yet.
  const std::lock_guard<std::mutex> guard(configureLock_);
  return configure_ ? (*configure_).*field : std::wstring();
}

bool InstallUIMainWnd::MakeWorkDirectory(std::wstring& directory) {
  const std::wstring temp = platform::GetTempDir();
  directory = temp + PackageName() + L"/";
  // The && means no directory is created when the temp directory is unknown. It returns false in
  // that case and when creation fails.
  return !temp.empty() && platform::CreateOwnDirectory(directory);
}

std::wstring InstallUIMainWnd::GetPackageFileName(bool withVersion) {
  // With a version, the configured Software_version goes into the name. Without one,
  // startTimeStamp_ is used, so names stay apart between runs.
  return PackageFileNameOfUrl(extraDownloadUrl_, withVersion
                                                     ? ConfigureText(&CConfigure::Software_version)
                                                     : startTimeStamp_);
}

// Backslashes a user typed are separators too.
std::wstring InstallUIMainWnd::GetInstallPath() {
  std::wstring path = installFilePathEdit_ ? installFilePathEdit_->GetText() : std::wstring();
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  // A path that already contains the software name is returned as typed. Otherwise the name is
  // appended, so "C:\Apps" becomes "C:/Apps/" + softwareName_, and an empty edit gives "/" +
  // softwareName_.
  if (!softwareName_.empty() && path.find(softwareName_) != std::wstring::npos) return path;
  return WithSlash(path) + softwareName_;
}

int InstallUIMainWnd::BrowseInstallPath() {
  const std::wstring current = installFilePathEdit_ ? installFilePathEdit_->GetText() : L"";
  const std::wstring title =
      WithoutColon(GetLanguageText(L"install_page", L"install_path_text", languageIndex_));
  std::optional<std::wstring> folder = ui::ChooseFolder(this, title, current);
  // -1 means the chooser was cancelled, and the edit keeps its text.
  if (!folder) return -1;
  // The space labels are measured on the folder as chosen, before the product subfolder is
  // appended to it.
  UpdateSpaceLabels(*folder);
  if (folder->find(L"Brisko") == std::wstring::npos) *folder = WithSlash(*folder) + L"Brisko";
  if (installFilePathEdit_) installFilePathEdit_->SetText(*folder);
  return 0;
}

bool InstallUIMainWnd::UpdateSpaceLabels(const std::wstring& directory) {
  platform::SystemFacts& facts = platform::Facts();
  // A negative byte count means the free space could not be read. The free-space label then keeps
  // its old text, and the function returns false.
  const std::int64_t bytes = facts.FreeDiskSpace(facts.MountPointOf(directory));
  if (bytes >= 0) {
    // The value is shown in GiB. For example, 1073741824 bytes gives 1.0.
    freeSpaceGb_ = static_cast<float>(bytes) / 1024 / 1024 / 1024;
    if (spaceFree_) spaceFree_->SetText(FormatNumberTemplate(freeSpaceTemplate_, freeSpaceGb_));
  }
  // The needed-space label is refreshed whether or not the free space could be read.
  if (spaceNeed_) spaceNeed_->SetText(FormatTextTemplate(installSpaceTemplate_, LabelText(L"ProductSize")));
  return bytes >= 0;
}

std::wstring InstallUIMainWnd::GetInstalledExePath() {
  std::wstring processName;
  {
    const std::lock_guard<std::mutex> guard(configureLock_);
    // Anything but load state 2 gives an empty path. Only the name is copied, so the lock is
    // released before any file system work.
    if (configure_->loadState != 2) return {};
    processName = configure_->Process_name;
  }
  if (processName.empty()) return {};
  // The name comes from the update server; as a path it could start any
  // program of the machine.
  if (!IsPlainFileName(processName)) {
    LOG(INFO) << " [Error]: Process_name is no file name, not started: " << ForLog(processName);
    return {};
  }
  const std::wstring directory = WithSlash(Trimmed(GetInstallPath()));
  if (platform::PathExists(directory + processName)) return directory + processName;
  // The executable is looked for directly in the install folder first. When it is not there, the
  // subfolders are searched.
  return FindFileInSubfolders(directory, processName);
}

// Linux has no 32-bit registry view: the uninstall key is always the
// native one.
bool InstallUIMainWnd::WriteProductLanguage() {
  const int index = languageIndex_;
  const auto write = [](platform::RegistryHive hive, const wchar_t* key, const std::wstring& name,
                        const std::wstring& value) {
    return platform::RegistryStore::WriteString(hive, key, name, value);
  };
  // Downloader 104 keeps a language name in the current user's hive: "Chinese" for index 2 and
  // "English" for every other index.
  if (downloaderId_ == 104) {
    return write(platform::RegistryHive::CurrentUser, L"Software\\Lumetra\\Clipwise",
                 L"kCurrentLanguage", index == 2 ? L"Chinese" : L"English");
  }
  // Downloaders 113 to 115 keep a locale code from TravloLocale in the current user's hive.
  if (downloaderId_ >= 113 && downloaderId_ <= 115) {
    return write(platform::RegistryHive::CurrentUser, L"Software\\Corvane\\Travlo", L"Lang",
                 TravloLocale(index));
  }
  // Every other product writes to the machine-wide uninstall key, which is named from the
  // configured software name in braces followed by "_is1".
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{" +
                           ConfigureText(&CConfigure::Software_name) + L"}_is1";
  const std::string code = GetInstallerLanguageCode(index, 0);
  // The code is widened one char at a time. This keeps ASCII codes unchanged.
  return write(platform::RegistryHive::LocalMachine, key.c_str(), L"Inno Setup: Language",
               std::wstring(code.begin(), code.end()));
}
