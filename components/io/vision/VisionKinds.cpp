/*
 * Pairs the class name of each image component with the CreateInst function for that class and
 * hands all the pairs to the factory in one call.
 */
#include "components/io/vision/VisionKinds.h"

#include "components/io/vision/ColourDetect.h"
#include "components/io/vision/Filters.h"
#include "components/io/vision/HaarCascade.h"
#include "components/io/vision/ImageShow.h"
#include "components/io/vision/WebCam.h"
#include "core/InstFactory.h"

namespace
{
// In each row the text and the template argument must name the same class; the compiler does not
// check this.
const CInstClassRow s_classes[] =
{
    { "CInstGaussianBlur", &CreateInst<CInstGaussianBlur> },     // 595
    { "CInstHaarCascade", &CreateInst<CInstHaarCascade> },       // 596
    { "CInstColourDetect", &CreateInst<CInstColourDetect> },     // 598
    { "CInstCapture", &CreateInst<CInstCapture> },               // 648
    { "CInstImShow", &CreateInst<CInstImShow> },                 // 649
    { "CInstCanny", &CreateInst<CInstCanny> },                   // 650
};
}

void RegisterVisionKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
