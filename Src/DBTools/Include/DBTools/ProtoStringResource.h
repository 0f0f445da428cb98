#pragma once

// CProtoStringResource: the translated strings of one custom map reader, read from a
// "Translations.proto" whose full path is fixed when the object is made. Loaded, selected and
// queried as every CProtoStrings; each reader owns one, with its own selected language.
//
// Threads: as CProtoStrings (the owning reader serves one thread at a time).

#include "DBTools/ProtoStrings.h"

namespace DBReader {

class CProtoStringResource : public CProtoStrings, public zp::zpAlloc
{
public:
    explicit CProtoStringResource(const zp::wchar16* path) { m_Path.Set(path ? path : u""); }

    // The path given at construction; always true (an empty or wrong path fails the open).
    bool GetResourcePath(zp::StringW& out) override
    {
        out.Set(m_Path.GetPtr());
        return true;
    }

private:
    zp::StringW m_Path;
};

} // namespace DBReader
