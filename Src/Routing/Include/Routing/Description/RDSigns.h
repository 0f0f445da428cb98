#pragma once

// CRDSigns: the signpost board of one manoeuvre: the owned items (CRDSign) in map order, two
// texts and three colours. Owned by a guidance; filled by the builder or the deserialiser, then
// only read (no lock).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class IRDSign : public zpAlloc
{
public:
    virtual ~IRDSign() = default;
    virtual const StringA& GetText() const = 0;
    virtual const StringA& GetPhoneme() const = 0;
    virtual uint32 GetType() const = 0;
    virtual uint32 GetLevel() const = 0;
    virtual uint32 GetPictogram() const = 0;
    virtual uint32 GetShieldType() const = 0;
    virtual uint8 GetRow() const = 0;
    virtual uint8 GetColumn() const = 0;
    virtual bool HasHeaderFlag() const = 0;
    virtual uint8 GetSequence() const = 0;
};

// One item: type 2 route number, 6 pictogram, others text.
class CRDSign : public IRDSign
{
public:
    const StringA& GetText() const override { return m_sText; }
    const StringA& GetPhoneme() const override { return m_sPhoneme; }
    uint32 GetType() const override { return m_nType; }
    uint32 GetLevel() const override { return m_nLevel; }
    uint32 GetPictogram() const override { return m_nPictogram; }
    uint32 GetShieldType() const override { return m_nShieldType; }
    uint8 GetRow() const override { return m_ucRow; }
    uint8 GetColumn() const override { return m_ucColumn; }
    bool HasHeaderFlag() const override { return m_bHeaderFlag; }
    uint8 GetSequence() const override { return m_ucSequence; }

    StringA m_sText;
    StringA m_sPhoneme;
    uint32 m_nType = 0;
    uint32 m_nLevel = 0;
    uint32 m_nPictogram = 0;
    uint32 m_nShieldType = 0;
    uint8 m_ucRow = 0;
    uint8 m_ucColumn = 0;
    bool m_bHeaderFlag = false;
    uint8 m_ucSequence = 0;
};

class IRDSigns : public zpAlloc
{
public:
    virtual ~IRDSigns() = default;
    // Callers append new items (the board then owns them) and read the list.
    virtual vector<CRDSign*>& GetSignList() = 0;
    virtual uint32 GetSignValue() const = 0;
    // second: the summary text; else the exit text.
    virtual const StringA& GetSignText(bool second) const = 0;
    virtual void GetBackgroundColor(uint32& argb) const = 0;
    virtual void GetTextColor(uint32& argb) const = 0;
    virtual void GetBorderColor(uint32& argb) const = 0;
};

class CRDSigns : public IRDSigns
{
public:
    CRDSigns() = default;
    ~CRDSigns() override { DeleteItems(); }
    CRDSigns(const CRDSigns&) = delete;
    CRDSigns& operator=(const CRDSigns&) = delete;

    vector<CRDSign*>& GetSignList() override { return m_items; }
    const vector<CRDSign*>& GetSignList() const { return m_items; }
    uint32 GetSignValue() const override { return m_nValue; }
    const StringA& GetSignText(bool second) const override
    {
        return second ? m_sSummaryText : m_sExitText;
    }
    void GetBackgroundColor(uint32& argb) const override { argb = m_uiBackground; }
    void GetTextColor(uint32& argb) const override { argb = m_uiText; }
    void GetBorderColor(uint32& argb) const override { argb = m_uiBorder; }

    // Back to the constructed state; the items are deleted, the list keeps its storage.
    void Reset();

    uint32 m_nValue = 0xFFFFFFFFu;
    StringA m_sExitText;
    StringA m_sSummaryText;
    uint32 m_uiBackground = 0xFFFFFFFFu;
    uint32 m_uiText = 0xFF000000u;
    uint32 m_uiBorder = 0xFF000000u;

private:
    void DeleteItems();

    vector<CRDSign*> m_items;
};

} // namespace zp
