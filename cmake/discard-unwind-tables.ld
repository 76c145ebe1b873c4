/* The 32-bit program is built without exceptions and unwind tables; the only tables
   left come from the C runtime's own objects, and nothing in the program reads them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .eh_frame;
