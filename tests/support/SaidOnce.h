// A death test's matcher for its child's standard error: a message written
// once, the first of its kind, and none of that kind after it (a
// "said once" notice that must not repeat).
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

class SaidOnceMatcher : public ::testing::MatcherInterface<const std::string&>
{
public:
    // kind: the words every message of the kind holds, found in text too.
    SaidOnceMatcher(std::string text, std::string kind) : m_text(std::move(text)), m_kind(std::move(kind)) {}
    bool MatchAndExplain(const std::string& output, ::testing::MatchResultListener*) const override
    {
        const size_t at = output.find(m_text);
        const size_t kindInText = m_text.find(m_kind);
        return at != std::string::npos && kindInText != std::string::npos &&
               output.find(m_kind) == at + kindInText &&
               output.find(m_kind, at + m_text.size()) == std::string::npos;
    }
    void DescribeTo(std::ostream* pOut) const override
    {
        *pOut << "says once, and no other \"" << m_kind << "\": " << m_text;
    }

private:
    std::string m_text;
    std::string m_kind;
};

inline ::testing::Matcher<const std::string&> SaidOnce(const std::string& text, const std::string& kind)
{
    return ::testing::MakeMatcher(new SaidOnceMatcher(text, kind));
}
