/*
 * Loads product.xml into one map of general values and one value map per language file, then fills
 * the "#@!Name#@!" placeholders of a language file's text. Load walks the root's children and
 * hands each <Value> to AddValue and each <Language> to AddLanguage; any other element goes to
 * Unexpected, and the first problem ends the load with a line-numbered message. Fill scans the
 * text for marker pairs and looks each name up through Find, which tries the language file's own
 * map and then the general one. It appends each value XML-escaped. A default-constructed
 * ProductFile has no values, so any placeholder fails in Fill.
 */
#include "product_file.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>

namespace stubctl {
namespace {

// The same three characters open and close a placeholder.
constexpr std::string_view kMarker = "#@!";

// True for a non-empty run of ASCII letters, digits and '_'. The cast to unsigned char keeps bytes
// above 127 from reaching isalnum as negative values. An empty view is false, which lets Fill
// reject a marker that has no closing partner.
bool IsName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

// Values land in attribute (or element) text of the language files.
void AppendEscaped(std::string& out, std::string_view value) {
  // Only the five XML special characters change, so "A & B" becomes "A &amp; B". Both quote kinds
  // are escaped, so a value fits in attribute text delimited by either quote.
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

using ValueMap = std::map<std::string, std::string, std::less<>>;

std::string At(const tinyxml2::XMLElement* element) {
  return "line " + std::to_string(element->GetLineNum()) + ": ";
}

// Always returns false, so it can stand in the same ternary dispatch as AddValue and AddLanguage.
bool Unexpected(const tinyxml2::XMLElement* element, std::string& problem) {
  problem = At(element) + "unexpected <" + element->Name() + ">";
  return false;
}

bool AddValue(const tinyxml2::XMLElement* element, ValueMap& values, std::string& problem) {
  const char* name = element->Attribute("name");
  // Checked before any insertion, so a bad name never reaches the map.
  if (name == nullptr || !IsName(name)) {
    problem = At(element) + "a <Value> needs a name of letters, digits and '_'";
    return false;
  }
  // Child elements are refused so that a value is plain text only.
  if (element->FirstChildElement() != nullptr) {
    problem = At(element) + "the value of " + name + " holds markup";
    return false;
  }
  const char* text = element->GetText();
  // An element with no text gives an empty value. emplace reports false when the name is already
  // present, so a repeat fails the whole load instead of overriding.
  if (!values.emplace(name, text == nullptr ? "" : text).second) {
    problem = At(element) + name + " is given twice";
    return false;
  }
  return true;
}

bool AddLanguage(const tinyxml2::XMLElement* element, std::map<std::string, ValueMap>& languages,
                 std::string& problem) {
  const char* file = element->Attribute("file");
  if (file == nullptr || *file == '\0') {
    problem = At(element) + "a <Language> needs a file";
    return false;
  }
  // The empty map is inserted before any children are read. The returned iterator is where this
  // language's values then go, and a repeated file attribute is caught by the failed insert.
  const auto [language, added] = languages.emplace(file, ValueMap{});
  if (!added) {
    problem = At(element) + "<Language file=\"" + file + "\"> is given twice";
    return false;
  }
  for (const tinyxml2::XMLElement* value = element->FirstChildElement(); value != nullptr;
       value = value->NextSiblingElement()) {
    const bool ok = std::string_view(value->Name()) == "Value"
                        ? AddValue(value, language->second, problem)
                        : Unexpected(value, problem);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The first failing element ends the load, and `error` carries the file path and that element's
// problem.
std::optional<ProductFile> ProductFile::Load(const std::filesystem::path& file,
                                             std::string& error) {
  tinyxml2::XMLDocument document;
  if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
    error = file.string() + ": " + document.ErrorStr();
    return std::nullopt;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr || std::string_view(root->Name()) != "Product") {
    error = file.string() + ": the root element is not <Product>";
    return std::nullopt;
  }
  ProductFile product;
  // Only the file name is kept for messages. Its being non-empty is how Fill tells a loaded file
  // from a folder without product.xml.
  product.source_ = file.filename().string();
  for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string_view kind = child->Name();
    std::string problem;
    // General values go to general_; each <Language> gets its own map in languages_.
    const bool ok = kind == "Value"      ? AddValue(child, product.general_, problem)
                    : kind == "Language" ? AddLanguage(child, product.languages_, problem)
                                         : Unexpected(child, problem);
    if (!ok) {
      error = file.string() + ": " + problem;
      return std::nullopt;
    }
  }
  return product;
}

std::optional<std::string> ProductFile::Fill(const std::string& languageFile,
                                             std::string_view text, std::string& error) const {
  std::string filled;
  filled.reserve(text.size());
  // End of the part of `text` already copied into `filled`; every search after the first resumes
  // from here.
  std::size_t copied = 0;
  for (std::size_t start = text.find(kMarker); start != std::string_view::npos;
       start = text.find(kMarker, copied)) {
    const std::size_t nameStart = start + kMarker.size();
    const std::size_t end = text.find(kMarker, nameStart);
    // A missing closing marker leaves the name empty, which IsName rejects. So does "#@!#@!". For
    // "Hi #@!Brand#@!!": start 3, nameStart 6, end 11, so the name is "Brand". "Hi " and the value
    // are appended, copied becomes 14, and only "!" is left for the tail.
    const std::string_view name = end == std::string_view::npos
                                      ? std::string_view()
                                      : text.substr(nameStart, end - nameStart);
    if (!IsName(name)) {
      // Counts the newlines before the stray marker, plus one, to give a 1-based line.
      const auto line = std::count(text.begin(), text.begin() + start, '\n') + 1;
      error = "the \"#@!\" on line " + std::to_string(line) + " starts no placeholder";
      return std::nullopt;
    }
    const std::string* value = Find(languageFile, name);
    if (value == nullptr) {
      error = "no value for #@!" + std::string(name) + "#@! (" +
              (source_.empty() ? "the skin folder has no product.xml" : source_) + ")";
      return std::nullopt;
    }
    // Text between placeholders is copied unchanged; only inserted values are escaped.
    filled.append(text.substr(copied, start - copied));
    AppendEscaped(filled, *value);
    copied = end + kMarker.size();
  }
  // The rest after the last placeholder; for a text without markers, this is the whole text.
  filled.append(text.substr(copied));
  return filled;
}

// Comes out in the map's key order, so sorted by file name.
std::vector<std::string> ProductFile::LanguageFiles() const {
  std::vector<std::string> files;
  for (const auto& [file, values] : languages_) files.push_back(file);
  return files;
}

// Values under the language file win over general ones. A language file with no map of its own
// falls through to the general values. The pointer refers into the maps and stays valid while this
// object is unchanged.
const std::string* ProductFile::Find(const std::string& languageFile,
                                     std::string_view name) const {
  const auto language = languages_.find(languageFile);
  if (language != languages_.end()) {
    const auto value = language->second.find(name);
    if (value != language->second.end()) return &value->second;
  }
  const auto value = general_.find(name);
  return value == general_.end() ? nullptr : &value->second;
}

}  // namespace stubctl
