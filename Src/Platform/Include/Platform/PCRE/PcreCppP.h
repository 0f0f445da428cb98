#pragma once

// PcreCppP: an expression held together with its pattern, subject, rewrite text, options for the
// next compile, an output string and up to 16 capture targets (allocated and freed by the
// holder's user, who pops every target before destroying the holder). One thread.

#include "Platform/PCRE/PcreCppBase.h"

namespace zp {

class PcreCppP
{
public:
    static constexpr int32 kMaxArgs = PcreCppBase::kMaxArgs;

    PcreCppP() : m_expression("") {}

    // False (holding nothing more) when 16 targets are already held.
    bool PushArg(PcreArg* arg);
    // The most recently pushed target, or false when none is held.
    bool PopArg(PcreArg*& arg);
    int32 GetArgCount() const { return m_argCount; }
    PcreArg* const* GetArgs() const { return m_args; }

    PcreCppBase m_expression;
    PcreText m_subjectView;
    StringA m_subject;
    PcreOptions m_options;
    StringA m_pattern;
    StringA m_rewrite;
    StringA* m_output = nullptr;

private:
    int32 m_argCount = 0;
    PcreArg* m_args[kMaxArgs] = {};
};

} // namespace zp
