/*
 * Checks the report card grid on a real card: which columns and rows each view and card type
 * gives, which cells are open, and what typing, deleting or clicking does to the cell, the card
 * line and the database. The fixture builds one pupil's card, and Charge loads it into a
 * TStringGrid through TGrilleBulletin; a test then edits the grid and compares the three places.
 * Ligne reads the card in memory and Stocke the database, so a value that reached only one of them
 * is noticed. Changes to the card's model or its locks must be made before the load, because the
 * grid is laid out from them at that moment. The message boxes are answered by a
 * ScriptedMessageResponder, which also records what was shown.
 */
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/GlobalRecords.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/GrilleBulletin.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>

using namespace BulletinsBuilder;
using namespace ColonnesBulletin;

namespace {

constexpr int kAnneeGrille = 2024;

// Each number serves both as the subject's id and as the id of its class subject. That is why
// Ligne can search by class subject and Rangee by MATIEREID with the same constant.
enum : int {
    kGrilleMaths = 9301,
    kGrilleFrancais = 9302,
};

// One pupil's card of three periods of 20 points (behaviour on 10), two
// class subjects, shown in a grid of its own; today lies in the second period.
class GrilleBulletin : public ::testing::Test
{
protected:
    GrilleBulletin()
    {
        // Schemas first, then the data module, then the rows, each step resting on the one before.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 4, .year = kAnneeGrille});
        const EleveGrille premier = PremierEleveGeneral(kAnneeGrille);
        eleveId = premier.eleveId;
        const QString classe = premier.classe;
        const QString grille = premier.grille;
        InsereMatiere({kGrilleMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        InsereMatiere({kGrilleFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        InsereMatieresClasse(classe, grille, kAnneeGrille,
                             {{kGrilleMaths, kGrilleMaths, 1, 0, 0, 0, false},
                              {kGrilleFrancais, kGrilleFrancais, 2, 0, 0, 0, false}});
        InsereModele({320, QStringLiteral("Secondaire"), 0, TroisPeriodes(kAnneeGrille), {}, false, false, {}});
        // 10 February 2025, in the second half of school year 2024. The open period, the periodic
        // view and the cursor's first cell all follow from this date, so moving it changes the
        // expected values of most tests.
        Clock::SetFixed(TDateTime::EncodeDate(kAnneeGrille + 1, 2, 10));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeGrille, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The class gets its definition from model 320, and this is saved before the card is
        // created, since the card is made for a class that already has its periods and subjects.
        definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(320));
        EXPECT_TRUE(definitions->Save());
        carte = eleve->CreeBulletin();
        grid = std::make_unique<TStringGrid>();
        grid->resize(900, 300);
        // The grid object works on a bare pointer to the widget, so the widget is created first
        // and destroyed last.
        grilleBulletin = std::make_unique<TGrilleBulletin>(grid.get());
    }
    // grilleBulletin goes before the grid it points to. The school and the data module follow on
    // their own, in reverse order of declaration.
    ~GrilleBulletin() override
    {
        grilleBulletin.reset();
        grid.reset();
        Clock::Reset();
    }

    // Loads the card as the window would, with the lock on unless told otherwise. It uses whatever
    // the model holds at that moment, so tests change TYPE_TOTAL or the subject types first and
    // call this afterwards. The teacher's view is not set here; its test fills a context of its
    // own.
    void Charge(Vue vue, bool deliberation = false, bool verrou = true)
    {
        TContexteGrille c;
        c.Ecole = ecole.get();
        c.Eleve = eleve;
        c.Bulletin = carte;
        c.Vue = vue;
        c.Deliberation = deliberation;
        c.Verrouillage = verrou;
        c.CouleurPeriodeFermee = CouleurWindows(15724527);
        c.CouleurEchecFerme = QColor(128, 0, 0);
        c.CouleurTexteFerme = Qt::gray;
        grilleBulletin->Charge(c);
    }
    // Gives the live line of the card, not a copy: tests write to it to prepare a grade and read
    // it to see what an edit left in memory.
    TBulletinEleveMatiere *Ligne(int periode, int matiere = kGrilleMaths) const
    {
        return carte->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(matiere);
    }
    // The grid row of a class subject.
    int Rangee(int matiere) const
    {
        // The search starts below the sub-titles. Rows that belong to no subject, such as the
        // educators' one, may give no line, hence the null test. Without a match the result is -1.
        for (int r = TGrilleBulletin::kPremiereLigne; r < grid->rowCount(); ++r)
            if (auto *l = grilleBulletin->LigneCellule(r, 1); l && l->MATIEREID == matiere)
                return r;
        return -1;
    }
    // The column of that kind for a period number.
    int Colonne(const QString &kind, int periode) const
    {
        for (int c : grid->columnsOfKind(kind)) {
            // The grid keeps the period object of a column as an untyped pointer in the sub-title
            // row. Comparing its number tells apart columns of the same kind, of which the annual
            // view has one per period. -1 means that the period has no such column in this view.
            const QVariant objet = grid->cellData(TGrilleBulletin::kLigneTitres, c, Qt::UserRole);
            auto *p = static_cast<TBulletinElevePeriode *>(objet.value<void *>());
            if (p && p->PERIODE_NUM == periode)
                return c;
        }
        return -1;
    }
    // Reads the table itself, past the card in memory, to prove that a value was really saved. The
    // column name is put into the text of the query, so it must be a name written in the test.
    QVariant Stocke(const char *colonne, int periode, int matiere = kGrilleMaths) const
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %2 AND "
                                         "PERIODE_NUM = %3 AND MATIEREID = %4")
                              .arg(QLatin1String(colonne))
                              .arg(carte->Id)
                              .arg(periode)
                              .arg(matiere));
    }
    QString Kinds() const
    {
        // Column 0 holds the subject labels and is left out.
        QStringList kinds;
        for (int c = 1; c < grid->columnCount(); ++c)
            kinds << grid->columnKind(c);
        return kinds.join(QLatin1Char(' '));
    }

    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    int eleveId = 0;
    TBulletinEleve *carte = nullptr;
    std::unique_ptr<TStringGrid> grid;
    std::unique_ptr<TGrilleBulletin> grilleBulletin;
};

TEST_F(GrilleBulletin, TheColumnsFollowTheViewAndTheCalculationTypeOfARealCard)
{
    const struct
    {
        int typeTotal;
        Vue vue;
        bool deliberation;
        const char *kinds;
        bool educateurs;
        bool separateur;
    } cases[] = {
        {0, Vue::Annuel, false,
         "COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE "
         "COTATION_COMPORTEMENT TOTAL_AN TOTAL_MAX POURCENT",
         true, false},
        {0, Vue::Annuel, true,
         "COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE "
         "COTATION_COMPORTEMENT TOTAL_AN TOTAL_MAX POURCENT AJOURNE",
         true, false},
        // The periodic view of 10 February: the second period alone, with its remarks.
        {0, Vue::Periodique, false, "COTATION_MATIERE COTATION_COMPORTEMENT REMARQUES", true, false},
        {3, Vue::Annuel, false,
         "SEUIL COTATION_MATIERE COTATION_COMPORTEMENT ATTITUDE_TRAVAIL COTATION_MATIERE COTATION_COMPORTEMENT "
         "ATTITUDE_TRAVAIL COTATION_MATIERE COTATION_COMPORTEMENT ATTITUDE_TRAVAIL TOTAL_AN",
         true, true},
        {12, Vue::Periodique, false, "COTATION_MATIERE EVALUATION REMARQUES", true, false},
        {19, Vue::Annuel, false, "COTATION_MATIERE COTATION_COMPORTEMENT COTATION_MATIERE COTATION_COMPORTEMENT "
                                 "COTATION_MATIERE COTATION_COMPORTEMENT",
         false, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.typeTotal) + " " + std::to_string(int(t.vue)));
        // Changed on the card's model in memory, then read by the load on the next line.
        carte->GetModeleBulletin()->TYPE_TOTAL = t.typeTotal;
        Charge(t.vue, t.deliberation);
        EXPECT_EQ(Kinds().toStdString(), t.kinds);
        EXPECT_EQ(grid->cellText(TGrilleBulletin::kLigneTitres, 0), QStringLiteral("Matieres"));
        // A row that the card type does not have is reported as a negative number.
        EXPECT_EQ(grilleBulletin->LigneEducateur() >= 0, t.educateurs);
        EXPECT_EQ(grilleBulletin->LigneCompetencesComportementales() >= 0, t.separateur);
        // Two subjects, the separator and the educators' row under the sub-titles.
        EXPECT_EQ(grid->rowCount(), 1 + 2 + int(t.separateur) + int(t.educateurs));
        if (t.educateurs)
            EXPECT_EQ(grid->cellText(grilleBulletin->LigneEducateur(), 0), QStringLiteral("Note Globale des éducateurs"));
        // The "Ajrn." column is hidden after the load.
        EXPECT_FALSE(grilleBulletin->AjourneVisible());
    }
    // Period headings carry the periods' labels; the sub-titles their maxima.
    carte->GetModeleBulletin()->TYPE_TOTAL = 0;
    Charge(Vue::Annuel);
    // The loop ended on type 19, so the model was put back to type 0 before this load; the checks
    // on totals and headings below need it.
    const int cote2 = Colonne(QString(kCotationMatiere), 2);
    ASSERT_GE(cote2, 0);
    EXPECT_EQ(grid->headingCaption(grid->headingOfColumn(cote2)), QStringLiteral("Pâques"));
    EXPECT_EQ(grid->headerText(cote2), QStringLiteral("Cote"));
    EXPECT_EQ(grid->cellText(TGrilleBulletin::kLigneTitres, cote2), QStringLiteral("20"));
    EXPECT_EQ(grid->cellText(TGrilleBulletin::kLigneTitres, Colonne(QString(kCotationComportement), 2)),
              QStringLiteral("10"));
    EXPECT_EQ(grid->headingCaption(grid->headingOfColumn(grid->findColumn(QString(kTotalAn)))),
              QStringLiteral("TOTAUX"));
    EXPECT_EQ(grid->cellText(Rangee(kGrilleFrancais), 0), QStringLiteral("Français"));
    // Under the lock only the period of today is open, and only it has a period for the comments.
    EXPECT_TRUE(grid->isColumnReadOnly(Colonne(QString(kCotationMatiere), 1)));
    EXPECT_FALSE(grid->isColumnReadOnly(cote2));
    // A closed column gives no period, even though its sub-title cell still holds one.
    EXPECT_EQ(grilleBulletin->GetPeriodeColonne(Colonne(QString(kCotationMatiere), 1)), nullptr);
    EXPECT_EQ(grilleBulletin->GetPeriodeColonne(cote2), carte->GetPeriodes()->GetByNum(2));
    // The load puts the cursor on the first subject, in the first open grade column: period 2
    // under the lock, period 1 once the lock is off.
    EXPECT_EQ(grid->currentColumn(), cote2);
    EXPECT_EQ(grid->currentRow(), TGrilleBulletin::kPremiereLigne);
    // "&Inactif" opens them all.
    Charge(Vue::Annuel, false, false);
    EXPECT_FALSE(grid->isColumnReadOnly(Colonne(QString(kCotationMatiere), 1)));
    EXPECT_EQ(grid->currentColumn(), Colonne(QString(kCotationMatiere), 1));
}

TEST_F(GrilleBulletin, ARefusedGradeShowsItsMessageAndPutsTheStoredValueBack)
{
    // The line is filled, added to its period's list and then saved, so that the card and the
    // database both hold 12 before the grid is loaded. Other tests prepare their grades in the
    // same way.
    Ligne(2)->COTE = QStringLiteral("12");
    carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Add(Ligne(2));
    ASSERT_TRUE(carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Save());
    Charge(Vue::Annuel);
    const int rangee = Rangee(kGrilleMaths);
    // A number above the period's 20 points and a word get the same message. The behaviour grade
    // has its own, and as none was stored its cell goes back to empty, not to 12.
    const struct
    {
        QLatin1String kind;
        const char *tape;
        QString message;
        QString remis;
    } cases[] = {
        {kCotationMatiere, "25",
         QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et 20"),
         QStringLiteral("12")},
        {kCotationMatiere, "douze",
         QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et 20"),
         QStringLiteral("12")},
        {kCotationComportement, "11",
         QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\n"), QString()},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.tape);
        const int colonne = Colonne(QString(t.kind), 2);
        // One box with one answer for each refused entry; a second box would show in the count.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(grid->commitCellText(rangee, colonne, QString::fromUtf8(t.tape)));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().kind, MessageKind::Information);
        // Only the beginning is compared, because the behaviour text given above stops where the
        // list of possible values starts.
        EXPECT_TRUE(boites.Shown().first().text.startsWith(t.message)) << boites.Shown().first().text.toStdString();
        EXPECT_EQ(grid->cellText(rangee, colonne), t.remis);
    }
    // After three refusals both the line and the database must still hold the first grade.
    EXPECT_EQ(Ligne(2)->COTE, QStringLiteral("12"));
    EXPECT_EQ(Stocke("COTE", 2).toString(), QStringLiteral("12"));
}

TEST_F(GrilleBulletin, AnAcceptedGradeIsSavedAtOnceAndItsTotalsRefreshed)
{
    // A grade in the first period gives the totals something to start from: 12 out of 20. The
    // column is closed in the grid, so the grade is set on the line.
    Ligne(1)->COTE = QStringLiteral("12");
    carte->GetPeriodes()->GetByNum(1)->GetMatieres()->Add(Ligne(1));
    ASSERT_TRUE(carte->GetPeriodes()->GetByNum(1)->GetMatieres()->Save());
    Charge(Vue::Annuel);
    int resultats = 0;
    // Counts how often the grid reports that the results changed.
    grilleBulletin->OnResultatsModifies = [&resultats] { ++resultats; };
    const int rangee = Rangee(kGrilleMaths);
    const int total = grid->findColumn(QString(kTotalAn));
    const int maximum = grid->findColumn(QString(kTotalMax));
    EXPECT_EQ(grid->cellText(rangee, total), QStringLiteral("12"));
    EXPECT_EQ(grid->cellText(rangee, maximum), QStringLiteral("20"));

    const int colonne = Colonne(QString(kCotationMatiere), 2);
    ScriptedMessageResponder boites;
    EXPECT_TRUE(grid->commitCellText(rangee, colonne, QStringLiteral("15")));
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(grid->cellText(rangee, colonne), QStringLiteral("15"));
    EXPECT_EQ(Stocke("COTE", 2).toString(), QStringLiteral("15"));
    // 12 + 15 = 27, and the maximum goes from 20 to 40, not 60: the third period has no grade yet
    // and does not count.
    EXPECT_EQ(grid->cellText(rangee, total), QStringLiteral("27"));
    EXPECT_EQ(grid->cellText(rangee, maximum), QStringLiteral("40"));
    EXPECT_EQ(resultats, 1);

    // Behaviour and not-graded codes are stored as the setters keep them.
    const int comportement = Colonne(QString(kCotationComportement), 2);
    // The code is typed in small letters and kept in capitals, in the cell as in the database. A
    // behaviour grade does not enter the results, so the counter stays at 1.
    EXPECT_TRUE(grid->commitCellText(rangee, comportement, QStringLiteral("nc")));
    EXPECT_EQ(grid->cellText(rangee, comportement), QStringLiteral("NC"));
    EXPECT_EQ(Stocke("COTE_COMPORTEMENT", 2).toString(), QStringLiteral("NC"));
    EXPECT_EQ(resultats, 1);
    // A failed grade is drawn red and bold in an open column.
    EXPECT_TRUE(grid->commitCellText(rangee, colonne, QStringLiteral("5")));
    const TCellAttributes a = grid->cellAttributes(rangee, colonne);
    EXPECT_EQ(a.foreground, QColor(Qt::red));
    EXPECT_TRUE(a.font.bold());
    EXPECT_NE(grid->cellAttributes(rangee, Colonne(QString(kCotationMatiere), 1)).foreground, QColor(Qt::red));
}

TEST_F(GrilleBulletin, ARefusedEditRightPutsTheStoredValueBackAndStoresNothing)
{
    Charge(Vue::Annuel);
    // Set after the load, when the columns are already open. The refusal must therefore come from
    // the edit itself and not from a cell that was closed beforehand.
    ecole->LectureSeule = true;
    const int rangee = Rangee(kGrilleMaths);
    const struct
    {
        int rangee;
        QLatin1String kind;
    } cases[] = {{rangee, kCotationMatiere}, {grilleBulletin->LigneEducateur(), kCotationComportement}};
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.kind.data()));
        const int colonne = Colonne(QString(t.kind), 2);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(grid->commitCellText(t.rangee, colonne, QStringLiteral("8")));
        ASSERT_EQ(boites.Shown().size(), 1);
        // A missing right is a Warning, where an impossible grade is only an Information.
        EXPECT_EQ(boites.Shown().first().kind, MessageKind::Warning);
        EXPECT_EQ(grid->cellText(t.rangee, colonne), QString());
    }
    EXPECT_EQ(Ligne(2)->COTE, QString());
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(2)->GetCoteEducateur(), QString());
    // The text is tested for emptiness, so a null in the database and an empty value both pass.
    EXPECT_TRUE(Stocke("COTE", 2).toString().isEmpty());
}

TEST_F(GrilleBulletin, DeleteClearsTheGradeAndSavesButLeavesTheRemarks)
{
    Ligne(2)->COTE = QStringLiteral("14");
    Ligne(2)->COTE_COMPORTEMENT = QStringLiteral("8");
    Ligne(2)->SetRemarques(QStringLiteral("Bon travail"));
    carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Add(Ligne(2));
    ASSERT_TRUE(carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Save());
    // The periodic view shows the second period alone, so findColumn is enough to find its
    // columns.
    Charge(Vue::Periodique);
    grid->show();
    const int rangee = Rangee(kGrilleMaths);
    // The two grades are cleared in the cell and in the database. The remark is expected unchanged
    // in both, so a slip of the key cannot wipe out a written text.
    const struct
    {
        QLatin1String kind;
        const char *colonneBase;
        QString apres;
    } cases[] = {
        {kCotationComportement, "COTE_COMPORTEMENT", QString()},
        {kCotationMatiere, "COTE", QString()},
        {kRemarques, "REMARQUE1", QStringLiteral("Bon travail")},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.colonneBase);
        const int colonne = grid->findColumn(QString(t.kind));
        // The key acts on the current cell, which therefore has to be moved before each press.
        grid->setCurrentCell(rangee, colonne);
        // No answer is prepared, as deleting must not ask for a confirmation.
        ScriptedMessageResponder boites;
        QTest::keyClick(grid.get(), Qt::Key_Delete);
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_EQ(grid->cellText(rangee, colonne), t.apres);
        EXPECT_EQ(Stocke(t.colonneBase, 2).toString(), t.apres);
    }
    EXPECT_EQ(Ligne(2)->COTE, QString());
    EXPECT_EQ(Ligne(2)->COTE_COMPORTEMENT, QString());
}

TEST_F(GrilleBulletin, TheEducatorsRowStoresThePeriodsGradeAndRemark)
{
    Charge(Vue::Periodique);
    const int rangee = grilleBulletin->LigneEducateur();
    ASSERT_GE(rangee, 0);
    ScriptedMessageResponder boites;
    // Not for this card type: the grade column is hidden and takes nothing.
    EXPECT_FALSE(grid->cellFlags(rangee, grid->findColumn(QString(kCotationMatiere))) & Qt::ItemIsEditable);
    // The whole sequence must pass without a box, so the responder above holds no answer. The
    // grade and the remark are typed in the educators' row but belong to the period, not to a
    // subject line.
    EXPECT_TRUE(grid->commitCellText(rangee, grid->findColumn(QString(kCotationComportement)), QStringLiteral("7")));
    EXPECT_TRUE(grid->commitCellText(rangee, grid->findColumn(QString(kRemarques)), QStringLiteral("Calme")));
    EXPECT_TRUE(boites.Shown().isEmpty());
    TBulletinElevePeriode *periode = carte->GetPeriodes()->GetByNum(2);
    // GetCoteEducateur is what the rest of the code reads; the field below shows where a number is
    // really kept.
    EXPECT_EQ(periode->GetCoteEducateur(), QStringLiteral("7"));
    // A number goes to COTE_EDUCATEUR, any other text to COTE_EDUCATEUR2.
    EXPECT_EQ(periode->COTE_EDUCATEUR, QStringLiteral("7"));
    EXPECT_EQ(periode->REMARQUES_EDUCATEUR, QStringLiteral("Calme"));
    // Read back from the database.
    const int carteId = carte->Id;
    // The grid holds pointers to the periods of this card, so it is emptied before the pupil
    // releases his cards.
    grilleBulletin->Vide();
    eleve->ReleaseBulletins();
    // carte has to be replaced too, since the helpers of the fixture go on using it. The same id
    // proves that the saved card was read again and no new one was made.
    carte = eleve->GetBulletin();
    ASSERT_EQ(carte->Id, carteId);
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(2)->GetCoteEducateur(), QStringLiteral("7"));
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(2)->REMARQUES_EDUCATEUR, QStringLiteral("Calme"));
    // The grade went to the period of the column and did not spread to the first one.
    EXPECT_EQ(carte->GetPeriodes()->GetByNum(1)->GetCoteEducateur(), QString());
}

TEST_F(GrilleBulletin, ClickingTheAdjournmentCellCyclesItsFlagsAndSavesEachClick)
{
    // AJOURNE exists only in deliberation, and the load leaves it hidden, hence the call that
    // shows it.
    Charge(Vue::Annuel, true);
    grilleBulletin->AfficheAjourne(true);
    const int rangee = Rangee(kGrilleFrancais);
    const int colonne = grid->findColumn(QString(kAjourne));
    ASSERT_GE(colonne, 0);
    // The cell shows img16's picture 14 for an adjourned line, 22 for a
    // deferred one, 15 for neither; each is a drawn picture of its own.
    const auto ImageDe = [&](int index) {
        const QIcon vue = grid->cellImage(rangee, colonne);
        EXPECT_FALSE(vue.isNull());
        EXPECT_EQ(vue.cacheKey(), img16().at(index).cacheKey()) << "picture " << index;
        const QImage image = vue.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaques = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaques += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(opaques, 16) << "picture " << index << " draws next to nothing";
        return image;
    };
    // The look before any click, kept to compare with the last one.
    const QImage ni = ImageDe(15);
    const struct
    {
        bool ajourne, differe;
        int image;
    } clics[] = {{true, false, 14}, {false, true, 22}, {false, false, 15}};
    QList<QImage> vues;
    for (const auto &c : clics) {
        grilleBulletin->BasculeAjourne(rangee, colonne);
        // The flags are read on the line of the first period, although the column belongs to the
        // subject as a whole.
        EXPECT_EQ(Ligne(1, kGrilleFrancais)->AJOURNE, c.ajourne);
        EXPECT_EQ(Ligne(1, kGrilleFrancais)->DIFFERE, c.differe);
        // A null in the database reads as 0, so a flag never written counts as not set.
        EXPECT_EQ(Stocke("AJOURNE", 1, kGrilleFrancais).toInt() == 1, c.ajourne);
        EXPECT_EQ(Stocke("DIFFERE", 1, kGrilleFrancais).toInt() == 1, c.differe);
        vues << ImageDe(c.image);
    }
    // The pixels are compared as well, because two entries of the list could differ by key and
    // still look alike.
    EXPECT_NE(vues.at(0), vues.at(1));
    EXPECT_NE(vues.at(0), ni);
    EXPECT_NE(vues.at(1), ni);
    EXPECT_EQ(vues.at(2), ni);
    // Elsewhere a press changes nothing.
    grilleBulletin->BasculeAjourne(rangee, Colonne(QString(kCotationMatiere), 1));
    EXPECT_FALSE(Ligne(1, kGrilleFrancais)->AJOURNE);
}

} // namespace

namespace {

TEST_F(GrilleBulletin, AFailedSavePutsTheStoredValueBackInTheCellAndTheLine)
{
    // The card reads and saves 12, and the grid is loaded with it before the database is changed
    // behind its back.
    Ligne(2)->COTE = QStringLiteral("12");
    carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Add(Ligne(2));
    ASSERT_TRUE(carte->GetPeriodes()->GetByNum(2)->GetMatieres()->Save());
    Charge(Vue::Annuel);
    int resultats = 0;
    grilleBulletin->OnResultatsModifies = [&resultats] { ++resultats; };
    // Another workstation changed the grade since it was read.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '9' WHERE BULLETINID = %1 AND PERIODE_NUM = 2 "
                           "AND MATIEREID = %2")
                .arg(carte->Id)
                .arg(kGrilleMaths));
    const int rangee = Rangee(kGrilleMaths);
    const int colonne = Colonne(QString(kCotationMatiere), 2);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // The save fails because the row no longer holds what the card read. The cell and the line go
    // back to 12, the value they had before the edit, while the other workstation's 9 stays in the
    // database.
    EXPECT_FALSE(grid->commitCellText(rangee, colonne, QStringLiteral("15")));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().kind, MessageKind::Error);
    EXPECT_EQ(grid->cellText(rangee, colonne), QStringLiteral("12"));
    EXPECT_EQ(Ligne(2)->COTE, QStringLiteral("12"));
    EXPECT_EQ(Stocke("COTE", 2).toString(), QStringLiteral("9"));
    // Nothing was saved, so nobody is told that the results changed.
    EXPECT_EQ(resultats, 0);
}

} // namespace

namespace {

TEST_F(GrilleBulletin, TheTeacherViewClosesEveryColumnAndWorksInThePeriodOpenForTeachers)
{
    TModeleBulletinPeriodes *periodesModele = carte->GetModeleBulletin()->GetPeriodes();
    // The clock stands in the second period, so with none open for teachers the period last ended
    // is the first. The periodic view has no such fallback: it gets no grade column at all. The
    // previous card shows all its periods but gives none for the comments.
    const struct
    {
        const char *nom;
        int ouverte; // model period open for teachers, 0: none
        Vue vue;
        QList<int> periodesColonnes; // the periods that get grade columns
        int periodeCommentaires;     // GetPeriodeColonne of the first grade column, 0: none
    } cases[] = {
        {"annual, third period open", 3, Vue::Annuel, {1, 2, 3}, 3},
        {"annual, none open: the period last ended", 0, Vue::Annuel, {1, 2, 3}, 1},
        {"periodic: the open period alone", 3, Vue::Periodique, {3}, 3},
        {"periodic, none open: no period", 0, Vue::Periodique, {}, 0},
        {"previous card: no period", 3, Vue::Precedent, {1, 2, 3}, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        for (int n = 1; n <= 3; ++n)
            periodesModele->FindByNum(n)->Verrouille = n != t.ouverte;
        // The context is filled here because Charge does not set VueProfesseur.
        TContexteGrille c;
        c.Ecole = ecole.get();
        c.Eleve = eleve;
        c.Bulletin = carte;
        c.Vue = t.vue;
        c.VueProfesseur = true;
        c.CouleurPeriodeFermee = Qt::white;
        c.CouleurEchecFerme = Qt::red;
        c.CouleurTexteFerme = Qt::black;
        grilleBulletin->Charge(c);
        QList<int> periodes;
        for (int col : grid->columnsOfKind(QString(kCotationMatiere))) {
            // The pointer is used without a null test, as each grade column is expected to carry
            // its period.
            periodes << static_cast<TBulletinElevePeriode *>(
                            grid->cellData(TGrilleBulletin::kLigneTitres, col, Qt::UserRole).value<void *>())
                            ->PERIODE_NUM;
            // Even the period open for teachers is read-only in the grid.
            EXPECT_TRUE(grid->isColumnReadOnly(col));
        }
        EXPECT_EQ(periodes, t.periodesColonnes);
        const int premiere = grid->findColumn(QString(kCotationMatiere));
        // Without a grade column the question is asked for column 0, the labels, which has no
        // period: that is the 0 expected in the fourth case.
        TBulletinElevePeriode *p = grilleBulletin->GetPeriodeColonne(premiere >= 0 ? premiere : 0);
        EXPECT_EQ(p ? p->PERIODE_NUM : 0, t.periodeCommentaires);
    }
}

TEST_F(GrilleBulletin, CellsTakeTheLookOfTheirRowAndColumn)
{
    const QColor ferme = CouleurWindows(15724527);
    const QColor lavande(204, 204, 255);
    // An invalid QColor means that the cell sets no colour of its own, as open cells do. A hidden
    // cell is drawn with its text in the colour of its background. The educators' grade is hidden
    // for type 0 with model 320, and opens either with type 5 or with model 54, so the table
    // changes one of the two at a time.
    const struct
    {
        const char *nom;
        int typeTotal;
        int modele;
        int rangee; // -1: the educators' row, -2: the first subject
        QLatin1String kind; // empty: column 0
        QColor fond;
        QColor police;
        bool raised;
        bool lectureSeule;
    } cases[] = {
        {"subject label", 0, 320, -2, QLatin1String(""), QColor(153, 153, 255), Qt::white, false, true},
        {"sub-title label", 0, 320, 0, QLatin1String(""), lavande, Qt::black, true, true},
        {"sub-title maximum", 0, 320, 0, kCotationMatiere, ferme, QColor(0, 0, 128), false, true},
        {"educators' label", 0, 320, -1, QLatin1String(""), lavande, Qt::black, true, true},
        {"educators' grade hidden", 0, 320, -1, kCotationMatiere, ferme, ferme, false, true},
        {"educators' grade of type 5", 5, 320, -1, kCotationMatiere, QColor(), QColor(), false, false},
        {"educators' grade of model 54", 0, 54, -1, kCotationMatiere, QColor(), QColor(), false, false},
        {"educators' behaviour", 0, 320, -1, kCotationComportement, QColor(), QColor(), false, false},
        {"educators' maximum hidden", 5, 320, -1, kMaxMatiere, ferme, ferme, false, true},
        {"open grade", 0, 320, -2, kCotationMatiere, QColor(), QColor(), false, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        // Type and model number are both changed in memory before the load, since the look of the
        // educators' row depends on them.
        carte->GetModeleBulletin()->TYPE_TOTAL = t.typeTotal;
        carte->GetModeleBulletin()->Id = t.modele;
        Charge(Vue::Periodique);
        // The rows are looked up after the load, because their positions can change with the card
        // type.
        const int rangee = t.rangee == -1 ? grilleBulletin->LigneEducateur()
                           : t.rangee == -2 ? Rangee(kGrilleMaths)
                                            : t.rangee;
        const int colonne = t.kind.size() == 0 ? 0 : grid->findColumn(QString(t.kind));
        ASSERT_GE(colonne, 0);
        const TCellAttributes a = grid->cellAttributes(rangee, colonne);
        EXPECT_EQ(a.background, t.fond);
        EXPECT_EQ(a.foreground, t.police);
        EXPECT_EQ(a.raised, t.raised);
        EXPECT_EQ(a.readOnly, t.lectureSeule);
        // The attribute and the flag that the editor obeys must agree; one without the other would
        // show a closed cell that still takes typing, or the reverse.
        EXPECT_EQ(bool(grid->cellFlags(rangee, colonne) & Qt::ItemIsEditable), !t.lectureSeule);
    }
    // Gives the model its real number again, the one under which it was inserted.
    carte->GetModeleBulletin()->Id = 320;
}

} // namespace

namespace {

TEST_F(GrilleBulletin, ALockReloadKeepsTheCurrentCellAndTheCommentsFollowTheSelection)
{
    QList<int> periodes;
    // A selection without a period is noted as 0, so the list also records when the comments must
    // be emptied.
    grilleBulletin->OnPeriodeSelectionnee = [&periodes](TBulletinElevePeriode *p) {
        periodes << (p ? p->PERIODE_NUM : 0);
    };
    Charge(Vue::Annuel, true);
    // Placing the cursor at the load tells nobody.
    EXPECT_TRUE(periodes.isEmpty());
    const int premiere = Rangee(kGrilleMaths);
    const int rangee = Rangee(kGrilleFrancais);
    const int cote2 = Colonne(QString(kCotationMatiere), 2);
    const int comportement2 = Colonne(QString(kCotationComportement), 2);
    const int comportement3 = Colonne(QString(kCotationComportement), 3);
    // Each click starts from where the one before left the cursor, so the order of the rows
    // matters. The period told and the cursor are separate: a click on the sub-titles announces
    // period 2 yet moves nothing, and one on the totals announces none.
    const struct
    {
        const char *nom;
        int rangee, colonne;
        int periode;                 // told to the comments, 0: none
        int rangeeApres, colonneApres; // where the cursor stays
    } clics[] = {
        {"a closed period keeps the cursor where it was", rangee, comportement3, 0, premiere, cote2},
        {"an open one takes it", rangee, comportement2, 2, rangee, comportement2},
        {"the sub-titles never do", TGrilleBulletin::kLigneTitres, cote2, 2, rangee, comportement2},
        {"nor the totals", rangee, grid->findColumn(QString(kTotalAn)), 0, rangee, comportement2},
    };
    for (const auto &c : clics) {
        SCOPED_TRACE(c.nom);
        grid->setCurrentCell(c.rangee, c.colonne);
        EXPECT_EQ(periodes.last(), c.periode);
        EXPECT_EQ(grid->currentRow(), c.rangeeApres);
        EXPECT_EQ(grid->currentColumn(), c.colonneApres);
    }

    // The current context is taken over with only the lock changed, so everything else stays as it
    // was loaded.
    TContexteGrille contexte = grilleBulletin->Contexte();
    contexte.Verrouillage = false;
    grilleBulletin->Recharge(contexte, true);
    // A plain load would put the cursor back on the first subject; here it must stay on the
    // second, in the same behaviour column.
    EXPECT_EQ(grid->currentRow(), rangee);
    EXPECT_EQ(grid->currentColumn(), comportement2);
    EXPECT_TRUE(grilleBulletin->AjourneVisible());
    // The last click, on the totals, had told 0, so this 2 comes from the reload itself: the
    // comments are brought back in line with the cell that was kept.
    EXPECT_EQ(periodes.last(), 2);
    // Unlocked, the third period takes the cursor.
    grid->setCurrentCell(rangee, comportement3);
    EXPECT_EQ(periodes.last(), 3);
    EXPECT_EQ(grid->currentColumn(), comportement3);
}

TEST_F(GrilleBulletin, TheTeachersLockMakesTheRemarksReadOnly)
{
    Charge(Vue::Periodique);
    const int remarques = grid->findColumn(QString(kRemarques));
    const int rangee = Rangee(kGrilleMaths);
    EXPECT_TRUE(grid->cellFlags(rangee, remarques) & Qt::ItemIsEditable);
    // Takes effect without a new load, and can be undone in the same way.
    grilleBulletin->SetRemarquesEditables(false);
    EXPECT_FALSE(grid->cellFlags(rangee, remarques) & Qt::ItemIsEditable);
    grilleBulletin->SetRemarquesEditables(true);
    EXPECT_TRUE(grid->cellFlags(rangee, remarques) & Qt::ItemIsEditable);
    // A remark longer than the grid takes is cut (1,000 characters from 2020 on).
    ScriptedMessageResponder boites;
    // The entry is accepted without a box and cut from 1,200 to 1,000 characters, in the cell and
    // in the line alike.
    EXPECT_TRUE(grid->commitCellText(rangee, remarques, QString(1200, QLatin1Char('a'))));
    EXPECT_EQ(grid->cellText(rangee, remarques).size(), 1000);
    EXPECT_EQ(Ligne(2)->GetRemarques().size(), 1000);
}

} // namespace

namespace {

TEST_F(GrilleBulletin, TheTypingRulesOfTheCardTypesOnARealCard)
{
    // What may be typed depends on three things together: the card type, the type of the period
    // and the type of the class subject. With type 12 and a letter subject, a number typed in the
    // grade column leaves it empty without a box, and the grade is given in EF, where "tb" becomes
    // "TB" and a number is refused.
    const struct
    {
        const char *nom;
        int typeTotal;
        int typePeriode; // of the second period
        int typeMatiereClasse;
        QLatin1String kind;
        const char *tape;
        const char *cellule; // what the cell shows afterwards
        const char *stocke;  // the line's grade afterwards
        const char *message; // null: no box
    } cases[] = {
        {"yes/no period: refused", 0, 5, 0, kCotationMatiere, "x", "", "", "Les valeurs autorisées sont : O(ui) ou N(on)"},
        {"yes/no period: accepted", 0, 5, 0, kCotationMatiere, "o", "O", "O", nullptr},
        {"type 12 letter subject: the grade column erases", 12, 1, 1, kCotationMatiere, "12", "", "", nullptr},
        {"type 12 letter subject: graded in EF", 12, 1, 1, kEvaluation, "tb", "TB", "TB", nullptr},
        {"type 12 letter subject: EF refuses a number", 12, 1, 1, kEvaluation, "12", "", "",
         "Les valeurs autorisées sont : TB - B - S - F - I"},
        {"type 11: EF out of range", 11, 1, 0, kEvaluation, "25", "", "",
         "La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et 20"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        carte->GetModeleBulletin()->TYPE_TOTAL = t.typeTotal;
        // The grade columns are headed and checked by the type of the period, so it is set before
        // the load, like the card type.
        carte->GetModeleBulletin()->GetPeriodes()->FindByNum(2)->TYPE_PERIODE = static_cast<std::uint8_t>(t.typePeriode);
        TBulletinEleveMatiere *ligne = Ligne(2);
        ligne->MatiereClasse->TYPE_MATIERE = static_cast<std::uint8_t>(t.typeMatiereClasse);
        // Both grades are emptied, or the "O" accepted in one case would still be there where the
        // next expects nothing.
        ligne->COTE.clear();
        ligne->COTE_3.clear();
        Charge(Vue::Periodique);
        // A yes/no period decides the heading first, whatever the card type; after it, types from
        // 11 on show "EC" and the others "Cote".
        EXPECT_EQ(grid->headerText(grid->findColumn(QString(kCotationMatiere))),
                  t.typePeriode == 5 ? QStringLiteral("O / N") : t.typeTotal >= 11 ? QStringLiteral("EC") : QStringLiteral("Cote"));
        const int rangee = Rangee(kGrilleMaths);
        const int colonne = grid->findColumn(QString(t.kind));
        ASSERT_GE(colonne, 0);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The result of the commit is not looked at: what counts is the value left in the cell and
        // in the line, and whether a box appeared.
        grid->commitCellText(rangee, colonne, QString::fromUtf8(t.tape));
        EXPECT_EQ(grid->cellText(rangee, colonne), QString::fromUtf8(t.cellule));
        // EF is kept in COTE_3 and the grade column in COTE, so each case looks at the field its
        // column writes to.
        EXPECT_EQ(t.kind == kEvaluation ? ligne->COTE_3 : ligne->COTE, QString::fromUtf8(t.stocke));
        if (t.message) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().text, QString::fromUtf8(t.message));
        } else {
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
    }
}

} // namespace
