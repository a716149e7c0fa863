/* Stand-ins for the libraries a GTK 2 editor brings: built as
 * libgtk-x11-2.0.so.0 (a name only: nothing of GTK is in it) and as a
 * middle library that needs it, so a plug-in needs GTK 2 through another
 * library, as real ones do. */
#define EXPORT __attribute__((visibility("default")))

#ifdef TRIALS_MIDDLE
int trials_gtk2_marker(void);
EXPORT int trials_middle_marker(void)
{
    return trials_gtk2_marker();
}
#else
EXPORT int trials_gtk2_marker(void)
{
    return 1;
}
#endif
