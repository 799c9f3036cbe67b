// Start-up code of our .COM programs. DOS starts a .COM with CS = DS = ES =
// SS = the PSP's segment and SP at the top of the segment; gcc's -m16 code
// runs with 32-bit registers, so the upper halves of ESP and EBP are cleared
// here. The .bss is cleared, DosMain(tail, length) gets the command tail of
// the PSP, and its result becomes the errorlevel.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl %sp, %esp
        xorl %ebp, %ebp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movzbl 0x80, %edx
        movl $0x81, %eax
        pushl %edx
        pushl %eax
        calll DosMain
        movb $0x4c, %ah
        int $0x21
