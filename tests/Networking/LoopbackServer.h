#pragma once

// The loopback HTTPS peer of the networking tests (loopback/server.py), one per test process:
// started on first use as a child process, stopped by its process id when the process ends (its
// standard input closes too, which ends it should this process die first).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

extern char** environ;

namespace zptest {

struct LoopbackInfo
{
    bool ok = false;
    int tls = 0;     // TLS with the test CA
    int unknown = 0; // TLS with a CA nobody trusts
    int plain = 0;   // plain HTTP
    int mtls = 0;    // TLS that requires a client certificate of the test CA
    std::string clientCert, clientKey;
    std::string ca;  // PEM of the test CA
    std::string dir;

    std::string Url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(tls) + path;
    }
    std::string Prefix() const { return "https://127.0.0.1:" + std::to_string(tls); }
};

class LoopbackServer
{
public:
    LoopbackServer()
    {
        int out[2], in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* argv[] = {TARVUNE_PYTHON, TARVUNE_LOOPBACK_SERVER, nullptr};
        int rc = posix_spawn(&m_pid, TARVUNE_PYTHON, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        if (rc != 0) {
            m_pid = 0;
            ::close(out[0]);
            return;
        }
        FILE* f = ::fdopen(out[0], "r");
        char line[4096] = {};
        bool read = f && std::fgets(line, sizeof(line), f);
        if (f)
            std::fclose(f);
        if (!read)
            return;
        std::string text(line);
        m_info.tls = Number(text, "\"tls\": ");
        m_info.unknown = Number(text, "\"unknown\": ");
        m_info.plain = Number(text, "\"plain\": ");
        m_info.mtls = Number(text, "\"mtls\": ");
        m_info.clientCert = Text(text, "\"client_cert\": \"");
        m_info.clientKey = Text(text, "\"client_key\": \"");
        m_info.ca = Text(text, "\"ca\": \"");
        m_info.dir = Text(text, "\"dir\": \"");
        m_info.ok = m_info.tls && m_info.unknown && m_info.plain && !m_info.ca.empty();
    }
    ~LoopbackServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_stdin >= 0)
            ::close(m_stdin);
    }
    const LoopbackInfo& Info() const { return m_info; }

private:
    static int Number(const std::string& text, const char* key)
    {
        size_t at = text.find(key);
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(key));
    }
    static std::string Text(const std::string& text, const char* key)
    {
        size_t at = text.find(key);
        if (at == std::string::npos)
            return std::string();
        at += std::strlen(key);
        return text.substr(at, text.find('"', at) - at);
    }

    pid_t m_pid = 0;
    int m_stdin = -1;
    LoopbackInfo m_info;
};

inline const LoopbackInfo& Loopback()
{
    static LoopbackServer server;
    return server.Info();
}

// A loopback port nobody listens on (bound, then closed).
inline int ClosedPort()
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

} // namespace zptest
