// A headless editing window of 480 x 320 and the mouse gestures the window
// tests drive it with: components added to the shown module, presses, moves
// and releases of the left button, the edits made so far.
#pragma once
#include "tests/support/WindowTestSupport.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CHeadlessGestureFixture : public ::testing::Test
{
protected:
    CInst* Add(CSymbol* pKind, int x, int y, const char* caption)
    {
        CInst* p = new CInst(&h.Synth(), h.Root(), pKind, x, y);
        p->SetCaption(caption);
        h.Root()->GetContents()->AddInstance(p);
        return p;
    }

    void Press(CPoint p) { HeadlessMouseButton(&h.Wnd(), 1, true, p); }
    void Move(CPoint p) { HeadlessMouseMove(&h.Wnd(), p); }
    void Release(CPoint p) { HeadlessMouseButton(&h.Wnd(), 1, false, p); }

    CSchematicModifier& Model() { return static_cast<CSchematicModifier&>(h.Wnd().GetModifier()); }
    // The edits made so far, oldest first, each as describe names it.
    template <class Describe>
    std::vector<std::string> DescribedEdits(Describe describe)
    {
        std::vector<std::string> edits;
        for (const std::unique_ptr<Action>& action : Model().GetUndoStack().GetDoneActions())
            edits.push_back(describe(action.get()));
        return edits;
    }

    std::vector<std::unique_ptr<CSymbol>> m_kinds;     // outlive the harness's engine
    CWindowHarness h { WindowBackend::Headless, true, 480, 320 };
};
