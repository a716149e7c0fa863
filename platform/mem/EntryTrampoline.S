# The entry trampoline: the only way from C++ into generated IA-32 code,
# once (RunGeneratedCode) or once per sample of a run (RunGeneratedSamples,
# RunGeneratedSpan, RunGeneratedSpanX87Free).
# The shim for calls from generated code back into C++ lives elsewhere.
#
# Contract towards generated code: EDI = data base, ECX = sample counter,
# x87 control word 0x027F (53-bit precision, round to nearest, exceptions
# masked), x87 stack empty, direction flag clear, a near call to the code.
# The code may clobber every register it can name (EAX..EDI, XMM0-7, x87,
# MXCSR, DF); IA-32 code can never reach R8-R15, so the run loop keeps its
# state in R12-R15 and reloads EDI and ECX before every call.
#
# Contract towards C++: System V; RBX, RBP, R12-R15, the caller's x87
# control word and MXCSR come back as they were; the x87 stack comes back
# empty and its status flags clear (FNINIT: code may leave values or a
# pending unmasked exception behind). Both pointers must lie below 2 GB and
# code must not be null, else GeneratedCodeBadEntry aborts with a message.

        .text

# Aborts (tail call) unless 0 < code < 2^31 and dataBase < 2^31.
.macro CHECK_LOW_POINTERS
        lea     -1(%rdi), %rax
        cmp     $0x7ffffffe, %rax
        ja      1f
        cmp     $0x7fffffff, %rsi
        jbe     2f
1:      jmp     GeneratedCodeBadEntry@PLT
2:
.endm

# Frame: callee-saved registers, then 24 bytes: [rsp] caller's x87 control
# word, [rsp+4] caller's MXCSR, [rsp+8] the control word for the code.
# Leaves RSP 16-byte aligned, so the code is entered as by a normal call.
.macro SAVE_STATE
        push    %rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbx, 0
        push    %rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbp, 0
        push    %r12
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r12, 0
        push    %r13
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r13, 0
        push    %r14
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r14, 0
        push    %r15
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r15, 0
        sub     $24, %rsp
        .cfi_adjust_cfa_offset 24
        fnstcw  0(%rsp)
        stmxcsr 4(%rsp)
        fninit
        movw    $0x027F, 8(%rsp)
        fldcw   8(%rsp)
        cld
.endm

# RSP must be back where SAVE_STATE left it: the code returned normally.
.macro RESTORE_STATE
        cld
        fninit
        fldcw   0(%rsp)
        ldmxcsr 4(%rsp)
        add     $24, %rsp
        .cfi_adjust_cfa_offset -24
        pop     %r15
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r15
        pop     %r14
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r14
        pop     %r13
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r13
        pop     %r12
        .cfi_adjust_cfa_offset -8
        .cfi_restore %r12
        pop     %rbp
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbp
        pop     %rbx
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbx
.endm

# void RunGeneratedCode(const void* code /*rdi*/, void* dataBase /*rsi*/,
#                       uint32_t sampleCounter /*edx*/)
        .p2align 4
        .globl  RunGeneratedCode
        .type   RunGeneratedCode, @function
RunGeneratedCode:
        .cfi_startproc
        CHECK_LOW_POINTERS
        SAVE_STATE
        mov     %rdi, %rax
        mov     %esi, %edi
        mov     %edx, %ecx
        call    *%rax
        RESTORE_STATE
        ret
        .cfi_endproc
        .size   RunGeneratedCode, .-RunGeneratedCode

# void RunGeneratedSamples(const void* code /*rdi*/, void* dataBase /*rsi*/,
#                          uint32_t firstCounter /*edx*/, uint32_t count /*ecx*/)
# Calls the code count times, with ECX = firstCounter, firstCounter + 1, ...
# (wrapping at 2^32). Loop state: R12 code, R13D data base, R14D counter,
# R15D calls left.
        .p2align 4
        .globl  RunGeneratedSamples
        .type   RunGeneratedSamples, @function
RunGeneratedSamples:
        .cfi_startproc
        CHECK_LOW_POINTERS
        SAVE_STATE
        mov     %rdi, %r12
        mov     %esi, %r13d
        mov     %edx, %r14d
        mov     %ecx, %r15d
        test    %r15d, %r15d
        jz      .Lsamples_done
        .p2align 4
.Lsamples_next:
        mov     %r13d, %edi
        mov     %r14d, %ecx
        call    *%r12
        add     $1, %r14d
        sub     $1, %r15d
        jnz     .Lsamples_next
.Lsamples_done:
        RESTORE_STATE
        ret
        .cfi_endproc
        .size   RunGeneratedSamples, .-RunGeneratedSamples

# One sample of a span: the call, then (checked) to reset when the code left
# the x87 stack or control word otherwise (TOP not 0, or the word not 0x027F).
.macro SPAN_SAMPLE reset, checked
        mov     %r13d, %edi
        mov     %r14d, %ecx
        call    *%r12
.if \checked
        fnstsw  %ax
        test    $0x3800, %ax
        jnz     \reset
        fnstcw  28(%rsp)
        cmpw    $0x027F, 28(%rsp)
        jne     \reset
.endif
.endm

# void RunGeneratedSpan(const void* code /*rdi*/, void* dataBase /*rsi*/,
#                       uint32_t firstCounter /*edx*/, uint32_t count /*ecx*/,
#                       const GeneratedTap* taps /*r8*/, uint32_t tapCount /*r9d*/)
# As RunGeneratedSamples, and after the k-th call (k from 0) copies the 32
# bits at every tap's source to its dest + 4 * k. Every call starts as a
# fresh entry would: when the code left values on the x87 stack or another
# control word (TOP not 0, or the word not 0x027F), FNINIT and FLDCW set
# them again; a balanced call pays two stores and two tests (FNSTSW alone
# takes about 18 cycles of throughput on current processors).
# RunGeneratedSpanX87Free is the same run without those checks, for code
# that holds no x87 instruction and calls nothing: such code cannot change
# the x87 stack or control word, so every sample starts as a fresh entry
# anyway.
# Loop state: R12 code, R13D data base, R14D counter, R15 k (one tap: its
# dest); the frame adds
# 16 bytes below SAVE_STATE's: [rsp] count, [rsp+4] tapCount, [rsp+8] taps,
# so SAVE_STATE's slots sit 16 bytes higher ([rsp+24] the code's control
# word, [rsp+28] scratch) and RSP stays 16-byte aligned.
.macro SPAN_FUNCTION name, checked
        .p2align 4
        .globl  \name
        .type   \name, @function
\name:
        .cfi_startproc
        CHECK_LOW_POINTERS
        SAVE_STATE
        sub     $16, %rsp
        .cfi_adjust_cfa_offset 16
        mov     %rdi, %r12
        mov     %esi, %r13d
        mov     %edx, %r14d
        xor     %r15d, %r15d
        mov     %ecx, 0(%rsp)
        mov     %r9d, 4(%rsp)
        mov     %r8, 8(%rsp)
        test    %ecx, %ecx
        jz      .L\name\()_done
        cmp     $1, %r9d
        je      .L\name\()_1start
        .p2align 4
.L\name\()_next:
        SPAN_SAMPLE .L\name\()_reset, \checked
.L\name\()_taps:
        mov     4(%rsp), %eax
        test    %eax, %eax
        jz      .L\name\()_step
        mov     8(%rsp), %rdx
.L\name\()_tap:
        mov     0(%rdx), %rsi
        mov     8(%rdx), %rdi
        mov     (%rsi), %esi
        mov     %esi, (%rdi,%r15,4)
        add     $16, %rdx
        sub     $1, %eax
        jnz     .L\name\()_tap
.L\name\()_step:
        add     $1, %r14d
        add     $1, %r15
        cmp     0(%rsp), %r15d
        jb      .L\name\()_next
        jmp     .L\name\()_done
.L\name\()_1reset:
        fninit
        fldcw   24(%rsp)
        jmp     .L\name\()_1tap
# One tap (a one-channel output, the usual span): the same calls and
# checks, the tap's source kept at [rsp+8], its next dest in R15 and the
# counter after the last sample at [rsp], so a sample's copy and step take
# 7 instructions, not 15.
.L\name\()_1start:
        mov     0(%r8), %rax
        mov     %rax, 8(%rsp)
        mov     8(%r8), %r15
        add     %r14d, %ecx
        mov     %ecx, 0(%rsp)
        .p2align 4
.L\name\()_1next:
        SPAN_SAMPLE .L\name\()_1reset, \checked
.L\name\()_1tap:
        mov     8(%rsp), %rax
        mov     (%rax), %eax
        mov     %eax, (%r15)
        add     $4, %r15
        add     $1, %r14d
        cmp     0(%rsp), %r14d
        jne     .L\name\()_1next
.L\name\()_done:
        .cfi_remember_state
        add     $16, %rsp
        .cfi_adjust_cfa_offset -16
        RESTORE_STATE
        ret
.L\name\()_reset:
        .cfi_restore_state
        fninit
        fldcw   24(%rsp)
        jmp     .L\name\()_taps
        .cfi_endproc
        .size   \name, .-\name
.endm

        SPAN_FUNCTION RunGeneratedSpan, 1
        SPAN_FUNCTION RunGeneratedSpanX87Free, 0

        .section .note.GNU-stack, "", @progbits
