/*
 * Reads every regular file under STUB_SKIN_DIR into a map keyed by its relative path, rewrites the
 * requested label texts in configure/configure.xml, zips the map and makes it the UI resource
 * package. A missing configure file, a missing label or a package that fails to load returns a
 * failure before SetResourcePackage, so the package in use stays.
 */
#include "install_flow/test_skin.h"

#include <filesystem>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/zip_bytes.h"
#include "ui/package.h"
#include "ui/resources.h"

namespace fs = std::filesystem;

namespace flowtest {

namespace {

constexpr char kConfigure[] = "configure/configure.xml";

// Replaces the text of <Label name="`name`" text="..."/>.
bool SetLabel(std::string& xml, const std::string& name, const std::string& text) {
  // Only the first match is changed, and the text attribute must follow the name attribute
  // directly.
  const std::string head = "name=\"" + name + "\" text=\"";
  const std::size_t start = xml.find(head);
  if (start == std::string::npos) return false;
  const std::size_t value = start + head.size();
  const std::size_t end = xml.find('"', value);
  if (end == std::string::npos) return false;
  xml.replace(value, end - value, text);
  return true;
}

}  // namespace

testing::AssertionResult UseSkinWithLabels(const std::map<std::string, std::string>& labels) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(STUB_SKIN_DIR)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses "/" separators, so the key can match kConfigure.
    entries[entry.path().lexically_relative(STUB_SKIN_DIR).generic_string()] =
        test::ReadFile(entry.path());
  }
  if (!entries.count(kConfigure)) return testing::AssertionFailure() << "no " << kConfigure;
  for (const auto& [name, text] : labels) {
    if (!SetLabel(entries[kConfigure], name, text)) {
      return testing::AssertionFailure() << "no label " << name << " in " << kConfigure;
    }
  }
  const std::vector<unsigned char> zip = test::MakeZip(entries);
  std::string error;
  auto package = ui::Package::FromMemory(zip, &error);
  if (!package) return testing::AssertionFailure() << error;
  ui::SetResourcePackage(package);
  return testing::AssertionSuccess();
}

}  // namespace flowtest
