#pragma once
// The minidump ("MDMP") file format as Windows and the common crash tools
// write it, for x86-64 Linux processes: the structures the crash handler
// writes and the maker's reader reads. All little-endian, packed, with the
// sizes the format fixes (checked below). Offsets in the file ("RVA") are
// 32-bit, so a dump is smaller than 4 GiB.
//
// File layout: MDRawHeader at offset 0; at header.stream_directory_rva an
// array of header.stream_count MDRawDirectory entries; each names a stream
// by type and location. Strings are MDString (UTF-16LE, length in bytes
// without the terminating zero, which is written too).

#include <cstddef>
#include <cstdint>

namespace minidump {

#pragma pack(push, 1)

// 128-bit register contents, low half first.
struct MDUInt128 {
  std::uint64_t low;
  std::uint64_t high;
};

using MDRVA = std::uint32_t;

struct MDLocationDescriptor {
  std::uint32_t data_size;
  MDRVA rva;
};

struct MDMemoryDescriptor {
  std::uint64_t start_of_memory_range;
  MDLocationDescriptor memory;
};

// ---- Header and stream directory -------------------------------------------

inline constexpr std::uint32_t kSignature = 0x504d444d;  // "MDMP"
// Low 16 bits are the format version; the high ones are implementation
// specific and ignored by readers.
inline constexpr std::uint32_t kVersion = 0x0000a793;

struct MDRawHeader {
  std::uint32_t signature;
  std::uint32_t version;
  std::uint32_t stream_count;
  MDRVA stream_directory_rva;
  std::uint32_t checksum;         // 0: none
  std::uint32_t time_date_stamp;  // seconds since the epoch, UTC
  std::uint64_t flags;            // MINIDUMP_TYPE; 0 is "normal"
};

struct MDRawDirectory {
  std::uint32_t stream_type;
  MDLocationDescriptor location;
};

enum StreamType : std::uint32_t {
  kThreadListStream = 3,
  kModuleListStream = 4,
  kMemoryListStream = 5,
  kExceptionStream = 6,
  kSystemInfoStream = 7,
  kMiscInfoStream = 15,
  // Linux streams as Breakpad defines them: the raw text of the named file.
  kLinuxCpuInfo = 0x47670003,     // /proc/cpuinfo
  kLinuxProcStatus = 0x47670004,  // /proc/self/status
  kLinuxLsbRelease = 0x47670005,  // /etc/lsb-release or os-release
  kLinuxCmdLine = 0x47670006,     // /proc/self/cmdline
  kLinuxEnviron = 0x47670007,     // /proc/self/environ
  kLinuxAuxv = 0x47670008,        // /proc/self/auxv (binary)
  kLinuxMaps = 0x47670009,        // /proc/self/maps
  kLinuxDsoDebug = 0x4767000A,
};

struct MDString {
  std::uint32_t length;  // bytes, without the terminating zero
  char16_t buffer[1];    // UTF-16LE, zero-terminated; really `length / 2 + 1` units
};
inline constexpr std::size_t kMDStringHeaderSize = sizeof(std::uint32_t);

// ---- SystemInfo -------------------------------------------------------------

inline constexpr std::uint16_t kCpuArchitectureAmd64 = 9;
inline constexpr std::uint32_t kOsLinux = 0x8201;  // platform_id

struct MDRawSystemInfo {
  std::uint16_t processor_architecture;
  std::uint16_t processor_level;     // family
  std::uint16_t processor_revision;  // model << 8 | stepping
  std::uint8_t number_of_processors;
  std::uint8_t product_type;
  std::uint32_t major_version;  // kernel release, e.g. 6.1.0
  std::uint32_t minor_version;
  std::uint32_t build_number;
  std::uint32_t platform_id;
  MDRVA csd_version_rva;  // MDString: the full `uname` text
  std::uint16_t suite_mask;
  std::uint16_t reserved2;
  union {
    struct {
      std::uint32_t vendor_id[3];  // CPUID 0: ebx, edx, ecx
      std::uint32_t version_information;
      std::uint32_t feature_information;
      std::uint32_t amd_extended_cpu_features;
    } x86_cpu_info;
    struct {
      std::uint64_t processor_features[2];
    } other_cpu_info;
  } cpu;
};

// ---- CONTEXT_AMD64 ----------------------------------------------------------

inline constexpr std::uint32_t kContextAmd64 = 0x00100000;
inline constexpr std::uint32_t kContextAmd64Control = kContextAmd64 | 0x1;   // cs ss rip rsp eflags
inline constexpr std::uint32_t kContextAmd64Integer = kContextAmd64 | 0x2;   // rax..r15
inline constexpr std::uint32_t kContextAmd64Segments = kContextAmd64 | 0x4;  // ds es fs gs
inline constexpr std::uint32_t kContextAmd64FloatingPoint = kContextAmd64 | 0x8;
inline constexpr std::uint32_t kContextAmd64DebugRegisters = kContextAmd64 | 0x10;
inline constexpr std::uint32_t kContextAmd64Full =
    kContextAmd64Control | kContextAmd64Integer | kContextAmd64FloatingPoint;

// The FXSAVE image, as the kernel's ucontext keeps it too.
struct MDXmmSaveArea32AMD64 {
  std::uint16_t control_word;
  std::uint16_t status_word;
  std::uint8_t tag_word;
  std::uint8_t reserved1;
  std::uint16_t error_opcode;
  std::uint32_t error_offset;
  std::uint16_t error_selector;
  std::uint16_t reserved2;
  std::uint32_t data_offset;
  std::uint16_t data_selector;
  std::uint16_t reserved3;
  std::uint32_t mx_csr;
  std::uint32_t mx_csr_mask;
  MDUInt128 float_registers[8];
  MDUInt128 xmm_registers[16];
  std::uint8_t reserved4[96];
};

struct MDRawContextAMD64 {
  std::uint64_t p1_home;
  std::uint64_t p2_home;
  std::uint64_t p3_home;
  std::uint64_t p4_home;
  std::uint64_t p5_home;
  std::uint64_t p6_home;
  std::uint32_t context_flags;
  std::uint32_t mx_csr;
  std::uint16_t cs;
  std::uint16_t ds;
  std::uint16_t es;
  std::uint16_t fs;
  std::uint16_t gs;
  std::uint16_t ss;
  std::uint32_t eflags;
  std::uint64_t dr0;
  std::uint64_t dr1;
  std::uint64_t dr2;
  std::uint64_t dr3;
  std::uint64_t dr6;
  std::uint64_t dr7;
  std::uint64_t rax;
  std::uint64_t rcx;
  std::uint64_t rdx;
  std::uint64_t rbx;
  std::uint64_t rsp;
  std::uint64_t rbp;
  std::uint64_t rsi;
  std::uint64_t rdi;
  std::uint64_t r8;
  std::uint64_t r9;
  std::uint64_t r10;
  std::uint64_t r11;
  std::uint64_t r12;
  std::uint64_t r13;
  std::uint64_t r14;
  std::uint64_t r15;
  std::uint64_t rip;
  MDXmmSaveArea32AMD64 flt_save;
  MDUInt128 vector_register[26];
  std::uint64_t vector_control;
  std::uint64_t debug_control;
  std::uint64_t last_branch_to_rip;
  std::uint64_t last_branch_from_rip;
  std::uint64_t last_exception_to_rip;
  std::uint64_t last_exception_from_rip;
};

// ---- Exception --------------------------------------------------------------

inline constexpr std::size_t kExceptionMaximumParameters = 15;

// On Linux (as Breakpad writes it): exception_code is the signal number,
// exception_flags the siginfo's si_code, exception_address its si_addr.
struct MDException {
  std::uint32_t exception_code;
  std::uint32_t exception_flags;
  std::uint64_t exception_record;  // a nested record's address; 0
  std::uint64_t exception_address;
  std::uint32_t number_parameters;
  std::uint32_t unused_alignment;
  std::uint64_t exception_information[kExceptionMaximumParameters];
};

struct MDRawExceptionStream {
  std::uint32_t thread_id;
  std::uint32_t unused_alignment;
  MDException exception_record;
  MDLocationDescriptor thread_context;  // MDRawContextAMD64 at the fault
};

// ---- ThreadList, MemoryList -------------------------------------------------

struct MDRawThread {
  std::uint32_t thread_id;
  std::uint32_t suspend_count;
  std::uint32_t priority_class;
  std::uint32_t priority;
  std::uint64_t teb;  // the thread's fs base on x86-64 Linux
  MDMemoryDescriptor stack;
  MDLocationDescriptor thread_context;  // MDRawContextAMD64
};

// A 32-bit count followed at once (no padding) by the entries.
struct MDRawThreadList {
  std::uint32_t number_of_threads;
  MDRawThread threads[1];
};
struct MDRawMemoryList {
  std::uint32_t number_of_memory_ranges;
  MDMemoryDescriptor memory_ranges[1];
};
inline constexpr std::size_t kListCountSize = sizeof(std::uint32_t);

// ---- ModuleList -------------------------------------------------------------

struct MDVSFixedFileInfo {
  std::uint32_t signature;
  std::uint32_t struct_version;
  std::uint32_t file_version_hi;
  std::uint32_t file_version_lo;
  std::uint32_t product_version_hi;
  std::uint32_t product_version_lo;
  std::uint32_t file_flags_mask;
  std::uint32_t file_flags;
  std::uint32_t file_os;
  std::uint32_t file_type;
  std::uint32_t file_subtype;
  std::uint32_t file_date_hi;
  std::uint32_t file_date_lo;
};

struct MDRawModule {
  std::uint64_t base_of_image;
  std::uint32_t size_of_image;
  std::uint32_t checksum;
  std::uint32_t time_date_stamp;
  MDRVA module_name_rva;  // MDString: the mapped file's path
  MDVSFixedFileInfo version_info;
  MDLocationDescriptor cv_record;  // MDCVInfoELF
  MDLocationDescriptor misc_record;
  std::uint64_t reserved0;
  std::uint64_t reserved1;
};

struct MDRawModuleList {
  std::uint32_t number_of_modules;
  MDRawModule modules[1];
};

// The CodeView record of an ELF module: the signature, then the module's
// GNU build id bytes as its note holds them (usually 20).
inline constexpr std::uint32_t kCvSignatureElf = 0x4270454c;  // "BpEL"
struct MDCVInfoELF {
  std::uint32_t cv_signature;
  std::uint8_t build_id[1];  // really cv_record.data_size - 4 bytes
};
inline constexpr std::size_t kCvInfoElfHeaderSize = sizeof(std::uint32_t);

// ---- MiscInfo ---------------------------------------------------------------

inline constexpr std::uint32_t kMiscInfoProcessId = 0x1;
inline constexpr std::uint32_t kMiscInfoProcessTimes = 0x2;

struct MDRawMiscInfo {
  std::uint32_t size_of_info;  // sizeof(MDRawMiscInfo)
  std::uint32_t flags1;        // kMiscInfo* bits saying which fields are valid
  std::uint32_t process_id;
  std::uint32_t process_create_time;  // seconds since the epoch
  std::uint32_t process_user_time;    // seconds
  std::uint32_t process_kernel_time;  // seconds
};

#pragma pack(pop)

static_assert(sizeof(MDUInt128) == 16);
static_assert(sizeof(MDLocationDescriptor) == 8);
static_assert(sizeof(MDMemoryDescriptor) == 16);
static_assert(sizeof(MDRawHeader) == 32);
static_assert(sizeof(MDRawDirectory) == 12);
static_assert(sizeof(MDRawSystemInfo) == 56);
static_assert(sizeof(MDXmmSaveArea32AMD64) == 512);
static_assert(sizeof(MDRawContextAMD64) == 1232);
static_assert(offsetof(MDRawContextAMD64, context_flags) == 48);
static_assert(offsetof(MDRawContextAMD64, rax) == 120);
static_assert(offsetof(MDRawContextAMD64, rip) == 248);
static_assert(offsetof(MDRawContextAMD64, flt_save) == 256);
static_assert(offsetof(MDRawContextAMD64, vector_register) == 768);
static_assert(sizeof(MDException) == 152);
static_assert(sizeof(MDRawExceptionStream) == 168);
static_assert(sizeof(MDRawThread) == 48);
static_assert(offsetof(MDRawThreadList, threads) == kListCountSize);
static_assert(offsetof(MDRawMemoryList, memory_ranges) == kListCountSize);
static_assert(sizeof(MDVSFixedFileInfo) == 52);
static_assert(sizeof(MDRawModule) == 108);
static_assert(offsetof(MDRawModuleList, modules) == kListCountSize);
static_assert(offsetof(MDCVInfoELF, build_id) == kCvInfoElfHeaderSize);
static_assert(offsetof(MDString, buffer) == kMDStringHeaderSize);
static_assert(sizeof(MDRawMiscInfo) == 24);

}  // namespace minidump
