// The recovery from the platform's text exports: each file layout and its
// refusal of a bad identifier, the pupils' check and the realignment of
// their identifiers across the tables that hold them, the absences checked
// and re-created (duplicates ignored, a fault rolling back the run), the
// meals, fees and pupils' fees with their guards.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "absences/AbsencesSchema.h"
#include "fees/FeesSchema.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/RecuperationLumeval.h"

#include <algorithm>

namespace {

using namespace recuperation;
using notesplateforme::NotesTexte;

// School year given to the fixture's school, to TEcole and to RecreeFrais. Some queries below
// spell 2024 out in their text, and the rows carry dates from October to December 2024, so a new
// value here means changing those too.
constexpr int kRlAnnee = 2024;

// Adds to NotesFixture the absences, fees and meals tables, four pupils and a loaded school. The
// tests reach the database through DataModule1->DBItm, seed rows with Sql and read the outcome
// back with Compte.
class RecuperationLumeval : public notesplateforme::NotesFixture
{
protected:
    // googletest constructs the fixture before it calls SetUp, so the three schemas are registered
    // by the time NotesFixture::SetUp runs.
    RecuperationLumeval()
    {
        RegisterAbsencesSchema();
        RegisterFeesSchema();
        RegisterMealsSchema();
    }
    // The order matters: the base fixture first, then the pupils and the justification type, and
    // the school object last so that it is built over rows already in place.
    void SetUp() override
    {
        NotesFixture::SetUp();
        BuildSchoolFixture({.students = 4, .year = kRlAnnee});
        // Type 9039 is the model the absences tests pass to RecreeAbsences. The refusal test uses
        // 4711, which is not inserted here.
        Sql(QStringLiteral("INSERT INTO TYPE_JUSTIF (TYPE_JUSTIF_ID, CODE_JUSTIF, TYPE_JUSTIF, VALIDE, LIBELLE) "
                           "VALUES (9039, 'M', 0, 1, 'Certificat médical')"));
        Relit();
    }
    // The school is released before NotesFixture::TearDown, so it does not outlive what the base
    // fixture takes down.
    void TearDown() override
    {
        m_ecole.reset();
        NotesFixture::TearDown();
    }
    // The explicit reset destroys the old school before the new one is constructed. Assigning
    // directly would build the second while the first was still alive.
    void Relit()
    {
        m_ecole.reset();
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRlAnnee, QString(), false, TDateTime(), std::nullopt,
                                           false);
    }
    // Returns the first column of the first row as an integer. That suits SELECT COUNT(*), which
    // yields one row even when nothing matches, and the single counter value read after a
    // realignment.
    static int Compte(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Runs f and turns its refusal into text that can be compared. Only Exception is caught, so an
    // error of another type still fails the test. When f does not throw, the marker text comes
    // back, which matches none of the expected messages and shows up plainly in the failure.
    template <typename F>
    static QString Refus(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("<aucun refus>");
    }
    std::unique_ptr<TEcole> m_ecole;
};

TEST_F(RecuperationLumeval, EachLayoutReadsItsFieldsAndABadIdentifierStopsTheReading)
{
    int effacees = 0;
    // Four rows go in and three come out: one is counted in effacees instead of being returned, so
    // an index into the result need not be the index of its row. The first row shows the fields:
    // its fourth, 1, reads as justified, and its fifth, 3, gives the type O.
    const auto absences = LitAbsences({QStringLiteral("12;2024-10-03;2;1;3"), QStringLiteral("12;2024-10-03;3;0;0"),
                                       QStringLiteral("13;2024-10-04;1;0;2"), QStringLiteral("14;2024-10-04;5;0;1")},
                                      effacees);
    EXPECT_EQ(effacees, 1);
    ASSERT_EQ(absences.size(), 3u);
    EXPECT_EQ(absences[0].Type, QStringLiteral("O"));
    EXPECT_TRUE(absences[0].Justifie);
    EXPECT_EQ(absences[0].Date, QDate(2024, 10, 3));
    EXPECT_EQ(absences[1].Type, QStringLiteral("R"));
    EXPECT_EQ(absences[2].Type, QStringLiteral("P"));

    // The meals export opens with a heading line, which yields no meal. In the first row a 0 as
    // date becomes 1 January 2099 and a 0 as time becomes 00:00. In the second, 12:15:00 loses its
    // seconds and the last field, 5, is the ProfId.
    const auto repas = LitRepas({QStringLiteral("entete"), QStringLiteral("12;3;0;0;3.50;700;0"),
                                 QStringLiteral("0;3;2024-11-30;12:15:00;4;701;5")});
    ASSERT_EQ(repas.size(), 2u);
    EXPECT_EQ(repas[0].Date, QDate(2099, 1, 1));
    EXPECT_EQ(repas[0].Heure, QStringLiteral("00:00"));
    EXPECT_DOUBLE_EQ(repas[0].Cout, 3.5);
    EXPECT_EQ(repas[1].Heure, QStringLiteral("12:15"));
    EXPECT_EQ(repas[1].ProfId, 5);

    // Fees also start with a heading line, and amounts use a point as decimal separator: 12.75
    // must come through unrounded.
    const auto frais = LitFrais({QStringLiteral("entete"), QStringLiteral("2264;Excursion;12.75;2024-10-01;2024-10-31")});
    ASSERT_EQ(frais.size(), 1u);
    EXPECT_EQ(frais[0].Libelle, QStringLiteral("Excursion"));
    EXPECT_DOUBLE_EQ(frais[0].Montant, 12.75);
    EXPECT_EQ(frais[0].DateEcheance, QDate(2024, 10, 31));

    // No heading here: the first line is already a pupil, and so it is for points and absences.
    const auto eleves = LitEleves({QStringLiteral("12;Dupont;Léa;M123")});
    ASSERT_EQ(eleves.size(), 1u);
    EXPECT_EQ(eleves[0].Matricule, QStringLiteral("M123"));
    // Points are split on a vertical bar, not a semicolon. The line ends with two empty fields,
    // which must be accepted as they are.
    const auto points = LitPoints({QStringLiteral("12|9|1|14||")});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Remarque, QString());

    // One reader with its input. The lambdas capture nothing, so each can be run more than once
    // with the same result.
    struct Cas
    {
        const char *nom;
        std::function<void()> lit;
    };
    const Cas cas[] = {
        {"élèves", [] { LitEleves({QStringLiteral("12;A;B;C"), QStringLiteral("x;A;B;C")}); }},
        {"absences", [] { int n = 0; LitAbsences({QStringLiteral("12;2024-10-03;2;1;3"), QStringLiteral("12;03/10/2024;2;1;3")}, n); }},
        {"points", [] { LitPoints({QStringLiteral("12|9|1|14||"), QStringLiteral("12|neuf|1|14||")}); }},
        {"commentaires", [] { LitCommentaires({QStringLiteral("12|1|a|b"), QStringLiteral("12|p|a|b")}); }},
        {"repas", [] { LitRepas({QStringLiteral("h"), QStringLiteral("12;3;0;0;abc;700;0")}); }},
        {"frais", [] { LitFrais({QStringLiteral("h"), QStringLiteral("F1;x;1;2024-10-01;2024-10-01")}); }},
        {"frais élèves", [] { LitFraisEleves({QStringLiteral("h"), QStringLiteral("1;2;")}); }},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_TRUE(Refus(c.lit).startsWith(QStringLiteral("Ligne 2 : "))) << NotesTexte(Refus(c.lit));
    }
}

TEST_F(RecuperationLumeval, PupilsAreMatchedByIdentifierThenByRegistrationNumber)
{
    // The list is a modifiable copy because VerifieEleves writes its findings into it: Marque
    // tells how a pupil was matched and IdFichier which identifier the file gives.
    // CarteReattribution then reads both.
    std::vector<TEleveBase> base = ElevesBase(*m_ecole);
    ASSERT_GE(base.size(), 3u);
    const TEleveBase a = base[0], b = base[1], c = base[2];
    // b's identifier with a's name: matched by a's registration number, not by identifier.
    const std::vector<TEleveFichier> fichier = {
        {b.EleveId + 5000, a.Nom, a.Prenom, a.Matricule.isEmpty() ? QStringLiteral("-") : a.Matricule},
        {b.EleveId, b.Nom, b.Prenom, b.Matricule},
        {8888, QStringLiteral("INCONNU"), QStringLiteral("Personne"), QStringLiteral("Z")},
    };
    // A pupil without a registration number would have gone into the file as a dash, leaving
    // nothing to match on, so the test stops here before the counts are looked at.
    ASSERT_FALSE(a.Matricule.isEmpty());
    // The first row's identifier is b's plus 5000, so a is found through the registration number
    // and marked 2. The second row finds b by identifier, marked 1. The third matches nobody and
    // goes to NonTrouves, while c has no row and keeps an empty mark.
    const TVerificationEleves v = VerifieEleves(fichier, base);
    EXPECT_EQ(v.ParId, 1);
    EXPECT_EQ(v.ParMatricule, 1);
    ASSERT_EQ(v.NonTrouves.size(), 1u);
    EXPECT_EQ(v.NonTrouves[0].EleveId, 8888);
    EXPECT_EQ(v.IdMaximum, 8888);
    EXPECT_EQ(base[0].Marque, QStringLiteral("2"));
    EXPECT_EQ(base[0].IdFichier, b.EleveId + 5000);
    EXPECT_EQ(base[1].Marque, QStringLiteral("1"));
    EXPECT_EQ(base[2].Marque, QString());
    // The map lists only pupils whose identifier changes. Pupil a takes the one from the file, b
    // already has the right one and gets no entry, and c, absent from the file, takes the next
    // number after the maximum: 8888 + 1 = 8889.
    const QHash<int, int> carte = CarteReattribution(base, v.IdMaximum);
    EXPECT_EQ(carte.value(a.EleveId), b.EleveId + 5000);
    EXPECT_FALSE(carte.contains(b.EleveId));
    EXPECT_EQ(carte.value(c.EleveId), 8889);
}

TEST_F(RecuperationLumeval, RealignmentMovesEveryTableKeyedByThePupilInOneTransaction)
{
    const std::vector<TEleveBase> base = ElevesBase(*m_ecole);
    ASSERT_GE(base.size(), 2u);
    const int a = base[0].EleveId, b = base[1].EleveId;
    // The absence belongs to a and the fee to b. With a row on one side only, a swap that moved
    // nothing, or merged both pupils, would change the counts below.
    Sql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, '2024-10-03', 2, 1)").arg(a));
    Sql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID) VALUES (77001, %1, 1)").arg(b));
    const auto lignes = [](const char *table, int id) {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ELEVE_ID = %2").arg(QLatin1String(table)).arg(id));
    };
    // Both counts are taken before the swap, since afterwards each must be found under the other
    // identifier. The assertion that a has at least one ETUDES row keeps the comparison from
    // passing on two empty sets.
    const int etudesA = lignes("ETUDES", a), etudesB = lignes("ETUDES", b);
    ASSERT_GT(etudesA, 0);
    // a and b swap their identifiers: no row may be lost or merged.
    ReattribueEleveIds(*DataModule1->DBItm, {{a, b}, {b, a}}, 0);
    EXPECT_EQ(lignes("ABSENCES", b), 1);
    EXPECT_EQ(lignes("ABSENCES", a), 0);
    EXPECT_EQ(lignes("FRAIS_ELEVE", a), 1);
    EXPECT_EQ(lignes("ETUDES", b), etudesA);
    EXPECT_EQ(lignes("ETUDES", a), etudesB);
    // In a swap neither identifier is free when the move starts, so a pupil may need a temporary
    // one in between. This checks that no negative identifier stays behind in ELEVES.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID < 0")), 0);
    // A pupil moved beyond the others: the counter follows.
    ReattribueEleveIds(*DataModule1->DBItm, {{a, 9500}}, 0);
    // This fee was b's at first; the swap gave it to a, and the second call carries it on to 9500.
    // The counter must then read 9500, or identifiers handed out later could collide with it.
    EXPECT_EQ(lignes("FRAIS_ELEVE", 9500), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'ELEVES'")), 9500);
}

// Both refusals must come before the first write. A map is acceptable only if no two pupils end on
// the same identifier, counting those who keep theirs.
TEST_F(RecuperationLumeval, RealignmentRefusesOverlappingIdentifiersAndWritesNothing)
{
    const std::vector<TEleveBase> base = ElevesBase(*m_ecole);
    ASSERT_GE(base.size(), 3u);
    const int a = base[0].EleveId, b = base[1].EleveId, c = base[2].EleveId;
    const int avant = Compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(a));
    struct Cas
    {
        const char *nom;
        QHash<int, int> carte;
        QString refus;
    };
    // First case: a is sent to c's identifier while c is not in the map and so stays where it is.
    // That differs from the swap in the previous test, where the target is vacated in the same
    // call. Second case: a and b are both sent to 9700.
    const Cas cas[] = {
        {"identifiant d'un élève laissé en place", {{a, c}},
         QStringLiteral("L'identifiant %1 est déjà celui d'un autre élève : rien n'a été modifié.").arg(c)},
        {"deux élèves sur un identifiant", {{a, 9700}, {b, 9700}},
         QStringLiteral("Deux élèves recevraient l'identifiant 9700 : rien n'a été modifié.")},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(Refus([&] { ReattribueEleveIds(*DataModule1->DBItm, k.carte, 0); }), k.refus);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(a)), avant);
    }
}

TEST_F(RecuperationLumeval, AbsencesAreCheckedThenRecreatedWithDuplicatesIgnored)
{
    const int e = ElevesBase(*m_ecole).at(0).EleveId;
    // This stored absence, 3 October in period 2, is the duplicate the file will bring again. It
    // has no justification.
    Sql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, :d, 2, 1)").arg(e),
        {{QStringLiteral("d"), Dt("2024-10-03 00:00:00")}});
    int effacees = 0;
    // The fourth field marks rows two and three as justified; rows one and four are not. Row one
    // has the pupil, date and period of the stored absence.
    std::vector<TAbsenceFichier> absences =
        LitAbsences({QStringLiteral("%1;2024-10-03;2;0;3").arg(e), QStringLiteral("%1;2024-10-03;3;1;3").arg(e),
                     QStringLiteral("%1;2024-10-04;1;1;2").arg(e), QStringLiteral("%1;2024-10-04;2;0;1").arg(e)},
                    effacees);
    // The result counts the absences missing from the database, 4 - 1 = 3. Missing ones are marked
    // 1 and the known one keeps an empty mark.
    EXPECT_EQ(VerifieAbsences(*DataModule1->DBItm, absences), 3);
    EXPECT_EQ(absences[0].Marque, QString());
    EXPECT_EQ(absences[1].Marque, QStringLiteral("1"));
    // An identifier of 0 counts as not filled in and is refused before the model is looked up. The
    // next call gives a number that is filled in but has no row in TYPE_JUSTIF, hence the other
    // message.
    EXPECT_EQ(Refus([&] { RecreeAbsences(*DataModule1->DBItm, *m_ecole, absences, 0, 9039, 19); }),
              QStringLiteral("Veuillez indiquer les ID des justificatifs"));
    EXPECT_EQ(Refus([&] { RecreeAbsences(*DataModule1->DBItm, *m_ecole, absences, 4711, 9039, 19); }),
              QStringLiteral("Le modèle de justificatif 4711 n'existe pas : rien n'a été enregistré."));
    // The two refused calls must have written nothing, otherwise this run would find more than one
    // duplicate. It writes three rows and ignores one, which with the stored absence makes four.
    const TResultatRecreation r = RecreeAbsences(*DataModule1->DBItm, *m_ecole, absences, 9039, 9039, 19);
    EXPECT_EQ(r.Ecrites, 3);
    EXPECT_EQ(r.Ignorees, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(e)), 4);
    // The join keeps absences linked to a justification, so it finds the two rows flagged as
    // justified.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES a JOIN JUSTIFICATIFS j ON j.JUSTIF_ID = a.JUSTIF_ID "
                                    "WHERE a.ELEVE_ID = %1 AND j.TYPE_JUSTIF_ID = 9039 AND j.USER_CODE = 'LMV'")
                         .arg(e)),
              2);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = 1 AND "
                                    "TYPE_ABSENCE = 2 AND CODE_USER = 'LMV'")
                         .arg(e)),
              1);
}

TEST_F(RecuperationLumeval, AFaultMidwayRollsTheWholeRunBackAndNamesTheRow)
{
    const int e = ElevesBase(*m_ecole).at(0).EleveId;
    int effacees = 0;
    // Only the middle row is justified and needs JUSTIFICATIFS. The first can therefore be written
    // before the fault, which gives the rollback something to undo.
    const std::vector<TAbsenceFichier> absences =
        LitAbsences({QStringLiteral("%1;2024-10-07;1;0;3").arg(e), QStringLiteral("%1;2024-10-07;2;1;3").arg(e),
                     QStringLiteral("%1;2024-10-07;3;0;3").arg(e)},
                    effacees);
    // The justified row cannot be written: its table is out of reach.
    Sql(QStringLiteral("ALTER TABLE JUSTIFICATIFS RENAME TO JUSTIFICATIFS_HORS"));
    const QString refus = Refus([&] { RecreeAbsences(*DataModule1->DBItm, *m_ecole, absences, 9039, 9039, 19); });
    // The name is put back before the checks, so the table is restored even when one of them
    // fails.
    Sql(QStringLiteral("ALTER TABLE JUSTIFICATIFS_HORS RENAME TO JUSTIFICATIFS"));
    // Only the start of the message is compared, because what follows the last colon depends on
    // the underlying error. The date is shown as day/month/year, unlike in the file.
    EXPECT_TRUE(refus.startsWith(QStringLiteral("Une erreur s'est produite pour l'élève : %1 - date : 07/10/2024 - "
                                                "période : 2 : ")
                                     .arg(e)))
        << NotesTexte(refus);
    // Zero, not one: the first row, sound in itself, must go with the failed one.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(e)), 0);
}

TEST_F(RecuperationLumeval, MealsRefuseWhenMealsFollowTheStartAndDeleteStaffLessRows)
{
    const int e = ElevesBase(*m_ecole).at(0).EleveId;
    Sql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, COUT) VALUES "
                       "(700, :d, 1, %1, 3)")
            .arg(e),
        {{QStringLiteral("d"), Dt("2024-11-28 00:00:00")}});
    // The first meal names neither pupil nor teacher and carries the number of the stored meal,
    // 700. The other two share number 701 on different days.
    const std::vector<TRepasFichier> repas =
        LitRepas({QStringLiteral("h"), QStringLiteral("0;1;2024-11-28;0;0;700;0"),
                  QStringLiteral("%1;2;2024-12-02;12:05;3.75;701;0").arg(e),
                  QStringLiteral("%1;2;2024-12-03;12:05;3.75;701;0").arg(e)});
    // The stored meal of 28 November falls after the start of 1 November, so the run is refused
    // and the count stays at one. With 29 November, used below, the same meal lies before the
    // start and does not block.
    EXPECT_EQ(Refus([&] { RecreeRepas(*DataModule1->DBItm, *m_ecole, repas, QDate(2024, 11, 1)); }),
              QStringLiteral("Cette prodécure ne peut être exécutée si des repas sont présentes à partir du 01-11-2024"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), 1);
    // Pupil 0 with a teacher number makes this a teacher's meal. The teacher must exist, so 987654
    // is refused by name.
    const std::vector<TRepasFichier> prof = LitRepas({QStringLiteral("h"), QStringLiteral("0;2;2024-12-02;0;3;702;987654")});
    EXPECT_EQ(Refus([&] { RecreeRepas(*DataModule1->DBItm, *m_ecole, prof, QDate(2024, 11, 29)); }),
              QStringLiteral("Prof ID : 987654 non trouvé"));
    // The row with no owner removes stored meal 700 instead of adding one. Of the two rows
    // numbered 701 one is written and the other ignored.
    const TResultatRecreation r = RecreeRepas(*DataModule1->DBItm, *m_ecole, repas, QDate(2024, 11, 29));
    EXPECT_EQ(r.Ignorees, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = 700")), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = 701 AND ANNEE_SCOLAIRE = "
                                    "2024 AND CODE_USER = 'Récup LMV' AND COUT = 3.75")),
              1);
}

TEST_F(RecuperationLumeval, FeesAndPupilsFeesKeepTheirGuards)
{
    const int e = ElevesBase(*m_ecole).at(0).EleveId;
    Sql(QStringLiteral("INSERT INTO FRAIS (FRAIS_ID, ANNEE_SCOLAIRE, LIBELLE, MONTANT) VALUES (2300, 2024, 'Ancien', 5)"));
    const std::vector<TFraisFichier> frais =
        LitFrais({QStringLiteral("h"), QStringLiteral("2301;Excursion;12.5;2024-10-01;2024-10-31"),
                  QStringLiteral("2302;Photo;4;2024-10-02;2024-11-02")});
    // Fee 2300 is stored, so a start of 2263 is refused. A start of 2300 passes in the next call
    // although that very fee exists: the argument is the last identifier allowed to be present,
    // and only higher ones block.
    EXPECT_EQ(Refus([&] { RecreeFrais(*DataModule1->DBItm, kRlAnnee, frais, 2263); }),
              QStringLiteral("Cette prodécure ne peut être exécutée si des frais sont présent à partir de l'ID 2263"));
    EXPECT_EQ(RecreeFrais(*DataModule1->DBItm, kRlAnnee, frais, 2300).Ecrites, 2);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = 2301 AND MONTANT = 12.5 AND "
                                    "AJOUTER_PAR = 'Récup LMV'")),
              1);

    Sql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID) VALUES (88001, %1, 2300)").arg(e));
    struct Cas
    {
        QString ligne, refus;
    };
    // The fields are pupil's fee, fee, pupil. Each line breaks one guard: number 88001 is already
    // taken, fee 4444 is unknown, pupil 999999 is unknown.
    const Cas cas[] = {
        {QStringLiteral("88001;2301;%1").arg(e), QStringLiteral("Le frais élève 88001 existe déjà : rien n'a été enregistré.")},
        {QStringLiteral("88002;4444;%1").arg(e),
         QStringLiteral("Le frais 4444 du frais élève 88002 n'existe pas : rien n'a été enregistré.")},
        {QStringLiteral("88003;2301;999999"),
         QStringLiteral("L'élève 999999 du frais élève 88003 n'existe pas : rien n'a été enregistré.")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.ligne.toStdString());
        // A good row, 88010, precedes the faulty one. If rows were written as they were checked,
        // it would remain in the table, so its absence shows that a single bad row keeps the whole
        // list out.
        const auto lignes = LitFraisEleves({QStringLiteral("h"), QStringLiteral("88010;2301;%1").arg(e), c.ligne});
        EXPECT_EQ(Refus([&] { RecreeFraisEleves(*DataModule1->DBItm, lignes); }), c.refus);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ELEVE_ID = 88010")), 0);
    }
    // The same good row, now alone, is accepted, which proves that the refusals above came from
    // the second row.
    const auto bonnes = LitFraisEleves({QStringLiteral("h"), QStringLiteral("88010;2301;%1").arg(e)});
    EXPECT_EQ(RecreeFraisEleves(*DataModule1->DBItm, bonnes).Ecrites, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ELEVE_ID = 88010 AND ELEVE_ID = %1").arg(e)), 1);
}

} // namespace
