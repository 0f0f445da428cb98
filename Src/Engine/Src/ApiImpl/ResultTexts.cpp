#include "Engine/ApiImpl/ResultTexts.h"

#include "Engine/ApiImpl/Localization.h"

#include "Platform/Utils/System.h"

#include "tev/Result.h"

#include <atomic>

namespace tevImpl {

namespace {

std::atomic<CLocalization*> g_uiLocalization{nullptr};
std::atomic<CLocalization*> g_voiceLocalization{nullptr};

struct TCodeText
{
    zp::int32 code;
    const char16_t* text;
};
constexpr TCodeText kFixed[] = {
    {0, u"Success"},
    {-33, u"Operation needs login"},
    {-39, u"Expired"},
    {-41, u"Scheduled later"},
    {-45, u"SDK binaries are missing the requested capability"},
};

struct TCodeId
{
    zp::int32 code;
    zp::uint32 id;
};
constexpr TCodeId kTranslated[] = {
    {-1, 0x6D64F0A5},  {-3, 0x1D83DB1D},  {-4, 0xA7BA2D7E},  {-5, 0xE8541DF4},
    {-6, 0x29C78349},  {-7, 0x0037E882},  {-8, 0xDA1FEA65},  {-9, 0x88B6A9E5},
    {-10, 0xE887A51F}, {-11, 0x2FE6D852}, {-12, 0x0A3FA19B}, {-13, 0xED7DB7C6},
    {-14, 0xEF0DB205}, {-15, 0xC0E47E76}, {-16, 0x4FA18B78}, {-17, 0xBBE23B82},
    {-18, 0xEF3B0CC5}, {-19, 0xA87E3E68}, {-20, 0x8E9509CA}, {-21, 0x1E8E8070},
    {-22, 0x0B7F20C0}, {-23, 0x63AC6608}, {-24, 0xC8C551E2}, {-25, 0x0B7F20C0},
    {-34, 0x33C67A58}, {-35, 0x07882727}, {-36, 0xB3722435}, {-37, 0x73FCFADD},
};
constexpr zp::uint32 kOtherId = 0xF7519567;

struct TStatusText
{
    zp::int32 status;
    zp::uint32 id; // 0: built-in text only
    const char16_t* text;
};
constexpr TStatusText kStatusTexts[] = {
    {24, 0xA8D9A606, u"Some databases expired"},
    {25, 0, u"Full conditions not met"},
    {26, 0xB515E4BC, u"No routes available for the selected time"},
    {27, 0xCA08D52B, u"No results due to walk restriction"},
    {28, 0, u"No results due to filter restriction"},
    {30, 0, u"No resources"},
    {31, 0xB3B0ECC4, u"Resources unavailable"},
    {32, 0x9D3D164C, u"Invalid date"},
    {33, 0x1CCFF60D, u"No routes available between these locations"},
    {34, 0x6F24B2AD, u"Failed pedestrian call"},
    {35, 0, u"Failed taxi call"},
};

} // namespace

void SetResultLocalizations(CLocalization* ui, CLocalization* voice)
{
    g_uiLocalization.store(ui);
    g_voiceLocalization.store(voice);
}

zp::uint32 ErrorTextId(zp::int32 code)
{
    for (const TCodeText& f : kFixed)
        if (f.code == code)
            return 0;
    for (const TCodeId& t : kTranslated)
        if (t.code == code)
            return t.id;
    return kOtherId;
}

const char16_t* ErrorText(zp::int32 code, bool voice)
{
    for (const TCodeText& f : kFixed)
        if (f.code == code)
            return f.text;
    CLocalization* strings = voice ? g_voiceLocalization.load() : g_uiLocalization.load();
    if (!strings)
        return u"";
    const char16_t* text = strings->GetString(static_cast<int32_t>(ErrorTextId(code)), true);
    return text ? text : u"";
}

zp::int32 RouteStatusToResult(zp::int32 status)
{
    switch (status) {
    case 0:
        return tev::KNoError;
    case 1: case 26: case 27: case 28: case 33: case 34: case 35:
        return tev::KWaypointAccess;
    case 2: case 7:
        return tev::KNoMemory;
    case 3: case 6: case 39:
        return tev::KRouteTooLong;
    case 4:
        return tev::KUpToDate;
    case 5: case 11:
        return tev::KCancel;
    case 8: case 10: case 24: case 30: case 31: case 32:
        return tev::KInvalidInput;
    case 9:
        return tev::KExist;
    case 14:
        return tev::KOperationTimeout;
    case 15: case 17: case 38:
        return tev::KConnectionRequired;
    case 16:
        return tev::KConnection;
    case 18:
        return tev::KBusy;
    case 37:
        return tev::KExpired;
    default:
        return tev::KGeneral;
    }
}

const char16_t* RouteStatusText(zp::int32 status)
{
    for (const TStatusText& s : kStatusTexts) {
        if (s.status != status)
            continue;
        if (s.id) {
            if (CLocalization* ui = g_uiLocalization.load()) {
                const char16_t* text = ui->GetString(static_cast<int32_t>(s.id), true);
                return text ? text : u"";
            }
        }
        return s.text;
    }
    return u"";
}

zp::int32 MapRenderResult(zp::int32 result)
{
    switch (result) {
    case -4:
        return tev::KExist;
    case -3:
        return tev::KIo;
    case -2:
        return tev::KInUse;
    case -1:
        return tev::KNotFound;
    case 0:
        return tev::KNoError;
    default:
        return tev::KGeneral;
    }
}

zp::int32 GetIoErrorCode()
{
    bool full = zp::System::IsDiskFull();
    zp::System::ClearDiskFull();
    return full ? tev::KNoDiskSpace : tev::KIo;
}

} // namespace tevImpl
