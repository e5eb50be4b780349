// Names for the code addresses of a crashed process, through elfutils'
// libdwfl. The symbols of a module come from the file given with --binary
// (the unstripped program or its separate debug file) when its build id is
// the module's, and otherwise from the module's own file where it still is
// with the same build id. A --binary that matches no module is used for
// the names of the module of its file name, or of the program, with a
// warning; the unwinder never uses it, since its unwind tables would lead
// astray. Debug files are looked for by build id and debug link beside the
// --binary and the program's own file (a release's .build-id folder), then
// in the system's /usr/lib/debug.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "minidump.h"

#include <elfutils/libdwfl.h>

namespace stubctl {

class Symbolizer {
 public:
  struct Symbol {
    std::string function;  // demangled; empty when unknown
    // A function inlined here has no start of its own: no offset.
    bool inlined = false;
    std::uint64_t offset = 0;  // from the function's start
    std::string file;          // empty without line information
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

  // The libdwfl session the unwinder works in: the modules with the files
  // whose build id is theirs.
  Dwfl* Session() const { return unwinding_; }

  // What runs at `address`: the functions inlined there, innermost first,
  // each at its line, then the function they were inlined into, at the
  // line of the call. One symbol when nothing was inlined; none outside
  // every module with files.
  std::vector<Symbol> Lookup(std::uint64_t address) const;

  // The file `module`'s names come from; empty when there is none.
  std::string SymbolFile(const DumpModule& module) const;

 private:
  struct ModuleFiles {
    std::string main;   // reported to libdwfl: code, symbols, unwind tables
    std::string debug;  // a separate debug file to go with it
  };
  // Keyed by the module's place in the dump. libdwfl keeps a pointer to the
  // debug file's name as the module's user data.
  using FilePlan = std::map<const DumpModule*, ModuleFiles>;

  Symbolizer() = default;
  // nullptr when libdwfl cannot start a session. Only modules with files
  // that fit are reported; the others are left out of `plan`.
  Dwfl* StartSession(const Minidump& dump, FilePlan& plan) const;

  // Lookup without the cache.
  std::vector<Symbol> Find(std::uint64_t address) const;

  FilePlan named_, trusted_;
  // libdwfl's callbacks, with the folders searched for debug files.
  std::string debugPath_;
  char* debugPathText_ = nullptr;
  Dwfl_Callbacks callbacks_{};
  // What Lookup found, by address: threads share frames, and each lookup
  // walks a unit's debug information. Only so many are kept.
  mutable std::unordered_map<std::uint64_t, std::vector<Symbol>> found_;
  Dwfl* names_ = nullptr;
  Dwfl* unwinding_ = nullptr;  // names_ unless --binary is of another build
};

}  // namespace stubctl
