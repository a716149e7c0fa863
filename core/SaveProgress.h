// CSaveProgress: the tracker that instance headers and module records step
// while a schematic is written or read for an export, with its cancel flag
// and optional progress bar. Nothing of the export itself is here.
#pragma once

class CInstCustom;
class CSynth;

// The progress bar a tracker drives (the export dialog's), as range and
// position calls.
class CProgressBarSink
{
public:
    virtual ~CProgressBarSink() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPosition(int position) = 0;
};

// One per engine at a time; lives on the exporter's stack on the main
// thread. While attached, every header load or save of that engine counts
// a step, and once aborted every further one is skipped.
class CSaveProgress
{
public:
    // Attaches itself as the engine's tracker (replacing any other). With a
    // total below 1 it counts the modules and components of the tree of the
    // engine's current module itself.
    CSaveProgress(CSynth* pSynth, int total);
    // Detaches when still attached.
    ~CSaveProgress();
    CSaveProgress(const CSaveProgress&) = delete;
    CSaveProgress& operator=(const CSaveProgress&) = delete;

    // One step, never past the total. With pump, pending main-loop work runs
    // (the dialog's cancel button) and the bar moves.
    void Step(bool pump);
    void AttachBar(CProgressBarSink* pBar);
    void Complete();
    // Clears the engine's pointer to this tracker; answers the engine.
    CSynth* Detach();

    void Abort() { m_abort = true; }
    bool IsAborted() const { return m_abort; }
    int GetPosition() const { return m_position; }
    int GetTotal() const { return m_total; }

    // Modules (the root included) and components below them.
    static void CountTree(CInstCustom* pRoot, int* pModules, int* pComponents);

private:
    int m_position = 0;
    int m_total;
    bool m_abort = false;
    CSynth* m_pSynth;
    CProgressBarSink* m_pBar = nullptr;     // not owned
};

// The engine's tracker that is to be stepped, or null.
CSaveProgress* SaveProgressOf(CSynth* pSynth);
