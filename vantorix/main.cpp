// The program's entry is WinMain; the host's main() calls it.
