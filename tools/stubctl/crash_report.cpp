// stubctl crash-report DUMP|ZIP [--binary FILE]
#include "crash_report.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "hex_text.h"
#include "minidump.h"
#include "signal_names.h"
#include "stack_walker.h"
#include "symbolizer.h"

namespace stubctl {
namespace {

// The command name put before every error and warning this command reports, and passed on to the
// symbolizer for its own.
constexpr std::string_view kName = "crash-report";
// Sixteen digits hold any 64-bit address, so address columns line up: HexNumber(0x401000, 16)
// gives "0x0000000000401000".
constexpr int kAddressDigits = 16;

// Only the last path component: "/usr/lib/libc.so.6" prints as "libc.so.6" in frame lines; the
// module list keeps the full path.
std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

void PrintHeader(std::ostream& out, const std::string& source, const Minidump& dump) {
  out << "Dump: " << source << '\n';
  // A zero stamp counts as not recorded, and the Written line is left out.
  if (const std::time_t written = dump.TimeDateStamp(); written != 0) {
    std::tm utc{};
    char text[32];
    // The 32-byte buffer fits the 19 characters of "YYYY-MM-DD HH:MM:SS" and its terminator; if
    // the conversion or the formatting fails, the line is skipped rather than printed empty.
    if (gmtime_r(&written, &utc) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc)) {
      out << "Written: " << text << " UTC\n";
    }
  }
  if (dump.ProcessId()) out << "Process: " << *dump.ProcessId() << '\n';
}

void PrintException(std::ostream& out, const std::optional<DumpException>& exception) {
  if (!exception) {
    out << "Exception: none recorded\n";
    return;
  }
  // The code is printed and looked up as a signed 32-bit number, so a value with the top bit set
  // shows as negative.
  const auto code = static_cast<std::int32_t>(exception->code);
  const std::string codeName = SignalCodeName(exception->signal, code);
  out << "Exception: " << SignalName(exception->signal) << " (" << exception->signal << "), code "
      << code;
  // An empty name means no name is known for this signal and code, and only the number is shown.
  if (!codeName.empty()) out << " (" << codeName << ')';
  out << ", address " << HexNumber(exception->address, kAddressDigits) << ", thread "
      << exception->threadId << '\n';
}

void PrintFrame(std::ostream& out, std::size_t number, const StackWalker::Frame& frame,
                const Minidump& dump, const Symbolizer& symbolizer) {
  // Numbers below 10 get a second space so that frame columns line up up to #99.
  out << "  #" << number << (number < 10 ? "  " : " ") << HexNumber(frame.pc, kAddressDigits);
  // The offset is from the base of the module whose indexed range holds the pc; a pc outside every
  // indexed module prints "?".
  if (const DumpModule* module = dump.ModuleAt(frame.pc)) {
    out << "  " << FileName(module->path) << '+' << HexNumber(frame.pc - module->base);
  } else {
    out << "  ?";
  }
  // Offsets are of the pc, though names are looked up just before a return
  // address, in the call.
  const std::uint64_t past = frame.pc - frame.LookupAddress();
  // The first symbol is named on the frame's own line; each later one is a function the one before
  // it was inlined into. If the lookup address were pc - 1 and the symbol's offset 0x1f, the
  // printed offset would be 0x20.
  const std::vector<Symbolizer::Symbol> symbols = symbolizer.Lookup(frame.LookupAddress());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const Symbolizer::Symbol& symbol = symbols[i];
    if (i > 0) {
      out << "\n      inlined into " << (symbol.function.empty() ? "??" : symbol.function);
    } else if (!symbol.function.empty()) {
      out << "  " << symbol.function;
    }
    // Only a named, non-inlined symbol gets an offset.
    if (!symbol.function.empty() && !symbol.inlined) out << '+' << HexNumber(symbol.offset + past);
    if (!symbol.file.empty()) out << " at " << symbol.file << ':' << symbol.line;
  }
  if (frame.scanned) out << "  (scan)";
  out << '\n';
}

void PrintThread(std::ostream& out, std::size_t index, bool crashed, const Minidump& dump,
                 const Symbolizer& symbolizer, const StackWalker& walker) {
  // `index` is a position in dump.Threads(), the same index the walker takes.
  out << "\nThread " << dump.Threads()[index].id << (crashed ? " (crashed)" : "") << ":\n";
  const StackWalker::Stack stack = walker.Walk(index);
  for (std::size_t i = 0; i < stack.frames.size(); ++i) {
    PrintFrame(out, i, stack.frames[i], dump, symbolizer);
  }
  // A cut walk still prints the frames it found before it stopped.
  if (stack.cut) {
    out << "  (stack walk stopped: the dump's stacks need more reading than its size allows)\n";
  }
}

// The crashed thread first, then the others in the dump's order.
void PrintThreads(std::ostream& out, const Minidump& dump, const Symbolizer& symbolizer) {
  // One walker serves every thread.
  const StackWalker walker(dump, symbolizer);
  const std::vector<DumpThread>& threads = dump.Threads();
  std::optional<std::size_t> crashed;
  if (const auto& exception = dump.Exception()) {
    // The first thread whose id matches the exception's is the crashed one; the loop stops there.
    for (std::size_t i = 0; i < threads.size() && !crashed; ++i) {
      if (threads[i].id == exception->threadId) crashed = i;
    }
    // When the exception's thread is not listed, every thread is printed without the crashed mark.
    if (!crashed) {
      out << "\nThread " << exception->threadId << " (crashed): not in the thread list\n";
    }
  }
  if (crashed) PrintThread(out, *crashed, true, dump, symbolizer, walker);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    // With no crashed thread the comparison with an empty optional is always true, so every thread
    // is printed.
    if (i != crashed) PrintThread(out, i, false, dump, symbolizer, walker);
  }
}

// Modules print in the dump's order, including any left out of address lookups for overlapping an
// earlier one.
void PrintModules(std::ostream& out, const Minidump& dump, const Symbolizer& symbolizer) {
  out << "\nModules:\n";
  for (const DumpModule& module : dump.Modules()) {
    out << "  " << HexNumber(module.base, kAddressDigits) << "  " << HexNumber(module.size, 8)
        << "  " << (module.buildId.empty() ? "(no build id)" : HexBytes(module.buildId)) << "  "
        << module.path;
    const std::string symbols = symbolizer.SymbolFile(module);
    if (!symbols.empty()) out << "  [symbols: " << symbols << ']';
    out << '\n';
  }
}

}  // namespace

// Nothing is written to `out` unless the dump parses and a symbolizer is made; either failure
// returns at once.
int ReportCrashDump(DumpFile file, const std::string& binary, std::ostream& out) {
  std::string error;
  // The bytes move into the Minidump, which keeps them for its memory reads; `file.bytes` is left
  // moved-from.
  const std::optional<Minidump> dump = Minidump::Parse(std::move(file.bytes), error);
  if (!dump) return ReportError(kName, file.source + ": " + error);
  const std::unique_ptr<Symbolizer> symbolizer = Symbolizer::Create(*dump, binary, kName, error);
  if (!symbolizer) return ReportError(kName, error);
  PrintHeader(out, file.source, *dump);
  PrintException(out, dump->Exception());
  PrintThreads(out, *dump, *symbolizer);
  PrintModules(out, *dump, *symbolizer);
  return 0;
}

int CrashReportCommand(const Arguments& args) {
  std::string dumpFile, binary;
  bool usage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --binary is taken once and only with a value after it; a second --binary, or one at the end,
    // falls to the usage branch.
    if (args[i] == "--binary" && i + 1 < args.size() && binary.empty()) {
      binary = args[++i];
    } else if (!args[i].starts_with("--") && dumpFile.empty()) {
      dumpFile = args[i];
    } else {
      usage = true;
    }
  }
  // The last test catches "--binary" given an empty value: binary stays empty although more than
  // one argument was consumed.
  if (usage || dumpFile.empty() || (binary.empty() && args.size() > 1)) {
    return ReportError(kName, "usage: stubctl crash-report DUMP|ZIP [--binary FILE]");
  }
  std::string error;
  // A ZIP gives its first ".dmp" entry, any other file its own bytes.
  std::optional<DumpFile> file = LoadDumpFile(dumpFile, kName, error);
  if (!file) return ReportError(kName, error);
  return ReportCrashDump(std::move(*file), binary, std::cout);
}

}  // namespace stubctl
