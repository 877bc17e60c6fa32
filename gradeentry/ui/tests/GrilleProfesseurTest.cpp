// The teachers' grade grid over the fixture school's report cards: model 320
// of three periods of 20 points (behaviour on 10), "Pâques" open for teachers,
// the first two periods graded.

#include "gradeentry/ui/GrilleProfesseur.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/CommentairesPredefinis.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ColonnesBulletin.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>

#include <memory>
#include <string>

using namespace espacefixture;
using namespace PlanColonnes;

namespace grilleprofesseurtest {

// The tests change this model's rows directly in SQL, so the id must stay the one the fixture
// school gives its classes. With another id the updates would match no row and the grid would not
// change.
constexpr int kModele = 320;

// Each test runs in the same order: change the rows it needs in SQL, call Ouvre to load the school
// year, call Construit to fill the grid, then compare the cells with what Stocke reads from the
// database. Rows changed after Ouvre are not in the loaded year object, which is why some tests
// call Ouvre a second time.
class GrilleProfesseur : public ::testing::Test
{
protected:
    GrilleProfesseur()
    {
        // The order matters: schemas are registered and the clock is fixed before the data module
        // exists, and the fixture school is written last because it needs that database. The date
        // is 10 February of the calendar year after kAnneeEspace.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        matiereId = fixture.school.subjectIds.at(0);
    }
    // From 2020 on a remark is stored in four pieces.
    static constexpr const char *kRemarquesStockees =
        "COALESCE(m.REMARQUE1, '') || COALESCE(m.REMARQUE2, '') || COALESCE(m.REMARQUE3, '') || "
        "COALESCE(m.REMARQUE4, '')";

    ~GrilleProfesseur() override
    {
        // The grid object points at the grid widget and was handed the year object, so it goes
        // first. The explicit resets also let all three end while the clock is still fixed; env,
        // the first member declared, is destroyed last.
        grilleProf.reset();
        grid.reset();
        ecole.reset();
        Clock::Reset();
    }

    // This check sits here because a fatal googletest assertion cannot be used in a constructor.
    // Three pupils are needed since the tests index elevesA up to at(2).
    void SetUp() override { ASSERT_GE(fixture.elevesA.size(), 3) << "the fixture lacks a full class"; }

    // The year object after the test's own rows.
    void Ouvre()
    {
        // Old objects are released from the dependent one down before the new year is loaded.
        // Pupil and line pointers taken from the previous year must not be used after this call;
        // the tests look the pupils up again by id.
        grilleProf.reset();
        grid.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
        grid = std::make_unique<TStringGrid>();
        grid->resize(1200, 400);
        grilleProf = std::make_unique<TGrilleProfesseur>(grid.get());
    }

    // The pupils go in the order of elevesA, so pupil i is expected on row kPremiereLigne + i. The
    // result is returned without a check, because several tests expect a refusal rather than
    // Construite.
    TGrilleProfesseur::Resultat Construit(Onglet onglet, int generation = 1)
    {
        TContexteGrilleProfesseur c;
        c.Ecole = ecole.get();
        c.Generation = generation;
        c.Matiere = ecole->GetMatieres()->FindById(matiereId);
        for (int id : std::as_const(fixture.elevesA))
            c.Eleves << ecole->GetEleveById(id);
        c.Onglet = onglet;
        c.LargeurPanneauInfo = 200;
        return grilleProf->Build(c);
    }

    QString Kinds() const
    {
        // Column 0 holds the names and is left out. Joining the kinds into one string checks
        // number, order and type of the columns in one comparison, and a failure prints the whole
        // layout.
        QStringList kinds;
        for (int c = 1; c < grid->columnCount(); ++c)
            kinds << grid->columnKind(c);
        return kinds.join(QLatin1Char(' '));
    }

    QVariant Stocke(const char *colonne, int eleveId, int periode = 2) const
    {
        // Reads the database and not the loaded objects, so a value that reached only memory is
        // noticed. A pupil without a card, a failing query or a missing line all give an invalid
        // QVariant, whose text is empty.
        const QList<int> ids = IdsEspace(
            QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?"),
            {eleveId, kAnneeEspace});
        if (ids.isEmpty())
            return {};
        QSqlQuery q(DataModule1->DBItm->Connection());
        // The column expression is pasted in because SQL can bind values but not names; it must
        // use the alias m, as kRemarquesStockees does. The join is needed because MATIEREID in the
        // card's lines holds a MATIERESCLASSEID, while matiereId is the subject's own id.
        q.prepare(
            QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE m JOIN MATIERES_CLASSES c ON "
                           "c.MATIERESCLASSEID = m.MATIEREID WHERE m.BULLETINID = ? AND m.PERIODE_NUM = ? "
                           "AND c.MATIEREID = ?")
                .arg(QLatin1String(colonne)));
        q.addBindValue(ids.first());
        q.addBindValue(periode);
        q.addBindValue(matiereId);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    // Declaration order is also the reverse of destruction order: the database outlives the year
    // object, and the widget outlives the object that fills it.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    int matiereId = 0;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TStringGrid> grid;
    std::unique_ptr<TGrilleProfesseur> grilleProf;
};

TEST_F(GrilleProfesseur, ThePeriodActiveTabShowsTheOpenPeriodOfEveryPupilAndTakesTyping)
{
    Ouvre();
    // The second pass builds again on the same widget and the same TGrilleProfesseur, so it checks
    // generation 2 and also that a rebuild leaves no rows or columns of the earlier fill behind.
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        ASSERT_EQ(Construit(Onglet::PeriodeActive, generation), TGrilleProfesseur::Resultat::Construite);
        EXPECT_EQ(Kinds().toStdString(), "COTATION_MATIERE COTATION_COMPORTEMENT REMARQUES");
        // One maximum row plus one row a pupil: unlike the annual overview, this tab has no
        // average row.
        EXPECT_EQ(grid->rowCount(), 1 + fixture.elevesA.size());
        EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, 0), QStringLiteral("Eleves"));
        const int cote = grid->findColumn(QString(kCotationMatiere));
        EXPECT_EQ(grid->headerText(cote), QStringLiteral("Cote"));
        EXPECT_EQ(grid->headingCaption(grid->headingOfColumn(cote)), QStringLiteral("Pâques"));
        EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, cote), QStringLiteral("20"));
        EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, cote + 1), QStringLiteral("10"));
        EXPECT_EQ(grid->columnWidth(0), 155);
        // The index counts from 0 while PERIODE_NUM counts from 1, so the second period is index 1
        // here and number 2 on the lines checked below.
        EXPECT_EQ(grilleProf->IndexPeriodeOuverte(), 1);
        // Every pupil row shows his name and his stored grade of the open period.
        for (int i = 0; i < fixture.elevesA.size(); ++i) {
            TEleve *eleve = ecole->GetEleveById(fixture.elevesA.at(i));
            const int rangee = TGrilleProfesseur::kPremiereLigne + i;
            EXPECT_EQ(grilleProf->EleveRangee(rangee), eleve);
            EXPECT_EQ(grid->cellText(rangee, 0), eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM);
            TBulletinEleveMatiere *ligne = grilleProf->LigneCellule(rangee, cote);
            ASSERT_NE(ligne, nullptr);
            EXPECT_EQ(ligne->Periode->PERIODE_NUM, 2);
            QString formatee;
            ligne->GetCoteFormatee(formatee);
            EXPECT_EQ(grid->cellText(rangee, cote), formatee);
        }
        // The cursor waits on the first pupil's grade; typing is on.
        EXPECT_EQ(grid->currentRow(), TGrilleProfesseur::kPremiereLigne);
        EXPECT_EQ(grid->currentColumn(), cote);
        EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(grid->isColumnReadOnly(cote));
        // Moving to another pupil's row makes him the current pupil.
        QList<TEleve *> entres;
        // The lambda holds a reference to a list that lives for one pass of the loop. The
        // connection is therefore kept and cut at the end of the pass; otherwise the next pass
        // would write into a dead list.
        const QMetaObject::Connection lien = QObject::connect(
            grilleProf.get(), &TGrilleProfesseur::ElevesEntre, [&entres](TEleve *e) { entres << e; });
        // Build has already put the cursor on the first pupil, so stepping one row down is a real
        // change of pupil and must give exactly one signal.
        grid->setCurrentCell(TGrilleProfesseur::kPremiereLigne + 1, cote);
        ASSERT_EQ(entres.size(), 1);
        EXPECT_EQ(entres.first(), ecole->GetEleveById(fixture.elevesA.at(1)));
        EXPECT_EQ(grilleProf->ElevCourant(), ecole->GetEleveById(fixture.elevesA.at(1)));
        // Selecting a pupil from code moves the cursor but does not announce him: the row changes
        // and the count of received signals stays at 1. A caller that selects a pupil in answer to
        // ElevesEntre would otherwise start a loop.
        grilleProf->SelectionneEleve(ecole->GetEleveById(fixture.elevesA.at(2)));
        EXPECT_EQ(grid->currentRow(), TGrilleProfesseur::kPremiereLigne + 2);
        EXPECT_EQ(entres.size(), 1);
        QObject::disconnect(lien);
    }
}

TEST_F(GrilleProfesseur, ATypedValueIsSavedAtOnceOrRefusedWithItsMessage)
{
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
    const int eleveId = fixture.elevesA.first();
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(eleveId));
    const int cote = grid->findColumn(QString(kCotationMatiere));
    const int comportement = grid->findColumn(QString(kCotationComportement));
    // Gives the cell a known value before the table runs. It comes before the signal spy is made,
    // so it is not part of the count checked at the end.
    ASSERT_TRUE(grid->commitCellText(rangee, cote, QStringLiteral("12")));
    const QString horsBornes =
        QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ");
    // The cases share one pupil and run in sequence, so their order matters. The refused 25 must
    // leave 13,5, the value saved by the case before it, and the refused 11 must leave the 7. A
    // case inserted in between changes what the next refusal should keep.
    const struct
    {
        const char *cas;
        int colonne;
        QString tape;
        bool acceptee;
        QString cellule;
        QString message;
    } cases[] = {
        {"point", cote, QStringLiteral("12.5"), true, QStringLiteral("12,5"), {}},
        {"virgule", cote, QStringLiteral("13,5"), true, QStringLiteral("13,5"), {}},
        {"au-dessus", cote, QStringLiteral("25"), false, QStringLiteral("13,5"),
         horsBornes + QStringLiteral("20")},
        {"texte", cote, QStringLiteral("douze"), false, QStringLiteral("13,5"),
         horsBornes + QStringLiteral("20")},
        {"comportement", comportement, QStringLiteral("7"), true, QStringLiteral("7"), {}},
        {"comportement refusé", comportement, QStringLiteral("11"), false, QStringLiteral("7"),
         QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\n")},
    };
    QSignalSpy modifiees(grilleProf.get(), &TGrilleProfesseur::CotesModifiees);
    for (const auto &t : cases) {
        SCOPED_TRACE(t.cas);
        // A new responder for each case starts with an empty list of boxes, so a message from one
        // case cannot be counted in the next.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(grid->commitCellText(rangee, t.colonne, t.tape), t.acceptee);
        EXPECT_EQ(grid->cellText(rangee, t.colonne), t.cellule);
        if (t.acceptee) {
            EXPECT_TRUE(boites.Shown().isEmpty());
        } else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().kind, MessageKind::Information);
            // Only the beginning is compared because the behaviour message goes on with the list
            // of possible values after the blank line. For the subject grade the expected text
            // already ends with the maximum, 20.
            EXPECT_TRUE(boites.Shown().first().text.startsWith(t.message))
                << boites.Shown().first().text.toStdString();
        }
        // The stored text must equal the displayed one in both outcomes: 12.5 is stored as 12,5
        // with a comma, and after a refusal both still hold the earlier value.
        const char *champ = t.colonne == cote ? "m.COTE" : "m.COTE_COMPORTEMENT";
        EXPECT_EQ(Stocke(champ, eleveId).toString(), t.cellule);
    }
    // Three of the six cases are accepted (12.5, 13,5 and the behaviour 7), and a refusal must not
    // emit the signal.
    EXPECT_EQ(modifiees.count(), 3);
    EXPECT_EQ(grilleProf->ElevCourant(), ecole->GetEleveById(eleveId));
}

TEST_F(GrilleProfesseur, RemarksKeepAThousandCharactersFrom2020)
{
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive, 2), TGrilleProfesseur::Resultat::Construite);
    const int eleveId = fixture.elevesA.at(1);
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(eleveId));
    const int remarques = grid->findColumn(QString(kRemarques));
    // The text has 1200 characters in two letters, so the cut can be located: the first 1000 are
    // 900 times a and 100 times b. Losing the front instead of the end would give 700 a and 300 b.
    const QString longue = QString(900, QLatin1Char('a')) + QString(300, QLatin1Char('b'));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // An overlong remark is shortened and accepted, not refused: the commit returns true
        // although a box is shown. This differs from the grades, where a message comes with a
        // false result.
        EXPECT_TRUE(grid->commitCellText(rangee, remarques, longue));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, MessageRemarqueCoupee(1000));
    }
    EXPECT_EQ(Stocke(kRemarquesStockees, eleveId).toString(), longue.left(1000));
    EXPECT_EQ(grid->cellText(rangee, remarques), longue.left(1000));
    // A remark of 150 characters is kept whole in generation 2 as well.
    const QString moyenne = QString(150, QLatin1Char('c'));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_TRUE(grid->commitCellText(rangee, remarques, moyenne));
    EXPECT_TRUE(boites.Shown().isEmpty());
    // The cell held 1000 characters just before. All four stored pieces are read joined together,
    // so this also fails if the shorter text replaced the first piece but left old characters in
    // the later ones.
    EXPECT_EQ(Stocke(kRemarquesStockees, eleveId).toString(), moyenne);
}

TEST_F(GrilleProfesseur, LeavingThePeriodActiveTabStoresTheCellBeingTyped)
{
    Ouvre();
    // The grid has to be shown, since a child widget counts as visible only when its parents are,
    // and the search for the open editor below relies on isVisible.
    grid->show();
    ASSERT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
    const int eleveId = fixture.elevesA.at(2);
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(eleveId));
    const int cote = grid->findColumn(QString(kCotationMatiere));
    grid->setCurrentCell(rangee, cote);
    // Opens a real editor in the cell, because commitCellText, used by the other tests, saves
    // directly and would not leave a value half typed.
    grid->edit(grid->model()->index(rangee, cote));
    QLineEdit *editeur = nullptr;
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editeur = e;
    ASSERT_NE(editeur, nullptr);
    editeur->setText(QStringLiteral("9.5"));
    // Text set in the open editor is not yet saved. This check proves that the save comes from the
    // call on the next line and not from the typing itself.
    EXPECT_NE(Stocke("m.COTE", eleveId).toString(), QStringLiteral("9,5"));
    grilleProf->grdBulletinCellEdited();
    EXPECT_EQ(Stocke("m.COTE", eleveId).toString(), QStringLiteral("9,5"));
    EXPECT_EQ(grid->cellText(rangee, cote), QStringLiteral("9,5"));
    // Nothing being typed, nothing is written.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '3' WHERE PERIODE_NUM = 2 AND BULLETINID = "
                       "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND "
                       "MATIEREID IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ?)"),
        {eleveId, kAnneeEspace, matiereId});
    // The row now holds 3 in the database while the grid still shows 9,5. If the call saved the
    // cell again without an open editor, the 3 would be overwritten by 9,5.
    grilleProf->grdBulletinCellEdited();
    EXPECT_EQ(Stocke("m.COTE", eleveId).toString(), QStringLiteral("3"));
}

TEST_F(GrilleProfesseur, TheAnnualOverviewIsReadOnlyWithTotalsAndAnAverageRow)
{
    Ouvre();
    ASSERT_EQ(Construit(Onglet::ApercuAnnuel), TGrilleProfesseur::Resultat::Construite);
    EXPECT_EQ(Kinds().toStdString(),
              "COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE COTATION_COMPORTEMENT "
              "COTATION_MATIERE COTATION_COMPORTEMENT TOTAL_AN TOTAL_MAX %");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The average row comes last: the maximum row, then the pupils, then this one, so its index is
    // 1 plus the number of pupils. LigneMoyenne gives -1 when a layout has no such row, as a later
    // test shows.
    const int moyenne = grilleProf->LigneMoyenne();
    ASSERT_EQ(moyenne, grid->rowCount() - 1);
    EXPECT_EQ(moyenne, 1 + fixture.elevesA.size());
    EXPECT_EQ(grid->cellText(moyenne, 0), QStringLiteral("Moyenne"));
    const int n = grid->columnCount();
    EXPECT_EQ(grid->headingCaption(grid->headingOfColumn(n - 1)), QStringLiteral("TOTAUX"));
    for (int c = 1; c < n; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(grid->isColumnReadOnly(c));
        QStringList cellules;
        // The expected average is worked out from the texts shown above it with MoyenneColonne, so
        // this checks which cells go into the average. The arithmetic itself is checked with fixed
        // grades in the colour test.
        for (int r = TGrilleProfesseur::kPremiereLigne; r < moyenne; ++r)
            cellules << grid->cellText(r, c);
        // The sums and the maxima stay blank in the average row, but the % column falls into the
        // other branch and does get an average.
        if (grid->columnKind(c) == kTotalAn || grid->columnKind(c) == kTotalMax)
            EXPECT_EQ(grid->cellText(moyenne, c), QString());
        else
            EXPECT_EQ(grid->cellText(moyenne, c), MoyenneColonne(cellules));
    }
    // The graded first period has an average; each column reads its own period.
    const int cote1 = grid->findColumn(QString(kCotationMatiere));
    EXPECT_FALSE(grid->cellText(moyenne, cote1).isEmpty());
    // The search starts three columns after the first grade. Grade and behaviour alternate, so the
    // grades stand in columns 1, 3 and 5; starting at 4 skips period 2 and finds period 3.
    const int cote3 = grid->findColumn(QString(kCotationMatiere), cote1 + 3);
    EXPECT_EQ(grilleProf->LigneCellule(1, cote3)->Periode->PERIODE_NUM, 3);
    // Neither the maximum row nor the average row takes the cursor.
    grid->setCurrentCell(2, cote1);
    // The cursor is first placed on row 2, a pupil, so that being sent back is visible: both
    // forbidden rows must leave it there.
    grid->setCurrentCell(moyenne, cote1);
    EXPECT_EQ(grid->currentRow(), 2);
    grid->setCurrentCell(TGrilleProfesseur::kLigneMaximum, cote1);
    EXPECT_EQ(grid->currentRow(), 2);
    // Nothing can be typed there.
    const QString avant = grid->cellText(2, cote1);
    // The commit is called from code, without the keyboard, so the refusal has to come from the
    // read-only column and not just from the disabled edit triggers.
    EXPECT_FALSE(grid->commitCellText(2, cote1, QStringLiteral("1")));
    EXPECT_EQ(grid->cellText(2, cote1), avant);
}

TEST_F(GrilleProfesseur, ACumulativeThresholdShowsTheTotalColumnAndTheRemainingAmount)
{
    // Three settings work together here: the model's total type, the subject's type and its
    // threshold of 50. They are written before Ouvre so that the loaded year already holds them.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 3 WHERE MODELEID = ?"), {kModele});
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 50, TYPE_MATIERE = 3 WHERE ANNEESCOLAIRE = ? AND "
                       "MATIEREID = ?"),
        {kAnneeEspace, matiereId});
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
    EXPECT_TRUE(grilleProf->SeuilCumulatif());
    EXPECT_EQ(Kinds().toStdString(),
              "SEUIL COTATION_MATIERE COTATION_COMPORTEMENT ATTITUDE_TRAVAIL REMARQUES");
    const int cote = grid->findColumn(QString(kCotationMatiere));
    EXPECT_EQ(grid->headerText(cote), QStringLiteral("C.S."));
    EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, 1), QStringLiteral("Tot."));
    // The grade column has no maximum of its own in this mode. The limit depends on what each
    // pupil has already gathered, so it cannot be one figure for the column.
    EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, cote), QString());
    const int rangee = TGrilleProfesseur::kPremiereLigne;
    TBulletinEleveMatiere *ligne = grilleProf->LigneCellule(rangee, cote);
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(grid->cellText(rangee, 1), TexteNombre(ligne->GetTotal()) + QStringLiteral("/50"));
    // Above what is left of the threshold: refused, naming what is left.
    double stockee = 0;
    // A grade that is empty or not a number counts as 0, so the computation below also works for a
    // pupil not yet graded in this period.
    const int entier = EvalNumbers::ReadNumber(ligne->COTE, &stockee) ? int(stockee) : 0;
    // The total already includes the grade in this cell, and typing replaces that grade, so it is
    // given back. With a total of 30 of which 12 come from this cell, 50 - 30 + 12 leaves 32: 32
    // would fit and 33 is refused.
    const int reste = 50 - int(ligne->GetTotal()) + entier;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_FALSE(grid->commitCellText(rangee, cote, QString::number(reste + 1)));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text,
              QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ") +
                  QString::number(reste));
    // Accepted: the total column follows.
    ASSERT_TRUE(grid->commitCellText(rangee, cote, QStringLiteral("1")));
    // The line is the same object as before the commit, so its total is computed anew and the
    // threshold column must show it without a rebuild.
    EXPECT_EQ(grid->cellText(rangee, 1), TexteNombre(ligne->GetTotal()) + QStringLiteral("/50"));
    // The overview of type 3 has neither totals nor average row.
    ASSERT_EQ(Construit(Onglet::ApercuAnnuel), TGrilleProfesseur::Resultat::Construite);
    EXPECT_EQ(grid->findColumn(QString(kTotalAn)), -1);
    EXPECT_EQ(grilleProf->LigneMoyenne(), -1);
    EXPECT_NE(grid->cellText(grid->rowCount() - 1, 0), QStringLiteral("Moyenne"));
    // Without threshold there is no grade column at all.
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 0 WHERE ANNEESCOLAIRE = ? AND MATIEREID = ?"),
        {kAnneeEspace, matiereId});
    // The year is loaded again because the threshold was changed in SQL. The line pointer taken
    // earlier belongs to the former year and is not used past this point.
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
    EXPECT_FALSE(grilleProf->SeuilCumulatif());
    EXPECT_EQ(Kinds().toStdString(), "COTATION_COMPORTEMENT ATTITUDE_TRAVAIL REMARQUES");
}

TEST_F(GrilleProfesseur, ALockSetOnAnotherConnectionRefusesTheNextGrade)
{
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
    const int eleveId = fixture.elevesA.first();
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(eleveId));
    const int cote = grid->findColumn(QString(kCotationMatiere));
    ASSERT_TRUE(grid->commitCellText(rangee, cote, QStringLiteral("11")));

    // Another workstation closes the period.
    std::unique_ptr<TDatabase> autre = env->Db().Connect(QStringLiteral("autreposte"));
    // The change is made through a second connection, so the loaded year and the grid on screen
    // still take the period for open. The next commit can be refused only if the lock is read from
    // the database at that moment.
    QSqlQuery q(autre->Connection());
    q.prepare(QStringLiteral(
        "UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = ? AND PERIODENUM = 2"));
    q.addBindValue(kModele);
    ASSERT_TRUE(q.exec());

    // The grid does not rebuild itself in the middle of a commit; it emits a request, and whoever
    // owns it must call Build. The test plays that part further down.
    QSignalSpy reconstruction(grilleProf.get(), &TGrilleProfesseur::ReconstructionDemandee);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(grid->commitCellText(rangee, cote, QStringLiteral("15")));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Aucune période d'encodage n'est dévérrouillée !"));
    }
    EXPECT_EQ(Stocke("m.COTE", eleveId).toString(), QStringLiteral("11"));
    EXPECT_EQ(grid->cellText(rangee, cote), QStringLiteral("11"));
    EXPECT_EQ(reconstruction.count(), 1);
    // The rebuild sees the lock: no grid to type in.
    EXPECT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::AucunePeriode);
    // The year object was not loaded again, so Build itself found the lock. With no open period
    // the widget is hidden and the period index becomes -1, which callers must test before using
    // it.
    EXPECT_TRUE(grid->isHidden());
    EXPECT_EQ(grilleProf->IndexPeriodeOuverte(), -1);
}

TEST_F(GrilleProfesseur, AMissingCardIsCreatedOnceAndAMissingSubjectStopsTheFill)
{
    const int sansCarte = fixture.elevesA.at(1);
    // The two detail tables are emptied before the card itself, because their rows are found
    // through BULLETIN_ELEVE. With the card deleted first, the subquery would return nothing and
    // the rows would stay.
    for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE"})
        ExecEspace(
            QStringLiteral("DELETE FROM %1 WHERE BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE "
                           "ELEVEID = ? AND ANNEESCOLAIRE = ?)")
                .arg(QLatin1String(table)),
            {sansCarte, kAnneeEspace});
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?"),
               {sansCarte, kAnneeEspace});
    Ouvre();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::Construite);
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    const QString compte =
        QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?");
    EXPECT_EQ(IdsEspace(compte, {sansCarte, kAnneeEspace}).size(), 1);
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(sansCarte));
    EXPECT_NE(grilleProf->LigneCellule(rangee, grid->findColumn(QString(kCotationMatiere))), nullptr);
    // The second build uses the same year object as the first, so it checks that the card just
    // created is recognised and not added a second time.
    Construit(Onglet::PeriodeActive);
    EXPECT_EQ(IdsEspace(compte, {sansCarte, kAnneeEspace}).size(), 1);

    // A card without the subject's line: the warning, and the fill stops there.
    const int sansMatiere = fixture.elevesA.at(2);
    // Here the card remains and just its line for this subject goes. Unlike a missing card, a
    // missing line is not created: Build reports it.
    ExecEspace(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND MATIEREID IN (SELECT "
                       "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ?)"),
        {sansMatiere, kAnneeEspace, matiereId});
    Ouvre();
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_EQ(Construit(Onglet::PeriodeActive), TGrilleProfesseur::Resultat::MatiereManquante);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, MessageMatiereManquante());
    const int rangeeSans = grilleProf->RangeeEleve(ecole->GetEleveById(sansMatiere));
    // The pupil still has a row, but there is no line behind his cells. LigneCellule can therefore
    // return null, and code that uses its result has to check for it.
    EXPECT_EQ(grilleProf->LigneCellule(rangeeSans, grid->findColumn(QString(kCotationMatiere))), nullptr);
}

TEST_F(GrilleProfesseur, FailedGradesAndTheAverageRowAreColoured)
{
    const int faible = fixture.elevesA.first();
    // All cards of the year get the same grade, 4 in the first period and 16 in the second, so
    // each column's average is known without depending on the fixture's own grades or on the
    // number of pupils.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '4' WHERE BULLETINID IN (SELECT BULLETINID "
                       "FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = ?) AND MATIEREID IN (SELECT "
                       "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ?) AND PERIODE_NUM = 1"),
        {kAnneeEspace, matiereId});
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '16' WHERE BULLETINID IN (SELECT BULLETINID "
                       "FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = ?) AND MATIEREID IN (SELECT "
                       "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ?) AND PERIODE_NUM = 2"),
        {kAnneeEspace, matiereId});
    Ouvre();
    ASSERT_EQ(Construit(Onglet::ApercuAnnuel), TGrilleProfesseur::Resultat::Construite);
    const int rangee = grilleProf->RangeeEleve(ecole->GetEleveById(faible));
    const int cote1 = grid->findColumn(QString(kCotationMatiere));
    // Starting one column further skips the first period's grade, so this finds the grade of the
    // second period.
    const int cote2 = grid->findColumn(QString(kCotationMatiere), cote1 + 1);
    const TCellAttributes echec = grid->cellAttributes(rangee, cote1);
    // A failed grade in a read-only column: maroon bold; a passed one keeps the grid's look.
    EXPECT_EQ(echec.foreground, QColor(128, 0, 0));
    EXPECT_TRUE(echec.font.bold());
    EXPECT_FALSE(grid->cellAttributes(rangee, cote2).font.bold());
    const TCellAttributes eleve = grid->cellAttributes(rangee, 0);
    EXPECT_EQ(eleve.background, ColonnesBulletin::CouleurWindows(kCouleurEleves));
    EXPECT_EQ(eleve.foreground, QColor(Qt::white));
    EXPECT_EQ(grid->cellAttributes(TGrilleProfesseur::kLigneMaximum, 0).background,
              ColonnesBulletin::CouleurWindows(kCouleurTitre));
    // The average row: 4 of 20 is below half, 16 is not; Total and Max cells white.
    const int moyenne = grilleProf->LigneMoyenne();
    EXPECT_EQ(grid->cellText(moyenne, cote1), QStringLiteral("4"));
    const TCellAttributes bas = grid->cellAttributes(moyenne, cote1);
    // Half of the period's 20 points is 10. The average of 4 falls below it and is red and bold,
    // while the 16 in the next period stays black.
    EXPECT_EQ(bas.foreground, QColor(Qt::red));
    EXPECT_TRUE(bas.font.bold());
    EXPECT_EQ(bas.background, ColonnesBulletin::CouleurWindows(kCouleurMoyenne));
    EXPECT_EQ(grid->cellAttributes(moyenne, cote2).foreground, QColor(Qt::black));
    EXPECT_EQ(grid->cellAttributes(moyenne, grid->findColumn(QString(kTotalAn))).background,
              QColor(Qt::white));
    EXPECT_EQ(grid->cellAttributes(moyenne, 0).alignment, Qt::AlignCenter);
}

TEST_F(GrilleProfesseur, AZeroPeriodMaximumAndAGridWithoutModelFollowTheGeneration)
{
    // The maximum is changed in the class's own period rows, not in the model's, and for all
    // classes since no class is named. Generation 2 must then show the 0 as it is.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_CLASSE_PERIODE SET COTE_TOTAL = 0 WHERE PERIODENUM = 2"));
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive, 2), TGrilleProfesseur::Resultat::Construite);
    const int cote = grid->findColumn(QString(kCotationMatiere));
    EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, cote), QStringLiteral("0"));
    ASSERT_EQ(Construit(Onglet::PeriodeActive, 1), TGrilleProfesseur::Resultat::Construite);
    const float maximum = grilleProf->LigneCellule(TGrilleProfesseur::kPremiereLigne, cote)->GetCoteMax();
    // In generation 1 the expected text follows the maximum given by the line: a 0 leaves the cell
    // empty, where generation 2 writes 0, and another value is printed as a number.
    EXPECT_EQ(grid->cellText(TGrilleProfesseur::kLigneMaximum, cote),
              maximum == 0 ? QString() : TexteNombre(maximum));

    // The class's grid loses its report-card definition.
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_CLASSE WHERE CODEETUDE = ? AND ANNEESCOLAIRE = ?"),
               {fixture.classeA, kAnneeEspace});
    Ouvre();
    TEleve *premier = ecole->GetEleveById(fixture.elevesA.first());
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(Construit(Onglet::PeriodeActive, 1), TGrilleProfesseur::Resultat::SansModele);
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(grid->columnWidth(0), 330);
    // Without a definition the grid itself carries the explanation, in a single wide column.
    // Generation 1 stops at that; generation 2 must also show an error box.
    EXPECT_EQ(grid->cellText(0, 0), MessageSansModele(premier->GRILLE_CODE));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_EQ(Construit(Onglet::PeriodeActive, 2), TGrilleProfesseur::Resultat::SansModele);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().kind, MessageKind::Error);
}

TEST_F(GrilleProfesseur, Generation2ShowsTheChosenCommentsColumnWithItsPicker)
{
    struct Remet
    {
        // The setting is global and would leak into the tests run after this one. The old value is
        // read when the object is made, before the change, and put back by the destructor, which
        // also runs when a failed ASSERT leaves the test early.
        const bool avant = GlobalParams.COMMENTBUL;
        ~Remet() { GlobalParams.COMMENTBUL = avant; }
    } remet;
    GlobalParams.COMMENTBUL = true;
    Ouvre();
    ASSERT_EQ(Construit(Onglet::PeriodeActive, 2), TGrilleProfesseur::Resultat::Construite);
    const int commentaires = grid->findColumn(QString(kCommentaire));
    ASSERT_EQ(commentaires, grid->columnCount() - 1);
    EXPECT_EQ(grid->headerText(commentaires), QStringLiteral("Commentaires"));
    EXPECT_EQ(grid->columnWidth(commentaires), 110);
    EXPECT_TRUE(grid->isColumnReadOnly(commentaires));
    const int rangee = TGrilleProfesseur::kPremiereLigne;
    EXPECT_EQ(grid->cellText(rangee, commentaires),
              CommentairesPredefinis::TexteNombreCommentaires(
                  grilleProf->LigneCellule(rangee, commentaires)->GetCommentaires()->Count()));
    QList<int> demandes;
    QObject::connect(grilleProf.get(), &TGrilleProfesseur::CommentairesDemandes,
                     [&demandes](int r, int c) { demandes << r << c; });
    grid->setCurrentCell(rangee + 1, commentaires);
    // Row and column are added one after the other, so one signal gives exactly two numbers. A
    // second signal for the same move would make four and fail the comparison.
    EXPECT_EQ(demandes, (QList<int>{rangee + 1, commentaires}));
    // Generation 1 has no such column.
    ASSERT_EQ(Construit(Onglet::PeriodeActive, 1), TGrilleProfesseur::Resultat::Construite);
    EXPECT_EQ(grid->findColumn(QString(kCommentaire)), -1);
}

} // namespace grilleprofesseurtest
