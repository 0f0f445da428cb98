#pragma once

// zlib in memory and over streams, and zip archives over minizip.
//
// Zip holds both halves: buffer compression (one-shot zlib or gzip between buffers, an owned
// work buffer, chunked compression of whole streams with an offset table for random access to
// single chunks, pull/push compression through IZlibPipe) and archives (one being written and
// one being read, independent of each other).
//
// Deflater and Inflater keep one zlib stream each, created by the first Init and reset by every
// later one (keeping the wrapping and level it was created with).
//
// Level codes (Zip::GetLevel): 0 and 1 -> zlib 1, 2 -> 2, 3 -> 5, 4 -> 9, others -> default.
//
// Chunked data: each chunk of 2^chunkBits source bytes is deflated (raw, window of one chunk)
// with a sync (flushKind 0), full (1) or finishing (2) flush; offsets[i] is where chunk i's
// compressed bytes start in the destination and offsets[count - 1] where the data ends. With full
// flushes every chunk inflates on its own (Zip::ReadChunk). A compressed chunk may be longer than
// the chunk itself (incompressible data); readers accept up to ChunkRoom bytes and refuse
// offsets that are not increasing or that claim more.
//
// Archives: paths are UTF-16 with '/' (or '\') between folders; entry names go to minizip in
// UTF-8. Extraction refuses entry names with a ".." element, an absolute path or a drive prefix,
// and a data error or CRC mismatch fails the entry and removes the partial file.
//
// Threads: an object belongs to one thread at a time; the static operations use objects of
// their own. Failures are results (false, 0, null or a negative code).

#include "Platform/STL/HeapBuffer.h"
#include "Platform/STL/stl_function.h"
#include "Platform/Types.h"

struct z_stream_s;

namespace zp {

class Stream;
class BinMem;

// The callbacks of Zip::CompressWith and Zip::InflateWith.
class IZlibPipe
{
public:
    virtual ~IZlibPipe() = default;
    // Fills the input buffer with the next block; sets last on the final block; false when no
    // input can be had.
    virtual bool ReadInput(bool& last) = 0;
    // Takes the first n bytes of the output buffer; false on failure.
    virtual bool WriteOutput(uint32 n) = 0;
    virtual uint8* GetInputBuffer() = 0;
    virtual uint32 GetInputLength() = 0;
    virtual uint8* GetOutputBuffer() = 0;
    virtual uint32 GetOutputSize() = 0;
};

// The offsets of chunked data: count entries, one per chunk plus the end.
struct TChunkOffsets
{
    uint64* m_data = nullptr;
    uint32 m_count = 0;

    TChunkOffsets() = default;
    ~TChunkOffsets();
    TChunkOffsets(const TChunkOffsets&) = delete;
    TChunkOffsets& operator=(const TChunkOffsets&) = delete;
};

// What Zip::GetEntryInfo reports of the current entry.
struct TZipEntryInfo
{
    wchar16 name[261];
    wchar16 comment[259];
    uint64 version;
    uint64 versionNeeded;
    uint64 flags;
    uint64 method;
    uint64 dosDate;
    uint64 crc;
    uint64 compressedSize;
    uint64 uncompressedSize;
    uint64 internalAttributes;
    uint64 externalAttributes;
    bool isFolder; // bit 4 (0x10) of the external attributes
};

class Zip
{
public:
    enum TUnzipStage : int32 {
        KStageNext = 0,  // (null, 0): false stops the walk, which still succeeds
        KStageBegin = 1, // (UTF-16 entry name, uncompressed size): false skips the entry
        KStageData = 2,  // (piece, length): false fails the walk
        KStageEnd = 3,   // (null, uncompressed size): false fails the walk
    };
    using TUnzipCallback = function<bool, const void*, size_t, TUnzipStage>;

    static constexpr uint32 KPieceSize = 524288;        // archive data moves in 512 KiB pieces
    static constexpr uint32 KPieceBuffer = 524352;      // the work buffer for those pieces
    static constexpr uint64 KMaxBufferEntry = 1u << 30; // largest entry extracted into memory
    static constexpr uint32 KPathMax = 260;

    Zip();
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // --- Buffers ---
    // dstLength: room on entry, compressed (produced) size on success.
    static bool Compress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength,
                         int32 levelCode, bool gzip);
    static bool Uncompress(const uint8* src, uint32 srcLength, uint8* dst, uint32& dstLength,
                           bool gzip, int32* zlibResult);
    bool CompressFrom(const uint8* src, uint32 length, int32 levelCode);
    bool CompressTo(uint8* dst, uint32& dstLength, int32 levelCode);
    bool UncompressFrom(const uint8* src, uint32 length, uint32 outputSize);
    bool UncompressTo(uint8* dst, uint32& dstLength, bool gzip);
    bool SetData(const uint8* src, uint32 length);
    static int32 GetLevel(int32 levelCode);

    uint8* GetData() const { return m_buffer.GetData(); }
    uint32 GetLength() const { return m_length; }
    uint64 GetCapacity() const { return m_buffer.GetSize(); }

    // --- Chunked streams ---
    static bool ResizeChunkOffsets(TChunkOffsets& offsets, uint32 count);
    // Compressed bytes one chunk may take (deflateBound plus the flush marker).
    static uint32 ChunkRoom(int32 chunkBits);
    static bool CompressChunks(Stream& src, Stream& dst, int32 chunkBits, TChunkOffsets& offsets,
                               int32 levelCode, uint8 flushKind);
    static bool UncompressChunks(Stream& src, Stream& dst, int32 chunkBits,
                                 const TChunkOffsets& offsets, uint8 flushKind);
    bool OpenChunkReader(int32 chunkBits);
    // Bytes produced into out (room for one chunk); 0 on failure.
    uint32 ReadChunk(Stream& src, const TChunkOffsets& offsets, uint32 index, uint8* out,
                     uint8 flushKind);
    void CloseChunkReader();
    void ReleaseChunkReader(bool end);

    // --- Pipes ---
    static int32 CompressWith(IZlibPipe& pipe, int32 level, bool gzip);
    static int32 InflateWith(IZlibPipe& pipe, bool gzip);

    // --- Writing archives ---
    bool OpenWriter(const wchar16* archivePath, const wchar16* baseFolder, int32 append);
    bool AddFile(const wchar16* path, bool flatten);
    bool AddFolder(const wchar16* folderPath, bool flatten);
    bool CloseWriter();
    uint32 GetFilesAdded() const { return m_filesAdded; }
    uint32 GetFoldersAdded() const { return m_foldersAdded; }
    uint64 GetBytesAdded() const { return m_bytesAdded; }

    // --- Reading archives ---
    bool OpenReader(const wchar16* archivePath, const wchar16* extractFolder,
                    uint32 centralDirOffset);
    // Over a stream (minizip's file functions); the stream must outlive the reader.
    bool OpenReader(Stream& archive, const wchar16* extractFolder, uint32 centralDirOffset);
    uint32 GetEntryCount();
    // A filter, when given, skips to the next entry whose base name equals it.
    bool GoToFirstEntry(const wchar16* filter = nullptr);
    bool GoToNextEntry(const wchar16* filter = nullptr);
    bool GetEntryInfo(TZipEntryInfo& info);
    bool ExtractCurrent(const wchar16* folder, bool flatten);
    bool ExtractCurrentToBuffer(HeapBuffer& buffer);
    bool ExtractCurrentWithCallback(const TZipEntryInfo& info, const TUnzipCallback& callback);
    bool ExtractAll(const wchar16* folder, bool flatten);
    bool ExtractMatching(const wchar16* folder, const wchar16* part, bool flatten);
    bool ExtractNamed(const wchar16* folder, const wchar16* name, bool flatten);
    bool ExtractToBuffer(HeapBuffer& buffer, const wchar16* name);
    bool CloseReader();
    const wchar16* GetExtractFolder() const { return m_extractFolder; }
    const wchar16* GetBaseFolder() const { return m_baseFolder; }

    // --- One-call forms ---
    static bool ZipFile(const wchar16* filePath);
    static bool ZipFolder(const wchar16* folderPath, bool flatten);
    static bool UnzipAll(const wchar16* archivePath, const wchar16* destFolder);
    static bool Unzip(const wchar16* archivePath, uint32 centralDirOffset,
                      const wchar16* destFolder, bool flatten);
    static bool UnzipMatching(const wchar16* archivePath, const wchar16* destFolder,
                              const wchar16* part, bool flatten);
    static bool UnzipNamed(const wchar16* archivePath, const wchar16* destFolder,
                           const wchar16* name, bool flatten);
    static bool UnzipToBuffer(const wchar16* archivePath, HeapBuffer& buffer, const wchar16* name);
    static bool UnzipWithCallback(const wchar16* archivePath, const TUnzipCallback& callback);
    static bool UnzipWithCallback(Stream& archive, const TUnzipCallback& callback);
    static bool IsArchive(const wchar16* archivePath);
    static bool EnsureFolder(const wchar16* path);
    static bool EnsureParentFolder(const wchar16* path);

    // True when an entry name may be written below a folder: no ".." element, not absolute,
    // no drive prefix.
    static bool IsSafeEntryName(const wchar16* name);

private:
    bool EnsurePieceBuffer();
    bool WalkExtract(const wchar16* folder, bool flatten, int32 mode, const wchar16* text);
    bool ReadEntryInto(HeapBuffer& buffer, const TZipEntryInfo& info);
    bool Walk(const TUnzipCallback& callback);

    HeapBuffer m_buffer;
    uint32 m_length = 0;
    void* m_reader = nullptr; // unzFile
    void* m_writer = nullptr; // zipFile
    wchar16 m_baseFolder[KPathMax + 1] = {};
    wchar16 m_extractFolder[KPathMax + 1] = {};
    uint32 m_filesAdded = 0;
    uint32 m_foldersAdded = 0;
    uint64 m_bytesAdded = 0;
    z_stream_s* m_chunkStream = nullptr;
    uint32 m_chunkSize = 0;
    void* m_readerIo = nullptr; // the stream file functions of OpenReader(Stream&)
};

class Deflater
{
public:
    Deflater() = default;
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // gzip: gzip wrapper and 32 KiB window; otherwise raw deflate.
    bool Init(int32 levelCode, bool gzip);
    // One whole buffer right after Init; outLength: room on entry, total output on success.
    bool Deflate(const uint8* data, uint32 length, uint8* out, uint32& outLength, bool finish);
    bool DeflateTo(const uint8* data, uint32 length, BinMem& out, bool finish);
    bool Flush(BinMem& out);
    uint32 Bound(uint32 length);

private:
    bool Pump(BinMem& out, int32 flush);
    z_stream_s* m_stream = nullptr;
};

class Inflater
{
public:
    Inflater() = default;
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // autoHeader: zlib or gzip detected; otherwise raw deflate.
    bool Init(bool autoHeader);
    // One inflate call; srcLength and dstLength become the bytes used and produced.
    bool InflateBuffer(const uint8* src, uint32& srcLength, uint8* dst, uint32& dstLength);
    // Inflates all of src into out through 102,400 bytes of scratch.
    bool Inflate(const uint8* src, uint32 srcLength, Stream& out);

    static constexpr uint32 KScratchSize = 102400;

private:
    z_stream_s* m_stream = nullptr;
};

} // namespace zp
