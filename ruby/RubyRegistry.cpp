/*
 * Gives scripts a Registry object that owns one CRegistryKey. Both new and setKey send their
 * textual path through OpenRegistryPath, which picks the root and opens the sub key; the readers
 * and writers then work on whatever key was opened last. Each method fetches the key from its Ruby
 * object, turns the name into text and gives up on an empty name before it touches the key.
 * Failure is told by nil or false rather than by an exception of its own.
 */
#include "ruby/RubyRegistry.h"

#include "ruby/RubyConversions.h"

#include <cstring>

namespace
{

// Texts of 255 characters or more do not fit the value.
constexpr int kMaxStringLength = 255;

// Pairs the spelling of a root with its handle; names are in upper case because OpenRegistryPath
// upper-cases the script's text before comparing.
struct RootName
{
    const char* name;
    HKEY root;
};

const RootName kRoots[] = {
    { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },   { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE },
    { "HKEY_USERS", HKEY_USERS },                 { "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT },
    { "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG },
};

// The collector calls this during its sweep (RUBY_TYPED_FREE_IMMEDIATELY), so it must not call
// back into Ruby. It pairs with the new in RegistryNew.
void FreeKey(void* pData)
{
    delete static_cast<CRegistryKey*>(pData);
}

size_t KeyMemSize(const void* /*pData*/)
{
    return sizeof(CRegistryKey);
}

const rb_data_type_t g_registryType = {
    "Registry", { nullptr, FreeKey, KeyMemSize, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

// Raises a TypeError when self does not wrap a Registry record, so callers need no null check.
CRegistryKey& Key(VALUE self)
{
    return *static_cast<CRegistryKey*>(rb_check_typeddata(self, &g_registryType));
}

// A missing argument becomes Qundef, which no script value equals, so a comparison with Qtrue is
// false for it.
VALUE Argument(int argc, VALUE* argv, int index)
{
    return index < argc ? argv[index] : Qundef;
}

// Defined as the class's own "new", so it stands in for Class#new and no initialize is run. An
// empty path gives an object whose key has not been opened yet, for setKey to open later; a path
// that does not open gives nil.
VALUE RegistryNew(int argc, VALUE* argv, VALUE klass)
{
    const CString path = RubyValueToText(Argument(argc, argv, 0));
    // Only a literal true creates the key; 1 or "yes" counts as false.
    const bool create = Argument(argc, argv, 1) == Qtrue;
    auto* pKey = new CRegistryKey();
    if (!path.IsEmpty() && !OpenRegistryPath(*pKey, path, create))
    {
        // No Ruby object owns the key yet, so the collector would never free it.
        delete pKey;
        return Qnil;
    }
    return TypedData_Wrap_Struct(klass, &g_registryType, pKey);
}

// Reopens the same key object in place. Unlike new, it refuses an empty path.
VALUE RegistrySetKey(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey& key = Key(self);
    const CString path = RubyValueToText(Argument(argc, argv, 0));
    if (path.IsEmpty())
        return Qfalse;
    return OpenRegistryPath(key, path, Argument(argc, argv, 1) == Qtrue) ? Qtrue : Qfalse;
}

// The value name; empty makes the readers answer nil, the writers false.
CString Name(VALUE value)
{
    return RubyValueToText(value);
}

VALUE Answer(bool ok)
{
    return ok ? Qtrue : Qfalse;
}

VALUE RegistryWriteBool(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(nameValue);
    // The name is tested first, so an empty one stops before the write. Any value but true is
    // stored as 0.
    return Answer(!name.IsEmpty() && key.WriteBool(name, value == Qtrue ? 1 : 0));
}

VALUE RegistryWriteInt(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(nameValue);
    return Answer(!name.IsEmpty() && key.WriteBool(name, RubyNumToInt(value)));
}

VALUE RegistryWriteFloat(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(nameValue);
    return Answer(!name.IsEmpty() && key.WriteDouble(name, RubyNumToFloat(value, 1.0f)));
}

VALUE RegistryWriteString(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(nameValue);
    const CString text = RubyValueToText(value);
    // A text of 254 characters is written, one of 255 is refused with false; nothing is shortened
    // on the way in.
    return Answer(!name.IsEmpty() && text.GetLength() < kMaxStringLength && key.WriteString(name, text.GetString()));
}

VALUE RegistryReadBool(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(Argument(argc, argv, 0));
    if (name.IsEmpty())
        return Qnil;
    // The second argument is the fallback, 1 for true and 0 for anything else. Nil therefore means
    // only an empty name, never a missing value.
    return Answer(key.ReadBool(name, Argument(argc, argv, 1) == Qtrue ? 1 : 0) != 0);
}

VALUE RegistryReadInt(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(Argument(argc, argv, 0));
    if (name.IsEmpty())
        return Qnil;
    return INT2NUM(key.ReadDword(name, RubyNumToInt(Argument(argc, argv, 1))));
}

VALUE RegistryReadFloat(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(Argument(argc, argv, 0));
    if (name.IsEmpty())
        return Qnil;
    const double fallback = RubyNumToFloat(Argument(argc, argv, 1), 1.0f);
    // Narrowed to single precision before Ruby sees it: a double of 0.1 arrives as about
    // 0.100000001.
    return DBL2NUM(static_cast<float>(key.ReadDouble(name, fallback)));
}

VALUE RegistryReadString(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey& key = Key(self);
    const CString name = Name(Argument(argc, argv, 0));
    if (name.IsEmpty())
        return Qnil;
    const CString fallback = RubyValueToText(Argument(argc, argv, 1));
    const uint32_t type = key.GetValueType(name);
    // A value of another type, such as a number, is not converted to text: the script gets its
    // fallback, uncut.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return RubyStringFromText(fallback);
    // At most 255 bytes with the terminating zero were ever read back.
    return RubyStringFromText(key.ReadString(name, fallback).Left(kMaxStringLength - 1));
}

}

bool OpenRegistryPath(CRegistryKey& key, const CString& path, bool create)
{
    // For "hkey_current_user\Software\X" the backslash is at 17, leaving "HKEY_CURRENT_USER" as
    // the root and "Software\X" as the sub key. Only the root's copy is upper-cased; the sub key
    // keeps its case.
    const int slash = path.Find('\\');
    CString rootName = slash < 0 ? path : path.Left(slash);
    const CString rest = slash < 0 ? CString() : path.Mid(slash + 1);
    rootName.MakeUpper();
    // The whole path stands until a root both matches and is accepted, so "Software\X" is opened
    // under the present root.
    CString subKey = path;
    for (const RootName& root : kRoots)
    {
        if (rootName == root.name && key.SetRootKey(root.root))
        {
            subKey = rest;
            break;
        }
    }
    if (subKey.IsEmpty())
        return true;
    return key.SetKeyPath(subKey, create);
}

void DefineRubyRegistryClass()
{
    const VALUE c = rb_define_class("Registry", rb_cObject);
    // Keeps allocate from producing an object without a key; the "new" defined below does not need
    // the allocator.
    rb_undef_alloc_func(c);
    rb_define_singleton_method(c, "new", RegistryNew, -1);
    rb_define_method(c, "setKey", RegistrySetKey, -1);
    rb_define_method(c, "writeBool", RegistryWriteBool, 2);
    rb_define_method(c, "writeInt", RegistryWriteInt, 2);
    rb_define_method(c, "writeFloat", RegistryWriteFloat, 2);
    rb_define_method(c, "writeString", RegistryWriteString, 2);
    rb_define_method(c, "readBool", RegistryReadBool, -1);
    rb_define_method(c, "readInt", RegistryReadInt, -1);
    rb_define_method(c, "readFloat", RegistryReadFloat, -1);
    rb_define_method(c, "readString", RegistryReadString, -1);
}
