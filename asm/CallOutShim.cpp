// MakeCallOutShim: writes the x86-64 bytes of one shim per target into
// low executable memory and keeps them. What generated code does around
// the call is the glue texts' business.
#include "asm/CallOutShim.h"

#include "platform/base/Exception.h"
#include "platform/mem/ExecMemory.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{
// The shim, 64-bit code. RBX, RBP and R12-R15 are kept by the C++ side
// under the System V ABI; RSI, RDI, RCX and RDX are saved here, and fxsave
// keeps the x87 stack, the control words and every xmm register.
const uint8_t kShimHead[] = {
    0x55,                                       // push rbp
    0x48, 0x89, 0xE5,                           // mov rbp, rsp
    0x56,                                       // push rsi
    0x57,                                       // push rdi
    0x51,                                       // push rcx
    0x52,                                       // push rdx
    0x48, 0x83, 0xE4, 0xF0,                     // and rsp, -16
    0x48, 0x81, 0xEC, 0x00, 0x02, 0x00, 0x00,   // sub rsp, 512 (fxsave area, 16-aligned)
    0x0F, 0xAE, 0x04, 0x24,                     // fxsave [rsp]
    0xDB, 0xE3,                                 // fninit: empty x87 stack, control word 0x037F
    0x89, 0xCF,                                 // mov edi, ecx (zero-extends into rdi)
    0x48, 0xB8,                                 // mov rax, imm64 (the target follows)
};
const uint8_t kShimTail[] = {
    0xFF, 0xD0,                                 // call rax (rsp is 16-aligned here)
    0x0F, 0xAE, 0x0C, 0x24,                     // fxrstor [rsp]
    0x48, 0x8D, 0x65, 0xE0,                     // lea rsp, [rbp - 32]
    0x5A,                                       // pop rdx
    0x59,                                       // pop rcx
    0x5F,                                       // pop rdi
    0x5E,                                       // pop rsi
    0x5D,                                       // pop rbp
    0xC3,                                       // ret
};
constexpr size_t kShimBytes = sizeof(kShimHead) + sizeof(uint64_t) + sizeof(kShimTail);
constexpr size_t kSlotBytes = 64;
static_assert(kShimBytes <= kSlotBytes);
constexpr size_t kChunkBytes = 4096;

class CShimCache
{
public:
    void* Get(CallOutTarget target)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const uintptr_t key = reinterpret_cast<uintptr_t>(target);
        auto found = m_shims.find(key);
        if (found != m_shims.end())
            return found->second;
        uint8_t* pShim = NewSlot();
        const uint64_t address = key;
        std::memcpy(pShim, kShimHead, sizeof(kShimHead));
        std::memcpy(pShim + sizeof(kShimHead), &address, sizeof(address));
        std::memcpy(pShim + sizeof(kShimHead) + sizeof(address), kShimTail, sizeof(kShimTail));
        m_shims.emplace(key, pShim);
        return pShim;
    }

private:
    // Shims are never freed: chunks are taken as needed and kept.
    uint8_t* NewSlot()
    {
        if (!m_pChunk || m_used + kSlotBytes > kChunkBytes)
        {
            m_pChunk = static_cast<uint8_t*>(AllocExecutable(kChunkBytes));
            m_used = 0;
        }
        uint8_t* pSlot = m_pChunk + m_used;
        m_used += kSlotBytes;
        return pSlot;
    }

    std::mutex m_lock;
    std::unordered_map<uintptr_t, void*> m_shims;
    uint8_t* m_pChunk = nullptr;
    size_t m_used = 0;
};

CShimCache& Shims()
{
    static CShimCache* pCache = new CShimCache;    // outlives every static destructor
    return *pCache;
}
} // namespace

void* MakeCallOutShim(CallOutTarget target)
{
    if (!target)
        throw CInvalidArgException("MakeCallOutShim: no target");
    return Shims().Get(target);
}
