#pragma once
// The Direct3D software device drawing into a target surface of a 640x480x16
// display: what the device's tests share.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/d3d.h"
#include "host/screen.h"
#include "host/testing.h"

class Direct3DDeviceTest : public ::testing::Test {
 protected:
  // DirectDraw full screen for `window`, Direct3D, a w x h target with its RGB device
  // and one viewport added to it; the viewport's extent and the execute buffer are the
  // test's own.
  void OpenDevice(const std::string& folder, HWND window, int w, int h) {
    host::test::Start(host::test::TempDir(folder));
    host::test::ResetDisplay();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d)), DD_OK);
    target = Surface(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    ASSERT_EQ(target->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&device)), DD_OK);
    ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
    ASSERT_EQ(device->AddViewport(viewport), DD_OK);
  }
  void TearDown() override {
    for (auto* t : keep) t->Release();
    keep.clear();
    for (IUnknown* u : std::initializer_list<IUnknown*>{buffer, viewport, device, target, d3d})
      if (u) u->Release();
    if (dd) dd->Release();
  }

  LPDIRECTDRAWSURFACE Surface(int w, int h, DWORD caps, const DDPIXELFORMAT* format = nullptr) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    if (format) d.ddpfPixelFormat = *format;
    LPDIRECTDRAWSURFACE s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  LPDIRECTDRAW dd = nullptr;
  LPDIRECT3D d3d = nullptr;
  LPDIRECTDRAWSURFACE target = nullptr;
  LPDIRECT3DDEVICE device = nullptr;
  LPDIRECT3DVIEWPORT viewport = nullptr;
  LPDIRECT3DEXECUTEBUFFER buffer = nullptr;
  std::vector<LPDIRECT3DTEXTURE> keep;  // textures that live as long as the test
};
