#pragma once

// The default resource generator: writes the engine's start-up files from the readable sources
// beside it, each in its own format. Every writer answers false when it could not write.

#include "Wire.h"

#include <string>

namespace resgen {

bool WriteFile(const std::string& path, const Bytes& bytes);
bool ReadFile(const std::string& path, Bytes& bytes);

// "Translations.proto" from a text table: lines "<id in hex>\t<English text>", '#' comments.
bool WriteTranslations(const std::string& tablePath, const std::string& outPath);
// "Icon.db": the B-tree table "icons" with a placeholder PNG under each built-in icon id.
bool WriteIconDatabase(const std::string& outPath);
// "Countries.proto": the countries of iso-codes' ISO 3166-1 list and the default country "ZZZ",
// with their English names.
bool WriteCountries(const std::string& isoCodesPath, const std::string& outPath);
// "MapScheme.proto": one scheme with its English display name.
bool WriteMapScheme(const std::string& outPath);
// The realistic "Countries.proto": every country of the names table (make_country_inputs.py: the
// ISO 3166-1 codes and the names in every language of iso-codes' catalogues) and "ZZZ", with PNG
// flag and shield placeholders, drive sides, and reference points and rectangles of the countries
// the map fixtures touch.
bool WriteRealisticCountries(const std::string& namesPath, const std::string& outPath);
// The realistic "MapScheme.proto" from mapscheme.txt and the vector icons of iconsDir.
bool WriteRealisticMapScheme(const std::string& sourcePath, const std::string& iconsDir,
                             const std::string& outPath);
// "Traffic.proto": the signature and an empty top-level group.
bool WriteTraffic(const std::string& outPath);
// "Weather.proto": the limits and an English translations record (no parameters, no conditions).
bool WriteWeather(const std::string& outPath);
// A map style (for instance "Basic.style") from its JSON source (styles/README.md); road
// classes and area types in its filters must be in the map writer's class table (StyleFile.cpp).
bool WriteStyle(const std::string& sourcePath, const std::string& classTablePath,
                const std::string& outPath);
// "Fonts2.chf" from the style-0 font (FontFile.cpp).
// Writes folder + "Fonts2.chf" from the style files in folder (which ends with '/').
bool WriteCachedFontFile(const std::string& folder);

} // namespace resgen
