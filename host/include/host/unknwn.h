// The COM base interface that the DirectX interfaces derive from.
#pragma once

#include "host/wintypes.h"

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, LPVOID* out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;
