#pragma once

// tevImpl::CSdkFactories: the part of the SDK object that the object model provides now. It
// implements every slot of tev::ISdk: the factories of the objects that exist (strings, value
// lists of numbers and plain records, lists of lists, parameters and parameter lists, string
// lists, records with texts), ReleaseObject, the shut-down callback list and the ISO code
// conversions; every other slot is an operation of a subsystem not built yet and answers as an
// unavailable operation
// (-45, a null out-pointer, object arguments released; getters null). The SDK object derives
// from it and overrides the slots of the services it owns.
//
// Threads: the main thread, under the client's engine lock (RegisterShutdownCallback also locks,
// since default objects may be made on pool threads).

#include "Engine/ApiImpl/Factories.h"
#include "Engine/ApiImpl/FileSystemImpl.h"
#include "Engine/ApiImpl/IsoCodes.h"
#include "Engine/ApiImpl/StringFormatterImpl.h"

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
    void Release() override;
    void SetApplicationState(int32_t state) override;
    void SetActive(int32_t active) override;
    IContentStore* GetContentStore() override;
    ITrafficService* GetTrafficService() override;
    ILandmarkStoreManager* GetLandmarkStoreManager() override;
    IOverlayService* GetOverlayService() override;
    void* GetNothing10() override;
    ISdkSettings* GetSdkSettings() override;
    IIconDatabase* GetIconDatabase() override;
    IMapDetails* GetMapDetails() override;
    IGenericCategories* GetGenericCategories() override;
    IStringFormatter* GetStringFormatter() override;
    IFileSystem* GetFileSystem() override;
    IRenderingUtils* GetRenderingUtils() override;
    IOperationScheduler* GetOperationScheduler() override;
    IMapSceneConfiguration* GetMapSceneConfiguration() override;
    vrp::IService* GetVrpService() override;
    ITimezoneService* GetTimezoneService() override;
    IProjectionService* GetProjectionService() override;
    weather::IService* GetWeatherService() override;
    IISOCodeConversions* GetISOCodeConversions() override;
    IScene* GetDefaultMapScene(bool create) override;
    void* GetExtendedInterface(int32_t id) override;
    ITransferStatistics* GetServicesListStatistics() override;
    void* GetNothing28() override;
    void* GetNothing29() override;
    int32_t GetNNEngineTypes(IList<adas::NNEngineType>*& out) override;
    int32_t GetSavePolicy() override;
    void SetSavePolicy(int32_t policy) override;
    TVersion& GetVersion(TVersion& out) override;
    int32_t CreateChronometer(IChronometer*& out) override;
    int32_t CreateRectList(IList<RectType<int>>*& out) override;
    int32_t CreateSceneObjectDataList(IList<SceneObjectData>*& out) override;
    int32_t CreateSoundMarkList(IList<SoundMark>*& out) override;
    int32_t CreateTimeDistanceCoordinateList(IList<TimeDistanceCoordinate>*& out) override;
    int32_t CreateLocationForecastList(IList<weather::LocationForecast>*& out) override;
    int32_t CreateConditionsList(IList<weather::Conditions>*& out) override;
    int32_t CreateWeatherParameterList(IList<weather::Parameter>*& out) override;
    int32_t CreateLogUploader(ILogUploader*& out,
                              const Listener<ILogUploaderListener>& listener) override;
    int32_t CreateExternalCamera(std::shared_ptr<sense::ICamera>& out, int64_t timestamp,
                                 const sense::TCameraConfiguration& configuration, uint8_t* frame,
                                 int32_t frameKind) override;
    int32_t CreateExternalRotationRate(std::shared_ptr<sense::IRotationRate>& out,
                                       int64_t timestamp, double x, double y, double z) override;
    int32_t CreateExternalAcceleration(std::shared_ptr<sense::IAcceleration>& out,
                                       int64_t timestamp, double x, double y, double z,
                                       int32_t unit) override;
    int32_t CreateExternalPositionFromNmea(sense::IExternalPosition*& out,
                                           const IString& sentence) override;
    int32_t CreateExternalPosition(sense::IExternalPosition*& out, int64_t timestamp,
                                   double latitude, double longitude, double altitude, double speed,
                                   double course, double accuracy) override;
    int32_t CreateExternalDataSource(IDataSource*& out,
                                     const IList<sense::EDataType>* types) override;
    int32_t CreateDataSourceOverObject(IDataSource*& out, IDataSourceListener& client) override;
    int32_t CreateDataSourceFromNumber(IDataSource*& out, int32_t argument) override;
    int32_t CreatePlaybackDataSource(IDataSource*& out, const IString& recording) override;
    int32_t CreateLiveDataSource(IDataSource*& out, bool alternative) override;
    int32_t CreateWhatThreeWordsProjection(IProjection*& out) override;
    int32_t CreateUTMProjection(IProjection*& out) override;
    int32_t CreateBNGProjection(IProjection*& out) override;
    int32_t CreateGKProjection(IProjection*& out) override;
    int32_t CreateMGRSProjection(IProjection*& out) override;
    int32_t CreateLAMProjection(IProjection*& out) override;
    int32_t CreateWGS84Projection(IProjection*& out) override;
    int32_t CreateTimezoneResult(ITimezoneResult*& out) override;
    int32_t Unavailable40(IShared*& out) override;
    int32_t Unavailable41a(IShared* argument) override;
    int32_t Unavailable41b(IShared* argument) override;
    int32_t Unavailable42a(IShared*& out) override;
    int32_t Unavailable42b(IShared*& out) override;
    int32_t CreateCustomerOrderList(IList<vrp::CustomerOrder>*& out) override;
    int32_t CreateFuelPricesList(IList<vrp::FuelPrices>*& out) override;
    int32_t CreateFuelPricePairList(IList<vrp::FuelPricePair>*& out) override;
    int32_t CreateDestinationList(IList<vrp::IDestination>*& out) override;
    int32_t CreateDepartureList(IList<vrp::IDeparture>*& out) override;
    int32_t CreateCustomDataList(IList<vrp::CustomData>*& out) override;
    int32_t CreateOrderPairList(IList<vrp::OrderPair>*& out) override;
    int32_t CreateVrpRouteList(IList<vrp::IRoute>*& out) override;
    int32_t CreateOptimizationList(IList<vrp::IOptimization>*& out) override;
    int32_t CreateVehicleConstraintsList(IList<vrp::IVehicleConstraints>*& out) override;
    int32_t CreateTerritoryList(IList<vrp::ITerritory>*& out) override;
    int32_t CreateVehicleList(IList<vrp::IVehicle>*& out) override;
    int32_t CreateRouteOrderList(IList<vrp::IRouteOrder>*& out) override;
    int32_t CreateOptimizationOrderList(IList<vrp::IOptimizationOrder>*& out) override;
    int32_t CreateOrderList(IList<vrp::IOrder>*& out) override;
    int32_t CreateDepotList(IList<vrp::IDepot>*& out) override;
    int32_t CreateCustomerList(IList<vrp::ICustomer>*& out) override;
    int32_t CreateVrpRoute(vrp::IRoute*& out) override;
    int32_t CreateOptimization(vrp::IOptimization*& out) override;
    int32_t CreateDestination(vrp::IDestination*& out) override;
    int32_t CreateDeparture(vrp::IDeparture*& out) override;
    int32_t CreateConfigurationParameters(vrp::IConfigurationParameters*& out) override;
    int32_t CreateVehicleConstraints(vrp::IVehicleConstraints*& out) override;
    int32_t CreateTerritory(vrp::ITerritory*& out) override;
    int32_t CreateVehicle(vrp::IVehicle*& out) override;
    int32_t CreateOrder(vrp::IOrder*& out) override;
    int32_t CreateOptimizationOrder(vrp::IOptimizationOrder*& out) override;
    int32_t CreateRouteOrder(vrp::IRouteOrder*& out) override;
    int32_t CreateDepot(vrp::IDepot*& out) override;
    int32_t CreateCustomer(vrp::ICustomer*& out) override;
    int32_t CreateFileSystemFolderList(IList<FileSystemFolder>*& out) override;
    int32_t CreateFileSystemFileList(IList<FileSystemFile>*& out) override;
    int32_t CreateMountInfoList(IList<MountInfo>*& out) override;
    int32_t CreateIconList(IList<IIcon>*& out) override;
    int32_t CreateMarkerCollection(IMarkerCollection*& out, int32_t kind,
                                   const void* argument) override;
    int32_t CreateMarkerMatchList(IList<IMarkerMatch>*& out) override;
    int32_t CreateMarkerMatch(IMarkerMatch*& out) override;
    int32_t CreateMarkerList(IList<IMarker>*& out) override;
    int32_t CreateMarker(IMarker*& out) override;
    int32_t CreateScene(IScene*& out, int32_t kind) override;
    int32_t CreateCamera(ICamera*& out, const ICameraSettings& settings) override;
    int32_t CreateRouteTrafficEventList(IList<IRouteTrafficEvent>*& out) override;
    int32_t CreateTrafficEventList(IList<ITrafficEvent>*& out) override;
    int32_t CreateTrafficEvent(ITrafficEvent*& out) override;
    int32_t CreateRouteTrafficEvent(IRouteTrafficEvent*& out) override;
    int32_t CreateExternalInfo(IExternalInfo*& out) override;
    int32_t CreateOverlayItemPositionList(IList<IOverlayItemPosition>*& out) override;
    int32_t CreateOverlayItemList(IList<IOverlayItem>*& out) override;
    int32_t NotSupported53() override;
    int32_t CreateOverlayCategoryList(IList<IOverlayCategory>*& out) override;
    int32_t CreateOverlayItemPosition(IOverlayItemPosition*& out) override;
    int32_t CreateOverlayItem(IOverlayItem*& out) override;
    int32_t NotSupported56() override;
    int32_t CreateOverlayCategory(IOverlayCategory*& out) override;
    int32_t CreateParameterList(IList<IParameter>*& out) override;
    int32_t CreateParameterWithList(IParameter*& out, const IString& key,
                                    const IList<IParameter>& value, const IString* name) override;
    int32_t CreateParameterWithText(IParameter*& out, const IString& key, const IString& value,
                                    const IString* name) override;
    int32_t CreateParameterWithDouble(IParameter*& out, const IString& key, double value,
                                      const IString* name) override;
    int32_t CreateParameterWithInt64(IParameter*& out, const IString& key, int64_t value,
                                     const IString* name) override;
    int32_t CreateParameterWithBool(IParameter*& out, const IString& key, bool value,
                                    const IString* name) override;
    int32_t CreateParameter(IParameter*& out) override;
    int32_t CreateDataBuffer(IDataBuffer*& out) override;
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
    int32_t CreateRoutesBookmarks(IRoutesBookmarks*& out, const IString& path,
                                  const IString& name) override;
    int32_t CreateVoiceList(IList<IVoice>*& out) override;
    int32_t CreateVoice(IVoice*& out) override;
    int32_t CreateLanguageList(IList<ILanguage>*& out) override;
    int32_t CreateLanguage(ILanguage*& out) override;
    int32_t CreateRectangleAreaList(IList<IRectangleGeographicArea>*& out) override;
    int32_t CreatePolygonAreaList(IList<IPolygonGeographicArea>*& out) override;
    int32_t CreateCircleAreaList(IList<ICircleGeographicArea>*& out) override;
    int32_t CreateMapDownloaderService(IMapDownloaderService*& out) override;
    int32_t CreateAlarmService(IAlarmService*& out, IAlarmListener& listener) override;
    int32_t CreateIconFromFile(IIcon*& out, const IString& path) override;
    int32_t CreateIconFromData(IIcon*& out, const IDataBuffer& data, int32_t format) override;
    int32_t CreateIcon(IIcon*& out) override;
    int32_t CreateSessionRequestPreferences(sound::ISessionRequestPreferences*& out) override;
    int32_t CreatePlayingPreferences(sound::IPlayingPreferences*& out) override;
    int32_t CreatePlayer(sound::IPlayer*& out, int32_t kind) override;
    int32_t CreateSoundService(sound::IService*& out) override;
    int32_t CreateSettingsService(ISettingsService*& out, const IString& store) override;
    int32_t CreateSearchPreferences(ISearchPreferences*& out) override;
    int32_t CreatePathMatchList(IList<PathMatch>*& out) override;
    int32_t CreatePathFromData(IPath*& out, const IDataBuffer& data, int32_t format) override;
    int32_t CreatePathFromCoordinates(IPath*& out, const IList<ICoordinates>& coordinates) override;
    int32_t CreatePath(IPath*& out) override;
    int32_t CreateCoordinatesList(IList<ICoordinates>*& out) override;
    int32_t CreateRoadInfoList(IList<IRoadInfo>*& out) override;
    int32_t CreateAbstractGeometryItemList(IList<IAbstractGeometryItem>*& out) override;
    int32_t CreateSignpostItemList(IList<ISignpostItem>*& out) override;
    int32_t CreateStringList(IList<IString>*& out) override;
    int32_t CreateNavigationInstruction(INavigationInstruction*& out) override;
    int32_t CreateRouteInstruction(IRouteInstruction*& out) override;
    int32_t CreateRouteInstructionList(IList<IRouteInstruction>*& out) override;
    int32_t CreateRouteSegment(IRouteSegment*& out) override;
    int32_t CreateRouteSegmentList(IList<IRouteSegment>*& out) override;
    int32_t CreateTilesCollectionArea(ITilesCollectionGeographicArea*& out) override;
    int32_t CreateRectangleArea(IRectangleGeographicArea*& out) override;
    int32_t CreatePolygonArea(IPolygonGeographicArea*& out) override;
    int32_t CreateCircleArea(ICircleGeographicArea*& out) override;
    int32_t CreateRoutePreferences(IRoutePreferences*& out) override;
    int32_t CreateRoute(IRoute*& out) override;
    int32_t CreateContentStoreItem(IContentStoreItem*& out) override;
    int32_t CreateContentStoreItemList(IList<IContentStoreItem>*& out) override;
    int32_t CreateRouteList(IList<IRoute>*& out) override;
    int32_t CreateContactInfo(IContactInfo*& out) override;
    int32_t CreateLandmarkPositionList(IList<ILandmarkPosition>*& out) override;
    int32_t CreateLandmarkList(IList<ILandmark>*& out) override;
    int32_t CreateLandmarkCategoryList(IList<ILandmarkCategory>*& out) override;
    int32_t CreateSignpostDetails(ISignpostDetails*& out) override;
    int32_t CreateSignpostItem(ISignpostItem*& out) override;
    int32_t CreateRoadInfo(IRoadInfo*& out) override;
    int32_t CreateTurnDetails(ITurnDetails*& out) override;
    int32_t CreateAbstractGeometry(IAbstractGeometry*& out) override;
    int32_t CreateAbstractGeometryItem(IAbstractGeometryItem*& out) override;
    int32_t CreateEntranceLocations(IEntranceLocations*& out) override;
    int32_t CreateLandmarkCategory(ILandmarkCategory*& out) override;
    int32_t CreateLandmarkPosition(ILandmarkPosition*& out) override;
    int32_t CreateLandmark(ILandmark*& out) override;
    int32_t CreateStringFromUtf32(IString*& out, const uint32_t* text, int32_t count) override;
    int32_t CreateStringFromText(IString*& out, const char16_t* text, int32_t count) override;
    int32_t CreateStringFromUtf8(IString*& out, const char* text, int32_t count) override;
    int32_t CreateString(IString*& out) override;
    int32_t CreateTime(ITime*& out) override;
    int32_t CreateCoordinates(ICoordinates*& out) override;
    int32_t CreateAddressInfo(IAddressInfo*& out) override;
    int32_t GetPositionService(IPositionService*& out) override;
    int32_t GetRoutingService(IRoutingService*& out) override;
    int32_t GetNavigationService(INavigationService*& out) override;
    int32_t GetGuidedAddressSearchService(IGuidedAddressSearchService*& out) override;
    int32_t GetSearchService(ISearchService*& out) override;
    int32_t Unavailable83a(IShared*& out) override;
    int32_t Unavailable83b(IShared*& out) override;
    int32_t Unavailable83c(IShared*& out) override;
    int32_t Unavailable83d(IShared*& out) override;
    int32_t Unavailable83e(IShared*& out) override;
    int32_t Unavailable84(IShared* argument) override;
    int32_t Unavailable85a(IShared*& out) override;
    int32_t CreateNNEngineTypeList(IList<adas::NNEngineType>*& out) override;
    int32_t Unavailable85c(IShared*& out) override;
    int32_t Unavailable85d(IShared*& out) override;
    int32_t Unavailable85e(IShared*& out) override;
    int32_t Unavailable86a(IShared* first, IShared* second) override;
    int32_t Unavailable86b(IShared* first, IShared* second) override;
    int32_t Unavailable86c(IShared* first, IShared* second) override;
    int32_t Unavailable86d(IShared* first, IShared* second) override;
    int32_t Unavailable87a(IShared*& out) override;
    int32_t Unavailable87b(IShared*& out) override;
    int32_t Unavailable87c(IShared*& out) override;
    int32_t Unavailable87d(IShared*& out) override;
    int32_t Unavailable87e(IShared*& out) override;
    int32_t Unavailable87f(IShared*& out) override;
    int32_t Unavailable87g(IShared*& out) override;
    int32_t Unavailable87h(IShared*& out) override;
    int32_t CreateRecordsFolder(IRecordsFolder*& out, const IString& path, int32_t flags) override;
    int32_t CreateLogMetadata(ILogMetadata*& out, const IString& path, int32_t flags) override;
    int32_t CreateRecorder(IRecorder*& out, IDataSource& source) override;
    int32_t CreatePermissionsHelper(IPermissionsHelper*& out) override;
    int32_t CreateBufferRenderer(ICanvasBufferRenderer*& out, IScreen& screen) override;
    int32_t CreateBasicShapesRenderer(IBasicShapesRenderer*& out, IScreen& screen) override;
    int32_t CreateCanvas(ICanvas*& out, IScreen& screen) override;
    int32_t CreateMapView(IMapView*& out, IScreen& screen, int32_t kind) override;
    int32_t CreateScreen(IScreen*& out, const IScreenSettings& settings) override;
    void RecordRunException(int32_t code, const IString& message) override;
    void RegisterShutdownCallback(void (*callback)()) override;
    const char16_t* ErrorText(int32_t code, bool voice) override;
    const char16_t* GetErrorTextCopy(int32_t code, bool voice) override;
    const char* ErrorTextUtf8(int32_t code) override;

private:
    std::mutex m_callbacksLock;
    std::vector<void (*)()> m_callbacks;
    int32_t m_savePolicy = 0;
    CISOCodeConversions* m_isoCodes = nullptr;
    CStringFormatter* m_stringFormatter = nullptr; // made on first request
    CFileSystem* m_fileSystem = nullptr;           // made on first request
    CRenderingUtils* m_renderingUtils = nullptr;   // made on first request
};

} // namespace tevImpl
