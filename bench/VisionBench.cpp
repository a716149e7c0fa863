// vision_bench: 640 x 480 frames through Gaussian Blur (5 x 5) into Canny
// Edge Detect and Colour Detect, beside a plain program making the same
// OpenCV calls on the same frames. `vision_bench [frames] [pairs]` (300, 7):
// frames a second each way, in alternation, the medians and ours / plain
// (target 0.9 or more). Exits 1 when the target is missed or our results
// differ from the plain ones.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstAllEdit.h"
#include "components/io/vision/VisionKinds.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// These ids go to NewInst and GetSymbolByKind, so they must match the catalogue. A wrong number
// would build a different graph, not a compile error.
constexpr int kGaussian = 595;
constexpr int kColourDetect = 598;
constexpr int kCanny = 650;
// 11, 29 and 88 are the Float, Int and String rows of the first catalogue table, each of which is
// a plain Edit box with an input and an output of its own type.
constexpr int kFloatEdit = 11;
constexpr int kIntEdit = 29;
constexpr int kStringEdit = 88;

// Frames with a few red blobs and other shapes, moving from frame to frame.
std::vector<cv::Mat> MakeFrames()
{
    std::vector<cv::Mat> frames;
    // The fixed seed repeats the same random sequence on each run, so rates and results from
    // separate runs of one build concern the same pictures.
    cv::RNG rng(57);
    for (int i = 0; i < 8; ++i)
    {
        // cv::Mat takes rows before columns, so 640 x 480 is written 480, 640. Colours are in BGR
        // order.
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(90, 110, 70));
        for (int shape = 0; shape < 12; ++shape)
        {
            const cv::Point centre(rng.uniform(0, 640), rng.uniform(0, 480));
            // Shapes 0, 3, 6 and 9 are red, four in each frame. BGR (10, 10, 230) has hue 0,
            // saturation about 244 and value 230, inside the range that colour detection looks
            // for. Later shapes are drawn over earlier ones, so part of a red disc can be hidden.
            const cv::Scalar colour = shape % 3 == 0 ? cv::Scalar(10, 10, 230)
                                                     : cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), 60);
            cv::circle(frame, centre, rng.uniform(10, 60), colour, cv::FILLED);
        }
        // Copying a cv::Mat shares its pixels. This is right here only because frame is declared
        // inside the loop and gets a new buffer each time; moved outside and drawn on again, it
        // would leave every entry showing the last picture.
        frames.push_back(frame);
    }
    return frames;
}

// Head of the graph: an instance whose image output is whatever was last assigned to m_frame. It
// lets the benchmark hand over ready-made frames without a camera or a file.
class CFrameSource : public CInst
{
public:
    using CInst::CInst;
    // The trigger id and the connector index are ignored. The pointer is to the member itself, so
    // it stays the same from frame to frame while the picture behind it changes, and it is valid
    // only as long as this instance exists.
    cv::Mat* R2L_GetImage(uint32_t, int) override { return &m_frame; }
    cv::Mat m_frame;
};

// Makes an instance of a catalogue kind and adds it to the root module's contents. The result is
// used without a null test, so the kind has to be registered with the factory first, as main does.
CInst* Place(CSynth& synth, int kind)
{
    CInstCustom* pTop = synth.GetRootModule();
    CInst* p = pTop->NewInst(&synth, pTop, kind, 0, 0);
    pTop->GetContents()->AddInstance(p);
    return p;
}

// Links output `out` of pFrom to input `in` of pTo inside the root module. AddLink wants both
// instances first and then both indexes, an order unlike this function's own.
void Connect(CSynth& synth, CInst* pFrom, int out, CInst* pTo, int in)
{
    CLink* pLink = synth.GetRootModule()->AddLink(pFrom, pTo, out, in);
    // Both ends are told only after the link exists, so that each sees the new link when it
    // reacts.
    pLink->GetOutput()->LinksChanged();
    pLink->GetInput()->LinksChanged();
}

// Feeds an input with a fixed value by placing an edit box and linking its output 0 to that input.
// For example, kind 29 with the text "5" gives an integer input the value 5.
void Constant(CSynth& synth, int kind, const char* text, CInst* pTo, int in)
{
    CInst* p = Place(synth, kind);
    CStringArray lines;
    lines.Add(text);
    // The text is set before the link is made, so the box already holds its value when the target
    // is told of the link.
    p->SetEditText(&lines);
    Connect(synth, p, 0, pTo, in);
}

// Handles on the three instances the benchmark talks to after the graph is built. Nothing here
// deletes them, so they are of use only while the synth's instances exist. The blur is not kept
// because it is reached only through its links.
struct COurs
{
    CFrameSource* pSource = nullptr;
    CInst* pCanny = nullptr;
    CInst* pDetect = nullptr;
};

// Builds source -> blur -> (Canny, Colour Detect) in the root module, with edit boxes supplying
// the settings. Each setting has a twin in PlainStep; change one side only and the two sides no
// longer do the same work.
COurs BuildOurs(CSynth& synth)
{
    COurs ours;
    CInstCustom* pTop = synth.GetRootModule();
    // Place goes by kind and could not make this local class, so the source is constructed
    // directly. It borrows the Gaussian Blur symbol to get its connectors, which is why the symbol
    // library must be built before this runs.
    ours.pSource = new CFrameSource(&synth, pTop, GetSymbolByKind(kGaussian), 0, 0);
    pTop->GetContents()->AddInstance(ours.pSource);
    CInst* pBlur = Place(synth, kGaussian);
    // Inputs 1 and 2 are the kernel's two sides, matching cv::Size(5, 5) in PlainStep.
    Constant(synth, kIntEdit, "5", pBlur, 1);
    Constant(synth, kIntEdit, "5", pBlur, 2);
    ours.pCanny = Place(synth, kCanny);
    // The low and high Canny thresholds, the same 50 and 150 as in PlainStep.
    Constant(synth, kFloatEdit, "50", ours.pCanny, 1);
    Constant(synth, kFloatEdit, "150", ours.pCanny, 2);
    ours.pDetect = Place(synth, kColourDetect);
    // The lower and upper HSV bounds. The upper hue of 20 here stands beside 10 in PlainStep
    // because OpenCV stores 8-bit hue as degrees divided by two, so 20 degrees is 10.
    Constant(synth, kStringEdit, "0,100,100", ours.pDetect, 1);
    Constant(synth, kStringEdit, "20,255,255", ours.pDetect, 2);
    Connect(synth, ours.pSource, 0, pBlur, 0);
    // Output 0 of the blur feeds both detectors, just as PlainStep blurs once and uses the result
    // twice.
    Connect(synth, pBlur, 0, ours.pCanny, 0);
    Connect(synth, pBlur, 0, ours.pDetect, 0);
    return ours;
}

// What one plain step leaves for comparison: the edge map, the four-channel colour map and the
// number of outer regions. PlainRate passes the same object for every frame so that its buffers
// can be reused.
struct CPlainResult
{
    cv::Mat edges;
    cv::Mat map;
    int count = 0;
};

// The calls our components make, made directly.
void PlainStep(const cv::Mat& frame, cv::Mat& blurred, CPlainResult& result)
{
    // Sigma 0 makes OpenCV derive the blur strength from the kernel size.
    cv::GaussianBlur(frame, blurred, cv::Size(5, 5), 0, 0, cv::BORDER_REFLECT_101);
    cv::Mat grey;
    cv::cvtColor(blurred, grey, cv::COLOR_BGR2GRAY);
    // Aperture 3, and false picks the cheaper sum of absolute gradients over the true magnitude.
    // Either setting changes which pixels count as edges, so both matter to the exact comparison.
    cv::Canny(grey, result.edges, 50, 150, 3, false);
    cv::Mat hsv, mask;
    cv::cvtColor(blurred, hsv, cv::COLOR_BGR2HSV);
    // Bounds are inclusive, and the mask becomes 255 inside them and 0 elsewhere.
    cv::inRange(hsv, cv::Scalar(0, 100, 100), cv::Scalar(10, 255, 255), mask);
    // An 11 x 11 square anchored at its centre: (11 - 1) / 2 = 5.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11), cv::Point(5, 5));
    // Closing dilates and then erodes, which fills small gaps in the mask. It comes before the
    // median filter, and swapping the two would give different regions.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, element, cv::Point(5, 5), 1);
    cv::medianBlur(mask, mask, 13);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // RETR_CCOMP gives two levels, outer borders and their holes. Each hierarchy entry holds the
    // next sibling, the previous sibling, the first child and the parent, in that order, with -1
    // for none.
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    // create keeps the existing buffer when size and type are unchanged, so on later frames the
    // map still holds the previous regions until setTo clears it.
    result.map.create(frame.rows, frame.cols, CV_8UC4);
    result.map.setTo(cv::Scalar::all(0));
    result.count = 0;
    for (int i = 0; i < int(contours.size()); ++i)
    {
        // A contour with a parent is a hole. Holes are dealt with under their outer contour, so
        // counting them here would count them twice.
        if (hierarchy[i][3] >= 0)
            continue;
        // The area of the region without its holes: an outer contour of 1000 with holes of 100 and
        // 50 gives 850. Neither the area nor the bounding box below goes into the result; they are
        // part of the work being timed.
        double area = cv::contourArea(contours[i]);
        // Starts at the first child and follows the next-sibling links until -1, visiting each
        // hole of this region once.
        for (int hole = hierarchy[i][2]; hole >= 0; hole = hierarchy[hole][0])
            area -= cv::contourArea(contours[hole]);
        cv::boundingRect(contours[i]);
        // No hierarchy is passed, so the region is filled solid, holes included. A cv::Scalar
        // given three values has 0 as its fourth, so painted pixels are (255, 255, 255, 0), and
        // the comparison in SameResults covers that fourth channel too.
        cv::drawContours(result.map, contours, i, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_8);
        ++result.count;
    }
}

// Time since start as a fractional number of seconds. The steady clock never goes backwards, so a
// change to the system time cannot spoil a measurement.
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames per second through the component graph. Each turn changes the source's picture and sends
// a trigger from its output, and the time covers whatever the components do before that call
// returns.
double OursRate(COurs& ours, const std::vector<cv::Mat>& frames, int count)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        // The assignment shares pixels instead of copying them, so it costs next to nothing in the
        // timing. The index wraps: with eight frames, turn 8 shows frame 0 again. The picture has
        // to be in place before the trigger goes out.
        ours.pSource->m_frame = frames[size_t(i) % frames.size()];
        // Every frame is sent under a new trigger id, so that it counts as a separate event from
        // the one before.
        ours.pSource->GetOutputAt(0)->L2R_TriggerId(ours.pSource->NewTriggerId());
    }
    return count / Seconds(start);
}

// The counterpart of OursRate, with the same frames in the same order and the same count, so the
// two rates can be divided.
double PlainRate(const std::vector<cv::Mat>& frames, int count)
{
    // These live outside the loop, so the blurred image, edges and map keep their buffers between
    // frames. The grey, HSV and mask images are local to PlainStep and are made anew on each call.
    cv::Mat blurred;
    CPlainResult result;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        PlainStep(frames[size_t(i) % frames.size()], blurred, result);
    return count / Seconds(start);
}

// Our last frame's edge map, colour map and count are the plain ones.
bool SameResults(COurs& ours, const cv::Mat& frame)
{
    cv::Mat blurred;
    CPlainResult plain;
    PlainStep(frame, blurred, plain);
    ours.pSource->m_frame = frame;
    ours.pSource->GetOutputAt(0)->L2R_TriggerId(ours.pSource->NewTriggerId());
    // The results are read under a fresh id, one shared by all three reads, and not under the id
    // that announced the frame.
    const uint32_t id = ours.pSource->NewTriggerId();
    const cv::Mat* pEdges = ours.pCanny->R2L_GetImage(id, 0);
    const cv::Mat* pMap = ours.pDetect->R2L_GetImage(id, 0);
    // The null tests must stay first, since cv::norm is given the dereferenced pointers. NORM_INF
    // is the largest difference of any single element, so 0 means that the images are identical;
    // one pixel off by 1 is enough to fail. Output 2 of the detector is compared with the region
    // count.
    return pEdges && pMap && cv::norm(*pEdges, plain.edges, cv::NORM_INF) == 0
        && cv::norm(*pMap, plain.map, cv::NORM_INF) == 0 && ours.pDetect->R2L_GetInt(id, 2) == plain.count;
}

// Takes its values by copy, so sorting leaves the caller's list in measuring order. Seven values
// give index 3, the true middle; an even number gives the upper of the two middle ones, so four
// values give the third smallest. The list must not be empty, which main ensures by running at
// least one pair.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max turns that and negative values into 1.
    // Neither the frame loops nor the medians therefore ever run on nothing.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // The set-up order matters: the symbols are built and the kinds registered before BuildOurs
    // looks up a symbol and creates instances by kind.
    InitMainThread();
    SymbolLibrary::Build();
    RegisterDataEditKinds(CInstFactory::Instance());
    RegisterVisionKinds(CInstFactory::Instance());
    CSynth synth;
    COurs ours = BuildOurs(synth);
    const std::vector<cv::Mat> frames = MakeFrames();

    // The comparison uses one frame and runs outside the timed loops. It also puts a frame through
    // both ways once, so first-use costs such as allocating buffers fall mostly before the first
    // measurement.
    const bool same = SameResults(ours, frames[3]);
    std::vector<double> oursRates, plainRates;
    // Ours and plain take turns, so a slow drift in the machine's speed, from heat or other load,
    // touches both lists about equally.
    for (int pair = 0; pair < pairs; ++pair)
    {
        oursRates.push_back(OursRate(ours, frames, count));
        plainRates.push_back(PlainRate(frames, count));
    }
    // This divides one median by the other and is not the median of the per-pair ratios. Medians
    // of 450 and 500 frames a second give 0.9, and a single disturbed run hardly moves either.
    const double ratio = Median(oursRates) / Median(plainRates);
    std::printf("640 x 480, Gaussian Blur -> Canny and Colour Detect: ours %.1f frames/s, plain %.1f frames/s, "
                "ratio %.3f (target 0.9) %s; results %s\n",
                Median(oursRates), Median(plainRates), ratio, ratio >= 0.9 ? "ok" : "MISSED",
                same ? "the same" : "DIFFER");
    // Both conditions are needed for exit code 0: a ratio of 0.95 with differing results still
    // returns 1.
    return ratio >= 0.9 && same ? 0 : 1;
}
