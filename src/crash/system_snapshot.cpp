/*
 * Takes, once and in normal context, what the SystemInfo and MiscInfo streams need: the processor
 * count, the CPU's vendor and signature from cpuid, the kernel's version numbers and description
 * from uname, the start time and the clock tick rate. SystemSnapshot afterwards only hands out
 * these stored values, so the crash handler never calls sysconf, uname or time for them.
 */
#include "crash/system_snapshot.h"

#include <cpuid.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace crash {

namespace {

// "6.1.0-18-amd64" → 6, 1, 0.
void KernelVersion(const char* release, std::uint32_t (&parts)[3]) {
  char* next = const_cast<char*>(release);
  for (std::uint32_t& part : parts) {
    // strtoul leaves `next` on the first non-digit; a part not followed by a dot ends the parse,
    // and the parts after it keep the caller's values.
    part = static_cast<std::uint32_t>(std::strtoul(next, &next, 10));
    if (*next != '.') break;
    ++next;
  }
}

void CpuIdentity(minidump::MDRawSystemInfo& info) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return;
  // Leaf 0 gives the vendor string's twelve bytes in EBX, EDX, ECX order.
  info.cpu.x86_cpu_info.vendor_id[0] = ebx;
  info.cpu.x86_cpu_info.vendor_id[1] = edx;
  info.cpu.x86_cpu_info.vendor_id[2] = ecx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  info.cpu.x86_cpu_info.version_information = eax;
  info.cpu.x86_cpu_info.feature_information = edx;
  // Family and model as Windows reports them: the extended fields added in.
  unsigned family = (eax >> 8) & 0xF;
  unsigned model = (eax >> 4) & 0xF;
  // Example: eax 0x000906EA gives family 6 and model 0xE; family 6 adds the extended model 9 << 4,
  // so model 0x9E, and with stepping 0xA the revision is 0x9E0A.
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  if (family >= 6) model += ((eax >> 16) & 0xF) << 4;
  info.processor_level = static_cast<std::uint16_t>(family);
  info.processor_revision = static_cast<std::uint16_t>(model << 8 | (eax & 0xF));
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) {
    info.cpu.x86_cpu_info.amd_extended_cpu_features = edx;
  }
}

}  // namespace

void SystemSnapshot::Capture() {
  systemInfo_ = {};
  systemInfo_.processor_architecture = minidump::kCpuArchitectureAmd64;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  // The field is one byte, so the count is clamped to 255, and a failed sysconf (-1) counts as one
  // processor.
  systemInfo_.number_of_processors =
      static_cast<std::uint8_t>(processors > 255 ? 255 : processors > 0 ? processors : 1);
  systemInfo_.platform_id = minidump::kOsLinux;
  CpuIdentity(systemInfo_);
  utsname names{};
  if (::uname(&names) == 0) {
    std::uint32_t version[3] = {};
    KernelVersion(names.release, version);
    systemInfo_.major_version = version[0];
    systemInfo_.minor_version = version[1];
    systemInfo_.build_number = version[2];
    std::snprintf(kernel_, sizeof kernel_, "%s %s %s %s", names.sysname, names.release,
                  names.version, names.machine);
  }
  // The handler is installed first thing, so this is the process's start.
  startTime_ = static_cast<std::uint32_t>(std::time(nullptr));
  // A non-positive answer keeps the default of 100, so the writer's division by this rate never
  // divides by zero.
  if (const long ticks = ::sysconf(_SC_CLK_TCK); ticks > 0) ticksPerSecond_ = ticks;
}

}  // namespace crash
