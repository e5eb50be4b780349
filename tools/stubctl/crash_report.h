// stubctl crash-report DUMP|ZIP [--binary FILE]: what a crashed stub's
// minidump says, for the maker. The report's work apart from the command
// line, so that a fuzzer can feed it bytes.
#pragma once

#include <ostream>
#include <string>

#include "dump_file.h"

namespace stubctl {

// Writes the report of `dump` to `out`: the exception, the crashed
// thread's stack, the other threads' and the modules. `binary` (empty:
// none) is the maker's unstripped program or its debug file. 0, or 1 with
// the error reported on stderr when the dump cannot be read.
int ReportCrashDump(DumpFile dump, const std::string& binary, std::ostream& out);

}  // namespace stubctl
