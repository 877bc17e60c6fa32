// The class councils of the fixture school: the council list's labels and
// selection, the observation and remediation rules, the councils created and
// deleted for a pupil, a class, a level or the school, and the merge.

#include "pedagogy/ConseilsClasse.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TDateTime Jour(int mois, int jour)
{
    return TDateTime::EncodeDate(2026, mois, jour);
}

int Compte(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// A fault on the table's statements of that kind, for the rows of one pupil
// (0: every row).
void InstallePanne(const char *table, const char *quand, int eleveId)
{
    TDatabase *db = DataModule1->DBItm;
    const QString t = QString::fromLatin1(table);
    const QString q = QString::fromLatin1(quand);
    // A trigger on DELETE has only the OLD row to look at, and one on INSERT only NEW, so the
    // pupil's number must be read from the right one.
    const QString ligne = q == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // PostgreSQL keeps the trigger's body in a function. It returns the row because a BEFORE
        // trigger that returns null would silently skip the statement for the rows that should
        // pass. With eleveId 0 the test reads "0 = 0" and the fault hits every row.
        db->Execute(
            QStringLiteral("CREATE OR REPLACE FUNCTION panne_conseil() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN IF %1 = 0 OR %2.ELEVE_ID = %1 THEN RAISE EXCEPTION 'panne simulée'; "
                           "END IF; RETURN %2; END $$")
                .arg(eleveId)
                .arg(ligne));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_conseil BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                           "panne_conseil()")
                .arg(q, t));
    } else {
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves an open transaction
        // open. What earlier statements wrote disappears only if the code under test rolls back,
        // which is what the failure tests look for.
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_conseil BEFORE %1 ON %2 WHEN %3 = 0 OR %4.ELEVE_ID = %3 "
                           "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                .arg(q, t)
                .arg(eleveId)
                .arg(ligne));
    }
}

void RetirePanne(const char *table)
{
    // PostgreSQL names a trigger together with its table, SQLite by its name alone. The PostgreSQL
    // function stays behind and is replaced by the next InstallePanne. As the trigger name is
    // fixed, one fault must be removed before another is installed.
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_conseil ON %1").arg(QString::fromLatin1(table)));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_conseil"));
}

// Gives each test its own demo school of 40 pupils, with the school loaded as a TEcole.
// GlobalParams is shared by the whole program, so it is copied before the constructor changes the
// year and put back in the destructor.
class ConseilsPedagogie : public ::testing::Test
{
protected:
    ConseilsPedagogie() : sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The order matters from here on: the fixture supplies the year, which goes into
        // GlobalParams and then into the TEcole built on the same data.
        school = BuildSchoolFixture({.students = 40});
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // One type for each kind of field, told apart by TYPE_CHAMPS: 0 is a bare tick, 1 a text,
        // 2 a list of subjects, 3 a list of teachers. The fixed ids 1 to 4 are those passed to
        // Type().
        DataModule1->DBItm->Execute(
            QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, "
                           "OBSOLETE) VALUES (1, 'Etude dirigée', 0, 0, NULL), (2, 'Contrat', 1, 0, NULL), "
                           "(3, 'Cours de rattrapage', 2, 0, NULL), (4, 'Tutorat', 3, 0, NULL)"));
    }
    ~ConseilsPedagogie() override
    {
        // The school is released while the data module still exists and GlobalParams still holds
        // its year.
        ecole.reset();
        GlobalParams = sauve;
    }

    // A class with pupils who left and pupils present.
    TClasse *ClasseAvecSortis() const
    {
        // Both kinds of pupil are needed, because creating councils skips those who left while
        // deleting them does not; in a class without leavers the two counts would be equal and
        // prove nothing.
        for (int c = 0; c < ecole->NbClasses(); ++c) {
            TClasse *classe = ecole->GetClasse(c);
            bool sorti = false;
            bool present = false;
            // The conditional picks one of the two flags itself, not its value, so the assignment
            // sets sorti or present according to the pupil.
            for (int i = 0; i < classe->NbEleves(); ++i)
                (classe->GetEleve(i)->FlgSortie ? sorti : present) = true;
            if (sorti && present)
                return classe;
        }
        return nullptr;
    }

    // The pupils of classes matching `garde`, those who left or not.
    int ElevesDe(const std::function<bool(const TClasse *)> &garde, bool avecSortis) const
    {
        int n = 0;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            if (garde(ecole->GetClasse(c)))
                for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                    n += avecSortis || !ecole->GetClasse(c)->GetEleve(i)->FlgSortie;
        return n;
    }

    int Conseils(TDateTime jour) const
    {
        // The range runs from the day up to, but not including, the next one. A council stored
        // with a time, such as noon for jour + 0.5, is counted, where an equality on the date
        // would miss it.
        return Compte(
            QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE ANNEE_SCOLAIRE = %1 AND "
                           "DATE_CONSEIL >= '%2' AND DATE_CONSEIL < '%3'")
                .arg(school.year)
                .arg(jour.ToDate().toString(Qt::ISODate), (jour + 1).ToDate().toString(Qt::ISODate)));
    }

    TRemediationType *Type(int id) const { return ecole->GetRemediationsTypes()->FindById(id); }

    // A stored council of the pupil with a follow-up and a remediation of
    // each kind.
    TConseilClasse *ConseilComplet(TEleve *eleve, TDateTime date, const QString &texte)
    {
        TConseilsClasse *liste = eleve->GetConseilsClasse();
        auto *c = new TConseilClasse(liste);
        c->DATE_CONSEIL = date;
        c->SYNTHESE = texte + QStringLiteral(" synthèse");
        c->COMMUNICATION_PARENT = texte + QStringLiteral(" parents");
        c->SUIVI_EDUCATEUR = texte + QStringLiteral(" éducateur");
        liste->Add(c);
        // The council is saved before its details are added, because these are stored under its
        // Id.
        EXPECT_TRUE(liste->Save());
        auto *s = new TSuiviScolaire;
        s->MATIERE_ID = school.subjectIds.value(0);
        s->OBSERVATION = texte;
        c->GetSuivis()->Add(s);
        c->GetSuivis()->Save();
        // These two calls write their rows without a Save of their own. With the follow-up above
        // they make three details, the number that the tests expect from Details() for such a
        // council.
        CocheTypeRemediation(*c, Type(1));
        c->AjouteMatiere(Type(3), school.subjectIds.value(0));
        return c;
    }

    int Details(int conseilId) const
    {
        // Asks by the council's id and not through the council, so it still answers once the
        // council itself is gone.
        return Compte(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1")
                          .arg(conseilId)) +
               Compte(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1")
                          .arg(conseilId));
    }

    int Orphelins() const
    {
        // Counts follow-ups and remediations whose council no longer exists. This catches details
        // left behind by councils whose ids a test did not note down.
        return Compte(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID NOT IN "
                                     "(SELECT CONSEIL_CLASSE_ID FROM CONSEIL_CLASSE)")) +
               Compte(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE CONSEIL_CLASSE_ID NOT IN "
                                     "(SELECT CONSEIL_CLASSE_ID FROM CONSEIL_CLASSE)"));
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TEleve *PremierPresent(TClasse *classe)
{
    // Returns null for a class that is empty or whose pupils have all left, and the search for a
    // late pupil below relies on that to move on to the next class.
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            return classe->GetEleve(i);
    return nullptr;
}

} // namespace

TEST_F(ConseilsPedagogie, ListLabelsAndSelectionByRememberedDate)
{
    TClasse *classe = ClasseAvecSortis();
    ASSERT_NE(classe, nullptr) << "the fixture has a class with pupils who left";
    TEleve *eleve = PremierPresent(classe);
    TConseilsClasse *liste = eleve->GetConseilsClasse();
    // The period 0 of the second council means that none was given, and its label then drops the
    // "(P…)" part.
    for (const auto &[date, periode] :
         {std::pair{Jour(1, 20), 1}, std::pair{Jour(3, 10), 0}, std::pair{Jour(6, 15), 3}}) {
        auto *c = new TConseilClasse(liste);
        c->DATE_CONSEIL = date;
        c->PERIODE_BULLETIN = periode;
        liste->Add(c);
    }
    ASSERT_TRUE(liste->Save());
    EXPECT_EQ(LibelleConseil(*liste->GetItem(0)), QStringLiteral("Conseil de classe  du 20/01/2026  (P1)"));
    EXPECT_EQ(LibelleConseil(*liste->GetItem(1)), QStringLiteral("Conseil de classe  du 10/03/2026"));

    // For the titular, a missing remembered date selects the last council, provided it is not
    // before today. With today at 10 March the answer is index 2, in June, and not the council of
    // that very day. On 15 June the June council still counts; on 16 June nothing is selected and
    // the remembered date stays empty.
    const struct
    {
        const char *cas;
        TDateTime memorisee;
        bool titulaire;
        TDateTime aujourdhui;
        int attendu;
        TDateTime memoriseeApres;
    } cas[] = {
        {"matching date", Jour(3, 10), false, Jour(2, 1), 1, Jour(3, 10)},
        {"no council on that date", Jour(3, 11), false, Jour(2, 1), -1, Jour(3, 11)},
        {"0 takes the last", TDateTime(), false, Jour(2, 1), 2, Jour(6, 15)},
        {"titular: matching date", Jour(1, 20), true, Jour(5, 1), 0, Jour(1, 20)},
        {"titular: last of today or later", TDateTime(), true, Jour(3, 10), 2, Jour(6, 15)},
        {"titular: today is the last", TDateTime(), true, Jour(6, 15), 2, Jour(6, 15)},
        {"titular: all past", TDateTime(), true, Jour(6, 16), -1, TDateTime()},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // SelectionConseil writes the date of the council it selects back into this variable, so
        // each case works on a copy. A remembered date without a council is left as it was.
        TDateTime memorisee = c.memorisee;
        EXPECT_EQ(SelectionConseil(*liste, memorisee, c.titulaire, c.aujourdhui), c.attendu);
        EXPECT_EQ(memorisee, c.memoriseeApres);
    }
}

TEST_F(ConseilsPedagogie, AnotherObservationFitsWhileFewerThanSubjectLinesPlusOne)
{
    TEleve *eleve = PremierPresent(ClasseAvecSortis());
    TConseilsClasse *liste = eleve->GetConseilsClasse();
    auto *c = new TConseilClasse(liste);
    c->DATE_CONSEIL = Jour(3, 10);
    liste->Add(c);
    ASSERT_TRUE(liste->Save());
    // The educator's text counts as one observation beside the follow-ups, and the total must stay
    // below lignes + 1. With the text, 2 follow-ups and 3 lines, 3 < 4 leaves room; a third
    // follow-up makes 4 < 4, and there is none.
    const struct
    {
        bool educateur;
        int suivis;
        int lignes;
        bool peut;
    } cas[] = {{false, 0, 0, true}, {true, 0, 0, false}, {true, 2, 3, true},
               {true, 3, 3, false}, {false, 3, 3, true}, {false, 4, 3, false}};
    for (const auto &k : cas) {
        SCOPED_TRACE(testing::Message() << k.educateur << " " << k.suivis << " " << k.lignes);
        c->SUIVI_EDUCATEUR = k.educateur ? QStringLiteral("Suivi") : QString();
        // One council serves all cases, so its follow-ups are brought to the wanted number first.
        // Remove gives the entry back without freeing it, hence the delete; an entry that is added
        // passes to the list.
        TSuivisScolaires *s = c->GetSuivis();
        while (s->Count() > k.suivis) {
            TSuiviScolaire *premier = s->GetItem(0);
            s->Remove(premier);
            delete premier;
        }
        while (s->Count() < k.suivis)
            s->Add(new TSuiviScolaire);
        EXPECT_EQ(NombreObservations(*c), int(k.educateur) + k.suivis);
        EXPECT_EQ(PeutAjouterObservation(*c, k.lignes), k.peut);
    }
    c->GetSuivis()->Recharge();
}

TEST_F(ConseilsPedagogie, RemediationRulesByFieldKindTickedAndUnticked)
{
    TEleve *eleve = PremierPresent(ClasseAvecSortis());
    TConseilsClasse *liste = eleve->GetConseilsClasse();
    auto *c = new TConseilClasse(liste);
    c->DATE_CONSEIL = Jour(3, 10);
    liste->Add(c);
    ASSERT_TRUE(liste->Save());
    const int m1 = school.subjectIds.value(0);
    const int m2 = school.subjectIds.value(1);
    const int p1 = school.teacherIds.value(0);
    // Gives "rows:sum" for one type of this council. With the constant 1 as column the sum repeats
    // the count; with an id column it shows which subjects or teachers are stored. SUM over no
    // rows is null, so COALESCE is what makes the empty answer read "0:0".
    const auto lignes = [&](int type, const QString &colonne) {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(SUM(%1), 0) FROM REMEDIATION WHERE "
                                  "CONSEIL_CLASSE_ID = %2 AND TYPE_REMEDIATION_ID = %3")
                       .arg(colonne)
                       .arg(c->Id)
                       .arg(type))
            .toString();
    };
    const QString zero = QStringLiteral("0:0");

    // Plain: one bare row, gone again.
    CocheTypeRemediation(*c, Type(1));
    // Ticking a type that is already ticked must not add a second row.
    CocheTypeRemediation(*c, Type(1));
    EXPECT_EQ(lignes(1, QStringLiteral("1")), QStringLiteral("1:1"));
    EXPECT_TRUE(HasTypeRemediation(*c, Type(1)));
    DecocheTypeRemediation(*c, Type(1));
    EXPECT_EQ(lignes(1, QStringLiteral("1")), zero);
    EXPECT_FALSE(HasTypeRemediation(*c, Type(1)));

    // Text: ticking makes the row the text then fills.
    CocheTypeRemediation(*c, Type(2));
    // The text is read back by SQL without a Save in between, so SetTexte has to write it by
    // itself.
    c->SetTexte(Type(2), QStringLiteral("Revoir les fractions"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TEXTE FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 AND "
                                        "TYPE_REMEDIATION_ID = 2")
                             .arg(c->Id))
                  .toString(),
              QStringLiteral("Revoir les fractions"));
    EXPECT_EQ(lignes(2, QStringLiteral("1")), QStringLiteral("1:1"));
    DecocheTypeRemediation(*c, Type(2));
    EXPECT_EQ(lignes(2, QStringLiteral("1")), zero);

    // Subjects: the ticked type's bare row takes the first subject; each
    // ticked subject one row; an unticked one leaves.
    CocheTypeRemediation(*c, Type(3));
    // Two rows are expected, not three: the bare row left by the tick is filled with a subject
    // instead of staying beside the new ones. The sum m1 + m2 shows that both subjects are there.
    AppliqueListeRemediation(*c, Type(3), {{m1, true}, {m2, true}});
    EXPECT_EQ(lignes(3, QStringLiteral("MATIERE_ID")), QStringLiteral("2:%1").arg(m1 + m2));
    AppliqueListeRemediation(*c, Type(3), {{m1, false}, {m2, true}});
    EXPECT_EQ(lignes(3, QStringLiteral("MATIERE_ID")), QStringLiteral("1:%1").arg(m2));
    DecocheTypeRemediation(*c, Type(3));
    EXPECT_EQ(lignes(3, QStringLiteral("MATIERE_ID")), zero);

    // Teachers: the same by PROFESSEUR_ID.
    CocheTypeRemediation(*c, Type(4));
    AppliqueListeRemediation(*c, Type(4), {{p1, true}});
    EXPECT_EQ(lignes(4, QStringLiteral("PROFESSEUR_ID")), QStringLiteral("1:%1").arg(p1));
    // Unticking the last teacher removes the last row, and no bare row comes back in its place.
    AppliqueListeRemediation(*c, Type(4), {{p1, false}});
    EXPECT_EQ(lignes(4, QStringLiteral("PROFESSEUR_ID")), zero);
}

TEST_F(ConseilsPedagogie, CreateAndDeleteForEachScope)
{
    TClasse *classe = ClasseAvecSortis();
    ASSERT_NE(classe, nullptr);
    TEleve *eleve = PremierPresent(classe);
    const int niveau = classe->Niveau;
    const struct
    {
        const char *cas;
        TPorteeConseil portee;
        // Picks the classes in scope when the test does its own counting. It is empty for the
        // single pupil, and the counts below then take 1.
        std::function<bool(const TClasse *)> classes;
    } cas[] = {
        {"pupil", TPorteeConseil::Eleve, nullptr},
        {"class", TPorteeConseil::Classe, [&](const TClasse *c) { return c == classe; }},
        {"level", TPorteeConseil::Niveau, [&](const TClasse *c) { return c->Niveau == niveau; }},
        {"school", TPorteeConseil::Ecole, [](const TClasse *) { return true; }},
    };
    int jour = 1;
    for (const auto &k : cas) {
        SCOPED_TRACE(k.cas);
        // Each scope has its own day, from 2 to 5 April, so its councils cannot be mistaken for
        // those of another case.
        const TDateTime date = Jour(4, ++jour);
        const TCibleConseil cible{k.portee, eleve, classe, niveau};
        // presents is what creating must return, tous what deleting must return once the pupils
        // who left have been given councils too.
        const int presents = k.classes ? ElevesDe(k.classes, false) : 1;
        const int tous = k.classes ? ElevesDe(k.classes, true) : 1;
        ASSERT_GT(presents, 0);
        EXPECT_EQ(CreeConseils(*ecole, cible, date, 2, eleve), presents);
        EXPECT_EQ(Conseils(date), presents);
        // Twice the same day: one council each, its period kept.
        EXPECT_EQ(CreeConseils(*ecole, cible, date + 0.5, 3, eleve), 0);
        EXPECT_EQ(CreeConseils(*ecole, cible, date, 3, eleve), 0);
        EXPECT_EQ(Conseils(date), presents);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE PERIODE_BULLETIN <> 2")),
                  0);

        // The pupils who left are deleted with the others, details with them.
        QList<int> ids;
        // Creating skipped the pupils who left, so each one in scope now gets a council with
        // details. The ids are kept because the councils themselves are gone when their details
        // are counted.
        if (k.classes)
            for (int c = 0; c < ecole->NbClasses(); ++c)
                if (k.classes(ecole->GetClasse(c)))
                    for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                        if (TEleve *e = ecole->GetClasse(c)->GetEleve(i); e->FlgSortie)
                            ids << ConseilComplet(e, date, QStringLiteral("sorti"))->Id;
        ids << eleve->GetConseilsClasse()->FindByDate(date)->Id;
        // A present pupil's council gets a detail as well, so that the deletion is also tried on a
        // council made by CreeConseils.
        auto *s = new TSuiviScolaire;
        s->MATIERE_ID = school.subjectIds.value(0);
        eleve->GetConseilsClasse()->FindByDate(date)->GetSuivis()->Add(s);
        eleve->GetConseilsClasse()->FindByDate(date)->GetSuivis()->Save();
        EXPECT_EQ(Conseils(date), tous);
        EXPECT_EQ(SupprimeConseils(*ecole, cible, date, eleve), tous);
        EXPECT_EQ(Conseils(date), 0);
        for (int id : ids)
            EXPECT_EQ(Details(id), 0) << id;
        EXPECT_EQ(Orphelins(), 0);
        // The list the pupil had already loaded must follow the database and no longer offer the
        // deleted council.
        EXPECT_EQ(eleve->GetConseilsClasse()->FindByDate(date), nullptr);
    }
}

TEST_F(ConseilsPedagogie, CreateAndDeleteFailingMidwayLeaveTheDatabaseAsBefore)
{
    TClasse *classe = ClasseAvecSortis();
    TEleve *eleve = PremierPresent(classe);
    const TCibleConseil cible{TPorteeConseil::Ecole, eleve, classe, classe->Niveau};
    const TDateTime date = Jour(5, 4);
    // A pupil late in the school's order.
    TEleve *dernier = nullptr;
    // Walks back from the last class, past classes without present pupils. The fault has to strike
    // late: councils must already have been written for other pupils, or there would be nothing to
    // undo. For the same reason dernier must not be eleve.
    for (int c = ecole->NbClasses() - 1; c >= 0 && !dernier; --c)
        dernier = PremierPresent(ecole->GetClasse(c));
    ASSERT_NE(dernier, nullptr);
    ASSERT_NE(dernier, eleve);

    InstallePanne("CONSEIL_CLASSE", "INSERT", dernier->ELEVE_ID);
    EXPECT_THROW(CreeConseils(*ecole, cible, date, 1, eleve), Exception);
    RetirePanne("CONSEIL_CLASSE");
    EXPECT_EQ(Conseils(date), 0);
    // The pupil's list in memory must not keep a council whose row was undone.
    EXPECT_EQ(eleve->GetConseilsClasse()->Count(), 0);

    // The same call succeeds once the fault is removed, so the failed attempt left nothing behind
    // that blocks a new one.
    const int crees = CreeConseils(*ecole, cible, date, 1, eleve);
    ASSERT_GT(crees, 1);
    // A council on the next day, outside the date to be deleted, with its three details.
    const int idEleve = ConseilComplet(eleve, Jour(5, 5), QStringLiteral("autre"))->Id;
    TConseilClasse *duJour = eleve->GetConseilsClasse()->FindByDate(date);
    CocheTypeRemediation(*duJour, Type(1));
    const int idDuJour = duJour->Id;
    // The tick above gives the council of the day one remediation and no follow-up. This is the
    // number that must be found again after the failed deletion.
    ASSERT_EQ(Details(idDuJour), 1);
    InstallePanne("CONSEIL_CLASSE", "DELETE", dernier->ELEVE_ID);
    EXPECT_THROW(SupprimeConseils(*ecole, cible, date, eleve), Exception);
    RetirePanne("CONSEIL_CLASSE");
    // Councils and details alike must be back, including those deleted before the fault struck.
    EXPECT_EQ(Conseils(date), crees);
    EXPECT_EQ(Details(idDuJour), 1);
    EXPECT_EQ(Details(idEleve), 3);
    // Read again, the pupil's list shows what is stored.
    TConseilClasse *relu = eleve->GetConseilsClasse()->FindByDate(date);
    // The council is looked up again and compared by Id; duJour is not used after the failed
    // deletion, since the list may hold other objects by then.
    ASSERT_NE(relu, nullptr);
    EXPECT_EQ(relu->Id, idDuJour);
    EXPECT_EQ(SupprimeConseils(*ecole, cible, date, eleve), crees);
    EXPECT_EQ(Conseils(date), 0);
    EXPECT_EQ(Orphelins(), 0);
}

TEST_F(ConseilsPedagogie, MergeAppendsTheEarlierTextsAndFailsWhole)
{
    TEleve *eleve = PremierPresent(ClasseAvecSortis());
    ConseilComplet(eleve, Jour(2, 1), QStringLiteral("Février"));
    ConseilComplet(eleve, Jour(3, 1), QStringLiteral("Mars"));
    // Drops the pupil's loaded list, so that the merge starts from councils fetched again,
    // February first and March second.
    eleve->ReleaseConseilsClasse();
    TConseilsClasse *liste = eleve->GetConseilsClasse();
    ASSERT_EQ(liste->Count(), 2);
    TConseilClasse *precedent = liste->GetItem(0);
    TConseilClasse *garde = liste->GetItem(1);
    // The ids are noted now because precedent leaves the list in the merge and must not be used
    // afterwards.
    const int idPrecedent = precedent->Id;
    const int idGarde = garde->Id;
    const auto texte = [&](const char *colonne) {
        return FirstValue(QStringLiteral("SELECT %1 FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = %2")
                              .arg(QString::fromLatin1(colonne))
                              .arg(idGarde))
            .toString();
    };

    // A fault as the earlier council goes: nothing moved, nothing appended.
    InstallePanne("CONSEIL_CLASSE", "DELETE", 0);
    EXPECT_THROW(liste->FusionneConseils(precedent, garde), Exception);
    RetirePanne("CONSEIL_CLASSE");
    // Three details each means that nothing was moved. Had the move been kept when the deletion
    // failed, the counts would be 0 and 6. The kept council's text must be unchanged in the table
    // and in memory.
    EXPECT_EQ(Details(idPrecedent), 3);
    EXPECT_EQ(Details(idGarde), 3);
    EXPECT_EQ(texte("SYNTHESE"), QStringLiteral("Mars synthèse"));
    EXPECT_EQ(garde->SYNTHESE, QStringLiteral("Mars synthèse"));
    EXPECT_EQ(liste->Count(), 2);

    liste->FusionneConseils(precedent, garde);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = %1")
                         .arg(idPrecedent)),
              0);
    // The earlier council's three details join the kept one's three; none is dropped, even where
    // both councils have the same type or subject.
    EXPECT_EQ(Details(idGarde), 6);
    EXPECT_EQ(Orphelins(), 0);
    // The kept council's text comes first and the earlier one follows on a new line, although it
    // is older.
    EXPECT_EQ(texte("SYNTHESE"), QStringLiteral("Mars synthèse\nFévrier synthèse"));
    EXPECT_EQ(texte("COMMUNICATION_PARENT"), QStringLiteral("Mars parents\nFévrier parents"));
    EXPECT_EQ(texte("SUIVI_EDUCATEUR"), QStringLiteral("Mars éducateur\nFévrier éducateur"));
    EXPECT_EQ(liste->Count(), 1);
}

TEST_F(ConseilsPedagogie, TypesWrittenThroughTheListStayOffered)
{
    TRemediationsTypes *types = ecole->GetRemediationsTypes();
    Type(1)->LIBELLE = QStringLiteral("Etude dirigée du soir");
    // The entry is already in the list, so adding it again must lead to a changed row and not to a
    // fifth type.
    types->Add(Type(1));
    ASSERT_TRUE(types->Save());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE OBSOLETE IS NOT NULL")), 0);
    // A new list, so that the label and the count of four come from storage and not from the
    // objects just changed.
    TRemediationsTypes relus;
    EXPECT_EQ(relus.Count(), 4);
    ASSERT_NE(relus.FindById(1), nullptr);
    EXPECT_EQ(relus.FindById(1)->LIBELLE, QStringLiteral("Etude dirigée du soir"));
}
