#include "documents/tests/PrintableArea.h"

// The documents' layout tests pass again with a decoy "Arial" installed
// where the system's fontconfig looks: pages do not depend on the machine.
TEST(DocumentsUnderDecoyFonts, PageTheSame)
{
    ExpectSameUnderDecoyFonts(QStringLiteral("*InsideThePrintableArea*"), 3);
}
