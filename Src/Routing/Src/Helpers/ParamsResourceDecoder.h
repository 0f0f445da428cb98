#pragma once

// TResDecoder: the decode context of the parameters resource ("t39traffic", then top-level
// groups in protobuf wire form). Each group seeds the routing records from the built-in set,
// decodes the routing (field 4) and ride-sharing (field 5) messages straight into the store and
// completes it at its end-group tag. Lives on the loader's stack for one load; main thread.

#include "Routing/Helpers/RoutingParamStore.h"
#include "Routing/Helpers/TrafficParams.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"

namespace zp {

class TResDecoder
{
public:
    static constexpr uint32 KSignatureSize = 10;

    TResDecoder(TRoutingParamStore& routing, TTrafficParamStore& traffic, BinMem& resource)
        : m_routing(routing), m_traffic(traffic), m_resource(resource)
    {
        m_codeBlock.m_owner = this;
        m_translations.m_traffic = &traffic;
    }

    // The whole resource in memory: the signature, then one or more groups ending at its end.
    // False on a wrong signature, an empty body or any decoding error; the seeded members are then
    // seeded once more, the rest keeps what was decoded.
    static bool Decode(BinMem& resource, TRoutingParamStore& routing, TTrafficParamStore& traffic);

    // Hooks of the top-level group.
    bool OnDecodeBegin(bool& skip);
    bool RegisterFieldDecoders(StructDecoder& d);
    bool OnDecodeEnd();

    // The profile kind of a profile name; other names leave kind unchanged.
    static void ProfileKindFromName(const StringA& name, uint32& kind);

    // Top-level field 1: packed short codes (each a byte count of at most 4 and the text), or the
    // repeated form, one code per occurrence, recognised by a first byte above 4.
    void OnCountryBlock(int64 position, uint32 size);

private:
    struct TCodeBlock : StructInfoDecoder
    {
        TResDecoder* m_owner = nullptr;
        void OnStructInfo() override { m_owner->OnCountryBlock(m_position, m_size); }
    };
    // Traffic field 20: where the translations section lies, read later on demand.
    struct TTranslationsPos : StructInfoDecoder
    {
        TTrafficParamStore* m_traffic = nullptr;
        void OnStructInfo() override
        {
            m_traffic->posTranslations.iOffset = m_position;
            m_traffic->posTranslations.uiLength = m_size;
        }
    };

    bool RegisterRouting(StructDecoder& d, TRoutingParamStore& s);
    bool RegisterTraffic(StructDecoder& d, TTrafficParamStore& t);
    bool RegisterAvoid(StructDecoder& d, CTrafficParams::TAvoidTrafficProfile& a);
    // Fixed arrays of five arrive in m_fixed[slot] and are copied from element 0 when their
    // message ends; a sixth value fails the decode.
    bool AddFixedArray(StructDecoder& d, uint32 number, uint32 slot);
    static bool FlushFixed(vector<uint32>& from, uint32* to);
    void StoreProviders();
    bool RegisterBike(StructDecoder& d, IRoutingParameters::TBikeParams& b);
    bool RegisterProfile(StructDecoder& d, TRoutingParamStore::TBikeProfilePair& p);
    bool RegisterPedestrian(StructDecoder& d, IRoutingParameters::TPedestrianParams& w);
    // Double lists arrive in m_doubles[slot] and are appended as floats when their message ends.
    bool AddDoubleList(StructDecoder& d, uint32 number, uint32 slot);
    bool FlushDoubles(vector<float>* const* targets, uint32 count);

    static constexpr uint32 KDoubleSlots = 3;
    TRoutingParamStore& m_routing;
    TTrafficParamStore& m_traffic;
    BinMem& m_resource;
    TCodeBlock m_codeBlock;
    TTranslationsPos m_translations;
    // At most 256 codes of up to 4 characters; further codes are skipped.
    vector<StringA> m_codes;
    bool m_badCode = false;
    deque<StringA> m_providers;
    vector<uint32> m_fixed[5];
    vector<double> m_fixedFloats;
    vector<TRoutingParamStore::TTopicPair> m_topics;
    StringA m_profileName;
    vector<double> m_doubles[KDoubleSlots];
};

} // namespace zp
