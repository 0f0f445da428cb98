#pragma once

// Small file helpers of SDK start-up and of the crash-report writer: the test that a root folder
// is writable, the application log as an attachment of a crash-report message, and the digest
// that names the platform session in a report.
//
// Threads: any thread; the helpers keep no state of their own.

#include "Engine/ApiImpl/StreamWriter.h"

#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

namespace tevImpl {

// The longest application log attached to a crash report, in bytes.
constexpr zp::uint64 kLogAttachmentMax = 10485760;

// Whether folder (made when missing) takes a test file that reads back what was written. A
// folder equal to lastTested counts as writable without a new test; lastTested is set to folder
// only once its test succeeded, so a failed folder is tested again on the next call. The test
// file "__tvtestRW__" never stays behind.
bool CheckWritableFolder(zp::StringW& lastTested, const zp::StringW& folder);

// Writes log into context as field 11 (length-delimited): whole from its start when it holds at
// most kLogAttachmentMax bytes, else its last kLogAttachmentMax bytes starting after their first
// line feed (left out when that leaves nothing). False when a write failed.
bool WriteLogAttachment(zp::TStreamContext& context, zp::Stream& log);

// The MD5 of the platform's session identifier as 32 lower-case hexadecimal characters.
void GetSessionDigest(zp::StringA& out);

} // namespace tevImpl
