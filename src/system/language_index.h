#pragma once
// The language index 0..19 orders every language-dependent table of the stub
// (names, files, licence controls, codes, installer languages).

#include <cstdint>
#include <string>

constexpr int kLanguageCount = 20;

// Index of a Windows language identifier; 0 for identifiers not listed.
int LanguageIndexOfLanguageId(std::uint16_t languageId);

// Index of a UI language: the table's for identifiers it lists; otherwise
// the first language of the same primary language (Chinese by its script),
// else English, saying in the log which was chosen.
int LanguageIndexOfUiLanguage(std::uint16_t languageId);

// Index of the user's UI language.
int GetDefaultLanguageIndex();

// The stub's own language codes ("my", "se" and "cz" are not ISO codes but go
// out in analytics as they are); "en" for indexes outside 0..19.
std::string GetLanguageCode(int languageIndex);

// The "/LANG=" code of the package's installer: "zhcn" and "zhtw" for the
// Chinese scripts, and "jp" instead of "ja" for the downloader ids 117 to
// 125 (121 aside); "en" for indexes outside 0..19.
std::string GetInstallerLanguageCode(int languageIndex, int downloaderId);
