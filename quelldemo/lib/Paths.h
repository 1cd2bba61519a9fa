// Library paths: names separated by ':', starting with a numbered prefix, a drive
// number (".D2:" is C:) or a volume label (":LABEL:"), and their native forms.
// Every returned text is a pointer allocation the caller frees with FreePointer.
#pragma once

#include <cstdint>

constexpr uint32_t kPrefixCount = 35;
constexpr uint32_t kPrefixStartDirectory = 8;
constexpr uint32_t kPrefixProgramDirectory = 9;
constexpr uint32_t kPrefixSystemRoot = 32;       // '*'
constexpr uint32_t kPrefixWindowsDirectory = 33;  // '@'
constexpr uint32_t kPrefixSystemDirectory = 34;   // '$'

char* ResolvePrefixes(const char* path);
// The native path, relative to the directory the walk through the path's folders
// reached; that directory stays the current one.
char* ToNativePath(const char* path);
char* ToLibraryPath(const char* native);

int SetPrefix(uint32_t n, const char* path);  // 0 or -1
char* GetPrefix(uint32_t n);
void StripPrefixName(uint32_t n);
void InitPrefixes();

char* VolumeNameOfDrive(int drive);  // ":LABEL:" or none
int DriveOfVolumeName(const char* name);  // 2-25 or -1
int ChangeDirectory(const char* native);  // 0 or -1
