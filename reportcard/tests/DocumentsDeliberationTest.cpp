// The deliberation documents on the fixture school: the working lists of a
// print choice, the minutes of a class, the results and teachers lists and
// the competence report, read as records and variables.

#include "reportcard/tests/DeliberationFixture.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "documents/ReportFields.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "reportcard/DecisionsFinAnnee.h"
#include "reportcard/DocumentsDeliberation.h"
#include "reportcard/ProcesVerbal.h"
#include "tests/support/datamodule/TestDataModule.h"

#include "core/base/tests/TestCases.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Produces the year-end documents from the fixture school and compares their records and variables
// with the expected French texts. The constructor writes the year's rows, fixes the clock and the
// school settings, and loads the school that the document functions reach through the shared
// context. Tests pick classes and pupils by role, call a builder, and read the outcome with
// helpers that flatten a data tree or a node tree into text. A test that changes stored rows must
// call Charge before it builds again, and one that changes the session or a setting affects the
// builds that follow it.
class DocumentsDeliberation : public ::testing::Test
{
protected:
    static constexpr int kAnneeDefaut = 2024;

    // The year is a parameter so that a derived fixture can run the same set-up under another
    // year's rules. It is initialized first because the rows, the clock and the loaded school
    // depend on it.
    explicit DocumentsDeliberation(int annee = kAnneeDefaut) : kAnnee(annee), sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = BuildDeliberationFixture(kAnnee);
        // A school year ends in the next calendar year: 2024 gives 27 June 2025, the date the
        // minutes and the teachers list are expected to print.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnnee + 1, 6, 27, 10, 0, 0));
        GlobalParams.ANNEE = kAnnee;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée royal de Test");
        GlobalParams.DIR_NOM = QStringLiteral("Lefèvre-Dubois");
        GlobalParams.DIR_PRENOM = QStringLiteral("Anne");
        GlobalParams.NO_AJOURNE = false;
        GlobalParams.PV_EDUC = false;
        // Default mastery limits for the competence report, in percent; the report's own test
        // moves them to reach the boundary cases.
        GlobalParams.COMP_MAITR = 70;
        GlobalParams.COMP_NMAIT = 50;
        Charge();
    }
    ~DocumentsDeliberation() override
    {
        // The school is released while the test's settings and database still exist; the settings
        // and the clock are then restored for the next test.
        ecole.reset();
        GlobalParams = sauve;
        Clock::Reset();
    }

    void Charge()
    {
        // Pointers to classes and pupils obtained earlier do not survive this. The context is
        // pointed at the new school but keeps its session, so a test may set September and reload.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        contexte.Ecole = ecole.get();
    }
    TEleve *Eleve(const char *role) const { return ecole->GetEleveById(fixture.Id(QString::fromUtf8(role))); }
    TClasse *Classe(const char *role) const { return Eleve(role)->Classe; }
    // Keeps the class order and does not filter out pupils who left, which lets each document
    // apply its own rule about them.
    QList<TEleve *> ElevesDe(const TClasse *classe) const
    {
        QList<TEleve *> r;
        for (int i = 0; i < classe->NbEleves(); ++i)
            r << classe->GetEleve(i);
        return r;
    }
    // The pupils' lines of a data tree: "Nom: field".
    static QStringList Lignes(const TReportDataTree &arbre, const QString &champ)
    {
        QStringList r;
        for (int i = 0; i < arbre.Count(); ++i)
            for (const TReportDataLine &l : arbre.Node(i).Lines())
                r << ReportFieldValue(l.Values, QStringLiteral("Nom")) + QStringLiteral(": ") +
                         ReportFieldValue(l.Values, champ);
        return r;
    }
    // "position text: NAME,NAME | ..." of the minutes' sections.
    static QString Sections(const TNoeudDocument &racine)
    {
        QStringList sections;
        for (const TNoeudDocument &g : racine.Enfants) {
            QStringList noms;
            for (const TNoeudDocument &n : g.Enfants)
                noms << n.Champ(QStringLiteral("Nom"));
            sections << g.Champ(QStringLiteral("Position")) + QLatin1Char(' ') + g.Texte +
                            QStringLiteral(": ") + noms.join(QLatin1Char(','));
        }
        return sections.join(QStringLiteral(" | "));
    }
    // The class's definition takes a copy of the fixture's model under a
    // number of neither model family.
    static void ModeleHorsFamilles(const QString &classeCode)
    {
        // The order counts: the model row is copied first, then its periods, and the class is
        // switched to 399 once both exist. The school in memory does not follow, so callers reload
        // it afterwards.
        const char *const sql[] = {
            "INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, FLG_FONDAMENTAL, TYPE_ENSEIGNEMENT) "
            "SELECT 399, LIBELLE, TYPE_TOTAL, FLG_FONDAMENTAL, TYPE_ENSEIGNEMENT FROM BULLETIN_MODELE WHERE "
            "MODELEID = 320",
            "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, COTE_COMPOR, "
            "TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, FLG_PARENT) SELECT 399, "
            "PERIODENUM, "
            "LIBELLE, COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, "
            "TYPE_PERIODE, "
            "FLG_PARENT FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = 320",
            "UPDATE BULLETIN_CLASSE SET MODELEID = 399 WHERE CODEETUDE = :sClasse",
        };
        for (const char *texte : sql) {
            // A fresh query for each statement, because Add appends to the SQL text already there.
            TQueryInternal q;
            q.SQL().Add(QString::fromLatin1(texte));
            // Only the last statement has the class parameter; the two copies run without one.
            if (QString::fromLatin1(texte).contains(QLatin1String(":sClasse")))
                q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
            q.ExecSQL();
        }
    }
    static QString Champ(const TReportDataTree &arbre, const QString &nom, const QString &champ)
    {
        // The pupil is matched on surname, space and first name as printed in the tree, and the
        // first match wins. The marker returned otherwise keeps a pupil who is not listed apart
        // from one whose field is empty.
        for (int i = 0; i < arbre.Count(); ++i)
            for (const TReportDataLine &l : arbre.Node(i).Lines())
                if (ReportFieldValue(l.Values, QStringLiteral("Nom")) + QLatin1Char(' ') +
                        ReportFieldValue(l.Values, QStringLiteral("Prenom")) ==
                    nom)
                    return ReportFieldValue(l.Values, champ);
        return QStringLiteral("<absent>");
    }

    // The year stands first because members are initialized in declaration order. The school comes
    // after the database, so it is destroyed before it.
    const int kAnnee;
    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TEcole> ecole;
    TContexteDocuments contexte;
};

TEST_F(DocumentsDeliberation, WorkingListsOfAChoice)
{
    TClasse *c3 = Classe("3G.admis");
    TClasse *c5 = Classe("5G.rapport");
    const QString id3 = QString::number(fixture.Id("3G.admis"));
    const QString id5 = QString::number(fixture.Id("5G.rapport"));
    QList<TClasse *> classes;
    QList<TEleve *> eleves;
    // A chosen pupil whose class was not chosen adds it at the end; unknown
    // keys and identifiers are left out; nothing twice.
    ListesDeliberation(*ecole, {c3->CleClasse, QStringLiteral("inconnue")}, {id3, QStringLiteral("999999")},
                       {id5, id3, QStringLiteral("x")}, classes, eleves);
    // The third argument names 5G.rapport first, yet 3G.admis leads in both results. Its second
    // mention adds nothing, and 5G is appended because of its pupil.
    EXPECT_EQ(classes, (QList<TClasse *>{c3, c5}));
    EXPECT_EQ(eleves, (QList<TEleve *>{Eleve("3G.admis"), Eleve("5G.rapport")}));

    // What stops an entry before it prints.
    const struct
    {
        // The first number is the entry of the print choice, the others count the selected classes
        // and pupils. Entry 8 with neither shows that the class message comes before the pupil
        // message. Entry 0 needs a pupil but no class, and entry 17 accepts an empty selection.
        int index, classes, eleves;
        const char *message;
    } cas[] = {
        {2, 0, 3, "Veuillez sélectionner une ou plusieurs classes"},
        {8, 0, 0, "Veuillez sélectionner une ou plusieurs classes"},
        {15, 0, 2, "Veuillez sélectionner une ou plusieurs classes"},
        {2, 1, 0, "Aucun élève concerné n'a été trouvé"},
        {0, 0, 0, "Aucun élève concerné n'a été trouvé"},
        {16, 3, 0, "Aucun élève concerné n'a été trouvé"},
        {0, 0, 1, ""},
        {7, 1, 5, ""},
        {17, 0, 0, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ControleSelectionDeliberation(c.index, c.classes, c.eleves), QString::fromUtf8(c.message));
    }
}

TEST_F(DocumentsDeliberation, MinutesOfTheJuneClass)
{
    TClasse *classe = Classe("3G.ajourne");
    const QList<TEleve *> eleves = ElevesDe(classe);
    const QList<TDocumentDeliberation> docs = PrintProcesVerbal(contexte, {classe}, eleves);
    // One class gives two documents, so the checks below can address them by position.
    ASSERT_EQ(docs.size(), 2);

    // The council sheet, then the minutes.
    const TDocumentDeliberation &feuille = docs.at(0);
    EXPECT_EQ(feuille.Modele, QStringLiteral("NewPVDelibe"));
    EXPECT_EQ(feuille.Titre, QStringLiteral("Décision de délibération"));
    EXPECT_FALSE(feuille.Gabarit.isEmpty());
    EXPECT_EQ(ReportFieldValue(feuille.Variables, QStringLiteral("NomEcoleOfficiel")),
              QStringLiteral("Athénée royal de Test"));
    // The date comes from the fixed clock, written out in French.
    EXPECT_EQ(ReportFieldValue(feuille.Variables, QStringLiteral("DateDocument")),
              QStringLiteral("27 juin 2025"));
    EXPECT_EQ(ReportFieldValue(feuille.Variables, QStringLiteral("ClasseOfficiel")),
              classe->ClasseCode + QLatin1Char(' ') + classe->SousClasse);
    ASSERT_FALSE(feuille.Noeuds.isEmpty());

    const TDocumentDeliberation &pv = docs.at(1);
    EXPECT_EQ(pv.Modele, QStringLiteral("NewPV2"));
    EXPECT_EQ(ReportFieldValue(pv.Variables, QStringLiteral("Session")), QStringLiteral("1"));
    EXPECT_EQ(ReportFieldValue(pv.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2024-2025"));
    ASSERT_EQ(pv.Noeuds.size(), 1);
    const TNoeudDocument &racine = pv.Noeuds.at(0);
    EXPECT_EQ(racine.Champ(QStringLiteral("NomClasse")), classe->GetLibelle());
    // The pupil is looked up at each call, so the lambda stays valid after the school is reloaded
    // further down.
    auto nom = [this](const char *role) { return Eleve(role)->NOM.toUpper(); };
    // The class's report cards are of model 320: no AOB, no "ajourne"; the
    // pupil who left with a June decision is listed too.
    EXPECT_EQ(Sections(racine), QStringLiteral("1 réussi: ") + nom("3G.admis") + QLatin1Char(',') +
                                    nom("3G.quitte") + QStringLiteral(" | 2 refuse: ") + nom("3G.refuse"));

    // With a model of neither family the class offers AOA, AOB and AOC,
    // and "ajourne" in June.
    ModeleHorsFamilles(classe->ClasseCode);
    // The model change is in the database only, so the school is reloaded and the class pointer
    // fetched again before the minutes are rebuilt.
    Charge();
    classe = Classe("3G.ajourne");
    const TDocumentDeliberation pv2 = PrintPVClasse(contexte, *classe, ElevesDe(classe));
    const TNoeudDocument &racine2 = pv2.Noeuds.at(0);
    EXPECT_EQ(Sections(racine2), QStringLiteral("1 réussi: ") + nom("3G.admis") + QLatin1Char(',') +
                                     nom("3G.quitte") + QStringLiteral(" | 2 Restriction: ") + nom("3G.aob") +
                                     QStringLiteral(" | 3 ajourne: ") + nom("3G.ajourne") +
                                     QStringLiteral(" | 4 refuse: ") + nom("3G.refuse"));
    // Indexes start at 0, so this is the first pupil of the section printed as number 3.
    const TNoeudDocument &ajourne = racine2.Enfants.at(2).Enfants.at(0);
    const QStringList &l = fixture.subjectLabels;
    ASSERT_GE(l.size(), 3);
    // A postponed subject shows its points with a decimal comma: 19,94 out of 40 is 49.85 %, just
    // under the pass mark. The deferred third subject carries a note in place of its points.
    EXPECT_EQ(ajourne.Champ(QStringLiteral("Branches")),
              QString(l.at(0) + QStringLiteral(" (19,94/40) - ") + l.at(1) +
                      QStringLiteral(" (19,94/40) - ") + l.at(2) + QStringLiteral(" (différé)")));
    // The restriction stored as "Toutes" is printed by its form and section alone, while a
    // restricted subject keeps its name and puts them in brackets.
    EXPECT_EQ(racine2.Enfants.at(1).Enfants.at(0).Champ(QStringLiteral("Branches")),
              QStringLiteral("Professionnel de qualification, Latin (Général de transition)"));
    // A refused pupil's line has text in this field too, though the exact wording is not fixed
    // here.
    EXPECT_FALSE(racine2.Enfants.at(3).Enfants.at(0).Champ(QStringLiteral("Branches")).isEmpty());

    // Only the selected pupils are placed: a class without its pupils prints
    // each section with one empty line.
    const TDocumentDeliberation vide = PrintPVClasse(contexte, *classe, {});
    ASSERT_EQ(vide.Noeuds.at(0).Enfants.size(), 4) << Sections(vide.Noeuds.at(0)).toStdString();
    for (const TNoeudDocument &g : vide.Noeuds.at(0).Enfants) {
        ASSERT_EQ(g.Enfants.size(), 1);
        EXPECT_TRUE(g.Enfants.at(0).Champ(QStringLiteral("Nom")).isEmpty());
        // Even without pupils the section keeps its decision type, so the printed page still has
        // its headings.
        EXPECT_FALSE(g.Champ(QStringLiteral("TypeResultat")).isEmpty());
    }
}

TEST_F(DocumentsDeliberation, MinutesOfTheSeptemberSessionAndAFreePupil)
{
    // The session is read from the context when the minutes are built, so it is set before the
    // call.
    contexte.Session = 2;
    TClasse *classe = Classe("4G.libre");
    const TDocumentDeliberation pv = PrintPVClasse(contexte, *classe, ElevesDe(classe));
    QStringList textes;
    // Label and number of lines are joined, so one comparison checks both that a section exists
    // and how many lines it prints.
    for (const TNoeudDocument &g : pv.Noeuds.at(0).Enfants)
        textes << g.Texte + QLatin1Char('=') + QString::number(g.Enfants.size());
    // Searching the joined text catches the word in any section label, whatever its line count.
    EXPECT_FALSE(textes.join(QLatin1Char(' ')).contains(QStringLiteral("ajourne")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Eleve Libre=1")));
    EXPECT_TRUE(textes.contains(QStringLiteral("réussi=1")));
    EXPECT_TRUE(textes.contains(QStringLiteral("refuse=1")));
}

TEST_F(DocumentsDeliberation, ResultsListsByDecisionAndSession)
{
    // The three classes mix June decisions, September decisions and a free pupil, so the same
    // selection can serve both sessions below.
    const QList<TClasse *> classes = {Classe("3G.admis"), Classe("4G.libre"), Classe("5G.rapport")};
    QList<TEleve *> eleves;
    for (TClasse *c : classes)
        eleves << ElevesDe(c);
    const TReportDataTree juin = BuildListeResultats(contexte, classes, eleves);
    // The year printed is the one in which the school year ends, 2024 + 1.
    EXPECT_EQ(ReportFieldValue(juin.Variables, QStringLiteral("DateResultat")), QStringLiteral("JUIN 2025"));
    // The head's name is reduced to plain capitals: "Lefèvre-Dubois" loses its accented letter and
    // its hyphen and becomes LEFVREDUBOIS.
    EXPECT_EQ(ReportFieldValue(juin.Variables, QStringLiteral("NomDir")), QStringLiteral("LEFVREDUBOIS"));
    EXPECT_EQ(ReportFieldValue(juin.Variables, QStringLiteral("NomEcoleFull")),
              QStringLiteral("Athénée royal de Test"));
    // One node per class, in the order of the selection, so node 0 is 3G.
    ASSERT_EQ(juin.Count(), 3);
    EXPECT_EQ(ReportFieldValue(juin.Node(0).Values, QStringLiteral("Orientation")),
              classes.at(0)->GetLibelle());

    // Builds the same "SURNAME First name" key that Champ compares with.
    auto nom = [this](const char *role) -> QString {
        return Eleve(role)->NOM.toUpper() + QLatin1Char(' ') + Eleve(role)->PRENOM;
    };
    const QStringList &l = fixture.subjectLabels;
    // The pupil who left is not listed; the free pupil is, as "Élève libre".
    EXPECT_EQ(Champ(juin, nom("3G.quitte"), QStringLiteral("Resultat")), QStringLiteral("<absent>"));
    EXPECT_EQ(Champ(juin, nom("4G.libre"), QStringLiteral("Resultat")), QStringLiteral("Élève libre"));
    // This pupil's decision belongs to September, so the June list leaves the pupil out.
    EXPECT_EQ(Champ(juin, nom("4G.admisSeptembre"), QStringLiteral("Resultat")), QStringLiteral("<absent>"));
    // In the postponed list each subject ends with a line break, the last one included. The forms
    // and sections argument is a bit mask: bits 1 and 3 give 2 + 8 = 10. An empty expected value
    // means the pupil is listed with an empty field, since a missing pupil would give "<absent>".
    const struct
    {
        const char *role;
        const char *champ;
        QString attendu;
    } cas[] = {
        {"3G.ajourne", "ResAjour", l.at(0) + "\r\n" + l.at(1) + "\r\n" + l.at(2) + " (différé)\r\n"},
        {"3G.ajourne", "bDetail", "1"},
        {"3G.aob", "ResAOB", "Professionnel de qualification, Latin (Général de transition)"},
        {"3G.aob", "ResAjour", PhraseAOB + " Professionnel de qualification, Latin (Général de transition)"},
        {"5G.formesSections", "ResAjour", TexteFormesSections((1 << 1) | (1 << 3))},
        {"3G.admis", "bClasseSup", "1"},
        {"3G.admis", "TypeResultat", "1"},
        {"3G.refuse", "bDetail", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.role) + " " + c.champ);
        EXPECT_EQ(Champ(juin, nom(c.role), QString::fromUtf8(c.champ)), c.attendu);
    }
    // The label depends on the pupil's sex, so it is taken from the tree itself; 3 is the decision
    // code held by this pupil.
    const QString sexe = Champ(juin, nom("3G.ajourne"), QStringLiteral("Sexe"));
    EXPECT_EQ(Champ(juin, nom("3G.ajourne"), QStringLiteral("Resultat")), ResultLabelLong(3, sexe));
    // Without this check, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(ResultLabelLong(3, sexe).isEmpty());

    // NO_AJOURNE hides the subjects, not the decision text.
    GlobalParams.NO_AJOURNE = true;
    const TReportDataTree sans = BuildListeResultats(contexte, classes, eleves);
    // An empty string, not "<absent>", shows that the pupil is still listed and that just the
    // subjects are gone.
    EXPECT_EQ(Champ(sans, nom("3G.ajourne"), QStringLiteral("ResAjour")), QString());
    EXPECT_EQ(Champ(sans, nom("3G.ajourne"), QStringLiteral("Resultat")), ResultLabelLong(3, sexe));
    // The setting is global and would otherwise carry over into the September list built next.
    GlobalParams.NO_AJOURNE = false;

    // September: only the September decisions, dated the next calendar year.
    contexte.Session = 2;
    const TReportDataTree septembre = BuildListeResultats(contexte, classes, eleves);
    EXPECT_EQ(ReportFieldValue(septembre.Variables, QStringLiteral("DateResultat")),
              QStringLiteral("SEPTEMBRE 2025"));
    // This is not the clock's date, which still stands at 27 June 2025.
    EXPECT_EQ(ReportFieldValue(septembre.Variables, QStringLiteral("DateFinAnnee")),
              QStringLiteral("15 septembre 2025"));
    // The lists are exclusive here: a June decision disappears in September, and the September one
    // that was absent above now appears.
    EXPECT_EQ(Champ(septembre, nom("3G.admis"), QStringLiteral("Resultat")), QStringLiteral("<absent>"));
    EXPECT_NE(Champ(septembre, nom("4G.admisSeptembre"), QStringLiteral("Resultat")),
              QStringLiteral("<absent>"));
}

TEST_F(DocumentsDeliberation, ResultsListByYearGroupsTheClassesOfAYear)
{
    // 5G is deliberately passed before 3G, so the order found below can come only from sorting.
    const QList<TClasse *> classes = {Classe("5G.rapport"), Classe("3G.admis")};
    QList<TEleve *> eleves;
    for (TClasse *c : classes)
        eleves << ElevesDe(c);
    const TReportDataTree arbre = BuildListeResultatsParNiveau(contexte, classes, eleves);
    ASSERT_EQ(arbre.Count(), 2);
    // Sorted by the year's label; every pupil who has not left, decision or not.
    EXPECT_EQ(ReportFieldValue(arbre.Node(0).Values, QStringLiteral("Orientation")),
              QStringLiteral("3e année"));
    EXPECT_EQ(ReportFieldValue(arbre.Node(1).Values, QStringLiteral("Orientation")),
              QStringLiteral("5e année"));
    // Node 0 is 3G after sorting, which is the second class of the selection. It has five pupils,
    // one of whom left, so four lines are expected.
    int presents = 0;
    for (const TEleve *e : ElevesDe(classes.at(1)))
        presents += e->FlgSortie ? 0 : 1;
    EXPECT_EQ(arbre.Node(0).LineCount(), presents);
}

TEST_F(DocumentsDeliberation, TeachersListWithAndWithoutCourses)
{
    // Two teachers share the class's subjects.
    ASSERT_GE(fixture.school.teacherIds.size(), 2);
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE CODEETUDE = :sClasse AND "
                           "ANNEESCOLAIRE = :iAnnee ORDER BY MATIERESCLASSEID"));
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(Classe("3G.admis")->ClasseCode);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnnee);
        q.Open();
        // Teachers alternate by row: subjects 0 and 2 go to the first, 1 and 3 to the second. The
        // update uses its own query so that the outer one keeps its place in the rows.
        for (int i = 0; !q.Eof(); q.Next(), ++i) {
            TQueryInternal u;
            u.SQL().Add(
                QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = :iProf WHERE MATIERESCLASSEID = :iId"));
            u.ParamByName(QStringLiteral("iProf")).SetAsInteger(fixture.school.teacherIds.at(i % 2));
            u.ParamByName(QStringLiteral("iId")).SetAsInteger(q.Fields(0).AsInteger());
            u.ExecSQL();
        }
    }
    // The loaded school still has the old teachers, so it is read again before the lists are
    // built.
    Charge();
    TClasse *classe = Classe("3G.admis");
    const TReportDataTree avec = BuildListeProfesseurs(contexte, {classe}, true);
    const TReportDataTree sans = BuildListeProfesseurs(contexte, {classe}, false);
    ASSERT_EQ(avec.Count(), 1);
    EXPECT_EQ(ReportFieldValue(avec.Node(0).Values, QStringLiteral("Classe")), classe->GetLibelle());
    EXPECT_EQ(ReportFieldValue(avec.Node(0).Values, QStringLiteral("DatePV")),
              QStringLiteral("vendredi 27 juin 2025"));
    // Asking for courses adds a field to each teacher's line and does not change the number of
    // lines.
    EXPECT_EQ(avec.Node(0).LineCount(), sans.Node(0).LineCount());
    ASSERT_GT(avec.Node(0).LineCount(), 0);
    ASSERT_EQ(avec.Node(0).LineCount(), 2);
    // Each teacher once, sorted by name; two subjects each, sorted, with the courses.
    QStringList cours;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ReportFieldValue(avec.Node(0).Line(i).Values, QStringLiteral("NomProf")).isEmpty());
        cours << ReportFieldValue(avec.Node(0).Line(i).Values, QStringLiteral("ListeCours"));
        // Subjects are joined with " - ", so one separator means two subjects.
        EXPECT_EQ(cours.last().count(QStringLiteral(" - ")), 1) << cours.last().toStdString();
        // Without courses the field is left out altogether, which is stricter than being empty.
        EXPECT_FALSE(HasReportField(sans.Node(0).Line(i).Values, QStringLiteral("ListeCours")));
    }
    // The expected order is rebuilt from the surnames, so the test does not depend on which
    // teacher has the lower identifier.
    QList<TProfesseur *> attendus = {ecole->GetProfesseurs()->FindById(fixture.school.teacherIds.at(0)),
                                     ecole->GetProfesseurs()->FindById(fixture.school.teacherIds.at(1))};
    ASSERT_TRUE(attendus.at(0) && attendus.at(1));
    if (attendus.at(1)->NOM < attendus.at(0)->NOM)
        attendus.swapItemsAt(0, 1);
    EXPECT_EQ(ReportFieldValue(avec.Node(0).Line(0).Values, QStringLiteral("NomProf")),
              attendus.at(0)->GetDisplayName());
    EXPECT_EQ(ReportFieldValue(avec.Node(0).Line(1).Values, QStringLiteral("NomProf")),
              attendus.at(1)->GetDisplayName());
    // The council sheet of the minutes lists the same teachers.
    QList<TProfesseur *> profs;
    ListeProfesseursClasse(contexte, *classe, profs);
    // Pointers are compared, which works because both lists take their teachers from the same
    // loaded school.
    EXPECT_EQ(profs, attendus);
    const TDocumentDeliberation feuille = PrintFeuilleConseil(contexte, *classe, profs);
    // One node per teacher, in the order of the list handed to the sheet.
    ASSERT_EQ(feuille.Noeuds.size(), 2);
    EXPECT_EQ(feuille.Noeuds.at(0).Champ(QStringLiteral("NomProfesseur")), attendus.at(0)->GetDisplayName());
    EXPECT_EQ(feuille.Noeuds.at(1).Champ(QStringLiteral("NomProfesseur")), attendus.at(1)->GetDisplayName());
}

TEST_F(DocumentsDeliberation, CompetenceReportGroupsAndPostponedSubjects)
{
    TClasse *classe = Classe("5G.rapport");
    const TDocumentDeliberation doc = BuildRapportCompetence(contexte, {classe}, {Eleve("5G.rapport")});
    EXPECT_EQ(doc.Modele, QStringLiteral("Annexe0"));
    EXPECT_FALSE(doc.Gabarit.isEmpty());
    ASSERT_EQ(doc.Noeuds.size(), 1);
    const TNoeudDocument &n = doc.Noeuds.at(0);
    EXPECT_EQ(n.Champ(QStringLiteral("Motivation")), QStringLiteral("Projet d'orientation à construire"));
    // The three mastery groups come in a fixed order: mastered, partly mastered, not mastered.
    ASSERT_EQ(n.Enfants.size(), 3);
    EXPECT_EQ(n.Enfants.at(0).Texte, QStringLiteral("1. Compétence Maîtrisée"));
    EXPECT_EQ(n.Enfants.at(1).Champ(QStringLiteral("LibelleCompetence")),
              QStringLiteral("Compétences maîtrisées partiellement"));
    EXPECT_EQ(n.Enfants.at(2).Champ(QStringLiteral("LibelleCompetence")),
              QStringLiteral("Compétences non maîtrisées"));
    for (const TNoeudDocument &g : n.Enfants)
        EXPECT_EQ(g.Enfants.size(), 1);
    // The second half of the school year, 2024 + 1.
    EXPECT_EQ(ReportFieldValue(doc.Variables, QStringLiteral("AnneeScolaire2")), QStringLiteral("2025"));

    // A line exactly at a threshold belongs to the partly mastered group:
    // three subjects at 45 %, one at 85 %.
    GlobalParams.COMP_MAITR = 85;
    // The grades agree with the pupil's average: (3 × 45 + 85) / 4 = 55. With limits of 85 and 45,
    // 85 is not above the upper one and 45 not below the lower one, so all four subjects fall in
    // the middle group.
    GlobalParams.COMP_NMAIT = 45;
    const TDocumentDeliberation seuils =
        BuildRapportCompetence(contexte, {Classe("3G.admis")}, {Eleve("3G.admis")});
    ASSERT_EQ(seuils.Noeuds.size(), 1);
    const QList<TNoeudDocument> &groupes = seuils.Noeuds.at(0).Enfants;
    // Both outer groups still exist, with an empty subject list.
    EXPECT_TRUE(groupes.at(0).Champ(QStringLiteral("ListeMatiere")).isEmpty());
    EXPECT_TRUE(groupes.at(2).Champ(QStringLiteral("ListeMatiere")).isEmpty());
    const QString partiel = groupes.at(1).Champ(QStringLiteral("ListeMatiere"));
    EXPECT_TRUE(partiel.startsWith(QStringLiteral("Compétences disciplinaires en ")))
        << partiel.toStdString();
    // Three separators mean four subjects, the whole report card.
    EXPECT_EQ(partiel.count(QStringLiteral(" - ")), 3) << partiel.toStdString();
    // One point lower and the 45 % subjects fail the mastery.
    GlobalParams.COMP_NMAIT = 46;
    const TDocumentDeliberation bas =
        BuildRapportCompetence(contexte, {Classe("3G.admis")}, {Eleve("3G.admis")});
    // Now 45 is below 46, so the three weaker subjects move to the last group: two separators.
    EXPECT_EQ(
        bas.Noeuds.at(0).Enfants.at(2).Champ(QStringLiteral("ListeMatiere")).count(QStringLiteral(" - ")), 2);

    QStringList ajournees;
    // The deferred third subject is not counted: the function returns 2 and fills the list with
    // the first two labels.
    EXPECT_EQ(ListeMatieresAjournees(*Eleve("3G.ajourne"), ajournees), 2);
    EXPECT_EQ(ajournees, fixture.subjectLabels.mid(0, 2));
    // The list still holds the two labels of the previous call, so this also shows that it is
    // emptied when nothing is postponed.
    EXPECT_EQ(ListeMatieresAjournees(*Eleve("3G.admis"), ajournees), 0);
    EXPECT_TRUE(ajournees.isEmpty());
}

// Before 2016 the AOB's restrictions are the stored text, and the class
// council's advice is a second line.
class DocumentsDeliberation2015 : public DocumentsDeliberation
{
protected:
    // The base constructor does all the work for 2015, which puts the clock at 27 June 2016.
    DocumentsDeliberation2015() : DocumentsDeliberation(2015) {}
};

TEST_F(DocumentsDeliberation2015, AnAobWithTheCouncilsAdviceGetsTwoLines)
{
    // The fixture's own model 320 offers no AOB, so the class is moved to the copied model before
    // the school is reloaded.
    ModeleHorsFamilles(Classe("3G.aob")->ClasseCode);
    Charge();
    TClasse *classe = Classe("3G.aob");
    const TReportDataTree arbre = BuildListeResultats(contexte, {classe}, ElevesDe(classe));
    const QString nom = Eleve("3G.aob")->NOM.toUpper() + QLatin1Char(' ') + Eleve("3G.aob")->PRENOM;
    // The stored text is printed as it is, without the form and section that the 2024 list adds
    // after the subject.
    EXPECT_EQ(Champ(arbre, nom, QStringLiteral("ResAOB")), QStringLiteral("Latin"));
    // This field joins both parts with a line break, restriction first, while ResAOBConseil holds
    // the advice alone.
    EXPECT_EQ(Champ(arbre, nom, QStringLiteral("ResAjour")),
              PhraseAOB + QStringLiteral(" Latin\r\nAvis du conseil de classe: Revoir les déclinaisons"));
    EXPECT_EQ(Champ(arbre, nom, QStringLiteral("ResAOBConseil")),
              QStringLiteral("Avis du conseil de classe: Revoir les déclinaisons"));
    EXPECT_EQ(ReportFieldValue(arbre.Variables, QStringLiteral("DateResultat")), QStringLiteral("JUIN 2016"));

    // The minutes print the stored text too.
    const TDocumentDeliberation pv = PrintPVClasse(contexte, *classe, ElevesDe(classe));
    // Starting from a marker makes the test fail if the pupil is in no section, instead of passing
    // for an empty field.
    QString branches = QStringLiteral("<absent>");
    for (const TNoeudDocument &g : pv.Noeuds.at(0).Enfants)
        for (const TNoeudDocument &n : g.Enfants)
            if (n.Champ(QStringLiteral("Prenom")) == Eleve("3G.aob")->PRENOM &&
                n.Champ(QStringLiteral("Nom")) == Eleve("3G.aob")->NOM.toUpper())
                branches = n.Champ(QStringLiteral("Branches"));
    EXPECT_EQ(branches, QStringLiteral("Latin"));
}

} // namespace
