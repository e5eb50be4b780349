/*
 * Parses a minidump by hand with the raw format structures, independently of the project's reader,
 * into a summary. The summary holds the stream types, the thread ids and how many threads have
 * stacks, each module's path and build id, and the exception's signal, thread and instruction
 * pointer. DumpBytes bounds-checks every read and turns an overrun into a test failure. The
 * per-stream readers then stop and keep what they had already filled in. Build ids are lowercase
 * hex, so they compare directly with BuildIdOfFile, which reads them from readelf's output.
 */
#include "crash/minidump_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "crash/minidump_format.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"

namespace test {

namespace {

using namespace minidump;

class DumpBytes {
 public:
  explicit DumpBytes(std::string bytes) : bytes_(std::move(bytes)) {}

  template <typename T>
  bool Read(std::uint64_t offset, T& out) const {
    // The whole object must lie inside the file. A read that runs past the end copies nothing and
    // fails the test.
    if (offset + sizeof out > bytes_.size()) {
      ADD_FAILURE() << "read past the end at " << offset;
      return false;
    }
    std::memcpy(&out, bytes_.data() + offset, sizeof out);
    return true;
  }

  std::string Utf16String(MDRVA offset) const {
    std::uint32_t length = 0;
    // The string is a 32-bit byte length followed by that many bytes of UTF-16. A length that
    // would run past the end yields an empty string.
    if (!Read(offset, length) || offset + 4 + length > bytes_.size()) return {};
    std::string text;
    for (std::uint32_t i = 0; i < length; i += 2) {
      char16_t unit;
      std::memcpy(&unit, bytes_.data() + offset + 4 + i, 2);
      // Each 16-bit unit becomes one char, and any unit at or above 0x80 becomes '?'.
      text += unit < 0x80 ? static_cast<char>(unit) : '?';  // the tests' paths are ASCII
    }
    return text;
  }

  std::string Hex(std::uint64_t offset, std::size_t size) const {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are printed two lowercase digits each, high nibble first: byte 0xA7 becomes "a7".
    // Output stops early at the end of the file.
    for (std::size_t i = 0; i < size && offset + i < bytes_.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes_[offset + i]);
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    return hex;
  }

 private:
  std::string bytes_;
};

void ReadThreads(const DumpBytes& dump, const MDLocationDescriptor& at, MinidumpSummary& summary) {
  std::uint32_t count = 0;
  if (!dump.Read(at.rva, count)) return;
  // A list stream is a 32-bit count followed by the entries, so its size must be exactly the
  // count's size plus count times the entry size.
  EXPECT_EQ(at.data_size, kListCountSize + count * sizeof(MDRawThread));
  for (std::uint32_t i = 0; i < count; ++i) {
    MDRawThread thread;
    if (!dump.Read(at.rva + kListCountSize + i * sizeof thread, thread)) return;
    summary.threads.push_back(thread.thread_id);
    // Each thread's context is expected to be the AMD64 context.
    EXPECT_EQ(thread.thread_context.data_size, sizeof(MDRawContextAMD64));
    if (thread.stack.memory.data_size > 0) ++summary.threadsWithStacks;
  }
}

void ReadModules(const DumpBytes& dump, const MDLocationDescriptor& at, MinidumpSummary& summary) {
  std::uint32_t count = 0;
  if (!dump.Read(at.rva, count)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    MDRawModule module;
    if (!dump.Read(at.rva + kListCountSize + i * sizeof module, module)) return;
    DumpedModule entry{dump.Utf16String(module.module_name_rva), {}};
    std::uint32_t signature = 0;
    // A CodeView record holds a fixed header, whose signature must mark the ELF kind, followed by
    // the build id bytes. A record no larger than its header carries no id, and buildId stays
    // empty.
    if (module.cv_record.data_size > kCvInfoElfHeaderSize && dump.Read(module.cv_record.rva, signature)) {
      EXPECT_EQ(signature, kCvSignatureElf) << entry.path;
      entry.buildId = dump.Hex(module.cv_record.rva + kCvInfoElfHeaderSize,
                               module.cv_record.data_size - kCvInfoElfHeaderSize);
    }
    summary.modules.push_back(entry);
  }
}

void ReadException(const DumpBytes& dump, const MDLocationDescriptor& at, MinidumpSummary& summary) {
  MDRawExceptionStream exception;
  if (!dump.Read(at.rva, exception)) return;
  // On Linux the exception code holds the signal number.
  summary.signal = exception.exception_record.exception_code;
  summary.crashThread = exception.thread_id;
  MDRawContextAMD64 context;
  // The instruction pointer is taken from the crashing thread's own saved context, not from the
  // thread list.
  if (dump.Read(exception.thread_context.rva, context)) summary.crashInstruction = context.rip;
}

}  // namespace

MinidumpSummary ReadMinidumpSummary(const std::filesystem::path& path) {
  MinidumpSummary summary;
  const DumpBytes dump(ReadFile(path));
  MDRawHeader header;
  if (!dump.Read(0, header)) return summary;
  EXPECT_EQ(header.signature, kSignature);
  // Only the low 16 bits are compared, because the minidump format leaves the high 16 bits of the
  // version to the implementation.
  EXPECT_EQ(header.version & 0xFFFF, kVersion & 0xFFFF);
  for (std::uint32_t i = 0; i < header.stream_count; ++i) {
    MDRawDirectory entry;
    if (!dump.Read(header.stream_directory_rva + i * sizeof entry, entry)) return summary;
    summary.streams.insert(entry.stream_type);
    if (entry.stream_type == kThreadListStream) ReadThreads(dump, entry.location, summary);
    if (entry.stream_type == kModuleListStream) ReadModules(dump, entry.location, summary);
    if (entry.stream_type == kExceptionStream) ReadException(dump, entry.location, summary);
  }
  // If the header itself cannot be read, the function returns before this line and valid is never
  // set here.
  summary.valid = header.signature == kSignature;
  return summary;
}

std::string BuildIdOfFile(const std::filesystem::path& elf) {
  // readelf -n prints the GNU build-id note as "Build ID: <hex>". A file without the note, or a
  // readelf that fails, gives an empty string.
  const CommandResult result = RunCommand({"readelf", "-n", elf.string()});
  static const std::regex kBuildId("Build ID: ([0-9a-f]+)");
  std::smatch match;
  return std::regex_search(result.out, match, kBuildId) ? match[1].str() : std::string();
}

}  // namespace test
