/*
 * Checks the accounts of pupils' responsables and the links that tie them to pupils, from the
 * choice of a login to the enciphered password and the schema upgrade of its column. The tests
 * insert the pupils with their address rows, then load a school or build the lists TParents and
 * TParentsEleves directly. Accounts are saved before links are made from them, since a link
 * carries the account's Id. Results are compared both in memory and in the tables, read by plain
 * SQL or through a fresh list, so that a value merely kept in memory does not pass for a stored
 * one.
 */
#include "model/school/tests/year/YearFixture.h"

#include "core/Secrets.h"
#include "model/student/Class_Parents.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

#include <QRegularExpression>

namespace {

// The platform accounts and links of the fixture are cleared, and the
// responsables' names of its pupils too: each test sets the families it needs.
class ComptesParentsDb : public YearDb
{
protected:
    ComptesParentsDb()
    {
        Exec(QStringLiteral("DELETE FROM PARENT_ELEVE"));
        Exec(QStringLiteral("DELETE FROM PARENT"));
        // Only the first responsable's names are emptied: the address rows stay, and so do the
        // columns of the second responsable.
        Exec(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = NULL, PRENOM_RESP = NULL"));
    }

    // What AjouteEleve needs to write a pupil. The defaults give a pupil of kYear who has not left
    // and whose fundamental flag is empty; a test changes only the fields its case is about.
    struct Eleve
    {
        QString nomResp, prenomResp;
        std::optional<int> fondamental;
        bool sorti = false;
        int annee = kYear;
        QString nomResp2, prenomResp2;
    };
    // Fills in the names only. A caller who wants another year, a departure or a fundamental flag
    // sets it on the returned copy before giving it to AjouteEleve.
    static Eleve Enfant(const QString &nom, const QString &prenom, const QString &nom2 = QString(),
                        const QString &prenom2 = QString())
    {
        Eleve e;
        e.nomResp = nom;
        e.prenomResp = prenom;
        e.nomResp2 = nom2;
        e.prenomResp2 = prenom2;
        return e;
    }

    // A pupil of his own, in the class of the fixture's first pupil, with
    // his address row; returns his identifier.
    int AjouteEleve(const Eleve &e)
    {
        // The counter is static, so it keeps rising from one test to the next within a run and no
        // two pupils made here share a name. Siblings are thus recognised by their responsables,
        // not by their own names.
        static int numero = 0;
        const int id = AddPupil(QStringLiteral("ELEVE%1").arg(++numero), QStringLiteral("Prénom"));
        Etude etude;
        etude.year = e.annee;
        TQueryInternal q;
        // The class codes are copied from a study that exists rather than written here, so they
        // stay valid if the fixture changes. The fixture's first pupil must have a study without a
        // leaving date, for the fields are read without testing that a row came back.
        q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION FROM ETUDES "
                                   "WHERE ELEVE_ID = :iEleve AND DATE_SORTIE IS NULL"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(school.studentIds.first());
        q.Open();
        etude.classe = q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
        etude.grille = q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString();
        etude.sousClasse = q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString();
        etude.site = q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString();
        // A pupil who left has a closed study in the same school year: for 2024 it runs from 1
        // September to 1 December 2024. He therefore differs from the others by the leaving date
        // alone.
        etude.inscription = Day(e.annee, 9, 1);
        if (e.sorti)
            etude.sortie = Day(e.annee, 12, 1);
        etude.fondamental = e.fondamental;
        AddStudy(id, etude);
        TQueryInternal a;
        a.SQL().Add(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, NOM_RESP, PRENOM_RESP, RESPONSABLE2_NOM, "
                                   "RESPONSABLE2_PRENOM) VALUES (:iEleve, :sNom, :sPrenom, :sNom2, :sPrenom2)"));
        a.ParamByName(QStringLiteral("iEleve")).SetAsInteger(id);
        a.ParamByName(QStringLiteral("sNom")).SetAsString(e.nomResp);
        a.ParamByName(QStringLiteral("sPrenom")).SetAsString(e.prenomResp);
        a.ParamByName(QStringLiteral("sNom2")).SetAsString(e.nomResp2);
        a.ParamByName(QStringLiteral("sPrenom2")).SetAsString(e.prenomResp2);
        a.ExecSQL();
        return id;
    }

    // Adds an account to the list without saving it; the caller runs Save() before using its Id.
    // The login serves as the name too, and the password is the same for all, so only the login
    // and the flag tell two accounts apart.
    static TParent *Compte(TParents &parents, const QString &login, bool resp2 = false)
    {
        auto *p = new TParent;
        p->CODE_LOGIN = login;
        p->NOM = login;
        p->MOT_PASSE = QStringLiteral("abcdefgh");
        p->FLG_RESP2 = resp2;
        parents.Add(p);
        return p;
    }

    // Adds a link to the list, to be saved by the caller. Neither identifier is checked here,
    // which lets tests link pupils or accounts that have no row. The flag is the link's own and is
    // independent of the FLG_RESP2 of the account.
    static TParentEleve *Lien(TParentsEleves &liens, int eleveId, int parentId, bool resp2 = false)
    {
        auto *l = new TParentEleve;
        l->ELEVE_ID = eleveId;
        l->PARENT_ID = parentId;
        l->FLG_RESP2 = resp2;
        liens.Add(l);
        return l;
    }

    // Reads the column by SQL and not through TParents, which gives the password back in clear:
    // this is the only way here to see what is really stored.
    static QString MotPasseStocke(int parentId)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT MOT_PASSE FROM PARENT WHERE PARENT_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(parentId);
        q.Open();
        return q.FieldByName(QStringLiteral("MOT_PASSE")).AsString();
    }
};

} // namespace

// The accounts are never saved, so the logins already taken are found in the list in memory. The
// number starts at 1 and the first free one is used, not the one after the highest: with ADURAND
// and ADURAND2 taken, the answer is ADURAND1.
TEST_F(ComptesParentsDb, RendLoginUniqueAppendsTheFirstFreeNumber)
{
    TParents parents;
    for (const char *login : {"JDUPONT", "JDUPONT1", "ADURAND", "ADURAND2", "PLEROY"})
        Compte(parents, QLatin1String(login));
    struct Cas
    {
        // The login asked for, the one the account already has (empty for a new account), and the
        // expected result. The second exempts only itself: PLEROY asked by the holder of JDUPONT
        // is still taken, and becomes PLEROY1.
        const char *login, *garde, *attendu;
    };
    const Cas cas[] = {
        {"PMARTIN", "", "PMARTIN"},         // free
        {"JDUPONT", "", "JDUPONT2"},        // taken, and 1 too
        {"ADURAND", "", "ADURAND1"},        // 1 first
        {"jdupont", "", "jdupont"},         // compared exactly
        {"JDUPONT", "JDUPONT", "JDUPONT"},  // the account keeps its own login
        {"ADURAND", "ADURAND2", "ADURAND1"}, // another account holds the login
        {"PLEROY", "JDUPONT", "PLEROY1"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(parents.RendLoginUnique(QLatin1String(c.login), QLatin1String(c.garde)), QLatin1String(c.attendu))
            << c.login << " / " << c.garde;
}

// What is appended is the Id of each link, not of the pupil, in the order of the links and whether
// they are for a first or a second responsable. The list is not emptied first, and an account
// without links adds nothing.
TEST_F(ComptesParentsDb, AjouteFratrieAppendsTheLinksOfTheAccount)
{
    TParentsEleves liens;
    const TParentEleve *a = Lien(liens, 1, 7);
    Lien(liens, 2, 8);
    const TParentEleve *b = Lien(liens, 3, 7, true);
    // The expected strings are built from the links' Ids, so they are read only after this save.
    liens.Save();
    QStringList list{QStringLiteral("déjà")};
    liens.AjouteFratrie(7, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("déjà"), QString::number(a->Id), QString::number(b->Id)}));
    list.clear();
    liens.AjouteFratrie(99, list);
    EXPECT_TRUE(list.isEmpty());
}

namespace {
// One family situation of IsFratrieTerminee: the pupils, which of them have
// a first-responsable link (or only a second one), the year asked.
struct CasFratrie
{
    const char *nom;
    struct Enfant
    {
        const char *nomResp, *prenomResp;
        int fondamental = 0; // 0: secondary, 1: fundamental, -1: NULL
        bool sorti = false;
        int annee = 2024;
        int lien = 1; // 0 none, 1 first responsable, 2 second only
    };
    std::vector<Enfant> enfants;
    int annee;
    // The answer expected from IsFratrieTerminee for the year above.
    bool attendu;
};

// Without any link the answer is false, even for a lone pupil. Once a link exists, only pupils who
// share both names of the responsable and have not left make a group, and it takes two of them:
// Jean and Marie DUPONT are two families, so Marie's missing link does not matter. A link as
// second responsable does not count as done.
const CasFratrie kCasFratrie[] = {
    {"sans_lien", {{"DUPONT", "Jean", 0, false, 2024, 0}}, 2024, false},
    {"freres_lies", {{"DUPONT", "Jean"}, {"DUPONT", "Jean", -1}}, 2024, true},
    {"un_non_lie", {{"DUPONT", "Jean"}, {"DUPONT", "Jean", 0, false, 2024, 0}}, 2024, false},
    {"second_responsable_seulement", {{"DUPONT", "Jean"}, {"DUPONT", "Jean", 0, false, 2024, 2}}, 2024, false},
    {"prenoms_differents", {{"DUPONT", "Jean"}, {"DUPONT", "Marie", 0, false, 2024, 0}}, 2024, true},
    {"fondamental_ignore", {{"DUPONT", "Jean"}, {"DUPONT", "Jean", 1, false, 2024, 0}}, 2024, true},
    {"sorti_ignore",
     {{"DUPONT", "Jean"}, {"DUPONT", "Jean"}, {"DUPONT", "Jean", 0, true, 2024, 0}},
     2024,
     true},
    {"sorti_ne_fait_pas_de_fratrie", {{"DUPONT", "Jean"}, {"DUPONT", "Jean", 0, true, 2024, 0}}, 2024, true},
    // A fundamental pupil is left out of the count, not out of the group
    // two secondary ones make.
    {"fondamental_dans_une_fratrie",
     {{"DUPONT", "Jean"}, {"DUPONT", "Jean"}, {"DUPONT", "Jean", 1, false, 2024, 0}},
     2024,
     false},
    {"autre_annee_ignoree",
     {{"AUTRE", "Paul"}, {"DUPONT", "Jean", 0, false, 2023, 0}, {"DUPONT", "Jean", 0, false, 2023, 0}},
     2024,
     true},
    {"annee_demandee",
     {{"AUTRE", "Paul"}, {"DUPONT", "Jean", 0, false, 2023, 0}, {"DUPONT", "Jean", 0, false, 2023, 0}},
     2023,
     false},
};
} // namespace

TEST_F(ComptesParentsDb, IsFratrieTermineeTellsWhetherEverySiblingHasAFirstResponsableLink)
{
    for (const CasFratrie &c : kCasFratrie) {
        SCOPED_TRACE(c.nom);
        // The pupils of the cases before are no family any more.
        Exec(QStringLiteral("DELETE FROM PARENT_ELEVE"));
        // The pupils stay in the table from case to case, and most cases use DUPONT Jean again. If
        // the names were left, an unlinked pupil of an earlier case would join the family of the
        // next one and turn its answer to false.
        Exec(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = NULL, PRENOM_RESP = NULL"));
        // Made after the delete, so that it holds no link of the case before.
        TParentsEleves liens;
        for (const CasFratrie::Enfant &e : c.enfants) {
            Eleve eleve = Enfant(QLatin1String(e.nomResp), QLatin1String(e.prenomResp));
            // With -1 the optional is left empty, which gives the NULL case; 0 and 1 are passed on
            // as they are.
            if (e.fondamental >= 0)
                eleve.fondamental = e.fondamental;
            eleve.sorti = e.sorti;
            eleve.annee = e.annee;
            const int id = AjouteEleve(eleve);
            // The account number 1 has no row behind it: what matters to these cases is that a
            // link exists and which responsable it is for.
            if (e.lien > 0)
                Lien(liens, id, 1, e.lien == 2);
        }
        liens.Save();
        EXPECT_EQ(liens.IsFratrieTerminee(c.annee), c.attendu);
    }
}

// When a pupil has several links of one kind, the last one wins. His links are made in the order
// A1 first, B second, A2 first, A1 second, so the first responsable ends as A2 and the second as
// A1.
TEST_F(ComptesParentsDb, ResponsablesAndLinksAreTheLastOnes)
{
    const int eleveId = AjouteEleve(Enfant(QStringLiteral("DUPONT"), QStringLiteral("Jean")));
    const int autreId = AjouteEleve(Enfant(QStringLiteral("DURAND"), QStringLiteral("Paul")));
    const auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(eleveId);
    TEleve *autre = ecole->GetEleveById(autreId);
    ASSERT_TRUE(eleve && autre);
    EXPECT_EQ(eleve->GetResponsable1(), nullptr);
    EXPECT_EQ(eleve->GetResponsable2(), nullptr);

    // These are the school's own lists, the ones its pupils look into: what is added here shows in
    // GetResponsable1 and the others without loading again.
    TParents &parents = *ecole->GetParents();
    TParentsEleves &liens = *ecole->GetParentsEleves();
    TParent *a1 = Compte(parents, QStringLiteral("A1"));
    TParent *a2 = Compte(parents, QStringLiteral("A2"));
    TParent *b = Compte(parents, QStringLiteral("B"), true);
    TParent *c = Compte(parents, QStringLiteral("C"));
    parents.Save();
    Lien(liens, eleveId, a1->Id);
    TParentEleve *second = Lien(liens, eleveId, b->Id, true);
    Lien(liens, eleveId, a2->Id);
    // A1 now has two links to the same pupil, and GetParentEleve must give this later one. The
    // account itself is not flagged as second responsable, so it is the link's flag that decides
    // for GetResponsable2.
    TParentEleve *dernierA1 = Lien(liens, eleveId, a1->Id, true);
    TParentEleve *lienAutre = Lien(liens, autreId, c->Id);
    liens.Save();

    EXPECT_EQ(eleve->GetResponsable1(), a2);
    EXPECT_EQ(eleve->GetResponsable2(), a1); // the last second-responsable link
    EXPECT_EQ(eleve->GetParentEleve(a1), dernierA1);
    EXPECT_EQ(eleve->GetParentEleve(b), second);
    // C is linked, but to the other pupil: the search is limited to the pupil's own links. A null
    // account gives a null link.
    EXPECT_EQ(eleve->GetParentEleve(c), nullptr);
    EXPECT_EQ(eleve->GetParentEleve(nullptr), nullptr);
    EXPECT_EQ(autre->GetResponsable1(), c);
    EXPECT_EQ(autre->GetResponsable2(), nullptr);
    EXPECT_EQ(autre->GetParentEleve(c), lienAutre);
}

// The login is the initial of the first name and the name, in capitals, then made unique: Jean
// Dupont gives JDUPONT, which is taken, hence JDUPONT1, while Claire Martin gets CMARTIN as it is.
TEST_F(ComptesParentsDb, CreerResponsableMakesAnInactiveAccountAndItsLink)
{
    const int eleveId = AjouteEleve(Enfant(QStringLiteral("Dupont"), QStringLiteral("Jean"), QStringLiteral("Martin"), QStringLiteral("Claire")));
    {
        // The account that holds JDUPONT is saved before the school is loaded, so that the
        // school's list knows the login when the new one is chosen.
        TParents existants;
        Compte(existants, QStringLiteral("JDUPONT"));
        existants.Save();
    }
    const auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(eleveId);
    ASSERT_TRUE(eleve);
    struct Cas
    {
        bool second;
        const char *nom, *prenom, *login;
    };
    const Cas cas[] = {{false, "Dupont", "Jean", "JDUPONT1"}, {true, "Martin", "Claire", "CMARTIN"}};
    // Exactly eight small letters from a to y; z is not part of the set, so a change of the
    // generator's range shows here.
    const QRegularExpression huitLettres(QStringLiteral("^[a-y]{8}$"));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.login);
        TParent *p = eleve->CreerResponsable(c.second);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->NOM, QLatin1String(c.nom));
        EXPECT_EQ(p->PRENOM, QLatin1String(c.prenom));
        EXPECT_EQ(p->CODE_LOGIN, QLatin1String(c.login));
        EXPECT_TRUE(huitLettres.match(p->MOT_PASSE).hasMatch()) << p->MOT_PASSE.toStdString();
        EXPECT_FALSE(p->FLG_STATUT);
        EXPECT_EQ(p->FLG_RESP2, c.second);
        EXPECT_EQ(p->TYPE_CIVILITE, 0);
        EXPECT_GT(p->Id, 0);
        // The new account is found at once from the pupil, through the lists in memory, with no
        // save or reload by the caller.
        EXPECT_EQ(c.second ? eleve->GetResponsable2() : eleve->GetResponsable1(), p);
        const TParentEleve *lien = eleve->GetParentEleve(p);
        ASSERT_TRUE(lien);
        EXPECT_GT(lien->Id, 0);
        EXPECT_EQ(lien->ELEVE_ID, eleveId);
        EXPECT_FALSE(lien->FLG_STATUT);
        EXPECT_EQ(lien->FLG_RESP2, c.second);

        // Enciphered in the database, clear once read again.
        const QString stocke = MotPasseStocke(p->Id);
        EXPECT_TRUE(Secrets::IsEncrypted(stocke)) << stocke.toStdString();
        EXPECT_FALSE(stocke.contains(p->MOT_PASSE));
        // A new list reads the row from the database, which proves that the password can be
        // deciphered and not only that the object in memory still has it.
        TParents relus;
        ASSERT_TRUE(relus.FindById(p->Id));
        EXPECT_EQ(relus.FindById(p->Id)->MOT_PASSE, p->MOT_PASSE);
        EXPECT_EQ(relus.FindById(p->Id)->CODE_LOGIN, p->CODE_LOGIN);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE PARENT_ID = %1").arg(p->Id)).toInt(),
                  1);
    }
    // Two accounts of one family do not get the same password by chance
    // of a fixed seed.
    EXPECT_NE(eleve->GetResponsable1()->MOT_PASSE, eleve->GetResponsable2()->MOT_PASSE);
}

TEST_F(ComptesParentsDb, AClearPasswordOfAnOlderDatabaseIsReadAsItIs)
{
    // Written by SQL, so that the password does not go through the enciphering done when TParents
    // saves.
    Exec(QStringLiteral("INSERT INTO PARENT (PARENT_ID, CODE_LOGIN, MOT_PASSE) VALUES (500, 'JANCIEN', "
                        "'motclair')"));
    TParents parents;
    TParent *p = parents.FindById(500);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->MOT_PASSE, QStringLiteral("motclair"));
    // Saved again, it is kept enciphered.
    p->FLG_STATUT = true;
    // The account comes from this same list; adding it again is what has the Save below write its
    // row anew.
    parents.Add(p);
    parents.Save();
    EXPECT_TRUE(Secrets::IsEncrypted(MotPasseStocke(500)));
    EXPECT_EQ(TParents().FindById(500)->MOT_PASSE, QStringLiteral("motclair"));
}

// The account and its link are created as a whole. When the second insert fails, the first must be
// undone in the table, and both lists must be as they were.
TEST_F(ComptesParentsDb, AFailedCreationLeavesNeitherAccountNorLink)
{
    const int eleveId = AjouteEleve(Enfant(QStringLiteral("Dupont"), QStringLiteral("Jean")));
    const auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(eleveId);
    ASSERT_TRUE(eleve);
    TParents &parents = *ecole->GetParents();
    TParentsEleves &liens = *ecole->GetParentsEleves();
    // The counts are taken from the lists before the attempt, since the checks on memory are
    // separate from those on the tables.
    const int comptes = parents.Count();
    const int nbLiens = liens.Count();
    // The links' table is gone once the account is written: the link's
    // insert fails after the account's.
    Exec(QStringLiteral("ALTER TABLE PARENT_ELEVE RENAME TO PARENT_ELEVE_ABSENTE"));
    // An EXPECT and not an ASSERT, because the test must go on to give the table its name back:
    // the saves and counts below need it.
    EXPECT_ANY_THROW(eleve->CreerResponsable(false));
    Exec(QStringLiteral("ALTER TABLE PARENT_ELEVE_ABSENTE RENAME TO PARENT_ELEVE"));

    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(), 0);
    EXPECT_EQ(parents.Count(), comptes);
    EXPECT_EQ(liens.Count(), nbLiens);
    EXPECT_EQ(eleve->GetResponsable1(), nullptr);
    // Nothing stays pending either: a later save writes nothing.
    parents.Save();
    // An object left waiting in either list would be written by these two saves and raise the
    // counts from 0.
    liens.Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE")).toInt(), 0);
}

// Siblings need the same first account and the same second responsable by name, compared without
// regard to case: "Martin Claire" matches "MARTIN claire" but not "Leroy Anne". The pupil himself
// is in the list, and the result is true only if someone else is too.
TEST_F(ComptesParentsDb, GetFratrieListsTheSiblingsOfTheFirstResponsableAccount)
{
    // The family: the pupil and two pupils of the same first account, one
    // whose second responsable is another person; a pupil of another account.
    const int eleveId = AjouteEleve(Enfant(QStringLiteral("DUPONT"), QStringLiteral("Jean"), QStringLiteral("Martin"), QStringLiteral("Claire")));
    const int frereId = AjouteEleve(Enfant(QStringLiteral("DUPONT"), QStringLiteral("Jean"), QStringLiteral("MARTIN"), QStringLiteral("claire")));
    const int demiFrereId = AjouteEleve(Enfant(QStringLiteral("DUPONT"), QStringLiteral("Jean"), QStringLiteral("Leroy"), QStringLiteral("Anne")));
    const int seulId = AjouteEleve(Enfant(QStringLiteral("DURAND"), QStringLiteral("Paul"), QStringLiteral("Martin"), QStringLiteral("Claire")));
    const auto ecole = Load();
    TParents &parents = *ecole->GetParents();
    TParentsEleves &liens = *ecole->GetParentsEleves();
    TParent *resp2 = Compte(parents, QStringLiteral("CMARTIN"), true);
    TParent *famille = Compte(parents, QStringLiteral("JDUPONT"));
    TParent *autre = Compte(parents, QStringLiteral("PDURAND"));
    parents.Save();
    // The pupil's first link is to a second responsable's account: skipped.
    Lien(liens, eleveId, resp2->Id);
    // Both links of the pupil have the flag for a second responsable off. It is the flag of the
    // account CMARTIN that makes it pass over to this one, the account that stands for the family.
    Lien(liens, eleveId, famille->Id);
    Lien(liens, frereId, famille->Id);
    Lien(liens, demiFrereId, famille->Id);
    Lien(liens, seulId, autre->Id);
    Lien(liens, 999999, famille->Id); // a pupil not of the year
    liens.Save();

    QStringList list{QStringLiteral("ancien")};
    // The list is emptied before it is filled: "ancien" is gone. Of the four pupils linked to the
    // account, 999999 drops out because he is not in the loaded year, and the half-brother because
    // of his second responsable.
    EXPECT_TRUE(ecole->GetEleveById(eleveId)->GetFratrie(list));
    EXPECT_EQ(list, (QStringList{QString::number(eleveId), QString::number(frereId)}));
    // He has the same second responsable as the first pupil, but another first account, so he
    // stays alone.
    EXPECT_FALSE(ecole->GetEleveById(seulId)->GetFratrie(list));
    EXPECT_EQ(list, QStringList{QString::number(seulId)});
    EXPECT_FALSE(ecole->GetEleveById(demiFrereId)->GetFratrie(list));
    EXPECT_EQ(list, QStringList{QString::number(demiFrereId)});
}

TEST_F(ComptesParentsDb, AnOlderDatabaseGetsTheWiderPasswordColumn)
{
    // The column as an older database has it (the embedded database keeps
    // any length anyway).
    TDatabase &db = *DataModule1->DBItm;
    if (db.Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        Exec(QStringLiteral("ALTER TABLE PARENT ALTER COLUMN MOT_PASSE TYPE VARCHAR(16)"));
    // The recorded version is set back to 3 so that Schema::Ensure finds the upgrade to 4 still to
    // be done; with the current version left in place it would have no reason to widen the column.
    Exec(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 3 WHERE MODULE = 'student'"));
    Schema::Ensure(db);
    // At least 4, so that a later version of the module does not break this test.
    EXPECT_GE(Scalar(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'student'")).toInt(), 4);

    TParents parents;
    TParent *p = Compte(parents, QStringLiteral("JLONG"));
    p->MOT_PASSE = QStringLiteral("abcdefgh");
    parents.Save();
    // The enciphered form of eight letters is longer than 16 characters. PostgreSQL refuses a
    // value too long for a VARCHAR(16), so the save above works there only once the column is
    // wider.
    EXPECT_GT(MotPasseStocke(p->Id).size(), 16);
    EXPECT_EQ(TParents().FindById(p->Id)->MOT_PASSE, QStringLiteral("abcdefgh"));
}
