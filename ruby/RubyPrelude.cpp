/*
 * Sets up the script side of the interpreter from two folders and a block of Ruby source.
 * RunRubyPrelude turns the folders into Ruby strings, has SetPaths store them in global variables
 * and in the load path, then evaluates the class bodies, which reopen RubyEdit and Bitmap and add
 * RubyEditConnector. SetPaths and both evaluations run under protected calls, so a Ruby exception
 * there ends as a state code instead of jumping across the C++ frames.
 */
#include "ruby/RubyPrelude.h"

#include "platform/file/PosixPath.h"

#include <string>

namespace
{

// The component's class, the bitmap's marshalling (stored as nothing), the connector
// class and the string comparisons that let a connector stand for its name.
const char kClassBodies[] = R"RUBY(
class RubyEdit
  def doSave
    Marshal.dump([@ins, @outs, saveState])
  end
  # A state that is not the array doSave writes is refused whole, so that
  # @ins keeps its default. A component without inputs saves nil for both
  # arrays (the script never saw them): its own arrays stay, and its
  # script's state is loaded all the same.
  def doLoad(data)
    return unless data.is_a?(String)
    a = Marshal.load(data)
    return unless a.is_a?(Array) && [a[0], a[1]].all? { |x| x.nil? || x.is_a?(Array) }
    $intern_ins = a[0] unless a[0].nil?
    $intern_outs = a[1] unless a[1].nil?
    $intern_in = $intern_ins[0] if $intern_ins.is_a?(Array)
    loadState(a[2]) if a.length > 2
  end
  def saveState
  end
  def loadState(v)
  end
  private :doLoad, :doSave
  def parse(t, f)
  end
  def methodArgCount(m)
    respond_to?(m) ? method(m).arity : -999
  end
  def marshal_dump
  end
  def marshal_load(v)
  end
end

class Bitmap
  def _dump(v)
    ""
  end
  def self._load(v)
    nil
  end
end

class RubyEditConnector
  include Comparable
  def initialize(i, s)
    @index = i
    @name = s
  end
  attr_reader :index, :name
  def ==(v)
    @index == v || @name == v
  end
  def coerce(v)
    [RubyEditConnector.new(v, ""), self]
  end
  def <=>(v)
    case v
    when RubyEditConnector then @index <=> v.index
    when Numeric then @index <=> v
    else
      a, b = v.coerce(self)
      a <=> b
    end
  rescue StandardError
    nil
  end
  def +(v) __combine(v) { |a, b| a + b } end
  def -(v) __combine(v) { |a, b| a - b } end
  def *(v) __combine(v) { |a, b| a * b } end
  def /(v) __combine(v) { |a, b| a / b } end

  private

  def __index_of(v)
    v.is_a?(RubyEditConnector) ? v.index : v
  end
  def __combine(v)
    case v
    when RubyEditConnector then yield @index, v.index
    when Numeric then yield @index, v
    else
      a, b = v.coerce(self)
      yield __index_of(a), __index_of(b)
    end
  end
end

class String
  def ==(s)
    s.is_a?(RubyEditConnector) ? s == self : eql?(s)
  end
  def ===(s)
    s.is_a?(RubyEditConnector) ? s == self : eql?(s)
  end
end
)RUBY";

// A folder as Ruby sees it: the POSIX form, UTF-8.
VALUE FolderString(const CString& folder)
{
    const std::string posix = MapToPosixPath(folder);
    // The bytes are copied into the Ruby string, so posix may end with this call.
    return rb_utf8_str_new(posix.data(), static_cast<long>(posix.size()));
}

// One library folder: tail is appended to the install folder when fromInstall is set, else to the
// exe folder.
struct LoadPathEntry
{
    bool fromInstall;
    const char* tail;
};

const LoadPathEntry kLoadPath[] = {
    { true, "/ruby/libraries" },
    { true, "/ruby/libraries/syntax" },
    { true, "/ruby/libraries/win32/common" },
    { true, "/ruby/libraries/win32/i386" },
    { false, "/ruby/libraries/win32/common" },
    { false, "/ruby/libraries/win32/i386" },
};

// Entries 8 to 13 of the load path; a shorter path is appended to rather
// than padded with nil, which would break every later require.
void SetLoadPath(VALUE installPath, VALUE exePath)
{
    const VALUE loadPath = rb_gv_get("$LOAD_PATH");
    if (!RB_TYPE_P(loadPath, T_ARRAY))
        return;
    long index = 8;
    for (const LoadPathEntry& entry : kLoadPath)
    {
        const VALUE path = rb_str_plus(entry.fromInstall ? installPath : exePath, rb_str_new_cstr(entry.tail));
        // With 20 entries present, indexes 8 to 13 are replaced. With 5, index 8 lies past the
        // end, so the first path goes to 5, the next to 6 and the last to 10. The length is read
        // anew each time because the store itself may lengthen the array.
        rb_ary_store(loadPath, index <= RARRAY_LEN(loadPath) ? index : RARRAY_LEN(loadPath), path);
        ++index;
    }
}

// Has the one-VALUE signature rb_protect asks for, which is why both folders come packed in one
// array: install first, exe second.
VALUE SetPaths(VALUE folders)
{
    const VALUE installPath = rb_ary_entry(folders, 0);
    const VALUE exePath = rb_ary_entry(folders, 1);
    rb_gv_set("$INSTALL_PATH", installPath);
    rb_gv_set("$EXE_PATH", exePath);
    SetLoadPath(installPath, exePath);
    return Qnil;
}

}

VALUE RunRubyPrelude(const CString& installFolder, const CString& exeFolder)
{
    int state = 0;
    const VALUE folders = rb_ary_new_from_args(2, FolderString(installFolder), FolderString(exeFolder));
    rb_protect(SetPaths, folders, &state);
    rb_eval_string_protect(kClassBodies, &state);
    // This call overwrites state, so the answer depends on the connector class being found, not on
    // how the two steps before it went.
    const VALUE connector = rb_eval_string_protect("RubyEditConnector", &state);
    // A protected call leaves its exception in errinfo; it is cleared so that it does not surface
    // in a later Ruby call.
    rb_set_errinfo(Qnil);
    return state == 0 ? connector : Qnil;
}
