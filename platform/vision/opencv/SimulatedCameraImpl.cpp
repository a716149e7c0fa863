/*
 * Serves frames from a looping video file, or a drawn test pattern when no file is open. Grab
 * picks the source on each call and replaces the caller's frame only when it got a picture, so
 * m_frame counts successful grabs and drives the pattern.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace
{
using vision::opencv::Guarded;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSquare = 40;
constexpr int kStep = 20;

class CSimulatedCamera : public vision::CCamera
{
public:
    CSimulatedCamera(int id, std::string file) : m_id(id), m_file(std::move(file))
    {
        // A failed open is not reported: m_video stays closed and Grab draws the pattern.
        if (!m_file.empty())
            Guarded([&] { m_video.open(m_file); }, nullptr);
    }

    bool Grab(cv::Mat& frame) override
    {
        cv::Mat next;
        if (m_video.isOpened())
            ReadFile(next);
        else
            DrawPattern(next);
        if (next.empty())
            return false;
        frame = next;
        ++m_frame;
        return true;
    }

    std::string Describe() const override
    {
        return "simulated camera " + std::to_string(m_id) + (m_file.empty() ? "" : " playing " + m_file);
    }

private:
    void ReadFile(cv::Mat& next)
    {
        Guarded([&] {
            if (!m_video.read(next) || next.empty())
            {
                // At the end of the file, rewind and read once more; if that yields nothing
                // either, Grab returns false.
                m_video.set(cv::CAP_PROP_POS_FRAMES, 0);
                m_video.read(next);
            }
        }, nullptr);
    }

    void DrawPattern(cv::Mat& next) const
    {
        next.create(kHeight, kWidth, CV_8UC3);
        next.setTo(cv::Scalar(160, 120, 90));
        // x stays below 280, so the square fits: frame 13 gives 260, frame 14 gives 0 again.
        const int x = (m_frame * kStep) % (kWidth - kSquare);
        cv::rectangle(next, cv::Rect(x, (kHeight - kSquare) / 2, kSquare, kSquare), cv::Scalar(0, 0, 255), cv::FILLED);
        for (int bit = 0; bit < 16; ++bit)
        {
            // The bottom strip shows the low 16 bits of m_frame, lowest at the left: frame 5
            // lights the blocks at x 0 and 40.
            const cv::Scalar level = (m_frame >> bit) & 1 ? cv::Scalar::all(255) : cv::Scalar::all(0);
            cv::rectangle(next, cv::Rect(bit * kWidth / 16, kHeight - 8, kWidth / 16, 8), level, cv::FILLED);
        }
    }

    int m_id;
    std::string m_file;
    cv::VideoCapture m_video;
    int m_frame = 0;
};
}

extern "C" vision::CCamera* schematic_vision_OpenSimulatedCamera(int id, const std::string& file)
{
    return new CSimulatedCamera(id, file);
}
