/* The start's own code and the table of calls into the shared libraries, which every start and
   round runs, placed just before the program's code, whose first functions are those a start
   and a round run (cmake/hot-code.txt): all of it then shares the same few pages. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
} INSERT BEFORE .text;
