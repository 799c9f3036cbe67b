// The INT 14h entry of the test FOSSIL. It begins with the FSC-0015
// signature (1954h at offset 6, the highest function at offset 8), passes
// calls for other ports to the handler it replaced, and serves its own port
// on a stack of its own (gcc's code wants SS = DS = CS) through
// FossilService, which reads and writes gFossilRegisters. All 32-bit
// registers come back as they were, but for the results in AX and BX.
        .code16
        .section .text.fossil_entry, "ax"
        .globl FossilEntry
FossilEntry:
        .byte 0xEB, 0x07              // jmp short to offset 9
        .byte 0, 0, 0, 0
        .word 0x1954
        .byte 0x19                    // the highest function served
        cmpw %cs:gServedDx, %dx
        je 1f
        ljmp *%cs:gOldInt14
1:
        pushal
        pushw %ds
        pushw %es
        pushw %fs
        movw %ax, %cs:gFossilRegisters
        movw %bx, %cs:gFossilRegisters+2
        movw %cx, %cs:gFossilRegisters+4
        movw %dx, %cs:gFossilRegisters+6
        movw %di, %cs:gFossilRegisters+8
        movw %es, %cs:gFossilRegisters+10
        cli
        movw %ss, %cs:savedSs
        movl %esp, %cs:savedEsp
        movw %cs, %ax
        movw %ax, %ss
        movl $stackTop, %esp
        sti
        movw %ax, %ds
        movw %ax, %es
        cld
        calll FossilService
        cli
        movw %cs:savedSs, %ss
        movl %cs:savedEsp, %esp
        popw %fs
        popw %es
        popw %ds
        popal
        movw %cs:gFossilRegisters, %ax
        movw %cs:gFossilRegisters+2, %bx
        iret

        .section .bss.fossil_stack, "aw", @nobits
        .balign 4
savedEsp:
        .skip 4
savedSs:
        .skip 2
        .balign 16
        .skip 1024
stackTop:
