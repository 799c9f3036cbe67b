/* A DOS .COM program: one 64 KB segment, loaded at offset 0x100 behind the
   PSP, code first with the start-up code at its head. The .bss is not in the
   file; crt0.S clears it. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  . = ALIGN(2);
  __bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(16);
  __bss_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.got*) *(.igot*) }
}
/* Code, data and at least 8 KB of stack below 0xFFFE. */
ASSERT(__bss_end <= 0xE000, "the program does not fit one segment with its stack")
