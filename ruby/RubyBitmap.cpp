/*
 * Lets scripts load images, ask their size and reach their raw bytes. BitmapLock makes a
 * LockRecord that holds the pixel buffer and the bitmap it came from, and returns it as a
 * BitmapData object. The Lock functions work through that record until BitmapUnlock clears its
 * live flag. Reading and writing bytes both take their limit from LockedBytes, so a record that is
 * not live acts as an empty buffer.
 */
#include "ruby/RubyBitmap.h"

#include "platform/graphics/Image.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyDrawResources.h"
#include "ruby/RubyDrawTypes.h"

#include <algorithm>

namespace
{

using BitmapClass = RubyDrawClass<gfx::Bitmap>;

// ---- BitmapData: the locked record and the Bitmap object it came from

struct LockRecord
{
    gfx::BitmapData data;
    VALUE bitmap = Qnil;        // marked: the pixels live in this bitmap's lock
    bool live = false;          // between a successful lock and its unlock
};

void MarkLock(void* pData)
{
    rb_gc_mark(static_cast<LockRecord*>(pData)->bitmap);
}

// Deletes the record alone. The collector may free the bitmap in the same sweep, in either order,
// so this must not reach through the bitmap value.
void FreeLock(void* pData)
{
    delete static_cast<LockRecord*>(pData);
}

const rb_data_type_t g_lockType = {
    "BitmapData", { MarkLock, FreeLock, nullptr, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

VALUE g_lockClass = Qnil;

LockRecord& Lock(VALUE self)
{
    return *static_cast<LockRecord*>(rb_check_typeddata(self, &g_lockType));
}

// The bytes of the locked buffer, padding included; 0 for a dead record.
size_t LockedBytes(const LockRecord& lock)
{
    // A stride of 0 or less counts as no bytes, so the product below can't wrap to a huge size. A
    // stride of 12 and a height of 2 give 24.
    if (!lock.live || !lock.data.Scan0 || lock.data.Stride <= 0)
        return 0;
    return static_cast<size_t>(lock.data.Stride) * lock.data.Height;
}

VALUE LockWidth(VALUE self) { return UINT2NUM(Lock(self).data.Width); }
VALUE LockHeight(VALUE self) { return UINT2NUM(Lock(self).data.Height); }

VALUE LockBpp(VALUE self)
{
    // Whole division drops row padding smaller than the width: 5 pixels with a stride of 16 give
    // 3.
    const gfx::BitmapData& data = Lock(self).data;
    return INT2NUM(data.Width == 0 ? 0 : data.Stride / static_cast<int>(data.Width));
}

VALUE LockPixels(VALUE self)
{
    const LockRecord& lock = Lock(self);
    return ULL2NUM(lock.live ? reinterpret_cast<uintptr_t>(lock.data.Scan0) : 0);
}

VALUE LockToArray(VALUE self)
{
    const LockRecord& lock = Lock(self);
    // Taken once, as nothing in the loop runs script code that could unlock.
    const size_t count = LockedBytes(lock);
    const auto* pBytes = static_cast<const uint8_t*>(lock.data.Scan0);
    const VALUE list = rb_ary_new_capa(static_cast<long>(count));
    for (size_t i = 0; i < count; ++i)
        rb_ary_push(list, INT2FIX(pBytes[i]));
    return list;
}

VALUE LockFromArray(VALUE self, VALUE list)
{
    LockRecord& lock = Lock(self);
    if (!RB_TYPE_P(list, T_ARRAY))
        return Qnil;
    // The conversions may run script code (to_int) that unlocks: check each time.
    for (size_t i = 0; i < static_cast<size_t>(RARRAY_LEN(list)) && i < LockedBytes(lock); ++i)
    {
        // The cast keeps the low 8 bits: 256 stores 0 and -1 stores 255.
        const uint8_t byte = static_cast<uint8_t>(NUM2LL(RARRAY_AREF(list, static_cast<long>(i))));
        if (i < LockedBytes(lock))
            static_cast<uint8_t*>(lock.data.Scan0)[i] = byte;
    }
    return Qnil;
}

// ---- Bitmap

VALUE BitmapNew(VALUE /*klass*/, VALUE name)
{
    StringValue(name);
    return BitmapClass::Wrap(gfx::Bitmap::FromFile(TextFromRubyString(name).GetString()));
}

// Pixels over the scale: the "Default Zoom" without an argument; a scale of
// 0 or less gives the pixels.
VALUE BitmapSize(int argc, VALUE* argv, unsigned pixels)
{
    // For 200 pixels, a scale of 2 gives 100.0 and a scale of 0 gives 200.0. Arguments after the
    // first are ignored.
    const float scale = argc > 0 ? RubyNumToFloat(argv[0]) : RubyDefaultZoom();
    return DBL2NUM(scale > 0.0f ? static_cast<double>(static_cast<float>(pixels) / scale) : pixels);
}

VALUE BitmapWidth(int argc, VALUE* argv, VALUE self)
{
    return BitmapSize(argc, argv, BitmapClass::Self(self).GetWidth());
}

VALUE BitmapHeight(int argc, VALUE* argv, VALUE self)
{
    return BitmapSize(argc, argv, BitmapClass::Self(self).GetHeight());
}

VALUE BitmapWidthPixels(VALUE self) { return UINT2NUM(BitmapClass::Self(self).GetWidth()); }
VALUE BitmapHeightPixels(VALUE self) { return UINT2NUM(BitmapClass::Self(self).GetHeight()); }

VALUE BitmapLock(VALUE self)
{
    gfx::Bitmap& bitmap = BitmapClass::Self(self);
    auto* pLock = new LockRecord();
    // Set before the record is wrapped, so that a collection from then on marks the bitmap.
    pLock->bitmap = self;
    const VALUE object = TypedData_Wrap_Struct(g_lockClass, &g_lockType, pLock);
    // Locks the whole bitmap in its own pixel format. On failure the script still gets an object,
    // but one that is not live.
    pLock->live = bitmap.LockBits(nullptr, gfx::ImageLockModeRead, bitmap.GetPixelFormat(), &pLock->data) == gfx::Ok;
    if (!pLock->live)
        pLock->data = gfx::BitmapData();
    return object;
}

// Only a live BitmapData of this bitmap unlocks it; any other wrapped
// object does nothing.
VALUE BitmapUnlock(VALUE self, VALUE record)
{
    gfx::Bitmap& bitmap = BitmapClass::Self(self);
    RubyCheckWrapped(record);
    // The type check keeps Lock from raising, so a wrong kind of object gives nil.
    if (!RubyIsClass(record, "BitmapData") || !rb_typeddata_is_kind_of(record, &g_lockType))
        return Qnil;
    LockRecord& lock = Lock(record);
    if (!lock.live || lock.bitmap != self)
        return Qnil;
    bitmap.UnlockBits(&lock.data);
    // Makes a second unlock do nothing and LockedBytes return 0 from here on.
    lock.live = false;
    return Qnil;
}

}

void DefineRubyBitmapClasses()
{
    const VALUE c = BitmapClass::Define();
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", BitmapNew, 1);
    rb_define_method(c, "width", BitmapWidth, -1);
    rb_define_method(c, "height", BitmapHeight, -1);
    rb_define_method(c, "widthPixels", BitmapWidthPixels, 0);
    rb_define_method(c, "heightPixels", BitmapHeightPixels, 0);
    rb_define_method(c, "lock", BitmapLock, 0);
    rb_define_method(c, "unlock", BitmapUnlock, 1);

    // With no allocator and no new of its own, a BitmapData comes to scripts only from lock.
    g_lockClass = rb_define_class("BitmapData", rb_cObject);
    rb_undef_alloc_func(g_lockClass);
    rb_define_method(g_lockClass, "width", LockWidth, 0);
    rb_define_method(g_lockClass, "height", LockHeight, 0);
    rb_define_method(g_lockClass, "bpp", LockBpp, 0);
    rb_define_method(g_lockClass, "pixels", LockPixels, 0);
    rb_define_method(g_lockClass, "toArray", LockToArray, 0);
    rb_define_method(g_lockClass, "fromArray", LockFromArray, 1);
}
