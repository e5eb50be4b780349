// A small minidump of an imagined crashed process, written field by field
// with the format's own structures, and where its parts landed so that a
// test can break one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace crashtest {

struct TestThread {
  std::uint32_t id = 0;
  std::uint64_t rip = 0, rsp = 0, rbp = 0;
  std::vector<std::uint64_t> stack;  // saved from rsp up
};

struct TestProcess {
  std::uint32_t crashedThread = 4242;
  std::uint32_t signal = 11;  // SIGSEGV
  std::int32_t code = 1;      // SEGV_MAPERR
  std::uint64_t faultAddress = 0x10;
  std::vector<TestThread> threads;
  std::uint64_t moduleBase = 0x400000, moduleSize = 0x10000;
  std::string modulePath = "/nonexistent/crasher";
  std::vector<std::uint8_t> buildId{0xde, 0xad, 0xbe, 0xef, 0x01, 0x02};
  std::string maps;  // no maps stream when empty
  // Hostile shapes: the threads after the first listed with its registers
  // or its stack rather than their own, and the module listed this many
  // times, each at the end of the one before, all with its name and build id.
  bool threadsShareRegisters = false;
  bool threadsShareStack = false;
  std::uint32_t moduleCopies = 1;
};

// Two threads in one module whose file is gone: the crashed one faulting at
// moduleBase + 0x1234 with a return address into the module on its stack,
// and a second one.
TestProcess StandardProcess();

struct TestDump {
  std::vector<std::uint8_t> bytes;
  // Offsets into bytes.
  std::size_t directory = 0, systemInfo = 0, threadList = 0, moduleList = 0, memoryList = 0,
              exception = 0, moduleName = 0, cvRecord = 0, threadContext = 0, exceptionContext = 0,
              stack = 0;

  template <typename T>
  void Put(std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }
};

TestDump BuildDump(const TestProcess& process);

}  // namespace crashtest
