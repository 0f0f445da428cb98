// Compact-number reads and the inflating copy of the vector image streams.

#include "Graphics/CVG/CVGImageStream.h"

#include "Platform/Compression/ZLib.h"

namespace zp {

bool CLiteCompressedCVGImageStream::ReadLite(int32& hundredths)
{
    uint8 b0 = 0, b1 = 0, b2 = 0;
    if (!BinMem::Read(b0) || !BinMem::Read(b1))
        return false;
    if (b0 & 0x80) {
        int32 v = ((int32(b0) << 8) | b1) & 0x7FFF;
        if (v & 0x4000)
            v -= 0x8000;
        hundredths = v;
        return true;
    }
    if (!BinMem::Read(b2))
        return false;
    int32 v = (int32(b0) << 16) | (int32(b1) << 8) | b2;
    if (v & 0x400000)
        v -= 0x800000;
    hundredths = v;
    return true;
}

bool CLiteCompressedCVGImageStream::Read(float& v)
{
    int32 n = 0;
    if (!ReadLite(n))
        return false;
    v = static_cast<float>(static_cast<double>(n) / 100.0);
    return true;
}

bool CLiteCompressedCVGImageStream::Read(int32& v)
{
    int32 n = 0;
    if (!ReadLite(n))
        return false;
    v = n / 100; // C++ division truncates toward zero
    return true;
}

bool CZlibCompressedCVGImageStream::CopyFrom(Stream& source, int64 sourceOffset,
                                             int64 targetOffset, uint64 length)
{
    if (&source == this || sourceOffset < 0 || targetOffset < 0 || length < KHeaderSize + 4)
        return false;
    const int64 sourceSize = source.GetSize();
    if (sourceSize < 0 || static_cast<uint64>(sourceOffset) > static_cast<uint64>(sourceSize) ||
        length > static_cast<uint64>(sourceSize - sourceOffset) || length > 0xFFFFFFFFu)
        return false;
    int32 declared = 0;
    if (!source.Seek(sourceOffset + KHeaderSize, 0) || !source.Read(declared) || declared < 0 ||
        static_cast<uint32>(declared) > KMaxBodySize)
        return false;
    const uint64 total = static_cast<uint64>(targetOffset) + KHeaderSize + uint32(declared);
    if (!SetSize(static_cast<int64>(total)))
        return false;
    if (!BinMem::CopyFrom(source, sourceOffset, targetOffset, KHeaderSize))
        return false;
    const uint32 packedLength = static_cast<uint32>(length - KHeaderSize - 4);
    const int64 packedOffset = sourceOffset + KHeaderSize + 4;
    uint8* target = m_pMem + targetOffset + KHeaderSize;
    uint32 room = static_cast<uint32>(declared);
    if (source.GetType() == StreamMemory) {
        // Every memory stream is a BinMem (GetType 1 promises one contiguous block).
        const uint8* packed = static_cast<BinMem&>(source).GetData() + packedOffset;
        return Zip::Uncompress(packed, packedLength, target, room, false, nullptr);
    }
    BinMem packed;
    if (!packed.CopyFrom(source, packedOffset, 0, packedLength) ||
        packed.GetSize() != static_cast<int64>(packedLength))
        return false;
    return Zip::Uncompress(packed.GetData(), packedLength, target, room, false, nullptr);
}

} // namespace zp
