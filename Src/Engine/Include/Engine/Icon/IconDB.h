#pragma once

// icon::DB: the icon files, a read-only one (the built-in "Data\Res\Icon.db") and a read-write
// one (icons the application adds, "Data\Res\RWIcon.db"), each a dbdatabase<int> with one table
// "icons" keyed by icon uid. The table's 22-byte extension is "quirth", the extension version 1
// and twelve bytes of zeros.
//
// Record: uint8 (version << 4 | image type), for version 1 and a raster type int32 width and
// int32 height, uint32 byte count, the image file's bytes. Image types: 0 BMP, 1 JPEG, 2 PNG,
// 3 GIF, 4 TGA (both stored, never rendered), 5 vector image.
//
// The files are outside data: a record's byte count is bounded by the bytes the file has left,
// and decoded sizes by the image codecs' bounds.
//
// Codes: -4 unsupported kind or type, -5 already stored, -6 file, table or decoding failure,
// -11 not found, -14 no memory, -15 bad input, -17 no read-write file, -36 no read-only file.
// Threads: none inside; the owner serialises every call.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Strings/StringW.h"

namespace icon {

class DB : public zp::zpAlloc
{
public:
    enum : zp::int32 { KTypeBMP = 0, KTypeJPEG, KTypePNG, KTypeGIF, KTypeTGA, KTypeVector };

    DB() = default;
    // Closes the read-write file, then the read-only one, each with save.
    ~DB();
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    // Opens path into the read-only or the read-write slot (a missing read-write file is
    // created with an empty table): 0, -14, -36 (missing read-only file) or -6 (the slot is then
    // empty).
    zp::int32 Open(const zp::wchar16* path, bool readOnly);
    bool HasFile(bool readOnly) const { return m_files[readOnly ? 0 : 1] != nullptr; }

    // Kind 0: the read-only file, then the read-write one; kind 5: the read-write one.
    // 0 found, -11 not found, -15 another kind.
    zp::int32 Contains(zp::int32 uid);
    // Records of the read-only file, then of the read-write file.
    zp::uint32 Count();
    // Keys in ascending order, the read-only file's first; -1 past the end.
    zp::int32 GetUidAt(zp::uint32 index);
    // Adds the image from the stream's position to its end to the read-write file under kind 5
    // and the low 27 bits of its CRC-32 (probing upwards). {uid, 0}; {uid, -5} when the same
    // type and bytes are stored; {0, code} on failure.
    zp::int32 Add(zp::Stream& image, zp::int32 type, zp::int32& uid);
    zp::int32 Remove(zp::int32 uid);
    // Draws the icon over the whole target: 0 or a code.
    zp::int32 Render(zp::Offscreen& target, zp::int32 uid);
    zp::int32 GetSize(zp::int32 uid, zp::int32& width, zp::int32& height);
    // A copy of the stored bytes and the type; false (type -1) when not found.
    bool GetImage(zp::int32 uid, zp::BinMem& out, zp::int32& type);
    // The same by position (as GetUidAt), whatever the kind of the key.
    bool GetImageAt(zp::uint32 index, zp::BinMem& out, zp::int32& type);

    struct TFile;

private:
    // The file that holds uid by the kind's rule, trying read-only first; null with a code.
    TFile* Find(zp::int32 uid, zp::int32& code);
    static bool CopyOut(TFile* f, zp::BinMem& out, zp::int32& type);

    TFile* m_files[2] = {nullptr, nullptr}; // read-only, read-write
};

} // namespace icon
