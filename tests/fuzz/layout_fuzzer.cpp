// A layout from a skin with the documents it includes: the input is up to
// eight documents separated by NUL bytes, stored in a package as "main.xml",
// "1.xml", "2.xml", ... The built tree is then laid out in the window's
// size, as the window does before its first paint.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fixtures/zip_bytes.h"
#include "ui/builder.h"
#include "ui/package.h"
#include "ui/paint_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxDocuments = 8;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> documents;
  for (std::size_t from = 0; from <= input.size() && documents.size() < kMaxDocuments;) {
    const std::size_t end = std::min(input.find('\0', from), input.size());
    const std::string name = documents.empty() ? "main.xml" : std::to_string(documents.size()) + ".xml";
    documents[name] = std::string(input.substr(from, end - from));
    from = end + 1;
  }
  const std::shared_ptr<ui::Package> package =
      ui::Package::FromMemory(test::MakeZip(documents), nullptr);
  if (!package) std::abort();  // an archive of our own making always opens

  ui::PaintManager manager;
  manager.SetPackage(package);
  std::string error;
  std::unique_ptr<ui::Control> root = ui::Build(*package, "main.xml", &manager, &error);
  if (!root) return 0;
  manager.AttachRoot(std::move(root));
  const ui::Size window = manager.GetWindowAttributes().size;
  manager.GetRoot()->SetPos({0, 0, window.width, window.height});
  manager.FindControl(L"closebtn");
  return 0;
}
