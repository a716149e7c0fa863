// Image Download.
#include "components/io/download/ImageDownload.h"

#include "catalogue/PictureFiles.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/SyncEvent.h"
#include "platform/graphics/Image.h"
#include "platform/http/HttpClient.h"
#include "platform/thread/Timers.h"
#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
// Both worker stages report back through OnSyncEvent with the same event type, so the tag alone
// tells a finished transfer from a finished decode.
constexpr int kTagFinished = 1;
constexpr int kTagDecoded = 2;
constexpr unsigned kMonitorPeriodMs = 500;
constexpr TimerId kMonitorTimer = 1;

const char* const kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; WOW64; Trident/4.0; SLCC2; .NET CLR 2.0.50727; "
    ".NET CLR 3.5.30729; .NET CLR 3.0.30729; Media Center PC 6.0; .NET4.0C; .NET4.0E; MS-RTC LM 8)";

// A file of our own in the temporary folder, made (empty) by mkstemp so
// that no other program can have put one there under the name.
std::string MakeTempFile()
{
    // The error_code overload reports a missing temporary folder instead of throwing, so the
    // fallback below can take over.
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    std::string pattern = (folder / "tXXXXXX").string();
    // mkstemp overwrites the six X's in place, so pattern must be a writable buffer and holds the
    // real file name afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return std::string();
    // Only the name is kept: each write opens the file again by its path.
    close(fd);
    return pattern;
}

// Transfer asks for these at the start of each download, so a changed setting counts from the next
// download on.
CHttpLimits DownloadLimits()
{
    const CAppSettings& settings = CAppSettings::Instance();
    return CHttpLimits { settings.m_httpConnectTimeoutMs, settings.m_httpTotalTimeoutMs, settings.m_httpLowSpeedLimit,
                         settings.m_httpLowSpeedTimeS, static_cast<size_t>(settings.m_httpMaxAnswerBytes) };
}
}

CInstHttpGet::CInstHttpGet(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CSyncInst(pSynth, pParent, pSymbol, x, y), m_tempPath(MakeTempFile())
{
}

CInstHttpGet::~CInstHttpGet()
{
    // The flag goes up before the join so that the transfer can stop early. The join must come
    // before the members go, because the worker uses m_lock and m_received, and destroying a
    // joinable std::thread ends the program. Decode does not look at the flag, so a running decode
    // is waited out.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    StopMonitor();
    if (!m_tempPath.empty())
        std::remove(m_tempPath.c_str());
}

void CInstHttpGet::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // A trigger that comes during a download or its decode is dropped, not queued.
    if (inIndex == 1 && !m_busy)
        StartDownload();
}

void CInstHttpGet::StartDownload()
{
    // Assigning a new thread to m_worker while it is still joinable would call std::terminate.
    if (m_worker.joinable())
        m_worker.join();    // its finish is in already: not busy
    // EndDownload clears the path, so a download after a finished one gets its new file here. If
    // none can be made, m_busy stays false and a later trigger tries again.
    if (m_tempPath.empty())
        m_tempPath = MakeTempFile();
    if (m_tempPath.empty())
        return;
    // MoveReceived only appends, so the file must start empty.
    std::ofstream(m_tempPath, std::ios::binary | std::ios::trunc);
    const std::string url = GetInputConnector(0)->R2L_GetString(NewTriggerId()).Std();
    if (!IsHttpUrl(url))
    {
        ShowMessage("This url is not valid");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.clear();
        m_completed = false;
        m_status = 0;
        m_contentLength = 0;
        m_error.clear();
    }
    m_busy = true;
    m_cancel = false;
    // The url is read on this side and copied into the thread, so the worker does not touch the
    // input connector.
    m_worker = std::thread(&CInstHttpGet::Transfer, this, url);
    m_monitoring = true;
    SetTimer(this, kMonitorTimer, kMonitorPeriodMs, [this](TimerId) { MoveReceived(); });
}

// Runs on the worker and leaves the file alone: bytes and outcome are collected under m_lock for
// the main thread to take. The event is posted last, so Finish finds the outcome complete.
void CInstHttpGet::Transfer(std::string url)
{
    const std::vector<std::string> headers { "Referer: http://www.example.com/", "Accept: */*" };
    const CHttpGetResult result = HttpGet(url, kUserAgent, headers, DownloadLimits(),
                                          [this](const char* pData, size_t size) {
                                              std::lock_guard<std::mutex> guard(m_lock);
                                              m_received.append(pData, size);
                                              return true;
                                          },
                                          &m_cancel);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_completed = result.completed;
        m_status = result.status;
        m_contentLength = result.contentLength;
        m_error = result.error;
    }
    PostSyncEvent(new SyncEventBool(result.completed, kTagFinished));
}

void CInstHttpGet::MoveReceived()
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Swapping keeps the lock short, and the worker can go on receiving while the file is
        // written.
        bytes.swap(m_received);
    }
    if (bytes.empty() || m_tempPath.empty())
        return;
    std::ofstream file(m_tempPath, std::ios::binary | std::ios::app);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CInstHttpGet::StopMonitor()
{
    if (m_monitoring)
        KillTimer(this, kMonitorTimer);
    m_monitoring = false;
}

void CInstHttpGet::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->GetTag() == kTagFinished)
        Finish();
    else if (pEvent->GetTag() == kTagDecoded)
        TakeDecoded();
}

void CInstHttpGet::Finish()
{
    if (m_worker.joinable())
        m_worker.join();
    StopMonitor();
    // Takes what came after the last timer tick. With a tick at 1000 ms and the last bytes at 1200
    // ms, the file would otherwise lack those 200 ms of data and fail the length check. It must
    // stay after the join and before file_size.
    MoveReceived();
    std::error_code error;
    const auto size = std::filesystem::file_size(m_tempPath, error);
    const long long fileSize = error ? 0 : static_cast<long long>(size);
    bool completed;
    long status;
    long long length;
    std::string reason;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        completed = m_completed;
        status = m_status;
        length = m_contentLength;
        reason = m_error;
    }
    CString refusal;
    // A length of 0 skips the size check. With 5000 bytes announced and 4200 in the file, the
    // picture is refused and the message names both numbers.
    if (!completed)
        refusal.Format("The download failed: %s", reason.empty() ? "the transfer ended early" : reason.c_str());
    else if (status != 200 && status != 206)
        refusal.Format("The download failed: the server answered %ld", status);
    else if (length != 0 && length != fileSize)
        refusal.Format("The download failed: %lld of the %lld bytes announced arrived", fileSize, length);
    if (!refusal.IsEmpty())
    {
        EndDownload(refusal);
        return;
    }
    // Decoded on a worker: a picture may take seconds, and the window must
    // not freeze meanwhile. The component stays busy until it is in.
    m_worker = std::thread(&CInstHttpGet::Decode, this, m_tempPath, PictureLimits::FromSettings());
}

// Works on its own copies of path and limits and hands over under m_lock. A null m_decoded is the
// sign of failure; the event's bool is true either way.
void CInstHttpGet::Decode(std::string path, PictureLimits limits)
{
    CString refusal;
    std::unique_ptr<gfx::Bitmap> pBitmap = LoadPictureWithin(CString(path), limits, "downloaded", &refusal);
    // A bitmap object may exist and still be unusable, so bad ones are dropped here and
    // TakeDecoded needs to test just the pointer.
    if (pBitmap && (pBitmap->GetLastStatus() != gfx::Ok || pBitmap->GetWidth() == 0))
    {
        pBitmap.reset();
        refusal = "The download is no picture";
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_decoded = std::move(pBitmap);
        m_decodeRefusal = refusal;
    }
    PostSyncEvent(new SyncEventBool(true, kTagDecoded));
}

void CInstHttpGet::TakeDecoded()
{
    if (m_worker.joinable())
        m_worker.join();
    std::unique_ptr<gfx::Bitmap> pBitmap;
    CString refusal;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        pBitmap = std::move(m_decoded);
        refusal = m_decodeRefusal;
    }
    // A body that is no picture keeps the image there was.
    if (!pBitmap)
    {
        EndDownload(refusal);
        return;
    }
    // Busy ends before the output fires, so a Download trigger set off by the new picture is
    // accepted.
    EndDownload(CString());
    // The old bitmap dies here, and with it any pointer R2L_GetBitmap gave out earlier. The new
    // one must be in place before the trigger, because that method hands out m_pBitmap.
    m_pBitmap = std::move(pBitmap);
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// Success and refusal both end here; an empty refusal means success and shows no message.
void CInstHttpGet::EndDownload(const CString& refusal)
{
    // The bytes are in the picture or refused: the file goes (the next
    // download makes a new one).
    if (!m_tempPath.empty())
        std::remove(m_tempPath.c_str());
    m_tempPath.clear();
    m_busy = false;
    if (!refusal.IsEmpty())
        ShowMessage(refusal, MB_ICONWARNING);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstHttpGet", &CreateInst<CInstHttpGet> },     // 653
};
}

void RegisterImageDownloadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
