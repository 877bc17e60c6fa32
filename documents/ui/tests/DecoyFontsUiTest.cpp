#include "documents/tests/PrintableArea.h"

// The window-printed documents' layout tests pass again with a decoy
// "Arial" installed where the system's fontconfig looks.
TEST(DocumentsUnderDecoyFonts, PrintedListsPageTheSame)
{
    ExpectSameUnderDecoyFonts(QStringLiteral("*InsideThePrintableArea*"), 1);
}
