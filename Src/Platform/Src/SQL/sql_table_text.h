#pragma once

// Pieces of statement text shared by the table's schema and builder code.

#include "Platform/SQL/SQLTable.h"

namespace zp {
namespace sql_text {

const char* DeclaredType(int32 type);
bool IsValidColumn(const SQLColumn& column);
// 'text' with single quotes doubled.
bool AppendQuotedText(StringA& text, const char* value);
// "name" with double quotes doubled (a name read from the file, not ours).
bool AppendQuotedIdentifier(StringA& text, const char* name);
// The column declaration; statements it needs besides (index, R-tree) go to extra.
bool AppendDeclaration(StringA& text, StringA& extra, const char* table, const SQLColumn& column,
                       uint32 position);
// where with a number after every '?', counting from first.
bool AppendNumbered(StringA& text, const char* where, uint32 first);
uint32 CountMarks(const char* where);

} // namespace sql_text
} // namespace zp
