#pragma once

// The OpenStreetMap sample's regions written for the embedded world map (the map writer's
// --region output, TARVUNE_SAMPLE_REGION), installed into a started SDK's maps folder.

#include "SdkTestSupport.h"

#include "Engine/MapRes/WorldMapDB.h"

#include <fstream>
#include <map>
#include <string>

namespace sdktest {

// Copies region a of the sample into the maps folder under root and announces it to the world
// map; true when it is installed.
inline bool InstallSampleRegion(const QString& root, tevImpl::CWorldMapDB& world)
{
    const QString maps = root + "/Data/Maps/";
    if (!QDir().mkpath(maps) ||
        !QFile::copy(QString(TARVUNE_SAMPLE_REGION) + "/Data/Maps/a.cmap", maps + "a.cmap"))
        return false;
    world.NewMapStorage(1, false);
    return world.GetStorage() && world.GetStorage()->GetInstalledMaps() &&
           world.GetStorage()->GetInstalledMaps()->GetCount() == 1;
}

// The writer's own list of the sample's texts: string offset -> text of its first slot.
inline std::map<zp::uint32, std::u16string> SampleTexts()
{
    std::map<zp::uint32, std::u16string> out;
    std::ifstream in(std::string(TARVUNE_SAMPLE_REGION) + "/strings.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        const zp::uint32 offset = zp::uint32(std::stoul(line.substr(0, a)));
        if (!out.count(offset))
            out[offset] = QString::fromStdString(line.substr(b + 1)).toStdU16String();
    }
    return out;
}

} // namespace sdktest
