#pragma once

// The replacement tables of the text conversions, each built on first use and kept for the life
// of the process.

class ReplacementTable;

// Characters that LaTeX treats specially.
const ReplacementTable& latexSpecialCharacters();
// Non-ASCII characters in LaTeX notation, for running text (textVariant) or for math mode.
const ReplacementTable& unicodeToLatex(bool textVariant);
// LaTeX accent notation back to characters, in two phases applied one after the other.
const ReplacementTable& latexToTextFirstPhase();
const ReplacementTable& latexToTextSecondPhase();

// Characters that HTML treats specially, the apostrophe included so that a text may stand in a
// single-quoted attribute.
const ReplacementTable& htmlSpecialCharacters();
const ReplacementTable& unicodeToHTML();

const ReplacementTable& unicodeToASCII();
