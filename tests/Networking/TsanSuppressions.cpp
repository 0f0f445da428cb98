// ThreadSanitizer suppressions of the networking suites, compiled into each of their programs (a
// sanitizer reads them at start-up; other builds ignore the function). OpenSSL is not built with
// the sanitizer: the atomic reference counts and internal locks that order the use and release of
// its shared objects (the trust store's certificates, TLS sessions of the shared session cache)
// are partly invisible to it, so they show up as races inside the library. Only frames of
// OpenSSL's own libraries are named.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libcrypto.so.3\n"
           "race:libssl.so.3\n";
}
