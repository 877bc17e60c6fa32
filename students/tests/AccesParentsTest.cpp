/*
 * Checks, on a demo school database, which pupils are listed with or without a parent access, and
 * how accesses are created, removed, reset and rid of duplicates. Each test builds its own
 * AccesDb, prepares rows with direct SQL or through a few helpers, and then calls Acces(), which
 * makes the object under test on the altered rows. A fake platform stands behind the pushes: it
 * can refuse them, and it records its calls and the flags found at each push. Comparing those
 * recorded flags with the final ones shows that changes are written before the push and undone
 * when it is refused. The data module and GlobalParams are global, so an AccesDb ends before the
 * next one begins.
 */
#include "students/AccesParents.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/UserCodes.h"
#include "core/base/Collation.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "students/tests/FausseSynchroParents.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// NULL and 0 both read as 0, so a row closed by SQL with NULL and one closed by the code under
// test compare alike. The key column must be named after its table, as PARENT_ID is for PARENT.
int Flag(const QString &table, int id)
{
    return FirstValue(QStringLiteral("SELECT COALESCE(FLG_STATUT, 0) FROM %1 WHERE %1_ID = %2").arg(table).arg(id))
        .toInt();
}

// Takes a snapshot of both tables as texts such as "PARENT 12 1" (table, id, flag). The order by
// key makes two snapshots comparable with ==, and a flag that goes from NULL to 0 does not count
// as a change. The fake's recorded states are searched for texts of this same form.
QStringList EtatFlags()
{
    QStringList lignes;
    for (const char *table : {"PARENT", "PARENT_ELEVE"}) {
        const QString t = QString::fromLatin1(table);
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT %1_ID, COALESCE(FLG_STATUT, 0) FROM %1 ORDER BY %1_ID").arg(t));
        for (q.Open(); !q.Eof(); q.Next())
            lignes << QStringLiteral("%1 %2 %3").arg(t).arg(q.Fields(0).AsInteger()).arg(q.Fields(1).AsInteger());
    }
    return lignes;
}

// Also serves to read a single id: a MAX over no row is NULL, which becomes 0 here, and callers
// take 0 as "none".
int NbLignes(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// The small demo school of this year (every family has active accounts),
// its year object and a platform in the same year.
struct AccesDb
{
    AccesDb()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 0});
        // Copied before ANNEE is changed, so that the destructor gives the next test the settings
        // found here.
        saved = GlobalParams;
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt,
                                         false);
        // The fake answers with the school's own year, so the year guard lets calls through unless
        // a test changes this before its first call to Acces().
        fausse.annee = school.year;
        fausse.Installe();
    }
    ~AccesDb()
    {
        // acces was given a bare pointer to the year object, so it must go first; both go while
        // the data module is still alive.
        acces.reset();
        ecole.reset();
        GlobalParams = saved;
    }

    // Present minors whose first responsable's account serves them alone.
    QList<TEleve *> MineursSeuls(int combien)
    {
        QList<TEleve *> r;
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            // Siblings are left out because they share one account, and the class changer because
            // other tests rewrite his study rows.
            if (!e || e->FlgSortie || e->IsMajeur() || school.siblingIds.contains(id) || id == school.classChangerId)
                continue;
            const int compte = Compte1(id);
            // A second responsable is required too, so that closing the first one's access still
            // leaves an open one on the pupil.
            const bool deux = NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_RESP2 = 1").arg(id)) > 0;
            if (compte && deux && NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1").arg(compte)) == 1)
                r << e;
            if (r.size() == combien)
                break;
        }
        // EXPECT rather than ASSERT, since a GoogleTest ASSERT needs a function returning void. A
        // shortage is reported, but the shorter list is still returned.
        EXPECT_EQ(r.size(), combien);
        return r;
    }
    // COALESCE is needed because the first responsable's link may hold NULL or 0 in FLG_RESP2.
    // Closed links are not filtered out, so the account is still found after Ferme1. The result is
    // 0 when the pupil has no such link.
    static int Compte1(int eleveId)
    {
        return NbLignes(QStringLiteral("SELECT MAX(PARENT_ID) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND "
                                       "COALESCE(FLG_RESP2, 0) = 0").arg(eleveId));
    }
    // Gives the key of the link itself, closed or not. With several matching links the highest key
    // wins, so a link added later shows up as a changed result.
    static int Lien1(int eleveId)
    {
        return NbLignes(QStringLiteral("SELECT MAX(PARENT_ELEVE_ID) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND "
                                       "COALESCE(FLG_RESP2, 0) = 0").arg(eleveId));
    }
    // The account stays in PARENT without its link. Creation is then expected to add a new account
    // for the pupil rather than to find the old one.
    static void SansLien(int eleveId)
    {
        ExecSql(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = %1").arg(eleveId));
    }
    // The first responsable's link and account closed.
    static void Ferme1(int eleveId, bool compteAussi)
    {
        // Without compteAussi the account stays open, which is the case wanted when siblings still
        // use it or when the link alone must decide. The link row is kept, so Compte1 and Lien1 go
        // on finding both.
        if (compteAussi)
            ExecSql(QStringLiteral("UPDATE PARENT SET FLG_STATUT = NULL WHERE PARENT_ID = %1").arg(Compte1(eleveId)));
        ExecSql(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = NULL WHERE PARENT_ELEVE_ID = %1").arg(Lien1(eleveId)));
    }
    // The year read again after a change of its study rows.
    void Recharge()
    {
        // Pupil pointers taken from the former object are dead after this, and so would be the
        // pointer held by acces. Call it before Acces() and fetch the pupils again.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt,
                                         false);
    }
    // Made at the first call and not in the constructor, so that a test can first change rows, the
    // fake's year or the year object. Later calls return the same object, with its lists and
    // counters as the previous steps left them.
    TAccesParents &Acces()
    {
        if (!acces) {
            acces = std::make_unique<TAccesParents>(ecole.get());
            acces->DemandeAnneePlateforme();
        }
        return *acces;
    }

    // Declared first, hence destroyed last: the members below it work on its database.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ecole;
    FausseSynchroParents fausse;
    std::unique_ptr<TAccesParents> acces;
};

// Compares addresses, which holds as long as the rows and the tested pupil come from the same
// TEcole.
template <class L> bool Contient(const QList<L> &lignes, const TEleve *e)
{
    for (const L &l : lignes)
        if (l.Eleve == e)
            return true;
    return false;
}

// Puts five pupils in different states and checks each against the lists. m[1] belongs to two
// lists at once: his first responsable has no access while his second still has one.
TEST(AccesParentsTest, ListsSplitMinorsAdultsAndAccesses)
{
    AccesDb db;
    const QList<TEleve *> m = db.MineursSeuls(3);
    TEleve *adulte = db.ecole->GetEleveById(db.school.adultId);
    ASSERT_TRUE(adulte && adulte->IsMajeur());
    ASSERT_FALSE(db.school.leftIds.isEmpty());
    TEleve *sorti = db.ecole->GetEleveById(db.school.leftIds.first());
    ASSERT_TRUE(sorti && sorti->FlgSortie);
    AccesDb::SansLien(m[0]->ELEVE_ID);
    AccesDb::Ferme1(m[1]->ELEVE_ID, true); // the second responsable keeps his access
    AccesDb::Ferme1(adulte->ELEVE_ID, false);
    AccesDb::SansLien(sorti->ELEVE_ID);

    TAccesParents &acces = db.Acces();
    const QList<TLigneSansAcces> mineurs = acces.SansAcces(false);
    const QList<TLigneSansAcces> majeurs = acces.SansAcces(true);
    const QList<TLigneAcces> tous = acces.Acces(false);
    const QList<TLigneAcces> adultes = acces.Acces(true);

    struct Cas
    {
        TEleve *eleve;
        bool sansAccesMineur, sansAccesMajeur, acces;
    };
    const Cas cas[] = {
        {m[0], true, false, false},    // no link at all
        {m[1], true, false, true},     // closed first responsable, open second
        {m[2], false, false, true},    // untouched
        {adulte, false, true, true},   // of age: his own list
        {sorti, false, false, false},  // left: in no list
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.eleve->GetNomPrenom().toStdString());
        EXPECT_EQ(Contient(mineurs, c.eleve), c.sansAccesMineur);
        EXPECT_EQ(Contient(majeurs, c.eleve), c.sansAccesMajeur);
        EXPECT_EQ(Contient(tous, c.eleve), c.acces);
    }
    // The exact number catches pupils listed by mistake: every family starts with active accounts,
    // so m[0] and m[1] are the sole minors expected here.
    EXPECT_EQ(mineurs.size(), 2);
    for (const TLigneSansAcces &l : mineurs + majeurs) {
        // The expected parent name is the addressee of the pupil's own address, since a pupil
        // without any link has no account to take a name from.
        const tAdresseEleve a = l.Eleve->GetAdresse();
        EXPECT_EQ(l.NomParent, a.NomDestinataire);
        EXPECT_EQ(l.NomEleve, l.Eleve->GetNomMajuscule() + QLatin1Char(' ') + l.Eleve->PRENOM);
        EXPECT_FALSE(l.Classe.isEmpty());
        EXPECT_FALSE(l.Implantation.isEmpty());
    }
    EXPECT_EQ(majeurs.first().NomParent, adulte->NOM); // an adult names himself
    // m[1]: only his second responsable's account, marked so.
    for (const TLigneAcces &l : tous)
        if (l.Eleve == m[1])
            EXPECT_TRUE(l.Responsable2);
    // The adults' tree: adults only, counted by link.
    EXPECT_FALSE(adultes.isEmpty());
    for (const TLigneAcces &l : adultes)
        EXPECT_TRUE(l.Eleve->IsMajeur());
    EXPECT_EQ(acces.NbMajeurs(), adultes.size());
    // Counts open links and not pupils, so a pupil whose two responsables both have access stands
    // for two rows.
    EXPECT_EQ(tous.size(),
              NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE FLG_STATUT = 1 AND ELEVE_ID <> %1")
                           .arg(sorti->ELEVE_ID)));
    // Comparing neighbours is enough to prove the order. Equal classes are allowed, and case is
    // ignored.
    for (int i = 1; i < tous.size(); ++i)
        EXPECT_LE(CompareTextLocale(tous[i - 1].Classe, tous[i].Classe, Qt::CaseInsensitive), 0);
}

// Covers the two labels a departed pupil can get: struck off when his studies are of this year,
// previous year when they were all moved to the year before.
TEST(AccesParentsTest, LeftPupilsShowStruckOffOrPreviousYear)
{
    AccesDb db;
    ASSERT_GE(db.school.leftIds.size(), 2);
    const int radie = db.school.leftIds[0];
    const int ancien = db.school.leftIds[1];
    // The second only studied last year.
    ExecSql(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2").arg(db.school.year - 1).arg(ancien));
    db.Recharge();
    // A closed link is no row.
    ExecSql(QStringLiteral("UPDATE PARENT_ELEVE SET FLG_STATUT = NULL WHERE ELEVE_ID = %1 AND FLG_RESP2 = 1").arg(radie));

    // This first call to Acces() comes after the SQL changes and Recharge(), so the object works
    // on the new year object and on the closed link.
    const QList<TLigneSortie> sortis = db.Acces().Sortis();
    struct Cas
    {
        int eleve;
        QString etat;
        int lignes;
    };
    // The expected numbers are read after the closure above, so the second responsable's link of
    // the struck-off pupil is already left out.
    const Cas cas[] = {
        {radie, QStringLiteral("Radié"), NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_STATUT = 1").arg(radie))},
        {ancien, QStringLiteral("Année précédente"), NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_STATUT = 1").arg(ancien))},
    };
    for (const Cas &c : cas) {
        int n = 0;
        for (const TLigneSortie &s : sortis) {
            if (s.Lien->ELEVE_ID != c.eleve)
                continue;
            ++n;
            EXPECT_EQ(s.Etat, c.etat);
            EXPECT_FALSE(s.NomParent.isEmpty());
            EXPECT_TRUE(s.Lien->FLG_STATUT);
            if (c.eleve == ancien)
                EXPECT_FALSE(s.NomEleve.isEmpty()); // found in last year's object
        }
        EXPECT_EQ(n, c.lignes);
        // Without this, a pupil with no open link would pass with 0 rows on both sides and no
        // label checked.
        EXPECT_GT(c.lignes, 0);
    }
    // The sum over all departed pupils must equal the whole list, which rules out rows for pupils
    // who are still present.
    int attendus = 0;
    for (int id : db.school.leftIds)
        attendus += NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND FLG_STATUT = 1").arg(id));
    EXPECT_EQ(sortis.size(), attendus);
}

// Checks the two reasons for refusal, another platform year and a pupil with duplicate open
// studies, and that a refusal shows its message once.
TEST(AccesParentsTest, GuardsRefuseOtherYearAndDuplicateOpenStudies)
{
    // The creation and removal texts differ by one accent (détecté, détécté) and are compared in
    // full, so the two cannot be swapped unnoticed.
    const QString detecte = QStringLiteral("Une erreur avec une date de sortie d'un élève à été détecté.\n"
                                           "Veuillez contacter le support quio");
    const QString detecte2 = QStringLiteral("Une erreur avec une date de sortie d'un élève à été détécté.\n"
                                            "Veuillez contacter le support quio");
    struct Cas
    {
        const char *nom;
        int decalageAnnee; // platform year - school year
        bool doublons;
        bool creation;
        bool autorise;
        QString message;
    };
    const Cas cas[] = {
        {"same year", 0, false, true, true, QString()},
        {"other year", 1, false, true, false, QStringLiteral("Vous êtes en dehors de l'année scolaire en cours")},
        {"duplicates, creation", 0, true, true, false, detecte},
        {"duplicates, removal", 0, true, false, false, detecte2},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        AccesDb db;
        // Must precede db.Acces(), which asks the platform for its year when it makes the object.
        db.fausse.annee = db.school.year + c.decalageAnnee;
        // Every study row of the pupil who changed class loses its exit date and lands in the same
        // year, which makes several open studies for one pupil.
        if (c.doublons)
            ExecSql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = NULL, ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2")
                        .arg(db.school.year + 1)
                        .arg(db.school.classChangerId));
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        TAccesParents &acces = db.Acces();
        EXPECT_EQ(acces.Autorise(c.creation), c.autorise);
        // An ASSERT, because the next step reads the first box and needs it to exist.
        ASSERT_EQ(boites.Shown().size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty())
            EXPECT_EQ(boites.Shown().first().text, c.message);
        // A wrong year refuses without setting Bloque(); the duplicates alone set it.
        EXPECT_EQ(acces.Bloque(), c.doublons);
        if (c.doublons) {
            // Corrected meanwhile: still refused, silently, until shown again.
            ExecSql(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2")
                        .arg(db.school.year)
                        .arg(db.school.classChangerId));
            EXPECT_FALSE(acces.Autorise(c.creation));
            EXPECT_EQ(boites.Shown().size(), 1);
            // The block is lifted by this call and not by the corrected rows: the same request is
            // refused just before it and allowed just after. Putting the year back is enough, as
            // the exit dates are still empty.
            acces.DemandeAnneePlateforme();
            EXPECT_TRUE(acces.Autorise(c.creation));
        }
    }
}

// A login is the base code, then the base with 1, 2 and so on until neither an account nor a
// teacher holds it.
TEST(AccesParentsTest, UniqueLoginsCompareAccountsAndTeachersExactly)
{
    AccesDb db;
    const QString base = MakeUserCode(QStringLiteral("Dupont"), QStringLiteral("Jeanne"));
    ASSERT_EQ(base, QStringLiteral("JDUPONT"));
    struct Cas
    {
        const char *nom;
        QStringList comptes, profs;
        QString prenom, attendu;
    };
    // In "mixed", JDUPONT and JDUPONT2 belong to accounts and JDUPONT1 to a teacher, so the first
    // free one is JDUPONT3. In "other case is free", jdupont does not block JDUPONT, because the
    // comparison respects case.
    const Cas cas[] = {
        {"free", {}, {}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT")},
        {"other case is free", {QStringLiteral("jdupont")}, {}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT")},
        {"account clash", {QStringLiteral("JDUPONT")}, {}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT1")},
        {"teacher clash", {}, {QStringLiteral("JDUPONT")}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT1")},
        {"third", {QStringLiteral("JDUPONT"), QStringLiteral("JDUPONT1")}, {}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT2")},
        {"mixed", {QStringLiteral("JDUPONT"), QStringLiteral("JDUPONT2")}, {QStringLiteral("JDUPONT1")}, QStringLiteral("Jeanne"), QStringLiteral("JDUPONT3")},
        {"no first name", {}, {}, QString(), QStringLiteral("DUPONT")},
    };
    TParents *parents = db.ecole->GetParents();
    TProfesseurs *profs = db.ecole->GetProfesseurs();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        QList<TParent *> ajoutes;
        // These accounts are added in memory and not saved, so a clash here proves that the loaded
        // accounts are searched and not just the table.
        for (const QString &l : c.comptes) {
            auto *p = new TParent;
            p->CODE_LOGIN = l;
            parents->Add(p);
            ajoutes << p;
        }
        QList<QString> anciens;
        // The first teachers of the school borrow the logins of the case; their own are kept in
        // anciens and put back below, or they would weigh on the next case.
        for (int i = 0; i < c.profs.size(); ++i) {
            anciens << profs->GetItem(i)->CODE_LOGIN;
            profs->GetItem(i)->CODE_LOGIN = c.profs[i];
        }
        EXPECT_EQ(LoginParentUnique(*db.ecole, QStringLiteral("Dupont"), c.prenom), c.attendu);
        // Taken out of the collection before being deleted, so that it never holds a dead pointer.
        for (TParent *p : ajoutes) {
            parents->Remove(p);
            delete p;
        }
        for (int i = 0; i < anciens.size(); ++i)
            profs->GetItem(i)->CODE_LOGIN = anciens[i];
    }
    // A login another workstation saved meanwhile counts too.
    ExecSql(QStringLiteral("UPDATE PARENT SET CODE_LOGIN = 'JDUPONT' WHERE PARENT_ID = %1").arg(db.school.sharedParentIds.first()));
    parents->GetItem(0)->CODE_LOGIN = QStringLiteral("x"); // memory no longer matches the row
    // JDUPONT was written by SQL after the accounts were in memory, so the suffix 1 can only come
    // from a look at the table.
    EXPECT_EQ(LoginParentUnique(*db.ecole, QStringLiteral("Dupont"), QStringLiteral("Jeanne")), QStringLiteral("JDUPONT1"));
}

// Three pupils take three paths: m[0] gets a new account whose login clashes with a teacher's,
// m[1] a new one from a name with a space and no first name, and m[2] has his closed account and
// link reopened.
TEST(AccesParentsTest, CreationMakesAndReusesAccountsSavedBeforeThePush)
{
    AccesDb db;
    const QList<TEleve *> m = db.MineursSeuls(3);
    AccesDb::SansLien(m[0]->ELEVE_ID);
    AccesDb::SansLien(m[1]->ELEVE_ID);
    ExecSql(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = 'Dupont', PRENOM_RESP = 'Jeanne' WHERE ELEVE_ID = %1").arg(m[0]->ELEVE_ID));
    ExecSql(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = 'Van Dam', PRENOM_RESP = '' WHERE ELEVE_ID = %1").arg(m[1]->ELEVE_ID));
    const int teacher = db.school.teacherIds.first();
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET CODE_LOGIN = 'JDUPONT' WHERE PROFESSEUR_ID = %1").arg(teacher));
    AccesDb::Ferme1(m[2]->ELEVE_ID, true);
    const int compteReutilise = AccesDb::Compte1(m[2]->ELEVE_ID);
    const int lienReutilise = AccesDb::Lien1(m[2]->ELEVE_ID);
    const QVariant loginAvant = FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM PARENT WHERE PARENT_ID = %1").arg(compteReutilise));
    // A known password, so that the test can tell whether reopening the account replaces it.
    ExecSql(QStringLiteral("UPDATE PARENT SET MOT_PASSE = 'abcdefgh' WHERE PARENT_ID = %1").arg(compteReutilise));
    const QString motAvant = TParents().FindById(compteReutilise)->MOT_PASSE;
    ASSERT_EQ(motAvant, QStringLiteral("abcdefgh"));
    const int comptesAvant = NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT"));

    TAccesParents &acces = db.Acces();
    QList<int> rangs;
    ASSERT_TRUE(acces.CreeAcces(m, [&](const TEleve *, const TParent *, int rang, int total) {
        rangs << rang;
        EXPECT_EQ(total, 3);
        return true;
    }));
    EXPECT_EQ(rangs, (QList<int>{0, 1, 2}));
    // Two more and not three: m[2] takes back his old account.
    EXPECT_EQ(NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT")), comptesAvant + 2);

    struct Cas
    {
        TEleve *eleve;
        QString login;
    };
    const Cas cas[] = {
        {m[0], QStringLiteral("JDUPONT1")}, // the teacher holds JDUPONT
        {m[1], QStringLiteral("VANDAM")},
        {m[2], loginAvant.toString()},
    };
    for (const Cas &c : cas) {
        const int compte = AccesDb::Compte1(c.eleve->ELEVE_ID);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT CODE_LOGIN FROM PARENT WHERE PARENT_ID = %1").arg(compte)).toString(), c.login);
        EXPECT_EQ(Flag(QStringLiteral("PARENT"), compte), 1);
        EXPECT_EQ(Flag(QStringLiteral("PARENT_ELEVE"), AccesDb::Lien1(c.eleve->ELEVE_ID)), 1);
        if (c.eleve != m[2])
            EXPECT_EQ(TParents().FindById(compte)->MOT_PASSE.size(), 8);
    }
    // Compte1 and Lien1 return the highest key, so unchanged values also prove that no second
    // account or link was made for m[2].
    EXPECT_EQ(AccesDb::Compte1(m[2]->ELEVE_ID), compteReutilise);
    EXPECT_EQ(AccesDb::Lien1(m[2]->ELEVE_ID), lienReutilise);
    EXPECT_EQ(TParents().FindById(compteReutilise)->MOT_PASSE, motAvant);
    // Letters: each account made or reopened, once.
    ASSERT_EQ(acces.Lettres().size(), 3);
    EXPECT_EQ(acces.Lettres()[2]->Id, compteReutilise);

    // One push of everything, after the flags reached the database.
    ASSERT_EQ(db.fausse.NombreEnvois(), 1);
    // Matched as a whole entry, including the two spaces after the name.
    EXPECT_TRUE(db.fausse.appels.contains(QStringLiteral("EnvoieAccesParent  tous tous")));
    EXPECT_TRUE(db.fausse.etatsEnvoyes[0].contains(QStringLiteral("PARENT %1 1").arg(compteReutilise)));
    EXPECT_TRUE(db.fausse.etatsEnvoyes[0].contains(QStringLiteral("PARENT_ELEVE %1 1").arg(lienReutilise)));
    EXPECT_TRUE(db.fausse.etatsEnvoyes[0].contains(QStringLiteral("PARENT_ELEVE %1 1").arg(AccesDb::Lien1(m[0]->ELEVE_ID))));
    // The pupils left the list without access.
    for (TEleve *e : m)
        EXPECT_FALSE(Contient(acces.SansAcces(false), e));
}

// Runs the same creation with a platform that refuses and with none at all. Both must end with the
// same flags, no letters and the pupils still offered.
TEST(AccesParentsTest, RefusedCreationClosesNewRowsAndKeepsSiblingsAccount)
{
    for (bool sansMoteur : {false, true}) {
        SCOPED_TRACE(sansMoteur ? "no engine" : "refused");
        AccesDb db;
        // Takes the place of the fake that AccesDb installed, so no push reaches the fake in this
        // round.
        if (sansMoteur)
            InstallSynchronisationPlateforme({});
        else
            db.fausse.refuse = true;
        const QList<TEleve *> m = db.MineursSeuls(2);
        ASSERT_GE(db.school.siblingIds.size(), 2);
        TEleve *frere = db.ecole->GetEleveById(db.school.siblingIds.first());
        AccesDb::SansLien(m[0]->ELEVE_ID);
        AccesDb::Ferme1(m[1]->ELEVE_ID, true);
        AccesDb::Ferme1(frere->ELEVE_ID, false); // the account stays open through the others
        const int compteFrere = AccesDb::Compte1(frere->ELEVE_ID);
        const int comptesAvant = NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT"));
        ASSERT_EQ(Flag(QStringLiteral("PARENT"), compteFrere), 1);
        TAccesParents &acces = db.Acces();

        EXPECT_FALSE(acces.CreeAcces({m[0], m[1], frere}));
        EXPECT_TRUE(acces.EnvoiEchoue());
        EXPECT_TRUE(acces.Lettres().isEmpty());
        // The new account and link stay, closed; the reopened ones are closed again.
        EXPECT_EQ(NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT")), comptesAvant + 1);
        const int nouveau = AccesDb::Compte1(m[0]->ELEVE_ID);
        // Compte1 gives 0 without a link, so this also proves that the new link was kept.
        ASSERT_NE(nouveau, 0);
        struct Cas
        {
            QString table;
            int id, flag;
        };
        // All rows opened for this creation go back to 0. The sibling's account stays at 1,
        // because it was open beforehand and serves the other children, who would lose their
        // access with it.
        const Cas cas[] = {
            {QStringLiteral("PARENT"), nouveau, 0},
            {QStringLiteral("PARENT_ELEVE"), AccesDb::Lien1(m[0]->ELEVE_ID), 0},
            {QStringLiteral("PARENT"), AccesDb::Compte1(m[1]->ELEVE_ID), 0},
            {QStringLiteral("PARENT_ELEVE"), AccesDb::Lien1(m[1]->ELEVE_ID), 0},
            {QStringLiteral("PARENT"), compteFrere, 1},
            {QStringLiteral("PARENT_ELEVE"), AccesDb::Lien1(frere->ELEVE_ID), 0},
        };
        for (const Cas &c : cas)
            EXPECT_EQ(Flag(c.table, c.id), c.flag) << c.table.toStdString() << ' ' << c.id;
        if (!sansMoteur) {
            // The new account was at 1 during the push and is at 0 now: it was opened, sent, then
            // closed again on the refusal.
            ASSERT_EQ(db.fausse.etatsEnvoyes.size(), 1);
            EXPECT_TRUE(db.fausse.etatsEnvoyes[0].contains(QStringLiteral("PARENT %1 1").arg(nouveau)));
        }
        // The pupils are still offered.
        EXPECT_TRUE(Contient(acces.SansAcces(false), m[0]));
        EXPECT_TRUE(Contient(acces.SansAcces(false), m[1]));
    }
}

// Uses an account shared by siblings: a refused removal must leave every flag as it was, and
// accepted ones must close the account with its last link.
TEST(AccesParentsTest, RemovalKeepsAccountWhileALinkStaysAndUndoesRefusal)
{
    AccesDb db;
    ASSERT_GE(db.school.siblingIds.size(), 2);
    TEleve *a = db.ecole->GetEleveById(db.school.siblingIds[0]);
    TEleve *b = db.ecole->GetEleveById(db.school.siblingIds[1]);
    const int compte = AccesDb::Compte1(a->ELEVE_ID);
    ASSERT_EQ(compte, AccesDb::Compte1(b->ELEVE_ID));
    TAccesParents &acces = db.Acces();
    TParent *p = acces.Parents()->FindById(compte);
    ASSERT_NE(p, nullptr);
    const int nbLiens = NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1 AND FLG_STATUT = 1").arg(compte));

    // Refused: nothing changes.
    acces.Acces(true);
    // Read once the adults' list is built, to have a value to compare with after the refusal.
    const int majeurs = acces.NbMajeurs();
    const QStringList avant = EtatFlags();
    db.fausse.refuse = true;
    EXPECT_FALSE(acces.SupprimeAcces({{a, p}}));
    EXPECT_EQ(EtatFlags(), avant);
    EXPECT_EQ(acces.NbMajeurs(), majeurs);
    ASSERT_EQ(db.fausse.etatsEnvoyes.size(), 1);
    // The link was at 0 during the push, so the unchanged flags above come from an undo and not
    // from a removal that never started.
    EXPECT_TRUE(db.fausse.etatsEnvoyes[0].contains(QStringLiteral("PARENT_ELEVE %1 0").arg(AccesDb::Lien1(a->ELEVE_ID))));

    // Taken: the account stays open until its last link goes.
    db.fausse.refuse = false;
    QList<TEleve *> freres;
    for (int id : db.school.siblingIds)
        freres << db.ecole->GetEleveById(id);
    // The siblings must account for all the open links, or the last turn of the loop would not
    // remove the last one.
    ASSERT_EQ(freres.size(), nbLiens);
    for (int i = 0; i < freres.size(); ++i) {
        ASSERT_TRUE(acces.SupprimeAcces({{freres[i], p}}));
        EXPECT_EQ(Flag(QStringLiteral("PARENT_ELEVE"), AccesDb::Lien1(freres[i]->ELEVE_ID)), 0);
        // With three siblings the account reads 1 after the first and second removals and 0 after
        // the third.
        EXPECT_EQ(Flag(QStringLiteral("PARENT"), compte), i + 1 < freres.size() ? 1 : 0) << i;
    }
    for (const TLigneAcces &l : acces.Acces(false))
        EXPECT_NE(l.Compte, p);
}

// The adult has two open links, one for each responsable. The counter counts links, so it falls by
// 2 and not by 1.
TEST(AccesParentsTest, AdultRemovalLowersTheCountUnlessRefused)
{
    for (bool refuse : {false, true}) {
        AccesDb db;
        db.fausse.refuse = refuse;
        TEleve *adulte = db.ecole->GetEleveById(db.school.adultId);
        TAccesParents &acces = db.Acces();
        const QList<TLigneAcces> lignes = acces.Acces(true);
        const int avant = acces.NbMajeurs();
        QList<QPair<TEleve *, TParent *>> choix;
        for (const TLigneAcces &l : lignes)
            if (l.Eleve == adulte)
                choix << qMakePair(l.Eleve, l.Compte);
        ASSERT_EQ(choix.size(), 2);
        EXPECT_EQ(acces.SupprimeAcces(choix), !refuse);
        EXPECT_EQ(acces.NbMajeurs(), refuse ? avant : avant - 2);
        // Builds the list anew, to check that the counter adjusted by the removal agrees with a
        // full count.
        acces.Acces(true);
        EXPECT_EQ(acces.NbMajeurs(), refuse ? avant : avant - 2);
    }
}

// Removes the accesses of a departed pupil, one of whose accounts also serves a pupil still at the
// school. That account must outlive the removal.
TEST(AccesParentsTest, LeftPupilsRemovalChecksThePush)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "taken");
        AccesDb db;
        db.fausse.refuse = refuse;
        TAccesParents &acces = db.Acces();
        const int sorti = db.school.leftIds.first();
        QList<TParentEleve *> liens;
        for (const TLigneSortie &s : acces.Sortis())
            if (s.Lien->ELEVE_ID == sorti)
                liens << s.Lien;
        ASSERT_FALSE(liens.isEmpty());
        // An account of the pupil kept by another link.
        const int partage = liens.first()->PARENT_ID;
        // Added through the object's own collection and then saved, so memory and table both know
        // the second link. The collection keeps the pointer, and the test does not delete it.
        auto *autre = new TParentEleve;
        autre->ELEVE_ID = db.school.studentIds.first();
        autre->PARENT_ID = partage;
        autre->FLG_STATUT = true;
        acces.Liens()->Add(autre);
        ASSERT_TRUE(acces.Liens()->Save());
        liens.clear();
        for (const TLigneSortie &s : acces.Sortis())
            if (s.Lien->ELEVE_ID == sorti)
                liens << s.Lien;
        const QStringList avant = EtatFlags();
        EXPECT_EQ(acces.SupprimeAccesSortis(liens), !refuse);
        if (refuse) {
            EXPECT_EQ(EtatFlags(), avant);
            continue;
        }
        for (TParentEleve *l : liens) {
            EXPECT_EQ(Flag(QStringLiteral("PARENT_ELEVE"), l->Id), 0);
            // Accounts left without an open link close with it; the shared one stays at 1 through
            // the link added above.
            EXPECT_EQ(Flag(QStringLiteral("PARENT"), l->PARENT_ID), l->PARENT_ID == partage ? 1 : 0);
        }
        EXPECT_TRUE(acces.Sortis().isEmpty() || acces.Sortis().first().Lien->ELEVE_ID != sorti);
    }
}

TEST(AccesParentsTest, ResetSendsEachAccountAndKeepsPassword)
{
    AccesDb db;
    TAccesParents &acces = db.Acces();
    TParent *p = acces.Parents()->FindById(db.school.sharedParentIds.first());
    TParent *q = acces.Parents()->FindById(db.school.sharedParentIds.last());
    const QVariant mot = FirstValue(QStringLiteral("SELECT MOT_PASSE FROM PARENT WHERE PARENT_ID = %1").arg(p->Id));
    // Making the object has already called the platform; those calls must not mix with the exact
    // sequence expected below.
    db.fausse.appels.clear();
    EXPECT_TRUE(acces.ReinitialiseMotsDePasse({p, q}));
    // The parameters go once, with the year, then each account has a push of its own, in the order
    // given.
    EXPECT_EQ(db.fausse.appels, (QStringList{QStringLiteral("InitParam %1 1").arg(db.school.year),
                                             QStringLiteral("EnvoieParents %1 1").arg(p->Id),
                                             QStringLiteral("EnvoieParents %1 1").arg(q->Id)}));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MOT_PASSE FROM PARENT WHERE PARENT_ID = %1").arg(p->Id)), mot);
    // The fake's count goes on from the first reset, so the limit is set relative to the pushes
    // already made. A refusal partway must still give false.
    db.fausse.refuseApres = db.fausse.NombreEnvois() + 1;
    EXPECT_FALSE(acces.ReinitialiseMotsDePasse({p, q}));
    InstallSynchronisationPlateforme({});
    EXPECT_FALSE(acces.ReinitialiseMotsDePasse({p}));
}

// Rows count as repeated when pupil, account and responsable rank agree, with NULL and 0 as the
// same rank. The first link, 990001 and 990002 form one group, of which 990002 stays; 990003 has
// rank 1 and stands alone.
TEST(AccesParentsTest, PurgeKeepsTheHighestOfEachRepeatedLink)
{
    AccesDb db;
    const int eleve = db.school.siblingIds.first();
    const int lien = AccesDb::Lien1(eleve);
    const int compte = AccesDb::Compte1(eleve);
    // Two twins of the first link (one with FLG_RESP2 0 rather than NULL), and
    // a row of the same account and pupil as second responsable, which stays.
    ExecSql(QStringLiteral("INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT, FLG_RESP2) VALUES "
                           "(990001, %1, %2, 1, 0)").arg(eleve).arg(compte));
    ExecSql(QStringLiteral("INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT) VALUES "
                           "(990002, %1, %2, 1)").arg(eleve).arg(compte));
    ExecSql(QStringLiteral("INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT, FLG_RESP2) VALUES "
                           "(990003, %1, %2, 1, 1)").arg(eleve).arg(compte));
    const int total = NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE"));
    TParentsEleves *charges = db.ecole->GetParentsEleves(); // loaded before: read again
    ASSERT_NE(charges->FindById(lien), nullptr);
    // No purge is called here: making the object is enough to remove the two lower rows, hence
    // total - 2 below.
    TAccesParents &acces = db.Acces();
    EXPECT_EQ(NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE")), total - 2);
    struct Cas
    {
        int id;
        bool reste;
    };
    for (const Cas &c : {Cas{lien, false}, Cas{990001, false}, Cas{990002, true}, Cas{990003, true}}) {
        EXPECT_EQ(NbLignes(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ELEVE_ID = %1").arg(c.id)), c.reste ? 1 : 0) << c.id;
        // The links in memory must match the table, although they had been loaded with the
        // repeated rows.
        EXPECT_EQ(acces.Liens()->FindById(c.id) != nullptr, c.reste) << c.id;
    }
    // A second pass finds nothing left to remove.
    EXPECT_EQ(PurgeLiensParentsEnDouble(), 0);
}

} // namespace
