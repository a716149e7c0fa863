// Image Download (653): fetches an image by HTTP GET when Download is
// triggered. A worker thread runs the transfer; the bytes go into a
// temporary file of the component's own (moved there every 500 ms and at
// the end), and the finished file is decoded on a worker, within the picture
// limits, into the bitmap of output Image. A refused download says why and
// removes the file.
#pragma once
#include "catalogue/PictureFiles.h"
#include "core/SyncInst.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CInstFactory;
namespace gfx { class Bitmap; }

class CInstHttpGet : public CSyncInst
{
public:
    CInstHttpGet(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Ends a running transfer and removes the temporary file.
    ~CInstHttpGet() override;

    CString GetDisplayName() override { return "Image Download"; }
    CString GetDescription() override { return "Transfers an image from a web server using the http get protocol"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_pBitmap.get(); }
    bool TriggerOnConnect(int inIndex) override { return false; }
    void OnSyncEvent(SyncEvent* pEvent) override;

    bool IsBusy() const { return m_busy; }
    const std::string& GetTempPath() const { return m_tempPath; }

private:
    void StartDownload();
    void Transfer(std::string url);
    // Main thread: the bytes received so far go to the end of the file.
    void MoveReceived();
    // Main thread: the transfer's outcome checked, the picture handed to
    // a worker to decode.
    void Finish();
    // Worker: reads and decodes the file within the picture limits.
    void Decode(std::string path, PictureLimits limits);
    // Main thread: the decoded picture becomes the output, or the reason
    // it did not is said.
    void TakeDecoded();
    // Removes the temporary file, not busy any more, says the refusal.
    void EndDownload(const CString& refusal);
    void StopMonitor();

    std::string m_tempPath;     // empty when no file could be made
    std::unique_ptr<gfx::Bitmap> m_pBitmap;
    bool m_busy = false;
    bool m_monitoring = false;

    std::thread m_worker;
    std::atomic<bool> m_cancel { false };
    std::mutex m_lock;          // guards what the worker hands over
    std::string m_received;     // not yet in the file
    bool m_completed = false;
    long m_status = 0;
    long long m_contentLength = 0;
    std::string m_error;                        // why the transfer did not complete
    std::unique_ptr<gfx::Bitmap> m_decoded;     // from the worker's decode
    CString m_decodeRefusal;
};

void RegisterImageDownloadKinds(CInstFactory& factory);
