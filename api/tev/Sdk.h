#pragma once

// tev::ISdk: the interface of the SDK object, through which every client reaches the engine. It
// hands out the engine's services, creates every public-interface object, frees the objects the
// SDK owns, keeps the shut-down callbacks and answers the texts of result codes. The order of the
// operations is the order of the interface's table and is part of the interface.
//
// Factories take an out-pointer first and answer 0 with an object whose count is 1 and that the
// SDK owns, or -14 (KNoMemory) with null. Operations this system does not provide set their
// out-pointer to null, release an object argument passed to them, and answer -45. Getters return
// objects the SDK keeps; the caller does not release them.
//
// Threads: every operation is called on the main thread under the client's engine lock.

#include "tev/Result.h"
#include "tev/Shared.h"

#include <cstdint>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tev {

template <typename T> class IList;
class IString;
class IParameter;
class IIcon;
class IISOCodeConversions;
class ICoordinates;
class ITime;
class IChronometer;
class IContentStore;
class ITrafficService;
class ILandmarkStoreManager;
class IOverlayService;
class ISdkSettings;
class IIconDatabase;
class IMapDetails;
class IGenericCategories;
class IStringFormatter;
class IFileSystem;
class IRenderingUtils;
class IOperationScheduler;
class IMapSceneConfiguration;
class ITimezoneService;
class IProjectionService;
class IScene;
class ITransferStatistics;
class ILogUploader;
class IProgressListener;
class ILogUploaderListener;
template <class T> struct Listener;
class IDataSource;
class IProjection;
class ITimezoneResult;
class IMarkerCollection;
class IMarkerMatch;
class IMarker;
class ICamera;
class ICameraSettings;
class ITrafficEvent;
class IRouteTrafficEvent;
class IExternalInfo;
class IOverlayItemPosition;
class IOverlayItem;
class IOverlayCategory;
class IDataBuffer;
class IRoutesBookmarks;
class IVoice;
class ILanguage;
class IGeographicArea;
class IRectangleGeographicArea;
class IPolygonGeographicArea;
class ICircleGeographicArea;
class ITilesCollectionGeographicArea;
class IMapDownloaderService;
class IAlarmService;
class IAlarmListener;
class ISettingsService;
class ISearchPreferences;
class IPath;
class IRoadInfo;
class IAbstractGeometryItem;
class IAbstractGeometry;
class ISignpostItem;
class ISignpostDetails;
class ITurnDetails;
class INavigationInstruction;
class IRouteInstruction;
class IRouteSegment;
class IRoutePreferences;
class IRoute;
class IContentStoreItem;
class IContactInfo;
class ILandmarkPosition;
class ILandmark;
class ILandmarkCategory;
class IEntranceLocations;
class IAddressInfo;
class IPositionService;
class IRoutingService;
class INavigationService;
class IGuidedAddressSearchService;
class ISearchService;
class IRecordsFolder;
class ILogMetadata;
class IRecorder;
class IPermissionsHelper;
class ICanvasBufferRenderer;
class IBasicShapesRenderer;
class ICanvas;
class IMapView;
class IScreen;
class IScreenSettings;
class IDataSourceListener;
class IOffboardListener;
template <typename T> struct RectType;
struct ClimbSection;
struct SteepSection;
struct SurfaceSection;
struct RoadTypeSection;
struct ExpiredContent;
struct StyleLayerInfo;
struct SoundMark;
struct PathMatch;
struct TimeDistanceCoordinate;
struct SceneObjectData;
struct MountInfo;
struct FileSystemFile;
struct FileSystemFolder;

namespace sense {
enum EDataType : int32_t;
class ICamera;
class IRotationRate;
class IAcceleration;
struct TCameraConfiguration;
class IExternalPosition;
} // namespace sense

namespace weather {
class IService;
struct LocationForecast;
struct Conditions;
struct Parameter;
} // namespace weather

namespace vrp {
class IService;
class ICustomer;
class IDeparture;
class IDepot;
class IDestination;
class IOptimization;
class IOptimizationOrder;
class IOrder;
class IRoute;
class IRouteOrder;
class ITerritory;
class IVehicle;
class IVehicleConstraints;
class IConfigurationParameters;
struct CustomerOrder;
struct FuelPrices;
struct FuelPricePair;
struct CustomData;
struct OrderPair;
} // namespace vrp

namespace adas {
struct NNEngineType;
} // namespace adas

namespace sound {
class ISessionRequestPreferences;
class IPlayingPreferences;
class IPlayer;
class IService;
} // namespace sound

// The engine's version: four numbers and the source revision text.
struct TVersion
{
    uint8_t m_major = 0;
    uint8_t m_minor = 0;
    uint8_t m_build = 0;
    uint8_t m_revision = 0;
    const char* m_sourceRevision = nullptr;
};

class ISdk
{
public:
    // 1. Releases the SDK's services and runs the shut-down callbacks.
    virtual ~ISdk() = default;
    // 2. Deletes an SDK-owned object through its deleting destructor; null is ignored.
    virtual void ReleaseObject(const IShared* object) = 0;
    // 3.
    virtual void Release() = 0;
    // 4.-5.
    virtual void SetApplicationState(int32_t state) = 0;
    virtual void SetActive(int32_t active) = 0;

    // 6.-29. Getters of the SDK's services.
    virtual IContentStore* GetContentStore() = 0;
    virtual ITrafficService* GetTrafficService() = 0;
    virtual ILandmarkStoreManager* GetLandmarkStoreManager() = 0;
    virtual IOverlayService* GetOverlayService() = 0;
    virtual void* GetNothing10() = 0;
    virtual ISdkSettings* GetSdkSettings() = 0;
    virtual IIconDatabase* GetIconDatabase() = 0;
    virtual IMapDetails* GetMapDetails() = 0;
    virtual IGenericCategories* GetGenericCategories() = 0;
    virtual IStringFormatter* GetStringFormatter() = 0;
    virtual IFileSystem* GetFileSystem() = 0;
    virtual IRenderingUtils* GetRenderingUtils() = 0;
    virtual IOperationScheduler* GetOperationScheduler() = 0;
    virtual IMapSceneConfiguration* GetMapSceneConfiguration() = 0;
    virtual vrp::IService* GetVrpService() = 0;
    virtual ITimezoneService* GetTimezoneService() = 0;
    virtual IProjectionService* GetProjectionService() = 0;
    virtual weather::IService* GetWeatherService() = 0;
    virtual IISOCodeConversions* GetISOCodeConversions() = 0;
    virtual IScene* GetDefaultMapScene(bool create) = 0;
    virtual void* GetExtendedInterface(int32_t id) = 0;
    virtual ITransferStatistics* GetServicesListStatistics() = 0;
    virtual void* GetNothing28() = 0;
    virtual void* GetNothing29() = 0;
    // 30. The process-wide empty list, with a new reference.
    virtual int32_t GetNNEngineTypes(IList<adas::NNEngineType>*& out) = 0;
    // 31.-33.
    virtual int32_t GetSavePolicy() = 0;
    virtual void SetSavePolicy(int32_t policy) = 0;
    virtual TVersion& GetVersion(TVersion& out) = 0;
    // 34.
    virtual int32_t CreateChronometer(IChronometer*& out) = 0;
    // 35. Value lists.
    virtual int32_t CreateRectList(IList<RectType<int>>*& out) = 0;
    virtual int32_t CreateSceneObjectDataList(IList<SceneObjectData>*& out) = 0;
    virtual int32_t CreateSoundMarkList(IList<SoundMark>*& out) = 0;
    virtual int32_t CreateTimeDistanceCoordinateList(IList<TimeDistanceCoordinate>*& out) = 0;
    virtual int32_t CreateLocationForecastList(IList<weather::LocationForecast>*& out) = 0;
    virtual int32_t CreateConditionsList(IList<weather::Conditions>*& out) = 0;
    virtual int32_t CreateWeatherParameterList(IList<weather::Parameter>*& out) = 0;
    // 36. An uploader whose progress reaches the client's listener (held as given).
    virtual int32_t CreateLogUploader(ILogUploader*& out,
                                      const Listener<ILogUploaderListener>& listener) = 0;
    // 37. Sensor values pushed by the client.
    // 0, or -14 with an empty pointer. A camera of frame kind 1 takes over frame (from new[])
    // only on success; the caller keeps it on failure.
    virtual int32_t CreateExternalCamera(std::shared_ptr<sense::ICamera>& out, int64_t timestamp,
                                         const sense::TCameraConfiguration& configuration,
                                         uint8_t* frame, int32_t frameKind) = 0;
    virtual int32_t CreateExternalRotationRate(std::shared_ptr<sense::IRotationRate>& out,
                                               int64_t timestamp, double x, double y, double z) = 0;
    virtual int32_t CreateExternalAcceleration(std::shared_ptr<sense::IAcceleration>& out,
                                               int64_t timestamp, double x, double y, double z,
                                               int32_t unit) = 0;
    virtual int32_t CreateExternalPositionFromNmea(sense::IExternalPosition*& out,
                                                   const IString& sentence) = 0;
    virtual int32_t CreateExternalPosition(sense::IExternalPosition*& out, int64_t timestamp,
                                           double latitude, double longitude, double altitude,
                                           double speed, double course, double accuracy) = 0;
    // 38. Data sources.
    virtual int32_t CreateExternalDataSource(IDataSource*& out,
                                             const IList<sense::EDataType>* types) = 0;
    virtual int32_t CreateDataSourceOverObject(IDataSource*& out, IDataSourceListener& client) = 0;
    virtual int32_t CreateDataSourceFromNumber(IDataSource*& out, int32_t argument) = 0;
    virtual int32_t CreatePlaybackDataSource(IDataSource*& out, const IString& recording) = 0;
    virtual int32_t CreateLiveDataSource(IDataSource*& out, bool alternative) = 0;
    // 39. Projections, then the time zone result.
    virtual int32_t CreateWhatThreeWordsProjection(IProjection*& out) = 0;
    virtual int32_t CreateUTMProjection(IProjection*& out) = 0;
    virtual int32_t CreateBNGProjection(IProjection*& out) = 0;
    virtual int32_t CreateGKProjection(IProjection*& out) = 0;
    virtual int32_t CreateMGRSProjection(IProjection*& out) = 0;
    virtual int32_t CreateLAMProjection(IProjection*& out) = 0;
    virtual int32_t CreateWGS84Projection(IProjection*& out) = 0;
    virtual int32_t CreateTimezoneResult(ITimezoneResult*& out) = 0;
    // 40.-42. Not provided.
    virtual int32_t Unavailable40(IShared*& out) = 0;
    virtual int32_t Unavailable41a(IShared* argument) = 0;
    virtual int32_t Unavailable41b(IShared* argument) = 0;
    virtual int32_t Unavailable42a(IShared*& out) = 0;
    virtual int32_t Unavailable42b(IShared*& out) = 0;
    // 43. Vehicle-routing lists.
    virtual int32_t CreateCustomerOrderList(IList<vrp::CustomerOrder>*& out) = 0;
    virtual int32_t CreateFuelPricesList(IList<vrp::FuelPrices>*& out) = 0;
    virtual int32_t CreateFuelPricePairList(IList<vrp::FuelPricePair>*& out) = 0;
    virtual int32_t CreateDestinationList(IList<vrp::IDestination>*& out) = 0;
    virtual int32_t CreateDepartureList(IList<vrp::IDeparture>*& out) = 0;
    virtual int32_t CreateCustomDataList(IList<vrp::CustomData>*& out) = 0;
    virtual int32_t CreateOrderPairList(IList<vrp::OrderPair>*& out) = 0;
    virtual int32_t CreateVrpRouteList(IList<vrp::IRoute>*& out) = 0;
    virtual int32_t CreateOptimizationList(IList<vrp::IOptimization>*& out) = 0;
    virtual int32_t CreateVehicleConstraintsList(IList<vrp::IVehicleConstraints>*& out) = 0;
    virtual int32_t CreateTerritoryList(IList<vrp::ITerritory>*& out) = 0;
    virtual int32_t CreateVehicleList(IList<vrp::IVehicle>*& out) = 0;
    virtual int32_t CreateRouteOrderList(IList<vrp::IRouteOrder>*& out) = 0;
    virtual int32_t CreateOptimizationOrderList(IList<vrp::IOptimizationOrder>*& out) = 0;
    virtual int32_t CreateOrderList(IList<vrp::IOrder>*& out) = 0;
    virtual int32_t CreateDepotList(IList<vrp::IDepot>*& out) = 0;
    virtual int32_t CreateCustomerList(IList<vrp::ICustomer>*& out) = 0;
    // 44. Vehicle-routing objects.
    virtual int32_t CreateVrpRoute(vrp::IRoute*& out) = 0;
    virtual int32_t CreateOptimization(vrp::IOptimization*& out) = 0;
    virtual int32_t CreateDestination(vrp::IDestination*& out) = 0;
    virtual int32_t CreateDeparture(vrp::IDeparture*& out) = 0;
    virtual int32_t CreateConfigurationParameters(vrp::IConfigurationParameters*& out) = 0;
    virtual int32_t CreateVehicleConstraints(vrp::IVehicleConstraints*& out) = 0;
    virtual int32_t CreateTerritory(vrp::ITerritory*& out) = 0;
    virtual int32_t CreateVehicle(vrp::IVehicle*& out) = 0;
    virtual int32_t CreateOrder(vrp::IOrder*& out) = 0;
    virtual int32_t CreateOptimizationOrder(vrp::IOptimizationOrder*& out) = 0;
    virtual int32_t CreateRouteOrder(vrp::IRouteOrder*& out) = 0;
    virtual int32_t CreateDepot(vrp::IDepot*& out) = 0;
    virtual int32_t CreateCustomer(vrp::ICustomer*& out) = 0;
    // 45.-46.
    virtual int32_t CreateFileSystemFolderList(IList<FileSystemFolder>*& out) = 0;
    virtual int32_t CreateFileSystemFileList(IList<FileSystemFile>*& out) = 0;
    virtual int32_t CreateMountInfoList(IList<MountInfo>*& out) = 0;
    virtual int32_t CreateIconList(IList<IIcon>*& out) = 0;
    // 47.-48. Markers.
    virtual int32_t CreateMarkerCollection(IMarkerCollection*& out, int32_t kind,
                                           const void* argument) = 0;
    virtual int32_t CreateMarkerMatchList(IList<IMarkerMatch>*& out) = 0;
    virtual int32_t CreateMarkerMatch(IMarkerMatch*& out) = 0;
    virtual int32_t CreateMarkerList(IList<IMarker>*& out) = 0;
    virtual int32_t CreateMarker(IMarker*& out) = 0;
    // 49.
    virtual int32_t CreateScene(IScene*& out, int32_t kind) = 0;
    virtual int32_t CreateCamera(ICamera*& out, const ICameraSettings& settings) = 0;
    // 50.-51. Traffic events.
    virtual int32_t CreateRouteTrafficEventList(IList<IRouteTrafficEvent>*& out) = 0;
    virtual int32_t CreateTrafficEventList(IList<ITrafficEvent>*& out) = 0;
    virtual int32_t CreateTrafficEvent(ITrafficEvent*& out) = 0;
    virtual int32_t CreateRouteTrafficEvent(IRouteTrafficEvent*& out) = 0;
    virtual int32_t CreateExternalInfo(IExternalInfo*& out) = 0;
    // 52.-57. Overlays.
    virtual int32_t CreateOverlayItemPositionList(IList<IOverlayItemPosition>*& out) = 0;
    virtual int32_t CreateOverlayItemList(IList<IOverlayItem>*& out) = 0;
    virtual int32_t NotSupported53() = 0;
    virtual int32_t CreateOverlayCategoryList(IList<IOverlayCategory>*& out) = 0;
    virtual int32_t CreateOverlayItemPosition(IOverlayItemPosition*& out) = 0;
    virtual int32_t CreateOverlayItem(IOverlayItem*& out) = 0;
    virtual int32_t NotSupported56() = 0;
    virtual int32_t CreateOverlayCategory(IOverlayCategory*& out) = 0;
    // 58.-59. Parameters; an absent name is empty.
    virtual int32_t CreateParameterList(IList<IParameter>*& out) = 0;
    virtual int32_t CreateParameterWithList(IParameter*& out, const IString& key,
                                            const IList<IParameter>& value,
                                            const IString* name) = 0;
    virtual int32_t CreateParameterWithText(IParameter*& out, const IString& key,
                                            const IString& value, const IString* name) = 0;
    virtual int32_t CreateParameterWithDouble(IParameter*& out, const IString& key, double value,
                                              const IString* name) = 0;
    virtual int32_t CreateParameterWithInt64(IParameter*& out, const IString& key, int64_t value,
                                             const IString* name) = 0;
    virtual int32_t CreateParameterWithBool(IParameter*& out, const IString& key, bool value,
                                            const IString* name) = 0;
    virtual int32_t CreateParameter(IParameter*& out) = 0;
    // 60.-62.
    virtual int32_t CreateDataBuffer(IDataBuffer*& out) = 0;
    virtual int32_t CreateExpiredContentList(IList<ExpiredContent>*& out) = 0;
    virtual int32_t CreateStyleLayerInfoList(IList<StyleLayerInfo>*& out) = 0;
    virtual int32_t CreateSteepSectionList(IList<SteepSection>*& out) = 0;
    virtual int32_t CreateRoadTypeSectionList(IList<RoadTypeSection>*& out) = 0;
    virtual int32_t CreateSurfaceSectionList(IList<SurfaceSection>*& out) = 0;
    virtual int32_t CreateClimbSectionList(IList<ClimbSection>*& out) = 0;
    virtual int32_t CreateDataTypeList(IList<sense::EDataType>*& out) = 0;
    virtual int32_t CreateFloatListList(IList<IList<float>>*& out) = 0;
    virtual int32_t CreateFloatList(IList<float>*& out) = 0;
    virtual int32_t CreateInt64ListList(IList<IList<int64_t>>*& out) = 0;
    virtual int32_t CreateInt64List(IList<int64_t>*& out) = 0;
    virtual int32_t CreateIntListList(IList<IList<int>>*& out) = 0;
    virtual int32_t CreateIntList(IList<int>*& out) = 0;
    // 63.-67.
    virtual int32_t CreateRoutesBookmarks(IRoutesBookmarks*& out, const IString& path,
                                          const IString& name) = 0;
    virtual int32_t CreateVoiceList(IList<IVoice>*& out) = 0;
    virtual int32_t CreateVoice(IVoice*& out) = 0;
    virtual int32_t CreateLanguageList(IList<ILanguage>*& out) = 0;
    virtual int32_t CreateLanguage(ILanguage*& out) = 0;
    virtual int32_t CreateRectangleAreaList(IList<IRectangleGeographicArea>*& out) = 0;
    virtual int32_t CreatePolygonAreaList(IList<IPolygonGeographicArea>*& out) = 0;
    virtual int32_t CreateCircleAreaList(IList<ICircleGeographicArea>*& out) = 0;
    virtual int32_t CreateMapDownloaderService(IMapDownloaderService*& out) = 0;
    virtual int32_t CreateAlarmService(IAlarmService*& out, IAlarmListener& listener) = 0;
    // 68. Icon containers.
    virtual int32_t CreateIconFromFile(IIcon*& out, const IString& path) = 0;
    // format: 0 BMP, 1 JPEG, 3 PNG, 4 TGA.
    virtual int32_t CreateIconFromData(IIcon*& out, const IDataBuffer& data, int32_t format) = 0;
    virtual int32_t CreateIcon(IIcon*& out) = 0;
    // 69.-71. Sound, settings, search preferences.
    virtual int32_t CreateSessionRequestPreferences(sound::ISessionRequestPreferences*& out) = 0;
    virtual int32_t CreatePlayingPreferences(sound::IPlayingPreferences*& out) = 0;
    virtual int32_t CreatePlayer(sound::IPlayer*& out, int32_t kind) = 0;
    virtual int32_t CreateSoundService(sound::IService*& out) = 0;
    virtual int32_t CreateSettingsService(ISettingsService*& out, const IString& store) = 0;
    virtual int32_t CreateSearchPreferences(ISearchPreferences*& out) = 0;
    // 72. Paths.
    virtual int32_t CreatePathMatchList(IList<PathMatch>*& out) = 0;
    virtual int32_t CreatePathFromData(IPath*& out, const IDataBuffer& data, int32_t format) = 0;
    virtual int32_t CreatePathFromCoordinates(IPath*& out,
                                              const IList<ICoordinates>& coordinates) = 0;
    virtual int32_t CreatePath(IPath*& out) = 0;
    // 73.
    virtual int32_t CreateCoordinatesList(IList<ICoordinates>*& out) = 0;
    virtual int32_t CreateRoadInfoList(IList<IRoadInfo>*& out) = 0;
    virtual int32_t CreateAbstractGeometryItemList(IList<IAbstractGeometryItem>*& out) = 0;
    virtual int32_t CreateSignpostItemList(IList<ISignpostItem>*& out) = 0;
    virtual int32_t CreateStringList(IList<IString>*& out) = 0;
    // 74. Instructions and segments.
    virtual int32_t CreateNavigationInstruction(INavigationInstruction*& out) = 0;
    virtual int32_t CreateRouteInstruction(IRouteInstruction*& out) = 0;
    virtual int32_t CreateRouteInstructionList(IList<IRouteInstruction>*& out) = 0;
    virtual int32_t CreateRouteSegment(IRouteSegment*& out) = 0;
    virtual int32_t CreateRouteSegmentList(IList<IRouteSegment>*& out) = 0;
    // 75. Geographic areas.
    virtual int32_t CreateTilesCollectionArea(ITilesCollectionGeographicArea*& out) = 0;
    virtual int32_t CreateRectangleArea(IRectangleGeographicArea*& out) = 0;
    virtual int32_t CreatePolygonArea(IPolygonGeographicArea*& out) = 0;
    virtual int32_t CreateCircleArea(ICircleGeographicArea*& out) = 0;
    // 76.
    virtual int32_t CreateRoutePreferences(IRoutePreferences*& out) = 0;
    virtual int32_t CreateRoute(IRoute*& out) = 0;
    virtual int32_t CreateContentStoreItem(IContentStoreItem*& out) = 0;
    virtual int32_t CreateContentStoreItemList(IList<IContentStoreItem>*& out) = 0;
    virtual int32_t CreateRouteList(IList<IRoute>*& out) = 0;
    virtual int32_t CreateContactInfo(IContactInfo*& out) = 0;
    // 77.-79. Landmarks, signposts, geometry.
    virtual int32_t CreateLandmarkPositionList(IList<ILandmarkPosition>*& out) = 0;
    virtual int32_t CreateLandmarkList(IList<ILandmark>*& out) = 0;
    virtual int32_t CreateLandmarkCategoryList(IList<ILandmarkCategory>*& out) = 0;
    virtual int32_t CreateSignpostDetails(ISignpostDetails*& out) = 0;
    virtual int32_t CreateSignpostItem(ISignpostItem*& out) = 0;
    virtual int32_t CreateRoadInfo(IRoadInfo*& out) = 0;
    virtual int32_t CreateTurnDetails(ITurnDetails*& out) = 0;
    virtual int32_t CreateAbstractGeometry(IAbstractGeometry*& out) = 0;
    virtual int32_t CreateAbstractGeometryItem(IAbstractGeometryItem*& out) = 0;
    virtual int32_t CreateEntranceLocations(IEntranceLocations*& out) = 0;
    virtual int32_t CreateLandmarkCategory(ILandmarkCategory*& out) = 0;
    virtual int32_t CreateLandmarkPosition(ILandmarkPosition*& out) = 0;
    virtual int32_t CreateLandmark(ILandmark*& out) = 0;
    // 80. Strings; a count of -1 means up to the terminating zero.
    virtual int32_t CreateStringFromUtf32(IString*& out, const uint32_t* text, int32_t count) = 0;
    virtual int32_t CreateStringFromText(IString*& out, const char16_t* text, int32_t count) = 0;
    virtual int32_t CreateStringFromUtf8(IString*& out, const char* text, int32_t count) = 0;
    virtual int32_t CreateString(IString*& out) = 0;
    // 81.
    virtual int32_t CreateTime(ITime*& out) = 0;
    virtual int32_t CreateCoordinates(ICoordinates*& out) = 0;
    virtual int32_t CreateAddressInfo(IAddressInfo*& out) = 0;
    // 82. Service getters with a code (-14 when the service does not exist).
    virtual int32_t GetPositionService(IPositionService*& out) = 0;
    virtual int32_t GetRoutingService(IRoutingService*& out) = 0;
    virtual int32_t GetNavigationService(INavigationService*& out) = 0;
    virtual int32_t GetGuidedAddressSearchService(IGuidedAddressSearchService*& out) = 0;
    virtual int32_t GetSearchService(ISearchService*& out) = 0;
    // 83.-87. Not provided.
    virtual int32_t Unavailable83a(IShared*& out) = 0;
    virtual int32_t Unavailable83b(IShared*& out) = 0;
    virtual int32_t Unavailable83c(IShared*& out) = 0;
    virtual int32_t Unavailable83d(IShared*& out) = 0;
    virtual int32_t Unavailable83e(IShared*& out) = 0;
    virtual int32_t Unavailable84(IShared* argument) = 0;
    virtual int32_t Unavailable85a(IShared*& out) = 0;
    virtual int32_t CreateNNEngineTypeList(IList<adas::NNEngineType>*& out) = 0;
    virtual int32_t Unavailable85c(IShared*& out) = 0;
    virtual int32_t Unavailable85d(IShared*& out) = 0;
    virtual int32_t Unavailable85e(IShared*& out) = 0;
    virtual int32_t Unavailable86a(IShared* first, IShared* second) = 0;
    virtual int32_t Unavailable86b(IShared* first, IShared* second) = 0;
    virtual int32_t Unavailable86c(IShared* first, IShared* second) = 0;
    virtual int32_t Unavailable86d(IShared* first, IShared* second) = 0;
    virtual int32_t Unavailable87a(IShared*& out) = 0;
    virtual int32_t Unavailable87b(IShared*& out) = 0;
    virtual int32_t Unavailable87c(IShared*& out) = 0;
    virtual int32_t Unavailable87d(IShared*& out) = 0;
    virtual int32_t Unavailable87e(IShared*& out) = 0;
    virtual int32_t Unavailable87f(IShared*& out) = 0;
    virtual int32_t Unavailable87g(IShared*& out) = 0;
    virtual int32_t Unavailable87h(IShared*& out) = 0;
    // 88.-94. Recordings, permissions, renderers, canvas, map view, screen.
    virtual int32_t CreateRecordsFolder(IRecordsFolder*& out, const IString& path,
                                        int32_t flags) = 0;
    virtual int32_t CreateLogMetadata(ILogMetadata*& out, const IString& path, int32_t flags) = 0;
    virtual int32_t CreateRecorder(IRecorder*& out, IDataSource& source) = 0;
    virtual int32_t CreatePermissionsHelper(IPermissionsHelper*& out) = 0;
    virtual int32_t CreateBufferRenderer(ICanvasBufferRenderer*& out, IScreen& screen) = 0;
    virtual int32_t CreateBasicShapesRenderer(IBasicShapesRenderer*& out, IScreen& screen) = 0;
    virtual int32_t CreateCanvas(ICanvas*& out, IScreen& screen) = 0;
    virtual int32_t CreateMapView(IMapView*& out, IScreen& screen, int32_t kind) = 0;
    virtual int32_t CreateScreen(IScreen*& out, const IScreenSettings& settings) = 0;
    // 95.-98.
    virtual void RecordRunException(int32_t code, const IString& message) = 0;
    // Appends a function the SDK calls once, in registration order, when it is destroyed.
    virtual void RegisterShutdownCallback(void (*callback)()) = 0;
    virtual const char16_t* ErrorText(int32_t code, bool voice) = 0;
    // ErrorText copied into a buffer of the SDK that the next call overwrites.
    virtual const char16_t* GetErrorTextCopy(int32_t code, bool voice) = 0;
    // The UTF-8 form of ErrorText (what API exceptions report); one buffer inside the SDK.
    virtual const char* ErrorTextUtf8(int32_t code) = 0;
};

namespace detail {
inline std::atomic<ISdk*> g_sdk{nullptr};
} // namespace detail

// The process-wide SDK, or null while none exists.
inline ISdk* GetSdk()
{
    return detail::g_sdk.load();
}

// Stored by the client's SDK initialisation; cleared by the SDK's release after the SDK object
// is destroyed.
inline void SetSdk(ISdk* sdk)
{
    detail::g_sdk.store(sdk);
}

// Passes callback to the SDK; without an SDK it is never called.
inline void RegisterShutdownCallback(void (*callback)())
{
    if (ISdk* sdk = GetSdk())
        sdk->RegisterShutdownCallback(callback);
}

inline int32_t IShared::Release() const
{
    int32_t seen = m_refCount.load();
    do {
        if (seen == 0)
            return 0;
    } while (!m_refCount.compare_exchange_weak(seen, seen - 1));
    if (seen - 1 != 0)
        return seen - 1;
    switch (GetOwnerKind()) {
    case 0:
        if (ISdk* sdk = GetSdk()) {
            sdk->ReleaseObject(this);
        } else {
#if defined(__SANITIZE_ADDRESS__)
            // Only the SDK frees engine objects: with it gone the object stays allocated on
            // purpose (the orphan path), which is no leak of ours.
            __lsan_ignore_object(this);
#endif
        }
        break;
    case 1:
        delete this;
        break;
    default:
        break;
    }
    return 0;
}

namespace error {
inline const char* Exception::what() const noexcept
{
    ISdk* sdk = GetSdk();
    const char* text = sdk ? sdk->ErrorTextUtf8(m_code) : nullptr;
    return text ? text : "";
}
} // namespace error

} // namespace tev
