// The fuzz targets without libFuzzer: every file of the named folders, whole
// and cut short, through one target's entry point, in this build's own
// compiler and sanitizers. The default test run replays each target's seeds
// so; the libFuzzer runs (FUZZ=1 ./test.sh, a clang build) search further
// from the same seeds.
//   fuzz_replay <target> <seed folder or file>...
#include "FuzzReplayTargets.h"
#include "platform/file/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

const CFuzzReplayTarget* FindTarget(const char* name)
{
    for (size_t i = 0; i < g_fuzzReplayTargetCount; i++)
        if (std::strcmp(g_fuzzReplayTargets[i].name, name) == 0)
            return &g_fuzzReplayTargets[i];
    return nullptr;
}

// The regular files a path names: the file itself, or a folder's files in
// name order (the same order on every run). Empty when there are none.
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
    {
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file(error))
                inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    }
    else if (std::filesystem::is_regular_file(path, error))
    {
        inputs.push_back(path);
    }
    return inputs;
}

// A seed whole, then cut after a quarter, a half, three quarters and all
// but its last byte: the damaged files a reader most often meets. Each
// length runs from a buffer of its own size, so a read past the end is an
// address error under the sanitizers.
void Replay(const CFuzzReplayTarget& target, const std::string& bytes)
{
    const size_t size = bytes.size();
    std::vector<size_t> lengths = { size, size / 4, size / 2, size * 3 / 4 };
    if (size > 0)
        lengths.push_back(size - 1);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    for (size_t length : lengths)
    {
        std::vector<uint8_t> input(bytes.begin(), bytes.begin() + length);
        target.testOneInput(input.data(), input.size());
    }
}

}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <target> <seed folder or file>...\n", argv[0]);
        return 2;
    }
    const CFuzzReplayTarget* pTarget = FindTarget(argv[1]);
    if (!pTarget)
    {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    if (pTarget->initialize)
        pTarget->initialize(&argc, &argv);

    int replayed = 0;
    for (int i = 2; i < argc; i++)
    {
        const std::vector<std::filesystem::path> inputs = InputsOf(argv[i]);
        if (inputs.empty())
        {
            // A seed folder moved or emptied must not pass as a clean run.
            std::fprintf(stderr, "%s: no seed file in %s\n", pTarget->name, argv[i]);
            return 1;
        }
        for (const std::filesystem::path& input : inputs)
        {
            std::string bytes;
            if (!ReadWholeFile(input.c_str(), &bytes))
            {
                std::fprintf(stderr, "%s: cannot read %s\n", pTarget->name, input.c_str());
                return 1;
            }
            // Named before it runs: a crash's output ends with its seed.
            std::printf("%s: %s (%zu bytes)\n", pTarget->name, input.c_str(), bytes.size());
            std::fflush(stdout);
            Replay(*pTarget, bytes);
            replayed++;
        }
    }
    std::printf("%s: %d seeds replayed, each whole and cut short\n", pTarget->name, replayed);
    return 0;
}
