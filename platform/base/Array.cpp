// The one out-of-line piece of CArray: the exception for a bad index or
// count, kept here so that every instantiation shares its message text.
#include "platform/base/Array.h"

namespace ArrayDetail
{
void ThrowIndex(const char* where, int index, int count, int size)
{
    throw CInvalidArgException(std::string(where) + "> index " + std::to_string(index) + " count " +
                               std::to_string(count) + " outside an array of " + std::to_string(size));
}
} // namespace ArrayDetail
