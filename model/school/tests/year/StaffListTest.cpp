/*
 * Checks the staff list: how it reads members from PERSONNEL, finds and lists them, and writes
 * them back. The constructor empties the table and loads a year, and a test then adds rows with
 * AddRow and builds a TPersonnels, which works on the rows present at that moment. Changes go
 * through Add or Delete and reach the table with Save, while Enregistre does both at once. What
 * was stored is read with Column, past the list, so that a value kept only in memory cannot pass
 * for a saved one.
 */
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/year/YearFixture.h"

#include <QSet>

namespace {

class StaffList : public YearDb
{
protected:
    StaffList()
    {
        // Each test counts and orders members of its own, not the demo staff.
        Exec(QStringLiteral("DELETE FROM PERSONNEL"));
        ecole = Load();
    }

    // A staff row written by another module; returns its identifier.
    static int AddRow(const QString &nom, const QString &prenom, const QString &extraColumns = QString(),
                      const QString &extraValues = QString())
    {
        // Takes the identifier from the PERSONNEL counter, so that rows added here do not collide
        // with one another.
        const int id = DataModule1->NextCounter(QStringLiteral("PERSONNEL"));
        TQueryInternal q;
        // The extra columns and values are pasted into the statement, so each text must begin with
        // a comma and quote its own strings. The names are bound as parameters and may hold any
        // character.
        q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM%1) VALUES (:iId, :sNom, "
                                   ":sPrenom%2)")
                        .arg(extraColumns, extraValues));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(prenom);
        q.ExecSQL();
        return id;
    }

    // The column name goes into the statement as it stands, so it must be a real column of
    // PERSONNEL.
    static QVariant Column(int id, const char *column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM PERSONNEL WHERE PERSONNEL_ID = %2")
                          .arg(QLatin1String(column))
                          .arg(id));
    }

    // Members point back to this school through their Ecole field, so it has to outlive the lists
    // that the tests build on it.
    std::unique_ptr<TEcole> ecole;
};

TEST_F(StaffList, TariffAndServiceReadAsOneWhenZeroOrEmpty)
{
    struct Case
    {
        const char *stored; // TYPE_TARIF, NUM_SERVICE
        int tarif, service;
    };
    // The text serves twice: as the two SQL values of the row and as the member's first name, so
    // the row can be recognised. "0, NULL" stores tariff 0 and no service, and both are read as 1;
    // "2, 2" passes unchanged.
    const Case cases[] = {
        {"0, NULL", 1, 1},
        {"NULL, 0", 1, 1},
        {"2, 2", 2, 2},
        {"1, 0", 1, 1},
    };
    QList<int> ids;
    for (const Case &c : cases)
        ids << AddRow(QStringLiteral("Tarif"), QString::fromLatin1(c.stored),
                      QStringLiteral(", TYPE_TARIF, NUM_SERVICE"),
                      QStringLiteral(", ") + QString::fromLatin1(c.stored));
    // Built after the rows are inserted, since the list has to contain them.
    TPersonnels staff(ecole.get());
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].stored);
        const TPersonnel *p = staff.GetById(ids[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->TypeTarif, cases[i].tarif);
        EXPECT_EQ(p->NumService, cases[i].service);
        EXPECT_EQ(p->Ecole, ecole.get());
        EXPECT_TRUE(p->SoldeRepasCache.IsZero());
    }
}

TEST_F(StaffList, EveryFieldSurvivesASaveAndTheStoredFormsAreKept)
{
    // Held by pointer so that the list can be thrown away later and the member read again from the
    // database.
    auto staff = std::make_unique<TPersonnels>(ecole.get());
    auto *p = new TPersonnel;
    p->Nom = QStringLiteral("Dubois");
    p->Prenom = QStringLiteral("Anne-Sophie");
    p->Adresse = QStringLiteral("Rue de l'Église");
    p->Numero = QStringLiteral("12");
    p->CodePostal = QStringLiteral("5000");
    p->NumBoite = QStringLiteral("b3");
    p->CodePays = QStringLiteral("BE");
    p->Localite = QStringLiteral("Namur");
    p->Matricule = QStringLiteral("123 456-78");
    p->TypePersonnel = 14;
    p->Civilite = 2;
    p->ProfId = school.teacherIds.first();
    p->RepasGratuit = true;
    p->AccesBorneTech = true;
    // The card number and, just below, the direct purchase flag are set on purpose although Save
    // does not write them. The checks expect both columns to stay NULL.
    p->CodeCarte = QStringLiteral("NOT WRITTEN");
    p->AchatDirect = true;
    p->Archiver = false;
    // Tariff and service are both set to 0 and both stored as 1, but the object behaves
    // differently: after the save it still has tariff 0, while its service has become 1.
    p->TypeTarif = 0;
    p->Facturer = true;
    p->NumService = 0;
    p->LocaliteId = 7;
    p->NationaliteId = 8;
    p->Niss = QStringLiteral("85073003328");
    p->EtatCivilId = 2;
    p->DateNaissance = Day(1985, 7, 30);
    p->LieuNaissance = QStringLiteral("Liège");
    p->Telephone1 = QStringLiteral("0470/12.34.56");
    p->Telephone2 = QStringLiteral("081/22.33.44");
    p->Email = QStringLiteral("a.dubois@example.org");
    p->NumeroMedical = 4;
    p->CentreSanteId = 3;
    p->Handicape = true;
    p->ContactNom = QStringLiteral("Dubois");
    p->ContactPrenom = QStringLiteral("Marc");
    p->ContactTelephone = QStringLiteral("0471/00.00.00");
    p->ContactTypeParente = 5;
    p->Iban = QStringLiteral("BE68539007547034");
    p->Bic = QStringLiteral("GKCCBEBB");
    p->NomTitulaire = QStringLiteral("Dubois");
    p->PrenomTitulaire = QStringLiteral("Anne");
    p->DateSerment = Day(2010, 9, 1);
    p->Preste = false;
    p->DatePremiereEntreeEtablissement = Day(2009, 9, 1);
    p->DatePremiereEntreeFwb = Day(2008, 9, 1);
    p->RepasSms = TDateTime::EncodeDateTime(2024, 10, 3, 14, 25, 17);
    p->PreferenceRestoId = 99;
    staff->Add(p);
    staff->Save();
    // A new member has no identifier until Save gives it one; the checks below need it to find the
    // row.
    ASSERT_GT(p->Id, 0);
    EXPECT_EQ(p->TypeTarif, 0) << "the item keeps its tariff 0";
    EXPECT_EQ(p->NumService, 1) << "the item takes the service it is stored with";

    struct Stored
    {
        const char *column;
        QVariant value;
    };
    // An empty QVariant stands for a column without a value. As texts, NULL and an empty string
    // look the same, which is why CODE_CARTE is also tested for NULL after the loop.
    const Stored stored[] = {
        {"TYPE_TARIF", 1},
        {"NUM_SERVICE", 1},
        {"FLG_PRESTE", 0},
        {"FLG_ARCHIVER", 0},
        {"FLG_HANDICAPE", 1},
        {"CODE_CARTE", QVariant()},
        {"FLG_ACHAT_DIRECT", QVariant()},
    };
    for (const Stored &s : stored)
        EXPECT_EQ(Column(p->Id, s.column).toString(), s.value.toString()) << s.column;
    EXPECT_TRUE(Column(p->Id, "CODE_CARTE").isNull());

    // Copied before the list is replaced, because the member belongs to the old list and p must
    // not be used after that.
    const TPersonnel expected = *p;
    const int id = p->Id;
    // The new list reads the table afresh, so what follows compares database values and not the
    // object that was saved.
    staff = std::make_unique<TPersonnels>(ecole.get());
    const TPersonnel *r = staff->GetById(id);
    ASSERT_NE(r, nullptr);
    const QString texts[][2] = {
        {r->Nom, expected.Nom},
        {r->Prenom, expected.Prenom},
        {r->Adresse, expected.Adresse},
        {r->Numero, expected.Numero},
        {r->CodePostal, expected.CodePostal},
        {r->NumBoite, expected.NumBoite},
        {r->CodePays, expected.CodePays},
        {r->Localite, expected.Localite},
        {r->Matricule, expected.Matricule},
        {r->Niss, expected.Niss},
        {r->LieuNaissance, expected.LieuNaissance},
        {r->Telephone1, expected.Telephone1},
        {r->Telephone2, expected.Telephone2},
        {r->Email, expected.Email},
        {r->ContactNom, expected.ContactNom},
        {r->ContactPrenom, expected.ContactPrenom},
        {r->ContactTelephone, expected.ContactTelephone},
        {r->Iban, expected.Iban},
        {r->Bic, expected.Bic},
        {r->NomTitulaire, expected.NomTitulaire},
        {r->PrenomTitulaire, expected.PrenomTitulaire},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t[0], t[1]);
    // The tariff is compared with 1 and not with the copy, which still has the 0 it was given.
    const int ints[][2] = {
        {r->TypePersonnel, 14}, {r->Civilite, 2},           {r->ProfId, expected.ProfId},
        {r->TypeTarif, 1},      {r->NumService, 1},         {r->LocaliteId, 7},
        {r->NationaliteId, 8},  {r->EtatCivilId, 2},        {r->NumeroMedical, 4},
        {r->CentreSanteId, 3},  {r->ContactTypeParente, 5}, {r->PreferenceRestoId, 99},
    };
    for (const auto &i : ints)
        EXPECT_EQ(i[0], i[1]);
    // AchatDirect was set to true but comes back false, since the save left its column empty.
    const bool flags[][2] = {
        {r->RepasGratuit, true}, {r->AccesBorneTech, true}, {r->Archiver, false},    {r->Facturer, true},
        {r->Handicape, true},    {r->Preste, false},        {r->AchatDirect, false},
    };
    for (const auto &f : flags)
        EXPECT_EQ(f[0], f[1]);
    const TDateTime dates[][2] = {
        {r->DateNaissance, expected.DateNaissance},
        {r->DateSerment, expected.DateSerment},
        {r->DatePremiereEntreeEtablissement, expected.DatePremiereEntreeEtablissement},
        {r->DatePremiereEntreeFwb, expected.DatePremiereEntreeFwb},
    };
    // Compared as full date-times, so a time part added on the way to the database or back would
    // show.
    for (const auto &d : dates)
        EXPECT_EQ(d[0].ToDateTime(), d[1].ToDateTime());
    EXPECT_EQ(r->RepasSms.ToIsoText(), QStringLiteral("2024-10-03 14:25:17")) << "to the second";
    EXPECT_TRUE(r->CodeCarte.isEmpty());
}

TEST_F(StaffList, ASaveWritesOnlyWhatTheListChanged)
{
    const int id = AddRow(QStringLiteral("Lambert"), QStringLiteral("Julie"),
                          QStringLiteral(", CODE_CARTE, FLG_ACHAT_DIRECT, REPAS_SMS"),
                          QStringLiteral(", 'B-100', 1, '2024-09-02 08:00:00'"));
    // The list remembers the row as it is now. Save later works out from this what has changed.
    TPersonnels staff(ecole.get());
    TPersonnel *p = staff.GetById(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->CodeCarte, QStringLiteral("B-100"));
    EXPECT_TRUE(p->AchatDirect);

    // Meanwhile the badge and the meal reminder are stamped by their modules.
    Exec(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'B-200', REPAS_SMS = '2024-10-01 09:30:00' WHERE "
                        "PERSONNEL_ID = %1")
             .arg(id));
    // The telephone is the one field changed here. The object still holds badge B-100 and the old
    // reminder, so a save that wrote all columns would undo the two values stamped above.
    p->Telephone1 = QStringLiteral("0470/99.99.99");
    // The member is already in the list; handing it to Add again marks it for the next Save.
    staff.Add(p);
    staff.Save();
    EXPECT_EQ(Column(id, "TELEPHONE_1").toString(), QStringLiteral("0470/99.99.99"));
    EXPECT_EQ(Column(id, "CODE_CARTE").toString(), QStringLiteral("B-200"));
    EXPECT_EQ(VariantConv::ToDateTime(Column(id, "REPAS_SMS")).ToIsoText(),
              QStringLiteral("2024-10-01 09:30:00"));
    EXPECT_EQ(Column(id, "FLG_ACHAT_DIRECT").toInt(), 1);

    // A column the list changes and another workstation changed is refused.
    Exec(QStringLiteral("UPDATE PERSONNEL SET NOM = 'Lambert-Autre' WHERE PERSONNEL_ID = %1").arg(id));
    p->Nom = QStringLiteral("Lambert-Dupont");
    staff.Add(p);
    // The list read Lambert, the row now says Lambert-Autre and the object wants Lambert-Dupont.
    // Writing would lose the other workstation's name, so Save throws and the row stays as it was.
    EXPECT_THROW(staff.Save(), EDistributor);
    EXPECT_EQ(Column(id, "NOM").toString(), QStringLiteral("Lambert-Autre"));
}

TEST_F(StaffList, LookupsByKeyFindTheFirstMemberInListOrder)
{
    // Bodart and Collin share a teacher and the direct purchase flag, so these lookups have two
    // candidates and must return the first in the list. Collin and Denis have no matricule, which
    // a blank search must not take for a match.
    const int a =
        AddRow(QStringLiteral("Adam"), QStringLiteral("Paul"),
               QStringLiteral(", MATRICULE, CODE_CARTE, PROF_ID"), QStringLiteral(", ' 12 345 ', 'C1', 0"));
    const int b = AddRow(QStringLiteral("Bodart"), QStringLiteral("Éric"),
                         QStringLiteral(", MATRICULE, FLG_ACHAT_DIRECT, PROF_ID"),
                         QStringLiteral(", '98-76', 1, %1").arg(school.teacherIds.at(3)));
    const int c =
        AddRow(QStringLiteral("Collin"), QStringLiteral("Zoé"), QStringLiteral(", FLG_ACHAT_DIRECT, PROF_ID"),
               QStringLiteral(", 1, %1").arg(school.teacherIds.at(3)));
    const int d = AddRow(QStringLiteral("Denis"), QStringLiteral("Luc")); // no matricule, badge nor teacher
    TPersonnels staff(ecole.get());
    auto P = [&staff](int id) { return staff.GetById(id); };
    struct Case
    {
        const char *what;
        const TPersonnel *found;
        const TPersonnel *expected;
    };
    // The expected item at index 1 relies on the list being in name order: Adam, Bodart, Collin,
    // Denis. For matricules, spaces are ignored on both sides, so "1 2345" finds " 12 345 ", but
    // hyphens are not, so "9876" does not find "98-76". Names are trimmed, and the last argument
    // decides whether case is ignored. Badges must match exactly.
    const Case cases[] = {
        {"id", P(b), staff.GetItem(1)},
        {"unknown id", P(999999), nullptr},
        {"matricule with other spaces", staff.FindByMatricule(QStringLiteral("1 2345")), P(a)},
        {"matricule as stored", staff.FindByMatricule(QStringLiteral(" 12 345 ")), P(a)},
        {"matricule only spaces", staff.FindByMatricule(QStringLiteral("   ")), nullptr},
        {"matricule hyphens count", staff.FindByMatricule(QStringLiteral("9876")), nullptr},
        {"matricule with its hyphen", staff.FindByMatricule(QStringLiteral("98-76")), P(b)},
        {"name trimmed", staff.FindByNomPrenom(QStringLiteral(" Bodart "), QStringLiteral("Éric "), false),
         P(b)},
        {"name case counts", staff.FindByNomPrenom(QStringLiteral("BODART"), QStringLiteral("éric"), false),
         nullptr},
        {"name without case", staff.FindByNomPrenom(QStringLiteral("BODART"), QStringLiteral("éric"), true),
         P(b)},
        {"badge", staff.FindByCodeCarte(QStringLiteral("C1")), P(a)},
        {"badge exact", staff.FindByCodeCarte(QStringLiteral("c1")), nullptr},
        {"empty badge", staff.FindByCodeCarte(QString()), nullptr},
        {"direct purchase", staff.FindAchatDirect(), P(b)},
        {"teacher", staff.FindByProfId(school.teacherIds.at(3)), P(b)},
        {"teacher none", staff.FindByProfId(0), nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.found, k.expected);
    }
    EXPECT_TRUE(staff.ExisteProfId(school.teacherIds.at(3)));
    EXPECT_FALSE(staff.ExisteProfId(school.teacherIds.at(4)));
    EXPECT_FALSE(staff.ExisteProfId(0)) << "members without teacher do not make 0 a teacher";
    // Collin and Denis are in the list, so the results above come from the lookup rules and not
    // from rows that were not loaded.
    EXPECT_NE(P(c), nullptr);
    EXPECT_NE(P(d), nullptr);
}

TEST_F(StaffList, AMatriculeIsInUseByAPupilOrAMember)
{
    const int pupil = school.studentIds.at(5);
    struct Case
    {
        const char *what;
        const char *pupilMatricule; // null: the pupil keeps the fixture's
        const char *memberMatricule;
        const char *asked;
        bool used;
    };
    // Pupils and members are compared differently. For a pupil, "12345-67" matches the stored text
    // as it is or without the hyphen, but a stored "12 345 67" does not match. For a member,
    // spaces and hyphens are dropped on both sides, so " 123 45-67" and "12345-67" both become
    // 1234567. When nothing is left of the number asked for, it is not in use, even if a member's
    // matricule is empty.
    const Case cases[] = {
        {"pupil without the hyphen", "1234567", nullptr, "12345-67", true},
        {"pupil with the hyphen", "12345-67", nullptr, "12345-67", true},
        {"pupil with spaces", "12 345 67", nullptr, "12345-67", false},
        {"member with spaces and hyphens", nullptr, " 123 45-67", "12345-67", true},
        {"nobody", nullptr, "7654321", "12345-67", false},
        {"blank asked, a member without matricule", nullptr, "", "  - ", false},
        {"a quote is a character", "12'3", nullptr, "12'3", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the member of the previous case, whose matricule could otherwise answer for this
        // one.
        Exec(QStringLiteral("DELETE FROM PERSONNEL"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET MATRICULE = :sM WHERE ELEVE_ID = :iId"));
        // Without a matricule of its own, the case gives the pupil one made of X- and his
        // identifier. This also wipes out the value the previous case had set.
        q.ParamByName(QStringLiteral("sM"))
            .SetAsString(c.pupilMatricule ? QString::fromUtf8(c.pupilMatricule)
                                          : QStringLiteral("X-%1").arg(pupil));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(pupil);
        q.ExecSQL();
        // A null pointer means no member at all, while an empty text adds a member whose matricule
        // is empty.
        if (c.memberMatricule)
            AddRow(QStringLiteral("Membre"), QStringLiteral("Un"), QStringLiteral(", MATRICULE"),
                   QStringLiteral(", '%1'").arg(QString::fromUtf8(c.memberMatricule)));
        TPersonnels staff(ecole.get());
        EXPECT_EQ(staff.IsMatriculeUtilise(QString::fromUtf8(c.asked)), c.used);
    }
}

TEST_F(StaffList, ListsOfMembersStillActive)
{
    const int fondamental = school.teacherIds.first(); // titular of the first nursery class
    const int secondaire = school.teacherIds.at(12);   // titular of a secondary class
    // The expected lists depend on the kinds of these two teachers, so a change in the fixture's
    // data stops the test here instead of giving a confusing count below.
    ASSERT_TRUE(ecole->GetProfesseurs()->FindById(fondamental)->FLG_FONDAMENTAL);
    ASSERT_FALSE(ecole->GetProfesseurs()->FindById(secondaire)->FLG_FONDAMENTAL);
    AddRow(QStringLiteral("Wilmotte"), QStringLiteral("Anne"), QStringLiteral(", PROF_ID"),
           QStringLiteral(", %1").arg(fondamental));
    AddRow(QStringLiteral("dupont"), QStringLiteral("Marc"), QStringLiteral(", PROF_ID"),
           QStringLiteral(", %1").arg(secondaire));
    AddRow(QStringLiteral("Archivée"), QStringLiteral("Lise"), QStringLiteral(", PROF_ID, FLG_ARCHIVER"),
           QStringLiteral(", %1, 1").arg(fondamental));
    // No teacher has this identifier. The member must still be among those not archived and must
    // not upset the list of fundamental teachers.
    AddRow(QStringLiteral("Élan"), QStringLiteral("Jo"), QStringLiteral(", PROF_ID"),
           QStringLiteral(", 999999"));
    AddRow(QStringLiteral("Cuisine"), QStringLiteral("Sam"));
    TPersonnels staff(ecole.get());
    auto names = [](const TPersonnelLines &l) {
        QStringList n;
        for (const auto &e : l) {
            EXPECT_EQ(e.first, e.second->GetNomPrenom());
            n << e.first;
        }
        return n;
    };
    // The stale line has no member, and the helper reads the member of each line, so the call has
    // to empty the list first.
    TPersonnelLines liste{{QStringLiteral("reste"), nullptr}};
    EXPECT_EQ(staff.GetListeNonArchives(liste), 4);
    // Four of the five: only the archived member is missing, and having no teacher does not
    // matter. The order ignores case and treats É like E, which puts dupont after Cuisine and Élan
    // before Wilmotte.
    EXPECT_EQ(names(liste), QStringList({QStringLiteral("Cuisine Sam"), QStringLiteral("dupont Marc"),
                                         QStringLiteral("Élan Jo"), QStringLiteral("Wilmotte Anne")}));
    // Wilmotte alone is left: the archived member has the same teacher, dupont's teacher is
    // secondary, Élan's is unknown and Cuisine has none.
    EXPECT_EQ(staff.GetListeProfesseursFondamental(liste), 1);
    EXPECT_EQ(names(liste), QStringList({QStringLiteral("Wilmotte Anne")}));
}

TEST_F(StaffList, RegisteringCreatesOrUpdatesAndSavesAtOnce)
{
    TPersonnels staff(ecole.get());
    TPersonnel *p = nullptr;
    // A null pointer asks for a new member. The call creates it, saves it and hands it back
    // through the same variable.
    staff.Enregistre(p, QStringLiteral("Henry"), QStringLiteral("Claire"), QStringLiteral("Rue Haute"),
                     QStringLiteral("4"), QStringLiteral("Jambes"), QStringLiteral("00000000012"),
                     QStringLiteral("5100"), QStringLiteral("A"), QStringLiteral("BE"), 14, 2);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->Id, 0);
    EXPECT_EQ(staff.GetById(p->Id), p);
    // Nothing is left to save, as the call has already written the row.
    EXPECT_EQ(p->State, osNoChange);
    struct Stored
    {
        const char *column;
        const char *value;
    };
    // The values are compared as text, which also shows that the matricule keeps its leading
    // zeros.
    const Stored created[] = {{"NOM", "Henry"},         {"PRENOM", "Claire"},   {"ADRESSE", "Rue Haute"},
                              {"NUMERO", "4"},          {"LOCALITE", "Jambes"}, {"MATRICULE", "00000000012"},
                              {"CODE_POSTAL", "5100"},  {"NUM_BOITE", "A"},     {"CODE_PAYS", "BE"},
                              {"TYPE_PERSONNEL", "14"}, {"CIVILITE", "2"}};
    for (const Stored &s : created)
        EXPECT_EQ(Column(p->Id, s.column).toString(), QString::fromUtf8(s.value)) << s.column;

    TPersonnel *same = p;
    // With an existing member the same call updates it: the pointer does not change and the count
    // stays at 1. The empty box number is stored as NULL, replacing the A from before.
    staff.Enregistre(same, QStringLiteral("Henry"), QStringLiteral("Claire"), QStringLiteral("Rue Basse"),
                     QStringLiteral("5"), QStringLiteral("Erpent"), QStringLiteral("00000000012"),
                     QStringLiteral("5101"), QString(), QStringLiteral("BE"), 1, 1);
    EXPECT_EQ(same, p);
    EXPECT_EQ(staff.Count(), 1);
    EXPECT_EQ(Column(p->Id, "ADRESSE").toString(), QStringLiteral("Rue Basse"));
    EXPECT_TRUE(Column(p->Id, "NUM_BOITE").isNull());
    EXPECT_EQ(Column(p->Id, "TYPE_PERSONNEL").toInt(), 1);
}

TEST_F(StaffList, DeletingAStoredMemberRemovesItsRowAndANewOneStaysUsable)
{
    const int id = AddRow(QStringLiteral("Partant"), QStringLiteral("Léo"));
    TPersonnels staff(ecole.get());
    // One deletion concerns a member with a row and the other a member that was never saved. Both
    // leave the list at once, before Save is called.
    staff.Delete(staff.GetById(id));
    auto *nouveau = new TPersonnel;
    nouveau->Nom = QStringLiteral("Jamais");
    staff.Add(nouveau);
    staff.Delete(nouveau);
    EXPECT_EQ(staff.Count(), 0);
    // After this the table must be empty: the stored row is removed and the new member, deleted
    // before it was ever saved, is not inserted.
    staff.Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")).toInt(), 0);
    // The caller may still hold the dropped member and give it back.
    EXPECT_EQ(nouveau->Nom, QStringLiteral("Jamais"));
    // Delete did not free the new member, so it can be added once more. This time Save inserts it
    // and gives it the identifier used in the check.
    staff.Add(nouveau);
    staff.Save();
    EXPECT_EQ(Column(nouveau->Id, "NOM").toString(), QStringLiteral("Jamais"));
}

} // namespace
