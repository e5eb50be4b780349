#include "symbolizer.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "commands.h"
#include "elf_identity.h"
#include "hex_text.h"

namespace stubctl {
namespace {

// Deeper nesting is a loop in damaged debug information.
constexpr std::size_t kMaxInlinedCalls = 64;
// libdwfl looks through all modules reported before for each new one, so
// only modules with files (the others have no names to give) are reported,
// and only so many: far more than a process loads.
constexpr std::size_t kMaxModulesWithFiles = 1024;
// Far more code addresses than the stacks of a real crash hold.
constexpr std::size_t kMaxKeptLookups = 1u << 14;

// Modules are reported with their files or not at all: nothing is searched.
int NoElf(Dwfl_Module*, void**, const char*, Dwarf_Addr, char**, Elf**) { return -1; }

// The separate debug file matched to the module (its user data), else one
// installed under the system's build id folders.
int FindDebugInfo(Dwfl_Module* mod, void** userdata, const char* name, Dwarf_Addr base,
                  const char* file, const char* debugLink, GElf_Word crc, char** debugFile) {
  if (*userdata != nullptr) {
    const std::string& path = *static_cast<const std::string*>(*userdata);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      *debugFile = ::strdup(path.c_str());
      return fd;
    }
  }
  return dwfl_build_id_find_debuginfo(mod, userdata, name, base, file, debugLink, crc, debugFile);
}

// Where libdwfl looks for debug files by build id (.build-id/xx/yyyy.debug)
// and by debug link: the folders of the binary given and of the program as
// the dump names it, where a release keeps its debug files, before the
// system's.
std::string DebugSearchPath(const Minidump& dump, const std::string& binary) {
  std::string path = ":.debug";
  const std::string program = dump.Modules().empty() ? std::string() : dump.Modules().front().path;
  for (const std::string& file : {binary, program}) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (!file.empty() && !error && folder.string().find(':') == std::string::npos) {
      path += ":" + folder.string();
    }
  }
  return path + ":/usr/lib/debug";
}

std::string Demangle(const char* name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && demangled != nullptr ? demangled : name;
  std::free(demangled);
  return result;
}

std::string BuildIdOrNone(const std::vector<std::uint8_t>& buildId) {
  return buildId.empty() ? "none" : HexBytes(buildId);
}

struct SourcePlace {
  std::string file;  // empty when unknown
  int line = 0;
};

// A unit's file names may be relative to the folder it was compiled in.
// A relative folder (a build's prefix map) is in them already.
std::string SourcePath(const char* file, Dwarf_Die* unit) {
  Dwarf_Attribute attribute;
  const char* folder = dwarf_formstring(dwarf_attr(unit, DW_AT_comp_dir, &attribute));
  if (file[0] == '/' || folder == nullptr || folder[0] != '/') return file;
  return (std::filesystem::path(folder) / file).lexically_normal().string();
}

SourcePlace LineTablePlace(Dwfl_Module* mod, Dwarf_Addr address, Dwarf_Die* unit) {
  SourcePlace place;
  if (Dwfl_Line* line = dwfl_module_getsrc(mod, address)) {
    if (const char* file = dwfl_lineinfo(line, nullptr, &place.line, nullptr, nullptr, nullptr)) {
      place.file = SourcePath(file, unit);
    }
  }
  return place;
}

struct InlinedCall {
  std::string function;
  SourcePlace site;  // of the call, in its caller
};

std::string FunctionName(Dwarf_Die* function) {
  Dwarf_Attribute attribute;
  if (const char* linkage =
          dwarf_formstring(dwarf_attr_integrate(function, DW_AT_linkage_name, &attribute))) {
    return Demangle(linkage);
  }
  const char* name = dwarf_diename(function);
  return name != nullptr ? name : "??";
}

// The innermost function scope in `scopes` (after the first `skip`),
// whether inlined or not; false when there is none.
bool InnermostFunction(Dwarf_Die* scopes, int count, int skip, Dwarf_Die& function) {
  for (int i = skip; i < count; ++i) {
    const int tag = dwarf_tag(&scopes[i]);
    if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram) {
      function = scopes[i];
      return true;
    }
  }
  return false;
}

InlinedCall CallOf(Dwarf_Die* inlined, Dwarf_Files* files, Dwarf_Die* unit) {
  InlinedCall call{FunctionName(inlined), {}};
  Dwarf_Attribute attribute;
  Dwarf_Word file = 0, line = 0;
  if (files != nullptr &&
      dwarf_formudata(dwarf_attr(inlined, DW_AT_call_file, &attribute), &file) == 0) {
    if (const char* name = dwarf_filesrc(files, file, nullptr, nullptr)) {
      call.site.file = SourcePath(name, unit);
    }
  }
  if (dwarf_formudata(dwarf_attr(inlined, DW_AT_call_line, &attribute), &line) == 0) {
    call.site.line = static_cast<int>(line);
  }
  return call;
}

// The inlined calls around `address`, innermost first, in its compilation
// unit. The scopes of an address continue with the inlined function's own
// definition, so each caller is found from the inlined instance's place in
// the tree instead.
std::vector<InlinedCall> InlinedCalls(Dwarf_Die* unit, Dwarf_Addr address) {
  std::vector<InlinedCall> calls;
  Dwarf_Die* scopes = nullptr;
  const int count = dwarf_getscopes(unit, address, &scopes);
  Dwarf_Die function;
  bool found = InnermostFunction(scopes, count, 0, function);
  std::free(scopes);
  Dwarf_Files* files = nullptr;
  std::size_t fileCount = 0;
  if (found && dwarf_getsrcfiles(unit, &files, &fileCount) != 0) files = nullptr;
  while (found && dwarf_tag(&function) == DW_TAG_inlined_subroutine &&
         calls.size() < kMaxInlinedCalls) {
    calls.push_back(CallOf(&function, files, unit));
    Dwarf_Die* parents = nullptr;
    const int parentCount = dwarf_getscopes_die(&function, &parents);
    found = InnermostFunction(parents, parentCount, 1, function);
    std::free(parents);
  }
  return calls;
}

struct BinaryMatch {
  const DumpModule* module = nullptr;
  bool sameBuild = false;
};

// The module the maker's binary is for: the one with its build id, else the
// one of its file name, else the program, which the dump lists first.
BinaryMatch ModuleForBinary(const Minidump& dump, const std::string& binary,
                            const ElfIdentity& identity, std::string_view command) {
  const std::vector<DumpModule>& modules = dump.Modules();
  if (modules.empty()) {
    ReportWarning(command, "the dump lists no modules; " + binary + " is not used");
    return {};
  }
  for (const DumpModule& module : modules) {
    if (!identity.buildId.empty() && module.buildId == identity.buildId) return {&module, true};
  }
  const std::filesystem::path name = std::filesystem::path(binary).filename();
  const DumpModule* chosen = &modules.front();
  for (const DumpModule& module : modules) {
    if (std::filesystem::path(module.path).filename() == name) {
      chosen = &module;
      break;
    }
  }
  ReportWarning(command, "the build id of " + binary + " (" + BuildIdOrNone(identity.buildId) +
                             ") differs from that of " + chosen->path + " (" +
                             BuildIdOrNone(chosen->buildId) + "); its names may be wrong");
  return {chosen, false};
}

// What the files a dump's modules name are, each read once: a dump may
// name one file for many modules.
using Identities = std::map<std::string, std::optional<ElfIdentity>>;

// Whether the module's file is still where the process had it, as it was.
bool OwnFileMatches(const DumpModule& module, Identities& identities) {
  if (module.buildId.empty() || !module.path.starts_with('/')) return false;
  const auto [found, fresh] = identities.try_emplace(module.path);
  std::string ignored;
  if (fresh) found->second = ReadElfIdentity(module.path, ignored);
  const std::optional<ElfIdentity>& identity = found->second;
  return identity && identity->hasCode && identity->buildId == module.buildId;
}

}  // namespace

std::unique_ptr<Symbolizer> Symbolizer::Create(const Minidump& dump, const std::string& binary,
                                               std::string_view command, std::string& error) {
  std::optional<ElfIdentity> given;
  if (!binary.empty() && !(given = ReadElfIdentity(binary, error))) return nullptr;
  const BinaryMatch match = given ? ModuleForBinary(dump, binary, *given, command) : BinaryMatch{};

  std::unique_ptr<Symbolizer> symbolizer(new Symbolizer);
  symbolizer->debugPath_ = DebugSearchPath(dump, binary);
  symbolizer->debugPathText_ = symbolizer->debugPath_.data();
  symbolizer->callbacks_ = {NoElf, FindDebugInfo, nullptr, &symbolizer->debugPathText_};
  Identities identities;
  std::size_t withFiles = 0;
  for (const DumpModule& module : dump.Modules()) {
    bool own = withFiles <= kMaxModulesWithFiles && OwnFileMatches(module, identities);
    if (own && ++withFiles > kMaxModulesWithFiles) {
      ReportWarning(command, "the dump lists more than " + std::to_string(kMaxModulesWithFiles) +
                                 " modules whose files are at hand; the others get no names");
      own = false;
    }
    const ModuleFiles ownFiles = own ? ModuleFiles{module.path, {}} : ModuleFiles{};
    ModuleFiles withBinary = ownFiles;
    if (&module == match.module) {
      if (given->hasCode) {
        withBinary = {binary, {}};
      } else if (own) {
        withBinary.debug = binary;
      } else {
        withBinary.main = binary;  // names and lines without unwind tables
      }
    }
    symbolizer->named_[&module] = withBinary;
    symbolizer->trusted_[&module] = match.sameBuild ? withBinary : ownFiles;
  }
  symbolizer->names_ = symbolizer->StartSession(dump, symbolizer->named_);
  symbolizer->unwinding_ = match.module == nullptr || match.sameBuild
                               ? symbolizer->names_
                               : symbolizer->StartSession(dump, symbolizer->trusted_);
  if (symbolizer->names_ == nullptr || symbolizer->unwinding_ == nullptr) {
    error = std::string("libdwfl: ") + dwfl_errmsg(-1);
    return nullptr;
  }
  return symbolizer;
}

Symbolizer::~Symbolizer() {
  if (unwinding_ != names_) dwfl_end(unwinding_);
  dwfl_end(names_);
}

Dwfl* Symbolizer::StartSession(const Minidump& dump, FilePlan& plan) const {
  Dwfl* dwfl = dwfl_begin(&callbacks_);
  if (dwfl == nullptr) return nullptr;
  dwfl_report_begin(dwfl);
  for (const DumpModule& module : dump.Modules()) {
    ModuleFiles& files = plan[&module];
    if (files.main.empty()) continue;
    Dwfl_Module* mod = nullptr;
    if (module.size != 0 && module.base + module.size >= module.base) {
      mod = dwfl_report_elf(dwfl, module.path.c_str(), files.main.c_str(), -1, module.base, false);
    }
    if (mod == nullptr) {  // no ELF file, or it overlaps one reported before
      files = {};
      continue;
    }
    if (!files.debug.empty()) {
      void** userdata = nullptr;
      dwfl_module_info(mod, &userdata, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      *userdata = &files.debug;
    }
  }
  dwfl_report_end(dwfl, nullptr, nullptr);
  return dwfl;
}

std::vector<Symbolizer::Symbol> Symbolizer::Lookup(std::uint64_t address) const {
  if (const auto kept = found_.find(address); kept != found_.end()) return kept->second;
  std::vector<Symbol> symbols = Find(address);
  if (found_.size() < kMaxKeptLookups) found_.emplace(address, symbols);
  return symbols;
}

std::vector<Symbolizer::Symbol> Symbolizer::Find(std::uint64_t address) const {
  Dwfl_Module* mod = dwfl_addrmodule(names_, address);
  if (mod == nullptr) return {};
  std::vector<Symbol> symbols;
  // libdwfl takes an address past a unit's ranges (startup code without
  // debug information, say) for the unit before it: such a unit's lines
  // and scopes would name the wrong code.
  SourcePlace place;
  Dwarf_Addr bias = 0;
  Dwarf_Die* unit = dwfl_module_addrdie(mod, address, &bias);
  if (unit != nullptr && dwarf_haspc(unit, address - bias) == 1) {
    place = LineTablePlace(mod, address, unit);
    for (InlinedCall& call : InlinedCalls(unit, address - bias)) {
      symbols.push_back({std::move(call.function), true, 0, std::move(place.file), place.line});
      place = std::move(call.site);
    }
  }
  Symbol function{{}, false, 0, std::move(place.file), place.line};
  GElf_Off offset = 0;
  GElf_Sym elfSymbol;
  if (const char* name =
          dwfl_module_addrinfo(mod, address, &offset, &elfSymbol, nullptr, nullptr, nullptr)) {
    function.function = Demangle(name);
    function.offset = offset;
  }
  symbols.push_back(std::move(function));
  return symbols;
}

std::string Symbolizer::SymbolFile(const DumpModule& module) const {
  const auto found = named_.find(&module);
  if (found == named_.end()) return {};
  return found->second.debug.empty() ? found->second.main : found->second.debug;
}

}  // namespace stubctl
