// The decision writers of the pupil, the decision setter's question and
// notice, the general communication and the results' texts on the fixture
// school's cards.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/CommentairesBulletin.h"
#include "reportcard/ResultatsBulletin.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Builds a demo school of 24 pupils with report cards and picks one pupil on whom the tests write.
// Checks go both ways: through the loaded TEleve and through SQL on the stored row. GlobalParams
// is shared by the whole program, so it is saved at the start and put back at the end.
class DecisionEleve : public ::testing::Test
{
protected:
    // The copy is taken in the initialiser list, before the body changes the year.
    DecisionEleve() : sauve(GlobalParams)
    {
        // Order matters: the schemas are registered before the data module is created, and the
        // school is built before TEcole loads it.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 24});
        // The cards are committed before TEcole is created, so it and the tests read finished
        // rows.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Stops at the first pupil who has not left and whose class code starts with neither M nor
        // P. Pupils who left are passed over because Etude() reads only study rows without an exit
        // date.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id)) {
                eleve = ecole->GetEleveById(id);
                if (eleve && eleve->Classe && !eleve->Classe->ClasseCode.startsWith(QLatin1Char('M')) &&
                    !eleve->Classe->ClasseCode.startsWith(QLatin1Char('P')))
                    break;
            }
    }
    ~DecisionEleve() override
    {
        // The school goes first, while the data module it was loaded from still exists; env is
        // released after this body, with the members.
        ecole.reset();
        GlobalParams = sauve;
    }

    QVariant Etude(const char *colonne) const
    {
        // Reads the database and not the loaded pupil, so a test proves that the value was
        // written. The column name is pasted into the SQL, as a name cannot be bound like a value.
        return FirstValue(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 AND "
                                         "DATE_SORTIE IS NULL")
                              .arg(QLatin1String(colonne))
                              .arg(eleve->ELEVE_ID)
                              .arg(school.year));
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Belongs to ecole and is not deleted here.
    TEleve *eleve = nullptr;
};

TEST_F(DecisionEleve, LesEcrituresDeLaDecisionSontRelues)
{
    ASSERT_NE(eleve, nullptr);
    // Entry i goes to the columns numbered i + 1: restrictions[2] is read back from RESTRICTION3
    // and orientations[1] from CONSEIL2.
    TRestriction orientations[5];
    TRestriction restrictions[5];
    restrictions[0] = {QStringLiteral("Sciences"), 4};
    restrictions[2] = {QStringLiteral("Toutes"), 6};
    orientations[1] = {QStringLiteral("Latin"), 1};
    // The first number, the session, lands in RESULTAT and the second, the decision code, in
    // TYPE_RESULTAT. 0b0101000 has bits 3 and 5 set, one bit per form-section.
    eleve->SetResultat(1, 2, orientations, restrictions, 0b0101000, 7, true, QStringLiteral("Conseil"),
                       QStringLiteral("TQ"));
    EXPECT_EQ(Etude("RESULTAT").toInt(), 1);
    EXPECT_EQ(Etude("TYPE_RESULTAT").toInt(), 2);
    EXPECT_EQ(Etude("RESTRICTION1").toString(), QStringLiteral("Sciences"));
    EXPECT_EQ(Etude("RESTRICTION1_FORMESECTION").toInt(), 4);
    EXPECT_EQ(Etude("RESTRICTION3_FORMESECTION").toInt(), 6);
    EXPECT_EQ(Etude("CONSEIL2").toString(), QStringLiteral("Latin"));
    EXPECT_EQ(Etude("FORME_SECTION_AUTORISE").toInt(), 0b0101000);
    EXPECT_EQ(Etude("ATTESTATION_ID").toInt(), 7);
    EXPECT_EQ(Etude("CONSEIL").toString(), QStringLiteral("Conseil"));
    EXPECT_EQ(Etude("RESTRICTIONS").toString(), QStringLiteral("TQ"));
    // The loaded study must follow the write too, without being read again by the test.
    EXPECT_EQ(eleve->GetEtude().TYPE_RESULTAT, 2);

    // Clearing has to leave NULL and not 0 or an empty text, hence the isValid() checks; the
    // loaded study shows 0 for the code.
    eleve->ClearResultat(true);
    for (const char *c : {"RESULTAT", "TYPE_RESULTAT", "RESTRICTION1", "RESTRICTION1_FORMESECTION", "CONSEIL2",
                          "ATTESTATION_ID", "CONSEIL", "RESTRICTIONS", "FORME_SECTION_AUTORISE"}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(Etude(c).isValid());
    }
    EXPECT_EQ(eleve->GetEtude().TYPE_RESULTAT, 0);

    eleve->SetMotivation(true, QStringLiteral("Travail régulier"));
    EXPECT_EQ(Etude("MOTIVATION").toString(), QStringLiteral("Travail régulier"));
    // A text of blanks is stored as NULL, like the false flag and the zero further down.
    eleve->SetMotivation(true, QStringLiteral("   "));
    EXPECT_FALSE(Etude("MOTIVATION").isValid());
    eleve->SetSousReserve(true, true);
    EXPECT_EQ(Etude("FLG_SOUS_RESERVE").toInt(), 1);
    eleve->SetSousReserve(true, false);
    EXPECT_FALSE(Etude("FLG_SOUS_RESERVE").isValid());
    eleve->SetStageEffectue(true, 2);
    EXPECT_EQ(Etude("STAGE_EFFECTUE").toInt(), 2);
    eleve->SetStageEffectue(true, 0);
    EXPECT_FALSE(Etude("STAGE_EFFECTUE").isValid());
}

// A stored decision, a new request and what must follow. typeStocke 0 means that nothing is stored
// beforehand; oui is the answer given if the question comes.
struct CasSession
{
    int sessionStockee;
    int typeStocke;
    int session;
    bool question;
    bool oui;
    bool stocke;
};

TEST_F(DecisionEleve, SetDecisionDemandeAvantDeRemplacerUneAutreSession)
{
    ASSERT_NE(eleve, nullptr);
    // The question comes when a decision is stored for another session, as with session 2, type 1.
    // It does not come for the same session, for a stored type 3, or when nothing is stored.
    const CasSession cas[] = {
        {2, 1, 1, true, false, false}, {2, 1, 1, true, true, true}, {1, 1, 1, false, false, true},
        {2, 3, 1, false, false, true}, {0, 0, 2, false, false, true},
    };
    for (const CasSession &c : cas) {
        SCOPED_TRACE(std::to_string(c.sessionStockee) + "/" + std::to_string(c.typeStocke));
        const TRestriction vide[5];
        // The rows share one pupil and one database, so what the previous row stored is cleared
        // first.
        eleve->ClearResultat(true);
        if (c.typeStocke)
            eleve->SetResultat(c.sessionStockee, c.typeStocke, vide, vide, 0, 0, true, QString(), QString());
        TDecisionDemandee d;
        d.Code = 2;
        d.Session = c.session;
        d.Restrictions[0] = {QStringLiteral("Toutes"), 5};
        d.Orientations[0] = {QStringLiteral("Latin"), 1};
        QStringList questions;
        QList<int> notifies;
        // The first callback plays the question dialog and returns the row's answer; the second
        // records who is notified. Both capture by reference, so the two lists can be checked
        // after the call.
        const bool stocke = EnregistreDecision(
            *eleve, d,
            [&](const QString &q) {
                questions << q;
                return c.oui;
            },
            [&](TEleve &e) { notifies << e.ELEVE_ID; });
        EXPECT_EQ(stocke, c.stocke);
        EXPECT_EQ(questions.size(), c.question ? 1 : 0);
        // value(0) returns an empty string on an empty list, so a missing question fails the check
        // without reading past the end.
        if (c.question)
            EXPECT_EQ(questions.value(0),
                      QStringLiteral("Les résultats de cet élèves ont été encodés pour une autre session. "
                                     "Souhaitez-vous remplacer ceux-ci ?"));
        EXPECT_EQ(notifies, c.stocke ? QList<int>{eleve->ELEVE_ID} : QList<int>{});
        // After a refusal the type stored before must still be there.
        EXPECT_EQ(Etude("TYPE_RESULTAT").toInt(), c.stocke ? 2 : c.typeStocke);
        if (c.stocke) {
            EXPECT_EQ(Etude("RESULTAT").toInt(), c.session);
            // Code 2 keeps the AOB's restrictions; the orientations are the ARéO's only.
            EXPECT_EQ(Etude("RESTRICTION1").toString(), QStringLiteral("Toutes"));
            EXPECT_FALSE(Etude("CONSEIL1").isValid());
            // EnregistreDecision also changes the request: the entries that the code does not keep
            // are emptied in d itself.
            EXPECT_TRUE(d.Orientations[0].Texte.isEmpty());
        }
    }
}

TEST_F(DecisionEleve, LesOrientationsNeRestentQuAvecLeCode24)
{
    ASSERT_NE(eleve, nullptr);
    eleve->ClearResultat(true);
    TDecisionDemandee d;
    // The mirror of code 2: 24 keeps the orientations and drops the restrictions, both in the row
    // and in d.
    d.Code = 24;
    d.Restrictions[0] = {QStringLiteral("Toutes"), 5};
    d.Orientations[0] = {QStringLiteral("Latin"), 1};
    // Nothing is stored any more, so no question can arise, and null callbacks are accepted.
    ASSERT_TRUE(EnregistreDecision(*eleve, d, nullptr, nullptr));
    EXPECT_EQ(Etude("CONSEIL1").toString(), QStringLiteral("Latin"));
    EXPECT_FALSE(Etude("RESTRICTION1").isValid());
    EXPECT_TRUE(d.Restrictions[0].Texte.isEmpty());
}

TEST_F(DecisionEleve, LaCommunicationGeneraleCreeSaLigneManquante)
{
    // Without the row the first write has to insert it, while the second finds it and must update
    // it, which the count of 1 confirms.
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'"));
    EnregistreCommunicationGenerale(QStringLiteral("Bonnes vacances"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'")).toString(),
              QStringLiteral("Bonnes vacances"));
    // The copy in GlobalParams must change along with the row.
    EXPECT_EQ(GlobalParams.COMM_BULLE, QStringLiteral("Bonnes vacances"));
    EnregistreCommunicationGenerale(QStringLiteral("Bon travail"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'")).toInt(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'")).toString(),
              QStringLiteral("Bon travail"));

    // A user without the report cards' module writes nothing.
    const TUser avant = CurrentUser;
    // Starting from a user with all rights leaves the emptied Autorisation as the one cause of the
    // refusal.
    CurrentUser = UtilisateurTousDroits();
    CurrentUser.Autorisation = 0;
    // EXPECT and not ASSERT: the test must go on to the line that restores CurrentUser.
    EXPECT_THROW(EnregistreCommunicationGenerale(QStringLiteral("Refusé")), EDroitRefuse);
    CurrentUser = avant;
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'")).toString(),
              QStringLiteral("Bon travail"));
}

TEST_F(DecisionEleve, CartesDesMatieresCommentees)
{
    ASSERT_NE(eleve, nullptr);
    TBulletinEleve *b = eleve->GetBulletin();
    ASSERT_NE(b, nullptr);
    TBulletinElevePeriode *periode = b->GetPeriodes()->GetItem(0);
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    ASSERT_EQ(lignes->Count(), 4);
    const char *cotes[] = {"12", "11", "8", "NC"};
    const char *remarques[] = {"Bien", "Peut mieux faire", "", "Absent"};
    for (int i = 0; i < 4; ++i) {
        lignes->GetItem(i)->COTE = QString::fromLatin1(cotes[i]);
        lignes->GetItem(i)->SetRemarques(QString::fromUtf8(remarques[i]));
    }
    const QList<TCarteCommentaire> cartes = CartesCommentaires(periode);
    ASSERT_EQ(cartes.size(), 3);
    EXPECT_EQ(cartes[0].Matiere, lignes->GetItem(0)->GetLibelleMatiere());
    EXPECT_EQ(cartes[0].Cote, QStringLiteral("12/20"));
    // Out of 20, 12 is a pass, 11 is weak and 8 a failure; NC has no status.
    EXPECT_EQ(cartes[0].Statut, StatutReussi);
    EXPECT_EQ(cartes[0].Remarque, QStringLiteral("Bien"));
    EXPECT_EQ(cartes[1].Cote, QStringLiteral("11/20"));
    EXPECT_EQ(cartes[1].Statut, StatutFaible);
    EXPECT_EQ(cartes[2].Matiere, lignes->GetItem(3)->GetLibelleMatiere());
    EXPECT_EQ(cartes[2].Cote, QStringLiteral("non coté"));
    EXPECT_EQ(cartes[2].Statut, StatutAucun);
    lignes->GetItem(2)->SetRemarques(QStringLiteral("Insuffisant"));
    // Once it has a remark, the third subject takes index 2, ahead of the absent one.
    EXPECT_EQ(CartesCommentaires(periode).value(2).Statut, StatutEchec);
}

TEST_F(DecisionEleve, MoyennesDesCoursDeSciencesEtDesEnsembles)
{
    ASSERT_NE(eleve, nullptr);
    TBulletinEleve *b = eleve->GetBulletin();
    ASSERT_NE(b, nullptr);
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    ASSERT_EQ(periodes->Count(), 3);
    // Two science courses, one passed (36/60) and one failed (18/60).
    const char *cotes[2][3] = {{"10", "12", "14"}, {"5", "6", "7"}};
    // Over three periods of 20 the first course has 10 + 12 + 14 = 36 and the second 5 + 6 + 7 =
    // 18, each out of 60. The two other courses get 10 every time.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i)
            periodes->GetItem(p)->GetMatieres()->GetItem(i)->COTE =
                i < 2 ? QString::fromLatin1(cotes[i][p]) : QStringLiteral("10");
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    // 8 is the type asked for below. The courses of type 1 stay out, so the total is out of 120
    // and not 240.
    for (int i = 0; i < 4; ++i)
        lignes->GetItem(i)->GetMatiereClasse()->TYPE_MATIERE = i < 2 ? 8 : 1;

    const TMoyennes sciences = MoyennesMatieres(b, 8, 1);
    EXPECT_EQ(sciences.Titre, QStringLiteral("Moyennes cours de sciences"));
    ASSERT_EQ(sciences.Lignes.size(), 4);
    // Stops at the opening bracket: of the percentage itself only the closing " %)" is checked.
    const QString debut0 = QStringLiteral("   ") + lignes->GetItem(0)->GetLibelleMatiere() + QStringLiteral(" : 36/60   (");
    EXPECT_TRUE(sciences.Lignes[0].Texte.startsWith(debut0)) << sciences.Lignes[0].Texte.toStdString();
    EXPECT_TRUE(sciences.Lignes[0].Texte.endsWith(QStringLiteral(" %)")));
    EXPECT_EQ(sciences.Lignes[0].Couleur, TCouleurLigne::Noir);
    EXPECT_TRUE(sciences.Lignes[1].Texte.contains(QStringLiteral(" : 18/60   (")));
    EXPECT_EQ(sciences.Lignes[1].Couleur, TCouleurLigne::Rouge);
    // A blank line parts the two courses from the total, which makes four lines.
    EXPECT_TRUE(sciences.Lignes[2].Texte.isEmpty());
    // (36 + 18) / 120.
    EXPECT_EQ(sciences.Lignes[3].Texte, QStringLiteral("   Total cours de sciences : 45,00 %"));
    EXPECT_EQ(sciences.Lignes[3].Couleur, TCouleurLigne::Rouge);

    const TMoyennes seconde = MoyennesMatieres(b, 8, 2);
    EXPECT_EQ(seconde.Titre, QStringLiteral("Moyennes cours de sciences (2e session)"));

    const TMoyennes ensembles = MoyennesEnsembles(b);
    EXPECT_EQ(ensembles.Titre, QStringLiteral("Moyennes par ensemble de cours"));
    ASSERT_EQ(ensembles.Lignes.size(), 3);
    // A set at 0,00 % still gets its line, in red.
    EXPECT_EQ(ensembles.Lignes[0].Texte, QStringLiteral("   Cours Généraux : 0,00 %"));
    EXPECT_EQ(ensembles.Lignes[0].Couleur, TCouleurLigne::Rouge);
    // 10 out of 20 throughout gives 50 %, which already counts as passed. With the science pair it
    // would be 114 / 240, or 47,50 %.
    EXPECT_EQ(ensembles.Lignes[1].Texte, QStringLiteral("   Activité - Cours Techniques : 50,00 %"));
    EXPECT_EQ(ensembles.Lignes[1].Couleur, TCouleurLigne::Noir);
    EXPECT_EQ(ensembles.Lignes[2].Texte, QStringLiteral("   Travaux Pratiques : 0,00 %"));
}

} // namespace
