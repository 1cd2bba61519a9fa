// Language texts: every text the game shows is a numbered text of the current
// language's file, loaded whole into one fixed block. An identifier picks a block of 64
// texts and a place in it; a text is one string or a group of sub-strings.
#pragma once

#include <cstdint>

constexpr int kLanguageCount = 5;
constexpr uint32_t kSingleByteTextMagic = 0x33340001;
constexpr uint32_t kDoubleByteTextMagic = 0x33340022;
constexpr int kTextsPerBlock = 64;

// Frees the loaded file and loads language `language` (0 "english.txt" .. 4 "spanish.txt").
void ChangeLanguage(int language);
// The entry of text `id` in the loaded file, or none.
const uint8_t* FindText(int32_t id);
// Copies text `id` (sub-string `sub` of a group) into `destination` as a zero-terminated
// string of at most `size` bytes; the bytes written with the terminator, or 0 for the
// replacement texts of a missing or an empty text.
int CopyText(int32_t id, int sub, char* destination, int size);
int LoadText(int32_t id, char* destination, int size);
int LoadSubText(int32_t id, int sub, char* destination, int size);
// k for a group of k sub-strings, 1 for a single string, 0 when the text does not exist.
int TextSubCount(int32_t id);
// 1 while the loaded file has double-byte characters.
int TextIsDoubleByte();
// Uses `bytes` (not copied, kept alive by the caller) as the loaded file; for tests and
// the fuzz target.
void UseLanguageBytes(const uint8_t* bytes, uint32_t size);
