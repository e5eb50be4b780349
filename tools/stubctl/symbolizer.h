// Names for the code addresses of a crashed process, through elfutils'
// libdwfl. The symbols of a module come from the file given with --binary
// (the unstripped program or its separate debug file) when its build id is
// the module's, and otherwise from the module's own file where it still is
// with the same build id. A --binary that matches no module is used for
// the module of its name, or the program itself, with a warning.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "minidump.h"

typedef struct Dwfl Dwfl;

namespace stubctl {

class Symbolizer {
 public:
  struct Symbol {
    std::string function;  // demangled; empty when unknown
    std::uint64_t offset = 0;  // from the function's start
    std::string file;      // empty without line information
    int line = 0;
  };

  // nullptr with `error` set when `binary` (empty: none) cannot be read or
  // is no ELF file. Warnings go to stderr under `command`. `dump` must
  // outlive the symbolizer.
  static std::unique_ptr<Symbolizer> Create(const Minidump& dump, const std::string& binary,
                                            std::string_view command, std::string& error);
  ~Symbolizer();
  Symbolizer(const Symbolizer&) = delete;
  Symbolizer& operator=(const Symbolizer&) = delete;

  // The libdwfl session with the dump's modules reported, for the unwinder.
  Dwfl* Session() const { return dwfl_; }

  Symbol Lookup(std::uint64_t address) const;

  // The file `module`'s symbols come from; empty when there is none.
  std::string SymbolFile(const DumpModule& module) const;

 private:
  struct ModuleFiles {
    std::string main;   // reported to libdwfl: code, symbols, unwind tables
    std::string debug;  // a separate debug file to go with it
  };

  explicit Symbolizer(Dwfl* dwfl) : dwfl_(dwfl) {}
  void Report(const DumpModule& module, ModuleFiles files);

  Dwfl* dwfl_;
  // Keyed by the module's place in the dump; libdwfl keeps a pointer to the
  // debug file's name as the module's user data.
  std::map<const DumpModule*, ModuleFiles> files_;
};

}  // namespace stubctl
