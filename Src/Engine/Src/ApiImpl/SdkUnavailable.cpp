// The slots of tev::ISdk whose subsystems are not built yet: each answers as an unavailable
// operation (-45 and a null out-pointer; object arguments released; getters null). The SDK
// object overrides them as its services land.

#include "Engine/ApiImpl/SdkFactories.h"

namespace tevImpl {

void CSdkFactories::Release() {}

void CSdkFactories::SetApplicationState(int32_t state) {}

void CSdkFactories::SetActive(int32_t active) {}

IContentStore* CSdkFactories::GetContentStore()
{
    return nullptr;
}

ITrafficService* CSdkFactories::GetTrafficService()
{
    return nullptr;
}

ILandmarkStoreManager* CSdkFactories::GetLandmarkStoreManager()
{
    return nullptr;
}

IOverlayService* CSdkFactories::GetOverlayService()
{
    return nullptr;
}

void* CSdkFactories::GetNothing10()
{
    return nullptr;
}

ISdkSettings* CSdkFactories::GetSdkSettings()
{
    return nullptr;
}

IIconDatabase* CSdkFactories::GetIconDatabase()
{
    return nullptr;
}

IMapDetails* CSdkFactories::GetMapDetails()
{
    return nullptr;
}

IGenericCategories* CSdkFactories::GetGenericCategories()
{
    return nullptr;
}

IOperationScheduler* CSdkFactories::GetOperationScheduler()
{
    return nullptr;
}

IMapSceneConfiguration* CSdkFactories::GetMapSceneConfiguration()
{
    return nullptr;
}

vrp::IService* CSdkFactories::GetVrpService()
{
    return nullptr;
}

ITimezoneService* CSdkFactories::GetTimezoneService()
{
    return nullptr;
}

IProjectionService* CSdkFactories::GetProjectionService()
{
    return nullptr;
}

weather::IService* CSdkFactories::GetWeatherService()
{
    return nullptr;
}

IScene* CSdkFactories::GetDefaultMapScene(bool create)
{
    return nullptr;
}

void* CSdkFactories::GetExtendedInterface(int32_t id)
{
    return nullptr;
}

ITransferStatistics* CSdkFactories::GetServicesListStatistics()
{
    return nullptr;
}

void* CSdkFactories::GetNothing28()
{
    return nullptr;
}

void* CSdkFactories::GetNothing29()
{
    return nullptr;
}

int32_t CSdkFactories::GetNNEngineTypes(IList<adas::NNEngineType>*& out)
{
    out = nullptr;
    return KNotProvided;
}

TVersion& CSdkFactories::GetVersion(TVersion& out)
{
    out = tev::TVersion();
    return out;
}

int32_t CSdkFactories::CreateSceneObjectDataList(IList<SceneObjectData>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSoundMarkList(IList<SoundMark>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateTimeDistanceCoordinateList(IList<TimeDistanceCoordinate>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLocationForecastList(IList<weather::LocationForecast>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateConditionsList(IList<weather::Conditions>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateExternalPositionFromNmea(sense::IExternalPosition*& out,
                                                      const IString& sentence)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateExternalPosition(sense::IExternalPosition*& out, int64_t timestamp,
                                              double latitude, double longitude, double altitude,
                                              double speed, double course, double accuracy)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateExternalDataSource(IDataSource*& out,
                                                const IList<sense::EDataType>* types)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDataSourceOverObject(IDataSource*& out, IDataSourceListener& client)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDataSourceFromNumber(IDataSource*& out, int32_t argument)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePlaybackDataSource(IDataSource*& out, const IString& recording)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLiveDataSource(IDataSource*& out, bool alternative)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateWhatThreeWordsProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateUTMProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateBNGProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateGKProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMGRSProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLAMProjection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateWGS84Projection(IProjection*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateTimezoneResult(ITimezoneResult*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable40(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable41a(IShared* argument)
{
    if (argument)
        argument->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable41b(IShared* argument)
{
    if (argument)
        argument->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable42a(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable42b(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateCustomerOrderList(IList<vrp::CustomerOrder>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateFuelPricesList(IList<vrp::FuelPrices>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDestinationList(IList<vrp::IDestination>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDepartureList(IList<vrp::IDeparture>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVrpRouteList(IList<vrp::IRoute>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOptimizationList(IList<vrp::IOptimization>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVehicleConstraintsList(IList<vrp::IVehicleConstraints>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateTerritoryList(IList<vrp::ITerritory>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVehicleList(IList<vrp::IVehicle>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteOrderList(IList<vrp::IRouteOrder>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOptimizationOrderList(IList<vrp::IOptimizationOrder>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOrderList(IList<vrp::IOrder>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDepotList(IList<vrp::IDepot>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateCustomerList(IList<vrp::ICustomer>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVrpRoute(vrp::IRoute*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOptimization(vrp::IOptimization*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDestination(vrp::IDestination*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDeparture(vrp::IDeparture*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateConfigurationParameters(vrp::IConfigurationParameters*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVehicleConstraints(vrp::IVehicleConstraints*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateTerritory(vrp::ITerritory*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateVehicle(vrp::IVehicle*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOrder(vrp::IOrder*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOptimizationOrder(vrp::IOptimizationOrder*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteOrder(vrp::IRouteOrder*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateDepot(vrp::IDepot*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateCustomer(vrp::ICustomer*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMountInfoList(IList<MountInfo>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateIconList(IList<IIcon>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMarkerCollection(IMarkerCollection*& out, int32_t kind,
                                              const void* argument)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMarkerMatchList(IList<IMarkerMatch>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMarkerMatch(IMarkerMatch*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMarkerList(IList<IMarker>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMarker(IMarker*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateScene(IScene*& out, int32_t kind)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateCamera(ICamera*& out, const ICameraSettings& settings)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOverlayItemPositionList(IList<IOverlayItemPosition>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOverlayItemList(IList<IOverlayItem>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::NotSupported53()
{
    return tev::KNotSupported;
}

int32_t CSdkFactories::CreateOverlayCategoryList(IList<IOverlayCategory>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOverlayItemPosition(IOverlayItemPosition*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateOverlayItem(IOverlayItem*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::NotSupported56()
{
    return tev::KNotSupported;
}

int32_t CSdkFactories::CreateOverlayCategory(IOverlayCategory*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRoutesBookmarks(IRoutesBookmarks*& out, const IString& path,
                                             const IString& name)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMapDownloaderService(IMapDownloaderService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateAlarmService(IAlarmService*& out, IAlarmListener& listener)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateIcon(IIcon*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSessionRequestPreferences(sound::ISessionRequestPreferences*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePlayingPreferences(sound::IPlayingPreferences*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePlayer(sound::IPlayer*& out, int32_t kind)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSoundService(sound::IService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSearchPreferences(ISearchPreferences*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePathMatchList(IList<PathMatch>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePathFromData(IPath*& out, const IDataBuffer& data, int32_t format)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePathFromCoordinates(IPath*& out,
                                                 const IList<ICoordinates>& coordinates)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePath(IPath*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRoadInfoList(IList<IRoadInfo>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateAbstractGeometryItemList(IList<IAbstractGeometryItem>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSignpostItemList(IList<ISignpostItem>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateNavigationInstruction(INavigationInstruction*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteInstruction(IRouteInstruction*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteInstructionList(IList<IRouteInstruction>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteSegment(IRouteSegment*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteSegmentList(IList<IRouteSegment>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRoutePreferences(IRoutePreferences*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRoute(IRoute*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateContentStoreItem(IContentStoreItem*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateContentStoreItemList(IList<IContentStoreItem>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRouteList(IList<IRoute>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmarkPositionList(IList<ILandmarkPosition>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmarkList(IList<ILandmark>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmarkCategoryList(IList<ILandmarkCategory>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSignpostDetails(ISignpostDetails*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateSignpostItem(ISignpostItem*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRoadInfo(IRoadInfo*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateTurnDetails(ITurnDetails*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateAbstractGeometry(IAbstractGeometry*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateAbstractGeometryItem(IAbstractGeometryItem*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateEntranceLocations(IEntranceLocations*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmarkCategory(ILandmarkCategory*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmarkPosition(ILandmarkPosition*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLandmark(ILandmark*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::GetPositionService(IPositionService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::GetRoutingService(IRoutingService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::GetNavigationService(INavigationService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::GetGuidedAddressSearchService(IGuidedAddressSearchService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::GetSearchService(ISearchService*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable83a(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable83b(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable83c(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable83d(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable83e(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable84(IShared* argument)
{
    if (argument)
        argument->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable85a(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateNNEngineTypeList(IList<adas::NNEngineType>*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable85c(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable85d(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable85e(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable86a(IShared* first, IShared* second)
{
    if (first)
        first->Release();
    if (second)
        second->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable86b(IShared* first, IShared* second)
{
    if (first)
        first->Release();
    if (second)
        second->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable86c(IShared* first, IShared* second)
{
    if (first)
        first->Release();
    if (second)
        second->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable86d(IShared* first, IShared* second)
{
    if (first)
        first->Release();
    if (second)
        second->Release();
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87a(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87b(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87c(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87d(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87e(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87f(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87g(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::Unavailable87h(IShared*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRecordsFolder(IRecordsFolder*& out, const IString& path, int32_t flags)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateLogMetadata(ILogMetadata*& out, const IString& path, int32_t flags)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateRecorder(IRecorder*& out, IDataSource& source)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreatePermissionsHelper(IPermissionsHelper*& out)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateBufferRenderer(ICanvasBufferRenderer*& out, IScreen& screen)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateBasicShapesRenderer(IBasicShapesRenderer*& out, IScreen& screen)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateCanvas(ICanvas*& out, IScreen& screen)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateMapView(IMapView*& out, IScreen& screen, int32_t kind)
{
    out = nullptr;
    return KNotProvided;
}

int32_t CSdkFactories::CreateScreen(IScreen*& out, const IScreenSettings& settings)
{
    out = nullptr;
    return KNotProvided;
}

const char16_t* CSdkFactories::ErrorText(int32_t code, bool voice)
{
    return nullptr;
}

const char16_t* CSdkFactories::GetErrorTextCopy(int32_t code, bool voice)
{
    return nullptr;
}

const char* CSdkFactories::ErrorTextUtf8(int32_t code)
{
    return nullptr;
}

} // namespace tevImpl
