// The "Evaluations" tab of the report-card window on a qualifying pupil:
// the integrated-test grid filled from the grid's definitions over two
// school years, each cell stored at once, refusals keeping what is stored.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <string>

namespace grilleevaluationstest {

using namespace ouverturebulletin;

// A model outside the competence-moment and unit families, with the
// newer tests' editing.
constexpr int kModeleEpreuves = 306;
const QString kClasseQualifiante = QStringLiteral("5G");
const QString kClassePrec = QStringLiteral("4G");
const QString kGrillePrec = QStringLiteral("4G");

// Every statement of that kind on EI_ELEVE fails.
void PanneEiEleve(const char *quand)
{
    TDatabase *db = DataModule1->DBItm;
    const QString q = QString::fromLatin1(quand);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(
            QStringLiteral("CREATE OR REPLACE FUNCTION panne_grille() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_grille BEFORE %1 ON EI_ELEVE FOR EACH ROW EXECUTE "
                                   "FUNCTION panne_grille()")
                        .arg(q));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_grille BEFORE %1 ON EI_ELEVE BEGIN SELECT "
                                   "RAISE(ABORT, 'panne simulée'); END")
                        .arg(q));
    }
}

void RetirePanneEiEleve()
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_grille ON EI_ELEVE"));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_grille"));
}

// A qualifying 5th year (technical of qualification) whose two first
// subjects count for the integrated tests; the grid defines tests 1 to 3
// for the year, test 2 continuing last year's test 2 of 4G, for which the
// pupil holds a result.
class GrilleEpreuvesBase : public FenetreBulletinBase
{
protected:
    explicit GrilleEpreuvesBase(int annee) : FenetreBulletinBase(annee)
    {
        TDatabase *db = DataModule1->DBItm;
        db->Execute(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
        for (const char *table : {"BULLETIN_MODELE", "BULLETIN_MODELE_PERIODE", "BULLETIN_CLASSE"})
            db->Execute(QStringLiteral("UPDATE %1 SET MODELEID = %2 WHERE MODELEID = 320")
                            .arg(QLatin1String(table))
                            .arg(kModeleEpreuves));
        // Both grids of 5G follow 4G, whose integrated-test subjects of
        // last year come first: the second and third subjects.
        int id = 900000;
        for (const char *g : {"5G SC", "5G LM"})
            db->Execute(
                QStringLiteral("INSERT INTO GRILLE_PRECEDENTE (GRILLE_PRECEDENTE_ID, ANNEE, CODE_CLASSE, "
                               "CODE_GRILLE, CODE_CLASSE_PREC, CODE_GRILLE_PREC) VALUES (%1, %2, '5G', "
                               "'%3', '4G', '4G')")
                    .arg(++id)
                    .arg(school.year)
                    .arg(QLatin1String(g)));
        const int precedentesMatieres[][2] = {{1, 1}, {2, 1}, {3, 0}};
        for (const auto &m : precedentesMatieres)
            db->Execute(
                QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, CODEETUDE, "
                    "CODEGRILLE, ANNEESCOLAIRE, TYPE_EI, POS) VALUES (%1, %2, '4G', '4G', %3, %4, %5)")
                    .arg(++id)
                    .arg(school.subjectIds.at(m[0]))
                    .arg(school.year - 1)
                    .arg(m[1] ? QStringLiteral("1") : QStringLiteral("NULL"))
                    .arg(m[0]));
    }

    void Ouvre()
    {
        OuvreSession();
        eleveId = PremierEleve(kClasseQualifiante);
        ASSERT_GT(eleveId, 0);
        eleve = main->Ecole()->GetEleveById(eleveId);
        grille = eleve->GetGrille();
        ASSERT_NE(grille, nullptr);
        EcritDefinitions();
    }

    void EcritDefinitions()
    {
        const QString gc = grille->GrilleCode;
        const int annee = school.year;
        const QString sql =
            QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_EI = 1 WHERE CODEETUDE = '5G' AND "
                           "CODEGRILLE = '%1' AND ANNEESCOLAIRE = %2 AND MATIEREID IN (%3, %4)")
                .arg(gc)
                .arg(annee)
                .arg(school.subjectIds.at(0))
                .arg(school.subjectIds.at(1));
        DataModule1->DBItm->Execute(sql);
        grille->Cache.Release(TCacheGrille::MatieresClasse);
        matiereA = main->Ecole()->GetMatieres()->FindById(school.subjectIds.at(0));
        matiereB = main->Ecole()->GetMatieres()->FindById(school.subjectIds.at(1));
        matiereC = main->Ecole()->GetMatieres()->FindById(school.subjectIds.at(2));
        ASSERT_TRUE(matiereA && matiereB && matiereC);

        // Last year: test 2 of 4G, with the pupil's result.
        precedentes = std::make_unique<TEpreuvesIntegreesClasse>(kClassePrec, kGrillePrec, annee - 1);
        auto *p = new TEpreuveIntegreeClasse;
        p->NumEpreuve = 2;
        p->TypeEvaluation = kEpreuveFormative;
        p->AddMatiere(matiereA);
        precedentes->Add(p);
        ASSERT_TRUE(precedentes->Save());
        {
            TEpreuvesIntegrees anciens(eleve, precedentes.get());
            auto *r = new TEpreuveIntegree;
            r->Definition = p;
            r->CotePrestation = QStringLiteral("X");
            r->CoteProduction = QStringLiteral("B");
            r->CoteOrale = QStringLiteral("X");
            r->Resultat = 1;
            r->Commentaire = QStringLiteral("Bonne défense");
            anciens.Add(r);
            ASSERT_TRUE(anciens.Save());
        }

        TEpreuvesIntegreesClasse *d = grille->GetEpreuvesIntegreesClasse();
        ASSERT_NE(d, nullptr);
        auto *d1 = new TEpreuveIntegreeClasse;
        d1->NumEpreuve = 1;
        d1->TypeEvaluation = kEpreuveFormative;
        d1->DateEpreuve = TDateTime::FromDate(QDate(annee, 11, 14));
        d1->AddMatiere(matiereA);
        d->Add(d1);
        auto *d2 = new TEpreuveIntegreeClasse;
        d2->NumEpreuve = 2;
        d2->TypeEvaluation = kEpreuveCertificative;
        d2->DateEpreuve = TDateTime::FromDate(QDate(annee + 1, 3, 5));
        d2->CodeClassePrec = kClassePrec;
        d2->CodeGrillePrec = kGrillePrec;
        d2->AddMatiere(matiereA);
        d2->AddMatiere(matiereB);
        d->Add(d2);
        auto *d3 = new TEpreuveIntegreeClasse;
        d3->NumEpreuve = 3;
        d->Add(d3);
        ASSERT_TRUE(d->Save());
        def1 = d1->Id;
        def2 = d2->Id;
    }

    // The stored column of the pupil's result for a definition; "<none>"
    // without a row, "<null>" for NULL.
    QString Stocke(int definition, const char *colonne) const
    {
        if (FirstValue(
                QStringLiteral("SELECT COUNT(*) FROM EI_ELEVE WHERE ELEVE_ID = %1 AND EI_CLASSE_ID = %2")
                    .arg(eleveId)
                    .arg(definition))
                .toInt() == 0)
            return QStringLiteral("<none>");
        const QVariant v =
            FirstValue(QStringLiteral("SELECT %1 FROM EI_ELEVE WHERE ELEVE_ID = %2 AND EI_CLASSE_ID = %3")
                           .arg(QLatin1String(colonne))
                           .arg(eleveId)
                           .arg(definition));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    // The window's rows under the subjects, by label.
    static int Ligne(TFrmBulletinEleve *f, const QString &libelle)
    {
        return FenetreBulletinBase::Ligne(f, libelle, f->PremiereLigneEvaluation());
    }

    std::unique_ptr<TEpreuvesIntegreesClasse> precedentes;
    TEleve *eleve = nullptr;
    TGrille *grille = nullptr;
    TMatiere *matiereA = nullptr;
    TMatiere *matiereB = nullptr;
    TMatiere *matiereC = nullptr;
    int def1 = 0;
    int def2 = 0;
};

class GrilleEpreuvesNouvelles : public GrilleEpreuvesBase
{
protected:
    GrilleEpreuvesNouvelles() : GrilleEpreuvesBase(AnneeScolaireDuJour()) {}
};

class GrilleEpreuvesAnciennes : public GrilleEpreuvesBase
{
protected:
    GrilleEpreuvesAnciennes() : GrilleEpreuvesBase(2016) {}
};

} // namespace grilleevaluationstest

using namespace grilleevaluationstest;

// The newer grid: its rows and columns, the definitions' dates and types,
// the ticks of the subjects each test covers, last year's marks carried
// over and the comment panel of the test under the cursor.
TEST_F(GrilleEpreuvesNouvelles, ShowsTheTestsOfTheGridWithLastYearsMarks)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(f->PanPIA->isVisible());
    EXPECT_FALSE(f->PanPrimaire->isVisible());
    EXPECT_TRUE(f->PanCommentaireEvaluation->isVisible());
    EXPECT_EQ(f->PanSupplement->height(), 111);

    ASSERT_EQ(g->columnCount(), 9);
    EXPECT_EQ(g->headerText(1), QStringLiteral("1"));
    EXPECT_EQ(g->headerText(8), QStringLiteral("8"));
    EXPECT_EQ(Colonne0(f), (QStringList{QStringLiteral("Date"), QStringLiteral("Type d'évaluation"),
                                        matiereB->LIBELLE_OFFICIEL, matiereC->LIBELLE_OFFICIEL,
                                        matiereA->LIBELLE_OFFICIEL, QStringLiteral("Prestation"),
                                        QStringLiteral("Production"), QStringLiteral("Dossier écrit"),
                                        QStringLiteral("Epreuve orale"), QStringLiteral("Résultat")}));
    EXPECT_EQ(f->PremiereLigneEvaluation(), 5);
    const int annee = school.year;
    EXPECT_EQ(g->cellText(0, 1), QStringLiteral("14/11/%1").arg(annee));
    EXPECT_EQ(g->cellText(1, 1), QStringLiteral("formative"));
    EXPECT_EQ(g->cellText(0, 2), QStringLiteral("05/03/%1").arg(annee + 1));
    EXPECT_EQ(g->cellText(1, 2), QStringLiteral("certificative"));
    EXPECT_EQ(g->cellText(0, 3), QString());
    EXPECT_EQ(g->cellText(1, 3), QString());

    // Ticks where the test covers the subject, crosses elsewhere.
    const qint64 coche = imgQuio16().at(ImagesPartagees::kCoche).cacheKey();
    const qint64 croix = imgQuio16().at(ImagesPartagees::kCroix).cacheKey();
    // Rows: B and C of last year's grid, then A.
    EXPECT_EQ(g->cellImage(4, 1).cacheKey(), coche);
    EXPECT_EQ(g->cellImage(2, 1).cacheKey(), croix);
    EXPECT_EQ(g->cellImage(3, 1).cacheKey(), croix);
    EXPECT_EQ(g->cellImage(2, 2).cacheKey(), coche);
    EXPECT_EQ(g->cellImage(4, 2).cacheKey(), coche);
    EXPECT_EQ(g->cellImage(3, 2).cacheKey(), croix);
    EXPECT_EQ(g->cellImage(4, 3).cacheKey(), croix);
    EXPECT_TRUE(g->cellImage(Ligne(f, QStringLiteral("Prestation")), 1).isNull());

    // Test 2 continues last year's: its marks were carried over and stored.
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Prestation")), 2), QStringLiteral("X"));
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Production")), 2), QStringLiteral("B"));
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Epreuve orale")), 2), QStringLiteral("X"));
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Dossier écrit")), 2), QString());
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Résultat")), 2), QStringLiteral("O"));
    EXPECT_EQ(Stocke(def2, "COTE_PRESTATION"), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def1, "COTE_PRESTATION"), QStringLiteral("<none>"));

    // Only the cells of the tests under the subjects are selectable.
    EXPECT_EQ(g->currentRow(), f->PremiereLigneEvaluation());
    EXPECT_EQ(g->currentColumn(), 1);
    EXPECT_FALSE(g->cellFlags(0, 1) & Qt::ItemIsSelectable);
    EXPECT_FALSE(g->cellFlags(2, 1) & Qt::ItemIsSelectable);
    EXPECT_TRUE(g->cellFlags(f->PremiereLigneEvaluation(), 1) & Qt::ItemIsSelectable);
    EXPECT_TRUE(g->isColumnReadOnly(0));

    // No result in column 1: the comment waits for one.
    EXPECT_EQ(f->lblCommentaireEpreuve->text(),
              QStringLiteral("Veuillez sélectionner une épreuve comportant une évaluation"));
    EXPECT_FALSE(f->memCommentaireEpreuve->isEnabled());
    g->setCurrentCell(Ligne(f, QStringLiteral("Résultat")), 2);
    EXPECT_EQ(f->lblCommentaireEpreuve->text(),
              QStringLiteral("Commentaire lié à l'épreuve intermédiaire 2"));
    EXPECT_EQ(f->memCommentaireEpreuve->toPlainText(), QStringLiteral("Bonne défense"));
    EXPECT_TRUE(f->memCommentaireEpreuve->isEnabled());

    // The result's colour.
    TCellAttributes a = g->cellAttributes(Ligne(f, QStringLiteral("Résultat")), 2);
    EXPECT_EQ(a.background, QColor(0xD7, 0xFF, 0xD7));

    f->activateWindow();
    QCoreApplication::processEvents();
    Capture(*main, QStringLiteral("grille_epreuves_nouvelles"));
}

// Each accepted cell is stored at once and shows again on the next display;
// refused values, a column without definition and Delete.
TEST_F(GrilleEpreuvesNouvelles, EditsAreStoredAtOnceAndRefusalsKeepTheStoredValue)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    const int production = Ligne(f, QStringLiteral("Production"));
    const int resultat = Ligne(f, QStringLiteral("Résultat"));
    ASSERT_GT(production, 0);

    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(g->commitCellText(production, 1, QStringLiteral("x")));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def1, "COTE_PRODUCTION"), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def1, "RESULTAT"), QStringLiteral("<null>"));
    // The new result is the column's: its comment can now be typed.
    g->setCurrentCell(production, 1);
    EXPECT_TRUE(f->memCommentaireEpreuve->isEnabled());
    EXPECT_EQ(f->lblCommentaireEpreuve->text(),
              QStringLiteral("Commentaire lié à l'épreuve intermédiaire 1"));

    struct Refus
    {
        int ligne;
        const char *tape;
        const char *message;
    };
    const Refus refus[] = {
        {production, "TB", "Les valeurs autorisées sont : X (une croix)"},
        {resultat, "R", "Les valeurs autorisées sont : O(ui) ou N(on)"},
    };
    for (const Refus &r : refus) {
        SCOPED_TRACE(r.tape);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(r.ligne, 1, QString::fromUtf8(r.tape)));
        EXPECT_EQ(Textes(boites), QStringList{QString::fromUtf8(r.message)});
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Information);
    }
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def1, "COTE_PRODUCTION"), QStringLiteral("X"));

    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(g->commitCellText(resultat, 1, QStringLiteral("n")));
    }
    EXPECT_EQ(Stocke(def1, "RESULTAT"), QStringLiteral("0"));
    EXPECT_EQ(g->cellAttributes(resultat, 1).background, QColor(0xFF, 0x66, 0x7D));

    // A column without definition.
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(production, 5, QStringLiteral("X")));
        EXPECT_EQ(Textes(boites), QStringList{QStringLiteral(
                                      "Veuillez définir les matières concernée par cette évaluation.")});
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Plain);
    }
    EXPECT_EQ(g->cellText(production, 5), QString());

    // The comment, stored when left.
    f->memCommentaireEpreuve->setPlainText(QStringLiteral("Présentation soignée"));
    {
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(f->memCommentaireEpreuve, &sortie);
    }
    EXPECT_EQ(Stocke(def1, "COMMENTAIRE"), QStringLiteral("Présentation soignée"));

    // Delete empties the cell as an empty value would: no result any more.
    g->setCurrentCell(resultat, 1);
    {
        QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(g, &suppr);
    }
    EXPECT_EQ(g->cellText(resultat, 1), QString());
    EXPECT_EQ(Stocke(def1, "RESULTAT"), QStringLiteral("<null>"));
    EXPECT_EQ(Stocke(def1, "COTE_PRODUCTION"), QStringLiteral("X"));

    // Shown again from what is stored, on a freshly read pupil.
    g->commitCellText(Ligne(f, QStringLiteral("Dossier écrit")), 2, QStringLiteral("x"));
    f->ShowEleve(nullptr, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->cellText(production, 1), QString());
    eleve->ReleaseEpreuves();
    f->ShowEleve(eleve, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("X"));
    EXPECT_EQ(g->cellText(resultat, 1), QString());
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Dossier écrit")), 2), QStringLiteral("X"));
    EXPECT_EQ(g->cellText(resultat, 2), QStringLiteral("O"));
    g->setCurrentCell(production, 1);
    EXPECT_EQ(f->memCommentaireEpreuve->toPlainText(), QStringLiteral("Présentation soignée"));
}

// A 3rd-year general pupil gets no panel; the teacher view hides the grid
// of a qualifying pupil.
TEST_F(GrilleEpreuvesNouvelles, OtherPupilsAndTheTeacherViewGetNoGrid)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->grdEvaluation->isVisible());
    TEleve *general = nullptr;
    for (int id : school.studentIds) {
        TEleve *e = main->Ecole()->GetEleveById(id);
        if (!school.leftIds.contains(id) && e && e->Classe && e->Classe->ClasseCode == QLatin1String("3G"))
            general = e;
    }
    ASSERT_NE(general, nullptr);
    f->ShowEleve(general, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_FALSE(f->grdEvaluation->isVisible());
    EXPECT_FALSE(f->PanPIA->isVisible());
    EXPECT_FALSE(f->PanPrimaire->isVisible());
    EXPECT_FALSE(f->PanCommentaireEvaluation->isVisible());
    f->ShowEleve(eleve, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_TRUE(f->grdEvaluation->isVisible());
    // A primary pupil: his own panel alone.
    TEleve *primaire = nullptr;
    for (int id : school.studentIds) {
        TEleve *e = main->Ecole()->GetEleveById(id);
        if (!school.leftIds.contains(id) && e && e->Classe &&
            e->Classe->ClasseCode.startsWith(QLatin1Char('P')))
            primaire = e;
    }
    ASSERT_NE(primaire, nullptr);
    f->ShowEleve(primaire, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_TRUE(f->PanPrimaire->isVisible());
    EXPECT_FALSE(f->grdEvaluation->isVisible());
    EXPECT_FALSE(f->PanCommentaireEvaluation->isVisible());
    f->ShowEleve(eleve, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_TRUE(f->grdEvaluation->isVisible());
    EXPECT_FALSE(f->PanPrimaire->isVisible());

    TFrmBulletinEleve prof(main.get());
    prof.setWindowFlag(Qt::Window);
    prof.resize(1000, 700);
    prof.show();
    prof.InitBulletin(main->Ecole(), false, 0, nullptr, TFrmBulletinEleve::OngletEvaluations, eleve, true);
    EXPECT_TRUE(prof.VueProfesseur);
    EXPECT_FALSE(prof.grdEvaluation->isVisible());
    EXPECT_FALSE(prof.PanCommentaireEvaluation->isVisible());
}

// Without the right to change the pupil, every edit is refused: the cell and
// the result keep what is stored.
TEST_F(GrilleEpreuvesNouvelles, ARefusedEditRightKeepsTheStoredValue)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    const int prestation = Ligne(f, QStringLiteral("Prestation"));
    const int resultat = Ligne(f, QStringLiteral("Résultat"));
    main->Ecole()->LectureSeule = true;
    const QString droit = QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\n"
                                         "Veuillez contacter la personne ressource Quio.");
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(prestation, 2, QString()));
        EXPECT_FALSE(g->commitCellText(resultat, 2, QStringLiteral("N")));
        EXPECT_FALSE(g->commitCellText(prestation, 1, QStringLiteral("X")));
        EXPECT_EQ(Textes(boites), (QStringList{droit, droit, droit}));
    }
    EXPECT_EQ(g->cellText(prestation, 2), QStringLiteral("X"));
    EXPECT_EQ(g->cellText(resultat, 2), QStringLiteral("O"));
    EXPECT_EQ(g->cellText(prestation, 1), QString());
    EXPECT_EQ(Stocke(def2, "COTE_PRESTATION"), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def2, "RESULTAT"), QStringLiteral("1"));
    EXPECT_EQ(Stocke(def1, "COTE_PRESTATION"), QStringLiteral("<none>"));
    TEpreuveIntegree *r =
        eleve->GetEpreuvesIntegrees()->FindByDefinition(grille->GetEpreuvesIntegreesClasse()->FindByNum(2));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CotePrestation, QStringLiteral("X"));
    EXPECT_EQ(r->Resultat, 1);
    EXPECT_EQ(
        eleve->GetEpreuvesIntegrees()->FindByDefinition(grille->GetEpreuvesIntegreesClasse()->FindByNum(1)),
        nullptr);

    // The comment too.
    g->setCurrentCell(resultat, 2);
    f->memCommentaireEpreuve->setPlainText(QStringLiteral("Refusé"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(f->memCommentaireEpreuve, &sortie);
        EXPECT_EQ(Textes(boites), QStringList{droit});
    }
    EXPECT_EQ(f->memCommentaireEpreuve->toPlainText(), QStringLiteral("Bonne défense"));
    EXPECT_EQ(Stocke(def2, "COMMENTAIRE"), QStringLiteral("Bonne défense"));
}

// A save that fails leaves the cell and the result as stored, and the
// refused change is not written by a later save.
TEST_F(GrilleEpreuvesNouvelles, AFailedSaveKeepsTheStoredValue)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    const int prestation = Ligne(f, QStringLiteral("Prestation"));
    const int dossier = Ligne(f, QStringLiteral("Dossier écrit"));
    TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
    const int avant = resultats->Count();

    PanneEiEleve("UPDATE");
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(prestation, 2, QString()));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Error);
    }
    RetirePanneEiEleve();
    EXPECT_EQ(g->cellText(prestation, 2), QStringLiteral("X"));
    TEpreuveIntegree *r = resultats->FindByDefinition(grille->GetEpreuvesIntegreesClasse()->FindByNum(2));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CotePrestation, QStringLiteral("X"));

    PanneEiEleve("INSERT");
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(prestation, 1, QStringLiteral("X")));
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    RetirePanneEiEleve();
    EXPECT_EQ(g->cellText(prestation, 1), QString());
    EXPECT_EQ(resultats->Count(), avant);
    EXPECT_EQ(Stocke(def1, "COTE_PRESTATION"), QStringLiteral("<none>"));

    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(g->commitCellText(dossier, 2, QStringLiteral("x")));
    }
    EXPECT_EQ(Stocke(def2, "COTE_DOSSIER"), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def2, "COTE_PRESTATION"), QStringLiteral("X"));
    EXPECT_EQ(Stocke(def1, "COTE_PRESTATION"), QStringLiteral("<none>"));
}

// The school year 2016: the older grid, with appreciations and "R"/"E".
TEST_F(GrilleEpreuvesAnciennes, TheOlderGridTakesAppreciations)
{
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(f->PanCommentaireEvaluation->isVisible());
    ASSERT_EQ(g->columnCount(), 9);
    EXPECT_EQ(Colonne0(f),
              (QStringList{QStringLiteral("Date"), QStringLiteral("Type d'évaluation"),
                           matiereB->LIBELLE_OFFICIEL, matiereC->LIBELLE_OFFICIEL, matiereA->LIBELLE_OFFICIEL,
                           QStringLiteral("Production ou prestation"), QStringLiteral("Dossier écrit"),
                           QStringLiteral("Epreuve orale"), QStringLiteral("Stage(s)"),
                           QStringLiteral("Divers (CDC, CTA, épreuves sectorielles, ...)"),
                           QStringLiteral("Résultat")}));
    const int production = Ligne(f, QStringLiteral("Production ou prestation"));
    const int resultat = Ligne(f, QStringLiteral("Résultat"));
    // Carried over: the older layout shows the production mark and "R".
    EXPECT_EQ(g->cellText(production, 2), QStringLiteral("B"));
    EXPECT_EQ(g->cellText(resultat, 2), QStringLiteral("R"));

    {
        ScriptedMessageResponder boites;
        EXPECT_TRUE(g->commitCellText(production, 1, QStringLiteral("b")));
        EXPECT_TRUE(g->commitCellText(Ligne(f, QStringLiteral("Stage(s)")), 1, QStringLiteral("tb")));
        EXPECT_TRUE(g->commitCellText(resultat, 1, QStringLiteral("e")));
    }
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("B"));
    EXPECT_EQ(Stocke(def1, "COTE_PRODUCTION"), QStringLiteral("B"));
    EXPECT_EQ(Stocke(def1, "COTE_STAGE"), QStringLiteral("TB"));
    EXPECT_EQ(Stocke(def1, "RESULTAT"), QStringLiteral("0"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(production, 1, QStringLiteral("X")));
        EXPECT_FALSE(g->commitCellText(resultat, 1, QStringLiteral("O")));
        EXPECT_EQ(Textes(boites),
                  (QStringList{QStringLiteral("Les valeurs autorisées sont : TB - B - S - I"),
                               QStringLiteral("Les valeurs autorisées sont : R(éussite) ou E(chec)")}));
    }
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("B"));
    EXPECT_EQ(Stocke(def1, "COTE_PRODUCTION"), QStringLiteral("B"));
    EXPECT_EQ(Stocke(def1, "RESULTAT"), QStringLiteral("0"));

    f->ShowEleve(nullptr, TFrmBulletinEleve::OngletEvaluations);
    eleve->ReleaseEpreuves();
    f->ShowEleve(eleve, TFrmBulletinEleve::OngletEvaluations);
    EXPECT_EQ(g->cellText(production, 1), QStringLiteral("B"));
    EXPECT_EQ(g->cellText(Ligne(f, QStringLiteral("Stage(s)")), 1), QStringLiteral("TB"));
    EXPECT_EQ(g->cellText(resultat, 1), QStringLiteral("E"));
}
