// The program's entry is WinMain (DxPrep.cpp); the host's main() calls it.
