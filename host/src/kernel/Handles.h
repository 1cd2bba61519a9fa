// The kernel's handle table: each handle is a 32-bit id naming one object.
#pragma once

#include <cstdint>
#include <memory>

#include "host/handles.h"
#include "host/wintypes.h"

namespace host {

struct KernelObject {
  virtual ~KernelObject() = default;
};

HANDLE AddObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupObject(HANDLE h);
bool RemoveObject(HANDLE h);

template <typename T>
std::shared_ptr<T> Lookup(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupObject(h));
}

}  // namespace host
