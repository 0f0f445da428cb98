#pragma once

// Constants shared by the two halves of the paged B-tree table (storage and tree operations).

#include "Platform/Containers/Database/db_table.h"

namespace zp {
namespace db_detail {

using table = dbtable<dbkey<int, int>, 15>;

constexpr uint32 KMinKeys = 7;   // minimum degree 8: every node but the root holds 7..15 keys
constexpr uint32 KMaxDepth = 40; // far above any tree a 2 GiB file can hold
constexpr uint32 KNodeBudget = 648;
constexpr uint32 KMaxHeaderInMemory = 0x80000;
constexpr int32 KLastBit = int32(0x80000000u);
constexpr int32 KErrTableRefused = 27;
// Bounds on header fields that size growths and buffers: larger values are damage, not intent.
constexpr uint32 KMaxPreallocNodes = 1u << 16;
constexpr uint32 KMaxClusterSize = 1u << 20;

} // namespace db_detail
} // namespace zp
