// The competence moments of the "Evaluations" tab, the competence-only tree
// of calculation type 7, its printing and the grid menu's competence
// commands, in the report-card window of a user's session.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/MomentsCompetences.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>

namespace momentstest {

using namespace ouverturebulletin;

// The demo's secondary model is of the competence-moment family.
constexpr int kModeleMoments = 320;

void SchemasAbsencesMoments()
{
    RegisterAbsencesSchema();
}

// A 5G pupil of a qualifying class (technical of qualification) with the
// demo's cards of model 320 (three periods); the grid defines tests 1 and 2,
// test 2 continuing last year's test 2 of 4G where the pupil has moments.
class MomentsFenetre : public FenetreBulletinBase
{
protected:
    MomentsFenetre() : FenetreBulletinBase(AnneeScolaireDuJour(), SchemasAbsencesMoments)
    {
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
    }

    void Ouvre()
    {
        OuvreSession();
        eleveId = PremierEleve(QStringLiteral("5G"));
        ASSERT_GT(eleveId, 0);
        eleve = main->Ecole()->GetEleveById(eleveId);
        ASSERT_NE(eleve->GetGrille(), nullptr);
    }

    void Definitions()
    {
        TGrille *grille = eleve->GetGrille();
        const int annee = school.year;
        precedentes =
            std::make_unique<TEpreuvesIntegreesClasse>(QStringLiteral("4G"), QStringLiteral("4G"), annee - 1);
        auto *p = new TEpreuveIntegreeClasse;
        p->NumEpreuve = 2;
        precedentes->Add(p);
        ASSERT_TRUE(precedentes->Save());
        {
            TEpreuvesIntegrees anciens(eleve, precedentes.get());
            auto *r = new TEpreuveIntegree;
            r->Definition = p;
            r->Resultat = -1;
            r->ResultatsMoments[0] = QStringLiteral("V");
            r->ResultatsMoments[1] = QStringLiteral("NV");
            anciens.Add(r);
            ASSERT_TRUE(anciens.Save());
        }
        TEpreuvesIntegreesClasse *d = grille->GetEpreuvesIntegreesClasse();
        ASSERT_NE(d, nullptr);
        auto *d1 = new TEpreuveIntegreeClasse;
        d1->NumEpreuve = 1;
        d1->TypeEvaluation = kEpreuveFormative;
        d1->DateEpreuve = TDateTime::FromDate(QDate(annee, 11, 14));
        d->Add(d1);
        auto *d2 = new TEpreuveIntegreeClasse;
        d2->NumEpreuve = 2;
        d2->CodeClassePrec = QStringLiteral("4G");
        d2->CodeGrillePrec = QStringLiteral("4G");
        d->Add(d2);
        ASSERT_TRUE(d->Save());
        def1 = d1->Id;
        def2 = d2->Id;
    }

    QString Moment(int definition, int moment) const
    {
        const QVariant v =
            FirstValue(QStringLiteral("SELECT RESULTAT_MOMENT%1 FROM EI_ELEVE WHERE ELEVE_ID = %2 AND "
                                      "EI_CLASSE_ID = %3")
                           .arg(moment)
                           .arg(eleveId)
                           .arg(definition));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    std::unique_ptr<TEpreuvesIntegreesClasse> precedentes;
    TEleve *eleve = nullptr;
    int def1 = 0;
    int def2 = 0;
};

} // namespace momentstest

using namespace momentstest;

// One row per moment of the pupil's cycle, one column per test; last year's
// moments carried over; codes stored upper-cased, a wrong code, a column
// without test and a refused right leave the stored value.
TEST_F(MomentsFenetre, GrilleDesMomentsEtSaisie)
{
    Ouvre();
    ASSERT_FALSE(HasFatalFailure());
    Definitions();
    ASSERT_FALSE(HasFatalFailure());
    TFrmBulletinEleve *f = Fenetre(TFrmBulletinEleve::OngletEvaluations);
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    ASSERT_TRUE(g->isVisible());

    TContexteMoments contexte = ContexteMomentsEleve(eleve, kModeleMoments);
    contexte.AnneeScolaire = school.year;
    const QStringList moments = LignesMomentsCompetences(contexte);
    ASSERT_EQ(moments.size(), 7);
    EXPECT_EQ(moments.last(), QStringLiteral("C3D"));
    const int premiere = f->PremiereLigneEvaluation();
    ASSERT_EQ(g->rowCount(), premiere + moments.size());
    QStringList lignes;
    for (int r = premiere; r < g->rowCount(); ++r)
        lignes << g->cellText(r, 0);
    EXPECT_EQ(lignes, moments);
    EXPECT_EQ(g->columnCount(), 7);
    EXPECT_EQ(g->cellText(0, 1), FormatMonthYear(TDateTime::FromDate(QDate(school.year, 11, 14))));
    EXPECT_EQ(g->cellText(1, 1), QStringLiteral("UAA"));
    EXPECT_EQ(g->cellText(1, 2), QStringLiteral("UAA"));
    EXPECT_EQ(g->cellText(1, 3), QString());
    // Test 2 took last year's moments, stored.
    EXPECT_EQ(g->cellText(premiere, 2), QStringLiteral("V"));
    EXPECT_EQ(g->cellText(premiere + 1, 2), QStringLiteral("NV"));
    EXPECT_EQ(Moment(def2, 2), QStringLiteral("NV"));
    EXPECT_EQ(g->currentRow(), premiere);
    EXPECT_EQ(g->currentColumn(), 1);

    const QString autorisees =
        QStringLiteral("Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - X (À évaluer)");
    struct Cas
    {
        int ligne, colonne;
        const char *tape;
        bool pris;
        const char *cellule; // after the commit
        int definition, moment;
        const char *stocke;
        QString boite;
    };
    const Cas cas[] = {
        {0, 1, "nv", true, "NV", 0, 1, "NV", {}},
        {0, 1, "A", false, "NV", 0, 1, "NV", autorisees},
        {6, 1, "x", true, "X", 0, 7, "X", {}},
        {1, 2, "v", true, "V", 1, 2, "V", {}},
        {1, 2, "", true, "", 1, 2, "<null>", {}},
        {0, 3, "V", false, "", -1, 0, "",
         QStringLiteral("Veuillez définir les matières concernée par cette évaluation.")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.tape) + " " + std::to_string(c.ligne) + "," + std::to_string(c.colonne));
        ScriptedMessageResponder boites;
        if (!c.boite.isEmpty())
            boites.Script(MessageAnswer::Ok);
        const int row = premiere + c.ligne;
        EXPECT_EQ(g->commitCellText(row, c.colonne, QString::fromUtf8(c.tape)), c.pris);
        EXPECT_EQ(g->cellText(row, c.colonne), QString::fromUtf8(c.cellule));
        if (c.definition >= 0)
            EXPECT_EQ(Moment(c.definition == 0 ? def1 : def2, c.moment), QString::fromUtf8(c.stocke));
        EXPECT_EQ(Textes(boites), c.boite.isEmpty() ? QStringList() : QStringList{c.boite});
    }
    // A stored cell is coloured by its code.
    EXPECT_EQ(g->cellAttributes(premiere, 1).background, QColor(0xFF, 0x66, 0x7D));
    EXPECT_EQ(g->cellAttributes(premiere + 6, 1).background, QColor(Qt::white));
    EXPECT_TRUE(g->cellAttributes(premiere, 0).font.bold());

    // Without the right to change, nothing moves.
    CurrentUser.DroitModification = false;
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(g->commitCellText(premiere, 1, QStringLiteral("V")));
        EXPECT_EQ(Textes(boites),
                  QStringList{QStringLiteral("Vous n'êtes pas autorisé à faire cette action.")});
        EXPECT_EQ(g->cellText(premiere, 1), QStringLiteral("NV"));
        EXPECT_EQ(Moment(def1, 1), QStringLiteral("NV"));
    }
    CurrentUser.DroitModification = true;
}

// The card of calculation type 7: the tree with one block of seven level
// columns per period in the annual view, one in the periodic view.
TEST_F(MomentsFenetre, ArbreDesCompetencesParVue)
{
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 7 WHERE MODELEID = %1").arg(kModeleMoments));
    Ouvre();
    ASSERT_FALSE(HasFatalFailure());
    TBulletinEleve *carte = eleve->GetBulletin();
    ASSERT_NE(carte, nullptr);
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    ASSERT_EQ(periodes->Count(), 3);
    TBulletinEleveMatiere *ligne = periodes->GetItem(0)->GetMatieres()->GetItem(0);
    ASSERT_NE(ligne->MatiereClasse, nullptr);
    DataModule1->DBItm->Execute(
        QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, "
                       "LIBELLE) VALUES (9901, 'F', '1', 'Lire un texte', '.')"));
    DataModule1->DBItm->Execute(
        QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                       "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (9911, 9901, %1, 1)")
            .arg(ligne->MatiereClasse->Id));
    DataModule1->DBItm->Execute(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                       "COMPETENCE_ID, EVALUATION) VALUES (%1, 2, %2, 9901, 'EC-')")
            .arg(carte->Id)
            .arg(ligne->MatiereClasse->Id));
    eleve->ReleaseBulletins();

    TFrmBulletinEleve *f = Fenetre(TFrmBulletinEleve::OngletAnnuel);
    ASSERT_NE(f, nullptr);
    TTreeGrid *arbre = f->treeFullCompetence;
    ASSERT_TRUE(f->PanBulletinFullCompetence->isVisible());
    struct Cas
    {
        int onglet;
        int colonnes, blocs;
        int blocEvalue; // the block of period 2
    };
    // 10 February: the second period is the current one.
    for (const Cas &c :
         {Cas{TFrmBulletinEleve::OngletAnnuel, 22, 3, 1}, Cas{TFrmBulletinEleve::OngletPeriodique, 8, 1, 0},
          Cas{TFrmBulletinEleve::OngletAnnuel, 22, 3, 1}}) {
        SCOPED_TRACE(c.onglet);
        f->TabVue->setCurrentIndex(c.onglet);
        ASSERT_EQ(arbre->columnCount(), c.colonnes);
        ASSERT_EQ(f->HeaderControl1->blockCount(), c.blocs);
        TBulletinEleve *affiche = f->BulletinAffiche;
        for (int b = 0; b < c.blocs; ++b) {
            const int numero = c.blocs == 1 ? 2 : b + 1;
            EXPECT_EQ(f->HeaderControl1->blockCaption(b),
                      affiche->GetPeriodes()->GetByNum(numero)->GetLibelle());
            EXPECT_EQ(f->HeaderControl1->blockWidth(b), 168);
        }
        EXPECT_EQ(arbre->headerItem()->text(arbre->levelColumn(0, 1)), QStringLiteral("EC+"));
        EXPECT_EQ(arbre->columnWidth(0), 450);
        ASSERT_GE(arbre->topLevelItemCount(), 1);
        QTreeWidgetItem *matiere = arbre->topLevelItem(0);
        EXPECT_TRUE(matiere->isExpanded());
        EXPECT_EQ(matiere->background(0).color(), QColor(0x99, 0x99, 0xFF));
        ASSERT_EQ(matiere->childCount(), 1);
        QTreeWidgetItem *competence = matiere->child(0);
        EXPECT_EQ(competence->text(0), QStringLiteral("Lire un texte"));
        for (int b = 0; b < c.blocs; ++b)
            for (int n = 1; n <= 7; ++n)
                EXPECT_EQ(competence->text(arbre->levelColumn(b, n - 1)),
                          b == c.blocEvalue && n == 4 ? QStringLiteral("4") : QStringLiteral("0"))
                    << b << " " << n;
    }

    f->resize(1200, 700);
    CaptureEcran(*f->PanBulletinFullCompetence, QStringLiteral("arbre_competences"));

    // The button folds and unfolds every node.
    f->btnCollapseExpand->click();
    EXPECT_TRUE(arbre->topLevelItem(0)->isExpanded());
    EXPECT_EQ(f->btnCollapseExpand->toolTip(), QStringLiteral("Masquer toutes les compétences de l'élève"));
    f->btnCollapseExpand->click();
    EXPECT_FALSE(arbre->topLevelItem(0)->isExpanded());
    EXPECT_EQ(f->btnCollapseExpand->toolTip(), QStringLiteral("Afficher toutes les compétences de l'élèves"));

    // Printing: three reports for each pupil, in one preview.
    QStringList selection{QString::number(eleveId)};
    // Another pupil of the secondary (model 320 as well).
    for (int id : school.studentIds) {
        TEleve *autre = main->Ecole()->GetEleveById(id);
        if (id == eleveId || school.leftIds.contains(id) || !autre || !autre->Classe ||
            autre->Classe->ClasseCode.startsWith(QLatin1Char('M')) ||
            autre->Classe->ClasseCode.startsWith(QLatin1Char('P')))
            continue;
        selection << QString::number(id);
        break;
    }
    ASSERT_EQ(selection.size(), 2);
    int montre = 0;
    int rapports = -1;
    int pages = 0;
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        auto *composite =
            apercu.Apercu() ? dynamic_cast<TCompositeReport *>(&apercu.Apercu()->Document()) : nullptr;
        rapports = composite ? int(composite->Reports().size()) : -1;
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        return int(QDialog::Rejected);
    };
    ScriptedMessageResponder boites;
    f->ImprimeBulletins(selection, 0);
    TForm2::CrochetAffichage() = nullptr;
    EXPECT_EQ(montre, 1);
    EXPECT_EQ(rapports, 6);
    EXPECT_GE(pages, 6);
    EXPECT_TRUE(boites.Shown().isEmpty()) << Textes(boites).join(QLatin1Char('|')).toStdString();
}

// "Supprimer le report des compétences" and "Recopier les évaluations de
// compétences": No changes nothing, Yes does the work and reloads.
TEST_F(MomentsFenetre, SuppressionEtRecopieSelonLaReponse)
{
    TDatabase *db = DataModule1->DBItm;
    db->Execute(
        QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 3 WHERE MODELEID = %1").arg(kModeleMoments));
    Ouvre();
    ASSERT_FALSE(HasFatalFailure());
    TBulletinEleve *carte = eleve->GetBulletin();
    ASSERT_NE(carte, nullptr);
    TBulletinEleveMatiere *ligne = carte->GetPeriodes()->GetItem(0)->GetMatieres()->GetItem(0);
    ASSERT_NE(ligne->MatiereClasse, nullptr);
    const int mc = ligne->MatiereClasse->Id;
    const int matiere = ligne->MatiereClasse->Matiere->Id;
    const int carteId = carte->Id;
    db->Execute(
        QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = 3 WHERE MATIERESCLASSEID = %1").arg(mc));
    db->Execute(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE_2 = '12' WHERE BULLETINID = %1 AND "
                               "PERIODE_NUM = 1 AND MATIEREID = %2")
                    .arg(carteId)
                    .arg(mc));
    // An earlier card of the year, of another grid with the same subject,
    // holding an evaluated competence.
    db->Execute(
        QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) VALUES "
                       "(9951, 'F', '1', 'Argumenter', '.')"));
    db->Execute(
        QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, CODEETUDE, CODEGRILLE, "
                       "ANNEESCOLAIRE, POS) VALUES (9961, %1, 'AUTRE', 'X', %2, 1)")
            .arg(matiere)
            .arg(school.year));
    TClassesBulletins *definitions = main->Ecole()->GetClassesBulletins();
    TClasseBulletin *ancienne =
        definitions->CreeDepuisModele(QStringLiteral("AUTRE"), QStringLiteral("X"),
                                      main->Ecole()->GetModelesBulletins()->FindById(kModeleMoments));
    ASSERT_TRUE(definitions->Save());
    db->Execute(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (990001, %1, %2, %3)")
            .arg(eleveId)
            .arg(school.year)
            .arg(ancienne->Id));
    db->Execute(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (990001, 1)"));
    db->Execute(QStringLiteral(
        "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES (990001, 1, 9961)"));
    db->Execute(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                       "COMPETENCE_ID, EVALUATION) VALUES (990001, 1, 9961, 9951, 'A')"));
    eleve->ReleaseBulletins();
    eleve->GetGrille()->Cache.Release(TCacheGrille::MatieresClasse);

    TFrmBulletinEleve *f = Fenetre(TFrmBulletinEleve::OngletAnnuel);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->BulletinAffiche && f->BulletinAffiche->HasCote2Type3());
    const auto cote2 = [&] {
        const QVariant v =
            FirstValue(QStringLiteral("SELECT COTE_2 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 "
                                      "AND PERIODE_NUM = 1 AND MATIEREID = %2")
                           .arg(carteId)
                           .arg(mc));
        return v.isNull() ? QString() : v.toString();
    };
    const auto copiees = [&] {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 "
                                  "AND COMPETENCE_ID = 9951")
                       .arg(carteId))
            .toInt();
    };
    const QString question =
        QStringLiteral("Souhaitez-vous supprimer le report des compétences seuils de l'année précédente ?.");
    const QString transfert =
        QStringLiteral("Confirmez-vous le transfert des évaluations des compétences à partir\r\n"
                       "du bulletin de l'ancienne grille vers le bulletin de la nouvelle grille ?");
    {
        ScriptedMessageResponder boites{MessageAnswer::No, MessageAnswer::No};
        f->mnuResetPointCompetence->trigger();
        f->mnuRecopierEvaluations->trigger();
        EXPECT_EQ(Textes(boites), (QStringList{question, transfert}));
        EXPECT_EQ(cote2(), QStringLiteral("12"));
        EXPECT_EQ(copiees(), 0);
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Yes};
        f->mnuResetPointCompetence->trigger();
        f->mnuRecopierEvaluations->trigger();
        EXPECT_EQ(Textes(boites), (QStringList{question, transfert}));
        EXPECT_EQ(cote2(), QString());
        EXPECT_EQ(copiees(), 1);
        EXPECT_FALSE(f->BulletinAffiche->HasCote2Type3());
    }
    // Nothing carried any more: the command asks nothing.
    {
        ScriptedMessageResponder boites;
        f->mnuResetPointCompetence->trigger();
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
}
