#pragma once

// The process-wide X.509 trust store that every HTTP engine installs in libcurl's TLS context:
// the certificates of the "*.pem" files in the folder of "Data\Res\cacerts\bundle.pem" (found
// under either root, ":/" included), then the built-in public roots. Built on the first transfer
// that needs it, kept while any engine holds it; the next engine after that builds it anew.
//
// Threads: Get from any engine thread (the whole build runs under one process-wide lock); the
// TLS-context callback runs on the engine thread inside libcurl.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

typedef struct x509_store_st X509_STORE;

namespace zp {

class CurlCTXData : public zpAlloc
{
public:
    CurlCTXData() = default;
    ~CurlCTXData();
    CurlCTXData(const CurlCTXData&) = delete;
    CurlCTXData& operator=(const CurlCTXData&) = delete;

    // The current store; empty on an OS kind other than 11, 13 or 16, or when none can be made.
    static shared_ptr<CurlCTXData> Get();
    // libcurl's CURLOPT_SSL_CTX_FUNCTION: installs the store (one more OpenSSL reference).
    static int SslContextCallback(void* curl, void* sslContext, void* store);

    X509_STORE* GetStore() const { return m_store; }
    // Imports every complete certificate block of text; answers the number added.
    uint32 ImportPem(const char* text, uint64 length, bool deduplicate, void* seen);

private:
    X509_STORE* m_store = nullptr;
};

} // namespace zp
