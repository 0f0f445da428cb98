#include "CurlTrustStore.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_set.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstring>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <zlib.h>

namespace zp {

extern const char kBuiltinRootsPem[];

namespace {

ThreadSync g_storeLock;
weak_ptr<CurlCTXData> g_store;

// A bundle file larger than this is not a certificate bundle; it is not read.
constexpr int64 kMaxBundleFile = int64(8) << 20;

const char* LastSslError(char* buffer, uint32 size)
{
    ERR_error_string_n(ERR_get_error(), buffer, size);
    return buffer;
}

bool ReadWholeFile(const wchar16* path, BinMem& out)
{
    BinFile file(path, FileRead);
    if (!file.IsOpen())
        return false;
    int64 size = file.GetSize();
    if (size <= 0 || size > kMaxBundleFile || !out.Create(uint64(size), false))
        return false;
    return file.Read(out.GetData(), uint64(size)) == uint64(size);
}

} // namespace

CurlCTXData::~CurlCTXData()
{
    {
        ScopedLock lock(g_storeLock);
        if (g_store._object() == this)
            g_store.reset();
    }
    if (m_store)
        X509_STORE_free(m_store);
}

uint32 CurlCTXData::ImportPem(const char* text, uint64 length, bool deduplicate, void* seenSet)
{
    static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static const char kEnd[] = "-----END CERTIFICATE-----";
    auto* seen = static_cast<set<uint32>*>(seenSet);
    uint32 added = 0;
    const char* p = text;
    const char* end = text + length;
    StringA block;
    bool inBlock = false;
    char error[256];
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', uint64(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* contentEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        uint32 lineLength = static_cast<uint32>(contentEnd - p);
        if (!inBlock) {
            if (lineLength == sizeof(kBegin) - 1 && std::memcmp(p, kBegin, lineLength) == 0) {
                inBlock = true;
                block.Set(p, lineLength);
                block += '\n';
            }
        } else {
            StringA line(p, lineLength);
            block += line.GetPtr();
            block += '\n';
            if (lineLength == sizeof(kEnd) - 1 && std::memcmp(p, kEnd, lineLength) == 0) {
                inBlock = false;
                uint32 crc = static_cast<uint32>(
                    crc32(0, reinterpret_cast<const Bytef*>(block.GetPtr()), block.GetLength()));
                if (!deduplicate || !seen || seen->insert(crc).second) {
                    BIO* bio = BIO_new_mem_buf(block.GetPtr(), static_cast<int>(block.GetLength()));
                    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
                    if (!cert) {
                        ZP_LOG(Log::Error,
                               "<Platform><CurlHttp><CurlCTXData::Get> PEM_read_bio_X509 error: %s",
                               LastSslError(error, sizeof(error)));
                    } else if (X509_STORE_add_cert(m_store, cert) == 1) {
                        ++added;
                    } else {
                        ZP_LOG(Log::Error,
                               "<Platform><CurlHttp><CurlCTXData::Get> X509_STORE_add_cert error: %s",
                               LastSslError(error, sizeof(error)));
                    }
                    X509_free(cert);
                    BIO_free(bio);
                }
            }
        }
        if (!nl)
            break;
        p = nl + 1;
    }
    return added;
}

shared_ptr<CurlCTXData> CurlCTXData::Get()
{
    int32 kind = System::GetOSKind();
    if (kind != 11 && kind != 13 && kind != 16)
        return shared_ptr<CurlCTXData>();
    ScopedLock lock(g_storeLock);
    shared_ptr<CurlCTXData> current = g_store.Lock();
    if (current)
        return current;
    current = make_shared<CurlCTXData>();
    if (!current)
        return current;
    g_store = current;
    current->m_store = X509_STORE_new();
    char error[256];
    if (!current->m_store) {
        ZP_LOG(Log::Error, "<Platform><CurlHttp><CurlCTXData::Get> X509_STORE_new error: %s",
               LastSslError(error, sizeof(error)));
        return shared_ptr<CurlCTXData>();
    }
    uint32 added = 0;
    bool bundleRead = false;
    StringW bundle;
    if (System::FindFirstFile(u"Data\\Res\\cacerts\\", u"bundle.pem", bundle)) {
        int32 cut = bundle.ReverseFindChar(u'/');
        StringW folder = cut >= 0 ? bundle.Left(static_cast<uint32>(cut + 1)) : bundle;
        // Only "*.pem" files: anything else dropped beside the bundle is no trust anchor.
        FolderData list(folder.GetPtr());
        list.ListFiles(u"*.pem", false);
        if (list.GetEntryCount() != 0) {
            char* folderText = Log::WideArg(folder.GetPtr());
            ZP_LOG(Log::Info, "<Platform><CurlHttp><CurlCTXData::Get> Read certs from %s",
                   folderText ? folderText : "");
            CoreFree(folderText);
            bundleRead = true;
            for (uint64 i = 0; i < list.GetEntryCount(); ++i) {
                BinMem text;
                if (ReadWholeFile(list.GetPathAt(static_cast<int32>(i)), text))
                    added += current->ImportPem(reinterpret_cast<const char*>(text.GetData()),
                                                uint64(text.GetSize()), false, nullptr);
            }
        }
    }
    if (ExternalFunctions* host = Platform::GetExternalFunctions())
        host->OnCertificatesSetUp();
    ZP_LOG(Log::Info, "<Platform><CurlHttp><CurlCTXData::Get> Use app-inline certs");
    set<uint32> seen;
    added += current->ImportPem(kBuiltinRootsPem, std::strlen(kBuiltinRootsPem), !bundleRead, &seen);
    ZP_LOG(Log::Info, "<Platform><CurlHttp><CurlCTXData::Get> Successfully imported %u PEMs", added);
    return current;
}

int CurlCTXData::SslContextCallback(void*, void* sslContext, void* data)
{
    auto* store = static_cast<X509_STORE*>(data);
    if (store && sslContext) {
        // The context releases its reference when it is freed; the shared store outlives it.
        X509_STORE_up_ref(store);
        SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    }
    return CURLE_OK;
}

} // namespace zp
