// Linked into the executables of sanitised builds only. Shared libraries are
// never unloaded, so the leak checker still knows which library allocated
// what when it runs at exit: Mesa's driver is unloaded when the last OpenGL
// display is closed, and its allocations would otherwise be reported as
// leaks from "<unknown module>" that no suppression (cmake/lsan.supp) can
// name.

extern "C" int dlclose(void*) { return 0; }
