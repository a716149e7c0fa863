// The vendor library's link. The C signatures are the library's, declared
// here by their shapes: every handle is a pointer, every call answers an
// int error code, every callback gets (handle, user pointer, values...).
#include "platform/devices/phidgets/LibraryPhidgets.h"

#include "platform/devices/DeviceLibrary.h"
#include "platform/devices/phidgets/CallbackGate.h"

#include <list>

namespace
{
using Handle = void*;
using CreateFn = int (*)(Handle*);
using HandleFn = int (*)(Handle);
using OpenFn = int (*)(Handle, int);
using OpenRemoteFn = int (*)(Handle, int, const char*, const char*);
using OpenRemoteIPFn = int (*)(Handle, int, const char*, int, const char*);
using SetHandlerFn = int (*)(Handle, void* callback, void* user);
using IntFn = int (*)(Handle, int);
using IndexIntFn = int (*)(Handle, int, int);
using IndexDoubleFn = int (*)(Handle, int, double);
using IndexInt64Fn = int (*)(Handle, int, long long);
using IndexStringFn = int (*)(Handle, int, const char*);
using GetIntFn = int (*)(Handle, int*);
using GetDoubleFn = int (*)(Handle, double*);
using GetIndexIntFn = int (*)(Handle, int, int*);
using GetIndexDoubleFn = int (*)(Handle, int, double*);
using GetIndexInt64Fn = int (*)(Handle, int, long long*);
using RowColumnCharFn = int (*)(Handle, int, int, char);
using TransmitFn = int (*)(Handle, unsigned char*, PhidgetsIRCodeInfo*);

// What a trampoline gets as its user pointer.
struct CRegistration
{
    PhidgetsCallback callback;
    void* user;
    // Not owned: it is the m_gate of the CLibraryHandle whose list holds this record, so both go
    // away together.
    CCallbackGate* pGate;
};

// All trampolines end here, on whichever thread the library calls from. A callback that finds the
// gate closed is dropped and still answers 0, so the library sees no error; the user pointer is
// then left alone, as its component may be going away. The registered callback's own result is
// ignored.
int Pass(void* registration, const PhidgetsEvent& event)
{
    auto* pRegistration = static_cast<CRegistration*>(registration);
    if (!pRegistration->pGate->Enter())
        return 0;
    pRegistration->callback(pRegistration->user, event);
    pRegistration->pGate->Leave();
    return 0;
}

// The trampolines keep the library's C signatures and pack the arguments into an event on their
// own stack, so a callback that needs the values later must copy them.
int PlainTrampoline(Handle, void* registration)
{
    return Pass(registration, PhidgetsEvent());
}
int IndexIntTrampoline(Handle, void* registration, int index, int value)
{
    PhidgetsEvent event;
    event.index = index;
    event.value = value;
    return Pass(registration, event);
}
int IndexDoubleTrampoline(Handle, void* registration, int index, double value)
{
    PhidgetsEvent event;
    event.index = index;
    event.x = value;
    return Pass(registration, event);
}
int IndexTimeChangeTrampoline(Handle, void* registration, int index, int time, int change)
{
    PhidgetsEvent event;
    event.index = index;
    event.time = time;
    // The change goes to value and the time to time: (index 0, time 40, change -3) arrives as
    // index 0, time 40, value -3.
    event.value = change;
    return Pass(registration, event);
}
int IndexInt64Trampoline(Handle, void* registration, int index, long long value)
{
    PhidgetsEvent event;
    event.index = index;
    event.value64 = value;
    return Pass(registration, event);
}
int ThreeDoublesTrampoline(Handle, void* registration, double x, double y, double z)
{
    PhidgetsEvent event;
    event.x = x;
    event.y = y;
    event.z = z;
    return Pass(registration, event);
}
int IntTrampoline(Handle, void* registration, int value)
{
    PhidgetsEvent event;
    event.value = value;
    return Pass(registration, event);
}

int TagTrampoline(Handle, void* registration, unsigned char* tag)
{
    PhidgetsEvent event;
    event.pData = tag;
    // The library passes no length; the tag is five bytes, and a null tag gives length 0 so that a
    // reader looping over length touches nothing.
    event.length = tag ? 5 : 0;
    return Pass(registration, event);
}
int IRCodeTrampoline(Handle, void* registration, unsigned char* data, int length, int bitCount, int repeat)
{
    PhidgetsEvent event;
    event.pData = data;
    event.length = data ? length : 0;
    // Two fields are borrowed here: value holds the bit count and index the repeat, so index is no
    // channel number in this shape.
    event.value = bitCount;
    event.index = repeat;
    return Pass(registration, event);
}
int IRLearnTrampoline(Handle, void* registration, unsigned char* data, int length, PhidgetsIRCodeInfo* pInfo)
{
    PhidgetsEvent event;
    event.pData = data;
    event.length = data ? length : 0;
    event.pRecord = pInfo;
    return Pass(registration, event);
}
int SpatialTrampoline(Handle, void* registration, PhidgetsSpatialRecord** records, int count)
{
    PhidgetsEvent event;
    // Only the first record is handed on, while length keeps the full count: three records give
    // pRecord = records[0] and length 3, so length must not be used to step from pRecord.
    event.pRecord = records && count > 0 ? records[0] : nullptr;
    event.length = count;
    return Pass(registration, event);
}

// The pointer type is erased, so the compiler cannot check that the shape fits the setter it is
// passed to; a wrong pairing would make the library call with the wrong arguments. A new shape
// needs a trampoline and a case here, else it gets null.
void* TrampolineOf(PhidgetsShape shape)
{
    switch (shape)
    {
    case PhidgetsShape::Plain: return reinterpret_cast<void*>(&PlainTrampoline);
    case PhidgetsShape::IndexInt: return reinterpret_cast<void*>(&IndexIntTrampoline);
    case PhidgetsShape::IndexDouble: return reinterpret_cast<void*>(&IndexDoubleTrampoline);
    case PhidgetsShape::IndexTimeChange: return reinterpret_cast<void*>(&IndexTimeChangeTrampoline);
    case PhidgetsShape::IndexInt64: return reinterpret_cast<void*>(&IndexInt64Trampoline);
    case PhidgetsShape::ThreeDoubles: return reinterpret_cast<void*>(&ThreeDoublesTrampoline);
    case PhidgetsShape::Int: return reinterpret_cast<void*>(&IntTrampoline);
    case PhidgetsShape::Tag: return reinterpret_cast<void*>(&TagTrampoline);
    case PhidgetsShape::IRCode: return reinterpret_cast<void*>(&IRCodeTrampoline);
    case PhidgetsShape::IRLearn: return reinterpret_cast<void*>(&IRLearnTrampoline);
    case PhidgetsShape::SpatialData: return reinterpret_cast<void*>(&SpatialTrampoline);
    }
    return nullptr;
}

// Keeps a reference to the library inside the link that made it, so the link must outlive its
// boards. The gate and the registrations are members: they still exist while the destructor body
// closes and deletes the vendor handle.
class CLibraryHandle : public CPhidgetsBoard
{
public:
    CLibraryHandle(const CDeviceLibrary& library, Handle handle) : m_library(library), m_handle(handle) {}
    ~CLibraryHandle() override
    {
        // One close, then the delete: the library is not asked to close a
        // handle twice.
        if (m_open)
            Close();
        Call<HandleFn>("CPhidget_delete");
    }

    // The gate opens first: the library may call back before it returns.
    int Open(int serial) override
    {
        OpenGate();
        return Call<OpenFn>("CPhidget_open", serial);
    }
    int OpenRemote(int serial, const std::string& serverId, const std::string& password) override
    {
        OpenGate();
        return Call<OpenRemoteFn>("CPhidget_openRemote", serial, serverId.c_str(), password.c_str());
    }
    int OpenRemoteIP(int serial, const std::string& address, int port, const std::string& password) override
    {
        OpenGate();
        return Call<OpenRemoteIPFn>("CPhidget_openRemoteIP", serial, address.c_str(), port, password.c_str());
    }
    int Close() override
    {
        // The library is asked first and the gate closed whatever it answers, so after this no
        // callback reaches the component even if the library reports an error. Callbacks that slip
        // in before the gate shuts are waited for.
        const int result = Call<HandleFn>("CPhidget_close");
        m_gate.Close();
        m_open = false;
        return result;
    }
    int GetDeviceID(int* pId) override { return Call<GetIntFn>("CPhidget_getDeviceID", pId); }
    int SetHandler(const char* setter, PhidgetsShape shape, PhidgetsCallback callback, void* user) override
    {
        // The library gets the address of this record as its user pointer. Records are not removed
        // before the handle goes, so setting a handler twice keeps the earlier record valid.
        m_registrations.push_back(CRegistration { callback, user, &m_gate });
        return Call<SetHandlerFn>(setter, TrampolineOf(shape), static_cast<void*>(&m_registrations.back()));
    }

    int SetInt(const char* name, int value) override { return Call<IntFn>(name, value); }
    int SetIndexInt(const char* name, int index, int value) override { return Call<IndexIntFn>(name, index, value); }
    int SetIndexDouble(const char* name, int index, double value) override
    {
        return Call<IndexDoubleFn>(name, index, value);
    }
    int SetIndexInt64(const char* name, int index, int64_t value) override
    {
        return Call<IndexInt64Fn>(name, index, static_cast<long long>(value));
    }
    int SetIndexString(const char* name, int index, const char* text) override
    {
        return Call<IndexStringFn>(name, index, text);
    }
    int GetInt(const char* name, int* pValue) override { return Call<GetIntFn>(name, pValue); }
    int GetDouble(const char* name, double* pValue) override { return Call<GetDoubleFn>(name, pValue); }
    int GetIndexInt(const char* name, int index, int* pValue) override
    {
        return Call<GetIndexIntFn>(name, index, pValue);
    }
    int GetIndexDouble(const char* name, int index, double* pValue) override
    {
        return Call<GetIndexDoubleFn>(name, index, pValue);
    }
    int GetIndexInt64(const char* name, int index, int64_t* pValue) override
    {
        // int64_t may be long, and a long* does not convert to long long*, so the value passes
        // through a local. On an error *pValue keeps what it had.
        long long value = 0;
        const int result = Call<GetIndexInt64Fn>(name, index, &value);
        if (result == kPhidgetsOk)
            *pValue = value;
        return result;
    }

    int Run(const char* name) override { return Call<HandleFn>(name); }
    int SetRowColumnChar(const char* name, int row, int column, char c) override
    {
        return Call<RowColumnCharFn>(name, row, column, c);
    }
    int Transmit(const char* name, const uint8_t* pData, int /*length*/, const PhidgetsIRCodeInfo& info) override
    {
        // The library's prototype is not const; it only reads both.
        PhidgetsIRCodeInfo copy = info;
        return Call<TransmitFn>(name, const_cast<unsigned char*>(pData), &copy);
    }

private:
    // Looks the export up by name on each call and casts it to TFunction unchecked, so the name
    // must have that C signature, then puts the vendor handle before the arguments. A name the
    // library lacks answers kPhidgetsNoCall and leaves output pointers untouched.
    template <class TFunction, class... TArgs>
    int Call(const char* name, TArgs... args)
    {
        auto function = reinterpret_cast<TFunction>(m_library.Find(name));
        return function ? function(m_handle, args...) : kPhidgetsNoCall;
    }

    void OpenGate()
    {
        m_gate.Open();
        // Set before the library has answered, so a handle whose open failed is still closed by
        // the destructor.
        m_open = true;
    }

    const CDeviceLibrary& m_library;
    Handle m_handle;
    bool m_open = false;        // opened since the last close
    CCallbackGate m_gate;
    std::list<CRegistration> m_registrations;   // stable addresses: the library keeps them
};

class CLibraryPhidgetsLink : public CPhidgetsLink
{
public:
    explicit CLibraryPhidgetsLink(std::string soname) : m_soname(std::move(soname)) {}

    // Has to succeed before Create is used. Only the base calls are checked; a missing one among
    // the rest shows up later as kPhidgetsNoCall, or as a null board for a create function.
    bool Open(std::string* pError)
    {
        if (!m_library.Open(m_soname, pError))
            return false;
        for (const char* name : { "CPhidget_open", "CPhidget_openRemote", "CPhidget_openRemoteIP", "CPhidget_close",
                                  "CPhidget_delete", "CPhidget_getDeviceID", "CPhidget_set_OnAttach_Handler",
                                  "CPhidget_set_OnDetach_Handler" })
            if (!m_library.Find(name))
            {
                *pError = std::string("missing function ") + name;
                return false;
            }
        return true;
    }

    std::unique_ptr<CPhidgetsBoard> Create(const char* createFunction) override
    {
        auto create = reinterpret_cast<CreateFn>(m_library.Find(createFunction));
        Handle handle = nullptr;
        if (!create || create(&handle) != kPhidgetsOk || !handle)
            return nullptr;
        return std::make_unique<CLibraryHandle>(m_library, handle);
    }
    std::string BackEndName() const override { return m_soname; }

private:
    std::string m_soname;
    CDeviceLibrary m_library;
};
}

// pError must point to a string: a missing base call is written there without a test for null. The
// link is built first and dropped again when it does not open, so a caller gets either a link
// ready for Create or null.
std::unique_ptr<CPhidgetsLink> OpenLibraryPhidgetsLink(const std::string& soname, std::string* pError)
{
    auto link = std::make_unique<CLibraryPhidgetsLink>(soname);
    if (!link->Open(pError))
        return nullptr;
    return link;
}
