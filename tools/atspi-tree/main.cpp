// Prints the accessible objects of the windows on this session's
// accessibility bus, as a screen reader sees them:
//
//   atspi-tree [window name]
//
// With a name, only the top-level windows of that name. The session is the
// one DBUS_SESSION_BUS_ADDRESS (or AT_SPI_BUS_ADDRESS) points at.
#include <cstdio>
#include <string>

#include "atspi_reader.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: atspi-tree [window name]\n");
    return 2;
  }
  if (!atspi_reader::Connect()) {
    std::fprintf(stderr, "atspi-tree: no accessibility bus in this session\n");
    return 1;
  }
  const std::string wanted = argc == 2 ? argv[1] : "";
  int shown = 0;
  for (const atspi_reader::Accessible& window : atspi_reader::Windows()) {
    if (!wanted.empty() && atspi_reader::NameOf(window.get()) != wanted) continue;
    std::fputs(atspi_reader::Dump(window.get()).c_str(), stdout);
    ++shown;
  }
  if (shown == 0) {
    std::fprintf(stderr, "atspi-tree: no such window\n");
    return 1;
  }
  return 0;
}
