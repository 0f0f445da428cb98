#pragma once

// tevImpl::CSdkFactories: the part of the SDK object that the object model provides now. It
// implements every slot of tev::ISdk: the factories of the objects that exist (strings, value
// lists of numbers and plain records, lists of lists, parameters and parameter lists, string
// lists, records with texts), ReleaseObject, the shut-down callback list and the ISO code conversions; every other
// slot is an operation of a subsystem not built yet and answers as an unavailable operation
// (-45, a null out-pointer, object arguments released; getters null). The SDK object derives
// from it and overrides the slots of the services it owns.
//
// Threads: the main thread, under the client's engine lock (RegisterShutdownCallback also locks,
// since default objects may be made on pool threads).

#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/IsoCodes.h"

#include "tev/Sdk.h"

#include <mutex>
#include <vector>

namespace tevImpl {

using namespace tev;

class CSdkFactories : public tev::ISdk
{
public:
    CSdkFactories() = default;
    // Runs the shut-down callbacks that are still pending.
    ~CSdkFactories() override;
    CSdkFactories(const CSdkFactories&) = delete;
    CSdkFactories& operator=(const CSdkFactories&) = delete;

    // Runs the registered callbacks once, in registration order, and forgets them (the SDK's
    // destruction; the process-wide SDK pointer still points at this object meanwhile).
    void RunShutdownCallbacks();

    void ReleaseObject(const IShared* object) override;
    void Release() override {}
    void SetApplicationState(int32_t state) override {}
    void SetActive(int32_t active) override {}
    IContentStore* GetContentStore() override { return nullptr; }
    ITrafficService* GetTrafficService() override { return nullptr; }
    ILandmarkStoreManager* GetLandmarkStoreManager() override { return nullptr; }
    IOverlayService* GetOverlayService() override { return nullptr; }
    void* GetNothing10() override { return nullptr; }
    ISdkSettings* GetSdkSettings() override { return nullptr; }
    IIconDatabase* GetIconDatabase() override { return nullptr; }
    IMapDetails* GetMapDetails() override { return nullptr; }
    IGenericCategories* GetGenericCategories() override { return nullptr; }
    IStringFormatter* GetStringFormatter() override { return nullptr; }
    IFileSystem* GetFileSystem() override { return nullptr; }
    IRenderingUtils* GetRenderingUtils() override { return nullptr; }
    IOperationScheduler* GetOperationScheduler() override { return nullptr; }
    IMapSceneConfiguration* GetMapSceneConfiguration() override { return nullptr; }
    vrp::IService* GetVrpService() override { return nullptr; }
    ITimezoneService* GetTimezoneService() override { return nullptr; }
    IProjectionService* GetProjectionService() override { return nullptr; }
    weather::IService* GetWeatherService() override { return nullptr; }
    IISOCodeConversions* GetISOCodeConversions() override;
    IScene* GetDefaultMapScene(bool create) override { return nullptr; }
    void* GetExtendedInterface(int32_t id) override { return nullptr; }
    ITransferStatistics* GetServicesListStatistics() override { return nullptr; }
    void* GetNothing28() override { return nullptr; }
    void* GetNothing29() override { return nullptr; }
    int32_t GetNNEngineTypes(IList<adas::NNEngineType>*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetSavePolicy() override;
    void SetSavePolicy(int32_t policy) override;
    TVersion& GetVersion(TVersion& out) override { out = tev::TVersion(); return out; }
    int32_t CreateChronometer(IChronometer*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRectList(IList<RectType<int>>*& out) override;
    int32_t CreateSceneObjectDataList(IList<SceneObjectData>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSoundMarkList(IList<SoundMark>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTimeDistanceCoordinateList(IList<TimeDistanceCoordinate>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLocationForecastList(IList<weather::LocationForecast>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateConditionsList(IList<weather::Conditions>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateWeatherParameterList(IList<weather::Parameter>*& out) override;
    int32_t CreateLogUploader(ILogUploader*& out, IProgressListener& listener) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalCamera(sense::IExternalCamera*& out, int64_t timestamp, const void* frameDescription, const void* data, uint64_t size) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalRotationRate(sense::IExternalRotationRate*& out, int64_t timestamp, double x, double y, double z) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalAcceleration(sense::IExternalAcceleration*& out, int64_t timestamp, double x, double y, double z) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalPositionFromNmea(sense::IExternalPosition*& out, const IString& sentence) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalPosition(sense::IExternalPosition*& out, int64_t timestamp, double latitude, double longitude, double altitude, double speed, double course, double accuracy) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalDataSource(IDataSource*& out, const IList<sense::EDataType>* types) override { out = nullptr; return KNotProvided; }
    int32_t CreateDataSourceOverObject(IDataSource*& out, IDataSourceListener& client) override { out = nullptr; return KNotProvided; }
    int32_t CreateDataSourceFromNumber(IDataSource*& out, int32_t argument) override { out = nullptr; return KNotProvided; }
    int32_t CreatePlaybackDataSource(IDataSource*& out, const IString& recording) override { out = nullptr; return KNotProvided; }
    int32_t CreateLiveDataSource(IDataSource*& out, bool alternative) override { out = nullptr; return KNotProvided; }
    int32_t CreateWhatThreeWordsProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateUTMProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateBNGProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateGKProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMGRSProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLAMProjection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateWGS84Projection(IProjection*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTimezoneResult(ITimezoneResult*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable40(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable41a(IShared* argument) override { if (argument) argument->Release(); return KNotProvided; }
    int32_t Unavailable41b(IShared* argument) override { if (argument) argument->Release(); return KNotProvided; }
    int32_t Unavailable42a(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable42b(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCustomerOrderList(IList<vrp::CustomerOrder>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateFuelPricesList(IList<vrp::FuelPrices>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateFuelPricePairList(IList<vrp::FuelPricePair>*& out) override;
    int32_t CreateDestinationList(IList<vrp::IDestination>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateDepartureList(IList<vrp::IDeparture>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCustomDataList(IList<vrp::CustomData>*& out) override;
    int32_t CreateOrderPairList(IList<vrp::OrderPair>*& out) override;
    int32_t CreateVrpRouteList(IList<vrp::IRoute>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOptimizationList(IList<vrp::IOptimization>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVehicleConstraintsList(IList<vrp::IVehicleConstraints>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTerritoryList(IList<vrp::ITerritory>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVehicleList(IList<vrp::IVehicle>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteOrderList(IList<vrp::IRouteOrder>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOptimizationOrderList(IList<vrp::IOptimizationOrder>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOrderList(IList<vrp::IOrder>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateDepotList(IList<vrp::IDepot>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCustomerList(IList<vrp::ICustomer>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVrpRoute(vrp::IRoute*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOptimization(vrp::IOptimization*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateDestination(vrp::IDestination*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateDeparture(vrp::IDeparture*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateConfigurationParameters(vrp::IConfigurationParameters*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVehicleConstraints(vrp::IVehicleConstraints*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTerritory(vrp::ITerritory*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVehicle(vrp::IVehicle*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOrder(vrp::IOrder*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOptimizationOrder(vrp::IOptimizationOrder*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteOrder(vrp::IRouteOrder*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateDepot(vrp::IDepot*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCustomer(vrp::ICustomer*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateFileSystemFolderList(IList<FileSystemFolder>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateFileSystemFileList(IList<FileSystemFile>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMountInfoList(IList<MountInfo>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateIconList(IList<IIcon>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMarkerCollection(IMarkerCollection*& out, int32_t kind, const void* argument) override { out = nullptr; return KNotProvided; }
    int32_t CreateMarkerMatchList(IList<IMarkerMatch>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMarkerMatch(IMarkerMatch*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMarkerList(IList<IMarker>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMarker(IMarker*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateScene(IScene*& out, int32_t kind) override { out = nullptr; return KNotProvided; }
    int32_t CreateCamera(ICamera*& out, const ICameraSettings& settings) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteTrafficEventList(IList<IRouteTrafficEvent>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTrafficEventList(IList<ITrafficEvent>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTrafficEvent(ITrafficEvent*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteTrafficEvent(IRouteTrafficEvent*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateExternalInfo(IExternalInfo*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOverlayItemPositionList(IList<IOverlayItemPosition>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOverlayItemList(IList<IOverlayItem>*& out) override { out = nullptr; return KNotProvided; }
    int32_t NotSupported53() override { return tev::KNotSupported; }
    int32_t CreateOverlayCategoryList(IList<IOverlayCategory>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOverlayItemPosition(IOverlayItemPosition*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateOverlayItem(IOverlayItem*& out) override { out = nullptr; return KNotProvided; }
    int32_t NotSupported56() override { return tev::KNotSupported; }
    int32_t CreateOverlayCategory(IOverlayCategory*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateParameterList(IList<IParameter>*& out) override;
    int32_t CreateParameterWithList(IParameter*& out, const IString& key, const IList<IParameter>& value, const IString* name) override;
    int32_t CreateParameterWithText(IParameter*& out, const IString& key, const IString& value, const IString* name) override;
    int32_t CreateParameterWithDouble(IParameter*& out, const IString& key, double value, const IString* name) override;
    int32_t CreateParameterWithInt64(IParameter*& out, const IString& key, int64_t value, const IString* name) override;
    int32_t CreateParameterWithBool(IParameter*& out, const IString& key, bool value, const IString* name) override;
    int32_t CreateParameter(IParameter*& out) override;
    int32_t CreateDataBuffer(IDataBuffer*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateExpiredContentList(IList<ExpiredContent>*& out) override;
    int32_t CreateStyleLayerInfoList(IList<StyleLayerInfo>*& out) override;
    int32_t CreateSteepSectionList(IList<SteepSection>*& out) override;
    int32_t CreateRoadTypeSectionList(IList<RoadTypeSection>*& out) override;
    int32_t CreateSurfaceSectionList(IList<SurfaceSection>*& out) override;
    int32_t CreateClimbSectionList(IList<ClimbSection>*& out) override;
    int32_t CreateDataTypeList(IList<sense::EDataType>*& out) override;
    int32_t CreateFloatListList(IList<IList<float>>*& out) override;
    int32_t CreateFloatList(IList<float>*& out) override;
    int32_t CreateInt64ListList(IList<IList<int64_t>>*& out) override;
    int32_t CreateInt64List(IList<int64_t>*& out) override;
    int32_t CreateIntListList(IList<IList<int>>*& out) override;
    int32_t CreateIntList(IList<int>*& out) override;
    int32_t CreateRoutesBookmarks(IRoutesBookmarks*& out, const IString& path, const IString& name) override { out = nullptr; return KNotProvided; }
    int32_t CreateVoiceList(IList<IVoice>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateVoice(IVoice*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLanguageList(IList<ILanguage>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLanguage(ILanguage*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRectangleAreaList(IList<IRectangleGeographicArea>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePolygonAreaList(IList<IPolygonGeographicArea>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCircleAreaList(IList<ICircleGeographicArea>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateMapDownloaderService(IMapDownloaderService*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateAlarmService(IAlarmService*& out, IAlarmListener& listener) override { out = nullptr; return KNotProvided; }
    int32_t CreateIconFromFile(IIcon*& out, const IString& path) override { out = nullptr; return KNotProvided; }
    int32_t CreateIconFromData(IIcon*& out, const IDataBuffer& data) override { out = nullptr; return KNotProvided; }
    int32_t CreateIcon(IIcon*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSessionRequestPreferences(sound::ISessionRequestPreferences*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePlayingPreferences(sound::IPlayingPreferences*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePlayer(sound::IPlayer*& out, int32_t kind) override { out = nullptr; return KNotProvided; }
    int32_t CreateSoundService(sound::IService*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSettingsService(ISettingsService*& out, const IString& store) override { out = nullptr; return KNotProvided; }
    int32_t CreateSearchPreferences(ISearchPreferences*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePathMatchList(IList<PathMatch>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePathFromData(IPath*& out, const IDataBuffer& data, int32_t format) override { out = nullptr; return KNotProvided; }
    int32_t CreatePathFromCoordinates(IPath*& out, const IList<ICoordinates>& coordinates) override { out = nullptr; return KNotProvided; }
    int32_t CreatePath(IPath*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCoordinatesList(IList<ICoordinates>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRoadInfoList(IList<IRoadInfo>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateAbstractGeometryItemList(IList<IAbstractGeometryItem>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSignpostItemList(IList<ISignpostItem>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateStringList(IList<IString>*& out) override;
    int32_t CreateNavigationInstruction(INavigationInstruction*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteInstruction(IRouteInstruction*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteInstructionList(IList<IRouteInstruction>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteSegment(IRouteSegment*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteSegmentList(IList<IRouteSegment>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTilesCollectionArea(ITilesCollectionGeographicArea*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRectangleArea(IRectangleGeographicArea*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreatePolygonArea(IPolygonGeographicArea*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCircleArea(ICircleGeographicArea*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRoutePreferences(IRoutePreferences*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRoute(IRoute*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateContentStoreItem(IContentStoreItem*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateContentStoreItemList(IList<IContentStoreItem>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRouteList(IList<IRoute>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateContactInfo(IContactInfo*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmarkPositionList(IList<ILandmarkPosition>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmarkList(IList<ILandmark>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmarkCategoryList(IList<ILandmarkCategory>*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSignpostDetails(ISignpostDetails*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateSignpostItem(ISignpostItem*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRoadInfo(IRoadInfo*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateTurnDetails(ITurnDetails*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateAbstractGeometry(IAbstractGeometry*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateAbstractGeometryItem(IAbstractGeometryItem*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateEntranceLocations(IEntranceLocations*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmarkCategory(ILandmarkCategory*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmarkPosition(ILandmarkPosition*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateLandmark(ILandmark*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateStringFromUtf32(IString*& out, const uint32_t* text, int32_t count) override;
    int32_t CreateStringFromText(IString*& out, const char16_t* text, int32_t count) override;
    int32_t CreateStringFromUtf8(IString*& out, const char* text, int32_t count) override;
    int32_t CreateString(IString*& out) override;
    int32_t CreateTime(ITime*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateCoordinates(ICoordinates*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateAddressInfo(IAddressInfo*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetPositionService(IPositionService*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetRoutingService(IRoutingService*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetNavigationService(INavigationService*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetGuidedAddressSearchService(IGuidedAddressSearchService*& out) override { out = nullptr; return KNotProvided; }
    int32_t GetSearchService(ISearchService*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable83a(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable83b(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable83c(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable83d(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable83e(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable84(IShared* argument) override { if (argument) argument->Release(); return KNotProvided; }
    int32_t Unavailable85a(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateNNEngineTypeList(IList<adas::NNEngineType>*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable85c(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable85d(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable85e(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable86a(IShared* first, IShared* second) override { if (first) first->Release(); if (second) second->Release(); return KNotProvided; }
    int32_t Unavailable86b(IShared* first, IShared* second) override { if (first) first->Release(); if (second) second->Release(); return KNotProvided; }
    int32_t Unavailable86c(IShared* first, IShared* second) override { if (first) first->Release(); if (second) second->Release(); return KNotProvided; }
    int32_t Unavailable86d(IShared* first, IShared* second) override { if (first) first->Release(); if (second) second->Release(); return KNotProvided; }
    int32_t Unavailable87a(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87b(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87c(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87d(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87e(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87f(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87g(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t Unavailable87h(IShared*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateRecordsFolder(IRecordsFolder*& out, const IString& path, int32_t flags) override { out = nullptr; return KNotProvided; }
    int32_t CreateLogMetadata(ILogMetadata*& out, const IString& path, int32_t flags) override { out = nullptr; return KNotProvided; }
    int32_t CreateRecorder(IRecorder*& out, IDataSource& source) override { out = nullptr; return KNotProvided; }
    int32_t CreatePermissionsHelper(IPermissionsHelper*& out) override { out = nullptr; return KNotProvided; }
    int32_t CreateBufferRenderer(ICanvasBufferRenderer*& out, IScreen& screen) override { out = nullptr; return KNotProvided; }
    int32_t CreateBasicShapesRenderer(IBasicShapesRenderer*& out, IScreen& screen) override { out = nullptr; return KNotProvided; }
    int32_t CreateCanvas(ICanvas*& out, IScreen& screen) override { out = nullptr; return KNotProvided; }
    int32_t CreateMapView(IMapView*& out, IScreen& screen, int32_t kind) override { out = nullptr; return KNotProvided; }
    int32_t CreateScreen(IScreen*& out, const IScreenSettings& settings) override { out = nullptr; return KNotProvided; }
    void RecordRunException(int32_t code, const IString& message) override {}
    void RegisterShutdownCallback(void (*callback)()) override;
    const char16_t* ErrorText(int32_t code, bool voice) override { return nullptr; }
    const char16_t* GetErrorTextCopy(int32_t code, bool voice) override { return nullptr; }
    const char* ErrorTextUtf8(int32_t code) override { return nullptr; }

private:
    std::mutex m_callbacksLock;
    std::vector<void (*)()> m_callbacks;
    int32_t m_savePolicy = 0;
    CISOCodeConversions* m_isoCodes = nullptr;
};

} // namespace tevImpl
