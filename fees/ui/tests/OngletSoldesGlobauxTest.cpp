// The balances tab on its own: the groups and their ticks, the sorting of
// amounts, the SMS refusal before the editor, the export of the ticked rows,
// the recap's preview and the carry-over's rows.

#include "fees/ui/OngletSoldesGlobaux.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Runs the balances tab without its main window, on a generated school of this year in which one
// primary and three secondary pupils owe the same 100 fee and have paid different amounts. The
// fixture writes the attributions and payments first and then opens the tab, so the balances come
// from stored data. Tests find a pupil's row by name, tick it and press the tab's buttons, with
// message boxes and dialogs answered by scripts. The current year is set one ahead of the
// school's, which is what the carry-over requires.
constexpr int kAnneeSg = 2024;

class OngletSoldes : public ::testing::Test
{
protected:
    OngletSoldes()
    {
        // Both schemas are registered before the data module is created, and the module before the
        // school is built in it.
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeSg});
        // Full copies taken before any change: the fixture and the tests alter these globals, and
        // the destructor puts them back.
        savedParams = GlobalParams;
        savedVar = GlobalVar;
        GlobalParams.ANNEE = kAnneeSg + 1;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeSg, QString(), false, TDateTime(),
                                         std::nullopt, true);
        // The first pupil of a primary class, three of a secondary one.
        int fondamental = 0;
        QList<int> secondaire;
        for (int c = 0; c < ecole->NbClasses(); ++c) {
            const TClasse *classe = ecole->GetClasse(c);
            for (int i = 0; i < classe->NbEleves(); ++i) {
                const int id = classe->GetEleve(i)->ELEVE_ID;
                if (school.leftIds.contains(id))
                    continue;
                if (EnseignementFondamental(classe->TypeEnseignement)) {
                    if (!fondamental)
                        fondamental = id;
                } else if (secondaire.size() < 3 &&
                           (secondaire.isEmpty() || ClasseDe(secondaire[0]) == classe)) {
                    secondaire << id;
                }
            }
        }
        // The order matters: index 0 is the primary pupil and 1 to 3 the secondary ones. The
        // payments below and the tests refer to pupils by these positions.
        eleves = QList<int>{fondamental} + secondaire;
        EXPECT_EQ(eleves.size(), 4);
        auto *voyage = new TFrais;
        voyage->LIBELLE = QStringLiteral("Voyage");
        voyage->MONTANT = Currency::FromInt(100);
        voyage->ANNEE_SCOLAIRE = kAnneeSg;
        ecole->GetAllFrais()->Add(voyage);
        // The fee is saved before the loop because the attributions and payments copy its Id.
        EXPECT_TRUE(ecole->GetAllFrais()->Save());
        const int payes[] = {60, 130, 0, 105}; // -40, +30, -100, +5
        for (int i = 0; i < 4; ++i) {
            auto *r = new TFraisEleve2;
            r->ELEVE_ID = eleves[i];
            r->FRAIS_ID = voyage->Id;
            ecole->GetFraisEleves()->Add(r);
            // The third pupil gets no payment record at all, so his balance of -100 comes from the
            // attribution alone.
            if (payes[i]) {
                auto *p = new TPaiementEleve;
                p->ELEVE_ID = eleves[i];
                p->FRAIS_ID = voyage->Id;
                p->MONTANT = Currency::FromInt(payes[i]);
                p->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
                ecole->GetPaiementsEleves()->AddWithoutGuard(p);
            }
        }
        EXPECT_TRUE(ecole->GetFraisEleves()->Save());
        EXPECT_TRUE(ecole->GetPaiementsEleves()->Save());
        // The library's version is known: no library is loaded here.
        GlobalVar.InfoCommunication.Version = QStringLiteral("1.9.7.2");
        GlobalParams.NouveauModuleSmsActif = true;
        onglet = std::make_unique<TOngletSoldesGlobaux>();
        onglet->resize(900, 500);
        // Comes after the data and the global settings are in place, since the tab is filled from
        // them.
        onglet->Init(ecole.get());
        onglet->show();
    }
    ~OngletSoldes() override
    {
        // The tab goes while the school it was given and the settings it ran under are still
        // there.
        onglet.reset();
        GlobalParams = savedParams;
        GlobalVar = savedVar;
    }

    const TClasse *ClasseDe(int eleveId) const { return ecole->GetEleveById(eleveId)->Classe; }

    // Looks through the groups for a row whose first column starts with the pupil's name in
    // capitals. It returns null when the pupil is not listed, which is how the tests check that a
    // row has gone. Call it again after a filter, as the rows are rebuilt.
    QTreeWidgetItem *Ligne(int eleveId) const
    {
        const QString nom = ecole->GetEleveById(eleveId)->GetNomMajuscule();
        for (int g = 0; g < onglet->tvSolde->topLevelItemCount(); ++g)
            for (int i = 0; i < onglet->tvSolde->topLevelItem(g)->childCount(); ++i)
                if (onglet->tvSolde->topLevelItem(g)->child(i)->text(0).startsWith(nom))
                    return onglet->tvSolde->topLevelItem(g)->child(i);
        return nullptr;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TQuioGlobalVar savedVar;
    std::unique_ptr<TEcole> ecole;
    QList<int> eleves;
    std::unique_ptr<TOngletSoldesGlobaux> onglet;
};

} // namespace

TEST_F(OngletSoldes, GroupsTicksFiltersAndAmountSort)
{
    QTreeWidget *tv = onglet->tvSolde;
    ASSERT_EQ(tv->topLevelItemCount(), 2);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), QStringLiteral("Élèves du fondamental"));
    EXPECT_TRUE(tv->topLevelItem(0)->font(0).bold());
    EXPECT_EQ(tv->topLevelItem(1)->text(0), QStringLiteral("Élèves du secondaire"));
    EXPECT_EQ(tv->headerItem()->text(4), QStringLiteral("N° de GSM responsable 2"));
    EXPECT_EQ(tv->columnWidth(1), 137);
    ASSERT_NE(Ligne(eleves[0]), nullptr);
    EXPECT_EQ(Ligne(eleves[0])->text(2), QStringLiteral("-40 €"));
    EXPECT_EQ(Ligne(eleves[1])->text(2), QStringLiteral("30 €"));
    EXPECT_EQ(Ligne(eleves[2])->text(2), QStringLiteral("-100 €"));

    // A group gives its tick to its rows.
    tv->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Ligne(eleves[1])->checkState(0), Qt::Checked);
    EXPECT_EQ(Ligne(eleves[2])->checkState(0), Qt::Checked);
    EXPECT_EQ(Ligne(eleves[0])->checkState(0), Qt::Unchecked);
    // Only pupils are counted: the ticked group row itself does not add to the 3.
    EXPECT_EQ(onglet->CollectTickedPupils().size(), 3);
    onglet->SpeedButton4->click();
    EXPECT_TRUE(onglet->RienCoche());
    onglet->SpeedButton3->click();
    EXPECT_EQ(onglet->CollectTickedPupils().size(), 4);

    // Amounts sort as numbers (as text "5 €" would come after "30 €"); each
    // click turns the direction.
    QTreeWidgetItem *sec = tv->topLevelItem(1);
    auto montants = [sec] {
        QStringList m;
        for (int i = 0; i < sec->childCount(); ++i)
            m << sec->child(i)->text(2);
        return m;
    };
    // The header's signal is emitted directly in place of a mouse click. The first one sorts from
    // the highest amount, 30, 5, -100, and the second turns that round.
    Q_EMIT tv->header()->sectionClicked(2);
    EXPECT_EQ(montants(),
              (QStringList{QStringLiteral("30 €"), QStringLiteral("5 €"), QStringLiteral("-100 €")}));
    Q_EMIT tv->header()->sectionClicked(2);
    EXPECT_EQ(montants(),
              (QStringList{QStringLiteral("-100 €"), QStringLiteral("5 €"), QStringLiteral("30 €")}));

    // Filters rebuild the list.
    onglet->btnNegatif->setChecked(false);
    ASSERT_EQ(tv->topLevelItemCount(), 1);
    EXPECT_EQ(tv->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), QStringLiteral("Élèves du secondaire"));
    onglet->btnPositif->setChecked(false);
    EXPECT_EQ(tv->topLevelItemCount(), 0);
}

TEST_F(OngletSoldes, SmsRefusedForAPositiveBalanceBeforeTheEditor)
{
    EXPECT_TRUE(onglet->btnSMS->isEnabled());
    Ligne(eleves[1])->setCheckState(0, Qt::Checked);
    int editeurs = 0;
    // Counts each dialog that opens and cancels it, so zero proves that the refusal came before
    // the editor.
    ScopedModalHandler modal([&](QDialog &) {
        ++editeurs;
        return int(QDialog::Rejected);
    });
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    onglet->btnSMS->click();
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Veuillez cocher seulement des élèves en négatif."));
    EXPECT_EQ(editeurs, 0);

    // Negative balances only: the editor opens with the template; cancelled,
    // nothing more.
    Ligne(eleves[1])->setCheckState(0, Qt::Unchecked);
    Ligne(eleves[2])->setCheckState(0, Qt::Checked);
    onglet->btnSMS->click();
    EXPECT_EQ(editeurs, 1);
    // Still the single message of the first attempt: neither the opening nor the cancelling raised
    // another.
    EXPECT_EQ(vues.Shown().size(), 1);
}

TEST_F(OngletSoldes, ExportOfTwoTickedPupilsWritesThreeLines)
{
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    onglet->btnExcel->click();
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Veuillez sélectionner des élèves"));

    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("soldes.csv"));
    QString nomPropose;
    ScopedModalHandler modal([&](QDialog &d) {
        auto *f = qobject_cast<QFileDialog *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        // The proposed name is read before the test selects its own file, which would replace it.
        nomPropose = f->selectedFiles().value(0);
        f->selectFile(fichier);
        return int(QDialog::Accepted);
    });
    Ligne(eleves[0])->setCheckState(0, Qt::Checked);
    Ligne(eleves[2])->setCheckState(0, Qt::Checked);
    onglet->btnExcel->click();
    EXPECT_TRUE(nomPropose.endsWith(QStringLiteral("Remboursement frais.csv")));
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last line also ends with CRLF, so without SkipEmptyParts the split would give an extra
    // empty entry. The three lines left are the header and one for each ticked pupil.
    const QStringList lignes = DecodeImportedText(f.readAll()).split(CRLF, Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 3);
    // The rows follow the list's order, primary first. Amounts are written with two decimals and
    // no currency sign, so "-40 €" in the list becomes "-40,00" here.
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral(";-40,00")));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral(";-100,00")));
    EXPECT_EQ(vues.Shown().size(), 1);
}

TEST_F(OngletSoldes, RecapPreviewsTheTickedRows)
{
    QStringList titres, textes;
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.JobTitle();
        // Gathers the texts of each page, so the checks below do not depend on where the report
        // breaks.
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    onglet->PrintBalanceRecap();
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Aucune information n'est sélectionnée"));
    EXPECT_TRUE(titres.isEmpty());

    Ligne(eleves[2])->setCheckState(0, Qt::Checked);
    onglet->PrintBalanceRecap();
    SetReportPreviewHandler(nullptr);
    ASSERT_EQ(titres.size(), 1);
    EXPECT_TRUE(titres[0].startsWith(QStringLiteral("Récapitulatif solde frais du ")));
    const QString tout = textes.join(QLatin1Char('\n'));
    EXPECT_TRUE(tout.contains(QStringLiteral("-100 €")));
    EXPECT_TRUE(tout.contains(ecole->GetEleveById(eleves[2])->GetNomMajuscule()));
    // This pupil is listed but not ticked, so his amount must stay out of the recap.
    EXPECT_FALSE(tout.contains(QStringLiteral("-40 €")));
    EXPECT_TRUE(tout.contains(ecole->GetLibelleAnneeScolaire()));

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(onglet->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/onglet_soldes_globaux.png")));
}

TEST_F(OngletSoldes, CarryOverRemovesTheCarriedRowsOnly)
{
    // The first pupil is enrolled in the current year, the third is not.
    TQuery q(DataModule1->DBItm);
    // Copies the pupil's open enrolment of 2024 to 2025 under a new id, keeping the class and the
    // rest. DATE_SORTIE is not copied, so the new row is not given a leaving date.
    q.SQL().Add(QStringLiteral(
        "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
        "CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT :iId, ELEVE_ID, :iSuivante, CLASSE_CODE, GRILLE_CODE, "
        "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = :iEleve AND "
        "ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ETUDES")));
    q.ParamByName(QStringLiteral("iSuivante")).SetAsInteger(kAnneeSg + 1);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleves[0]);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeSg);
    q.ExecSQL();

    // One answer for each of the four boxes expected: nothing ticked, wrong current year, the
    // confirmation and the closing message.
    ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    onglet->btnTransfert->click();
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_EQ(
        vues.Shown()[0].text,
        QStringLiteral("Veuillez sélectionner des élèves dans l'onglet \"Tous les élèves en positif\"."));

    Ligne(eleves[0])->setCheckState(0, Qt::Checked);
    Ligne(eleves[2])->setCheckState(0, Qt::Checked);
    // With the current year equal to the tab's own year there is no later year to carry to, and
    // the transfer is refused. The ticks outlive the refusal and serve for the next attempt.
    GlobalParams.ANNEE = kAnneeSg;
    onglet->btnTransfert->click();
    ASSERT_EQ(vues.Shown().size(), 2);
    EXPECT_EQ(vues.Shown()[1].text,
              QStringLiteral("Vous devez être dans l'année antérieure pour effectuer le "
                             "transfert sur l'année suivante."));
    GlobalParams.ANNEE = kAnneeSg + 1;
    onglet->btnTransfert->click();
    ASSERT_EQ(vues.Shown().size(), 4);
    EXPECT_EQ(vues.Shown()[2].kind, MessageKind::Warning);
    // 2025-2026 is the year after the tab's 2024, and also the current year set just above.
    EXPECT_TRUE(vues.Shown()[2].text.endsWith(QStringLiteral("l'année scolaire 2025-2026")));
    EXPECT_EQ(vues.Shown()[3].text, QStringLiteral("Transfert terminé."));
    // Both pupils were ticked, but only the first is enrolled in 2025. His row leaves the list,
    // while the other one keeps its place and its tick.
    EXPECT_EQ(Ligne(eleves[0]), nullptr);
    ASSERT_NE(Ligne(eleves[2]), nullptr);
    EXPECT_EQ(Ligne(eleves[2])->checkState(0), Qt::Checked);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE WHERE ELEVE_ID = %1").arg(eleves[0]))
            .toInt(),
        1);
}
