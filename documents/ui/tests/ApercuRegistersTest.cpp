/*
 * Checks that an absence card enters a pupil's document log only when the preview window has
 * printed it. The test marks absences, composes the card into a preview, then closes it with or
 * without printing, counting the log rows in the database before and after.
 */
#include "absences/tests/AbsencesFixture.h"

#include "core/base/tests/TestCases.h"
#include "discipline/DisciplineSchema.h"
#include "documents/ui/ApercuRegisters.h"
#include "platform/report/ui/Frm_Apercu.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class ApercuRegisters : public AbsencesDb
{
protected:
    ApercuRegisters() : AbsencesDb({60, 0, kYear}, &RegisterDisciplineSchema) {}

    // The title is matched in full, so its dates must stay those passed to PrintAbsenceCard; the
    // doubled quote is SQL for one apostrophe.
    static int LoggedCards(int eleve)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1 AND TYPE_COMMUNIC = 1 "
                                         "AND NOM_DOCUMENT = 'Carte d''absence du 01/10/2024 au 31/10/2024'")
                              .arg(eleve))
            .toInt();
    }
};

// The card is in the pupil's log once its pages were printed, and only then.
TEST_F(ApercuRegisters, AbsenceCardsAreLoggedWhenTheirPrintJobEnds)
{
    const int id = school.studentIds.at(30);
    AddPeriods(id, Day(2024, 10, 8), {1, 2, 3, 4, 5}, kAbsent);
    QTemporaryDir dir;
    // Both passes share one database, so the unprinted one goes first: a row left by printing
    // would break the zero count expected after composing.
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "imprimée" : "fermée sans imprimer");
        const std::unique_ptr<TEcole> ecole = LoadYear();
        TFrmApercu apercu;
        ASSERT_TRUE(PrintAbsenceCard(apercu, *ecole, QString::number(id), {}, Day(2024, 10, 1), Day(2024, 10, 31)));
        EXPECT_EQ(apercu.Edit1->text(), QStringLiteral("1/1"));
        EXPECT_EQ(LoggedCards(id), 0) << "composing logs nothing";
        // Output goes to a file in the temporary folder, so the print click needs no real printer.
        apercu.Printer().setOutputFormat(QPrinter::PdfFormat);
        apercu.Printer().setOutputFileName(dir.filePath(QStringLiteral("carte.pdf")));
        apercu.show();
        if (print)
            apercu.ToolButton1->click();
        apercu.btnAnnuler->click();
        EXPECT_EQ(LoggedCards(id), print ? 1 : 0);
    }
    // Ten characters keep yyyy-mm-dd and drop any time; this is the sending date, not the card's
    // October period.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT DATE_ENVOI FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(id))
                  .toString()
                  .left(10),
              QStringLiteral("2025-01-15"));
}

} // namespace
