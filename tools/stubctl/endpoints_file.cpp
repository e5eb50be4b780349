/*
 * Reads an endpoints XML file whole and hands it to LoadEndpointsXml; a file that cannot be read,
 * or XML it rejects, is reported under the command's name and gives false.
 */
#include <fstream>
#include <iterator>

#include "commands.h"
#include "config/endpoints.h"

namespace stubctl {

bool LoadEndpointsFile(const std::string& file, std::string_view command) {
  std::ifstream in(file, std::ios::binary);
  const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  if (!in || !LoadEndpointsXml(xml, &error)) {
    ReportError(command,
                "cannot use the endpoints file " + file + (error.empty() ? "" : ": " + error));
    return false;
  }
  return true;
}

}  // namespace stubctl
