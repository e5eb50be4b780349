#pragma once
// The installer's twenty languages, ordered by the language index, and
// their language files ("language/" + file name in the skin package).

#include <span>
#include <string>

// One row of the language table.
struct LanguageInfo {
  const wchar_t* comboText;       // item of language_combox, with its leading blank
  const char* eventName;          // the language's name in events
  const wchar_t* fileName;        // below "language/"
  const wchar_t* licenseControl;  // rich edit holding the licence text
  const char* textLanguage;       // BCP 47 tag: picks the glyph forms (Chinese, Japanese)
};

// The row of `index`; nullptr outside 0..19.
const LanguageInfo* FindLanguageInfo(int index);
// "English" outside 0..19.
std::string LanguageEventName(int index);
// "language/" + the file name; empty outside 0..19.
std::string LanguageFilePath(int index);

// The BCP 47 tag of the language's texts; "en" outside 0..19.
std::string TextLanguageTag(int index);

// The names of the texts every language file carries on `page`
// ("install_page" or "message_page"); empty for any other page.
std::span<const wchar_t* const> LanguageTextNames(const std::wstring& page);

// One text of a language file: `name` below the page `page`, read and
// parsed from the resource package on every call. Empty when the file,
// the page or the name is missing.
std::wstring GetLanguageText(const std::wstring& page, const std::wstring& name, int index);
