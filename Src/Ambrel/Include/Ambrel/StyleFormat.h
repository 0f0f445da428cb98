#pragma once

// The map style format: a 64-byte content header (ContentFileHeader.h, magic "T39"), then from
// byte 64 one group-framed message in the core's struct wire format, decoded into a style tree
// by the schema below. Every record of the format is declared and kept, also where no reader of
// this program uses it.
//
//   root -> 0 the style
//             1 imagery sources (77 by id -> 2 the source definition)
//             3 (4), 5 layer sets (7 by id -> 8 layers (9 by id), 75 (76 by id)), 98 icons (99)
//   layer 9 -> 19, 20 properties (property key -> stop-list record -> stops by level),
//              73 filter (74 conditions by id), 93 label text (94 -> 95 parts), 97
//
// A style is outside data (a file or an application's buffer): the body must decode completely
// and end where the bytes end, else the decode fails and the caller keeps its previous tree.
//
// Threads: none of its own; one decode on one thread.

#include "Ambrel/StyleDecoder.h"

namespace zp {

class Stream;

// Keys of the style tree that the format fixes (the readers' walk).
enum TStyleKey : int32 {
    KStyleKeyTop = 0,          // the style record in the root
    KStyleKeyImagery = 1,      // the style's imagery source list
    KStyleKeyLayerSets = 5,    // the style's layer sets, by id
    KStyleKeyIcons = 98,       // the style's icons, by id
    KStyleKeyIconBytes = 59,   // an icon's image bytes
    KStyleKeyId = 1,           // ids of list entries (layer sets, layers, conditions, stops)
    KStyleKeyName = 2,         // names of layer sets and layers
    KStyleKeyLayers = 8,       // a layer set's layers, by id
    KStyleKeyProperties = 20,  // a layer's properties
    KStyleKeyFilter = 73,      // a layer's feature filter
    KStyleKeyLabelText = 93,   // a layer's label text
    KStyleKeySource = 39,      // a layer's data source
    KStyleKeyKind = 40,        // a layer's kind
    KStyleKeyTypeNumber = 54,  // a layer's type number
    KStyleKeyMinLevel = 52,    // lowest zoom level of a layer
    KStyleKeyMaxLevel = 53,    // highest zoom level of a layer
    KStyleKeySetApart = 67,    // 1: the layer factory sets the layer apart
    KStyleKeyEasing = 57,      // a stop list's easing mode
    KStyleKeyPlainBuilding = 100, // the buildings' plain integer property
};

// The value kinds of style properties.
enum TStylePropertyKind : int32 {
    KStylePropertyColor = 0,
    KStylePropertyDouble = 1,
    KStylePropertyInt = 2,
    KStylePropertyBool = 3,
    KStylePropertyPlainInt = 4, // key 100: an integer straight in the properties record
};

// One property of the properties record (record 20), in wire order.
struct TStylePropertyInfo
{
    int32 m_key;      // the property's key in record 20 (also its record id)
    int32 m_stopList; // record id of its stop list (0 for the plain integer)
    int32 m_stop;     // record id of its stops
    int32 m_valueKey; // key of the value in a stop
    int32 m_kind;     // TStylePropertyKind
};

// The 37 properties in wire order (wire number = index + 1).
const TStylePropertyInfo* GetStyleProperties(uint32& count);
// The property under key, or null.
const TStylePropertyInfo* FindStyleProperty(int32 key);

// Fills schema with every record of the format; false when memory ran out.
bool BuildStyleSchema(TStyleSchema& schema);

// Decodes the body of a style (from byte 64 of stream) into a fresh root. On success root is
// replaced by it and the answer is true; on failure (a body that does not decode completely,
// or bytes left after its end) the failure is logged, root is left as it was and the answer is
// false.
bool DecodeStyle(Stream& stream, const TStyleSchema& schema, shared_ptr<CStyleContainer>& root);

// The style's id from its content header: first identifier x 2^32 + second. False when the
// header cannot be read or lacks its magic. The stream position is kept.
bool ReadStyleId(Stream& stream, uint64& id);

// --- Walks of a decoded style (null when a step is absent) ---
// The layer set with id setId of a style record (the root's child 0).
const IStyleContainer* FindLayerSet(const IStyleContainer* style, int64 setId);
// The stop list of a property of a layer record: layer -> 20 -> key -> stop-list record.
const IStyleContainer* FindPropertyStops(const IStyleContainer* layer, int32 propertyKey);

} // namespace zp
