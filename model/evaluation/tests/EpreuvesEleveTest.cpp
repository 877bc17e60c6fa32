// A pupil's tests by number: the two lookups' exceptions, competences
// added once and cancelled to level 0, subject levels and remarks stored.

#include "core/Database.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kEpEleve = 51;
const QString kEpClasse = QStringLiteral("5 TQ");
const QString kEpGrille = QStringLiteral("GR'1");
constexpr int kEpMaths = 801;
constexpr int kEpFrancais = 802;

class EpreuvesEleve : public ::testing::Test
{
protected:
    EpreuvesEleve()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // Tests "3", "07" and "8" of the pupil, each with mathematics, "3"
        // with French too; and a test "5" of another grid.
        AjouteEpreuve(kEpEleve, kEpGrille, QStringLiteral("3"), {kEpMaths, kEpFrancais});
        AjouteEpreuve(kEpEleve, kEpGrille, QStringLiteral("07"), {kEpMaths});
        AjouteEpreuve(kEpEleve, kEpGrille, QStringLiteral("8"), {kEpMaths});
        AjouteEpreuve(kEpEleve, QStringLiteral("AUTRE"), QStringLiteral("5"), {kEpMaths});
        for (int i = 0; i < 3; ++i) {
            competences[i].Id = 901 + i;
            liste << &competences[i];
        }
    }

    static void AjouteEpreuve(int eleve, const QString &grille, const QString &num,
                              const QList<int> &matieres)
    {
        TEpreuvesEleve epreuves(eleve, kEpClasse, grille);
        auto *e = new TEpreuveEleve;
        e->EpreuveNum = num;
        e->CodeEtude = kEpClasse;
        e->CodeGrille = grille;
        e->TypeEpreuve = 2;
        epreuves.Add(e);
        for (int matiereId : matieres) {
            auto *m = new TEpreuveMatiere;
            m->MatiereId = matiereId;
            e->GetMatieres()->Add(m);
        }
        epreuves.Save();
    }

    static int Compte(const char *table)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    }

    std::unique_ptr<TestDataModule> env;
    TCompetenceMatiere competences[3];
    TCompetencesMatiereListe liste;
};

// Each operation by number and subject: a test number that is missing (as a
// number, "07" is not 7) or a subject the test does not cover raises its
// exception naming the pupil, and nothing is written.
TEST_F(EpreuvesEleve, LookupsRaiseTheirExceptionAndChangeNothing)
{
    TEpreuvesEleve epreuves(kEpEleve, kEpClasse, kEpGrille);
    ASSERT_EQ(epreuves.Count(), 3); // the other grid's test is not read
    ASSERT_NE(epreuves.FindByNum(QStringLiteral("3")), nullptr);
    EXPECT_EQ(epreuves.FindByNum(QStringLiteral("7")), nullptr);
    EXPECT_EQ(epreuves.FindByNum(QStringLiteral("03")), nullptr);
    EXPECT_NE(epreuves.FindByNum(QStringLiteral("07")), nullptr);

    TEpreuveCompetence entree;
    entree.CompetenceMatiereId = 901;
    const std::pair<const char *, std::function<void(int num, int matiere)>> operations[] = {
        {"AjouteCompetences", [&](int n, int m) { epreuves.AjouteCompetences(liste, n, m); }},
        {"RetireCompetences", [&](int n, int m) { epreuves.RetireCompetences(liste, n, m); }},
        {"EnregistreCompetence", [&](int n, int m) { epreuves.EnregistreCompetence(n, m, &entree); }},
        {"AnnuleCompetence", [&](int n, int m) { epreuves.AnnuleCompetence(n, m, &entree); }},
        {"SetResultatMatiere", [&](int n, int m) { epreuves.SetResultatMatiere(n, m, QStringLiteral("2")); }},
        {"SetRemarquesMatiere",
         [&](int n, int m) { epreuves.SetRemarquesMatiere(n, m, QStringLiteral("Bien")); }},
        {"GetMatiere", [&](int n, int m) { epreuves.GetMatiere(n, m); }},
    };
    const QString pasDEpreuve = QStringLiteral("Aucune épreuve n'a été créée pour l'élève (ID = 51)");
    const QString pasDeMatiere =
        QStringLiteral("La matière n'est pas liées à l'épreuve sélectionné pour l'élève (ID = 51)");
    for (const auto &[nom, operation] : operations) {
        SCOPED_TRACE(nom);
        for (int num : {7, 5, 4}) {
            try {
                operation(num, kEpMaths);
                ADD_FAILURE() << "test " << num << " found";
            } catch (const EEpreuveEleveNotFound &e) {
                EXPECT_EQ(e.Message(), pasDEpreuve);
            }
        }
        try {
            operation(3, 803);
            ADD_FAILURE() << "subject found";
        } catch (const EEpreuveMatiereNotFound &e) {
            EXPECT_EQ(e.Message(), pasDeMatiere);
        }
        EXPECT_EQ(Compte("EPREUVE_ELEVE_MATIERE_COMP"), 0);
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE WHERE RESULTAT IS NOT NULL "
                                      "OR REMARQUES IS NOT NULL"))
                .toInt(),
            0);
    }
    // No entry: nothing, not even the lookups.
    EXPECT_NO_THROW(epreuves.AnnuleCompetence(7, kEpMaths, nullptr));
    EXPECT_NO_THROW(epreuves.EnregistreCompetence(3, 803, nullptr));
    // Listing asks no lookup that raises.
    TEpreuveCompetenceLines lignes{{QStringLiteral("x"), nullptr}};
    EXPECT_EQ(epreuves.ListeCompetences(lignes, 7, kEpMaths), 0);
    EXPECT_TRUE(lignes.isEmpty());
    EXPECT_EQ(epreuves.ListeCompetences(lignes, 3, 803), 0);
}

// Competences are added once, a level is stored whether the entry is new or
// listed, a cancelled level stays as a row at 0, and a removed one leaves;
// what is stored reads back through a new list.
TEST_F(EpreuvesEleve, CompetencesAddedOnceLevelledCancelledAndRemoved)
{
    {
        TEpreuvesEleve epreuves(kEpEleve, kEpClasse, kEpGrille);
        epreuves.AjouteCompetences({liste[0], liste[1]}, 3, kEpMaths);
        epreuves.AjouteCompetences({liste[1], liste[2]}, 3, kEpMaths);
        EXPECT_EQ(Compte("EPREUVE_ELEVE_MATIERE_COMP"), 3);
        TEpreuveCompetenceLines lignes;
        ASSERT_EQ(epreuves.ListeCompetences(lignes, 3, kEpMaths), 3);
        EXPECT_EQ(lignes[0].first, QStringLiteral("901"));
        EXPECT_EQ(lignes[2].first, QStringLiteral("903"));
        for (const auto &l : lignes)
            EXPECT_EQ(l.second->Resultat, 0);

        // A listed entry given a level, and a new one given by the caller.
        lignes[1].second->Resultat = 2;
        epreuves.EnregistreCompetence(3, kEpMaths, lignes[1].second);
        auto *nouvelle = new TEpreuveCompetence;
        nouvelle->CompetenceMatiereId = 904;
        nouvelle->Resultat = 4;
        epreuves.EnregistreCompetence(3, kEpFrancais, nouvelle);
        lignes[0].second->Resultat = 3;
        epreuves.EnregistreCompetence(3, kEpMaths, lignes[0].second);
        epreuves.AnnuleCompetence(3, kEpMaths, lignes[0].second);
        epreuves.RetireCompetences({liste[2]}, 3, kEpMaths);

        epreuves.SetResultatMatiere(3, kEpMaths, QStringLiteral("0"));
        epreuves.SetRemarquesMatiere(3, kEpFrancais, QStringLiteral("Travail soigné"));
    }
    TEpreuvesEleve relue(kEpEleve, kEpClasse, kEpGrille);
    const struct
    {
        int matiere, competence;
        int niveau; // -1: no row
    } attendus[] = {{kEpMaths, 901, 0}, {kEpMaths, 902, 2}, {kEpMaths, 903, -1}, {kEpFrancais, 904, 4}};
    for (const auto &a : attendus) {
        SCOPED_TRACE(std::to_string(a.matiere) + "/" + std::to_string(a.competence));
        const TEpreuveCompetence *c =
            relue.GetMatiere(3, a.matiere)->GetCompetences()->FindByCompetence(a.competence);
        if (a.niveau < 0) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Resultat, a.niveau);
    }
    EXPECT_EQ(Compte("EPREUVE_ELEVE_MATIERE_COMP"), 3);
    // "0" is a cleared level, kept apart from a level never given.
    EXPECT_EQ(relue.GetMatiere(3, kEpMaths)->Resultat, QStringLiteral("0"));
    EXPECT_EQ(relue.GetMatiere(3, kEpFrancais)->Resultat, QString());
    EXPECT_EQ(relue.GetMatiere(3, kEpFrancais)->Remarques, QStringLiteral("Travail soigné"));
    EXPECT_EQ(relue.GetMatiere(8, kEpMaths)->GetCompetences()->Count(), 0);
}

// A deleted test takes its subject results and their competences with it.
TEST_F(EpreuvesEleve, ADeletedTestLeavesNoSubjectOrCompetenceRow)
{
    TEpreuvesEleve epreuves(kEpEleve, kEpClasse, kEpGrille);
    epreuves.AjouteCompetences(liste, 3, kEpMaths);
    epreuves.AjouteCompetences(liste, 8, kEpMaths);
    ASSERT_EQ(Compte("EPREUVE_ELEVE_MATIERE_COMP"), 6);
    epreuves.Delete(epreuves.FindByNum(QStringLiteral("3")));
    epreuves.Save();
    EXPECT_EQ(Compte("EPREUVE_ELEVE"), 3);
    EXPECT_EQ(Compte("EPREUVE_ELEVE_MATIERE"), 3);
    EXPECT_EQ(Compte("EPREUVE_ELEVE_MATIERE_COMP"), 3);
    EXPECT_EQ(
        TEpreuvesEleve(kEpEleve, kEpClasse, kEpGrille).GetMatiere(8, kEpMaths)->GetCompetences()->Count(), 3);
}

} // namespace
