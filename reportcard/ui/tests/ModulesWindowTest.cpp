// The "Modules" tab of the report-card window on a secondary pupil whose
// grid has two modular subjects: the grid's layout, each accepted cell
// stored at once, every refusal and a missing right leaving the stored
// values as they were.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace moduleswindowtest {

using namespace ouverturebulletin;

class ModulesFenetre : public FenetreBulletinBase
{
protected:
    ModulesFenetre()
    {
        GlobalParams.BUL_MODULE = true;
        GlobalParams.MODUL_MAX = 6;
        GlobalParams.MODUL_TEND = 0;
        GlobalParams.MOD_TOLVIR = false;
    }

    // The pupil's first two subjects by modules: three and five of them.
    void Ouvre(int typeTotal, const QString &commande = QStringLiteral("btnBulletinEleve"))
    {
        TDatabase *db = DataModule1->DBItm;
        db->Execute(
            QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = %1 WHERE MODELEID = 320").arg(typeTotal));
        OuvreSession();
        eleve = main->Ecole()->GetEleveById(PremierEleve(QStringLiteral("3G")));
        ASSERT_NE(eleve, nullptr);
        for (const auto &[matiere, seuil] : {QPair<int, int>{0, 3}, QPair<int, int>{1, 5}})
            db->Execute(QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = %1 WHERE CODEETUDE = '%2' AND "
                                       "CODEGRILLE = '%3' AND MATIEREID = %4")
                            .arg(seuil)
                            .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE)
                            .arg(school.subjectIds.at(matiere)));
        bulletinId = FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                                    .arg(eleve->ELEVE_ID))
                         .toInt();
        ASSERT_GT(bulletinId, 0);
        fiche = DockeBulletin(*main, eleve->ELEVE_ID, commande);
        ASSERT_NE(fiche, nullptr);
        ASSERT_EQ(fiche->OngletModules, 3);
        ASSERT_GT(fiche->TabVue->count(), 3);
        fiche->TabVue->setCurrentIndex(fiche->OngletModules);
        grille = fiche->grdModule;
    }

    // The stored column of module `numero` of the first subject; "<none>"
    // without a row.
    QString Stocke(int numero, const char *colonne, int matiere = 0) const
    {
        const QString ou = QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID = %1 AND "
                                          "MODULE_NUM = %2 AND MATIERE_ID IN (SELECT MATIERESCLASSEID FROM "
                                          "MATIERES_CLASSES WHERE CODEETUDE = '%3' AND CODEGRILLE = '%4' AND "
                                          "MATIEREID = %5 AND ANNEESCOLAIRE = %6)")
                               .arg(bulletinId)
                               .arg(numero)
                               .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE)
                               .arg(school.subjectIds.at(matiere))
                               .arg(school.year);
        if (FirstValue(QStringLiteral("SELECT COUNT(*)") + ou).toInt() == 0)
            return QStringLiteral("<none>");
        const QVariant v = FirstValue(QStringLiteral("SELECT ") + QLatin1String(colonne) + ou);
        if (v.isNull())
            return QStringLiteral("<null>");
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(Qt::ISODate);
        return v.toString().left(10);
    }

    TEleve *eleve = nullptr;
    TFrmBulletinEleve *fiche = nullptr;
    TStringGrid *grille = nullptr;
    int bulletinId = 0;
};

} // namespace moduleswindowtest

using namespace moduleswindowtest;

// Percentages: the layout, stored entries, the refused ones keeping what is
// stored, and the right asked on every edit.
TEST_F(ModulesFenetre, PercentagesAreStoredAtOnceAndRefusalsKeepTheStoredValues)
{
    Ouvre(8);
    ASSERT_TRUE(grille->isVisible());
    // Two modular subjects; the largest threshold (5) keeps five modules.
    ASSERT_EQ(grille->rowCount(), 2);
    ASSERT_EQ(grille->columnCount(), 6);
    EXPECT_EQ(grille->headerText(0), QStringLiteral("Matières"));
    EXPECT_EQ(grille->headerText(1), QStringLiteral("%"));
    EXPECT_EQ(grille->headingCaption(grille->headingOfColumn(2)), QStringLiteral("Module 2"));
    EXPECT_TRUE(grille->isColumnReadOnly(0));
    EXPECT_FALSE(grille->cellFlags(0, 0) & Qt::ItemIsSelectable);
    EXPECT_TRUE(grille->cellFlags(0, 1) & Qt::ItemIsSelectable);
    // Module 4 of a subject with three modules is greyed.
    EXPECT_EQ(grille->cellAttributes(0, 4).background, QColor(0xEF, 0xEF, 0xEF));
    EXPECT_NE(grille->cellAttributes(1, 4).background, QColor(0xEF, 0xEF, 0xEF));
    EXPECT_EQ(grille->cellAttributes(0, 0).background, QColor(0x99, 0x99, 0xFF));

    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 2, QStringLiteral("75")));
        EXPECT_EQ(grille->cellText(0, 2), QStringLiteral("75"));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("75"));
    EXPECT_NE(Stocke(2, "DATE_ENCODAGE"), QStringLiteral("<null>"));

    const QString autorisees = QStringLiteral("Les valeurs autorisées sont : 0 à 100, NC");
    for (const QString &refuse : {QStringLiteral("101"), QStringLiteral("7,5"), QStringLiteral("A")}) {
        SCOPED_TRACE(refuse.toStdString());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(0, 2, refuse));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, autorisees);
        EXPECT_EQ(grille->cellText(0, 2), QString());
        EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("75"));
    }

    // No right to change: the warning, nothing written, the cell as it was.
    grille->setCellText(0, 2, QStringLiteral("75"));
    main->Ecole()->LectureSeule = true;
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(0, 2, QStringLiteral("40")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.startsWith(QStringLiteral("Vous n'avez pas le droit")));
        EXPECT_EQ(grille->cellText(0, 2), QStringLiteral("75"));
    }
    main->Ecole()->LectureSeule = false;
    EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("75"));

    // The failed module turns red, and the detail names it.
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(1, 1, QStringLiteral("nc")));
        EXPECT_TRUE(grille->commitCellText(0, 2, QStringLiteral("40")));
    }
    EXPECT_EQ(Stocke(1, "POURCENTAGE", 1), QStringLiteral("NC"));
    EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("40"));
    EXPECT_EQ(grille->cellAttributes(0, 2).foreground, QColor(Qt::red));
    fiche->grdModuleSelectCell(2, 0);
    EXPECT_TRUE(fiche->lblDetailModule->text().endsWith(QStringLiteral(" - Module n°2")));
    EXPECT_EQ(fiche->memDetailModule->toPlainText(), QStringLiteral("Commentaire : "));
    EXPECT_EQ(fiche->shapeStatutModule->palette().color(QPalette::Window), QColor(Qt::red));

    // Shown again from what is stored.
    fiche->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletAnnuel);
    eleve->ReleaseBulletins();
    fiche->TabVue->setCurrentIndex(fiche->OngletModules);
    EXPECT_EQ(grille->cellText(0, 2), QStringLiteral("40"));
    EXPECT_EQ(grille->cellText(1, 1), QStringLiteral("NC"));

    fiche->activateWindow();
    QCoreApplication::processEvents();
    Capture(*main, QStringLiteral("modules_pourcentages"));
}

// With dates shown: the date columns, a date typed without its year taken in
// the school year, refused dates leaving the stored one.
TEST_F(ModulesFenetre, DatesAreReadAgainstTheSchoolYearAndRefusedOnesKeepTheStoredDate)
{
    Ouvre(8);
    fiche->mnuAfficherlesdates->trigger();
    EXPECT_TRUE(fiche->mnuAfficherlesdates->isChecked());
    EXPECT_TRUE(fiche->btnAfficheDate->isChecked());
    ASSERT_EQ(grille->columnCount(), 11);
    EXPECT_EQ(grille->headerText(3), QStringLiteral("Date"));
    EXPECT_EQ(grille->headerText(4), QStringLiteral("%"));
    EXPECT_EQ(grille->headingOfColumn(3), grille->headingOfColumn(4));

    // November typed in February: last November.
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 3, QStringLiteral("15/11")));
    }
    const QString annee2 = QString::number(school.year % 100).rightJustified(2, QLatin1Char('0'));
    EXPECT_EQ(grille->cellText(0, 3), QStringLiteral("15 nov ") + annee2);
    EXPECT_EQ(Stocke(2, "DATE_OBT"), QDate(school.year, 11, 15).toString(Qt::ISODate));
    EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("<null>"));

    const struct
    {
        QString texte;
        QString message;
    } refus[] = {
        {QStringLiteral("1/1/2000"),
         QStringLiteral("La date entrée se situe en dehors de l'année scolaire !")},
        {QStringLiteral("31/2"), QStringLiteral("Le format de date est incorrect !")},
        {QStringLiteral("demain"), QStringLiteral("Le format de date est incorrect !")},
    };
    for (const auto &r : refus) {
        SCOPED_TRACE(r.texte.toStdString());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(0, 3, r.texte));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.startsWith(r.message))
            << boites.Shown().at(0).text.toStdString();
        EXPECT_EQ(grille->cellText(0, 3), QString());
        EXPECT_EQ(Stocke(2, "DATE_OBT"), QDate(school.year, 11, 15).toString(Qt::ISODate));
    }

    // A result typed beside the stored date shows the date again.
    grille->setCellText(0, 3, QString());
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 4, QStringLiteral("60")));
    }
    EXPECT_EQ(grille->cellText(0, 3), QStringLiteral("15 nov ") + annee2);
    EXPECT_EQ(Stocke(2, "POURCENTAGE"), QStringLiteral("60"));
    EXPECT_EQ(Stocke(2, "DATE_OBT"), QDate(school.year, 11, 15).toString(Qt::ISODate));

    // An emptied date clears it.
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 3, QString()));
    }
    EXPECT_EQ(Stocke(2, "DATE_OBT"), QStringLiteral("<null>"));

    fiche->mnuAfficherlesdates->trigger();
    EXPECT_FALSE(fiche->btnAfficheDate->isChecked());
    EXPECT_EQ(grille->columnCount(), 6);
    EXPECT_EQ(grille->cellText(0, 2), QStringLiteral("60"));
}

// Colour codes: a lower-case code is stored upper-cased and shows as a colour
// block; the type's own list names the others.
TEST_F(ModulesFenetre, ColourCodesShowAsBlocks)
{
    Ouvre(18);
    EXPECT_EQ(grille->headerText(1), QStringLiteral("Résul."));
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(1, 1, QStringLiteral("j")));
    }
    EXPECT_EQ(grille->cellText(1, 1), QStringLiteral("J"));
    EXPECT_EQ(Stocke(1, "POURCENTAGE", 1), QStringLiteral("J"));
    const TCellAttributes a = grille->cellAttributes(1, 1);
    EXPECT_EQ(a.background, QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(a.foreground, QColor(0xFF, 0xFF, 0x00));
    grille->setCurrentCell(0, 2);
    fiche->activateWindow();
    QCoreApplication::processEvents();
    Capture(*main, QStringLiteral("modules_couleurs"));
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(1, 1, QStringLiteral("75")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Les valeurs autorisées sont : V, J, O, B, A, NC"));
    }
    EXPECT_EQ(Stocke(1, "POURCENTAGE", 1), QStringLiteral("J"));
}

// Deliberation: the year total and the tendency columns; a refused tendency
// keeps the stored one.
TEST_F(ModulesFenetre, DeliberationAddsTheTotalAndTheTendencies)
{
    GlobalParams.MODUL_TEND = 1;
    Ouvre(8, QStringLiteral("btnDeliberation"));
    ASSERT_TRUE(fiche->ModeDeliberation);
    ASSERT_EQ(grille->columnCount(), 9);
    const int total = grille->findColumn(QStringLiteral("TOTAL_AN"));
    const int t1 = grille->findColumn(QStringLiteral("TENDANCE1"));
    const int t2 = grille->findColumn(QStringLiteral("TENDANCE2"));
    EXPECT_EQ(total, 6);
    EXPECT_EQ(t1, 7);
    EXPECT_EQ(t2, 8);
    EXPECT_EQ(grille->headingCaption(grille->headingOfColumn(t1)), QStringLiteral("Tendance"));
    EXPECT_TRUE(grille->isColumnReadOnly(total));
    EXPECT_TRUE(grille->isColumnReadOnly(t2));
    EXPECT_FALSE(grille->isColumnReadOnly(t1));

    const auto tendance = [&]() -> QString {
        return FirstValue(
                   QStringLiteral("SELECT TENDANCE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                  "PERIODE_NUM = 1 AND MATIEREID IN (SELECT MATIERESCLASSEID FROM "
                                  "MATIERES_CLASSES WHERE CODEETUDE = '%2' AND CODEGRILLE = '%3' AND "
                                  "MATIEREID = %4 AND ANNEESCOLAIRE = %5)")
                       .arg(bulletinId)
                       .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE)
                       .arg(school.subjectIds.at(0))
                       .arg(school.year))
            .toString();
    };
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, t1, QStringLiteral("b")));
    }
    EXPECT_EQ(tendance(), QStringLiteral("B"));
    EXPECT_EQ(grille->cellText(0, t2), QStringLiteral("B"));
    EXPECT_EQ(grille->cellAttributes(0, t1).background, QColor(0x96, 0xD3, 0x5F));
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(0, t1, QStringLiteral("e")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Les valeurs possibles sont : A B C D R"));
    }
    EXPECT_EQ(tendance(), QStringLiteral("B"));
    EXPECT_EQ(grille->cellText(0, t1), QString());
    fiche->activateWindow();
    QCoreApplication::processEvents();
    Capture(*main, QStringLiteral("modules_deliberation"));
}

// The engagement memo is stored for the card's current period when left.
TEST_F(ModulesFenetre, TheEngagementIsStoredWhenItsMemoIsLeft)
{
    Ouvre(8);
    fiche->btnEngagement->click();
    EXPECT_TRUE(fiche->PanEngagement->isVisibleTo(fiche));
    EXPECT_FALSE(fiche->memEngagement->isReadOnly());
    fiche->memEngagement->setPlainText(QStringLiteral("S'investit dans le conseil des élèves"));
    {
        ScriptedMessageResponder boites;
        fiche->memEngagementKeyDown(13);
    }
    const int periode =
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1 "
                                  "AND ENGAGEMENT = 'S''investit dans le conseil des élèves'")
                       .arg(bulletinId))
            .toInt();
    EXPECT_EQ(periode, 1);

    // Without the right, the stored text comes back.
    main->Ecole()->LectureSeule = true;
    fiche->memEngagement->setPlainText(QStringLiteral("Autre"));
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        fiche->memEngagementExit();
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    main->Ecole()->LectureSeule = false;
    EXPECT_EQ(fiche->memEngagement->toPlainText(), QStringLiteral("S'investit dans le conseil des élèves"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE ENGAGEMENT = 'Autre'"))
            .toInt(),
        0);
}

// The evaluation-count schools: "X / Y" in the date column, stored as the
// two counts, a refused text keeping them, an emptied one meaning none.
TEST_F(ModulesFenetre, EvaluationCountsAreStoredAndRefusedOnesKeepTheStoredCounts)
{
    struct ReglageEcoles
    {
        ReglageEcoles()
        {
            QSettings().setValue(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"),
                                 QStringLiteral("1111;4321"));
        }
        ~ReglageEcoles() { QSettings().remove(QStringLiteral("Deploiement/EcolesTotalEvaluationModules")); }
    } reglage;
    GlobalParams.FASE = QStringLiteral("4321");
    Ouvre(18);
    fiche->mnuAfficherlesdates->trigger();
    ASSERT_EQ(grille->columnCount(), 11);
    EXPECT_EQ(grille->headerText(1), QStringLiteral("Tot. Eval."));
    EXPECT_EQ(fiche->btnAfficheDate->toolTip(), QStringLiteral("Affiche le total d'évaluation"));
    const auto comptes = [&]() -> QString {
        return Stocke(1, "EVALUATION_EFFECTUEE") + QLatin1Char('/') + Stocke(1, "EVALUATION_TOTALE");
    };
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 1, QStringLiteral(" 3/ 5")));
        EXPECT_TRUE(grille->commitCellText(0, 2, QStringLiteral("v")));
    }
    EXPECT_EQ(grille->cellText(0, 1), QStringLiteral("3 / 5"));
    EXPECT_EQ(comptes(), QStringLiteral("3/5"));
    fiche->grdModuleSelectCell(2, 0);
    EXPECT_TRUE(fiche->lblDetailModule->text().endsWith(
        QStringLiteral(" - Module n°1 -  Total d'évaluations : 3 / 5")));
    EXPECT_EQ(fiche->shapeStatutModule->palette().color(QPalette::Window), QColor(0x00, 0xB0, 0x50));

    for (const QString &refuse : {QStringLiteral("6/5"), QStringLiteral("3/0"), QStringLiteral("trois")}) {
        SCOPED_TRACE(refuse.toStdString());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        EXPECT_FALSE(grille->commitCellText(0, 1, refuse));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.startsWith(
            QStringLiteral("Veuillez entrez les évaluations effectuées sous la forme X / Y, où :")));
        EXPECT_EQ(comptes(), QStringLiteral("3/5"));
    }
    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(grille->commitCellText(0, 1, QString()));
    }
    EXPECT_EQ(comptes(), QStringLiteral("0/0"));
    EXPECT_EQ(Stocke(1, "POURCENTAGE"), QStringLiteral("V"));
}
