// Our GIF writer: one frame, one global palette (exact for pictures with
// few colours, median cut otherwise), transparency from alpha below 128,
// LZW-compressed as GIF89a.
#include "platform/graphics/detail/ImageCodec.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace gfx::detail
{

namespace
{

// Turns a bitmap into the bytes of a single-frame GIF. EncodeGif reduces pixels to 24-bit keys,
// counts the opaque ones and takes them as the palette directly when they fit, else lets MedianCut
// merge them; both ways fill the same map from key to palette index. The pixels then go as indices
// through Lzw, whose codes CodeWriter packs into bytes, and EncodeGif cuts these into blocks. The
// constant below marks transparent pixels, which stay out of the counts and get a palette slot of
// their own.
const uint32_t kTransparentKey = 0xFFFFFFFFu;   // no opaque RGB key has the top byte set

struct ColorCount
{
    uint32_t rgb;
    uint32_t count;
};

// Axis 0 is red, 1 green and 2 blue: the shifts are 16, 8 and 0.
int Channel(uint32_t rgb, int axis)
{
    return int((rgb >> (16 - 8 * axis)) & 0xFF);
}

// Median cut: the box with the widest channel range is split at its
// weighted median until there are `limit` boxes or none can be split.
// Each colour's palette index is written to `index`.
std::vector<uint32_t> MedianCut(std::vector<ColorCount>& colors, size_t limit,
    std::unordered_map<uint32_t, uint8_t>& index)
{
    // A half-open range of positions in colors. Splitting a box sorts only its own range, so the
    // other boxes keep their contents.
    struct Box
    {
        size_t begin;
        size_t end;
    };
    auto range = [&](const Box& b, int axis)
    {
        int lo = 255, hi = 0;
        for (size_t i = b.begin; i < b.end; ++i)
        {
            lo = std::min(lo, Channel(colors[i].rgb, axis));
            hi = std::max(hi, Channel(colors[i].rgb, axis));
        }
        return hi - lo;
    };
    std::vector<Box> boxes{ { 0, colors.size() } };
    while (boxes.size() < limit)
    {
        // With bestRange at 0 and a strict comparison, a box whose colours do not differ is never
        // chosen; on a tie the earlier box and axis win.
        int bestBox = -1, bestAxis = 0, bestRange = 0;
        for (size_t b = 0; b < boxes.size(); ++b)
        {
            if (boxes[b].end - boxes[b].begin < 2)
                continue;
            for (int axis = 0; axis < 3; ++axis)
            {
                int r = range(boxes[b], axis);
                if (r > bestRange)
                {
                    bestRange = r;
                    bestBox = int(b);
                    bestAxis = axis;
                }
            }
        }
        if (bestBox < 0)
            break;
        Box box = boxes[size_t(bestBox)];
        std::sort(colors.begin() + ptrdiff_t(box.begin), colors.begin() + ptrdiff_t(box.end),
            [bestAxis](const ColorCount& a, const ColorCount& b) { return Channel(a.rgb, bestAxis) < Channel(b.rgb, bestAxis); });
        uint64_t total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += colors[i].count;
        size_t split = box.begin + 1;
        // The loop stops one short of the end so that both halves hold at least one colour. Counts
        // 5, 3, 2 split after the first, as 5 * 2 reaches the total of 10; counts 1, 1, 8 never
        // get there early and split before the last.
        for (size_t i = box.begin; i < box.end - 1; ++i)
        {
            half += colors[i].count;
            split = i + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[size_t(bestBox)] = { box.begin, split };
        boxes.push_back({ split, box.end });
    }
    std::vector<uint32_t> palette;
    for (const Box& b : boxes)
    {
        uint64_t sum[3] = { 0, 0, 0 }, n = 0;
        for (size_t i = b.begin; i < b.end; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                sum[axis] += uint64_t(Channel(colors[i].rgb, axis)) * colors[i].count;
            n += colors[i].count;
            // The box's palette entry is pushed only after this loop, so the current palette size
            // is its index. It fits a byte because limit is at most 256.
            index[colors[i].rgb] = uint8_t(palette.size());
        }
        uint32_t rgb = 0;
        // The mean is weighted by pixel count, and adding n / 2 rounds it to the nearest value: a
        // sum of 5 over 2 pixels gives 3.
        for (int axis = 0; axis < 3; ++axis)
            rgb = (rgb << 8) | uint32_t((sum[axis] + n / 2) / std::max<uint64_t>(n, 1));
        palette.push_back(rgb);
    }
    return palette;
}

// LSB-first bit packing of variable-width codes.
class CodeWriter
{
public:
    void Write(int code, int bits)
    {
        // At most 7 bits are left over from earlier calls and a code has at most 12, so 32 bits
        // are ample.
        m_acc |= uint32_t(code) << m_count;
        m_count += bits;
        while (m_count >= 8)
        {
            m_bytes.push_back(uint8_t(m_acc));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // Writes the last partial byte with zeros in its upper bits, then moves the buffer out, so a
    // writer can be finished only once.
    std::vector<uint8_t> Finish()
    {
        if (m_count > 0)
            m_bytes.push_back(uint8_t(m_acc));
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_acc = 0;
    int m_count = 0;
};

// Extends the current string while the dictionary knows it, else writes its code and adds the
// longer string. With a minimum size of 2, clear is 4 and end is 5; the indices 1, 1, 1 give the
// codes 4, 1, 6, 5, where 6 is the new entry for the pair 1, 1.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    // Dictionary: (prefix code, next index) -> code, valid for one
    // generation between clear codes.
    std::vector<uint32_t> table(size_t(4096) * 256, 0);
    // A slot holds the generation above 12 bits of code. Starting at 1 makes the zeroed slots
    // count as free, and raising the number empties the dictionary without clearing the table's
    // million entries.
    uint32_t generation = 1;
    int codeSize = minCodeSize + 1, maxCode = end;
    CodeWriter writer;
    writer.Write(clear, codeSize);
    int current = -1;
    for (uint8_t px : indices)
    {
        if (current < 0)
        {
            current = px;
            continue;
        }
        uint32_t& slot = table[size_t(current) * 256 + px];
        if ((slot >> 12) == generation)
        {
            current = int(slot & 0xFFF);
            continue;
        }
        writer.Write(current, codeSize);
        ++maxCode;
        slot = (generation << 12) | uint32_t(maxCode);
        // The code just added may be the next one written, so the width grows as soon as it no
        // longer fits: adding code 8 moves from 3 to 4 bits.
        if (maxCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // 4095 is the last code that fits 12 bits. The clear code still goes out at the old width;
        // only then do width and numbering start again. The pixel px is not lost, as it begins the
        // next string.
        if (maxCode == 4095)
        {
            writer.Write(clear, codeSize);
            ++generation;
            codeSize = minCodeSize + 1;
            maxCode = end;
        }
        current = px;
    }
    if (current >= 0)
        writer.Write(current, codeSize);
    writer.Write(end, codeSize);
    return writer.Finish();
}

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

std::vector<uint8_t> EncodeGif(const BitmapStore& store)
{
    const int w = store.Width(), h = store.Height();
    store.ForPixelRead();
    std::vector<uint32_t> keys(size_t(w) * size_t(h));
    std::unordered_map<uint32_t, uint32_t> counts;
    bool transparent = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t argb = ReadPixel(store.Row(y), x, store.Format());
            // Alpha 127 is transparent and 128 opaque. Opaque keys lose their alpha byte, so white
            // is 0x00FFFFFF and cannot be taken for the transparent key.
            uint32_t key = (argb >> 24) < 128 ? kTransparentKey : (argb & 0xFFFFFF);
            transparent = transparent || key == kTransparentKey;
            keys[size_t(y) * size_t(w) + size_t(x)] = key;
            if (key != kTransparentKey)
                ++counts[key];
        }

    // An index is one byte, so transparency takes one of the 256 slots.
    const size_t opaqueSlots = transparent ? 255 : 256;
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<uint32_t> palette;
    if (counts.size() <= opaqueSlots)
    {
        for (const auto& [rgb, n] : counts)
        {
            index[rgb] = uint8_t(palette.size());
            palette.push_back(rgb);
        }
    }
    else
    {
        std::vector<ColorCount> colors;
        colors.reserve(counts.size());
        for (const auto& [rgb, n] : counts)
            colors.push_back({ rgb, n });
        palette = MedianCut(colors, opaqueSlots, index);
    }
    // The transparent slot comes right after the opaque colours. Without transparency this value
    // is not used, so it does not matter that 256 colours would wrap it to 0.
    const uint8_t transparentIndex = uint8_t(palette.size());
    if (transparent)
        palette.push_back(0);
    // A GIF palette has a power of two entries, at least 2. Five colours need 3 bits, and the
    // table is padded with black to 8 entries.
    int bits = 1;
    while ((size_t(1) << bits) < palette.size())
        ++bits;
    palette.resize(size_t(1) << bits, 0);

    std::vector<uint8_t> out = { 'G', 'I', 'F', '8', '9', 'a' };
    Put16(out, unsigned(w));
    Put16(out, unsigned(h));
    // The top bit announces the global palette; the low three bits give its size as bits - 1, so
    // 256 colours write 0xF7.
    out.push_back(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);       // background colour index
    out.push_back(0);       // square pixels
    for (uint32_t rgb : palette)
    {
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb));
    }
    if (transparent)
    {
        // The graphic control extension has to precede the image it applies to. Its flag 0x01
        // makes the index near the end transparent; the delay is zero.
        const uint8_t control[] = { 0x21, 0xF9, 0x04, 0x01, 0, 0, transparentIndex, 0 };
        out.insert(out.end(), std::begin(control), std::end(control));
    }
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, unsigned(w));
    Put16(out, unsigned(h));
    out.push_back(0);       // no local palette, not interlaced

    std::vector<uint8_t> indices(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        indices[i] = keys[i] == kTransparentKey ? transparentIndex : index[keys[i]];
    // GIF asks for a minimum code size of at least 2, even for a palette of two colours.
    const int minCodeSize = std::max(2, bits);
    out.push_back(uint8_t(minCodeSize));
    std::vector<uint8_t> data = Lzw(indices, minCodeSize);
    // Each block starts with its length in one byte, hence the limit of 255: 600 bytes go out as
    // 255, 255 and 90. A block of length zero ends the data, and 0x3B ends the file.
    for (size_t pos = 0; pos < data.size(); pos += 255)
    {
        size_t n = std::min<size_t>(255, data.size() - pos);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + ptrdiff_t(pos), data.begin() + ptrdiff_t(pos + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

} // namespace gfx::detail
