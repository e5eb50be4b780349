#include "ui/ui_tasks.h"

#include <glib.h>

namespace ui {
namespace {

using Task = std::function<void()>;

// GLib hands a task over under locks of its own that ThreadSanitizer cannot
// see; told here, what the poster did before posting is seen to come first.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void HandedOver(void* task) { __tsan_release(task); }
Task& TakenOver(gpointer task) {
  __tsan_acquire(task);
  return *static_cast<Task*>(task);
}
#else
void HandedOver(void*) {}
Task& TakenOver(gpointer task) { return *static_cast<Task*>(task); }
#endif

void DeleteTask(gpointer data) { delete &TakenOver(data); }

gboolean RunOnce(gpointer data) {
  TakenOver(data)();
  return G_SOURCE_REMOVE;
}

gboolean RunRepeating(gpointer data) {
  TakenOver(data)();
  return G_SOURCE_CONTINUE;
}

gpointer Posted(Task task) {
  auto* posted = new Task(std::move(task));
  HandedOver(posted);
  return posted;
}

}  // namespace

void PostUiTask(std::function<void()> task) {
  // Default priority rather than idle: like posted window messages, tasks
  // come before repaints.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunOnce, Posted(std::move(task)), DeleteTask);
}

unsigned AddUiTimer(unsigned interval_ms, std::function<void()> tick) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, interval_ms, RunRepeating,
                            Posted(std::move(tick)), DeleteTask);
}

void RemoveUiTimer(unsigned id) { g_source_remove(id); }

}  // namespace ui
