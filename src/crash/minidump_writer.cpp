// The minidump writer runs in the compromised context of a crash signal's
// handler, and so does everything it calls:
//  - no allocation (malloc's locks may be held by the frozen threads, its
//    heap may be what broke), no stdio, no locks, no C++ exceptions;
//  - only async-signal-safe system calls (open, read, pread, pwrite, close,
//    getdents64, tgkill, futex, clock_gettime, times);
//  - memory of unknown state is read through ProcessMemory, never touched;
//  - buffers come from WriterScratch, mapped before any crash; the stack
//    is the handler's alternate signal stack, so frames stay small.
// The file layout has one writer, DumpFile: header and stream directory at
// the front, reserved first and written last, then the streams in order.
#include "crash/minidump_writer.h"

#include <fcntl.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "crash/system_snapshot.h"

namespace crash {

using namespace minidump;

bool MinidumpWriter::Write(int signal, const siginfo_t& info, const ucontext_t& context) {
  const std::size_t threads = freezer_.Freeze(signal, &context);
  const MDRVA header = file_.Reserve(sizeof(MDRawHeader));
  const MDRVA directory = file_.Reserve(kMaxStreams * sizeof(MDRawDirectory));
  WriteThreadAndMemoryLists(threads);
  WriteExceptionStream(signal, info, context);
  WriteModuleListStream();
  WriteSystemInfoStream();
  WriteMiscInfoStream();
  WriteFileStream(kLinuxCpuInfo, "/proc/cpuinfo", true);
  WriteFileStream(kLinuxProcStatus, "/proc/self/status");
  WriteFileStream(kLinuxLsbRelease, "/etc/os-release");
  WriteFileStream(kLinuxAuxv, "/proc/self/auxv");
  WriteFileStream(kLinuxMaps, "/proc/self/maps");
  file_.WriteAt(directory, directory_, streams_ * sizeof(MDRawDirectory));
  const MDRawHeader top{kSignature, kVersion, static_cast<std::uint32_t>(streams_), directory, 0,
                        static_cast<std::uint32_t>(std::time(nullptr)), 0};
  file_.WriteAt(header, top);
  if (!file_.ok()) errno = file_.error();
  return file_.ok();
}

void MinidumpWriter::AddStream(std::uint32_t type, MDLocationDescriptor location) {
  if (streams_ < kMaxStreams) directory_[streams_++] = {type, location};
}

void MinidumpWriter::WriteExceptionStream(int signal, const siginfo_t& info,
                                          const ucontext_t& context) {
  MDRawExceptionStream stream{};
  stream.thread_id = static_cast<std::uint32_t>(freezer_.thread(0).tid);
  stream.exception_record.exception_code = static_cast<std::uint32_t>(signal);
  stream.exception_record.exception_flags = static_cast<std::uint32_t>(info.si_code);
  // A signal sent by a process (abort, kill) has no faulting address: the
  // instruction it interrupted stands in.
  stream.exception_record.exception_address =
      info.si_code > 0 ? reinterpret_cast<std::uint64_t>(info.si_addr)
                       : static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
  stream.thread_context = crashContext_;
  AddStream(kExceptionStream, file_.Append(stream));
}

void MinidumpWriter::WriteSystemInfoStream() {
  MDRawSystemInfo info = system_.systemInfo();
  info.csd_version_rva = file_.AppendString(system_.kernelDescription());
  AddStream(kSystemInfoStream, file_.Append(info));
}

void MinidumpWriter::WriteMiscInfoStream() {
  MDRawMiscInfo misc{};
  misc.size_of_info = sizeof misc;
  misc.flags1 = kMiscInfoProcessId | kMiscInfoProcessTimes;
  misc.process_id = static_cast<std::uint32_t>(::getpid());
  misc.process_create_time = system_.startTime();
  tms used{};
  ::times(&used);
  misc.process_user_time = static_cast<std::uint32_t>(used.tms_utime / system_.clockTicksPerSecond());
  misc.process_kernel_time = static_cast<std::uint32_t>(used.tms_stime / system_.clockTicksPerSecond());
  AddStream(kMiscInfoStream, file_.Append(misc));
}

// The file's bytes as they are; with `firstBlockOnly` up to its first empty
// line (/proc/cpuinfo repeats one block per processor, and a big machine's
// would swell every dump).
void MinidumpWriter::WriteFileStream(std::uint32_t type, const char* path, bool firstBlockOnly) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  MDLocationDescriptor location{};
  for (;;) {
    ssize_t got = ::read(fd, scratch_.io, sizeof scratch_.io);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (firstBlockOnly) {
      const std::string_view text(scratch_.io, static_cast<std::size_t>(got));
      if (const std::size_t blank = text.find("\n\n"); blank != std::string_view::npos) {
        got = static_cast<ssize_t>(blank + 1);
      }
      file_.Extend(location, scratch_.io, static_cast<std::size_t>(got));
      break;
    }
    file_.Extend(location, scratch_.io, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (location.data_size > 0) AddStream(type, location);
}

}  // namespace crash
