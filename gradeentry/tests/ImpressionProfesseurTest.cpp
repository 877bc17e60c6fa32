/*
 * Checks how the teacher's printed documents are built: the rules that decide which reports are
 * offered and to whom, the grade sheet, the report card and the platform access document. The
 * first two tests call those rules with plain values. The others work on a demo school in a test
 * database: they load a teacher's first subject, change rows by SQL or objects in memory, and
 * build a report again. Rows changed after loading are seen once the cached school and teacher
 * list are dropped and the subject is loaded anew. The reports come back as trees of "name=value"
 * strings, which the tests search by name.
 */
#include "gradeentry/ImpressionProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/ReportFields.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <memory>

using namespace espacefixture;
namespace IP = ImpressionProfesseur;

namespace {

// The equals sign is part of the prefix searched, so CM1 does not pick up "CM1ECHEC=1", nor
// NomELeve the entry "NomELeve3=...". An entry with nothing after the sign gives an empty string,
// while a name not found gives "<absent>"; the tests below rely on that difference. The first
// match wins.
QString ValeurImpr(const QStringList &champs, const QString &nom)
{
    for (const QString &c : champs)
        if (c.startsWith(nom + QLatin1Char('=')))
            return c.mid(nom.size() + 1);
    return QStringLiteral("<absent>");
}

TEST(ImpressionProfesseurRegles, OfferAndChoiceRulesByGeneration)
{
    EXPECT_EQ(
        IP::Rapports(1, QStringLiteral("ecole.api.lumeval.be")),
        (QStringList{QStringLiteral("Feuilles de cotes professeur"), QStringLiteral("Bulletin professeur"),
                     QStringLiteral("Document d'accès à la plateforme internet")}));
    // An address made of blanks counts as none, which drops the third title. Generation 2 has two
    // titles even with a real address.
    EXPECT_EQ(IP::Rapports(1, QStringLiteral("  ")).size(), 2) << "no platform address, no access document";
    EXPECT_EQ(IP::Rapports(2, QStringLiteral("ecole.api.lumeval.be")).size(), 2);
    // The indexes 0 to 2 give the template names in the same order as the three titles expected
    // above.
    EXPECT_EQ(IP::NomModele(0), QStringLiteral("NoteProf2"));
    EXPECT_EQ(IP::NomModele(1), QStringLiteral("BullProf"));
    EXPECT_EQ(IP::NomModele(2), QStringLiteral("DocumentPlateforme"));

    // The id 7 passed last in the call is the one the choice is compared with. With the flag true
    // and generation 1, {7} and the empty list pass, while {7, 8} and {8} fail because they hold
    // another id. With the flag false, or in generation 2, {7, 8} passes.
    const struct
    {
        bool utilisateur;
        int generation;
        QList<int> choisis;
        bool permis;
    } choix[] = {
        {true, 1, {7}, true},     {true, 1, {7, 8}, false}, {true, 1, {8}, false},
        {false, 1, {7, 8}, true}, {true, 2, {7, 8}, true},  {true, 1, {}, true},
    };
    for (const auto &c : choix) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(c.utilisateur)
                         .arg(c.generation)
                         .arg(c.choisis.size())
                         .toStdString());
        EXPECT_EQ(IP::ChoixPermis(c.utilisateur, c.generation, c.choisis, 7), c.permis);
    }

    // The preview question: generation 1 from two teachers, generation 2 from one.
    EXPECT_FALSE(IP::QuestionApercu(1, 1));
    EXPECT_TRUE(IP::QuestionApercu(1, 2));
    EXPECT_FALSE(IP::QuestionApercu(2, 0));
    EXPECT_TRUE(IP::QuestionApercu(2, 1));
    EXPECT_TRUE(IP::ApercuSansQuestion(1));
    EXPECT_FALSE(IP::ApercuSansQuestion(2));
}

TEST(ImpressionProfesseurRegles, QuestionCountsTeachersWithoutPasswordInSingularAndPlural)
{
    // The whole text is compared, line breaks included. Between 1 and 3 teachers three places
    // change besides the number: professeur, celui-ci and ce dernier take their plural forms,
    // while the closing question stays the same.
    EXPECT_EQ(IP::QuestionSansMotDePasse(1),
              QStringLiteral(
                  "Il y a 1 professeur sans mot de passse.\r\nAucun accès n'a été créé pour celui-ci sur "
                  "la plateforme.\r\nDonc, aucun document ne sera imprimé pour ce dernier.\r\nSouhaitez-"
                  "vous imprimer un document pour les autres professeurs ?"));
    EXPECT_EQ(IP::QuestionSansMotDePasse(3),
              QStringLiteral(
                  "Il y a 3 professeurs sans mot de passse.\r\nAucun accès n'a été créé pour ceux-ci sur "
                  "la plateforme.\r\nDonc, aucun document ne sera imprimé pour ces derniers.\r\nSouhaitez-"
                  "vous imprimer un document pour les autres professeurs ?"));
}

// Googletest builds a new object of this class for each test, so a test's SQL changes and reloads
// start from a freshly built school. The school and the teacher list are caches: a test that
// updates rows resets both before calling Sujet again, otherwise it would go on with the objects
// loaded earlier.
class ImpressionProfesseurDonnees : public ::testing::Test
{
protected:
    ImpressionProfesseurDonnees()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // The date falls in the second calendar year of the school year: for 2024-2025 it is 10
        // February 2025. Fixing it keeps the teacher's tree and the printed date independent of
        // the day the tests run.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // The global year is saved before it is overwritten, so that the destructor can give it
        // back to the tests that follow.
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kAnneeEspace;
    }
    ~ImpressionProfesseurDonnees() override
    {
        // The loaded objects go while the test year and fixed clock are still in force. The
        // database module is a member, so it is destroyed after this body has ended and outlives
        // them.
        profs.reset();
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
        Clock::Reset();
    }

    // The check stands here because ASSERT macros return from the function and cannot be used in a
    // constructor. A failure at this point keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // The school is built at the first call and then shared. After ecole.reset() the next call
    // builds a new one, which is how changed rows reach the reports.
    TEcole &Ecole()
    {
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }

    // The teacher's first subject as the hidden tree holds it: one class per
    // label, pupils by name.
    IP::TSujetImpression Sujet(int professeurId)
    {
        // Each call replaces the teacher list, so profs->GetItem(0) in a test refers to the
        // teacher asked for last. The school is kept unless the test has reset it.
        profs = std::make_unique<TProfsBulletin>(&Ecole(), professeurId);
        TArbreProfesseur arbre = ListeArbreProfesseur(*profs->GetItem(0), Clock::Today(), kAnneeEspace);
        IP::TSujetImpression s;
        // A teacher without a subject gives an empty result; the tests check the number of classes
        // before they use the first one.
        if (arbre.Sujets.isEmpty())
            return s;
        TSujetProfesseur &sujet = arbre.Sujets.first();
        s.Libelle = sujet.Matiere->LIBELLE_OFFICIEL;
        s.Matiere = sujet.Matiere;
        // Sorting comes before grouping: pupils are appended in sorted order within their class,
        // and the classes follow the order in which their first pupil turns up.
        SortLines(sujet.Eleves);
        for (const auto &l : sujet.Eleves) {
            const QString classe = l.second->Classe->GetLibelle();
            auto it = std::find_if(s.Classes.begin(), s.Classes.end(),
                                   [&](const IP::TClasseImpression &c) { return c.Libelle == classe; });
            if (it == s.Classes.end()) {
                s.Classes.append({classe, {}});
                // Appending may move the list's storage, so the old iterator cannot be used any
                // more; the new one is taken on the element just added.
                it = s.Classes.end() - 1;
            }
            // The pupil is held by pointer beside the name, not copied. Code that resets the
            // caches must therefore keep the ELEVE_ID and look the pupil up again.
            it->Eleves.append({l.second->GetNomPrenom(), l.second});
        }
        return s;
    }

    // The pupil's line of the teacher B's subject in a period.
    void Ligne(int eleveId, int periode, const QString &cote, const QString &comportement)
    {
        // An empty grade or behaviour is written as a NULL of string type, not as an empty string.
        // The card line refers to the subject through its class record, hence the inner query from
        // the subject to the MATIERESCLASSEID values of the year. The values are bound in the
        // order of the question marks. Objects already loaded do not change.
        ExecEspace(
            QStringLiteral(
                "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ?, COTE_COMPORTEMENT = ? WHERE BULLETINID = "
                "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND "
                "PERIODE_NUM = ? AND MATIEREID IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE "
                "MATIEREID = ? AND ANNEESCOLAIRE = ?)"),
            {cote.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cote),
             comportement.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(comportement),
             eleveId, kAnneeEspace, periode, fixture.school.subjectIds.at(1), kAnneeEspace});
    }

    int anneeAvant = 0;
    // Members are destroyed in reverse order of declaration, so env must stay declared before the
    // objects loaded from its database.
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TProfsBulletin> profs;
};

TEST_F(ImpressionProfesseurDonnees, GradeSheetsHoldThreeNamesALineAndSkipClassesWithoutOpenPeriod)
{
    IP::TSujetImpression sujet = Sujet(fixture.profB);
    ASSERT_EQ(sujet.Classes.size(), 1);
    IP::TClasseImpression classe = sujet.Classes.first();
    // Seven pupils: the class's own, completed with pupils of class A.
    IP::TSujetImpression sujetA = Sujet(fixture.profA);
    // The class is filled up to seven without taking the same pupil twice, and the loop after it
    // cuts a larger class down. Seven is two full lines of three names plus one, which exercises a
    // partly filled last line.
    for (const auto &c : sujetA.Classes)
        for (const auto &e : c.Eleves)
            if (classe.Eleves.size() < 7 && !classe.Eleves.contains(e))
                classe.Eleves.append(e);
    while (classe.Eleves.size() > 7)
        classe.Eleves.removeLast();
    ASSERT_EQ(classe.Eleves.size(), 7);
    sujet.Classes = {classe};

    TReportDataTree feuille =
        IP::FeuilleCotes(QStringLiteral("DUPONT Jean"), &sujet, 1, QStringLiteral("Athénée"), kAnneeEspace);
    EXPECT_EQ(ValeurImpr(feuille.Variables, QStringLiteral("NomProf")), QStringLiteral("DUPONT Jean"));
    EXPECT_EQ(ValeurImpr(feuille.Variables, QStringLiteral("Matiere")), sujet.Libelle);
    EXPECT_EQ(ValeurImpr(feuille.Variables, QStringLiteral("NomEcole")), QStringLiteral("Athénée"));
    EXPECT_EQ(ValeurImpr(feuille.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2024-2025"));
    ASSERT_EQ(feuille.Count(), 1);
    const TReportDataNode &n = feuille.Node(0);
    EXPECT_EQ(ValeurImpr(n.Values, QStringLiteral("Classe")), classe.Libelle);
    EXPECT_EQ(ValeurImpr(n.Values, QStringLiteral("Periode")), QStringLiteral("Pâques"));
    EXPECT_EQ(ValeurImpr(n.Values, QStringLiteral("CoteMax")), QStringLiteral("20"));
    ASSERT_EQ(n.LineCount(), 3);
    EXPECT_EQ(n.Line(0).Values.size(), 3);
    EXPECT_EQ(n.Line(1).Values.size(), 3);
    EXPECT_EQ(n.Line(2).Values, (QStringList{QStringLiteral("NomELeve=") + classe.Eleves.at(6).first}));
    EXPECT_EQ(ValeurImpr(n.Line(1).Values, QStringLiteral("NomELeve3")), classe.Eleves.at(5).first);

    // No open period in the model: the class is left out, the variables stay.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = (SELECT MODELEID "
                       "FROM BULLETIN_CLASSE WHERE CODEETUDE = ? AND ANNEESCOLAIRE = ?)"),
        {fixture.classeB, kAnneeEspace});
    ecole.reset();
    profs.reset();
    IP::TSujetImpression ferme = Sujet(fixture.profB);
    const TReportDataTree vide = IP::FeuilleCotes(QStringLiteral("X"), &ferme, 2, QString(), kAnneeEspace);
    EXPECT_EQ(vide.Count(), 0);
    EXPECT_EQ(ValeurImpr(vide.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2024-2025"));
    // A null subject is accepted and gives a sheet without classes.
    EXPECT_EQ(IP::FeuilleCotes(QStringLiteral("X"), nullptr, 1, QString(), kAnneeEspace).Count(), 0);
}

TEST_F(ImpressionProfesseurDonnees, GenerationOneLooksOnlyAtTheCardsPeriods)
{
    // The third period is the open one, and the first pupil's card has two.
    IP::TSujetImpression sujet = Sujet(fixture.profB);
    ASSERT_EQ(sujet.Classes.size(), 1);
    // The identifier is kept because the pupil is loaded again after the reset.
    const int premier = sujet.Classes.first().Eleves.first().second->ELEVE_ID;
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = 3 THEN '1' ELSE "
                       "'0' END WHERE MODELEID = (SELECT MODELEID FROM BULLETIN_CLASSE WHERE CODEETUDE = ? "
                       "AND ANNEESCOLAIRE = ?)"),
        {fixture.classeB, kAnneeEspace});
    // A table name cannot be bound as a parameter, so it is put into the text. Period 3 is removed
    // from both tables for this one pupil; the class's model still has it, open.
    for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE"})
        ExecEspace(
            QStringLiteral("DELETE FROM %1 WHERE PERIODE_NUM = 3 AND BULLETINID = (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?)")
                .arg(QLatin1String(table)),
            {premier, kAnneeEspace});
    ecole.reset();
    profs.reset();
    sujet = Sujet(fixture.profB);
    // Generation 1 finds no open period on the first pupil's card, which stops at period 2, and
    // leaves the class out. Generation 2, given the same subject, still finds period 3, printed as
    // Juin.
    EXPECT_EQ(IP::FeuilleCotes(QString(), &sujet, 1, QString(), kAnneeEspace).Count(), 0);
    const TReportDataTree g2 = IP::FeuilleCotes(QString(), &sujet, 2, QString(), kAnneeEspace);
    ASSERT_EQ(g2.Count(), 1);
    EXPECT_EQ(ValeurImpr(g2.Node(0).Values, QStringLiteral("Periode")), QStringLiteral("Juin"));
}

TEST_F(ImpressionProfesseurDonnees, TeacherReportCardCaptionsValuesBehaviourAndZeroAnnualMaximum)
{
    // Only the third period has a behaviour maximum.
    ExecEspace(QStringLiteral(
                   "UPDATE BULLETIN_CLASSE_PERIODE SET COTE_COMPOR = 0 WHERE PERIODENUM < 3 AND "
                   "BULLETINCLASSEID IN (SELECT BULLETINCLASSEID FROM BULLETIN_CLASSE WHERE CODEETUDE = ? "
                   "AND ANNEESCOLAIRE = ?)"),
               {fixture.classeB, kAnneeEspace});
    IP::TSujetImpression sujet = Sujet(fixture.profB);
    ASSERT_EQ(sujet.Classes.size(), 1);
    ASSERT_GE(sujet.Classes.first().Eleves.size(), 2);
    // The cards are read again below: only the identifiers are kept.
    const int idNote = sujet.Classes.first().Eleves.at(0).second->ELEVE_ID;
    const int idSans = sujet.Classes.first().Eleves.at(1).second->ELEVE_ID;
    // The first pupil has grades in periods 1 and 2 and a behaviour mark in period 3; the second
    // has a behaviour mark in period 3 and no grade. This separates a total over some periods from
    // no total at all.
    Ligne(idNote, 1, QStringLiteral("7"), QString());
    Ligne(idNote, 2, QStringLiteral("15"), QString());
    Ligne(idNote, 3, QString(), QStringLiteral("9"));
    for (int p : {1, 2})
        Ligne(idSans, p, QString(), QString());
    Ligne(idSans, 3, QString(), QStringLiteral("8"));
    ecole.reset();
    profs.reset();
    sujet = Sujet(fixture.profB);

    // The text starts as "?" so that the check for an empty warning proves the call cleared it,
    // not merely that it left it alone.
    QString avertissement = QStringLiteral("?");
    const TReportDataTree b =
        IP::BulletinProfesseur(QStringLiteral("B"), profs->GetItem(0)->Professeur, &sujet,
                               QStringLiteral("Athénée"), kAnneeEspace, &avertissement);
    EXPECT_TRUE(avertissement.isEmpty());
    EXPECT_EQ(ValeurImpr(b.Variables, QStringLiteral("Matiere")), sujet.Libelle);
    EXPECT_NE(ValeurImpr(b.Variables, QStringLiteral("COURS")), QStringLiteral("<absent>"));
    ASSERT_EQ(b.Count(), 1);
    const QStringList &n = b.Node(0).Values;
    // The columns are the three periods, then total, maximum and percentage, which have a caption
    // but no type, then behaviour. Periods 1 and 2 have a behaviour maximum of 0 and get no
    // behaviour column, so Juin comes directly as column 7 and there is no column 8.
    const QStringList attendus[] = {{"1", "Noël", "Cote"},        {"2", "Pâques", "Cote"},
                                    {"3", "Juin", "Cote"},        {"4", "Total", "<absent>"},
                                    {"5", "Maximum", "<absent>"}, {"6", "Pourcentage", "<absent>"},
                                    {"7", "Juin", "A.T."}};
    for (const QStringList &a : attendus) {
        SCOPED_TRACE(a.at(0).toStdString());
        EXPECT_EQ(ValeurImpr(n, QStringLiteral("LibPoint") + a.at(0)), a.at(1));
        EXPECT_EQ(ValeurImpr(n, QStringLiteral("TypPoint") + a.at(0)), a.at(2));
    }
    EXPECT_EQ(ValeurImpr(n, QStringLiteral("LibPoint8")), QStringLiteral("<absent>"));

    // Lines are found by the pupil's name, since the tree carries no identifier here. An unknown
    // name gives an empty list, which the assertion below catches before the values are compared.
    auto ligneDe = [&](const QString &nom) -> QStringList {
        for (int i = 0; i < b.Node(0).LineCount(); ++i)
            if (ValeurImpr(b.Node(0).Line(i).Values, QStringLiteral("NomELeve")) == nom)
                return b.Node(0).Line(i).Values;
        return {};
    };
    auto nomDe = [&](int id) -> QString {
        for (const auto &e : sujet.Classes.first().Eleves)
            if (e.second->ELEVE_ID == id)
                return e.first;
        return {};
    };
    const QStringList avec = ligneDe(nomDe(idNote));
    const QStringList sans = ligneDe(nomDe(idSans));
    ASSERT_FALSE(avec.isEmpty() || sans.isEmpty());
    // For the graded pupil the total is 7 + 15 = 22. Period 3 has no grade, so its maximum is left
    // out and the maximum is 20 + 20 = 40, giving 22 / 40 = 55%. The 7 carries a CM1ECHEC entry,
    // the 15 has none. Without any grade there is no maximum to divide by: total, maximum and
    // percentage are present but empty, and the behaviour mark is still printed.
    const struct
    {
        const QStringList *ligne;
        const char *nom;
        const char *valeur;
    } valeurs[] = {
        {&avec, "CM1", "7"},        {&avec, "CM1ECHEC", "1"},
        {&avec, "CM2", "15"},       {&avec, "CM2ECHEC", "<absent>"},
        {&avec, "CM3", ""},         {&avec, "CM4", "22,00"},
        {&avec, "CM5", "40"},       {&avec, "CM6", "55%"},
        {&avec, "CM7", "9"},        {&sans, "CM1", ""},
        {&sans, "CM4", ""},         {&sans, "CM5", ""},
        {&sans, "CM6", ""},         {&sans, "CM7", "8"},
        {&sans, "CM8", "<absent>"},
    };
    for (const auto &v : valeurs) {
        SCOPED_TRACE(std::string(v.ligne == &avec ? "graded " : "ungraded ") + v.nom);
        EXPECT_EQ(ValeurImpr(*v.ligne, QString::fromLatin1(v.nom)), QString::fromUtf8(v.valeur));
    }
}

TEST_F(ImpressionProfesseurDonnees, APupilWithoutTheSubjectStopsTheReportCardWithTheWarning)
{
    IP::TSujetImpression sujet = Sujet(fixture.profB);
    ASSERT_EQ(sujet.Classes.size(), 1);
    ASSERT_GE(sujet.Classes.first().Eleves.size(), 3);
    const int troisieme = sujet.Classes.first().Eleves.at(2).second->ELEVE_ID;
    // Only the period 2 line of the subject is deleted. One period lacking is enough to stop the
    // report, even though the pupil's other periods remain.
    ExecEspace(QStringLiteral(
                   "DELETE FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = 2 AND BULLETINID = (SELECT "
                   "BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ? AND ANNEESCOLAIRE = ?) AND MATIEREID "
                   "IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE MATIEREID = ?)"),
               {troisieme, kAnneeEspace, fixture.school.subjectIds.at(1)});
    ecole.reset();
    profs.reset();
    sujet = Sujet(fixture.profB);
    QString avertissement;
    const TReportDataTree b = IP::BulletinProfesseur(QStringLiteral("B"), profs->GetItem(0)->Professeur,
                                                     &sujet, QString(), kAnneeEspace, &avertissement);
    EXPECT_EQ(avertissement, PlanColonnes::MessageMatiereManquante());
    // The report is cut short, not discarded: the class node remains with the lines already made
    // for the pupils at indexes 0 and 1. A caller must look at the warning to know that the list
    // is incomplete.
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.Node(0).LineCount(), 2) << "the two pupils before him are printed";
}

TEST_F(ImpressionProfesseurDonnees, AccessDocumentRefusalsUserCodeAndFields)
{
    TProfesseurs *liste = Ecole().GetProfesseurs();
    TProfesseur *a = liste->FindById(fixture.profA);
    TProfesseur *b = liste->FindById(fixture.profB);
    TProfesseur *c = liste->FindById(fixture.school.obsoleteTeacherId);
    ASSERT_TRUE(a && b && c);
    // The three teachers cover an encrypted password with a login code, a plain password without a
    // code, and a password of blanks. They are set on the loaded objects, not written to the
    // database here.
    a->MOT_PASSE = Secrets::Encrypt(QStringLiteral("s3cret"));
    a->CODE_LOGIN = QStringLiteral("ALOGIN");
    b->MOT_PASSE = QStringLiteral("clair");
    b->CODE_LOGIN.clear();
    c->MOT_PASSE = QStringLiteral("   ");

    EXPECT_EQ(IP::RefusDocumentPlateforme({}),
              QStringLiteral("Veuillez cocher un ou plusieurs professeurs dans la "
                             "liste."));
    // Blanks count as no password. The refusal applies when none of the chosen teachers has one;
    // with a and c together the printing goes on and c is merely counted.
    EXPECT_EQ(IP::RefusDocumentPlateforme({c}),
              QStringLiteral(
                  "Ce compte professeur ne possède aucun mot de passe.\r\nUn mot de passe doit être défini "
                  "afin d'avoir accès à la plateforme."));
    EXPECT_EQ(IP::RefusDocumentPlateforme({a, c}), QString());
    EXPECT_EQ(IP::SansMotDePasse({a, b, c}), 1);

    // The teacher without a password gets no sheet, so three teachers give two sheets, in the
    // order of the list passed.
    const QList<IP::TFichePlateforme> fiches = IP::FichesPlateforme({a, b, c}, *liste, Clock::Today());
    ASSERT_EQ(fiches.size(), 2);
    EXPECT_EQ(fiches.at(0).Texte, a->NOM + QLatin1Char(' ') + a->PRENOM);
    EXPECT_EQ(ValeurImpr(fiches.at(0).Champs, QStringLiteral("MotPasseProf")), QStringLiteral("s3cret"));
    EXPECT_EQ(ValeurImpr(fiches.at(0).Champs, QStringLiteral("LoginProf")), QStringLiteral("ALOGIN"));
    EXPECT_EQ(ValeurImpr(fiches.at(0).Champs, QStringLiteral("DateJourLong")),
              FormatDateFull(Clock::Today()));
    EXPECT_EQ(ValeurImpr(fiches.at(0).Champs, QStringLiteral("TitreProfesseur")),
              QString::number(a->CODE_TITRE));
    // A password that was not stored encrypted is printed as it stands, whereas the first
    // teacher's was decrypted.
    EXPECT_EQ(ValeurImpr(fiches.at(1).Champs, QStringLiteral("MotPasseProf")), QStringLiteral("clair"));
    // Building the sheets also has a lasting effect: a teacher without a login code is given one,
    // which is printed, set on the object and saved in PROFESSEUR. The count query confirms the
    // saved row by returning 1 for that teacher and code.
    const QString code = ValeurImpr(fiches.at(1).Champs, QStringLiteral("LoginProf"));
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(b->CODE_LOGIN, code);
    const QList<int> stocke = IdsEspace(
        QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE PROFESSEUR_ID = ? AND CODE_LOGIN = ?"),
        {fixture.profB, code});
    EXPECT_EQ(stocke, QList<int>{1}) << "the code given is stored";
}

} // namespace
