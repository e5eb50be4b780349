// "configure/configure.xml" of a skin, read both ways the stub reads it:
// the start-up entries before any window, and the configuration labels of
// the main window that includes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Common/startup_entries.h"
#include "config/CConfigure.h"
#include "fixtures/zip_bytes.h"
#include "ui/builder.h"
#include "ui/package.h"
#include "ui/paint_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  ParseStartupEntries(xml);

  const std::shared_ptr<ui::Package> package =
      ui::Package::FromMemory(test::MakeZip({{"configure/configure.xml", xml}}), nullptr);
  if (!package) std::abort();  // an archive of our own making always opens
  ui::PaintManager manager;
  std::string error;
  manager.AttachRoot(ui::Build(*package, "configure/configure.xml", &manager, &error));
  CConfigure configure(0, 0, 0);
  configure.loadFromLayout(manager, true);
  configure.printContent();
  return 0;
}
