/* A shared object without the "main" export: the host refuses it. */
__attribute__((visibility("default"))) int NotTheEntry(void) { return 1; }
