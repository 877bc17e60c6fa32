// The ApSchool import window: a file read and matched fills the list and
// the status box, a refused file lists nothing, and the transfer asks for
// its recipients before writing the balances once.

#include "fees/FeesSchema.h"
#include "fees/ImportApSchool.h"
#include "fees/ui/FrmImportationApSchool.h"
#include "meals/MealsSchema.h"
#include "documents/ui/TRapportListe.h"
#include "documents/ui/ReportTreeItems.h"
#include "platform/report/ReportEngine.h"
#include "model/school/tests/year/YearFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Passed by address to the YearDb constructor below, so both sets of tables belong to the database
// the fixture builds.
void SchemaImportApSchoolFenetre()
{
    RegisterFeesSchema();
    RegisterMealsSchema();
}

// Supplies one real pupil of the loaded year and a file in which that pupil stands next to a
// person the school does not know. The tests vary only the pupil's balance.
class ImportApSchoolFenetre : public YearDb
{
protected:
    ImportApSchoolFenetre() : YearDb({60, 0, kYear}, &SchemaImportApSchoolFenetre)
    {
        ecole = Load();
        // Borrowed from ecole, which owns the pupil, so the pointer is good only while ecole
        // lives.
        eleve = ecole->GetEleveById(school.studentIds[0]);
    }

    // Writes a header and two lines, the pupil then the unknown person, and returns the path. A
    // second call overwrites the first file, because opening with WriteOnly truncates it.
    QString Fichier(const QString &solde)
    {
        const QString chemin = dossier.filePath(QStringLiteral("apschool.csv"));
        // Twenty-four fields make index 23, the card code, the last one. Fields left unset are
        // written as nothing between two semicolons, which keeps the later ones in their place.
        QStringList l1(24), l2(24);
        l1[2] = eleve->NOM;
        l1[3] = eleve->PRENOM;
        l1[4] = solde;
        l1[21] = eleve->MATRICULE;
        l1[23] = QStringLiteral("C-77");
        l2[2] = QStringLiteral("Personne");
        l2[3] = QStringLiteral("Anne");
        l2[4] = QStringLiteral("4,00 €");
        l2[20] = QStringLiteral("Admin");
        QString texte = QStringLiteral("entête\r\n") + l1.join(u';') + QStringLiteral("\r\n") + l2.join(u';');
        // There is no explicit close: the destructor flushes and closes the file on return, before
        // LoadFile opens the path.
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The euro sign has no Latin-1 code and toLatin1 would lose it. It is first swapped for
        // 0x80, its Windows-1252 position, and so goes out as that single byte.
        f.write(texte.replace(QChar(0x20AC), QChar(0x80)).toLatin1());
        return chemin;
    }

    QTemporaryDir dossier;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
};

} // namespace

TEST_F(ImportApSchoolFenetre, LoadsMatchesAndTransfersOnce)
{
    ASSERT_FALSE(eleve->MATRICULE.isEmpty());
    TFrmImportApSchool w;
    w.SetEcole(ecole.get());
    w.show();
    EXPECT_EQ(w.dtpDateTransfert->date(), ecole->GetDateFinAnnee().ToDate());

    // A balance that cannot be read: the file is refused whole.
    boxes.Script(MessageAnswer::Ok);
    w.LoadFile(Fichier(QStringLiteral("12.50")));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("Ligne 2 du fichier APSchool")));
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(w.btnTranferer->isEnabled());

    w.LoadFile(Fichier(QStringLiteral("12,50 €")));
    // Rows follow the order of the file: 0 is the pupil, 1 is the unknown staff member.
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(4), QStringLiteral("12,50 €"));
    EXPECT_EQ(w.ListView1->topLevelItem(1)->text(2), QStringLiteral("Personnel"));
    EXPECT_EQ(w.ListView1->topLevelItem(1)->text(7), QStringLiteral("Personnel inconnu"));
    // Two lines read and one of them unknown. Only the pupil's 12,50 € counts as a balance to
    // transfer; the 4,00 € of the unknown person is positive too but is left out.
    EXPECT_EQ(w.memoStatut->toPlainText(),
              QStringLiteral("2 personnes dans le fichier\n1 personnes inconnues\n1 soldes positifs à transférer\n"
                             "0 soldes négatifs à transférer"));
    EXPECT_TRUE(w.btnTranferer->isEnabled());

    // The print request's lists: no unidentified pupil, one staff member.
    EXPECT_EQ(w.PrepareNonIdentifies(false), nullptr);
    std::unique_ptr<TRapportListe> rapport = w.PrepareNonIdentifies(true);
    ASSERT_TRUE(rapport);
    EXPECT_EQ(rapport->Name(), QStringLiteral("Solde des membres du personnel non identifiés"));
    QStringList titres;
    for (int i = 0; i < rapport->ColumnCount(); ++i)
        titres << rapport->ColumnTitle(i);
    EXPECT_EQ(titres, QStringList({QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                   QStringLiteral("Matricule / Niss"), QStringLiteral("Solde Repas")}));
    ASSERT_EQ(rapport->Tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(ReportItemFields(rapport->Tree()->topLevelItem(0)).contains(QStringLiteral("COL1=Personne")));
    // Prepare comes before Pages is read, since the pages counted are those it lays out.
    EXPECT_TRUE(rapport->Report().Prepare());
    EXPECT_EQ(rapport->Report().Pages().size(), 1u);

    boxes.Script(MessageAnswer::Ok);
    // Neither recipient box has been ticked, so the click must end at the message with no payment
    // row written.
    w.btnTranferer->click();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Veuillez choisir les destinataires du transfert (élèves et/ou personnel)"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt(), 0);

    w.chkEleves->setChecked(true);
    // Both passes end with the same message, so the message cannot reveal a second write. The
    // count of exactly one payment below does.
    for (int fois = 0; fois < 2; ++fois) {
        boxes.Script(MessageAnswer::Ok);
        w.btnTranferer->click();
        EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Transfert terminé"));
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1 AND REMARQUE = "
                                    "'Transfert AP School'")
                         .arg(eleve->ELEVE_ID))
                  .toInt(),
              1);
    // The transfer also stores the card code, taken from field 23 of the pupil's line.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE_CARTE FROM ELEVES WHERE ELEVE_ID = %1").arg(eleve->ELEVE_ID))
                  .toString(),
              QStringLiteral("C-77"));
}
