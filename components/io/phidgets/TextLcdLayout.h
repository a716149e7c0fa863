// The text LCD's screen sizes and the layout of a text on its rows: which
// row gets which part of a text, and which cell a character position names.
// No board calls here (PhidgetsTextLcd.* makes them); any thread.
#pragma once
#include <string>
#include <vector>

// The board's screen-size code of a size text such as "2x20" (blanks
// around it and an upper-case X allowed); false, *pCode untouched, for a
// text whose rows are not one digit or whose pair the boards do not have.
bool ParseLcdScreenSize(const std::string& text, int* pCode);
// Rows and columns of a screen-size code; an unknown code counts as 2x20.
int LcdRows(int sizeCode);
int LcdColumns(int sizeCode);

// The texts for rows 0, 1, ... in text mode. An empty text clears rows 0
// and 1 only, whatever the screen. Otherwise one text per row of the
// screen: a line break moves on to the next row (on four rows at most three
// breaks are honoured, the last row keeps any further ones); without one, a
// long text wraps after `columns` characters (two rows: the rest goes whole
// to row 1; four rows: at most three cuts). Lines are not shortened.
std::vector<std::string> LayoutLcdText(const std::string& text, int rows, int columns);

// The cell of a character position counted row after row; false when the
// position is off the screen.
bool LcdCharacterCell(int position, int rows, int columns, int* pRow, int* pColumn);
