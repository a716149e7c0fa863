// The delay-load stubs: a library is mapped on its first function's call, not
// at start, and that call (and every later one) gets its arguments and
// result through the resolver unchanged. This executable links the stubs in
// place of the libraries (tests/CMakeLists.txt).
#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>
#include <portaudio.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
bool IsMapped(const char* soname)
{
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}
} // namespace

TEST(DelayLoad, LibraryIsMappedOnItsFirstCallOnly)
{
    ASSERT_FALSE(IsMapped("libportaudio.so.2"));
    ASSERT_FALSE(IsMapped("libpangocairo-1.0.so.0"));

    const int version = Pa_GetVersion();
    EXPECT_GE(version, 1900);
    EXPECT_TRUE(IsMapped("libportaudio.so.2"));
    EXPECT_FALSE(IsMapped("libpangocairo-1.0.so.0")) << "only the called function's library is loaded";

    // Later calls go straight through the filled slot.
    EXPECT_EQ(Pa_GetVersion(), version);
    ASSERT_NE(Pa_GetVersionText(), nullptr);
    EXPECT_NE(Pa_GetVersionText()[0], '\0');
}

// Each call below is its function's first: the resolver runs between the
// caller and the function and must leave every argument register alone.
TEST(DelayLoad, FirstCallsKeepTheirArguments)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1.5, -2.25, 3.125, 4e10, -5e-10, 6.0);    // a pointer and six doubles
    EXPECT_EQ(m.xx, 1.5);
    EXPECT_EQ(m.yx, -2.25);
    EXPECT_EQ(m.xy, 3.125);
    EXPECT_EQ(m.yy, 4e10);
    EXPECT_EQ(m.x0, -5e-10);
    EXPECT_EQ(m.y0, 6.0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 37, 21);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(surface), 37);
    EXPECT_EQ(cairo_image_surface_get_height(surface), 21);
    EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_ARGB32);
    cairo_surface_destroy(surface);

    // A variadic function: al carries the count of vector registers used.
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    ASSERT_NE(object, nullptr);
    g_object_set_data(object, "probe", GINT_TO_POINTER(42));
    EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(object, "probe")), 42);
    g_object_unref(object);
}

TEST(DelayLoad, ThreadsCallingOneStubFirstAllReachTheFunction)
{
    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<int> versions(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&, i]
        {
            while (!go.load())
                std::this_thread::yield();
            versions[i] = pango_version();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_GT(versions[0], 0);
    for (int version : versions)
        EXPECT_EQ(version, versions[0]);
    EXPECT_EQ(versions[0], pango_version());
}
