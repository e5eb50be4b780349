/*
 * Parses a minidump held in memory into threads, modules, memory ranges, the exception, the
 * process id and the executable mappings, and answers address questions about it. Minidump::Parse
 * moves the bytes into a Minidump and runs MinidumpParser, which checks each directory entry and
 * stream against the file's size before copying from it, and stops at the first failure with
 * `error` set. Once all streams are read, ranges are sorted and non-overlapping modules indexed,
 * so ModuleAt, IsExecutable, RangeAt and ReadMemory binary-search them. Memory ranges hold offsets
 * into the kept bytes, not copies.
 */
#include "minidump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>

#include "hex_text.h"
#include "platform/utf8.h"

namespace stubctl {

using namespace minidump;

namespace {

// Only for the streams the parser reads.
std::string StreamName(std::uint32_t type) {
  // Any type not named here, kLinuxMaps included, gets "the maps".
  switch (type) {
    case kThreadListStream:
      return "the thread list";
    case kModuleListStream:
      return "the module list";
    case kMemoryListStream:
      return "the memory list";
    case kExceptionStream:
      return "the exception stream";
    case kSystemInfoStream:
      return "the system info";
    case kMiscInfoStream:
      return "the misc info";
    default:
      return "the maps";
  }
}

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::vector<char16_t>& units) {
  // A pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  std::wstring wide;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    // A high surrogate counts as a pair only when a low one follows; otherwise each unit is passed
    // on alone.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      wide += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      wide += static_cast<wchar_t>(unit);  // a lone surrogate is replaced by ToUtf8
    }
  }
  return platform::ToUtf8(wide);
}

}  // namespace

// Reads the streams into a Minidump, checking each offset and count against
// the file before it is followed. The first failure ends the parse.
class MinidumpParser {
 public:
  MinidumpParser(Minidump& dump, std::string& error) : dump_(dump), error_(error) {}

  bool Parse() {
    MDRawHeader header;
    // The size is checked before the header is copied, so the copy never reads past the bytes.
    if (dump_.bytes_.size() < sizeof header) {
      return Fail("not a minidump: " + std::to_string(dump_.bytes_.size()) +
                  " bytes, shorter than a minidump header");
    }
    Copy(0, header);
    if (header.signature != kSignature) return Fail("not a minidump: no MDMP signature");
    // Only the low 16 bits of the version are compared; the high half may hold anything.
    if ((header.version & 0xffff) != (kVersion & 0xffff)) {
      return Fail("unknown minidump version " + HexNumber(header.version & 0xffff));
    }
    dump_.timeDateStamp_ = header.time_date_stamp;
    // The product is taken in 64 bits so that a huge count cannot wrap to a small size that would
    // pass Inside.
    const std::uint64_t directorySize = std::uint64_t{header.stream_count} * sizeof(MDRawDirectory);
    if (!Inside(header.stream_directory_rva, directorySize,
                "the stream directory (" + std::to_string(header.stream_count) + " entries)")) {
      return false;
    }
    for (std::uint32_t i = 0; i < header.stream_count; ++i) {
      MDRawDirectory entry;
      Copy(header.stream_directory_rva + std::uint64_t{i} * sizeof entry, entry);
      // Every type is recorded, read or not; `second` is false when the type was seen before.
      const bool first = dump_.streams_.insert(entry.stream_type).second;
      const StreamReader read = ReaderOf(entry.stream_type);
      // Streams with no reader are skipped even when repeated; only a repeated stream that is read
      // ends the parse.
      if (read == nullptr) continue;
      const std::string what = StreamName(entry.stream_type);
      if (!first) return Fail("the dump holds " + what + " twice");
      // The stream's location is checked against the file before its reader copies from it.
      if (!Inside(entry.location, what) || !(this->*read)(entry.location)) return false;
    }
    // Sorting waits until every stream is in, since threads' stacks and the memory list feed the
    // same ranges.
    SortRanges();
    return true;
  }

 private:
  using StreamReader = bool (MinidumpParser::*)(const MDLocationDescriptor&);

  // nullptr for the streams a crash report does not need.
  static StreamReader ReaderOf(std::uint32_t type) {
    switch (type) {
      case kSystemInfoStream:
        return &MinidumpParser::ReadSystemInfo;
      case kThreadListStream:
        return &MinidumpParser::ReadThreadList;
      case kModuleListStream:
        return &MinidumpParser::ReadModuleList;
      case kMemoryListStream:
        return &MinidumpParser::ReadMemoryList;
      case kExceptionStream:
        return &MinidumpParser::ReadException;
      case kMiscInfoStream:
        return &MinidumpParser::ReadMiscInfo;
      case kLinuxMaps:
        return &MinidumpParser::ReadMaps;
      default:
        return nullptr;
    }
  }

  // Any architecture other than x86-64 ends the parse, since only x86-64 registers are read.
  bool ReadSystemInfo(const MDLocationDescriptor& where) {
    MDRawSystemInfo info;
    if (!Fixed(where, info, StreamName(kSystemInfoStream))) return false;
    if (info.processor_architecture != kCpuArchitectureAmd64) {
      return Fail("the dump is of a process on processor architecture " +
                  std::to_string(info.processor_architecture) + "; only x86-64 (" +
                  std::to_string(kCpuArchitectureAmd64) + ") is read");
    }
    return true;
  }

  bool ReadThreadList(const MDLocationDescriptor& where) {
    return ForEachEntry<MDRawThread>(
        where, StreamName(kThreadListStream), [this](const MDRawThread& raw, std::uint32_t) {
          const std::string what = "thread " + std::to_string(raw.thread_id);
          DumpThread thread;
          thread.id = raw.thread_id;
          // A thread whose registers or stack fail the checks fails the whole parse; its stack
          // becomes a memory range like those of the memory list.
          if (!Context(raw.thread_context, what + "'s registers", thread.context) ||
              !Memory(raw.stack, what + "'s stack")) {
            return false;
          }
          dump_.threads_.push_back(thread);
          return true;
        });
  }

  bool ReadModuleList(const MDLocationDescriptor& where) {
    return ForEachEntry<MDRawModule>(
        where, StreamName(kModuleListStream), [this](const MDRawModule& raw, std::uint32_t i) {
          // Modules are named by their position, since a module's name is itself one of the things
          // that can fail to read.
          const std::string what = "module " + std::to_string(i);
          DumpModule module;
          module.base = raw.base_of_image;
          module.size = raw.size_of_image;
          if (!String(raw.module_name_rva, what + "'s name", module.path) ||
              !BuildId(raw.cv_record, what + "'s build id", module.buildId)) {
            return false;
          }
          dump_.modules_.push_back(std::move(module));
          return true;
        });
  }

  bool ReadMemoryList(const MDLocationDescriptor& where) {
    return ForEachEntry<MDMemoryDescriptor>(
        where, StreamName(kMemoryListStream),
        [this](const MDMemoryDescriptor& range, std::uint32_t i) {
          return Memory(range, "memory range " + std::to_string(i));
        });
  }

  bool ReadException(const MDLocationDescriptor& where) {
    MDRawExceptionStream raw;
    if (!Fixed(where, raw, StreamName(kExceptionStream))) return false;
    DumpException exception;
    exception.threadId = raw.thread_id;
    // The signal number is taken from the record's code field and the signal code from its flags
    // field.
    exception.signal = raw.exception_record.exception_code;
    exception.code = raw.exception_record.exception_flags;
    exception.address = raw.exception_record.exception_address;
    // A zero size means the stream carries no registers, and `context` stays empty.
    if (raw.thread_context.data_size != 0) {
      exception.context.emplace();
      if (!Context(raw.thread_context, "the exception's registers", *exception.context)) {
        return false;
      }
    }
    dump_.exception_ = exception;
    return true;
  }

  bool ReadMiscInfo(const MDLocationDescriptor& where) {
    MDRawMiscInfo info;
    if (!Fixed(where, info, StreamName(kMiscInfoStream))) return false;
    // The process id is kept only when the flags say it is valid.
    if (info.flags1 & kMiscInfoProcessId) dump_.processId_ = info.process_id;
    return true;
  }

  // Keeps the executable mappings: where a scanned stack word may return to.
  bool ReadMaps(const MDLocationDescriptor& where) {
    // Parse checked this location against the file before calling, so the text lies within the
    // bytes.
    std::istringstream text(std::string(
        reinterpret_cast<const char*>(dump_.bytes_.data()) + where.rva, where.data_size));
    for (std::string line; std::getline(text, line);) {
      std::uint64_t start = 0, end = 0;
      // Five bytes fit the four permission characters that %4s reads and the terminator.
      char permissions[5] = {};
      // A line such as "7f00-7f10 r-xp ..." gives start 0x7f00 and end 0x7f10 and is kept because
      // its third permission character, execute, is 'x'; empty or reversed ranges are dropped.
      if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s", &start, &end, permissions) ==
              3 &&
          permissions[2] == 'x' && start < end) {
        dump_.executable_.push_back({start, end});
      }
    }
    return true;
  }

  // A list stream: a 32-bit count, then that many entries. Calls `read`
  // with each entry and its index once the count is known to fit.
  template <typename Entry, typename Read>
  bool ForEachEntry(const MDLocationDescriptor& where, const std::string& what, Read read) {
    if (where.data_size < kListCountSize) return Fail(what + " is too short for its count");
    std::uint32_t count = 0;
    Copy(where.rva, count);
    // 64-bit arithmetic keeps a count near 2^32 from wrapping.
    const std::uint64_t needed = kListCountSize + std::uint64_t{count} * sizeof(Entry);
    if (needed > where.data_size) {
      // With a 4-byte count, 24-byte entries and a count of 10 in a 100-byte stream, 244 bytes are
      // needed, and the message says the stream holds 4.
      return Fail(what + " says " + std::to_string(count) + " entries, but its " +
                  std::to_string(where.data_size) + " bytes hold " +
                  std::to_string((where.data_size - kListCountSize) / sizeof(Entry)));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      Entry entry;
      // No own bounds check: the caller checked the location against the file, and `needed` fits
      // inside the location.
      Copy(where.rva + kListCountSize + std::uint64_t{i} * sizeof entry, entry);
      if (!read(entry, i)) return false;
    }
    return true;
  }

  // Copies the first sizeof(T) bytes of a location the caller has already checked against the
  // file; any bytes beyond those are ignored.
  template <typename T>
  bool Fixed(const MDLocationDescriptor& where, T& out, const std::string& what) {
    if (where.data_size < sizeof out) {
      return Fail(what + ": " + std::to_string(where.data_size) + " bytes, not " +
                  std::to_string(sizeof out));
    }
    Copy(where.rva, out);
    return true;
  }

  bool Context(const MDLocationDescriptor& where, const std::string& what, MDRawContextAMD64& out) {
    // The register location comes from a thread or exception entry, not the directory, so it is
    // checked here first and its copy counted.
    if (!Inside(where, what) || !Fixed(where, out, what) || !Copied(sizeof out, what)) return false;
    if ((out.context_flags & kContextAmd64) == 0) {
      return Fail(what + " are not x86-64 registers (flags " + HexNumber(out.context_flags) + ")");
    }
    return true;
  }

  bool Memory(const MDMemoryDescriptor& range, const std::string& what) {
    if (!Inside(range.memory, what)) return false;
    // A start of 0xFFFFFFFFFFFFF000 with 0x2000 bytes wraps to 0x1000, below the start, and is
    // refused.
    if (range.start_of_memory_range + range.memory.data_size < range.start_of_memory_range) {
      return Fail(what + " ends beyond the top of the address space");
    }
    // An empty range is accepted but not kept, so it can never match a lookup.
    if (range.memory.data_size != 0) {
      dump_.memory_.push_back(
          {range.start_of_memory_range, range.memory.data_size, range.memory.rva});
    }
    return true;
  }

  // Reads a 32-bit byte count, then that many bytes of UTF-16; an odd count drops its last byte.
  bool String(MDRVA rva, const std::string& what, std::string& out) {
    std::uint32_t length = 0;
    if (!Inside(rva, kMDStringHeaderSize, what)) return false;
    Copy(rva, length);
    // The sum is taken in 64 bits, so an rva near the top of 32 bits cannot wrap.
    if (!Inside(std::uint64_t{rva} + kMDStringHeaderSize, length, what) || !Copied(length, what)) {
      return false;
    }
    std::vector<char16_t> units(length / sizeof(char16_t));
    if (!units.empty()) {
      std::memcpy(units.data(), dump_.bytes_.data() + rva + kMDStringHeaderSize,
                  units.size() * sizeof(char16_t));
    }
    out = Utf16ToUtf8(units);
    return true;
  }

  // Only ELF CodeView records carry a build id; other kinds leave it empty.
  bool BuildId(const MDLocationDescriptor& where, const std::string& what,
               std::vector<std::uint8_t>& out) {
    if (where.data_size == 0) return true;
    // An empty location inside the dump is a module with no CodeView record, not an error; its
    // build id stays empty.
    if (!Inside(where, what)) return false;
    // A record too short for the ELF header is treated as having no build id.
    if (where.data_size < kCvInfoElfHeaderSize) return true;
    std::uint32_t signature = 0;
    Copy(where.rva, signature);
    if (signature != kCvSignatureElf) return true;
    if (!Copied(where.data_size, what)) return false;
    const auto* first = dump_.bytes_.data() + where.rva + kCvInfoElfHeaderSize;
    // Every byte after the header is the build id.
    out.assign(first, first + (where.data_size - kCvInfoElfHeaderSize));
    return true;
  }

  bool Inside(const MDLocationDescriptor& where, const std::string& what) {
    return Inside(where.rva, where.data_size, what);
  }

  bool Inside(std::uint64_t offset, std::uint64_t size, const std::string& what) {
    const std::uint64_t fileSize = dump_.bytes_.size();
    // Comparing the offset first keeps fileSize - offset from underflowing: in a 100-byte file, 20
    // bytes at offset 90 fail because 20 > 10.
    if (offset <= fileSize && size <= fileSize - offset) return true;
    return Fail(what + " (" + std::to_string(size) + " bytes at offset " + HexNumber(offset) +
                ") lies outside the file of " + std::to_string(fileSize) + " bytes");
  }

  // Counts `size` bytes of the file as kept apart from it. A dump's entries
  // each have their own data, so all they keep fits in the file (with some
  // room: the exception's registers may be the crashed thread's); entries
  // that share theirs could otherwise multiply it without end.
  bool Copied(std::uint64_t size, const std::string& what) {
    // The room is 64 KiB.
    constexpr std::uint64_t kRoom = 64u << 10;
    copied_ += size;
    // `copied_` is one running total over the whole parse.
    if (copied_ <= dump_.bytes_.size() + kRoom) return true;
    return Fail(what + ": the dump's lists refer to more than its " +
                std::to_string(dump_.bytes_.size()) + " bytes; their entries share data");
  }

  // Only after Inside said yes.
  template <typename T>
  void Copy(std::uint64_t offset, T& out) const {
    // Entries are copied byte-wise, so the file's offsets need no alignment.
    std::memcpy(&out, dump_.bytes_.data() + offset, sizeof out);
  }

  void SortRanges() {
    std::sort(dump_.memory_.begin(), dump_.memory_.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    std::sort(dump_.executable_.begin(), dump_.executable_.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    IndexModules();
  }

  // The modules' images by address, for lookups. A module that overlaps
  // one listed before it is left out, as libdwfl leaves it out.
  void IndexModules() {
    // The map keeps the ranges in base order and finds a new module's neighbours in logarithmic
    // time.
    std::map<std::uint64_t, Minidump::ModuleRange> byStart;
    for (std::size_t i = 0; i < dump_.modules_.size(); ++i) {
      const DumpModule& module = dump_.modules_[i];
      if (module.size == 0) continue;
      // An end past the top of the address space is clamped to the largest address.
      const std::uint64_t end = module.base + module.size < module.base
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : module.base + module.size;
      const auto next = byStart.lower_bound(module.base);
      // For A at [0x1000, 0x3000) and B at [0x2000, 0x4000) listed after it, B's predecessor A
      // ends at 0x3000 > 0x2000, so B is skipped.
      if (next != byStart.end() && next->first < end) continue;
      if (next != byStart.begin() && std::prev(next)->second.end > module.base) continue;
      byStart.emplace_hint(next, module.base, Minidump::ModuleRange{module.base, end, i});
    }
    // Map order makes moduleRanges_ sorted by start and free of overlaps, as ModuleAt's binary
    // search needs.
    for (const auto& [start, range] : byStart) dump_.moduleRanges_.push_back(range);
  }

  // Returns false so that a failing check can `return Fail(...)` in one step; a later failure's
  // message replaces an earlier one.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  Minidump& dump_;
  std::string& error_;
  std::uint64_t copied_ = 0;
};

std::optional<Minidump> Minidump::Parse(std::vector<std::uint8_t> bytes, std::string& error) {
  Minidump dump;
  dump.bytes_ = std::move(bytes);
  // On failure the partly filled Minidump is dropped and only `error` tells why.
  if (!MinidumpParser(dump, error).Parse()) return std::nullopt;
  return dump;
}

// upper_bound finds the first range starting after the address; the one before it is the only one
// that can hold it. For ranges [0x1000, 0x2000) and [0x5000, 0x6000), 0x1800 falls in the first,
// while 0x3000 lies past its end and gives nullptr.
const DumpModule* Minidump::ModuleAt(std::uint64_t address) const {
  auto next = std::upper_bound(moduleRanges_.begin(), moduleRanges_.end(), address,
                               [](std::uint64_t a, const ModuleRange& r) { return a < r.start; });
  if (next == moduleRanges_.begin() || address >= std::prev(next)->end) return nullptr;
  return &modules_[std::prev(next)->index];
}

bool Minidump::IsExecutable(std::uint64_t address) const {
  // With no maps stream, any address inside an indexed module counts as executable.
  if (executable_.empty()) return ModuleAt(address) != nullptr;
  auto next = std::upper_bound(executable_.begin(), executable_.end(), address,
                               [](std::uint64_t a, const AddressRange& r) { return a < r.start; });
  return next != executable_.begin() && address < std::prev(next)->end;
}

const Minidump::MemoryRange* Minidump::RangeAt(std::uint64_t address) const {
  auto next = std::upper_bound(memory_.begin(), memory_.end(), address,
                               [](std::uint64_t a, const MemoryRange& r) { return a < r.start; });
  if (next == memory_.begin()) return nullptr;
  const MemoryRange& range = *std::prev(next);
  // Subtracting before comparing avoids computing start + size, which could overflow.
  return address - range.start < range.size ? &range : nullptr;
}

bool Minidump::ReadMemory(std::uint64_t address, void* out, std::size_t size) const {
  const MemoryRange* range = RangeAt(address);
  // The whole read must lie in one range: in a range of 0x100 bytes at 0x1000, 8 bytes at 0x10fc
  // leave only 4 and fail.
  if (range == nullptr || range->size - (address - range->start) < size) return false;
  std::memcpy(out, bytes_.data() + range->offset + (address - range->start), size);
  return true;
}

std::uint64_t Minidump::SavedRangeEnd(std::uint64_t address) const {
  const MemoryRange* range = RangeAt(address);
  // Zero means the address is in no saved range.
  return range == nullptr ? 0 : range->start + range->size;
}

}  // namespace stubctl
