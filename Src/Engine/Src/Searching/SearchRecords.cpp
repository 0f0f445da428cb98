#include "Engine/Searching/SearchRecords.h"

#include <atomic>
#include <cstring>

namespace tevImpl {

namespace {

std::atomic<ILocationContourReader* (*)()> g_ContourReader{nullptr};
std::atomic<INodeDetailsReader* (*)()> g_NodeDetailsReader{nullptr};

} // namespace

void SearchPOIRecord::Reset()
{
    m_Flags[0] = m_Flags[1] = 0;
    m_MapVersion = 0;
    m_ContourIds.clear();
    std::memset(m_DisplayBox, 0, sizeof(m_DisplayBox));
    std::memset(m_RelevantBox, 0, sizeof(m_RelevantBox));
    m_RealValue = 0.0;
    m_WordValue = 0;
    m_NamedValues.clear();
}

void SearchPOIRecord::Clear()
{
    std::memset(m_DisplayBox, 0, sizeof(m_DisplayBox));
    std::memset(m_RelevantBox, 0, sizeof(m_RelevantBox));
    zp::vector<uint64_t>().swap(m_ContourIds);
    zp::vector<zp::pair<uint32_t, zp::StringW>>().swap(m_NamedValues);
}

bool CSearchResults::ItemPOI::HasFlags() const
{
    return m_Record->m_Flags[0] != 0 || m_Record->m_Flags[1] != 0;
}

uint32_t CSearchResults::ItemPOI::GetMapVersion() const
{
    return m_Record->m_MapVersion;
}

bool CSearchResults::ItemPOI::HasContours() const
{
    return !m_Record->m_ContourIds.empty();
}

uint16_t CSearchResults::ItemPOI::GetContourCount() const
{
    return static_cast<uint16_t>(m_Record->m_ContourIds.size());
}

bool CSearchResults::ItemPOI::GetContourId(uint32_t index, uint64_t& out) const
{
    if (index >= GetContourCount())
        return false;
    out = m_Record->m_ContourIds[index];
    return true;
}

void CSearchResults::ItemPOI::GetDisplayBox(int32_t out[4]) const
{
    std::memcpy(out, m_Record->m_DisplayBox, sizeof(m_Record->m_DisplayBox));
}

void CSearchResults::ItemPOI::GetRelevantDisplayBox(int32_t out[4]) const
{
    std::memcpy(out, m_Record->m_RelevantBox, sizeof(m_Record->m_RelevantBox));
}

double CSearchResults::ItemPOI::GetRealValue() const
{
    return m_Record->m_RealValue;
}

uint16_t CSearchResults::ItemPOI::GetWordValue() const
{
    return m_Record->m_WordValue;
}

zp::vector<zp::pair<uint32_t, zp::StringW>> CSearchResults::ItemPOI::GetNamedValues() const
{
    zp::vector<zp::pair<uint32_t, zp::StringW>> copy;
    for (const auto& v : m_Record->m_NamedValues)
        copy.push_back(v);
    return copy;
}

void SetSearchReaderMakers(const TSearchReaderMakers& makers)
{
    g_ContourReader.store(makers.m_ContourReader);
    g_NodeDetailsReader.store(makers.m_NodeDetailsReader);
}

TSearchReaderMakers GetSearchReaderMakers()
{
    TSearchReaderMakers makers;
    makers.m_ContourReader = g_ContourReader.load();
    makers.m_NodeDetailsReader = g_NodeDetailsReader.load();
    return makers;
}

} // namespace tevImpl
