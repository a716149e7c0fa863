// A fixture for the code component tests: code components made by the
// factory from their kinds in the harness's engine, and the "Compile as you
// type" setting for the life of a scope.
#pragma once
#include "components/Registry.h"
#include "components/stream/InstCodeEdit.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "settings/AppSettings.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

class CScopedCompileAsYouType
{
public:
    explicit CScopedCompileAsYouType(bool on) : m_saved(CAppSettings::Instance().m_compileAsYouType)
    {
        CAppSettings::Instance().m_compileAsYouType = on;
    }
    ~CScopedCompileAsYouType() { CAppSettings::Instance().m_compileAsYouType = m_saved; }
    CScopedCompileAsYouType(const CScopedCompileAsYouType&) = delete;
    CScopedCompileAsYouType& operator=(const CScopedCompileAsYouType&) = delete;

private:
    bool m_saved;
};

class CodeEditFixture : public ::testing::Test
{
protected:
    CodeEditFixture() { RegisterAllKinds(CInstFactory::Instance()); }

    // A code component of that kind in the module; with a text, SetCode.
    CInstCodeEdit* AddCodeEdit(int kind, const char* text = "", int x = 0, int y = 0)
    {
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(kind), x, y);
        if (!pInst)
            return nullptr;
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstCodeEdit*>(pInst);
        if (p && *text)
            p->SetCode(text);
        return p;
    }

    CStreamHarness m_h;
};
