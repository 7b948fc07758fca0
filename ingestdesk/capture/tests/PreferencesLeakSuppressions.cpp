// Qt's offscreen platform plug-in and fontconfig keep a few small objects
// for the life of the process; the dialog tests' leak check ignores those
// libraries only.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
