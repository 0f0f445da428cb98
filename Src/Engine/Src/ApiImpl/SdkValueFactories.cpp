// The SDK's factories of the public value objects and of settings stores.

#include "Engine/ApiImpl/AddressInfoImpl.h"
#include "Engine/ApiImpl/ChronometerImpl.h"
#include "Engine/ApiImpl/ContactInfoImpl.h"
#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/DataBufferImpl.h"
#include "Engine/ApiImpl/ExternalInfoImpl.h"
#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/FileSystemImpl.h"
#include "Engine/ApiImpl/GeographicAreasImpl.h"
#include "Engine/ApiImpl/LogUploaderImpl.h"
#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/SdkFactories.h"
#include "Engine/ApiImpl/SettingsServiceImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"
#include "Engine/ApiImpl/VoiceImpl.h"

namespace tevImpl {

using CCoordinatesList = CObjListImpl<tev::ICoordinates, CCoordinates, tev::Coordinates>;
using CRectangleAreaList = CObjListImpl<tev::IRectangleGeographicArea, CRectangleGeographicArea,
                                        tev::RectangleGeographicArea>;
using CPolygonAreaList =
    CObjListImpl<tev::IPolygonGeographicArea, CPolygonGeographicArea, tev::PolygonGeographicArea>;
using CCircleAreaList =
    CObjListImpl<tev::ICircleGeographicArea, CCircleGeographicArea, tev::CircleGeographicArea>;

int32_t CSdkFactories::CreateDataBuffer(tev::IDataBuffer*& out)
{
    return MakeObject<CDataBuffer>(out);
}

int32_t CSdkFactories::CreateTime(tev::ITime*& out)
{
    return MakeObject<CTime>(out);
}

int32_t CSdkFactories::CreateCoordinates(tev::ICoordinates*& out)
{
    return MakeObject<CCoordinates>(out);
}

int32_t CSdkFactories::CreateCoordinatesList(tev::IList<tev::ICoordinates>*& out)
{
    return MakeObject<CCoordinatesList>(out);
}

int32_t CSdkFactories::CreateFileSystemFileList(tev::IList<tev::FileSystemFile>*& out)
{
    return MakeObject<CListImpl<tev::FileSystemFile>>(out);
}

int32_t CSdkFactories::CreateFileSystemFolderList(tev::IList<tev::FileSystemFolder>*& out)
{
    return MakeObject<CListImpl<tev::FileSystemFolder>>(out);
}

int32_t CSdkFactories::CreateRectangleArea(tev::IRectangleGeographicArea*& out)
{
    return MakeObject<CRectangleGeographicArea>(out);
}

int32_t CSdkFactories::CreatePolygonArea(tev::IPolygonGeographicArea*& out)
{
    return MakeObject<CPolygonGeographicArea>(out);
}

int32_t CSdkFactories::CreateCircleArea(tev::ICircleGeographicArea*& out)
{
    return MakeObject<CCircleGeographicArea>(out);
}

int32_t CSdkFactories::CreateTilesCollectionArea(tev::ITilesCollectionGeographicArea*& out)
{
    return MakeObject<CTileCollectionGeographicArea>(out);
}

int32_t CSdkFactories::CreateRectangleAreaList(tev::IList<tev::IRectangleGeographicArea>*& out)
{
    return MakeObject<CRectangleAreaList>(out);
}

int32_t CSdkFactories::CreatePolygonAreaList(tev::IList<tev::IPolygonGeographicArea>*& out)
{
    return MakeObject<CPolygonAreaList>(out);
}

int32_t CSdkFactories::CreateCircleAreaList(tev::IList<tev::ICircleGeographicArea>*& out)
{
    return MakeObject<CCircleAreaList>(out);
}

int32_t CSdkFactories::CreateContactInfo(tev::IContactInfo*& out)
{
    return MakeObject<CContactInfo>(out);
}

int32_t CSdkFactories::CreateAddressInfo(tev::IAddressInfo*& out)
{
    return MakeObject<CAddressInfo>(out);
}

int32_t CSdkFactories::CreateChronometer(tev::IChronometer*& out)
{
    return MakeObject<CChronometer>(out);
}

// The upload engine of the file acquisition is not part of this build yet: the uploader is made
// without an engine factory, so Init(true) succeeds and Upload answers -21 until it lands.
int32_t CSdkFactories::CreateLogUploader(tev::ILogUploader*& out,
                                         const tev::Listener<tev::ILogUploaderListener>& listener)
{
    int32_t code = MakeObject<CLogUploader>(out, listener, CLogUploader::TEngineFactory());
    if (code == tev::KNoError)
        static_cast<CLogUploader*>(out)->Init(true);
    return code;
}

int32_t CSdkFactories::CreateExternalInfo(tev::IExternalInfo*& out)
{
    return MakeObject<CExternalInfo>(out);
}

int32_t CSdkFactories::CreateVoice(tev::IVoice*& out)
{
    return MakeObject<CVoice>(out);
}

int32_t CSdkFactories::CreateLanguage(tev::ILanguage*& out)
{
    return MakeObject<CLanguage>(out);
}

int32_t CSdkFactories::CreateVoiceList(tev::IList<tev::IVoice>*& out)
{
    return MakeObject<CObjListImpl<tev::IVoice, CVoice, tev::Voice>>(out);
}

int32_t CSdkFactories::CreateLanguageList(tev::IList<tev::ILanguage>*& out)
{
    return MakeObject<CObjListImpl<tev::ILanguage, CLanguage, tev::Language>>(out);
}

// A store on the main timer manager; an empty name stands for "default.ini".
int32_t CSdkFactories::CreateSettingsService(tev::ISettingsService*& out, const tev::IString& store)
{
    return MakeObject<CSettingsService>(out, store);
}

} // namespace tevImpl
