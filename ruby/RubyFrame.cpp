/*
 * Implements the script class Frame, a resizable block of float samples held in a RubyFrameData
 * record behind a typed data object. Methods reach the record through Frame(), which checks the
 * type and first takes in a newer capture if the frame is tied to one, so size and samples can
 * change between two calls. Blocks come from Ruby's allocator and are replaced through MakeSamples
 * or FrameResize, which allocate before they release. The engine makes frames with RubyFrameNew or
 * RubyCaptureFrameNew and reads them with RubyFrameGet or CopyScriptSamples; DefineRubyFrameClass
 * must run before these.
 */
#include "ruby/RubyFrame.h"

#include "platform/crt/CrtNumber.h"
#include "ruby/RubyConversions.h"
#include "ruby/ScriptFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

VALUE g_frameClass = Qnil;

// Leaves size as it was, so a caller that keeps the record must set the new block and size right
// after.
void ReleaseSamples(RubyFrameData& frame)
{
    ruby_xfree(frame.pSamples);
    frame.pSamples = nullptr;
}

// Runs during garbage collection, at once because of RUBY_TYPED_FREE_IMMEDIATELY, so it must not
// create Ruby objects or run script code. The destructor is called by hand because the record was
// built with placement new in ruby_xmalloc memory; it drops the hold on the capture.
void FreeFrame(void* pData)
{
    auto* pFrame = static_cast<RubyFrameData*>(pData);
    ReleaseSamples(*pFrame);
    pFrame->~RubyFrameData();
    ruby_xfree(pFrame);
}

size_t FrameMemSize(const void* pData)
{
    return sizeof(RubyFrameData) + sizeof(float) * static_cast<size_t>(static_cast<const RubyFrameData*>(pData)->SampleCount());
}

// There is no mark function because the record holds no Ruby values. Add one if RubyFrameData ever
// gets a VALUE field.
const rb_data_type_t g_frameType = {
    "Frame", { nullptr, FreeFrame, FrameMemSize, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

void CopySamples(RubyFrameData& frame, const float* pSamples, int count);

// A capture newer than what the frame shows replaces its samples.
void TakeCapture(RubyFrameData& frame)
{
    if (!frame.pCapture)
        return;
    // Static so that its storage is reused from one capture to the next instead of being allocated
    // for each use of a frame.
    static std::vector<float> s_newest;     // interpreter thread only
    if (frame.pCapture->TakeNewer(&frame.captureSerial, s_newest))
        CopySamples(frame, s_newest.data(), static_cast<int>(s_newest.size()));
}

// Raises TypeError when self is not a Frame. The reference stays good while the object lives, but
// pSamples does not: fetch it again after anything that may resize the frame or take in a capture.
RubyFrameData& Frame(VALUE self)
{
    auto& frame = *static_cast<RubyFrameData*>(rb_check_typeddata(self, &g_frameType));
    TakeCapture(frame);
    return frame;
}

// count zeroed samples (none below 1); raises NoMemoryError when they
// cannot be had. The frame is changed only after the allocation.
void MakeSamples(RubyFrameData& frame, int32_t count)
{
    float* pNew = count > 0 ? static_cast<float*>(ruby_xcalloc(static_cast<size_t>(count), sizeof(float))) : nullptr;
    ReleaseSamples(frame);
    frame.pSamples = pNew;
    frame.size = count;
}

// Keeps the present block when the size already fits, so captures of a steady length cause no
// allocation. A null pSamples copies nothing, which leaves zeros in a block just made.
void CopySamples(RubyFrameData& frame, const float* pSamples, int count)
{
    if (frame.size != count || (count > 0 && !frame.pSamples))
        MakeSamples(frame, count);
    if (count > 0 && pSamples)
        std::memcpy(frame.pSamples, pSamples, sizeof(float) * static_cast<size_t>(count));
}

// An array element as a sample: numbers and numeric text by value.
double ElementNumber(VALUE element)
{
    if (RB_FLOAT_TYPE_P(element))
        return RFLOAT_VALUE(element);
    int32_t n = 0;
    if (RubyIsInt32(element, &n))
        return n;
    // What is left must be a String; CopyScriptSamples sends no other kind here.
    return CrtAtof(TextFromRubyString(element));
}

// The frame's record is the interpreter's memory, as its samples are: only
// a frame object holds it, in pages the interpreter maps itself, which a
// leak checker cannot read, so it must know the record as the
// interpreter's own (the engine makes frames while nothing else refers to
// them).
VALUE FrameAllocate(VALUE klass)
{
    // Wrapped with a null pointer first: if ruby_xmalloc starts a collection or raises, the object
    // is already valid, and Ruby does not call the free function for null.
    const VALUE frame = TypedData_Wrap_Struct(klass, &g_frameType, nullptr);
    DATA_PTR(frame) = new (ruby_xmalloc(sizeof(RubyFrameData))) RubyFrameData();
    return frame;
}

// Frame.new(3) gives three zeros and Frame.new([1, 2]) two samples. A negative count leaves the
// new frame empty, as does a value that is neither a number nor an array.
VALUE FrameInitialize(VALUE self, VALUE source)
{
    RubyFrameData& frame = Frame(self);
    int32_t count = 0;
    if (RubyIsInt32(source, &count))
    {
        if (count >= 0)
            MakeSamples(frame, count);
    }
    else if (RB_TYPE_P(source, T_ARRAY))
    {
        const long length = RARRAY_LEN(source);
        MakeSamples(frame, static_cast<int32_t>(std::min<long>(length, INT32_MAX)));
        // The array's length is read again on each turn, so an array that became shorter during
        // the loop is not read past its end.
        for (long i = 0; i < frame.SampleCount() && i < RARRAY_LEN(source); ++i)
            frame.pSamples[i] = RubyNumToFloat(RARRAY_AREF(source, i), 1.0f);
    }
    else
        MakeSamples(frame, 0);
    return self;
}

// The copy gets the samples but not the capture, so the dup of a capture frame keeps what it
// showed at that moment. Copying a frame onto itself does nothing.
VALUE FrameInitializeCopy(VALUE self, VALUE source)
{
    RubyFrameData& frame = Frame(self);
    const RubyFrameData& from = Frame(source);
    if (&frame != &from)
    {
        // The source's size kept as it is, a negative one included.
        CopySamples(frame, from.pSamples, from.SampleCount());
        frame.size = from.size;
    }
    return self;
}

VALUE FrameSize(VALUE self)
{
    return INT2NUM(Frame(self).size);
}

// The address of the samples as an Integer, 0 when there are none. It goes stale when the block is
// replaced, by a resize to another size or a capture of another length.
VALUE FrameData(VALUE self)
{
    return ULL2NUM(reinterpret_cast<uintptr_t>(Frame(self).pSamples));
}

VALUE FrameGet(VALUE self, VALUE indexValue)
{
    const RubyFrameData& frame = Frame(self);
    const long index = NUM2LONG(indexValue);
    // A negative index gives nil; it does not count from the end as in a Ruby Array.
    if (index < 0 || index >= frame.SampleCount())
        return Qnil;
    return DBL2NUM(frame.pSamples[index]);
}

VALUE FrameSet(VALUE self, VALUE indexValue, VALUE value)
{
    RubyFrameData& frame = Frame(self);
    const long index = NUM2LONG(indexValue);
    // An index outside the frame is ignored, so writing never grows it.
    if (index >= 0 && index < frame.SampleCount())
        frame.pSamples[index] = RubyNumToFloat(value, 1.0f);
    return Qnil;
}

VALUE FrameToArray(VALUE self)
{
    const RubyFrameData& frame = Frame(self);
    const VALUE array = rb_ary_new_capa(frame.SampleCount());
    for (int i = 0; i < frame.SampleCount(); ++i)
        rb_ary_push(array, DBL2NUM(frame.pSamples[i]));
    return array;
}

// Going from 4 samples to 6 keeps the 4 and adds two zeros; going to 2 keeps the first two. A size
// of -1 drops the samples and is remembered as -1, which is why loops use SampleCount() and not
// size.
VALUE FrameResize(VALUE self, VALUE sizeValue)
{
    RubyFrameData& frame = Frame(self);
    const int32_t size = NUM2INT(sizeValue);
    if (size == frame.size)
        return self;
    float* pNew = size > 0 ? static_cast<float*>(ruby_xcalloc(static_cast<size_t>(size), sizeof(float))) : nullptr;
    const int kept = std::min(frame.SampleCount(), size > 0 ? size : 0);
    if (kept > 0)
        std::memcpy(pNew, frame.pSamples, sizeof(float) * static_cast<size_t>(kept));
    // The old block goes only after its samples are copied and the new allocation, which may
    // raise, has succeeded.
    ReleaseSamples(frame);
    frame.pSamples = pNew;
    frame.size = size;
    return self;
}

VALUE FrameFillSine(VALUE self)
{
    RubyFrameData& frame = Frame(self);
    if (frame.size <= 0)
        return self;
    // One full period over the frame, the end point not repeated: with 4 samples the step is about
    // 1.5708 and the values are about 0, 1, 0, -1.
    const float step = static_cast<float>(static_cast<double>(6.28318f) / frame.size);
    float phase = 0.0f;
    for (int i = 0; i < frame.size; ++i)
    {
        frame.pSamples[i] = static_cast<float>(std::sin(static_cast<double>(phase)));
        phase += step;
    }
    return self;
}

// Samples 0.5 and -1 give "2:0.500000:-1.000000". The size is written as it is, and "%f" keeps six
// decimals.
VALUE FrameDump(VALUE self, VALUE /*level*/)
{
    const RubyFrameData& frame = Frame(self);
    CString text;
    text.Format("%d", frame.size);
    for (int i = 0; i < frame.SampleCount(); ++i)
        text.AppendFormat(":%f", static_cast<double>(frame.pSamples[i]));
    return RubyStringFromText(text);
}

// The fields of a dumped frame, read in place: a field ends at the next ':';
// when there is none the field is empty and the text stays where it is.
class CFieldReader
{
public:
    explicit CFieldReader(const std::string& text) : m_text(text) {}

    CString NextField()
    {
        const size_t colon = m_text.find(':', m_at);
        // The text of an empty frame, "0", has no ':', so its count field reads as empty and gives
        // 0 samples.
        if (colon == std::string::npos)
            return CString();
        CString field(m_text.data() + m_at, static_cast<int>(colon - m_at));
        m_at = colon + 1;
        return field;
    }
    CString Rest() const { return CString(m_text.data() + m_at, static_cast<int>(m_text.size() - m_at)); }
    size_t BytesLeft() const { return m_text.size() - m_at; }

private:
    // A reference, so the string must outlive the reader.
    const std::string& m_text;
    // Never passes the end of the text, since it moves to one past a ':' that was found;
    // BytesLeft() therefore cannot wrap below 0.
    size_t m_at = 0;
};

VALUE FrameLoad(VALUE /*klass*/, VALUE textValue)
{
    StringValue(textValue);
    const std::string text(RSTRING_PTR(textValue), static_cast<size_t>(RSTRING_LEN(textValue)));
    CFieldReader reader(text);
    int64_t count = CrtAtoi(reader.NextField());
    // Every sample past the first needs a separator: a size the text could
    // not hold is damage, not a request for gigabytes of zeros.
    count = std::min<int64_t>(count, static_cast<int64_t>(reader.BytesLeft()) + 1);
    const VALUE result = FrameAllocate(g_frameClass);
    RubyFrameData& frame = Frame(result);
    MakeSamples(frame, count > 0 ? static_cast<int32_t>(count) : 0);
    for (int i = 0; i < frame.SampleCount(); ++i)
    {
        // The last sample has no ':' after it, so it takes the rest. In "2:0.5:-1" the first field
        // is "0.5" and the rest is "-1".
        const CString field = i + 1 < frame.size ? reader.NextField() : reader.Rest();
        frame.pSamples[i] = static_cast<float>(CrtAtof(field));
    }
    return result;
}

}

void DefineRubyFrameClass()
{
    g_frameClass = rb_define_class("Frame", rb_cObject);
    // The class is held in a C++ variable the collector does not scan, so its address is
    // registered.
    rb_gc_register_address(&g_frameClass);
    const VALUE c = g_frameClass;
    rb_define_method(c, "resize", FrameResize, 1);
    rb_define_method(c, "[]", FrameGet, 1);
    rb_define_method(c, "[]=", FrameSet, 2);
    rb_define_method(c, "to_array", FrameToArray, 0);
    rb_define_method(c, "size", FrameSize, 0);
    rb_define_method(c, "data", FrameData, 0);
    rb_define_method(c, "fill_sine", FrameFillSine, 0);
    rb_define_method(c, "_dump", FrameDump, 1);
    rb_define_singleton_method(c, "_load", FrameLoad, 1);
    rb_define_method(c, "initialize_copy", FrameInitializeCopy, 1);
    rb_define_method(c, "initialize", FrameInitialize, 1);
    rb_define_alloc_func(c, FrameAllocate);
}

VALUE RubyFrameClass()
{
    return g_frameClass;
}

VALUE RubyFrameNew(const float* pSamples, int count)
{
    const VALUE frame = FrameAllocate(g_frameClass);
    CopySamples(Frame(frame), pSamples, count > 0 ? count : 0);
    return frame;
}

RubyFrameData* RubyFrameGet(VALUE value)
{
    // The class test turns away subclasses; the type test makes the cast in Frame() valid for an
    // object that merely has the right class name.
    if (!RubyIsClass(value, "Frame") || !rb_typeddata_is_kind_of(value, &g_frameType))
        return nullptr;
    return &Frame(value);
}

VALUE RubyCaptureFrameNew(std::shared_ptr<CFrameCapture> capture)
{
    const VALUE frame = FrameAllocate(g_frameClass);
    // Set directly, not through Frame(): the capture's samples are taken in at the first use of
    // the frame, which has size 0 until then.
    static_cast<RubyFrameData*>(RTYPEDDATA_DATA(frame))->pCapture = std::move(capture);
    return frame;
}

// The result owns plain floats and refers to nothing of the interpreter's, so other threads can
// read it. The array [0.5, 2, "3.5", nil, true] gives 0.5, 2, 3.5, 0, 1, with fromArray set.
std::shared_ptr<const ScriptSamples> CopyScriptSamples(VALUE value)
{
    if (const RubyFrameData* pFrame = RubyFrameGet(value))
    {
        auto samples = std::make_shared<ScriptSamples>();
        samples->samples.assign(pFrame->pSamples, pFrame->pSamples + pFrame->SampleCount());
        return samples;
    }
    if (!RB_TYPE_P(value, T_ARRAY))
        return nullptr;
    auto samples = std::make_shared<ScriptSamples>();
    samples->fromArray = true;
    const long length = RARRAY_LEN(value);
    samples->samples.reserve(static_cast<size_t>(length));
    for (long i = 0; i < length; ++i)
    {
        const VALUE element = RARRAY_AREF(value, i);
        // Checked before ElementNumber, whose last branch takes the element for a String.
        const bool number = RB_FLOAT_TYPE_P(element) || RubyIsInt32(element) || RB_TYPE_P(element, T_STRING);
        samples->samples.push_back(number ? static_cast<float>(ElementNumber(element))
                                          : (RTEST(element) ? 1.0f : 0.0f));
    }
    return samples;
}
