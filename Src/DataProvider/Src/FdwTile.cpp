// Foreign database tiles: the decoder's field descriptions, the records built from a decoded
// body, attribute reads and the records' labels.

#include "DataProvider/FdwTile.h"

#include "Platform/Internet/CommBuffersIn.h"

#include <cstring>

namespace dp {

namespace {

using TPoint = zp::Vec2<zp::int32>;

zp::uint64 AttributeCount(const TFdwFeature& f)
{
    return f.keys.size() < f.values.size() ? f.keys.size() : f.values.size();
}

bool IsEmpty(const zp::StringABase& s)
{
    return s.GetPtr()[0] == 0;
}

bool IsEmpty(const zp::StringWBase& s)
{
    return s.GetPtr()[0] == 0;
}

// label += name + ": " + value, or the value alone.
void AppendLabel(zp::StringW& label, const zp::StringW& name, const zp::StringA& value,
                 bool withKey)
{
    if (withKey) {
        label.Append(name.GetPtr());
        label.Append(u": ");
    }
    AppendUtf8(label, value);
}

} // namespace

// --- decoding ---

zp::_CBMainStructDecoder* TFdwTileDecode::CreateDecoder(TFdwTileDecode& target)
{
    auto* decoder = new zp::_CBMainStructDecoderRef<TFdwTileDecode>(target);
    if (decoder && !decoder->IsReady()) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

void TFdwTileDecode::DestroyDecoder(zp::_CBMainStructDecoder* decoder)
{
    delete decoder;
}

bool TFdwTileDecode::DescribeTile(zp::StructDecoder& decoder, TFdwTileDecode& tile)
{
    return decoder.AddStructArray(1, &tile.features, &TFdwTileDecode::DescribeFeature) &&
           decoder.AddField(2, &tile.stringPool);
}

bool TFdwTileDecode::DescribeFeature(zp::StructDecoder& decoder, TFdwFeature& f)
{
    return decoder.AddField(1, &f.id) && decoder.AddField(2, &f.type) &&
           decoder.AddStructArray(3, &f.points, &TFdwTileDecode::DescribePoint) &&
           decoder.AddField(4, &f.keys) && decoder.AddField(5, &f.values) &&
           decoder.AddField(6, &f.symbolParam) && decoder.AddField(7, &f.indices) &&
           decoder.AddField(8, &f.cutVertices);
}

bool TFdwTileDecode::DescribePoint(zp::StructDecoder& decoder, TPoint& point)
{
    return decoder.AddField(1, &point.x) && decoder.AddField(2, &point.y);
}

bool DecodeFdwTile(zp::BinMem& body, TFdwTileDecode& decoded)
{
    zp::_CBMainStructDecoder* decoder = TFdwTileDecode::CreateDecoder(decoded);
    if (!decoder)
        return false;
    const bool complete = zp::StructDecoder::DecodeAll(*decoder, body) == 2;
    TFdwTileDecode::DestroyDecoder(decoder);
    return complete;
}

void BuildFdwRecords(CFdwDataTile& tile, TFdwTileDecode& decoded, zp::int32 left, zp::int32 top)
{
    tile.stringPool.Release();
    const zp::uint64 poolSize = zp::uint64(decoded.stringPool.GetSize());
    if (poolSize > 0 && tile.stringPool.Create(poolSize, false))
        std::memcpy(tile.stringPool.GetData(), decoded.stringPool.GetData(), poolSize);
    tile.records.clear();
    if (!tile.records.resize(decoded.features.size()))
        return;
    zp::uint64 e = 0;
    for (TFdwFeature& f : decoded.features) {
        if (f.points.empty())
            continue;
        zp::shared_ptr<CFdwData> record = zp::make_shared<CFdwData>();
        if (!record)
            continue; // left out; the rest goes on
        record->owner = &tile;
        record->id = f.id;
        record->type = f.type;
        record->symbolParam = f.symbolParam;
        // The decoded record is dropped afterwards: its lists move into the record.
        record->points.swap(f.points);
        record->indices.swap(f.indices);
        record->cutVertices.swap(f.cutVertices);
        record->keys.swap(f.keys);
        record->values.swap(f.values);
        // Wrapping 32-bit additions, as the format's producer computes them.
        TPoint* p = record->points.data();
        p[0].x = zp::int32(zp::uint32(p[0].x) + zp::uint32(left));
        p[0].y = zp::int32(zp::uint32(p[0].y) + zp::uint32(top));
        for (zp::uint64 i = 1; i < record->points.size(); ++i) {
            p[i].x = zp::int32(zp::uint32(p[i].x) + zp::uint32(p[i - 1].x));
            p[i].y = zp::int32(zp::uint32(p[i].y) + zp::uint32(p[i - 1].y));
        }
        tile.records[e++] = record;
    }
}

// --- attributes ---

bool CFdwData::ReadPoolString(zp::uint64 offset, zp::StringA& out) const
{
    out = "";
    if (!owner)
        return false;
    zp::BinMem& pool = owner->stringPool;
    const zp::uint64 size = zp::uint64(pool.GetSize());
    if (offset >= size || size - offset < 4)
        return false;
    const zp::uint8* p = pool.GetData() + offset;
    const zp::uint32 count =
        zp::uint32(p[0]) | zp::uint32(p[1]) << 8 | zp::uint32(p[2]) << 16 | zp::uint32(p[3]) << 24;
    if (count > size - offset - 4)
        return false; // runs past the pool: empty
    out.Set(reinterpret_cast<const char*>(p + 4), count);
    return !IsEmpty(out);
}

bool CFdwData::FindValue(zp::StringA& out, const zp::StringA& key) const
{
    const zp::uint64 n = AttributeCount(*this);
    zp::StringA name;
    zp::StringA value;
    for (zp::uint64 i = 0; i < n; ++i) {
        ReadPoolString(keys[i], name);
        if (std::strcmp(name.GetPtr(), key.GetPtr()) != 0)
            continue;
        if (ReadPoolString(values[i], value)) {
            out = value;
            return true;
        }
    }
    return false;
}

// --- labels ---

bool CFdwData::ComputeName(const zp::StringA& expression)
{
    if (!IsEmpty(label) || IsEmpty(expression))
        return true;
    zp::StringA result;
    CValueExpression::Evaluate(result, expression,
                               TValueLookup([this](zp::StringA& out, const zp::StringA& key) {
                                   return FindValue(out, key);
                               }));
    AppendUtf8(label, result);
    return true;
}

bool CFdwData::ComputeNameFromRules(const zp::vector<TLabelRule>& rules)
{
    if (!IsEmpty(label))
        return true;
    const zp::uint64 n = AttributeCount(*this);
    zp::StringA nameA;
    zp::StringA value;
    zp::StringW name;
    for (const TLabelRule& rule : rules) {
        if (!IsEmpty(rule.m_keyName)) {
            for (zp::uint64 i = 0; i < n; ++i) {
                ReadPoolString(keys[i], nameA);
                name = "";
                AppendUtf8(name, nameA);
                if (name.Compare(rule.m_keyName.GetPtr()) != 0 || !ReadPoolString(values[i], value))
                    continue;
                AppendLabel(label, name, value, rule.m_withKey != 0);
                if (rule.m_continue == 0)
                    return true;
            }
        } else if (!IsEmpty(rule.m_literal)) {
            label.Append(rule.m_literal.GetPtr());
            if (rule.m_continue == 0)
                return true;
        }
    }
    if (!rules.empty() && rules[0].m_continue == 0 && n > 0 && IsEmpty(label) &&
        ReadPoolString(values[0], value)) {
        ReadPoolString(keys[0], nameA);
        name = "";
        AppendUtf8(name, nameA);
        AppendLabel(label, name, value, rules[0].m_withKey != 0);
    }
    return true;
}

} // namespace dp
