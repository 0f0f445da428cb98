// LeakSanitizer skips thread-local storage in the image test programs: Qt loads and unloads its
// image plugins to ask them about a format, those of qt5-image-formats-plugins pull in libjpeg,
// which has thread-local storage, and the unloaded module's stale dynamic-TLS entry crashes
// LeakSanitizer's scan at exit. Leaks are still checked; LSAN_OPTIONS can override this.

extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

// Without the TLS roots, glib's per-thread blocks (reached from Qt's start-up) look leaked; they
// are glib's, named by library as in tests/lsan.supp, and also hold when the test runs outside
// ctest (test discovery lists the tests without its environment).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n";
}
