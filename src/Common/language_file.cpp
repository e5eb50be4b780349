/*
 * Holds the fixed table of twenty languages, whose position is the language index, together with
 * the lists of text names each language file carries. Every lookup by index goes through
 * FindLanguageInfo's bounds check, and the name and tag helpers fall back to English values out of
 * range. GetLanguageText builds a whole LanguageDocument for a single text, so callers needing
 * several texts build one document themselves.
 */
#include "Common/language_file.h"

#include <algorithm>
#include <array>

#include "Common/language_document.h"
#include "platform/utf8.h"

namespace {

// The row order is the language index used everywhere else. Inserting or reordering rows changes
// which file, event name and tag every stored index means.
constexpr std::array<LanguageInfo, 20> kLanguages{{
    {L" English", "English", L"language_english.xml", L"license_english", "en"},
    {L" 日本語", "Japanese", L"language_japanese.xml", L"license_japanese", "ja"},
    {L" 简体中文", "Chinese", L"language_chinese.xml", L"license_chinese", "zh-CN"},
    {L" Español", "Spanish", L"language_spanish.xml", L"license_spanish", "es"},
    {L" Deutsch", "German", L"language_german.xml", L"license_german", "de"},
    {L" Français", "French", L"language_french.xml", L"license_french", "fr"},
    {L" Русский", "Russian", L"language_russian.xml", L"license_russian", "ru"},
    {L" Português", "Portuguese", L"language_portuguese.xml", L"license_portuguese", "pt-BR"},
    {L" العربية", "Arabic", L"language_arabic.xml", L"license_arabic", "ar"},
    {L" Italiano", "Italiano", L"language_italiano.xml", L"license_italiano", "it"},
    {L" 繁體中文", "ChineseTrad", L"language_chinesetrad.xml", L"license_chinesetrad", "zh-TW"},
    {L" 한국어", "Korean", L"language_korean.xml", L"license_korean", "ko"},
    {L" Nederlands", "Nederlands", L"language_nederland.xml", L"license_nederlands", "nl"},
    {L" Bahasa Indonesia", "Indonesian", L"language_indonesian.xml", L"license_indonesian", "id"},
    {L" Türkçe", "Turkish", L"language_turkish.xml", L"license_turkish", "tr"},
    {L" हिंदी", "Hindi", L"language_hindi.xml", L"license_hindi", "hi"},
    {L" ภาษาไทย", "Thai", L"language_thai.xml", L"license_thai", "th"},
    {L" Bahasa Melayu", "Malay", L"language_malay.xml", L"license_malay", "ms"},
    {L" Svenska", "Swedish", L"language_swedish.xml", L"license_swedish", "sv"},
    {L" Čeština", "Czech", L"language_czech.xml", L"license_czech", "cs"},
}};

// The texts each language file carries on install_page.
constexpr const wchar_t* kInstallPageNames[] = {
    L"select_language_text", L"install_btn", L"install_setting", L"license_link",
    L"browser_btn", L"space_need", L"space_free", L"install_label", L"install_path_text",
    L"install_minbtn", L"install_closebtn", L"finish_label", L"start_app", L"agree_improvement",
    L"extra_text", L"text_fail_retry", L"retry_btn", L"text_fail_advice", L"anima_text_1",
    L"anima_text_2", L"anima_text_3", L"anima_text_4", L"anima_text_5", L"connection_lost",
    L"minbtn_tip", L"slide_dot_tip", L"install_progress_name", L"license_text_name",
};

// The texts each language file carries on message_page. These include the keys the message box
// looks up, which must match the files' names exactly.
constexpr const wchar_t* kMessagePageNames[] = {
    L"ClickShortcutToLaunchText", L"FinshDesText", L"FinshQueText", L"ReplaceDesText",
    L"ReplaceQueText", L"CancelDesText", L"CancelQueText", L"AppExistDesText",
    L"AppExistQueText", L"PathErrorDesText", L"PathErrorQueText", L"YesText", L"NoText",
    L"ReplaceText", L"CancelText", L"InstallRunTimeOutDesText", L"InstallRunTimeOutQueText",
    L"MD5FailDesText", L"MD5FailQueText", L"UrlFailDexText", L"UrlFailQueText",
    L"InternetFailDesText", L"InternetFailQueText", L"InternetTimeoutDesText",
    L"InternetTimeoutQueText", L"ConfirmText", L"NoEnoughSpaceDesText", L"OkButtonText",
    L"NotSupportSystemDesText", L"AgreeDesText", L"AgreeInstallText", L"NotAgreeText",
    L"PathNotAbsoluteText", L"PathQuoteText", L"PathParentText", L"PathTooLongText",
    L"PathNotWritableText",
};

}  // namespace

const LanguageInfo* FindLanguageInfo(int index) {
  // Negative indexes and indexes of 20 or more give nullptr, which every helper below checks.
  if (index < 0 || index >= static_cast<int>(kLanguages.size())) return nullptr;
  return &kLanguages[static_cast<size_t>(index)];
}

std::string LanguageEventName(int index) {
  const LanguageInfo* info = FindLanguageInfo(index);
  return info ? info->eventName : "English";
}

std::string TextLanguageTag(int index) {
  const LanguageInfo* info = FindLanguageInfo(index);
  return info ? info->textLanguage : "en";
}

// The spans refer to static arrays, so they stay valid for the whole program. Page names are
// matched exactly.
std::span<const wchar_t* const> LanguageTextNames(const std::wstring& page) {
  if (page == L"install_page") return kInstallPageNames;
  if (page == L"message_page") return kMessagePageNames;
  return {};
}

std::string LanguageFilePath(int index) {
  const LanguageInfo* info = FindLanguageInfo(index);
  // The wide file name is converted to UTF-8 and put below "language/". An out-of-range index
  // gives an empty path, which LanguageDocument reports as having no language.
  return info ? "language/" + platform::ToUtf8(info->fileName) : std::string();
}

std::wstring GetLanguageText(const std::wstring& page, const std::wstring& name, int index) {
  // Reads and parses the file on every call, and the document is discarded once the text is copied
  // out.
  return LanguageDocument(index).Text(page, name);
}
