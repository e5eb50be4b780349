/*
 * Keeps the single-instance mutex behind one atomic pointer: acquiring stores it, and every
 * release path first swaps the pointer for null, so only the first releaser gets the object and
 * the others find nothing.
 */
#include "Common/single_instance.h"

#include <atomic>
#include <cerrno>

#include "platform/named_process_mutex.h"

namespace {

std::atomic<platform::NamedProcessMutex*> g_mutex{nullptr};

}  // namespace

std::wstring SingleInstanceMutexName(int downloaderId) {
  return L"QRB_Downloader_" + std::to_wstring(downloaderId);
}

bool AcquireSingleInstanceMutex(int downloaderId) {
  bool alreadyExists = false;
  auto mutex = platform::NamedProcessMutex::Create(SingleInstanceMutexName(downloaderId), &alreadyExists);
  // Only a mutex that already existed unowned refuses start-up; when creation fails, or ownership
  // is missing without that flag, start-up goes on without holding anything.
  if (!mutex || !mutex->owned()) return !alreadyExists;
  delete g_mutex.exchange(mutex.release());
  return true;
}

void ReleaseSingleInstanceMutex() {
  std::unique_ptr<platform::NamedProcessMutex> mutex(g_mutex.exchange(nullptr));
  if (mutex) mutex->Release();
}

bool ReleaseSingleInstanceMutexOnCrash(crash::MutexRelease& result) {
  platform::NamedProcessMutex* mutex = g_mutex.exchange(nullptr);
  if (!mutex) return false;
  // Cleared before each call so that each recorded error belongs to that call alone.
  errno = 0;
  result.released = mutex->Release();
  result.releaseError = result.released ? 0 : errno;
  errno = 0;
  result.closed = mutex->Close();
  result.closeError = result.closed ? 0 : errno;
  return true;
}
