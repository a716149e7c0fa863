/*
 * Opens a camera link on input 1, closes it on input 2 and on input 3 grabs an image, makes a
 * bitmap of it and fires output 0. Downstream components pull that bitmap through R2L_GetBitmap;
 * the component keeps ownership, and the next successful grab or a close deletes it. Inputs 4 to
 * 10 hold camera parameters, sent singly when triggered and all together after each opening, in
 * both cases only if linked. Without an open camera, inputs other than 1 and 2 do nothing.
 */
#include "components/io/vision/Ximea.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"

#include <vector>

namespace
{
constexpr int kFirstParameter = 4;
constexpr int kLastParameter = 10;
constexpr int kFormatInput = 6;
constexpr int kImageTimeOutMs = 1000;

// The drawing layer keeps 24 and 32-bit pixels: mono and 16-bit (5-5-5)
// images are widened to 24 bits.
gfx::Bitmap* WidenedView(const XimeaImage& image)
{
    std::vector<uint8_t> rgb(size_t(image.width) * 3 * size_t(image.height));
    const int stride = (image.format + 1) * image.width;
    for (int y = 0; y < image.height; ++y)
    {
        const uint8_t* in = image.buffer + size_t(y) * size_t(stride);
        uint8_t* out = rgb.data() + size_t(y) * size_t(image.width) * 3;
        for (int x = 0; x < image.width; ++x, out += 3)
        {
            if (image.format == 0)
            {
                out[0] = out[1] = out[2] = in[x];
                continue;
            }
            // The low byte comes first and each channel has five bits, shifted to the top of its
            // output byte: v = 0x7C1F gives 248, 0, 248, so a full channel is 248 and not 255.
            const unsigned v = unsigned(in[2 * x]) | unsigned(in[2 * x + 1]) << 8;
            out[0] = uint8_t((v & 0x1F) << 3);
            out[1] = uint8_t(((v >> 5) & 0x1F) << 3);
            out[2] = uint8_t(((v >> 10) & 0x1F) << 3);
        }
    }
    return new gfx::Bitmap(image.width, image.height, image.width * 3, gfx::PixelFormat24bppRGB, rgb.data());
}

gfx::Bitmap* ViewOf(const XimeaImage& image)
{
    if (!image.buffer || image.width <= 0 || image.height <= 0)
        return nullptr;
    // Format plus one is the number of bytes per pixel, and rows follow each other without
    // padding: format 2 at a width of 640 gives a stride of 1920.
    const int stride = (image.format + 1) * image.width;
    switch (image.format)
    {
    case 2:
        return new gfx::Bitmap(image.width, image.height, stride, gfx::PixelFormat24bppRGB, image.buffer);
    case 3:
        return new gfx::Bitmap(image.width, image.height, stride, gfx::PixelFormat32bppRGB, image.buffer);
    case 0:
    case 1:
        return WidenedView(image);
    default:
        return nullptr;
    }
}
}

CInstXimea::~CInstXimea()
{
    // Downstream is told only when the component goes away on its own, not while the whole
    // document closes.
    Close(!IsDocumentClosing());
}

int CInstXimea::DownsamplingOf(int sample)
{
    // Yields only 1, 2 or 4: 0 becomes 1, 3 falls back to 2 and 9 is limited to 4.
    if (sample <= 0)
        return 1;
    if (sample > 4)
        return 4;
    return sample == 3 ? 2 : sample;
}

int CInstXimea::FormatOf(int format)
{
    return format < 0 ? 0 : format > 3 ? 3 : format;
}

void CInstXimea::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
    {
        Open();
        return;
    }
    if (inIndex == 2)
    {
        Close(true);
        return;
    }
    if (!m_pDevice)
        return;
    if (inIndex == 3)
    {
        Grab(triggerId);
        GetOutputAt(0)->L2R_TriggerId(triggerId);
    }
    else if (inIndex == kFormatInput)
        Open();     // the format takes effect only on a freshly opened camera
    else if (inIndex >= kFirstParameter && inIndex <= kLastParameter)
        SendParameter(inIndex, triggerId);
}

void CInstXimea::Open()
{
    if (!CheckXimeaDll(true, true))
        return;
    // An open camera is let go first, so triggering Open again works as a restart and sends the
    // linked parameters afresh.
    Close(true);
    const uint32_t id = NewTriggerId();
    m_pDevice = OpenXimeaLink(GetInputConnector(0)->R2L_GetInt(id), AreBoardsSimulated());
    if (!m_pDevice)
        return;
    for (int input = kFirstParameter; input <= kLastParameter; ++input)
        SendParameter(input, id);
}

void CInstXimea::Close(bool notify)
{
    // The member is emptied before output 0 fires, so a component pulling during that trigger gets
    // null. The old bitmap itself lives until the trigger returns, and it goes before the device
    // whose image it was made from.
    std::unique_ptr<gfx::Bitmap> pView = std::move(m_pView);
    if (notify && pView)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    pView.reset();
    m_pDevice.reset();
}

void CInstXimea::SendParameter(int inIndex, uint32_t triggerId)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    // An input without links sends nothing, which leaves that setting of the camera alone.
    if (!m_pDevice || pInput->GetLinkCount() == 0)
        return;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    switch (inIndex)
    {
    case 4:
        intValue = pInput->R2L_GetInt(triggerId);
        m_pDevice->SetParam("width", &intValue, 4, CXimeaLink::kParamInt);
        break;
    case 5:
        intValue = pInput->R2L_GetInt(triggerId);
        m_pDevice->SetParam("height", &intValue, 4, CXimeaLink::kParamInt);
        break;
    case 6:
        intValue = FormatOf(pInput->R2L_GetInt(triggerId));
        m_pDevice->SetParam("imgdataformat", &intValue, 4, CXimeaLink::kParamInt);
        break;
    case 7:
        floatValue = float(pInput->R2L_GetInt(triggerId));
        m_pDevice->SetParam("framerate", &floatValue, 4, CXimeaLink::kParamFloat);
        break;
    case 8:
        intValue = pInput->R2L_GetInt(triggerId);
        m_pDevice->SetParam("exposure", &intValue, 4, CXimeaLink::kParamInt);
        break;
    case 9:
        floatValue = pInput->R2L_GetFloat(triggerId);
        m_pDevice->SetParam("gain", &floatValue, 4, CXimeaLink::kParamFloat);
        break;
    default:
        intValue = DownsamplingOf(pInput->R2L_GetInt(triggerId));
        m_pDevice->SetParam("downsampling", &intValue, 4, CXimeaLink::kParamInt);
        break;
    }
}

void CInstXimea::Grab(uint32_t /*triggerId*/)
{
    if (!CheckXimeaDll(true, true) || !m_pDevice)
        return;
    XimeaImage image;
    if (!m_pDevice->GetImage(kImageTimeOutMs, &image))
        return;
    // Reached only with a new image; a failed grab returns above and keeps the previous view. An
    // unsupported format or an empty image gives null here and so clears the view.
    m_pView.reset(ViewOf(image));
}

gfx::Bitmap* CInstXimea::R2L_GetBitmap(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return m_pView.get();
}
