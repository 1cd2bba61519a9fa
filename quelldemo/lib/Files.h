// Whole-file saving and loading on library paths, the log file and the BMP writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// 1 on success, 0 on failure (recorded as the last error).
int SaveFile(const char* path, const void* data, uint32_t length);
// A pointer allocation holding the whole file, or none with length 0.
void* LoadFile(const char* path, uint32_t* length);
// The native name the path was opened by goes to `nativePath` when given.
FILE* OpenLibraryFile(const char* path, const char* mode, std::string* nativePath = nullptr);

// Appends to "LogFile.Txt" in the current directory and to the debugger output.
void AppendToLog(const char* text);
void LogNumber(uint32_t n);

struct ImageRecord {
  uint32_t width;
  uint32_t height;
  uint32_t depth;          // bits per pixel: 8, 16 (5-5-5) or 24 (red, green, blue)
  const uint8_t* pixels;   // rows of width x depth / 8 bytes, top row first
  const uint8_t* palette;  // 256 x red, green, blue; needed for depth 8
};

uint8_t ExpandRgb555(uint32_t v);  // a 5-bit channel to 8 bits
// 0 on success, 1 on failure.
int SaveBmp(const ImageRecord* image, const char* path);
