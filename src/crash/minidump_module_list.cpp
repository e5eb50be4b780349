// The ModuleList stream: every ELF image mapped into the process, with its
// path and build id. Compromised context: see minidump_writer.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "crash/elf_build_id.h"
#include "crash/line_reader.h"
#include "crash/memory_mapping.h"
#include "crash/minidump_writer.h"
#include "crash/process_memory.h"

namespace crash {

using namespace minidump;

namespace {

struct MappedImage {
  std::uint64_t base = 0;
  std::uint64_t end = 0;
  std::string_view path;
};

// Calls `visit` for each image in /proc/self/maps: a mapping of a file's
// offset 0 that holds an ELF header, together with the mappings of the same
// file right after it (the loader maps an image's segments side by side).
template <typename Visit>
void ForEachImage(const ProcessMemory& memory, WriterScratch& scratch, Visit visit) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  LineReader lines(fd, scratch.lines, sizeof scratch.lines);
  std::string_view line;
  MemoryMapping mapping;
  MappedImage image;
  while (lines.Next(line)) {
    if (!MemoryMapping::Parse(line, mapping)) continue;
    if (image.end != 0 && mapping.start == image.end && mapping.path == image.path) {
      image.end = mapping.end;
      continue;
    }
    if (image.end != 0) visit(image);
    image = {};
    // Device mappings are never read: reading them goes through a driver.
    const bool device = mapping.path.substr(0, 5) == "/dev/";
    if (mapping.offset != 0 || device || !(mapping.IsFile() || mapping.path == "[vdso]") ||
        mapping.path.size() >= sizeof scratch.modulePath || !IsElfImage(memory, mapping.start)) {
      continue;
    }
    // The line is gone with the next one read: the path is kept apart.
    std::memcpy(scratch.modulePath, mapping.path.data(), mapping.path.size());
    image = {mapping.start, mapping.end, std::string_view(scratch.modulePath, mapping.path.size())};
  }
  if (image.end != 0) visit(image);
  ::close(fd);
}

}  // namespace

void MinidumpWriter::WriteModuleListStream() {
  std::size_t count = 0;
  ForEachImage(memory_, scratch_, [&count](const MappedImage&) { ++count; });
  const std::size_t size = kListCountSize + count * sizeof(MDRawModule);
  const MDRVA list = file_.Reserve(size);
  std::size_t written = 0;
  ForEachImage(memory_, scratch_, [&](const MappedImage& image) {
    if (written == count) return;
    MDRawModule module{};
    module.base_of_image = image.base;
    const std::uint64_t span = image.end - image.base;
    module.size_of_image = static_cast<std::uint32_t>(span > UINT32_MAX ? UINT32_MAX : span);
    // The name the crash tools give the kernel's virtual shared object.
    module.module_name_rva = file_.AppendString(image.path == "[vdso]" ? "linux-gate.so" : image.path);
    struct {
      std::uint32_t signature = kCvSignatureElf;
      std::uint8_t buildId[kMaxBuildIdSize];
    } codeView;
    const std::size_t idSize = ReadElfBuildId(memory_, image.base, codeView.buildId);
    if (idSize > 0) module.cv_record = file_.Append(&codeView, kCvInfoElfHeaderSize + idSize);
    file_.WriteAt(list + kListCountSize + written * sizeof(MDRawModule), module);
    ++written;
  });
  file_.WriteAt(list, static_cast<std::uint32_t>(written));
  AddStream(kModuleListStream, {static_cast<std::uint32_t>(kListCountSize + written * sizeof(MDRawModule)), list});
}

}  // namespace crash
