// The C runtime as the programs were built with it: low-level file calls and stdio
// opens on Windows paths, the classic rand() generator with RAND_MAX 32767, and the
// Microsoft string extensions.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Read-only is 0, so no bit test can find it: mask the low two bits and compare. These numbers are
// Microsoft's and differ from a POSIX system's own O_ flags, so the two sets must not be mixed.
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

int host_open(const char* path, int flags, int mode = 0);
int host_read(int fd, void* buffer, unsigned int count);
int host_write(int fd, const void* buffer, unsigned int count);
long host_lseek(int fd, long offset, int origin);
long host_filelength(int fd);
long host_tell(int fd);
int host_eof(int fd);
int host_close(int fd);
int host_access(const char* path, int mode);
int host_chdir(const char* path);
int host_mkdir(const char* path);
int host_unlink(const char* path);
int host_rename(const char* from, const char* to);
FILE* host_fopen(const char* path, const char* mode);
int host_rand();
void host_srand(unsigned int seed);

// The macros replace these names as whole tokens in all code below, members and std:: uses
// included; the standard headers come first so that their own declarations keep their names.
#define _open host_open
#define _read host_read
#define _write host_write
#define _lseek host_lseek
#define _filelength host_filelength
#define _tell host_tell
#define _eof host_eof
#define _close host_close
#define _access host_access
#define _chdir host_chdir
#define _mkdir host_mkdir
#define _unlink host_unlink
#define fopen host_fopen
#define rand host_rand
#define srand host_srand
#undef RAND_MAX
// The C library's larger limit has to go, or code that scales by rand() / RAND_MAX would get
// results near 0.
#define RAND_MAX 0x7fff

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
char* _strupr(char* s);
char* _strlwr(char* s);
unsigned char* _mbsrchr(const unsigned char* s, unsigned int c);
// The caller's buffer carries no size: radix 2 can need 33 bytes for a 32-bit value, 32 digits and
// the terminator.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(long value, char* buffer, int radix);
#define stricmp _stricmp
#define strnicmp _strnicmp
