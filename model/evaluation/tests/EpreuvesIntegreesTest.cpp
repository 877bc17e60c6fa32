// Integrated tests: a grid's definitions and their subjects, the pupils'
// results with last year's carried over, and the pupil's tests brought in
// step with the definitions.

#include "core/Database.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kEiAnnee = 2025;
// Last year's grid of the pupil's tests, its code with an apostrophe.
const QString kEiClassePrec = QStringLiteral("4 TQ");
const QString kEiGrillePrec = QStringLiteral("MEC'A");

// A fault on every statement of that kind on the table.
void EiInstallePanne(const char *table, const char *quand)
{
    TDatabase *db = DataModule1->DBItm;
    const QString t = QString::fromLatin1(table);
    const QString q = QString::fromLatin1(quand);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_ei() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_ei BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION panne_ei()")
                .arg(q, t));
    } else {
        db->Execute(
            QStringLiteral(
                "CREATE TRIGGER panne_ei BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                .arg(q, t));
    }
}

void EiRetirePanne(const char *table)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_ei ON %1").arg(QString::fromLatin1(table)));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_ei"));
}

int EiCompte(const QString &sql)
{
    return FirstValue(sql).toInt();
}

class EpreuvesIntegrees : public ::testing::Test
{
protected:
    EpreuvesIntegrees()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 4, .year = kEiAnnee});
        eleveId = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                            "DATE_SORTIE IS NULL AND CLASSE_CODE LIKE '%G'")
                                 .arg(kEiAnnee))
                      .toInt();
        Ouvre();
    }

    void Ouvre()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kEiAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_TRUE(eleve);
        grille = eleve->GetGrille();
        ASSERT_TRUE(grille);
    }

    TMatiere *Matiere(int index) const { return ecole->GetMatieres()->FindById(school.subjectIds.at(index)); }

    // A definition added to the list (saved by the caller).
    static TEpreuveIntegreeClasse *Definition(TEpreuvesIntegreesClasse &liste, int num, int type,
                                              const QList<TMatiere *> &matieres = {}, bool continue_ = false)
    {
        auto *d = new TEpreuveIntegreeClasse;
        d->NumEpreuve = num;
        d->TypeEvaluation = type;
        if (type)
            d->DateEpreuve = TDateTime::EncodeDateTime(kEiAnnee + 1, 3, num, 0, 0, 0, 0);
        if (continue_) {
            d->CodeClassePrec = kEiClassePrec;
            d->CodeGrillePrec = kEiGrillePrec;
        }
        for (TMatiere *m : matieres)
            d->AddMatiere(m);
        return liste.Add(d);
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TGrille *grille = nullptr;
    int eleveId = 0;
};

} // namespace

// Numbers are unique in a grid's list, a changed definition goes through Add,
// a new definition's subjects are written under its new identifier, and codes
// with an apostrophe are stored and selected as given.
TEST_F(EpreuvesIntegrees, DefinitionsAndTheirSubjects)
{
    int premiere = 0;
    {
        TEpreuvesIntegreesClasse liste(kEiClassePrec, kEiGrillePrec, kEiAnnee - 1);
        TEpreuveIntegreeClasse *d1 = Definition(liste, 1, kEpreuveFormative, {Matiere(0), Matiere(1)});
        Definition(liste, 2, kEpreuveCertificative, {Matiere(2)});
        auto *doublon = new TEpreuveIntegreeClasse;
        doublon->NumEpreuve = 2;
        try {
            liste.Add(doublon);
            ADD_FAILURE() << "added";
        } catch (const EEpreuveIntegreeClasseExist &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Une épreuve avec un numéro identique existe déjà dans Quio."));
        }
        delete doublon;
        EXPECT_EQ(liste.Count(), 2);
        d1->Ouvert = true;
        liste.Save();
        premiere = d1->Id;
        ASSERT_GT(premiere, 0);
        // A changed date goes through Add, with its own number.
        d1->DateEpreuve = TDateTime::EncodeDateTime(kEiAnnee, 6, 20, 0, 0, 0, 0);
        EXPECT_EQ(liste.Add(d1), d1);
        liste.Save();
    }
    EXPECT_EQ(
        EiCompte(
            QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID = %1").arg(premiere)),
        2);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CODE_GRILLE FROM EI_CLASSE WHERE EI_CLASSE_ID = %1").arg(premiere))
            .toString(),
        kEiGrillePrec);
    TEpreuvesIntegreesClasse relue(kEiClassePrec, kEiGrillePrec, kEiAnnee - 1);
    ASSERT_EQ(relue.Count(), 2);
    const TEpreuveIntegreeClasse *d1 = relue.FindByNum(1);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1, relue.FindById(premiere));
    EXPECT_TRUE(d1->Ouvert);
    EXPECT_FALSE(relue.FindByNum(2)->Ouvert);
    EXPECT_EQ(d1->DateEpreuve.Value(), TDateTime::EncodeDateTime(kEiAnnee, 6, 20, 0, 0, 0, 0).Value());
    EXPECT_EQ(d1->CodeGrille, kEiGrillePrec);
    EXPECT_TRUE(relue.FindByNum(1)->HasMatiere(Matiere(1)));
    EXPECT_FALSE(relue.FindByNum(1)->HasMatiere(Matiere(2)));
    QStringList ids;
    relue.ListeMatieres(ids);
    EXPECT_EQ(ids, (QStringList{QString::number(school.subjectIds[0]), QString::number(school.subjectIds[1]),
                                QString::number(school.subjectIds[2])}));
    // The codes without the apostrophe name another grid.
    EXPECT_EQ(TEpreuvesIntegreesClasse(kEiClassePrec, QStringLiteral("MECA"), kEiAnnee - 1).Count(), 0);

    // A new definition whose subjects cannot be written is not stored either,
    // and the same save succeeds once the cause is gone.
    TEpreuveIntegreeClasse *d3 = Definition(relue, 3, kEpreuveUAA, {Matiere(3)});
    const QString troisiemes = QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE NUM_EPREUVE = 3");
    EiInstallePanne("EI_MATIERES_CLASSE", "INSERT");
    EXPECT_THROW(relue.Save(), EDistributor);
    EiRetirePanne("EI_MATIERES_CLASSE");
    EXPECT_EQ(EiCompte(troisiemes), 0);
    EXPECT_EQ(d3->Id, -1);
    relue.Save();
    EXPECT_EQ(EiCompte(troisiemes), 1);
    EXPECT_EQ(
        EiCompte(
            QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID = %1").arg(d3->Id)),
        1);
}

// A definition pupils hold results for stays; another leaves with its
// subjects at once, in one transaction: a failure keeps both, and it listed.
TEST_F(EpreuvesIntegrees, DeletingADefinition)
{
    TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
    TEpreuveIntegreeClasse *utilisee = Definition(*liste, 1, kEpreuveFormative, {Matiere(0)});
    TEpreuveIntegreeClasse *libre = Definition(*liste, 2, kEpreuveFormative, {Matiere(0), Matiere(1)});
    liste->Save();
    auto *r = new TEpreuveIntegree;
    r->Definition = utilisee;
    eleve->GetEpreuvesIntegrees()->Add(r);
    eleve->GetEpreuvesIntegrees()->Save();
    EXPECT_TRUE(liste->IsUtilisee(utilisee));
    EXPECT_FALSE(liste->IsUtilisee(libre));
    EXPECT_THROW(liste->Delete(utilisee), EEpreuveIntegreeClasseUtilisee);
    EXPECT_EQ(liste->Count(), 2);

    const QString lignes =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM EI_CLASSE WHERE EI_CLASSE_ID = %1) * 10 + "
                       "(SELECT COUNT(*) FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID = %1)")
            .arg(libre->Id);
    ASSERT_EQ(EiCompte(lignes), 12);
    EiInstallePanne("EI_CLASSE", "DELETE");
    EXPECT_THROW(liste->Delete(libre), EDistributor);
    EiRetirePanne("EI_CLASSE");
    EXPECT_EQ(EiCompte(lignes), 12);
    EXPECT_EQ(liste->FindByNum(2), libre);
    liste->Delete(libre);
    EXPECT_EQ(EiCompte(lignes), 0);
    EXPECT_EQ(liste->Count(), 1);
    EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 1);
}

// RESULTAT -1 is NULL both ways; a result without definition is refused.
TEST_F(EpreuvesIntegrees, AResultOfMinusOneIsStoredAsNull)
{
    TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
    const int valeurs[] = {-1, 0, 3};
    for (int i = 0; i < 3; ++i)
        Definition(*liste, i + 1, kEpreuveCertificative);
    liste->Save();
    TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
    auto *orphelin = new TEpreuveIntegree;
    try {
        resultats->Add(orphelin);
        ADD_FAILURE() << "added";
    } catch (const ENoParentEpreuveClasse &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Aucune référence à la définition des épreuves de la grille n'est précisée."));
    }
    delete orphelin;
    for (int i = 0; i < 3; ++i) {
        auto *r = new TEpreuveIntegree;
        r->Definition = liste->GetItem(i);
        r->Resultat = valeurs[i];
        resultats->Add(r);
    }
    resultats->Save();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(valeurs[i]));
        const QVariant stocke =
            FirstValue(QStringLiteral("SELECT RESULTAT FROM EI_ELEVE WHERE EI_CLASSE_ID = %1")
                           .arg(liste->GetItem(i)->Id));
        EXPECT_EQ(stocke.isNull(), valeurs[i] == -1);
        if (valeurs[i] != -1)
            EXPECT_EQ(stocke.toInt(), valeurs[i]);
    }
    ExecSql(QStringLiteral("UPDATE EI_ELEVE SET RESULTAT = NULL WHERE EI_CLASSE_ID = %1")
                .arg(liste->GetItem(2)->Id));
    eleve->ReleaseEpreuves();
    TEpreuvesIntegrees *relus = eleve->GetEpreuvesIntegrees();
    ASSERT_NE(relus, nullptr);
    EXPECT_EQ(relus->FindByDefinition(liste->GetItem(0))->Resultat, -1);
    EXPECT_EQ(relus->FindByDefinition(liste->GetItem(1))->Resultat, 0);
    EXPECT_EQ(relus->FindByDefinition(liste->GetItem(2))->Resultat, -1);
    // Rows of definitions of other lists are left aside.
    TEpreuvesIntegreesClasse vide(kEiClassePrec, kEiGrillePrec, kEiAnnee);
    EXPECT_EQ(TEpreuvesIntegrees(eleve, &vide).Count(), 0);
    // A pupil without grid: no definitions of his own, and those of a grid
    // given for him stop at his first result.
    TEleve sansGrille(kEiAnnee);
    sansGrille.ELEVE_ID = eleveId;
    EXPECT_EQ(TEpreuvesIntegrees(&sansGrille, nullptr).Count(), 0);
    try {
        TEpreuvesIntegrees refuses(&sansGrille, liste);
        ADD_FAILURE() << "loaded";
    } catch (const ENoGrille &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Aucune grille n'est assignée à l'élève"));
    }
    EXPECT_EQ(TEpreuvesIntegrees(&sansGrille, &vide).Count(), 0);
}

// Last year's marks or moments are carried over where the definition
// continues a test of last year, the pupil had a result for it and has none
// yet; a failure carries nothing.
TEST_F(EpreuvesIntegrees, LastYearsMarksAndMomentsCarriedOver)
{
    // Last year: tests 1 and 2 of the previous grid, with results.
    TEpreuvesIntegreesClasse precedentes(kEiClassePrec, kEiGrillePrec, kEiAnnee - 1);
    Definition(precedentes, 1, kEpreuveFormative);
    Definition(precedentes, 2, kEpreuveFormative);
    precedentes.Save();
    {
        TEpreuvesIntegrees anciens(eleve, &precedentes);
        for (int i = 0; i < 2; ++i) {
            auto *r = new TEpreuveIntegree;
            r->Definition = precedentes.GetItem(i);
            r->CoteProduction = QStringLiteral("P%1").arg(i + 1);
            r->CoteDossier = QStringLiteral("D");
            r->CoteOrale = QStringLiteral("O");
            r->CoteStage = QStringLiteral("S");
            r->CoteDivers = QStringLiteral("V");
            r->CotePrestation = QStringLiteral("R");
            r->Resultat = 2;
            for (int m = 0; m < TEpreuveIntegree::kMoments; ++m)
                r->ResultatsMoments[m] = QStringLiteral("M%1").arg(m + 1);
            r->Commentaire = QStringLiteral("Commentaire %1").arg(i + 1);
            anciens.Add(r);
        }
        anciens.Save();
    }
    const struct
    {
        const char *nom;
        bool moments;
        bool panne;
    } cas[] = {{"cotes", false, false}, {"moments", true, false}, {"panne", false, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        ExecSql(
            QStringLiteral("DELETE FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID IN (SELECT EI_CLASSE_ID FROM "
                           "EI_CLASSE WHERE ANNEE = %1)")
                .arg(kEiAnnee));
        ExecSql(
            QStringLiteral("DELETE FROM EI_ELEVE WHERE EI_CLASSE_ID IN (SELECT EI_CLASSE_ID FROM EI_CLASSE "
                           "WHERE ANNEE = %1)")
                .arg(kEiAnnee));
        ExecSql(QStringLiteral("DELETE FROM EI_CLASSE WHERE ANNEE = %1").arg(kEiAnnee));
        Ouvre();
        // This year: 1 continues with a result of last year, 2 continues but
        // already holds a result, 3 continues a test last year did not have,
        // 4 continues nothing.
        TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
        Definition(*definitions, 1, kEpreuveFormative, {}, true);
        Definition(*definitions, 2, kEpreuveFormative, {}, true);
        Definition(*definitions, 3, kEpreuveFormative, {}, true);
        Definition(*definitions, 4, kEpreuveFormative);
        definitions->GetItem(3)->CodeClassePrec = kEiClassePrec; // a grid code missing: none
        definitions->Save();
        TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
        auto *deja = new TEpreuveIntegree;
        deja->Definition = definitions->FindByNum(2);
        deja->CoteProduction = QStringLiteral("Nouveau");
        resultats->Add(deja);
        resultats->Save();

        if (c.panne)
            EiInstallePanne("EI_ELEVE", "INSERT");
        if (c.panne) {
            EXPECT_THROW(resultats->RecupereCotesPrecedentes(definitions), EDistributor);
            EiRetirePanne("EI_ELEVE");
        } else if (c.moments) {
            resultats->RecupereMomentsPrecedents(definitions);
        } else {
            resultats->RecupereCotesPrecedentes(definitions);
        }
        eleve->ReleaseEpreuves();
        TEpreuvesIntegrees *relus = eleve->GetEpreuvesIntegrees();
        EXPECT_EQ(relus->Count(), c.panne ? 1 : 2);
        EXPECT_EQ(relus->FindByDefinition(definitions->FindByNum(2))->CoteProduction,
                  QStringLiteral("Nouveau"));
        EXPECT_EQ(relus->FindByDefinition(definitions->FindByNum(3)), nullptr);
        EXPECT_EQ(relus->FindByDefinition(definitions->FindByNum(4)), nullptr);
        const TEpreuveIntegree *repris = relus->FindByDefinition(definitions->FindByNum(1));
        if (c.panne) {
            EXPECT_EQ(repris, nullptr);
            continue;
        }
        ASSERT_NE(repris, nullptr);
        EXPECT_EQ(repris->Commentaire, QStringLiteral("Commentaire 1"));
        const QString cotes = repris->CoteProduction + repris->CoteDossier + repris->CoteOrale +
                              repris->CoteStage + repris->CoteDivers + repris->CotePrestation;
        EXPECT_EQ(cotes, c.moments ? QString() : QStringLiteral("P1DOSVR"));
        EXPECT_EQ(repris->Resultat, c.moments ? 0 : 2);
        for (int m = 0; m < TEpreuveIntegree::kMoments; ++m)
            EXPECT_EQ(repris->ResultatsMoments[m],
                      c.moments && m < 7 ? QStringLiteral("M%1").arg(m + 1) : QString())
                << m + 1;
        // A second carry-over finds the result there and adds nothing, also
        // over the same definitions read in another list.
        relus->RecupereCotesPrecedentes(definitions);
        TEpreuvesIntegreesClasse relues(grille->ClasseCode, grille->GrilleCode, kEiAnnee);
        relus->RecupereMomentsPrecedents(&relues);
        EXPECT_EQ(relus->Count(), 2);
        EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EI_ELEVE WHERE ELEVE_ID = %1").arg(eleveId)),
                  4);
    }
}

// The grid keeps one list of definitions; the subjects its tests cover each
// once with their subject (none for one the school does not know), and the
// tests that cover a subject.
TEST_F(EpreuvesIntegrees, GridGetters)
{
    TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
    EXPECT_EQ(grille->GetEpreuvesIntegreesClasse(), liste);
    EXPECT_EQ(liste->Annee, kEiAnnee);
    TEpreuveIntegreeClasse *d1 = Definition(*liste, 1, kEpreuveFormative, {Matiere(1), Matiere(0)});
    TEpreuveIntegreeClasse *d2 = Definition(*liste, 2, kEpreuveUAA, {Matiere(0)});
    TMatiere inconnue;
    inconnue.Id = 987654;
    d2->AddMatiere(&inconnue);
    liste->Save();
    Ouvre();
    TMatiereLines matieres{{QStringLiteral("x"), nullptr}};
    grille->GetMatieresEpreuves(matieres);
    ASSERT_EQ(matieres.size(), 3);
    EXPECT_EQ(matieres[0].first, QString::number(school.subjectIds[1]));
    EXPECT_EQ(matieres[0].second, Matiere(1));
    EXPECT_EQ(matieres[1].second, Matiere(0));
    EXPECT_EQ(matieres[2].first, QStringLiteral("987654"));
    EXPECT_EQ(matieres[2].second, nullptr);
    QList<TEpreuveIntegreeClasse *> epreuves{nullptr};
    grille->GetEpreuvesMatiere(epreuves, Matiere(0));
    ASSERT_EQ(epreuves.size(), 2);
    EXPECT_EQ(epreuves[0]->NumEpreuve, 1);
    EXPECT_EQ(epreuves[1]->NumEpreuve, 2);
    grille->GetEpreuvesMatiere(epreuves, Matiere(1));
    ASSERT_EQ(epreuves.size(), 1);
    EXPECT_EQ(epreuves[0]->NumEpreuve, 1);
    grille->GetEpreuvesMatiere(epreuves, Matiere(2));
    EXPECT_TRUE(epreuves.isEmpty());
    (void)d1;
    // The pupil's lists are kept until released, then read again.
    TEpreuvesEleve *tests = eleve->GetEpreuves();
    EXPECT_EQ(eleve->GetEpreuves(), tests);
    EXPECT_EQ(tests->CodeEtude, grille->ClasseCode);
    EXPECT_EQ(tests->CodeGrille, grille->GrilleCode);
    eleve->MetAJourLesEpreuves(grille);
    eleve->ReleaseEpreuves();
    EXPECT_EQ(eleve->GetEpreuves()->Count(), 2);
}

// The pupil's tests follow the definitions: a missing test is made with one
// empty subject result per subject, a changed one takes the new date and
// type and its subjects, keeping a dropped subject that holds a competence,
// and an emptied definition removes its test with everything under it. A
// test of another grid is left alone, and a failure leaves a test whole or
// absent.
TEST_F(EpreuvesIntegrees, PupilsTestsBroughtInStep)
{
    TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
    Definition(*liste, 1, kEpreuveFormative, {Matiere(0), Matiere(1), Matiere(2)});
    Definition(*liste, 2, kEpreuveCertificative, {Matiere(0)});
    liste->Save();
    eleve->MetAJourLesEpreuves(grille);
    TEpreuvesEleve *tests = eleve->GetEpreuves();
    ASSERT_EQ(tests->Count(), 2);
    const TEpreuveEleve *t1 = tests->FindByNum(QStringLiteral("1"));
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->TypeEpreuve, kEpreuveFormative);
    EXPECT_EQ(t1->DateEpreuve.Value(), liste->FindByNum(1)->DateEpreuve.Value());
    ASSERT_EQ(
        EiCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE WHERE EPREUVE_ELEVE_ID = %1 AND "
                                "RESULTAT IS NULL")
                     .arg(t1->Id)),
        3);
    // Competences under subject 1 of test 1 and under test 2.
    TCompetenceMatiere competence;
    competence.Id = 555;
    tests->AjouteCompetences({&competence}, 1, school.subjectIds[1]);
    tests->AjouteCompetences({&competence}, 2, school.subjectIds[0]);

    // Test 1 loses subjects 1 (with a competence) and 2 (without) and gains
    // 3; test 2's definition is emptied; test 3 is new.
    TEpreuveIntegreeClasse *d1 = liste->FindByNum(1);
    d1->RetireMatiere(Matiere(1));
    d1->RetireMatiere(Matiere(2));
    d1->AddMatiere(Matiere(3));
    d1->TypeEvaluation = kEpreuveUAA;
    d1->DateEpreuve = TDateTime::EncodeDateTime(kEiAnnee + 1, 5, 2, 0, 0, 0, 0);
    liste->Add(d1);
    TEpreuveIntegreeClasse *d2 = liste->FindByNum(2);
    d2->TypeEvaluation = 0;
    d2->DateEpreuve = TDateTime();
    d2->RetireMatiere(Matiere(0));
    liste->Add(d2);
    Definition(*liste, 3, 0, {Matiere(4)});
    liste->Save();

    // Another grid's definitions of the same numbers leave the pupil's tests alone.
    TGrille autre(grille->ClasseCode, grille->GrilleCode + QStringLiteral("X"));
    autre.Ecole = ecole.get();
    Definition(*autre.GetEpreuvesIntegreesClasse(), 1, kEpreuveCertificative);
    autre.GetEpreuvesIntegreesClasse()->Save();
    eleve->MetAJourLesEpreuves(&autre);
    EXPECT_EQ(tests->FindByNum(QStringLiteral("1"))->TypeEpreuve, kEpreuveFormative);

    // No subject row can be written: the first test's change is not
    // stored at all, neither its type nor its dropped subject; no third test.
    const QString etat1 =
        QStringLiteral("SELECT TYPE_EPREUVE * 10 + (SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE m "
                       "WHERE m.EPREUVE_ELEVE_ID = e.EPREUVE_ELEVE_ID) FROM EPREUVE_ELEVE e "
                       "WHERE EPREUVE_NUM = '1'");
    ASSERT_EQ(EiCompte(etat1), kEpreuveFormative * 10 + 3);
    EiInstallePanne("EPREUVE_ELEVE_MATIERE", "INSERT");
    EXPECT_THROW(eleve->MetAJourLesEpreuves(grille), EDistributor);
    EiRetirePanne("EPREUVE_ELEVE_MATIERE");
    EXPECT_EQ(EiCompte(etat1), kEpreuveFormative * 10 + 3);
    EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE WHERE EPREUVE_NUM = '3'")), 0);
    eleve->ReleaseEpreuves();
    eleve->MetAJourLesEpreuves(grille);

    eleve->ReleaseEpreuves();
    tests = eleve->GetEpreuves();
    ASSERT_EQ(tests->Count(), 2);
    EXPECT_EQ(tests->FindByNum(QStringLiteral("2")), nullptr);
    const TEpreuveEleve *nouveau1 = tests->FindByNum(QStringLiteral("1"));
    ASSERT_NE(nouveau1, nullptr);
    EXPECT_EQ(nouveau1->TypeEpreuve, kEpreuveUAA);
    EXPECT_EQ(nouveau1->DateEpreuve.Value(),
              TDateTime::EncodeDateTime(kEiAnnee + 1, 5, 2, 0, 0, 0, 0).Value());
    QList<int> sujets;
    TEpreuveMatieres *m1 = const_cast<TEpreuveEleve *>(nouveau1)->GetMatieres();
    for (int i = 0; i < m1->Count(); ++i)
        sujets << m1->GetItem(i)->MatiereId;
    EXPECT_EQ(sujets, (QList<int>{school.subjectIds[0], school.subjectIds[1], school.subjectIds[3]}));
    const TEpreuveEleve *t3 = tests->FindByNum(QStringLiteral("3"));
    ASSERT_NE(t3, nullptr);
    EXPECT_EQ(const_cast<TEpreuveEleve *>(t3)->GetMatieres()->Count(), 1);
    EXPECT_EQ(t3->CodeGrille, grille->GrilleCode);
    // Test 2 took its subject row and competence with it.
    EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE_COMP")), 1);
    EXPECT_EQ(
        EiCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE m LEFT JOIN EPREUVE_ELEVE e ON "
                                "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.EPREUVE_ELEVE_ID IS NULL")),
        0);
}

// Definitions and results are the staff's report-card entries; the pupil's
// tests are teachers' writes, and so is the carry-over of stored results,
// unless the list holds the user's own changes.
TEST_F(EpreuvesIntegrees, RightsOfTheWrites)
{
    TEpreuvesIntegreesClasse precedentes(kEiClassePrec, kEiGrillePrec, kEiAnnee - 1);
    Definition(precedentes, 1, kEpreuveFormative);
    precedentes.Save();
    {
        TEpreuvesIntegrees anciens(eleve, &precedentes);
        auto *r = new TEpreuveIntegree;
        r->Definition = precedentes.GetItem(0);
        r->CoteOrale = QStringLiteral("B");
        anciens.Add(r);
        anciens.Save();
    }
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    Definition(*definitions, 1, kEpreuveFormative, {Matiere(0)}, true);
    Definition(*definitions, 2, kEpreuveFormative, {Matiere(0)});
    definitions->Save();

    TUser professeur;
    professeur.NomUtilisateur = QStringLiteral("M Martin");
    professeur.SessionOuverte = true;
    SessionDroits session(professeur);
    const QString lignesEi = QStringLiteral("SELECT COUNT(*) FROM EI_ELEVE");
    Definition(*definitions, 3, kEpreuveCertificative);
    EXPECT_THROW(definitions->Save(), EDroitRefuse);
    EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE ANNEE = %1").arg(kEiAnnee)), 2);
    EXPECT_THROW(definitions->Delete(definitions->FindByNum(2)), EDroitRefuse);
    EXPECT_NE(definitions->FindByNum(2), nullptr);

    // A change of the teacher's own in the list: the carry-over asks the right.
    TEpreuvesIntegrees *resultats = eleve->GetEpreuvesIntegrees();
    auto *saisi = new TEpreuveIntegree;
    saisi->Definition = definitions->FindByNum(2);
    resultats->Add(saisi);
    EXPECT_THROW(resultats->RecupereCotesPrecedentes(definitions), EDroitRefuse);
    EXPECT_EQ(EiCompte(lignesEi), 1);
    eleve->ReleaseEpreuves();
    eleve->GetEpreuvesIntegrees()->RecupereCotesPrecedentes(definitions);
    EXPECT_EQ(EiCompte(lignesEi), 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE_ORALE FROM EI_ELEVE WHERE EI_CLASSE_ID = %1")
                             .arg(definitions->FindByNum(1)->Id))
                  .toString(),
              QStringLiteral("B"));

    eleve->MetAJourLesEpreuves(grille);
    EXPECT_EQ(EiCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE")), 3);
}

// A pupil's tests land together: a subject row of the third test that cannot
// be written leaves none of the three, and the same lists, not read again,
// write them all once the cause is gone. The subject rows of tests made in
// that save are found again by a later change.
TEST_F(EpreuvesIntegrees, PupilsTestsWrittenTogether)
{
    TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
    Definition(*liste, 1, kEpreuveFormative, {Matiere(0), Matiere(1)});
    Definition(*liste, 2, kEpreuveCertificative, {Matiere(2)});
    Definition(*liste, 3, kEpreuveUAA, {Matiere(3)});
    liste->Save();
    const QString lignes = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM EPREUVE_ELEVE) * 100 + (SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE)");

    TDatabase *db = DataModule1->DBItm;
    const QString quand = QStringLiteral("NEW.MATIERE_ID = %1").arg(school.subjectIds[3]);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_ei() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_ei BEFORE INSERT ON EPREUVE_ELEVE_MATIERE FOR EACH ROW "
                           "WHEN (%1) EXECUTE FUNCTION panne_ei()")
                .arg(quand));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ei BEFORE INSERT ON EPREUVE_ELEVE_MATIERE WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(quand));
    }
    EXPECT_THROW(eleve->MetAJourLesEpreuves(grille), EDistributor);
    EiRetirePanne("EPREUVE_ELEVE_MATIERE");
    EXPECT_EQ(EiCompte(lignes), 0);

    eleve->MetAJourLesEpreuves(grille);
    EXPECT_EQ(EiCompte(lignes), 3 * 100 + 4);
    TEpreuvesEleve *tests = eleve->GetEpreuves();
    ASSERT_EQ(tests->Count(), 3);
    for (int i = 0; i < tests->Count(); ++i)
        EXPECT_GT(tests->GetItem(i)->Id, 0);

    tests->SetResultatMatiere(2, school.subjectIds[2], QStringLiteral("3"));
    tests->SetRemarquesMatiere(3, school.subjectIds[3], QStringLiteral("revoir"));
    tests->SetResultatMatiere(1, school.subjectIds[1], QStringLiteral("1"));
    const QString sujet = QStringLiteral(
        "SELECT COALESCE(m.RESULTAT, '') || '/' || COALESCE(m.REMARQUES, '') FROM EPREUVE_ELEVE_MATIERE m "
        "JOIN "
        "EPREUVE_ELEVE e ON e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.EPREUVE_NUM = '%1' AND "
        "m.MATIERE_ID = %2");
    EXPECT_EQ(FirstValue(sujet.arg(2).arg(school.subjectIds[2])).toString(), QStringLiteral("3/"));
    EXPECT_EQ(FirstValue(sujet.arg(3).arg(school.subjectIds[3])).toString(), QStringLiteral("/revoir"));
    EXPECT_EQ(FirstValue(sujet.arg(1).arg(school.subjectIds[1])).toString(), QStringLiteral("1/"));
    EXPECT_EQ(FirstValue(sujet.arg(1).arg(school.subjectIds[0])).toString(), QStringLiteral("/"));
    EXPECT_EQ(EiCompte(lignes), 3 * 100 + 4);

    // Read again, the pupil's tests are those written, and a second pass changes nothing.
    eleve->ReleaseEpreuves();
    eleve->MetAJourLesEpreuves(grille);
    EXPECT_EQ(EiCompte(lignes), 3 * 100 + 4);
    EXPECT_EQ(eleve->GetEpreuves()->FindByNum(QStringLiteral("3"))->GetMatieres()->Count(), 1);
}
