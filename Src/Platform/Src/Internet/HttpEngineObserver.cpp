#include "Platform/Internet/HttpEngineObserver.h"

#include "Platform/Compression/LzmaUtil.h"
#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/STL/stl_vector.h"

#include <cstring>

namespace zp {

namespace {

constexpr int32 kCorrupt = -21;
constexpr int32 kNoMemory = -14;
// Bytes an observer may leave untaken before the transfer is given up: nothing here grows with a
// length the server declares, only with what arrived and was not taken.
constexpr uint64 kMaxPending = uint64(64) << 20;
const char kMagic[5] = {'V', 'E', 'N', 'U', 'S'};

// A base-128 varint read a byte at a time, so that it can resume across pieces.
struct VarintReader
{
    uint64 value = 0;
    uint32 shift = 0;

    void Reset()
    {
        value = 0;
        shift = 0;
    }
    // 1 complete, 0 needs more, -1 longer than 64 bits.
    int32 Feed(uint8 b)
    {
        if (shift >= 64 || (shift == 63 && (b & 0x7E)))
            return -1;
        value |= uint64(b & 0x7F) << shift;
        shift += 7;
        return (b & 0x80) ? 0 : 1;
    }
};

} // namespace

struct HttpEngineObserverPrivateData final : public LZMAChunkedDecoder::LZMAChunkedDecoderListener,
                                       public zpAlloc
{
    explicit HttpEngineObserverPrivateData(HttpEngineObserver* owner)
        : observer(owner), decoder(this)
    {
    }

    void ResetContainer()
    {
        state = 0;
        chunkedMode = false;
        mode = 0;
        remaining = 0;
        headerBuffer.clear();
        dataBuffer.clear();
        lzmaInput.clear();
        modeReader.Reset();
        lengthReader.Reset();
        decoder.Reset();
    }

    // Offers dataBuffer joined with the new bytes; keeps what the observer did not take.
    int32 Offer(const uint8* data, uint32 count)
    {
        const uint8* offer = data;
        uint32 length = count;
        if (!dataBuffer.empty()) {
            if (dataBuffer.size() + count > kMaxPending)
                return kNoMemory;
            if (count && !dataBuffer.insert_range(dataBuffer.end(), data, data + count))
                return kNoMemory;
            offer = dataBuffer.data();
            length = static_cast<uint32>(dataBuffer.size());
        }
        uint32 taken = length;
        int32 result = observer->HttpChunkData(offer, &taken);
        if (taken > length)
            taken = length;
        if (offer == dataBuffer.data() && !dataBuffer.empty()) {
            dataBuffer.erase(dataBuffer.begin(), dataBuffer.begin() + taken);
        } else if (taken < length) {
            if (length - taken > kMaxPending)
                return kNoMemory;
            if (!dataBuffer.insert_range(dataBuffer.end(), offer + taken, offer + length))
                return kNoMemory;
        }
        return result;
    }

    int32 EndChunk()
    {
        int32 result = observer->HttpChunkEnd(dataBuffer.empty() ? nullptr : dataBuffer.data(),
                                              static_cast<uint32>(dataBuffer.size()));
        dataBuffer.clear();
        return result;
    }

    void OnChunkBegin(const uint64& unpackSize) override
    {
        dataBuffer.clear();
        observer->HttpChunkBegin(unpackSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(unpackSize));
    }
    int32 OnChunkData(const uint8* data, uint32 count) override
    {
        produced += count;
        return Offer(data, count);
    }
    int32 OnChunkEnd() override { return EndChunk(); }

    // Runs the LZMA decoder over what is buffered, as long as a call consumes or produces
    // something; isLast once the payload has fully arrived.
    int32 DecodeBuffered(bool isLast)
    {
        for (;;) {
            uint32 length = static_cast<uint32>(lzmaInput.size());
            if (length == 0 && !(isLast && decoder.InChunk()))
                break;
            uint64 producedBefore = produced;
            int32 result = decoder.Decode(lzmaInput.data(), length, isLast);
            if (length)
                lzmaInput.erase(lzmaInput.begin(), lzmaInput.begin() + length);
            if (result != 0)
                return result;
            if (length == 0 && produced == producedBefore)
                break;
        }
        // A payload that has ended must leave neither input nor an open chunk behind.
        if (isLast && (!lzmaInput.empty() || decoder.InChunk()))
            return kCorrupt;
        return 0;
    }

    int32 Run(const uint8* data, uint32 count)
    {
        int32 result = 0;
        while (count > 0 && result == 0) {
            if (state == 0) {
                while (headerBuffer.size() < sizeof(kMagic) && count > 0) {
                    headerBuffer.push_back(*data++);
                    --count;
                }
                if (headerBuffer.size() < sizeof(kMagic))
                    break;
                bool match = std::memcmp(headerBuffer.data(), kMagic, sizeof(kMagic)) == 0;
                headerBuffer.clear();
                if (!match)
                    return kCorrupt;
                lengthReader.Reset();
                modeReader.Reset();
                state = 2;
            } else if (state == 2 || state == 1) {
                VarintReader& reader = state == 2 ? lengthReader : modeReader;
                int32 step = reader.Feed(*data++);
                --count;
                if (step < 0)
                    return kCorrupt;
                if (step == 0)
                    continue;
                if (state == 2) {
                    remaining = lengthReader.value;
                    state = 1;
                    continue;
                }
                if (modeReader.value > 0xFFFFFFFFu)
                    return kCorrupt;
                mode = static_cast<uint32>(modeReader.value);
                state = 3;
                dataBuffer.clear();
                if (mode == 0)
                    observer->HttpChunkBegin(remaining > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                     : uint32(remaining));
                else {
                    decoder.Reset();
                    lzmaInput.clear();
                }
            } else {
                uint32 n = remaining < count ? static_cast<uint32>(remaining) : count;
                if (mode == 0) {
                    result = Offer(data, n);
                    remaining -= n;
                    if (remaining == 0 && result == 0)
                        result = EndChunk();
                } else {
                    if (lzmaInput.size() + n > kMaxPending)
                        return kNoMemory;
                    if (n && !lzmaInput.insert_range(lzmaInput.end(), data, data + n))
                        return kNoMemory;
                    remaining -= n;
                    result = DecodeBuffered(remaining == 0);
                }
                data += n;
                count -= n;
                if (remaining == 0) {
                    dataBuffer.clear();
                    state = 0;
                }
            }
        }
        return result;
    }

    int32 state = 0;
    bool chunkedMode = false;
    uint32 mode = 0;
    uint64 remaining = 0;
    HttpEngineObserver* observer;
    LZMAChunkedDecoder decoder;
    vector<uint8> headerBuffer;
    vector<uint8> dataBuffer;
    vector<uint8> lzmaInput; // compressed payload bytes the decoder has not consumed yet
    uint64 produced = 0;     // decoded bytes handed on, to tell a draining call from a stuck one
    VarintReader modeReader;
    VarintReader lengthReader;
};

HttpEngineObserver::HttpEngineObserver() : m_private(new HttpEngineObserverPrivateData(this)) {}

HttpEngineObserver::~HttpEngineObserver()
{
    delete m_private;
}

void HttpEngineObserver::HttpRequestFinished(int32 code, const char* text)
{
    HttpRequestCompleted(code, text);
}

int32 HttpEngineObserver::HttpChunkData(const uint8* data, uint32* length)
{
    return HttpDataReceived(data, *length);
}

StringA HttpEngineObserver::GetRequestHeader(StringA& out, uint32)
{
    out.Set("");
    return out;
}

StringA HttpEngineObserver::GetContentTypeHeader(StringA& out)
{
    out.Set("Content-Type: application/x-www-form-urlencoded");
    return out;
}

StringA HttpEngineObserver::GetAcceptEncoding(StringA& out)
{
    out.Set("x-gzip, x-deflate, gzip, deflate, t39-lzma-chunked, br");
    return out;
}

StringA HttpEngineObserver::GetSessionHeader(StringA& out)
{
    out.Set("X-T39-testing-session: debug");
    return out;
}

StringA HttpEngineObserver::GetAdditionalHeader(StringA& out)
{
    out.Set("");
    return out;
}

StringA HttpEngineObserver::GetRequestDescription(StringA& out)
{
    out.Set("");
    return out;
}

void HttpEngineObserver::CompleteRequest(HttpCompletion* result, int32 code, const char* text)
{
    HttpRequestFinished(code, text);
    if (result) {
        result->notify = 0;
        result->retry = 0;
    }
}

void HttpEngineObserver::DispatchHeader(HttpEngineHeader& header)
{
    // Exactly "Chunked" (case-sensitive, nothing longer) switches the container on.
    m_private->chunkedMode = std::strcmp(header.GetEncoding().GetPtr(), "Chunked") == 0;
    HttpHeaderReceived(&header);
}

int32 HttpEngineObserver::DispatchData(const uint8* data, uint32 length)
{
    HttpBytesReceived(length);
    if (!m_private->chunkedMode)
        return HttpDataReceived(data, length);
    return m_private->Run(data, length);
}

void HttpEngineObserver::DispatchCompletion(HttpCompletion* result, int32 code, const char* text)
{
    m_private->ResetContainer();
    CompleteRequest(result, code, text ? text : "");
}

StringA GetBrowserUserAgentHeader()
{
    return StringA("User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:89.0) "
                   "Gecko/20100101 Firefox/89.0");
}

} // namespace zp
