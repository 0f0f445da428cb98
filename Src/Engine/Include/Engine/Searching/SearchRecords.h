#pragma once

// What the point queries of the info tool use of the search services: the decoded search result
// record (SearchPOIRecord) and its item view (CSearchResults::ItemPOI), the readers that decode
// contour and node-details replies, and the landmark that takes a result's details. The readers
// and the landmark filling come with the search services and landmarks; until then nothing
// registers readers and the point queries are not sent.
//
// Threads: a reader and a record belong to the listener that uses them (the pool engine's
// thread); the view lives on the stack of one filling.

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

#include <cstdint>

namespace tevImpl {

// A point in integer WGS coordinates.
struct TWgsIntPoint
{
    int32_t m_Longitude = 0;
    int32_t m_Latitude = 0;
};

// One decoded search result, as far as the point queries read it.
struct SearchPOIRecord
{
    uint8_t m_Flags[2] = {};
    uint32_t m_MapVersion = 0;
    zp::vector<uint64_t> m_ContourIds;
    int32_t m_DisplayBox[4] = {};
    int32_t m_RelevantBox[4] = {};
    double m_RealValue = 0.0;
    uint16_t m_WordValue = 0;
    zp::vector<zp::pair<uint32_t, zp::StringW>> m_NamedValues;

    // A record with every field reset.
    SearchPOIRecord() { Reset(); }
    // Resets the fields; the lists keep their storage for the next result.
    void Reset();
    // Empties the boxes and both lists and gives back the lists' storage (a record that goes, or
    // that stays idle for long).
    void Clear();
};

class CSearchResults
{
public:
    // A view over one record; owns nothing.
    class ItemPOI
    {
    public:
        explicit ItemPOI(const SearchPOIRecord* record) : m_Record(record) {}
        virtual ~ItemPOI() = default;
        virtual bool HasFlags() const;
        virtual uint32_t GetMapVersion() const;
        virtual bool HasContours() const;
        // Truncated to 16 bits.
        virtual uint16_t GetContourCount() const;
        // False (out untouched) when index is not below the count.
        virtual bool GetContourId(uint32_t index, uint64_t& out) const;
        virtual void GetDisplayBox(int32_t out[4]) const;
        virtual void GetRelevantDisplayBox(int32_t out[4]) const;
        virtual double GetRealValue() const;
        virtual uint16_t GetWordValue() const;
        // A new list of copies of the (id, text) pairs.
        virtual zp::vector<zp::pair<uint32_t, zp::StringW>> GetNamedValues() const;

    private:
        const SearchPOIRecord* m_Record;
    };
};

// Decodes a contour reply chunk by chunk.
class ILocationContourReader
{
public:
    virtual ~ILocationContourReader() = default;
    virtual bool Load(const uint8_t* data, uint32_t length) = 0;
    // The decoded ring ends (indices into the points, each ring's end) and points, appended.
    virtual bool TransferRingEnds(zp::vector<uint32_t>& out) = 0;
    virtual bool TransferPoints(zp::vector<TWgsIntPoint>& out) = 0;
};

// Decodes a node-details reply chunk by chunk.
class INodeDetailsReader
{
public:
    virtual ~INodeDetailsReader() = default;
    virtual bool Load(const uint8_t* data, uint32_t length) = 0;
    // The first decoded record into out; false without out, after a failure, or without one.
    virtual bool CopyFirstRecord(SearchPOIRecord* out) = 0;
};

// The landmark that takes the details of a result (detail mask 255: everything).
class IPoiDetailsTarget
{
public:
    virtual ~IPoiDetailsTarget() = default;
    virtual void FillFromPOI(const CSearchResults::ItemPOI& item, uint32_t detailMask) = 0;
};

// Makers of the readers, registered by the search services (process-wide; null: none).
struct TSearchReaderMakers
{
    ILocationContourReader* (*m_ContourReader)() = nullptr;
    INodeDetailsReader* (*m_NodeDetailsReader)() = nullptr;
};
void SetSearchReaderMakers(const TSearchReaderMakers& makers);
TSearchReaderMakers GetSearchReaderMakers();

} // namespace tevImpl
