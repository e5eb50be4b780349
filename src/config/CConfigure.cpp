/*
 * Holds one downloader configuration record. The constructor sets three ids, and loadFromLayout
 * fills every field from labels of the skin layout. The answer parser and printContent work on the
 * same fields. loadState and loadSource are shared with the answer parser: reset gives 1 and 0, a
 * marked layout load gives 2 and 2, and a parsed answer gives 2 and 1. printContent reads
 * loadSource to name where the record came from.
 */
#include "config/CConfigure.h"

#include <easylogging++.h>

#include "config/configuration_labels.h"
#include "net/log_text.h"
#include "system/decimal.h"
#include "system/text_conversion.h"
#include "system/url_rules.h"

CConfigure::CConfigure(int downloaderId, int languageId, int siteId)
    : Downloader_id(downloaderId), Site_id(siteId), Language_id(languageId) {}

// loadState 1 is also what a failed answer parse leaves, and 2 follows every successful load. Only
// the listed fields are cleared here; the others keep their values until a load sets them.
void CConfigure::reset() {
  Filesize = 0;
  Software_id = 0;
  loadState = 1;
  loadSource = 0;
  Software_name.clear();
  Software_version.clear();
  Download_url.clear();
  Md5.clear();
  Process_name.clear();
  Install_url.clear();
  Banner_url.clear();
  Licensefile_url.clear();
  downloadUrls.clear();
}

// reset runs first so that a second load starts from an empty downloadUrls instead of appending to
// the previous list.
void CConfigure::loadFromLayout(ui::PaintManager& manager, bool markLoaded) {
  reset();
  Downloader_id = ConfigurationLabelInt(manager, L"Downloader_id");
  Software_id = ConfigurationLabelInt(manager, L"Software_id");
  Site_id = ConfigurationLabelInt(manager, L"Site_id");
  Language_id = ConfigurationLabelInt(manager, L"Language_id");
  Software_name = ConfigurationLabelText(manager, L"Software_name");
  Software_version = ConfigurationLabelText(manager, L"Software_version");
  Process_name = ConfigurationLabelText(manager, L"Process_name");
  Install_url = ConfigurationLabelText(manager, L"Install_url");
  Download_url = ConfigurationLabelText(manager, L"Download_url");
  Extra_download_url = ConfigurationLabelText(manager, L"Extra_download_url");
  Banner_url = ConfigurationLabelText(manager, L"Banner_url");
  Licensefile_url = ConfigurationLabelText(manager, L"Licensefile_url");
  Md5 = ConfigurationLabelText(manager, L"Md5");
  // The size label is read as text, converted to ANSI and parsed by AtoI64 into the 64-bit
  // Filesize.
  Filesize = AtoI64(WideToAnsi(ConfigurationLabelText(manager, L"Filesize")));
  Md5_extra = ConfigurationLabelText(manager, L"Md5_extra");
  InstallTimeout = ConfigurationLabelInt(manager, L"InstallTimeout");
  // A missing label or a zero both read as 0 and fall back to 242.
  if (InstallTimeout == 0) InstallTimeout = 242;
  Cnet_download_url = ConfigurationLabelText(manager, L"Cnet_download_url");
  // A layout load always fixes type 1 and config 0; only a server answer can set other values.
  Downloader_type = 1;
  Downloader_config = 0;

  // Without markLoaded the fields are filled, but loadState stays 1 and loadSource stays 0 from
  // reset, and downloadUrls stays empty.
  if (!markLoaded) return;
  loadState = 2;
  loadSource = 2;
  // Download_url is tried before Extra_download_url, and each is kept only if IsCandidateUrl
  // accepts it. Two equal accepted URLs are both added.
  for (const std::wstring* url : {&Download_url, &Extra_download_url}) {
    if (IsCandidateUrl(*url)) downloadUrls.push_back(*url);
  }
}

// Any loadSource other than 1 or 2, such as the 0 that reset leaves, is logged as loaded from
// nothing.
void CConfigure::printContent() const {
  if (loadSource == 2) {
    LOG(INFO) << " Configure Load From File! ";
  } else if (loadSource == 1) {
    LOG(INFO) << " Configure Load From XML! ";
  } else {
    LOG(INFO) << " Configure Load From Nothing! ";
  }
  LOG(INFO) << " [File ContentLength]: " << Filesize;
  LOG(INFO) << " [Downloader Id]: " << Downloader_id;
  LOG(INFO) << " [SoftWare Id]: " << Software_id;
  LOG(INFO) << " [Site Id]: " << Site_id;
  LOG(INFO) << " [Language Id]: " << Language_id;
  LOG(INFO) << " [Software Name]: " << ForLog(Software_name);
  LOG(INFO) << " [Software Version]: " << ForLog(Software_version);
  LOG(INFO) << " [Remote Path]: " << ForLog(Download_url);
  LOG(INFO) << " [MD5 String]: " << ForLog(Md5);
  LOG(INFO) << " [Process Name]: " << ForLog(Process_name);
  LOG(INFO) << " [Install Url]: " << ForLog(Install_url);
  LOG(INFO) << " [Banner Url]: " << ForLog(Banner_url);
  LOG(INFO) << " [Licensefile Url]: " << ForLog(Licensefile_url);
  LOG(INFO) << " [Extra Download Url]: " << ForLog(Extra_download_url);
  LOG(INFO) << " [Cnet Download Url]: " << ForLog(Cnet_download_url);
  LOG(INFO) << " [MD5 Extra String]: " << ForLog(Md5_extra);
  LOG(INFO) << " [Downloader config]: " << Downloader_config;
}
