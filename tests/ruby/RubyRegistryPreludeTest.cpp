// The Registry class over the settings store, and what the prelude adds:
// the library paths, the connector class and the component's own methods.
#include "platform/settings/SettingsStore.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyRegistry.h"

#include <gtest/gtest.h>

namespace
{

// Root paths as the key object takes them.
struct PathCase
{
    const char* name;
    const char* path;
    bool create;
    bool opens;
    HKEY root;
    // What is left of the path once a recognised root name is taken off; empty when the root
    // stands alone or the key did not open.
    const char* keyPath;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegistryPathCase : public ::testing::TestWithParam<PathCase>
{
protected:
    // Runs once before the first case, so that the rows with create false have a key to find under
    // both roots. The store is a single shared instance, so what one case creates is there for
    // those after it.
    static void SetUpTestSuite()
    {
        CSettingsStore& store = CSettingsStore::Instance();
        store.CreateKey("HKEY_LOCAL_MACHINE", "Software\\Example");
        store.CreateKey("HKEY_CURRENT_USER", "Software\\Example");
    }
};

// Root and path are checked after a failed open too: the missing key must leave the current user
// as root and an empty path.
TEST_P(RegistryPathCase, OpensUnderItsRoot)
{
    const PathCase& c = GetParam();
    CRegistryKey key;
    EXPECT_EQ(c.opens, OpenRegistryPath(key, c.path, c.create));
    EXPECT_EQ(c.root, key.m_root);
    EXPECT_EQ(CString(c.keyPath), key.m_path);
}

// A root name that is not accepted is no error: it stays as the first part of a path under the
// current user, and that row sets create because no such key was set up. The first row shows that
// the root name is matched without regard to case.
const PathCase kPathCases[] = {
    { "RootNameInAnyCase", "hkey_local_machine\\Software\\Example", false, true, HKEY_LOCAL_MACHINE, "Software\\Example" },
    { "NoRootIsCurrentUser", "Software\\Example", false, true, HKEY_CURRENT_USER, "Software\\Example" },
    { "RefusedRootStaysInPath", "HKEY_CURRENT_CONFIG\\Software", true, true, HKEY_CURRENT_USER,
      "HKEY_CURRENT_CONFIG\\Software" },
    { "RootAlone", "HKEY_USERS", false, true, HKEY_USERS, "" },
    { "MissingKeyFails", "Software\\Missing\\Key", false, false, HKEY_CURRENT_USER, "" },
    { "MissingKeyCreated", "HKEY_CURRENT_USER\\Software\\Made\\Here", true, true, HKEY_CURRENT_USER,
      "Software\\Made\\Here" },
};
INSTANTIATE_TEST_SUITE_P(Registry, RegistryPathCase, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Four backslashes here are two in the Ruby source and one in the path. Cases that write use value
// names of their own, so they do not disturb each other in the shared store. The number 1 counts
// as true in Ruby but must not create a key. 0.1 is stored in single precision, so it is compared
// with 0.1 packed to a float and back, not with 0.1 itself; -5.9 is cut towards zero to -5.
const RubyCase kRegistryCases[] = {
    { "NewWithoutPathIsObject", "Registry.new.class", "Registry" },
    { "MissingPathIsNil", "Registry.new('Software\\\\Nowhere\\\\At\\\\All')", "nil" },
    { "CreateOnlyForTrue", "[Registry.new('Software\\\\Fresh', 1), Registry.new('Software\\\\Fresh', true).class]",
      "[nil, Registry]" },
    { "FloatRoundTripInSinglePrecision",
      "r = Registry.new('Software\\\\Scripts', true); r.writeFloat('f', 0.1); r.readFloat('f') == 0.1.to_f.then { |v| [v].pack('f').unpack1('f') }",
      "true" },
    { "IntDefaultWhenMissing", "Registry.new('Software\\\\Scripts', true).readInt('missing', 7)", "7" },
    { "IntRoundTrip", "r = Registry.new('Software\\\\Scripts', true); r.writeInt('i', -5.9); r.readInt('i')", "-5" },
    { "StringDefaultEmpty", "Registry.new('Software\\\\Scripts', true).readString('missing')", "\"\"" },
    { "LongStringRefused",
      "r = Registry.new('Software\\\\Scripts', true); [r.writeString('s', 'x' * 300), r.readString('s', 'none')]",
      "[false, \"none\"]" },
    { "StringRoundTrip",
      "r = Registry.new('Software\\\\Scripts', true); r.writeString('t', \"caf\\u00e9\"); r.readString('t') == \"caf\\u00e9\"",
      "true" },
    { "BoolRoundTrip", "r = Registry.new('Software\\\\Scripts', true); r.writeBool('b', true); [r.readBool('b'), r.readBool('nb', true)]",
      "[true, true]" },
    { "IntReadAsStringIsDefault", "r = Registry.new('Software\\\\Scripts', true); r.writeInt('n', 3); r.readString('n', 'd')",
      "\"d\"" },
    { "EmptyNameNilAndFalse", "r = Registry.new; [r.readInt(''), r.writeInt('', 1), r.readString(nil)]", "[nil, false, nil]" },
    { "SetKeyWithoutPathIsFalse", "Registry.new.setKey", "false" },
    { "SetKeyOpens", "r = Registry.new; [r.setKey('Software\\\\Scripts'), r.setKey('Software\\\\None')]", "[true, false]" },
    { "NoAllocate", "begin; Registry.allocate; rescue TypeError, NoMethodError; 'refused'; end", "\"refused\"" },
};
// The prefix may repeat the one used above because the fixture is a different one. The prelude
// table below shares this fixture and therefore needs its own prefix to keep the test names apart.
INSTANTIATE_TEST_SUITE_P(Registry, RubyExpressionCase, ::testing::ValuesIn(kRegistryCases));

// A connector compares by name with a string and by index with a number, and its arithmetic uses
// the index: 3 + 1 is 4 and 6 / 2 is 3. A when clause calls === on the string, so String itself
// has to know connectors; the row with plain strings makes sure that their own comparison is
// unharmed.
const RubyCase kPreludeCases[] = {
    { "StringEqualsConnectorOfItsName", "'Out' == RubyEditConnector.new(1, 'Out')", "true" },
    { "CaseListsConnectorNames", "case RubyEditConnector.new(2, 'Gain') when 'Pan' then 1 when 'Gain' then 2 end", "2" },
    { "ConnectorEqualsItsIndex", "RubyEditConnector.new(3, 'x') == 3", "true" },
    { "ConnectorPlusNumber", "RubyEditConnector.new(3, 'x') + 1", "4" },
    { "NumberPlusConnector", "1 + RubyEditConnector.new(3, 'x')", "4" },
    { "ConnectorsCombine", "RubyEditConnector.new(6, 'a') / RubyEditConnector.new(2, 'b')", "3" },
    { "ConnectorsCompare", "RubyEditConnector.new(1, 'a') < RubyEditConnector.new(2, 'b')", "true" },
    { "CompareWithOddValueIsNil", "RubyEditConnector.new(1, 'a') <=> Object.new", "nil" },
    { "StringsStillCompare", "['a' == 'a', 'a' == 'b', 'a' === 'a']", "[true, false, true]" },
    { "BitmapMarshalsAsNil", "Bitmap._load(Bitmap.new('')._dump(0))", "nil" },
    { "OnlyTheEngineMakesComponentObjects", "begin; RubyEdit.allocate; rescue TypeError; 'refused'; end", "\"refused\"" },
    { "SaveAndLoadArePrivate", "RubyEdit.private_method_defined?(:doSave) && RubyEdit.private_method_defined?(:doLoad)", "true" },
    { "LoadPathFromInstallFolder", "$LOAD_PATH.any? { |p| p.end_with?('/ruby/libraries/syntax') }", "true" },
    { "LoadPathHasNoNil", "$LOAD_PATH.include?(nil)", "false" },
    { "InstallPathIsString", "[$INSTALL_PATH.class, $EXE_PATH.class]", "[String, String]" },
};
INSTANTIATE_TEST_SUITE_P(Prelude, RubyExpressionCase, ::testing::ValuesIn(kPreludeCases));

}
