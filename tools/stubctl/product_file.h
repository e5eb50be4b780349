// The product's values for the "#@!Name#@!" placeholders of a skin's
// language files, kept by the maker in product.xml at the skin's root:
//
//   <Product>
//     <Value name="BrandName">Brisko</Value>
//     <Language file="language_english.xml">
//       <Value name="AnimationText1">Fast, private backups</Value>
//     </Language>
//   </Product>
//
// A value inside <Language> applies to that language file only and wins
// over the value of the same name directly under <Product>.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stubctl {

class ProductFile {
 public:
  // No values at all: a skin folder without product.xml.
  ProductFile() = default;

  // nullopt with `error` set when the file cannot be read or parsed, or is
  // not shaped as above (unknown elements, unnamed or repeated values).
  static std::optional<ProductFile> Load(const std::filesystem::path& file, std::string& error);

  // `text` of the language file `languageFile` (its name below language/)
  // with every placeholder replaced by its value, XML-escaped; nullopt with
  // `error` set at the first placeholder without a value, or at a "#@!"
  // that starts no placeholder.
  std::optional<std::string> Fill(const std::string& languageFile, std::string_view text,
                                  std::string& error) const;

  // The language files that have values of their own.
  std::vector<std::string> LanguageFiles() const;

 private:
  using Values = std::map<std::string, std::string, std::less<>>;

  const std::string* Find(const std::string& languageFile, std::string_view name) const;

  // Where the values came from, for messages; empty without a file.
  std::string source_;
  Values general_;
  std::map<std::string, Values> languages_;
};

}  // namespace stubctl
