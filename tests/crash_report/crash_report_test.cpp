// stubctl crash-report on hand-made dumps: what it prints of a sound one,
// and a clear error for each way a file can fail to be one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crash/minidump_format.h"
#include "crash_report_paths.h"
#include "fixtures/run_command.h"
#include "fixtures/temp_dir.h"
#include "fixtures/zip_bytes.h"
#include "minidump_builder.h"

namespace crashtest {
namespace {

using namespace minidump;
using test::CommandResult;

// Copies the builder's bytes into a std::string one byte to one char, so a dump can be written by
// dir_.Write or compared as text.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Builds the archive with test::MakeZip and returns it as a string; std::map hands the entries
// over sorted by name.
std::string ZipText(const std::map<std::string, std::string>& entries) {
  const std::vector<unsigned char> bytes = test::MakeZip(entries);
  return std::string(bytes.begin(), bytes.end());
}

// An empty part is always found, so callers must pass the text they expect.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test gets a fresh TempDir, so files written by one test never reach another.
class CrashReportTest : public ::testing::Test {
 protected:
  // Runs stubctl with "crash-report" and then exactly the given arguments; an empty list runs it
  // with no dump at all, which the usage test needs.
  CommandResult Report(const std::vector<std::string>& args) {
    std::vector<std::string> argv{StubctlProgram().string(), "crash-report"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunCommand(argv);
  }

  // Always writes under the name crash.dmp, the path that RefusesBrokenDumpsWithAClearError
  // expects at the start of each error.
  CommandResult ReportOf(const TestDump& dump) {
    return Report({dir_.Write("crash.dmp", Text(dump.bytes)).string()});
  }

  test::TempDir dir_;
};

// ---- A sound dump ------------------------------------------------------------

TEST_F(CrashReportTest, PrintsTheExceptionTheCrashedThreadFirstAndTheModules) {
  // The expected strings carry StandardProcess's values: process 777, crashed thread 4242 and
  // another thread 4243, and one module loaded at 0x400000.
  const CommandResult result = ReportOf(BuildDump(StandardProcess()));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string& out = result.out;
  EXPECT_TRUE(Contains(out,
                       "Exception: SIGSEGV (11), code 1 (SEGV_MAPERR), address "
                       "0x0000000000000010, thread 4242\n"))
      << out;
  EXPECT_TRUE(Contains(out, "Process: 777\n")) << out;
  EXPECT_TRUE(Contains(out, "Written: 2023-11-14 22:13:20 UTC\n")) << out;
  // The crashed thread's section must come before the other thread's, and both must come before
  // the module list.
  const std::size_t crashed = out.find("Thread 4242 (crashed):\n");
  const std::size_t other = out.find("Thread 4243:\n");
  const std::size_t modules = out.find("Modules:\n");
  ASSERT_NE(crashed, std::string::npos) << out;
  EXPECT_LT(crashed, other);
  EXPECT_LT(other, modules);
  // Frame #0 is the crashed thread's rip less the module base: 0x401234 - 0x400000 gives
  // crasher+0x1234.
  EXPECT_TRUE(Contains(out, "  #0  0x0000000000401234  crasher+0x1234\n")) << out;
  // A module line holds its base, its size, its build id in hex and its path.
  EXPECT_TRUE(Contains(out, "0x0000000000400000  0x00010000  deadbeef0102  /nonexistent/crasher\n"))
      << out;
}

TEST_F(CrashReportTest, WithoutUnwindTablesTheStackIsScannedForReturnAddresses) {
  const CommandResult result = ReportOf(BuildDump(StandardProcess()));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The word pointing into the module, and nothing for the zeros around it.
  const std::string crashedThread =
      result.out.substr(result.out.find("Thread 4242"), result.out.find("Thread 4243"));
  // The scanned word 0x402345 lies inside the module, giving 0x402345 - 0x400000 = crasher+0x2345,
  // marked (scan) because it came from the scan.
  EXPECT_TRUE(Contains(crashedThread, "  #1  0x0000000000402345  crasher+0x2345  (scan)\n"))
      << result.out;
  // No zero word may become a frame, so the walk stops after #1.
  EXPECT_FALSE(Contains(crashedThread, "#2")) << result.out;
}

// A signal sent by a process carries a negative sender's code and no fault address, which the
// report names instead of a fault kind.
TEST_F(CrashReportTest, NamesTheSendersCodeOfASignalSentByAProcess) {
  TestProcess process = StandardProcess();
  process.signal = 6;
  process.code = -6;
  process.faultAddress = 0;
  const CommandResult result = ReportOf(BuildDump(process));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Exception: SIGABRT (6), code -6 (SI_TKILL), address "))
      << result.out;
}

// Thread 99 is not among the dumped threads: the report still succeeds, says so, and prints 4242
// as an ordinary thread.
TEST_F(CrashReportTest, SaysSoWhenTheCrashedThreadIsNotListed) {
  TestProcess process = StandardProcess();
  process.crashedThread = 99;
  const CommandResult result = ReportOf(BuildDump(process));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Thread 99 (crashed): not in the thread list\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Thread 4242:\n")) << result.out;
}

// Module files are opened to read their build ids; one that would block a
// read must not stall the report.
TEST_F(CrashReportTest, AModuleNamingAFifoDoesNotStallTheReport) {
  TestProcess process = StandardProcess();
  process.modulePath = dir_.File("fifo");
  // Opening a FIFO for reading blocks until something writes to it, so a report that opened this
  // module path in the ordinary way would hang.
  ASSERT_EQ(::mkfifo(process.modulePath.c_str(), 0600), 0);
  const CommandResult result = ReportOf(BuildDump(process));
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The entry that ends in .dmp is the one read; the log beside it is skipped, and the report names
// both the archive and the entry.
TEST_F(CrashReportTest, ReadsTheDumpInADiagnosticZip) {
  const std::string dump = Text(BuildDump(StandardProcess()).bytes);
  const std::string zip =
      dir_.Write("package.zip",
                 ZipText({{"install_1.log", "log text"}, {"install_1.log.dmp", dump}}))
          .string();
  const CommandResult result = Report({zip});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(Contains(result.out, "Dump: " + zip + ": install_1.log.dmp\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Thread 4242 (crashed):")) << result.out;
}

// The second dump differs only in its crashed thread, so seeing 4242 marked crashed proves the
// first entry, a.dmp, was read; the warning goes to standard error and the exit code stays 0.
TEST_F(CrashReportTest, OfSeveralDumpsInAZipReadsTheFirstAndSaysSo) {
  TestProcess other = StandardProcess();
  other.crashedThread = 4243;
  const std::string zip =
      dir_.Write("package.zip", ZipText({{"a.dmp", Text(BuildDump(StandardProcess()).bytes)},
                                         {"b.dmp", Text(BuildDump(other).bytes)}}))
          .string();
  const CommandResult result = Report({zip});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "warning: " + zip + " holds 2 dumps; reading the first, a.dmp"))
      << result.err;
  EXPECT_TRUE(Contains(result.out, "Thread 4242 (crashed):")) << result.out;
}

// ---- Broken dumps --------------------------------------------------------------

struct BrokenDump {
  // Printed by SCOPED_TRACE, so a failure names its case.
  const char* name;
  // Edits a freshly built sound dump in place; each case changes as few bytes as it can.
  std::function<void(TestDump&)> breakIt;
  // Matched with Contains, so the path prefix and other text around it do not matter.
  const char* error;  // a part of the message
};

constexpr std::size_t kThreadListEntry = 1, kExceptionEntry = 4;  // BuildDump's directory order

// Each directory entry is a 4-byte stream type plus an 8-byte location, 12 bytes in all: the
// exception entry, index 4, starts 48 bytes past the directory, and 7 entries take the 84 bytes
// the errors name.
std::size_t EntryAt(const TestDump& dump, std::size_t index) {
  return dump.directory + index * sizeof(MDRawDirectory);
}

// Skips the list's count field to land on the first MDRawThread; the thread list's 100 bytes are
// that 4-byte count plus 2 threads of 48 bytes each.
std::size_t FirstThread(const TestDump& dump) { return dump.threadList + kListCountSize; }

// Likewise for the first MDRawModule; the module list's 112 bytes are the 4-byte count plus one
// module of 108 bytes.
std::size_t FirstModule(const TestDump& dump) { return dump.moduleList + kListCountSize; }

// An offset far past the end of any dump built here, shown as 0xfffffff0 in the errors that name
// it.
constexpr std::uint32_t kFar = 0xfffffff0;

// After the header the directory sits at offset 0x20, so cutting the file to its 32-byte header
// leaves all 84 bytes of the directory outside it.
const BrokenDump kBrokenDumps[] = {
    {"an empty file", [](TestDump& d) { d.bytes.clear(); }, "shorter than a minidump header"},
    {"an ELF file", [](TestDump& d) { d.Put<std::uint32_t>(0, 0x464c457f); },
     "not a minidump: no MDMP signature"},
    {"another version", [](TestDump& d) { d.Put<std::uint32_t>(4, 0x1234); },
     "unknown minidump version 0x1234"},
    {"cut after its header", [](TestDump& d) { d.bytes.resize(sizeof(MDRawHeader)); },
     "the stream directory (7 entries) (84 bytes at offset 0x20) lies outside the file of 32 "
     "bytes"},
    {"cut in half", [](TestDump& d) { d.bytes.resize(d.bytes.size() / 2); },
     "lies outside the file"},
    {"an absurd stream count",
     [](TestDump& d) { d.Put<std::uint32_t>(offsetof(MDRawHeader, stream_count), 0xffffffff); },
     "the stream directory (4294967295 entries)"},
    {"its directory beyond its end",
     [](TestDump& d) { d.Put<std::uint32_t>(offsetof(MDRawHeader, stream_directory_rva), kFar); },
     "the stream directory (7 entries) (84 bytes at offset 0xfffffff0) lies outside"},
    {"a stream beyond its end",
     [](TestDump& d) {
       // Put deduces its type from kFar, so it writes four bytes over the entry's rva.
       d.Put(EntryAt(d, kThreadListEntry) + offsetof(MDRawDirectory, location.rva), kFar);
     },
     "the thread list ("},
    {"a stream running past its end",
     [](TestDump& d) {
       // A location descriptor starts with its data_size, so this writes the size: 0x7fffffff, the
       // 2147483647 bytes in the message.
       d.Put<std::uint32_t>(EntryAt(d, kThreadListEntry) + offsetof(MDRawDirectory, location),
                            0x7fffffff);
     },
     "the thread list (2147483647 bytes at offset"},
    {"a list without room for its count",
     [](TestDump& d) {
       // Two bytes cannot hold the list's 4-byte count.
       d.Put<std::uint32_t>(EntryAt(d, kThreadListEntry) + offsetof(MDRawDirectory, location), 2);
     },
     "the thread list is too short for its count"},
    {"an absurd thread count", [](TestDump& d) { d.Put<std::uint32_t>(d.threadList, 0x10000000); },
     "the thread list says 268435456 entries, but its 100 bytes hold 2"},
    {"an absurd module count", [](TestDump& d) { d.Put<std::uint32_t>(d.moduleList, 0xffffffff); },
     "the module list says 4294967295 entries, but its 112 bytes hold 1"},
    {"an absurd memory range count",
     [](TestDump& d) { d.Put<std::uint32_t>(d.memoryList, 0xffffffff); },
     "the memory list says 4294967295 entries"},
    {"a thread's registers beyond its end",
     [](TestDump& d) { d.Put(FirstThread(d) + offsetof(MDRawThread, thread_context.rva), kFar); },
     "thread 4242's registers (1232 bytes at offset 0xfffffff0) lies outside"},
    {"a thread's registers cut short",
     [](TestDump& d) {
       // 100 bytes against the 1232 of a whole MDRawContextAMD64.
       d.Put<std::uint32_t>(FirstThread(d) + offsetof(MDRawThread, thread_context.data_size), 100);
     },
     "thread 4242's registers: 100 bytes, not 1232"},
    {"a thread's stack beyond its end",
     [](TestDump& d) { d.Put(FirstThread(d) + offsetof(MDRawThread, stack.memory.rva), kFar); },
     "thread 4242's stack (24 bytes at offset 0xfffffff0)"},
    {"a module's name beyond its end",
     [](TestDump& d) { d.Put(FirstModule(d) + offsetof(MDRawModule, module_name_rva), kFar); },
     "module 0's name"},
    {"a module's name longer than the file",
     [](TestDump& d) { d.Put<std::uint32_t>(d.moduleName, 0x7ffffffe); },
     "module 0's name (2147483646 bytes"},
    {"a module's build id beyond its end",
     [](TestDump& d) { d.Put(FirstModule(d) + offsetof(MDRawModule, cv_record.rva), kFar); },
     "module 0's build id"},
    {"the exception's registers beyond its end",
     [](TestDump& d) {
       // Points the exception stream's own register context outside the file while the threads'
       // contexts stay sound.
       d.Put(d.exception + offsetof(MDRawExceptionStream, thread_context.rva), kFar);
     },
     "the exception's registers"},
    {"a short exception stream",
     [](TestDump& d) {
       // Ten bytes against the 168 of an MDRawExceptionStream.
       d.Put<std::uint32_t>(EntryAt(d, kExceptionEntry) + offsetof(MDRawDirectory, location), 10);
     },
     "the exception stream: 10 bytes, not 168"},
    {"two thread lists",
     [](TestDump& d) { d.Put<std::uint32_t>(EntryAt(d, kExceptionEntry), kThreadListStream); },
     "the dump holds the thread list twice"},
    {"another processor",
     [](TestDump& d) {
       // Only the architecture field of the system info changes; the message gives the number read
       // and the one expected.
       d.Put<std::uint16_t>(d.systemInfo + offsetof(MDRawSystemInfo, processor_architecture), 12);
     },
     "processor architecture 12; only x86-64 (9) is read"},
    {"registers of another processor",
     [](TestDump& d) {
       // The registers keep their size, but their flags no longer mark them as x86-64 registers.
       d.Put<std::uint32_t>(d.threadContext + offsetof(MDRawContextAMD64, context_flags),
                            0x00010007);
     },
     "thread 4242's registers are not x86-64 registers (flags 0x10007)"},
    {"a memory range past the top of the address space",
     [](TestDump& d) { d.Put<std::uint64_t>(d.memoryList + kListCountSize, 0xfffffffffffffff0); },
     "memory range 0 ends beyond the top of the address space"},
};

// Every case starts from a new sound dump, so one case's damage never adds to another's; a refusal
// means exit code 1, nothing on standard output, and an error that begins with the file's path.
TEST_F(CrashReportTest, RefusesBrokenDumpsWithAClearError) {
  for (const BrokenDump& broken : kBrokenDumps) {
    SCOPED_TRACE(broken.name);
    TestDump dump = BuildDump(StandardProcess());
    broken.breakIt(dump);
    const CommandResult result = ReportOf(dump);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("stubctl crash-report: error: " + dir_.File("crash.dmp")))
        << result.err;
    EXPECT_TRUE(Contains(result.err, broken.error)) << result.err;
  }
}

// A report names the dump and lists its modules on standard output; a refusal
// is one error naming the file, and nothing on standard output. The corpus
// holds sound dumps, so a replay that reports none replayed nothing.
TEST_F(CrashReportTest, EveryInputOfTheFuzzCorpusIsReportedOrRefused) {
  int reported = 0;
  // Replays every file in the corpus folder, in whatever order the directory yields them.
  for (const auto& entry : std::filesystem::directory_iterator(FuzzCorpus())) {
    SCOPED_TRACE(entry.path().filename().string());
    const CommandResult result = Report({entry.path().string()});
    if (result.exitCode == 0) {
      ++reported;
      // A report must begin by naming the exact path it was given.
      EXPECT_TRUE(result.out.starts_with("Dump: " + entry.path().string() + "\n")) << result.out;
      EXPECT_TRUE(Contains(result.out, "\nModules:\n")) << result.out;
      EXPECT_EQ(result.err, "");
    } else {
      // Only exit code 1 counts as a refusal, with the dump's path at the start of the error.
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(result.err.starts_with("stubctl crash-report: error: " + entry.path().string()))
          << result.err;
    }
  }
  EXPECT_GT(reported, 0) << "nothing reported from " << FuzzCorpus();
}

// ---- Hostile input ---------------------------------------------------------------

// What stubctl itself takes of address space besides its input (its
// libraries, mostly: some 30 MiB); its input may make it take 16 times the
// input's size on top.
constexpr std::uint64_t kProgramSpace = 64u << 20;
// For a 1 MiB input the bound is 64 MiB + 16 MiB = 80 MiB of address space.
constexpr std::uint64_t kSpacePerInputByte = 16;

// The shell words that run "$0" "$@" within `space` bytes. AddressSanitizer
// reserves terabytes of address space for its shadow, so in its build the
// bound is its own limit on any one allocation.
std::string WithinSpace(std::uint64_t space) {
#if defined(__SANITIZE_ADDRESS__)
  // Keeps any options already set and adds the allocation cap in MiB (space >> 20); exec makes the
  // exit code stubctl's own, not the shell's.
  return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:max_allocation_size_mb=" +
         std::to_string(space >> 20) + "\" && exec \"$0\" \"$@\"";
#else
  // ulimit -v counts KiB, so 80 MiB becomes 81920; "$0" is the stubctl path, the first word after
  // the script.
  return "ulimit -v " + std::to_string(space >> 10) + " && exec \"$0\" \"$@\"";
#endif
}

// The ZIP's one entry claims to unpack to `size` bytes, in both its headers.
std::string ClaimingSize(std::string zip, std::uint32_t size) {
  // Offsets of the uncompressed-size field: 22 in a local file header, 24 in a central directory
  // header.
  const std::pair<std::string_view, std::size_t> headers[] = {{"PK\3\4", 22}, {"PK\1\2", 24}};
  for (const auto& [signature, field] : headers) {
    // With one entry, the first match of each signature is that entry's header.
    const std::size_t at = zip.find(signature);
    std::memcpy(zip.data() + at + field, &size, sizeof size);
  }
  return zip;
}

// Gives the hostile cases many threads at little cost: count copies of the first thread, each with
// a stack of stackWords zero words, built with the shared-stack flag set.
TestDump WithThreads(std::size_t count, std::size_t stackWords, bool shareRegisters) {
  TestProcess process = StandardProcess();
  // Drops every thread but the first before copying it.
  process.threads.resize(1);
  process.threads[0].stack.assign(stackWords, 0);
  process.threads.resize(count, process.threads[0]);
  process.threadsShareStack = true;
  process.threadsShareRegisters = shareRegisters;
  return BuildDump(process);
}

// Lengthens the module path by longerName 'x's and asks for count copies of the module.
TestDump WithModules(std::uint32_t count, std::size_t longerName) {
  TestProcess process = StandardProcess();
  process.modulePath.append(longerName, 'x');
  process.moduleCopies = count;
  // Each word of the crashed thread's stack is looked for among them.
  process.threads[0].stack.resize(1 << 14);
  return BuildDump(process);
}

// Threads on one stack of return addresses all over the code of
// crash-driver, whose debug information names them.
TestDump WithCodeOnTheirStack(std::size_t count) {
  TestProcess process = StandardProcess();
  // No file exists at this path; the one case that uses this input passes crash-driver itself with
  // --binary.
  process.modulePath = "/nonexistent/crash-driver";
  process.threads.resize(1);
  process.threads[0].rip = 0;  // no unwind tables there: the stack is scanned
  process.threads[0].stack.clear();
  // 256 addresses 0x60 apart, from base+0x3000 to base+0x3000+255*0x60 = base+0x8fa0.
  for (std::uint64_t i = 0; i < 256; ++i) {
    process.threads[0].stack.push_back(process.moduleBase + 0x3000 + i * 0x60);
  }
  // 200 copies of that thread, built with the shared-stack flag set.
  process.threads.resize(count, process.threads[0]);
  process.threadsShareStack = true;
  return BuildDump(process);
}

struct HostileInput {
  const char* name;
  // A function, so each case's input is built only when its turn comes.
  std::function<std::string()> bytes;
  // 0 when the input must be reported, 1 when it must be refused.
  int exitCode;
  const char* says;  // a part of the output (exit code 0) or of the error
  bool withBinary = false;  // crash-driver's names for the module
};

// 0xfffffffe claims nearly 4 GiB; 200u << 20 claims 209715200 bytes from an entry of 4 compressed
// bytes.
const HostileInput kHostileInputs[] = {
    {"a ZIP claiming a 4 GiB dump",
     [] { return ClaimingSize(ZipText({{"x.dmp", "MDMP"}}), 0xfffffffe); }, 1,
     "x.dmp is larger than a minidump can be"},
    {"a ZIP claiming more than its entry can unpack to",
     [] { return ClaimingSize(ZipText({{"x.dmp", "MDMP"}}), 200u << 20); }, 1,
     "x.dmp claims 209715200 bytes from 4 compressed bytes: it is damaged"},
    {"20,000 threads sharing one stack and their registers",
     [] { return Text(WithThreads(20'000, 1 << 10, true).bytes); }, 1,
     "the dump's lists refer to more than its"},
    {"20,000 threads on one stack",
     [] { return Text(WithThreads(20'000, 1 << 15, false).bytes); }, 0,
     "  (stack walk stopped: the dump's stacks need more reading than its size allows)\n"},
    {"100,000 modules sharing a long name",
     [] { return Text(WithModules(100'000, 4000).bytes); }, 1,
     "the dump's lists refer to more than its"},
    {"100,000 modules",
     [] { return Text(WithModules(100'000, 0).bytes); }, 0,
     "  #1  0x0000000000402345  crasher+0x2345  (scan)\n"},
    {"200 threads on one stack of code with names",
     [] { return Text(WithCodeOnTheirStack(200).bytes); }, 0, "crash_driver.cpp:", true},
    {"a thread count larger than the file",
     [] {
       // A sound dump whose thread count alone claims 4294967295 entries, checked here under the
       // bound on address space.
       TestDump dump = BuildDump(StandardProcess());
       dump.Put<std::uint32_t>(dump.threadList, 0xffffffff);
       return Text(dump.bytes);
     },
     1, "the thread list says 4294967295 entries"},
};

TEST_F(CrashReportTest, HostileInputIsReportedOrRefusedInBoundedMemory) {
  for (const HostileInput& hostile : kHostileInputs) {
    SCOPED_TRACE(hostile.name);
    const std::filesystem::path file = dir_.Write("hostile", hostile.bytes());
    // For a 10 KiB input the bound is 64 MiB plus 160 KiB.
    const std::uint64_t space =
        kProgramSpace + kSpacePerInputByte * std::filesystem::file_size(file);
    // An allocation beyond the space fails, and the program with it.
    std::vector<std::string> command{"/bin/sh", "-c", WithinSpace(space),
                                     StubctlProgram().string(), "crash-report", file.string()};
    // Only the case that needs crash-driver's names gets --binary.
    if (hostile.withBinary) {
      command.insert(command.end(), {"--binary", CrashDriverProgram().string()});
    }
    const CommandResult result = test::RunCommand(command);
    EXPECT_EQ(result.exitCode, hostile.exitCode) << result.err;
    // A report is looked for on standard output, a refusal on standard error; on failure at most
    // 2000 characters of the output are printed.
    EXPECT_TRUE(Contains(hostile.exitCode == 0 ? result.out : result.err, hostile.says))
        << result.err << result.out.substr(0, 2000);
  }
}

// ---- Other bad input -------------------------------------------------------------

TEST_F(CrashReportTest, RefusesWhatHoldsNoDumpToRead) {
  const std::string dump = Text(BuildDump(StandardProcess()).bytes);
  const std::string zip = ZipText({{"install.log", "log"}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string missing = dir_.File("missing.dmp");
  const std::string noDump = dir_.Write("nodump.zip", zip).string();
  // Cutting ten bytes off the end damages the archive's closing record.
  const std::string damaged = dir_.Write("damaged.zip", zip.substr(0, zip.size() - 10)).string();
  // The entry holds only the four signature bytes, so the dump fails inside a readable archive and
  // the error names both.
  const std::string brokenInside = dir_.Write("broken.zip", ZipText({{"x.dmp", "MDMP"}})).string();
  const std::string good = dir_.Write("good.dmp", dump).string();
  // A text file passed as --binary.
  const std::string text = dir_.Write("notes.txt", "not an ELF file").string();
  // The three --binary cases give a sound dump, so only the binary can cause the refusal.
  const Case cases[] = {
      {"a missing file", {missing}, "cannot read " + missing + ": No such file or directory"},
      {"a folder", {dir_.str()}, dir_.str() + " is not a regular file"},
      {"a ZIP without a dump", {noDump}, noDump + " holds no .dmp entry"},
      {"a damaged ZIP", {damaged}, damaged + " is a damaged ZIP"},
      {"a ZIP with a broken dump", {brokenInside}, brokenInside + ": x.dmp: not a minidump"},
      {"a missing binary", {good, "--binary", missing}, "cannot open " + missing},
      {"a binary that is no ELF file", {good, "--binary", text}, text + " is not an ELF file"},
      {"a folder as binary", {good, "--binary", dir_.str()}, dir_.str() + " is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = Report(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The whole message is matched after the fixed prefix, including the path that stubctl
    // reports.
    EXPECT_TRUE(Contains(result.err, "stubctl crash-report: error: " + c.error)) << result.err;
  }
}

TEST_F(CrashReportTest, ShowsItsUsageForAWrongCommandLine) {
  const std::string good =
      dir_.Write("good.dmp", Text(BuildDump(StandardProcess()).bytes)).string();
  // No dump, two dumps, --binary with no value or with an empty one, an option not known, and
  // --binary with no dump.
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {good, good},
                                                       {good, "--binary"},
                                                       {good, "--binary", ""},
                                                       {good, "--symbols", "x"},
                                                       {"--binary", "/bin/true"}};
  for (const auto& args : wrong) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CommandResult result = Report(args);
    EXPECT_EQ(result.exitCode, 1);
    // Each wrong line must exit with 1 and print the usage line on standard error.
    EXPECT_TRUE(Contains(result.err, "usage: stubctl crash-report DUMP|ZIP [--binary FILE]"))
        << result.err;
  }
}

}  // namespace
}  // namespace crashtest
