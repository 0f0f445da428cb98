#pragma once

// The info text of a world-map point: lines separated by carriage returns, each read by its
// first characters into address fields (postal code, street name and number) and contact fields
// (phone, e-mail, web, the "Ext:" items), and the file names of world map versions.
//
// Threads: the caller's (the info tool's main thread).

#include "Engine/ApiImpl/AddressInfoImpl.h"
#include "Engine/ApiImpl/ContactInfoImpl.h"

#include "Platform/Strings/StringW.h"

#include <cstdint>

namespace tevImpl {

// Translated labels of the current language by translated-string id; null or "" when missing.
class IInfoTextLabels
{
public:
    virtual ~IInfoTextLabels() = default;
    virtual const char16_t* GetLabel(uint32_t id) = 0;
};

// Translated-string ids of the labels the parser uses.
enum : uint32_t {
    KLabelPhone = 0xEC74F542,
    KLabelEmail = 0xEBDC0370,
    KLabelWeb = 0x730F6243,
    KLabelNearFormat = 0x0144B097,
};

// Parses info text into address and contact; later lines overwrite earlier address fields.
// labels may be null (no labels, no "Near:" lines).
void ParseInfoText(const char16_t* text, CAddressInfo& address, CContactInfo& contact,
                   IInfoTextLabels* labels);

// "Data\Res\WM_*.map" for version 0; else "*" becomes "<low 16 bits>_<high 16 bits>".
zp::StringW GetWorldMapFileName(uint32_t version);

} // namespace tevImpl
