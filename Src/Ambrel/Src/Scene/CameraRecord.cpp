// The camera's saved forms: the state record (protobuf wire, through the platform's struct
// encoder and decoder) and the raw 96-byte pose file.

#include "Ambrel/Scene/CameraRecord.h"

#include "Ambrel/Scene/Camera.h"

#include "Platform/IO/FileStream.h"
#include "Platform/Internet/StructEncoder.h"

#include <cstring>

namespace zp {

bool TCameraDeserializer::RegisterFieldDecoders(StructDecoder& decoder)
{
    for (uint32 i = 0; i < 3; ++i)
        if (!decoder.AddField(i + 1, &position[i]))
            return false;
    for (uint32 i = 0; i < 4; ++i)
        if (!decoder.AddField(i + 4, &orientation[i]))
            return false;
    return true;
}

bool TCameraDeserializer::OnDecodeEnd()
{
    if (camera)
        camera->SetPose(
            Vec3<double>(position[0], position[1], position[2]),
            Quat<double>(orientation[0], orientation[1], orientation[2], orientation[3]));
    return true;
}

bool Camera::Serialize(BinMem& stream)
{
    StructEncoder encoder(&stream);
    const Vec3<double>& p = GetPosition();
    const Quat<double>& q = GetOrientation();
    const double values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    bool ok = encoder.Begin();
    for (uint32 i = 0; i < 7 && ok; ++i)
        ok = encoder.WriteDoubleField(i + 1, values[i]);
    return ok && encoder.Finish();
}

namespace {

// The record as Serialize writes it: the start-group byte, fields 1 to 7 in order, each a
// one-byte tag of wire type fixed64 and its 8 bytes, then the end-group byte.
bool ReadCanonicalRecord(const uint8* p, double values[7])
{
    if (p[0] != CBWireStartGroup || p[KCameraRecordSize - 1] != CBWireEndGroup)
        return false;
    for (uint32 i = 0; i < 7; ++i)
        if (p[1 + 9 * i] != ((i + 1) << 3 | CBWireFixed64))
            return false;
    for (uint32 i = 0; i < 7; ++i)
        std::memcpy(&values[i], p + 2 + 9 * i, 8);
    return true;
}

} // namespace

bool Camera::Deserialize(BinMem& stream)
{
    if (!m_decoder) {
        m_decoder = new _CBMainStructDecoderRef<TCameraDeserializer>(m_restore);
        if (!m_decoder)
            return false;
    }
    if (!m_decoder->IsReady())
        return false;
    // The decoder is between messages here (a message that did not complete reset it). Records
    // in the form Serialize writes are read straight from memory, with the same result as the
    // decoder's; anything else (other field order, unknown fields, a short block) goes to it.
    // Every message starts from the position (0, 0, 0) and the identity orientation (a canonical
    // record sets all seven values).
    m_restore = TCameraDeserializer(this);
    for (;;) {
        const int64 left = stream.GetSize() - stream.Tell();
        if (left < int64(KCameraRecordSize))
            break;
        double v[7];
        if (!ReadCanonicalRecord(stream.GetCursor(), v))
            break;
        stream.AdvanceCursor(KCameraRecordSize);
        // The record keeps the values as the decoder would leave them; the pose is set from the
        // values read (not read back from the record just written).
        std::memcpy(m_restore.position, v, sizeof m_restore.position);
        std::memcpy(m_restore.orientation, v + 3, sizeof m_restore.orientation);
        SetPose(Vec3<double>(v[0], v[1], v[2]), Quat<double>(v[3], v[4], v[5], v[6]));
        if (left == int64(KCameraRecordSize))
            return true;
    }
    const bool complete = StructDecoder::DecodeAll(*m_decoder, stream) == CBDone;
    if (!complete)
        m_decoder->Reset(); // no half-read message carries over to the next call
    return complete;
}

bool Camera::SaveStateFile(const char* path)
{
    BinFile file;
    if (!path || !file.Open(StringW(path).GetPtr(), FileWrite))
        return false;
    BinMem memory;
    if (!Serialize(memory))
        return false;
    memory.SeekStart();
    const uint64 size = uint64(memory.GetSize());
    return file.Write(memory.GetData(), size) == size;
}

bool Camera::LoadStateFile(const char* path)
{
    BinFile file;
    if (!path || !file.Open(StringW(path).GetPtr(), FileRead))
        return false;
    const int64 size = file.GetSize();
    BinMem memory;
    if (size < 0 || !memory.SetSize(size))
        return false;
    if (size > 0 && file.Read(memory.GetData(), uint64(size)) != uint64(size))
        return false;
    memory.SeekStart();
    return Deserialize(memory);
}

bool Camera::SaveRawPose(const wchar16* path)
{
    BinFile file;
    if (!path || !file.Open(path, FileWrite))
        return false;
    double values[12];
    const Vec3<double>& p = GetPosition();
    values[0] = p.x;
    values[1] = p.y;
    values[2] = p.z;
    for (uint32 c = 0; c < 3; ++c) // by columns: R00, R10, R20, R01, ...
        for (uint32 r = 0; r < 3; ++r)
            values[3 + 3 * c + r] = m_rotation(r, c);
    // A short write (disk full) is reported, not taken for a saved pose.
    return file.Write(values, sizeof values) == sizeof values;
}

bool Camera::LoadRawPose(const wchar16* path)
{
    BinFile file;
    if (!path || !file.Open(path, FileRead))
        return false;
    // A short file would give a half-read pose: refused, the camera stays as it is.
    double values[12];
    if (file.Read(values, sizeof values) != sizeof values)
        return false;
    Mat3<double> rotation;
    for (uint32 c = 0; c < 3; ++c)
        for (uint32 r = 0; r < 3; ++r)
            rotation(r, c) = values[3 + 3 * c + r];
    Quat<double> orientation;
    orientation.FromMatrix(rotation, false);
    SetOrientation(orientation, false);
    SetPosition(Vec3<double>(values[0], values[1], values[2]), false);
    Notify(0, 0, -1);
    return true;
}

} // namespace zp
