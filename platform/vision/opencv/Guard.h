// Inside the vision module: runs one library call: the library's errors (and a refused allocation)
// become false and their text, never an exception past this folder.
#pragma once
#include <opencv2/core.hpp>

#include <new>
#include <string>

namespace vision::opencv
{
template <class TCall>
bool Guarded(TCall&& call, std::string* error)
{
    try
    {
        call();
        return true;
    }
    catch (const cv::Exception& e)
    {
        if (error)
            *error = e.what();
    }
    catch (const std::bad_alloc&)
    {
        if (error)
            *error = "out of memory";
    }
    return false;
}
}
