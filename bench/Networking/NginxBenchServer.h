#pragma once

// The local HTTPS server of the networking benches: nginx with TLS and keep-alive on a free
// loopback port, with a throwaway CA made at start-up and the files "1k" and "1m" to GET; the
// platform set up to trust that CA, with a host and a log that stay quiet. One bench program
// includes it once (its definitions are the program's own).

#include "BenchMain.h"

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/DateTime/Time.h"
#include "Platform/IO/SystemLogger.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nginxbench {

namespace fs = std::filesystem;

struct Server
{
    fs::path dir;
    int port = 0;
    pid_t pid = 0;
    std::string ca;
    std::uintmax_t logOffset = 0;
};

inline Server g_server;

inline bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline int FreePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline bool MakeCertificates(const fs::path& d)
{
    const std::string ssl = TARVUNE_OPENSSL;
    const std::string at = "cd '" + d.string() + "' && ";
    std::ofstream(d / "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                    "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    return Run(at + ssl + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                          "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Tarvune Bench CA' "
                          "-addext basicConstraints=critical,CA:TRUE "
                          "-addext keyUsage=critical,keyCertSign,cRLSign") &&
           Run(at + ssl + " req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                          "-keyout srv.key -out srv.csr -subj /CN=127.0.0.1") &&
           Run(at + ssl + " x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                          "-out srv.pem -days 2 -extfile ext.cnf");
}

inline bool StartServer()
{
    char pattern[] = "/tmp/tarvune-bench-nginx-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    Server& s = g_server;
    s.dir = pattern;
    fs::create_directories(s.dir / "www");
    fs::create_directories(s.dir / "tmp");
    if (!MakeCertificates(s.dir))
        return false;
    s.ca = (s.dir / "ca.pem").string();
    std::string kib(1024, 'k'), mib(1 << 20, 'm');
    std::ofstream(s.dir / "www/1k", std::ios::binary) << kib;
    std::ofstream(s.dir / "www/1m", std::ios::binary) << mib;
    // Workers may run as another user: everything but the keys is readable.
    fs::permissions(s.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    s.port = FreePort();
    const std::string d = s.dir.string();
    std::ofstream(s.dir / "nginx.conf")
        << "daemon off;\nworker_processes 2;\nerror_log " << d << "/error.log;\npid " << d << "/nginx.pid;\n"
        << "events { worker_connections 512; }\n"
        << "http {\n"
        << "  log_format reused '$connection $ssl_session_reused';\n"
        << "  access_log " << d << "/access.log reused;\n"
        << "  client_body_temp_path " << d << "/tmp/body;\n  proxy_temp_path " << d << "/tmp/proxy;\n"
        << "  fastcgi_temp_path " << d << "/tmp/fcgi;\n  uwsgi_temp_path " << d << "/tmp/uwsgi;\n"
        << "  scgi_temp_path " << d << "/tmp/scgi;\n"
        << "  keepalive_requests 100000;\n  keepalive_timeout 60s;\n  sendfile on;\n"
        << "  ssl_session_cache shared:TVSSL:1m;\n  ssl_session_tickets on;\n"
        << "  server {\n    listen 127.0.0.1:" << s.port << " ssl;\n"
        << "    ssl_certificate " << d << "/srv.pem;\n    ssl_certificate_key " << d << "/srv.key;\n"
        << "    root " << d << "/www;\n  }\n}\n";
    const std::string conf = d + "/nginx.conf";
    const char* argv[] = {TARVUNE_NGINX, "-c", conf.c_str(), "-p", d.c_str(), nullptr};
    if (posix_spawn(&s.pid, TARVUNE_NGINX, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        s.pid = 0;
        return false;
    }
    // Ready once a GET answers (bounded).
    const std::string probe = std::string(TARVUNE_CURL) + " -sf --cacert " + s.ca + " -o /dev/null https://127.0.0.1:" +
                              std::to_string(s.port) + "/1k";
    for (int i = 0; i < 100; ++i) {
        if (Run(probe))
            return true;
        ::usleep(50000);
    }
    return false;
}

inline void StopServer()
{
    if (g_server.pid > 0) {
        ::kill(g_server.pid, SIGTERM);
        int status = 0;
        ::waitpid(g_server.pid, &status, 0);
        g_server.pid = 0;
    }
    std::error_code ec;
    if (!g_server.dir.empty())
        fs::remove_all(g_server.dir, ec);
}

// Full handshakes since the last call: connections whose first request had no reused session.
inline int NewHandshakes()
{
    std::ifstream log(g_server.dir / "access.log");
    log.seekg(std::streamoff(g_server.logOffset));
    std::map<long, bool> first;
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream in(line);
        long connection = 0;
        std::string reused;
        in >> connection >> reused;
        first.emplace(connection, reused == "r");
    }
    log.clear();
    g_server.logOffset = std::uintmax_t(fs::file_size(g_server.dir / "access.log"));
    int full = 0;
    for (const auto& c : first)
        full += c.second ? 0 : 1;
    return full;
}

inline std::string Url(const char* file)
{
    return "https://127.0.0.1:" + std::to_string(g_server.port) + "/" + file;
}

// Counts the bytes of one request and the completions of the whole batch.
struct Batch
{
    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    int failed = 0;
    std::atomic<long long> bytes{0};
};

class CountingObserver : public zp::HttpEngineObserver
{
public:
    explicit CountingObserver(Batch* batch) : m_batch(batch) {}
    void HttpHeaderReceived(zp::HttpEngineHeader*) override {}
    zp::int32 HttpDataReceived(const zp::uint8*, zp::uint32 length) override
    {
        m_batch->bytes += length;
        return 0;
    }
    void HttpRequestCompleted(zp::int32 code, const char*) override
    {
        std::lock_guard<std::mutex> lock(m_batch->mutex);
        m_batch->failed += code != 0;
        ++m_batch->done;
        m_batch->cv.notify_all();
    }
private:
    Batch* m_batch;
};

// The engines trust the bench CA through the resources root ("Data/Res/cacerts/bundle.pem").
class BenchHost : public zp::ExternalFunctions
{
public:
    zp::Time GetPositionTime(bool) override { return zp::Time(); }
    bool MayRetryAllocation() override { return false; }
    zp::TLanguageCode GetLanguage() override { return zp::TLanguageCode("eng", 0); }
    zp::StringA GetResourceRequestHeader() override { return zp::StringA(); }
    bool StartTimer(zp::uint32, zp::MultiTimer*) override { return false; }
    void StopTimer(zp::MultiTimer*) override {}
    bool CanProvideTimer() override { return false; }
};

inline BenchHost g_host;

// Each transfer logs a few lines; they are dropped here so that they cost no console output.
class QuietLog : public zp::LogInterface
{
public:
    void Print(zp::int32, const char*, zp::uint32) override {}
    zp::int32 GetLevel(zp::int32, const char*, zp::int32) override { return zp::Log::Fatal; }
    bool UseConsole() override { return false; }
};

// Starts nginx and points the platform at its CA, with the quiet log and host above; false
// (server stopped) when nginx does not start.
inline bool SetUpServer(const char* bench)
{
    if (!StartServer()) {
        std::fprintf(stderr, "%s: nginx did not start\n", bench);
        StopServer();
        return false;
    }
    fs::create_directories(g_server.dir / "root/Data/Res/cacerts");
    fs::copy_file(g_server.ca, g_server.dir / "root/Data/Res/cacerts/bundle.pem");
    zp::StringW root(((g_server.dir / "root").string() + "/").c_str());
    zp::System::SetPaths(root.GetPtr(), true, nullptr, false);
    zp::Platform::SetExternalFunctions(&g_host);
    zp::Platform::GetInstance()->GetSystemLogger()->SetHook(new QuietLog);
    return true;
}

} // namespace nginxbench
