/*
 * Checks the staff side of the school model against a small test database: the reference lists,
 * then what a member stores and reads back. Rows are mostly inserted with plain SQL, and the
 * collections are built afterwards so that they load them; writes made through a member are
 * checked in the table or through a new collection. The reference list tables exist only once the
 * staff project is switched on, so tests that fill them must do that first. The fixture holds the
 * school that each staff collection is given.
 */
#include "core/base/Exception.h"
#include "model/school/Class_MdpDiplome.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/Class_Personnel.h"
#include "model/school/tests/year/YearFixture.h"
#include "organisation/Class_CodeEtatCivil.h"
#include "organisation/Class_ListeCentreSante.h"
#include "organisation/Class_ListeLocalite.h"
#include "organisation/OrganisationSchema.h"
#include "platform/Schema.h"

#include <QBuffer>
#include <QImage>

namespace {

// The small school with the staff project's tables: four pupils, the demo
// staff removed, and three members of our own.
class ListesPersonnel : public YearDb
{
protected:
    // The demo staff are deleted before Load(), so the school is read from a database that no
    // longer has them.
    ListesPersonnel() : YearDb({4, 0, kYear}, &RegisterOrganisationSchema)
    {
        Exec(QStringLiteral("DELETE FROM PERSONNEL"));
        ecole = Load();
    }

    // The parameter must be set before Schema::Ensure runs, since the list tables are only created
    // while the project is on.
    static void SwitchStaffProjectOn()
    {
        SetParam("PRJ_PERSO", QStringLiteral("1"));
        Schema::Ensure(*DataModule1->DBItm);
    }

    // Inserts the row directly, with a key from the PERSONNEL counter and bound values. Call it
    // before building a TPersonnels that has to find the member.
    static int AddMember(const QString &nom, const QString &matricule = QString())
    {
        const int id = DataModule1->NextCounter(QStringLiteral("PERSONNEL"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, MATRICULE) VALUES (:i, :n, :m)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("n")).SetAsString(nom);
        q.ParamByName(QStringLiteral("m")).SetAsString(matricule);
        q.ExecSQL();
        return id;
    }

    // Collections receive this as a bare pointer. Being a fixture member, it outlives those
    // created inside a test.
    std::unique_ptr<TEcole> ecole;
};

// Gives each column its own recognisable value, so a field read from the wrong column shows up.
TEST_F(ListesPersonnel, ReferenceListsReadEveryRowAndField)
{
    SwitchStaffProjectOn();
    // Ids and codes run in opposite directions, 4 with 20 and 9 with 10, so one cannot pass for
    // the other.
    Exec(QStringLiteral("INSERT INTO LISTE_CODE_ETAT_CIVIL (ETAT_CIVIL_ID, CODE_ETAT_CIVIL, LIBELLE) VALUES "
                        "(4, 20, 'Marié(e)'), (9, 10, 'Célibataire')"));
    // Jambes (31) has Namur (30) as parent and is inserted before it; Namur has a NULL parent.
    Exec(QStringLiteral("INSERT INTO LISTE_LOCALITE (LOCALITE_ID, LIBELLE_COMMUNE, LIBELLE_LOCALITE, CODE_POSTAL, "
                        "TYPE_PROVINCE, TYPE_REGION, PARENT_ID) VALUES "
                        "(31, 'Namur', 'Jambes', '5100', 11, 1, 30), (30, 'Namur', 'Namur', '5000', 11, 1, NULL)"));
    Exec(QStringLiteral("INSERT INTO LISTE_CENTRE_SANTE (CENTRE_SANTE_ID, NOM, ADRESSE, LOCALITE_ID, EMAIL, "
                        "TELEPHONE) VALUES (7, 'Centre du Val', 'Rue Haute 3', 31, 'val@exemple.be', '081 00 00 00')"));

    TCodesEtatsCivils etats;
    ASSERT_EQ(etats.Count(), 2);
    // Rows are recognised by id, so the test does not depend on the order of the list. Whatever is
    // not 4 must be 9.
    for (int i = 0; i < etats.Count(); ++i) {
        const TCodeEtatCivil *c = etats.GetCode(i);
        if (c->Id == 4) {
            EXPECT_EQ(c->CODE_ETAT_CIVIL, 20);
            EXPECT_EQ(c->LIBELLE, QStringLiteral("Marié(e)"));
        } else {
            EXPECT_EQ(c->Id, 9);
            EXPECT_EQ(c->LIBELLE, QStringLiteral("Célibataire"));
        }
    }

    TListesLocalites localites;
    ASSERT_EQ(localites.Count(), 2);
    const TListeLocalite *jambes = localites.FindLocalite(31);
    ASSERT_NE(jambes, nullptr);
    EXPECT_EQ(jambes->LIBELLE_LOCALITE, QStringLiteral("Jambes"));
    EXPECT_EQ(jambes->CODE_POSTAL, QStringLiteral("5100"));
    EXPECT_EQ(jambes->TYPE_PROVINCE, 11);
    EXPECT_EQ(jambes->TYPE_REGION, 1);
    EXPECT_EQ(jambes->PARENT_ID, 30);
    // The full label is commune, locality and postal code separated by spaces.
    EXPECT_EQ(TListesLocalites::GetLibelleComplet(*jambes), QStringLiteral("Namur Jambes 5100"));
    ASSERT_NE(localites.FindLocalite(30), nullptr);
    EXPECT_EQ(localites.FindLocalite(30)->LIBELLE_LOCALITE, QStringLiteral("Namur"));
    // Zero, a negative id and 32, one past the highest, all give a null pointer, which callers
    // have to test for.
    for (int absent : {0, -1, 32})
        EXPECT_EQ(localites.FindLocalite(absent), nullptr) << absent;

    TCentresSantes centres;
    ASSERT_EQ(centres.Count(), 1);
    const TCentreSante *c = centres.GetCentre(0);
    EXPECT_EQ(c->Id, 7);
    EXPECT_EQ(c->NOM, QStringLiteral("Centre du Val"));
    EXPECT_EQ(c->ADRESSE, QStringLiteral("Rue Haute 3"));
    EXPECT_EQ(c->LOCALITE_ID, 31);
    EXPECT_EQ(c->EMAIL, QStringLiteral("val@exemple.be"));
    EXPECT_EQ(c->TELEPHONE, QStringLiteral("081 00 00 00"));
}

// Empty tables, and tables never created because the staff project is off.
TEST_F(ListesPersonnel, EmptyOrMissingTablesGiveEmptyLists)
{
    // false has to come first: the second pass creates the tables, and nothing in the loop removes
    // them again.
    for (bool projet : {false, true}) {
        SCOPED_TRACE(projet ? "tables vides" : "projet personnel inactif");
        if (projet)
            SwitchStaffProjectOn();
        EXPECT_EQ(ListePersonnelExiste(QStringLiteral("LISTE_LOCALITE")), projet);
        // With the project off there is no table to read, and the lists must still build and count
        // zero.
        EXPECT_EQ(TCodesEtatsCivils().Count(), 0);
        EXPECT_EQ(TCentresSantes().Count(), 0);
        TListesLocalites localites;
        EXPECT_EQ(localites.Count(), 0);
        EXPECT_EQ(localites.FindLocalite(1), nullptr);
    }
}

// The cases include the last labelled code and the one after it: region 3 is Flandre and 4 is
// empty, province 11 is Namur and 12 is empty. Zero has a label of its own, while a negative
// region gives an empty text.
TEST_F(ListesPersonnel, RegionAndProvinceLabels)
{
    struct Case
    {
        bool region;
        int code;
        const char *label;
    };
    const Case cases[] = {
        {true, 0, "Indéfini"},  {true, 2, "Bruxelles"},          {true, 3, "Flandre"},    {true, 4, ""},
        {true, -1, ""},         {false, 0, "Indéfini"},          {false, 1, "Anvers"},    {false, 6, "FlandreOrientale"},
        {false, 8, "Dovuz"},    {false, 11, "Namur"},            {false, 12, ""},
    };
    for (const Case &c : cases) {
        const QString got = c.region ? TListesLocalites::LibelleRegion(c.code) : TListesLocalites::LibelleProvince(c.code);
        EXPECT_EQ(got, QString::fromUtf8(c.label)) << c.region << " " << c.code;
    }
}

// Covers a member's photo from none, to stored, to removed again.
TEST_F(ListesPersonnel, PhotoIsStoredAsJpegQuality80AndReadBack)
{
    const int id = AddMember(QStringLiteral("Photo"));
    TPersonnels staff(ecole.get());
    TPersonnel *p = staff.GetById(id);
    ASSERT_NE(p, nullptr);
    QImage image;
    // Without a photo the call returns false and the image stays null.
    EXPECT_FALSE(p->GetPhoto(image));
    EXPECT_TRUE(image.isNull());

    QImage photo(105, 129, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    // Draws a blue diagonal, x staying below 129 so the remainder never wraps. A plain fill would
    // leave the encoder little detail for the quality setting to act on.
    for (int x = 0; x < 105; ++x)
        photo.setPixelColor(x, x % 129, Qt::blue);
    p->SetPhoto(photo);

    // Encodes the same image here at quality 80, so the stored column can be compared byte for
    // byte.
    QByteArray attendu;
    QBuffer buffer(&attendu);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG", 80));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT PHOTO FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id)).toByteArray(),
              attendu);
    ASSERT_TRUE(p->GetPhoto(image));
    // Only the size is compared, because JPEG is lossy and the pixels need not come back
    // identical.
    EXPECT_EQ(image.size(), QSize(105, 129));

    // Setting a null image removes the photo: reading fails again, as it did at the start.
    p->SetPhoto(QImage());
    EXPECT_FALSE(p->GetPhoto(image));
}

// One member has only meals, one only a payment and one neither, so an answer drawn from the wrong
// table or the wrong member fails.
TEST_F(ListesPersonnel, MealsAndPaymentsAreCountedByMember)
{
    const int repas = AddMember(QStringLiteral("Repas"));
    const int paiement = AddMember(QStringLiteral("Paiement"));
    const int aucun = AddMember(QStringLiteral("Aucun"));
    // arg() replaces both %1, which gives this member two meals; HasRepas still answers a plain
    // yes.
    Exec(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, PERSONNEL_ID) VALUES (1, %1), (2, %1)").arg(repas));
    // ELEVE_ID is 0 here, so the payment is tied to the member through PERSONNEL_ID alone.
    Exec(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID) VALUES (1, 0, %1)")
             .arg(paiement));
    TPersonnels staff(ecole.get());
    struct Case
    {
        int id;
        bool repas, paiements;
    };
    for (const Case &c : {Case{repas, true, false}, Case{paiement, false, true}, Case{aucun, false, false}}) {
        const TPersonnel *p = staff.GetById(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->HasRepas(), c.repas) << p->Nom.toStdString();
        EXPECT_EQ(p->HasPaiementsRepas(), c.paiements) << p->Nom.toStdString();
    }
}

TEST_F(ListesPersonnel, CardCodeIsBoundAndAMissingRowIsRefused)
{
    const int id = AddMember(QStringLiteral("Carte"));
    const int autre = AddMember(QStringLiteral("Autre"));
    TPersonnels staff(ecole.get());
    TPersonnel *p = staff.GetById(id);
    // The quote would end a text literal if the code were pasted into the SQL. As a bound value it
    // has to be stored unchanged.
    const QString code = QStringLiteral("AB'12\"; DELETE FROM PERSONNEL");
    p->SetCodeCarte(code);
    EXPECT_EQ(p->CodeCarte, code);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id)).toString(),
              code);
    // The other member's card stays NULL, which shows that the update touches one row only.
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(autre))
                    .isNull());

    // Deletes the row behind the collection's back: p is still usable in memory but no longer has
    // anything to update.
    Exec(QStringLiteral("DELETE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id));
    try {
        p->SetCodeCarte(QStringLiteral("NOUVEAU"));
        // Reached only if no exception came; FAIL ends the test there.
        FAIL() << "no error for a missing row";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Une erreur s'est produite pendant l'enregistrement du numéro de carte."));
    }
    // The refused code must not stay in memory either: the member keeps the last one that was
    // stored.
    EXPECT_EQ(p->CodeCarte, code);
}

TEST_F(ListesPersonnel, RegistrationValuesSurviveASave)
{
    // Held by pointer so that the collection can later be replaced by one read afresh from the
    // database.
    auto staff = std::make_unique<TPersonnels>(ecole.get());
    TPersonnel *p = staff->AddOrUpdate(nullptr, QStringLiteral("Lemaire"), 1, 14, QString(), QString(),
                                       QStringLiteral("5000"), QStringLiteral("1-900101-45"),
                                       QStringLiteral("Namur"), QStringLiteral("3"),
                                       QStringLiteral("Rue Basse"), QStringLiteral("Claire"));
    // The id is already set before anything is saved.
    ASSERT_GT(p->Id, 0);
    p->Sexe = QStringLiteral("F");
    p->PaysNaissanceId = 21;
    p->NationaliteId = 21;
    p->EtatCivilId = 4;
    p->Statut = 2;
    p->DateNomination = TDateTime::EncodeDate(2020, 9, 1);
    p->DateArreteRoyal = TDateTime::EncodeDate(2020, 6, 15);
    p->NombreCandidatures = 3;
    p->Niss = QStringLiteral("90.01.01-123.45");
    p->NumeroMedical = 1234;
    p->CentreSanteId = 7;
    p->Handicape = true;
    // The member is handed to the collection once its fields are filled, and Save() then writes
    // it.
    staff->Add(p);
    ASSERT_TRUE(staff->Save());
    // Copied now because the collection that p came from is replaced just below.
    const int id = p->Id;
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT SEXE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id)).toString(),
              QStringLiteral("F"));

    // The new collection reads from the database, so the checks below see saved values and not
    // those left in memory.
    staff = std::make_unique<TPersonnels>(ecole.get());
    const TPersonnel *r = staff->GetById(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Nom, QStringLiteral("Lemaire"));
    EXPECT_EQ(r->Prenom, QStringLiteral("Claire"));
    EXPECT_EQ(r->TypePersonnel, 14);
    EXPECT_EQ(r->Sexe, QStringLiteral("F"));
    EXPECT_EQ(r->PaysNaissanceId, 21);
    EXPECT_EQ(r->NationaliteId, 21);
    EXPECT_EQ(r->EtatCivilId, 4);
    EXPECT_EQ(r->Statut, 2);
    EXPECT_EQ(r->DateNomination, TDateTime::EncodeDate(2020, 9, 1));
    EXPECT_EQ(r->DateArreteRoyal, TDateTime::EncodeDate(2020, 6, 15));
    EXPECT_EQ(r->NombreCandidatures, 3);
    EXPECT_EQ(r->Niss, QStringLiteral("90.01.01-123.45"));
    EXPECT_EQ(r->NumeroMedical, 1234);
    EXPECT_EQ(r->CentreSanteId, 7);
    EXPECT_TRUE(r->Handicape);
}

// Spaces and hyphens do not count, on either side: the stored "1 900101-45" and the searched
// "1-900101-45" both come down to 190010145. The search covers pupils too, and a blank text is
// never found.
TEST_F(ListesPersonnel, MatriculeExistsForPupilsAndStaff)
{
    AddMember(QStringLiteral("Matricule"), QStringLiteral("1 900101-45"));
    AddPupil(QStringLiteral("Eleve"), QStringLiteral("Un"), QStringLiteral("20100203"));
    TPersonnels staff(ecole.get());
    struct Case
    {
        const char *matricule;
        bool found;
    };
    const Case cases[] = {
        {"190010145", true},   {"1-900101-45", true}, {"20100203", true}, {"2010-0203", true},
        {"190010146", false},  {"  ", false},         {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(staff.MatriculeExists(QString::fromLatin1(c.matricule)), c.found) << c.matricule;
}

TEST_F(ListesPersonnel, DiplomasAndHouseholdAreCreatedOnceForTheMember)
{
    const int id = AddMember(QStringLiteral("Famille"));
    // The third row belongs to PERSONNEL_ID 0 and must stay out of the member's household, hence a
    // count of 2.
    Exec(QStringLiteral("INSERT INTO MDP_INFO_FAMILLE (MDP_INFO_FAMILLE_ID, PERSONNEL_ID, NOM) VALUES "
                        "(1, %1, 'Conjoint'), (2, %1, 'Enfant'), (3, 0, 'Autre')")
             .arg(id));
    TPersonnels staff(ecole.get());
    TPersonnel *p = staff.GetById(id);
    TInfosFamilles *famille = p->GetInfosFamilles();
    ASSERT_NE(famille, nullptr);
    EXPECT_EQ(famille->Count(), 2);
    EXPECT_EQ(famille->PersonnelId, id);
    // A second call returns the same object, so pointers already handed out stay in step with the
    // member.
    EXPECT_EQ(p->GetInfosFamilles(), famille);
    // A member without diplomas gets an empty list that already carries the member's id, not a
    // null pointer.
    TMdpDiplomes *diplomes = p->GetDiplomes();
    ASSERT_NE(diplomes, nullptr);
    EXPECT_EQ(diplomes->PersonnelId, id);
    EXPECT_EQ(diplomes->Count(), 0);
    EXPECT_EQ(p->GetDiplomes(), diplomes);
}

} // namespace
