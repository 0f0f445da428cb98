// libFuzzer target for the stored forms of the public value objects: the first byte picks the
// kind (coordinates, time, circle, rectangle, polygon, address, contact, tile collection), the rest
// is read with its Deserialize and, when that succeeds, written back. Counts and lengths that the
// input cannot hold must be refused before anything is allocated. The corpus
// (fuzz/corpus/value_forms, written by make_values_corpus.py) is replayed by
// EngineValuesCorpusTests.

#include "Engine/ApiImpl/AddressInfoImpl.h"
#include "Engine/ApiImpl/ContactInfoImpl.h"
#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/GeographicAreasImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<zp::IStreamSerializable> Make(uint8_t kind)
{
    switch (kind % 8) {
    case 0:
        return std::make_unique<tevImpl::CCoordinates>();
    case 1:
        return std::make_unique<tevImpl::CTime>();
    case 2:
        return std::make_unique<tevImpl::CCircleGeographicArea>();
    case 3:
        return std::make_unique<tevImpl::CRectangleGeographicArea>();
    case 4:
        return std::make_unique<tevImpl::CPolygonGeographicArea>();
    case 5:
        return std::make_unique<tevImpl::CAddressInfo>();
    case 6:
        return std::make_unique<tevImpl::CContactInfo>();
    default:
        return std::make_unique<tevImpl::CTileCollectionGeographicArea>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size == 0 || size > (1u << 20))
        return 0;
    std::unique_ptr<zp::IStreamSerializable> value = Make(data[0]);
    zp::BinMem input(data + 1, size - 1, false);
    if (value->Deserialize(input)) {
        zp::BinMem output;
        value->Serialize(output);
    }
    return 0;
}
