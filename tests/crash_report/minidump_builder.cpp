/*
 * Builds a small minidump in memory, one byte vector at a time. A Writer appends each structure to
 * that vector and returns the offset where it began, so a later structure can point at it by RVA.
 * BuildDump writes the header and reserves zeroed room for the stream directory. It then writes
 * each stream after the payloads it refers to: contexts and stacks before the thread and memory
 * lists, and the name and CodeView record before the module list. Only at the end does it copy the
 * directory entries into the reserved room, since their offsets and sizes are known only then. The
 * TestDump it returns keeps those offsets, so a test can overwrite a chosen field with Put.
 */
#include "minidump_builder.h"

#include "crash/minidump_format.h"

using namespace minidump;

namespace crashtest {
namespace {

// Every append goes to the end of bytes and returns the offset it started at, so the returned
// value can become an RVA at once, before any more bytes are added.
class Writer {
 public:
  template <typename T>
  std::size_t Append(const T& value) {
    // Copies the object's bytes exactly as they lie in memory, padding included, so a structure
    // lands with the layout its type gives it.
    return AppendBytes(&value, sizeof value);
  }
  std::size_t AppendBytes(const void* data, std::size_t size) {
    const std::size_t offset = bytes.size();
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
    return offset;
  }
  std::size_t AppendString(const std::string& ascii) {
    // The length prefix counts the UTF-16 bytes without the terminator. For "ab" it is 4, followed
    // by 'a',0,'b',0 and then 0,0; the returned offset points at the prefix, not at the text.
    const auto length = static_cast<std::uint32_t>(ascii.size() * sizeof(char16_t));
    const std::size_t offset = Append(length);
    // Each char becomes one char16_t code unit, with no decoding.
    for (const char c : ascii) Append(static_cast<char16_t>(c));
    Append(char16_t{0});
    return offset;
  }
  // A location for `size` bytes at `offset`.
  static MDLocationDescriptor At(std::size_t offset, std::size_t size) {
    // The size comes first because aggregate initialisation fills data_size before rva; both are
    // cut down to 32 bits.
    return {static_cast<std::uint32_t>(size), static_cast<MDRVA>(offset)};
  }

  std::vector<std::uint8_t> bytes;
};

// Only rip, rsp and rbp are set; every other register stays zero, even though the flags claim a
// full AMD64 context.
MDRawContextAMD64 Context(const TestThread& thread) {
  MDRawContextAMD64 context{};
  context.context_flags = kContextAmd64Full;
  context.rip = thread.rip;
  context.rsp = thread.rsp;
  context.rbp = thread.rbp;
  return context;
}

}  // namespace

TestProcess StandardProcess() {
  TestProcess process;
  // With the default base 0x400000 this is 0x402345, an address inside the module's 0x10000 bytes.
  const std::uint64_t returnAddress = process.moduleBase + 0x2345;
  // The crashed thread's stack is {0, returnAddress, 0}, so the return address lies 8 bytes above
  // its rsp. The second thread has two zero words and faults nowhere.
  process.threads = {
      {process.crashedThread, process.moduleBase + 0x1234, 0x7ffd0000, 0, {0, returnAddress, 0}},
      {4243, process.moduleBase + 0x1000, 0x7ffc0000, 0, {0, 0}},
  };
  return process;
}

TestDump BuildDump(const TestProcess& process) {
  // This must match the number of directory.push_back calls below: system info, thread list,
  // memory list, module list, exception, misc info and maps make seven. The final loop writes one
  // entry for each push into room reserved for kStreams entries.
  constexpr std::uint32_t kStreams = 7;
  TestDump dump;
  Writer out;
  MDRawHeader header{};
  header.signature = kSignature;
  header.version = kVersion;
  header.stream_count = kStreams;
  // The directory follows the header directly.
  header.stream_directory_rva = sizeof header;
  header.time_date_stamp = 1'700'000'000;
  out.Append(header);
  dump.directory = out.bytes.size();
  out.bytes.resize(out.bytes.size() + kStreams * sizeof(MDRawDirectory));  // filled at the end
  std::vector<MDRawDirectory> directory;

  MDRawSystemInfo system{};
  system.processor_architecture = kCpuArchitectureAmd64;
  system.platform_id = kOsLinux;
  dump.systemInfo = out.Append(system);
  directory.push_back({kSystemInfoStream, Writer::At(dump.systemInfo, sizeof system)});

  // Stacks and contexts first, so that the lists can point at them.
  std::vector<MDRawThread> threads;
  std::vector<MDMemoryDescriptor> stacks;
  for (const TestThread& thread : process.threads) {
    MDRawThread raw{};
    raw.thread_id = thread.id;
    // The first thread always gets its own context. When threadsShareRegisters is set, each later
    // thread reuses the first one's location, so several threads point at the same bytes.
    if (threads.empty() || !process.threadsShareRegisters) {
      raw.thread_context =
          Writer::At(out.Append(Context(thread)), sizeof(MDRawContextAMD64));
    } else {
      raw.thread_context = threads.front().thread_context;
    }
    if (threads.empty() || !process.threadsShareStack) {
      // The size is in bytes: three saved words give 24. The range starts at the thread's rsp.
      const std::size_t size = thread.stack.size() * sizeof(std::uint64_t);
      raw.stack = {thread.rsp, Writer::At(out.AppendBytes(thread.stack.data(), size), size)};
    } else {
      raw.stack = threads.front().stack;
    }
    // Only the first thread's context and stack offsets are kept for tests to damage.
    if (threads.empty()) {
      dump.threadContext = raw.thread_context.rva;
      dump.stack = raw.stack.memory.rva;
    }
    threads.push_back(raw);
    // The memory list reuses each thread's descriptor, so shared stacks show up there as duplicate
    // ranges.
    stacks.push_back(raw.stack);
  }
  // Each list stream is a uint32 count followed by its entries. Its size is measured as everything
  // written since the count.
  dump.threadList = out.Append(static_cast<std::uint32_t>(threads.size()));
  for (const MDRawThread& thread : threads) out.Append(thread);
  directory.push_back(
      {kThreadListStream, Writer::At(dump.threadList, out.bytes.size() - dump.threadList)});

  dump.memoryList = out.Append(static_cast<std::uint32_t>(stacks.size()));
  for (const MDMemoryDescriptor& stack : stacks) out.Append(stack);
  directory.push_back(
      {kMemoryListStream, Writer::At(dump.memoryList, out.bytes.size() - dump.memoryList)});

  dump.moduleName = out.AppendString(process.modulePath);
  // The CodeView record is the ELF signature followed by the raw build id bytes. Its size is
  // therefore the header size plus buildId.size(), which is 6 for the default id.
  dump.cvRecord = out.Append(kCvSignatureElf);
  out.AppendBytes(process.buildId.data(), process.buildId.size());
  MDRawModule module{};
  module.size_of_image = static_cast<std::uint32_t>(process.moduleSize);
  module.module_name_rva = static_cast<MDRVA>(dump.moduleName);
  module.cv_record = Writer::At(dump.cvRecord, kCvInfoElfHeaderSize + process.buildId.size());
  // The count is moduleCopies itself, and every copy shares one name and CodeView record.
  dump.moduleList = out.Append(process.moduleCopies);
  for (std::uint32_t i = 0; i < process.moduleCopies; ++i) {
    // Each copy starts where the one before ends: 0x400000, 0x410000, and so on with the defaults.
    module.base_of_image = process.moduleBase + i * process.moduleSize;
    out.Append(module);
  }
  directory.push_back(
      {kModuleListStream, Writer::At(dump.moduleList, out.bytes.size() - dump.moduleList)});

  // If no thread has crashedThread's id, crashed stays all zero with an empty stack.
  TestThread crashed;
  for (const TestThread& thread : process.threads) {
    if (thread.id == process.crashedThread) crashed = thread;
  }
  // The exception stream gets its own copy of the context, apart from the one in the thread list.
  dump.exceptionContext = out.Append(Context(crashed));
  MDRawExceptionStream exception{};
  exception.thread_id = process.crashedThread;
  // The signal number goes in the exception code and the signal's code in the flags.
  exception.exception_record.exception_code = process.signal;
  exception.exception_record.exception_flags = static_cast<std::uint32_t>(process.code);
  exception.exception_record.exception_address = process.faultAddress;
  exception.thread_context = Writer::At(dump.exceptionContext, sizeof(MDRawContextAMD64));
  dump.exception = out.Append(exception);
  directory.push_back({kExceptionStream, Writer::At(dump.exception, sizeof exception)});

  // This records the size, a flag marking the process id as valid, and process id 777.
  MDRawMiscInfo misc{sizeof(MDRawMiscInfo), kMiscInfoProcessId, 777, 0, 0, 0};
  directory.push_back({kMiscInfoStream, Writer::At(out.Append(misc), sizeof misc)});

  // Without maps the stream is still listed, empty, as a writer that could
  // not read them leaves it.
  directory.push_back(
      {kLinuxMaps,
       Writer::At(out.AppendBytes(process.maps.data(), process.maps.size()), process.maps.size())});

  dump.bytes = std::move(out.bytes);
  for (std::size_t i = 0; i < directory.size(); ++i) {
    // Entry i goes at directory + i * sizeof(MDRawDirectory), in the same order as the pushes.
    dump.Put(dump.directory + i * sizeof(MDRawDirectory), directory[i]);
  }
  return dump;
}

}  // namespace crashtest
