#pragma once
// Build step: renders the help text resources/help/help.txt into help/help.pdf of the program
// folder. Called with the build tool's own arguments (<resources> <program folder>) before the
// tool's other steps; it runs its own GUI application object for the fonts and returns 0 when
// the PDF was written (or the arguments are not for it), else 1.
int makeHelpPdf(int argc, char** argv);
