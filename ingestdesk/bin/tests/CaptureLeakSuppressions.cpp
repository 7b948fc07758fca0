// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// until exit on purpose; they are not leaks of ours. Weak, so that another
// list the test program carries takes precedence.
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
