/*
 * Keeps kernel objects in one locked map keyed by id, which handles wrap. Adding stores a shared
 * pointer and a lookup returns another, so an object still in use outlives CloseHandle. Removal
 * frees the id for a later handle.
 */
#include "kernel/Handles.h"

#include <mutex>
#include <unordered_map>

#include "host/winbase.h"

namespace host {
namespace {
std::mutex g_lock;
std::unordered_map<uint32_t, std::shared_ptr<KernelObject>> g_objects;
uint32_t g_next = 0x100;
}  // namespace

HANDLE AddObject(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_lock);
  uint32_t id;
  // Ids go up by 4 and start over at 0x100, so after a wrap one may still be in use and is passed
  // over.
  do {
    id = g_next;
    g_next += 4;
    if (g_next >= 0x7FFFFFF0u) g_next = 0x100;
  } while (g_objects.count(id));
  g_objects[id] = std::move(object);
  return MakeHandle(id);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_objects.find(HandleId(h));
  return it == g_objects.end() ? nullptr : it->second;
}

bool RemoveObject(HANDLE h) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the lock
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_objects.find(HandleId(h));
  if (it == g_objects.end()) return false;
  doomed = std::move(it->second);
  g_objects.erase(it);
  return true;
}

}  // namespace host

BOOL CloseHandle(HANDLE h) {
  if (h == GetCurrentProcess() || h == GetCurrentThread()) return TRUE;
  if (!host::RemoveObject(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
