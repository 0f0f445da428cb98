#include "CurlHttpEngine.h"

#include "Platform/IO/Stream.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <chrono>
#include <cstring>

namespace zp {

namespace {

std::atomic<int32> g_defaultConnectTimeout{20};
std::atomic<int32> g_defaultTransferTimeout{5};

constexpr int64 kTicksPerSecond = 10000000;
// Response header bytes kept for one transfer (every redirect block included); more aborts it.
constexpr uint32 kMaxHeaderText = 1u << 20;
// Trace text kept for one transfer's diagnostic report.
constexpr uint32 kMaxTraceText = 64u << 10;

// The URL as logs may show it: scheme, host and path, never the query or fragment.
StringA UrlForLog(const StringA& url)
{
    int32 cut = url.FindInSet("?#");
    return cut >= 0 ? url.Left(static_cast<uint32>(cut)) : url;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

int32 MapCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return -31;
    case CURLE_COULDNT_RESOLVE_HOST:
        return -30;
    case CURLE_COULDNT_CONNECT:
        return -24;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return -6;
    case CURLE_OUT_OF_MEMORY:
        return -14;
    case CURLE_OPERATION_TIMEDOUT:
        return -29;
    case CURLE_SSL_CONNECT_ERROR:
        return -42;
    case CURLE_BAD_DOWNLOAD_RESUME:
        return -32;
    case CURLE_ABORTED_BY_CALLBACK:
        return -3;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
        return -27;
    case CURLE_SEND_ERROR:
        return -26;
    case CURLE_AGAIN:
        return -23;
    default:
        return -1;
    }
}

const char* TraceTypeName(curl_infotype type)
{
    switch (type) {
    case CURLINFO_TEXT:
        return "CURLINFO_TEXT";
    case CURLINFO_HEADER_IN:
        return "CURLINFO_HEADER_IN";
    case CURLINFO_HEADER_OUT:
        return "CURLINFO_HEADER_OUT";
    case CURLINFO_DATA_IN:
        return "CURLINFO_DATA_IN";
    case CURLINFO_DATA_OUT:
        return "CURLINFO_DATA_OUT";
    case CURLINFO_SSL_DATA_IN:
        return "CURLINFO_SSL_DATA_IN";
    case CURLINFO_SSL_DATA_OUT:
        return "CURLINFO_SSL_DATA_OUT";
    default:
        return "CURLINFO_UNKNOWN";
    }
}

} // namespace

// --- HttpEnginePrivate ---

HttpEnginePrivate::HttpEnginePrivate()
    : Thread(false), m_connectTimeout(g_defaultConnectTimeout.load()),
      m_transferTimeout(g_defaultTransferTimeout.load())
{
}

HttpEnginePrivate::~HttpEnginePrivate()
{
    {
        ScopedLock lock(m_idle.GetSync());
        if (m_observer) {
            m_reason.store(-3);
            m_cancelled.store(1);
            while (m_observer)
                m_idle.WaitOnce();
        }
        m_stopping = true;
    }
    m_wakeup.Release();
    StopAndWait();
    if (m_easy)
        curl_easy_cleanup(m_easy);
}

int64 HttpEnginePrivate::Now()
{
    auto ns = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count() / 100);
}

int32 HttpEnginePrivate::Execute()
{
    for (;;) {
        m_wakeup.Wait(false);
        HttpEngineObserver* observer;
        {
            ScopedLock lock(m_idle.GetSync());
            observer = m_stopping ? nullptr : m_observer;
        }
        if (!observer)
            break;
        Perform(observer);
    }
    return 0;
}

void HttpEnginePrivate::NewSession()
{
    if (m_easy)
        curl_easy_cleanup(m_easy);
    m_easy = curl_easy_init();
    shared_ptr<CurlShareData> share;
    if (ExternalFunctions* host = Platform::GetExternalFunctions()) {
        share = host->GetCurlShareData();
        if (share && share == m_share) {
            // The same share again: it is stale for every engine; the host makes a fresh one.
            share->Invalidate();
            share.reset();
            share = host->GetCurlShareData();
        }
    }
    m_share = share;
    ZP_LOG(Log::Info, "<Platform><CurlHttp> Curl init new session done");
}

int32 HttpEnginePrivate::Prepare(HttpEngineObserver* observer, StringA& url, curl_slist** headers,
                                 curl_mime** mime)
{
    if (m_newSession.exchange(false) || !m_easy || (m_share && !m_share->IsValid()))
        NewSession();
    if (!m_easy)
        return -14;
    if (!m_trustStore)
        m_trustStore = CurlCTXData::Get();

    CURL* h = m_easy;
    auto set = [h](CURLoption option, auto value) { return curl_easy_setopt(h, option, value) == CURLE_OK; };
    if (!set(CURLOPT_NOSIGNAL, 1L))
        return -21;
    ExternalFunctions* host = Platform::GetExternalFunctions();
    if (host) {
        StringA proxy;
        int32 port = 0;
        int32 kind = host->GetProxy(proxy, port);
        if (kind != 0) {
            long type = kind == 2 ? CURLPROXY_HTTP : kind == 3 ? CURLPROXY_HTTPS : CURLPROXY_SOCKS5;
            // An https request goes through an HTTP proxy as a CONNECT tunnel; TLS to the server
            // is verified as without a proxy.
            if (!set(CURLOPT_PROXY, proxy.GetPtr()) || !set(CURLOPT_PROXYTYPE, type) ||
                !set(CURLOPT_PROXYPORT, long(port)) || !set(CURLOPT_HTTPPROXYTUNNEL, 1L))
                return -21;
        }
    }
    if (url.GetLength() && url.GetPtr()[0] == '<') {
        // "<cert,key>url": only for URLs the application configured itself.
        if (!m_clientCertAllowed.load())
            return -15;
        int32 close = url.FindChar('>');
        int32 comma = url.FindChar(',');
        if (close < 0 || comma < 0 || comma > close)
            return -15;
        StringA cert = url.Mid(1, comma - 1);
        StringA key = url.Mid(static_cast<uint32>(comma + 1), close - comma - 1);
        if (!set(CURLOPT_SSLCERT, cert.GetPtr()) || !set(CURLOPT_SSLKEY, key.GetPtr()))
            return -21;
        set(CURLOPT_SSLKEYTYPE, "PEM");
        set(CURLOPT_SSLCERTTYPE, "PEM");
        url = url.Mid(static_cast<uint32>(close + 1));
    } else if (host && host->UsePlainHttp() && !StartsWithNoCase(url.GetPtr(), "https://")) {
        // The host's plain-HTTP answer never downgrades an https URL.
        url = ReplaceSchemeWithHttp(url.GetPtr());
    }
    // Verification is always on; nothing turns it off.
    if (!set(CURLOPT_SSL_VERIFYPEER, 1L) || !set(CURLOPT_SSL_VERIFYHOST, 2L))
        return -21;
    if (m_trustStore && m_trustStore->GetStore()) {
        if (!set(CURLOPT_SSL_CTX_FUNCTION, &CurlCTXData::SslContextCallback) ||
            !set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(m_trustStore->GetStore())))
            return -21;
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (!set(CURLOPT_HEADERFUNCTION, &HttpEnginePrivate::HeaderCallback) ||
        !set(CURLOPT_HEADERDATA, static_cast<void*>(this)) ||
        !set(CURLOPT_WRITEFUNCTION, &HttpEnginePrivate::WriteCallback) ||
        !set(CURLOPT_READFUNCTION, &HttpEnginePrivate::ReadCallback) ||
        !set(CURLOPT_NOPROGRESS, 0L) ||
        !set(CURLOPT_XFERINFOFUNCTION, &HttpEnginePrivate::ProgressCallback) ||
        !set(CURLOPT_XFERINFODATA, static_cast<void*>(this)) ||
        !set(CURLOPT_WRITEDATA, static_cast<void*>(this)) ||
        !set(CURLOPT_READDATA, static_cast<void*>(this)))
        return -21;
    StringA text;
    if (!set(CURLOPT_ACCEPT_ENCODING, observer->GetAcceptEncoding(text).GetPtr()) ||
        !set(CURLOPT_HTTP_CONTENT_DECODING, 1L) || !set(CURLOPT_HTTP_TRANSFER_DECODING, 1L))
        return -21;
    if (m_share && m_share->GetHandle() &&
        !set(CURLOPT_SHARE, static_cast<CURLSH*>(m_share->GetHandle())))
        return -21;
    if (!set(CURLOPT_DNS_CACHE_TIMEOUT, 1200L))
        return -21;
    m_errorText[0] = 0;
    if (!set(CURLOPT_ERRORBUFFER, m_errorText) || !set(CURLOPT_URL, url.GetPtr()))
        return -21;
    // Requests speak http or https; redirects are followed to https only.
    if (!set(CURLOPT_PROTOCOLS_STR, "http,https") || !set(CURLOPT_REDIR_PROTOCOLS_STR, "https"))
        return -21;
    int32 connect = m_connectTimeout.load();
    if (connect <= 0)
        connect = g_defaultConnectTimeout.load();
    if (connect > 0 && !set(CURLOPT_CONNECTTIMEOUT, long(connect)))
        return -21;

    int64 bodySize = m_body ? m_body->GetSize() : 0;
    if (m_body && bodySize != 0) {
        m_body->SeekStart();
        const void* memory = nullptr;
        if (m_body->GetType() == StreamMemory)
            memory = static_cast<BinMem*>(m_body.get())->GetData();
        if (!set(CURLOPT_POST, 1L) || !set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodySize)) ||
            !set(CURLOPT_POSTFIELDS, memory))
            return -21;
        *headers = curl_slist_append(*headers, observer->GetContentTypeHeader(text).GetPtr());
        *headers = curl_slist_append(*headers, "Expect:");
    } else if (m_parts && !m_parts->empty()) {
        if (!set(CURLOPT_POST, 1L))
            return -21;
        *mime = curl_mime_init(h);
        for (const HttpMultipartPart& part : *m_parts) {
            curl_mimepart* p = curl_mime_addpart(*mime);
            if (!p)
                return -14;
            if (part.m_name.GetLength())
                curl_mime_name(p, part.m_name.GetPtr());
            if (part.m_contentType.GetLength())
                curl_mime_type(p, part.m_contentType.GetPtr());
            if (!part.m_headers.empty()) {
                curl_slist* list = nullptr;
                for (const StringA& line : part.m_headers)
                    list = curl_slist_append(list, line.GetPtr());
                curl_mime_headers(p, list, 1);
            }
            if (part.m_data)
                curl_mime_data(p, reinterpret_cast<const char*>(part.m_data->GetData()),
                               size_t(part.m_data->GetSize()));
        }
        set(CURLOPT_MIMEPOST, *mime);
    }
    if (const char* method = observer->GetHttpMethod()) {
        ZP_LOG(Log::Debug, "<%s><%s> Setting HTTP method to custom value: %s", "Platform",
               "zp::HttpEnginePrivate::Execute", method);
        set(CURLOPT_CUSTOMREQUEST, method);
    }
    if (const char* name = observer->GetNetworkInterface())
        set(CURLOPT_INTERFACE, name);
    uint32 count = observer->GetRequestHeaderCount();
    for (uint32 i = 0; i < count; ++i) {
        StringA line;
        observer->GetRequestHeader(line, i);
        if (line.GetLength())
            *headers = curl_slist_append(*headers, line.GetPtr());
    }
    if (observer->GetSessionHeader(text).GetLength())
        *headers = curl_slist_append(*headers, text.GetPtr());
    if (observer->GetAdditionalHeader(text).GetLength())
        *headers = curl_slist_append(*headers, text.GetPtr());
    text.Format("Referer: %s", Platform::GetRevision());
    *headers = curl_slist_append(*headers, text.GetPtr());
    set(CURLOPT_HTTPHEADER, *headers);
    if (m_resumeOffset != 0) {
        text.Format("%llu-", static_cast<unsigned long long>(m_resumeOffset));
        if (!set(CURLOPT_RANGE, text.GetPtr()))
            return -21;
    }
    return 0;
}

void HttpEnginePrivate::DeliverHeader(HttpEngineObserver* observer)
{
    HttpEngineHeader header;
    header.SetData(m_headerText, false, true);
    m_headerText.Set("");
    observer->DispatchHeader(header);
}

void HttpEnginePrivate::Perform(HttpEngineObserver* observer)
{
    m_current = observer;
    m_errorText[0] = 0;
    m_headerText.Set("");
    m_headerOverflow = false;
    m_traceText.Set("");
    StringA url(m_url);
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    int32 result = Prepare(observer, url, &headers, &mime);
    CURLcode code = CURLE_OK;
    long status = 0;
    int64 bytesSent = 0;
    int64 bytesReceived = 0;
    double totalTime = 0;
    curl_off_t downSpeed = 0;
    const bool performed = result == 0;
    if (performed) {
        StringA shown = UrlForLog(url);
        ZP_LOG(Log::Info, "<Platform><CurlHttp>[%p] Url:%s", static_cast<void*>(this), shown.GetPtr());
        m_tlsBytesIn = 0;
        m_tlsBytesOut = 0;
        m_wantsTrace = observer->WantsTransferTrace();
        int32 connect = m_connectTimeout.load();
        int32 transfer = m_transferTimeout.load();
        m_lastActivity = connect != 0 && transfer != 0 ? Now() + int64(connect + transfer) * kTicksPerSecond : 0;
        curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, static_cast<void*>(this));
        curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &HttpEnginePrivate::TraceCallback);
        code = curl_easy_perform(m_easy);
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 0)
            observer->HttpStatusReceived(static_cast<int32>(status));
        curl_off_t down = 0, up = 0, upSpeed = 0;
        long headerSize = 0;
        char* primary = nullptr;
        char* local = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_TOTAL_TIME, &totalTime);
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(m_easy, CURLINFO_SPEED_DOWNLOAD_T, &downSpeed);
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(m_easy, CURLINFO_SPEED_UPLOAD_T, &upSpeed);
        curl_easy_getinfo(m_easy, CURLINFO_HEADER_SIZE, &headerSize);
        curl_easy_getinfo(m_easy, CURLINFO_PRIMARY_IP, &primary);
        curl_easy_getinfo(m_easy, CURLINFO_LOCAL_IP, &local);
        StringA primaryIp(primary && *primary ? primary : "null");
        StringA localIp(local && *local ? local : "null");
        primaryIp.Truncate(36);
        localIp.Truncate(36);
        bytesReceived = int64(down) + headerSize;
        bytesSent = int64(up);
        // Connections and caches stay with the handle and the share.
        curl_easy_reset(m_easy);

        if (m_cancelled.load())
            result = -3;
        else
            result = MapCurlCode(code);
        if (code != CURLE_OK) {
            ZP_LOG(Log::Error, "<Platform><CurlHttp>Curl error: %s (%s)", curl_easy_strerror(code),
                   m_errorText);
            if (code == CURLE_COULDNT_RESOLVE_HOST)
                m_newSession.store(true);
        }
        int32 reason = m_reason.load();
        if (reason != 0)
            result = reason;
        ZP_LOG(Log::Info,
               "<Platform><CurlHttp>[%p][%d/%d][%s] IP=%s(%s) Status=%ld, Time=%.2fsec "
               "Down=%lld( + ssl %u ) Up=%lld( + ssl %u ) Down speed=%.2fkB/s Up speed=%.2fkB/s",
               static_cast<void*>(this), int32(code), result, shown.GetPtr(), primaryIp.GetPtr(),
               localIp.GetPtr(), status, totalTime, static_cast<long long>(bytesReceived),
               uint32(m_tlsBytesIn), static_cast<long long>(up), uint32(m_tlsBytesOut),
               double(downSpeed) / 1024.0, double(upSpeed) / 1024.0);
        ExternalFunctions* host = Platform::GetExternalFunctions();
        if (code != CURLE_OK && m_traceText.GetLength() && host) {
            int32 kind = host->GetConnectionType();
            m_traceText.AppendFormat("[CURL_NETWORK]: %s\n", kind == 1 ? "WiFi" : kind == 2 ? "Mobile" : "Unknown");
            m_traceText.AppendFormat("[CURL_STATUS]: %u\n", uint32(code));
            StringA title;
            title.Format("CURL (ip %s)", host->GetNetworkAddress().GetPtr());
            host->ReportTransferDiagnostics(title.GetPtr(), m_traceText.GetPtr());
        }
        m_traceText.Set("");
        bytesSent += int64(m_tlsBytesOut);
        bytesReceived += int64(m_tlsBytesIn);
    } else {
        int32 reason = m_reason.load();
        if (m_cancelled.load() && reason != 0)
            result = reason;
    }
    curl_slist_free_all(headers);
    curl_mime_free(mime);
    m_body.reset();
    m_parts.reset();
    if (m_headerText.GetLength())
        DeliverHeader(observer);
    if (performed)
        observer->HttpTransferStatistics(bytesSent, bytesReceived, uint32(m_tlsBytesIn + m_tlsBytesOut),
                                         static_cast<int32>(totalTime * 1000),
                                         float(double(downSpeed) / 1024.0), result);
    else
        observer->HttpTransferStatistics(0, 0, 0, 0, 0.0f, result);

    HttpCompletion completion;
    StringA errorText(m_errorText);
    observer->DispatchCompletion(&completion, result, errorText.GetPtr());
    m_current = nullptr;
    {
        ScopedLock lock(m_idle.GetSync());
        m_observer = nullptr;
        m_idle.ReleaseWaiters();
    }
    // The engine is idle now and may accept a new request from inside this call.
    if (completion.notify)
        observer->HttpRequestReleased(result, completion.retry != 0, errorText.GetPtr());
}

size_t HttpEnginePrivate::HeaderCallback(char* data, size_t size, size_t count, void* context)
{
    auto* self = static_cast<HttpEnginePrivate*>(context);
    size_t bytes = size * count;
    if (self->m_cancelled.load())
        return bytes + 1;
    if (self->m_headerText.GetLength() + bytes > kMaxHeaderText) {
        self->m_headerOverflow = true;
        return bytes + 1;
    }
    StringA piece(data, static_cast<uint32>(bytes));
    self->m_headerText += piece.GetPtr();
    if (self->m_transferTimeout.load() != 0)
        self->m_lastActivity = Now();
    return bytes;
}

size_t HttpEnginePrivate::WriteCallback(char* data, size_t size, size_t count, void* context)
{
    auto* self = static_cast<HttpEnginePrivate*>(context);
    size_t bytes = size * count;
    if (self->m_cancelled.load())
        return 0;
    HttpEngineObserver* observer = self->m_current;
    if (self->m_headerText.GetLength()) {
        HttpEngineHeader header;
        header.SetData(self->m_headerText, false, true);
        // The server's timings are logged as numbers only: no header text reaches the log.
        ZP_LOG(Log::Info, "<Platform><CurlHttp>[%p] Headers received: X-QV-UP-ELAP_MS:%lld X-QV-ELAP_MS:%lld",
               context, static_cast<long long>(header.GetValue("X-QV-UP-ELAP_MS").ToInt64()),
               static_cast<long long>(header.GetValue("X-QV-ELAP_MS").ToInt64()));
        self->m_headerText.Set("");
        observer->DispatchHeader(header);
        if (self->m_cancelled.load())
            return 0;
    }
    int32 answer = observer->DispatchData(reinterpret_cast<const uint8*>(data), static_cast<uint32>(bytes));
    self->m_reason.store(answer);
    if (answer < 0)
        return 0;
    if (self->m_transferTimeout.load() != 0)
        self->m_lastActivity = Now();
    return bytes;
}

size_t HttpEnginePrivate::ReadCallback(char* data, size_t size, size_t count, void* context)
{
    auto* self = static_cast<HttpEnginePrivate*>(context);
    if (self->m_cancelled.load())
        return CURL_READFUNC_ABORT;
    if (!self->m_body)
        return 0;
    uint64 n = self->m_body->Read(data, uint64(size * count));
    if (self->m_transferTimeout.load() != 0)
        self->m_lastActivity = Now();
    return size_t(n);
}

int HttpEnginePrivate::ProgressCallback(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* self = static_cast<HttpEnginePrivate*>(context);
    if (!self->m_cancelled.load()) {
        int64 now = Now();
        int64 limit = self->m_transferTimeout.load();
        bool idle = limit != 0 && self->m_lastActivity != 0 &&
                    (now - self->m_lastActivity) / kTicksPerSecond > limit;
        bool total = self->m_totalTimeLimit.load() &&
                     (now - self->m_requestTime.load()) / kTicksPerSecond > limit;
        if (idle || total) {
            ZP_LOG(Log::Error, "<Platform><CurlHttp>[%p] Operation timeout", context);
            self->m_reason.store(-29);
            self->m_cancelled.store(1);
        }
    }
    return self->m_cancelled.load() ? 1 : 0;
}

int HttpEnginePrivate::TraceCallback(CURL*, curl_infotype type, char*, size_t size, void* context)
{
    auto* self = static_cast<HttpEnginePrivate*>(context);
    if (type == CURLINFO_SSL_DATA_IN)
        self->m_tlsBytesIn += size;
    else if (type == CURLINFO_SSL_DATA_OUT)
        self->m_tlsBytesOut += size;
    if (self->m_wantsTrace) {
        // The trace records kinds and sizes only: never header values, bodies or URLs.
        StringA line;
        line.Format("[%s] : %u bytes", TraceTypeName(type), uint32(size));
        if (self->m_traceText.GetLength() + line.GetLength() + 1 <= kMaxTraceText) {
            self->m_traceText += line.GetPtr();
            self->m_traceText += '\n';
        }
        ZP_LOG(Log::Error, "<%s><%s> %s", "Platform", "zp::HttpEnginePrivate::sslStatisticsFunction",
               line.GetPtr());
    }
    return 0;
}

// --- HttpEngine ---

HttpEngine::HttpEngine(int32) : m_private(new HttpEnginePrivate()) {}

HttpEngine::~HttpEngine()
{
    delete m_private;
}

int32 HttpEngine::Start(const StringA& url, HttpEngineObserver* observer, const shared_ptr<Stream>& body,
                        const shared_ptr<HttpMultipartParts>& parts, uint64 resumeOffset)
{
    HttpEnginePrivate* p = m_private;
    if (!p || !observer)
        return -1;
    {
        ScopedLock lock(p->m_idle.GetSync());
        if (p->m_observer)
            return -10;
        p->m_observer = observer;
        ++p->m_generation;
        // A cancel that arrives from here on belongs to this request.
        p->m_cancelled.store(0);
        p->m_reason.store(0);
        p->m_idle.ReleaseWaiters();
    }
    p->m_url = url;
    p->m_body = body;
    p->m_parts = parts;
    p->m_resumeOffset = resumeOffset;
    if (!p->HasThread() && !p->Create(false, 0)) {
        ScopedLock lock(p->m_idle.GetSync());
        p->m_observer = nullptr;
        p->m_body.reset();
        p->m_parts.reset();
        p->m_idle.ReleaseWaiters();
        return -1;
    }
    p->m_requestTime.store(HttpEnginePrivate::Now());
    p->m_wakeup.Release();
    return 0;
}

int32 HttpEngine::Request(const StringA& url, HttpEngineObserver* observer, uint64 resumeOffset)
{
    return Start(url, observer, shared_ptr<Stream>(), shared_ptr<HttpMultipartParts>(), resumeOffset);
}

int32 HttpEngine::Request(const StringA& url, const shared_ptr<Stream>& body, HttpEngineObserver* observer,
                          uint64 resumeOffset)
{
    return Start(url, observer, body, shared_ptr<HttpMultipartParts>(), resumeOffset);
}

int32 HttpEngine::Request(const StringA& url, const shared_ptr<HttpMultipartParts>& parts,
                          HttpEngineObserver* observer)
{
    return Start(url, observer, shared_ptr<Stream>(), parts, 0);
}

void HttpEngine::Cancel(bool wait, int32 reason)
{
    HttpEnginePrivate* p = m_private;
    p->m_reason.store(reason);
    p->m_cancelled.store(1);
    if (!wait || p->IsCurrentThread())
        return;
    // Waits for the request that runs now; one accepted meanwhile (from inside its completion)
    // is not waited for.
    ScopedLock lock(p->m_idle.GetSync());
    const uint64 generation = p->m_generation;
    while (p->m_observer && p->m_generation == generation)
        p->m_idle.WaitOnce();
}

bool HttpEngine::IsBusy()
{
    ScopedLock lock(m_private->m_idle.GetSync());
    return m_private->m_observer != nullptr;
}

void HttpEngine::SetConnectTimeout(int32 seconds)
{
    m_private->m_connectTimeout.store(seconds);
}

void HttpEngine::SetTransferTimeout(int32 seconds)
{
    m_private->m_transferTimeout.store(seconds);
}

void HttpEngine::SetTotalTimeLimit(bool on)
{
    m_private->m_totalTimeLimit.store(on);
}

void HttpEngine::ResetSession()
{
    m_private->m_newSession.store(true);
}

void HttpEngine::SetClientCertificateAllowed(bool allowed)
{
    m_private->m_clientCertAllowed.store(allowed);
}

uint32 HttpEngine::GetWorkerThreadId() const
{
    return m_private->GetThreadId();
}

void HttpEngine::SetDefaultTimeouts(int32 connectSeconds, int32 transferSeconds)
{
    g_defaultConnectTimeout.store(connectSeconds);
    g_defaultTransferTimeout.store(transferSeconds);
}

} // namespace zp
