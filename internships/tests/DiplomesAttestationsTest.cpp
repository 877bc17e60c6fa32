// The pupils' certificates, the certificate settings and the decision
// attestations catalogue (the fictitious one the program fills an empty
// table with).

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "internships/CatalogueAttestationsFictif.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Turns numbers into the bit set that the lookups return: number n sets bit n, so {1, 2, 4} gives
// 2 + 4 + 16 = 22. A repeated number changes nothing and an empty list gives 0. Numbers must stay
// within 0 to 31, as a longer shift of a 32-bit value is undefined.
quint32 Bits(std::initializer_list<int> n)
{
    quint32 set = 0;
    for (int i : n)
        set |= quint32{1} << i;
    return set;
}

// Google Test builds a new fixture for each test, so each one has its own TestDataModule and the
// rows a test inserts can use fixed ids.
class DiplomesAttestations : public ::testing::Test
{
protected:
    // CurrentUser is copied in the initializer list, before the body runs, so the copy is the user
    // as he was before the test environment existed.
    DiplomesAttestations() : sauveUser(CurrentUser)
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        // Both schemas are registered before this line so that they are already known when the
        // data module is built.
        env = std::make_unique<TestDataModule>();
    }
    // The body runs before the members are destroyed, so the user is put back while env still
    // exists. It also runs after a failed ASSERT, which leaves only the test body, so a changed
    // user does not reach the next test.
    ~DiplomesAttestations() override { CurrentUser = sauveUser; }

    // Returns a new certificate that is in no list yet; the tests hand it to TDiplomes::Add and go
    // on with the pointer Add returns. No pupil is set here: the saved rows are found under the
    // ELEVE_ID of the list that received them. The session is fixed at 1.
    static TDiplome *Nouveau(int annee, const char *classe, const char *grille, int type, int resultat)
    {
        auto *d = new TDiplome;
        d->ANNEE_SCOLAIRE = annee;
        d->CLASSE_CODE = QString::fromLatin1(classe);
        d->GRILLE_CODE = QString::fromLatin1(grille);
        d->TYPE_CERTIFICAT = static_cast<std::uint8_t>(type);
        d->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
        d->TYPE_SESSION = 1;
        return d;
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
};

TEST_F(DiplomesAttestations, LeCatalogueFictifNeRemplitQuUneTableVide)
{
    // The return value is the number of rows added. It is compared with the table's own count
    // instead of a fixed number, so rows can be added to the fictitious catalogue without changing
    // this test.
    const int ajoutes = RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
    EXPECT_GT(ajoutes, 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ATTESTATIONS")).toInt(), ajoutes);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ATTESTATIONS WHERE LIBELLE_COURT NOT LIKE "
                                        "'Attestation fictive%'"))
                  .toInt(),
              0);
    // The table now has rows, so the second call adds none and returns 0. A catalogue that is
    // already filled is therefore never mixed with fictitious rows.
    EXPECT_EQ(RemplitCatalogueAttestationsFictif(*DataModule1->DBItm), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ATTESTATIONS")).toInt(), ajoutes);
}

// An attestation is in force up to its ANNEE_OBSOLETE, included; one without
// is always in force.
TEST_F(DiplomesAttestations, UneAttestationVautJusquASonAnneeObsolete)
{
    // The three rows share a class and differ in decision (1, 2 and 4), so each bit of the answer
    // tells whether one given row is in force.
    ExecSql(
        QStringLiteral("INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, ANNEE_OBSOLETE) "
                       "VALUES (1, 'X', 1, NULL), (2, 'X', 2, 2020), (3, 'X', 4, 2022)"));
    struct Cas
    {
        int annee;
        quint32 decisions;
    };
    // The years stand on both sides of each limit: bit 2 is still set in 2020 and gone in 2021,
    // bit 4 is still set in 2022 and gone in 2023. Bit 1 comes from the row with a NULL year and
    // stays throughout.
    const Cas cas[] = {{2019, Bits({1, 2, 4})},
                       {2020, Bits({1, 2, 4})},
                       {2021, Bits({1, 4})},
                       {2022, Bits({1, 4})},
                       {2023, Bits({1})}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.annee));
        // The year is given at construction and applies to all lookups of the object, hence a new
        // catalogue for each case.
        TAttestations a(c.annee);
        EXPECT_EQ(a.GetTypesResultat(QStringLiteral("X")), c.decisions);
        // The lookup by id obeys the same limit: row 2 exists in the table all along, but is found
        // for 2019 and 2020 only.
        EXPECT_EQ(a.FindById(2) != nullptr, c.annee <= 2020);
    }
}

// The expected decisions, ages and annex numbers below are those of the fictitious catalogue's
// rows for these two classes, so a change to those rows has to be carried over here.
TEST_F(DiplomesAttestations, LesRecherchesDuCatalogue)
{
    RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
    const TAttestations a(2024);
    const QString tq = QStringLiteral("1 D2 3 TQ");
    const QString diff = QStringLiteral("1 D1 1D");
    // The 2020 attestation (decision 26) is no longer there.
    EXPECT_EQ(a.GetTypesResultat(tq), Bits({1, 2, 4, 24}));
    // Class codes are compared with their case: the same code in lower case matches no row and
    // gives an empty set, not an error.
    EXPECT_EQ(a.GetTypesResultat(QStringLiteral("1 d2 3 tq")), 0u);
    struct CasAge
    {
        int age, type;
        quint32 decisions;
    };
    // For type 7 the ages 12 and 16 still answer while 11 and 17 give nothing, and at 14 decision
    // 8 has given way to 9 and 16. Type 0 is a value of its own here, not a wildcard: age 12 gives
    // only decision 22, without the 8 that type 7 has at that age.
    const CasAge ages[] = {
        {11, 7, 0},          {12, 7, Bits({8})}, {13, 7, Bits({8})},  {14, 7, Bits({9, 16})},
        {16, 7, Bits({16})}, {17, 7, 0},         {12, 0, Bits({22})}, {15, 0, Bits({22})},
        {16, 0, 0}};
    for (const CasAge &c : ages) {
        SCOPED_TRACE(std::to_string(c.age) + "/" + std::to_string(c.type));
        EXPECT_EQ(a.GetTypesResultatAge(diff, c.age, c.type), c.decisions);
    }
    // Annexes: a row without number says so, except by age.
    const TAttestationLines aob = a.ListeAnnexes(tq, 2);
    // Asserted, not expected, because the next lines index the first element.
    ASSERT_EQ(aob.size(), 1);
    EXPECT_EQ(aob[0].first, QStringLiteral("Annexe 11"));
    EXPECT_EQ(aob[0].second->OPTIONS_TYPE, 1);
    const TAttestationLines areo = a.ListeAnnexes(tq, 24);
    ASSERT_EQ(areo.size(), 1);
    EXPECT_EQ(areo[0].first, QStringLiteral("Aucune attestation spécifique"));
    // The line points to the very entry that FindById returns, not to a copy of it.
    EXPECT_EQ(a.FindById(areo[0].second->Id), areo[0].second);
    // The order here is decision, age, type, so this asks for decision 16 at age 14 with type 7.
    // It agrees with the table above, where age 14 has bits 9 and 16.
    const TAttestationLines parAge = a.ListeAnnexesAge(diff, 16, 14, 7);
    ASSERT_EQ(parAge.size(), 1);
    EXPECT_EQ(parAge[0].first, QStringLiteral("Annexe 4bis"));
    // At 17 decision 16 no longer applies, and the list is then empty: no line with a replacement
    // text is made up.
    EXPECT_TRUE(a.ListeAnnexesAge(diff, 16, 17, 7).isEmpty());
    // Sessions: 0 is any.
    struct CasSession
    {
        int decision, session;
        bool existe;
    };
    // Decision 2 exists in the first session only, 24 in the second only and 1 in both. Decisions
    // 26 and 3 are not in this class's set for 2024, so they exist in no session.
    const CasSession sessions[] = {{1, 1, true},   {1, 2, true},  {2, 1, true},   {2, 2, false},
                                   {24, 1, false}, {24, 2, true}, {26, 1, false}, {3, 1, false}};
    for (const CasSession &c : sessions) {
        SCOPED_TRACE(std::to_string(c.decision) + "/" + std::to_string(c.session));
        EXPECT_EQ(a.Existe(tq, c.decision, c.session), c.existe);
    }
}

TEST_F(DiplomesAttestations, LesNumerosDAnnexesSontTriesSansDoublon)
{
    // Rows 1 and 4 write the same number as '5' and '05'. Row 5 differs from its neighbours by its
    // class code and row 6 by its OBSOLETE flag; neither of their numbers, 7 and 8, may come out.
    ExecSql(QStringLiteral(
        "INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, NUMERO_ANNEXE, OBSOLETE) "
        "VALUES "
        "(1, '1 D2 3 G', 1, '5', '0'), (2, 'R DQ 5 P', 1, '5a', '0'), (3, '1 D2 4 G', 1, '12', '0'), "
        "(4, '1 D3 5 G', 1, '05', '0'), (5, 'G11OB', 1, '7', '0'), (6, '1 D3 6 G', 1, '8', '1'), "
        "(7, '1 D3 6 G', 4, 'A3', '0')"));
    const TAttestations a(2024);
    // The numbers are padded to two digits before they are sorted and compared: '5' becomes "05"
    // and merges with row 4, '5a' becomes "05a", and "12" follows them, whereas a plain '5' would
    // sort after '12' as text. 'A3' does not begin with a digit and stays as it is.
    const TAttestationLines cles = a.ListeNumerosAnnexes();
    QStringList textes;
    for (const auto &l : cles)
        textes << l.first;
    EXPECT_EQ(textes, (QStringList{QStringLiteral("05"), QStringLiteral("05a"), QStringLiteral("12"),
                                   QStringLiteral("A3")}));
    EXPECT_EQ(cles[0].second->Id, 1); // the first row of a key stands for it
}

TEST_F(DiplomesAttestations, LesProfilsDUnCertificat)
{
    struct Cas
    {
        QStringList donnes;
        QStringList gardes;
        const char *cq3;
    };
    const QString a = QStringLiteral("Agent"), b = QStringLiteral(" Boulanger "),
                  blanc = QStringLiteral("  ");
    // The second case shows that a blank name keeps its place: "Agent" goes to slot 0, slot 1 is
    // empty and " Boulanger " lands in slot 2 with its spaces, while GetNomsCQ skips the empty
    // slot. The third gives seven names for six slots: the seventh is dropped and the repeated
    // ones are kept.
    const Cas cas[] = {
        {{}, {}, ""},
        {{a, blanc, b}, {a, b}, " Boulanger "},
        {{a, a, a, a, a, a, b}, {a, a, a, a, a, a}, "Agent"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.donnes.join(QLatin1Char('|')).toStdString());
        TDiplome d;
        // The slots are filled beforehand so that one left untouched by SetNomsCQ would show up as
        // "ancien"; an empty list must clear them all.
        d.NOM_CQ.fill(QStringLiteral("ancien"));
        d.SetNomsCQ(c.donnes);
        EXPECT_EQ(d.GetNomsCQ(), c.gardes);
        EXPECT_EQ(d.NOM_CQ[2], QString::fromLatin1(c.cq3));
        // Slot 1 is either empty or "Agent" in the three cases, so neither the old value nor the
        // two spaces may be stored there.
        EXPECT_TRUE(d.NOM_CQ[1].isEmpty() || d.NOM_CQ[1] == a);
    }
}

// One row per year, class, grid and type: a repeated one is the held one.
TEST_F(DiplomesAttestations, UnCertificatRepeteEstCeluiDejaTenu)
{
    TDiplomes liste(12);
    TDiplome *ceb = liste.Add(Nouveau(2024, "1 D1 1D", "DIFF", CertificatCEB, ResultatObtenu));
    TDiplome *qualif = liste.Add(Nouveau(2024, "1 D3 6 P", "6P", CertificatQualification, ResultatObtenu));
    // The profiles are set after Add, on the object the list holds, and so are part of what Save
    // writes.
    qualif->SetNomsCQ({QStringLiteral("Aide-soignant"), QStringLiteral("Auxiliaire")});
    ASSERT_TRUE(liste.Save());
    EXPECT_EQ(liste.Count(), 2);

    struct Cas
    {
        int annee;
        const char *classe, *grille;
        int type, resultat;
        bool memeQueCeb; // stands for the held C.E.B.
    };
    // The first case changes only the result, which is not part of the key. Each of the others
    // changes one part of it, in turn the year, the class, the grid and the type, and so makes a
    // new row.
    const Cas cas[] = {{2024, "1 D1 1D", "DIFF", CertificatCEB, ResultatObtenuApresAnalyse, true},
                       {2025, "1 D1 1D", "DIFF", CertificatCEB, ResultatObtenu, false},
                       {2024, "1 D1 2D", "DIFF", CertificatCEB, ResultatObtenu, false},
                       {2024, "1 D1 1D", "DIFF2", CertificatCEB, ResultatObtenu, false},
                       {2024, "1 D1 1D", "DIFF", 3, ResultatObtenu, false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.annee) + c.classe + c.grille + std::to_string(c.type));
        // Each case reads the pupil's two saved rows again and nothing in the loop is saved, so a
        // certificate added by one case is not seen by the next.
        TDiplomes l(12);
        const int avant = l.Count();
        TDiplome *tenu = l.Find(2024, QStringLiteral("1 D1 1D"), QStringLiteral("DIFF"), CertificatCEB);
        ASSERT_NE(tenu, nullptr);
        // When the key is already held, Add returns the held certificate instead of the one
        // passed, so a caller must go on with the returned pointer.
        TDiplome *garde = l.Add(Nouveau(c.annee, c.classe, c.grille, c.type, c.resultat));
        EXPECT_EQ(garde == tenu, c.memeQueCeb);
        EXPECT_EQ(l.Count(), avant + (c.memeQueCeb ? 0 : 1));
        if (c.memeQueCeb) {
            EXPECT_EQ(garde->TYPE_RESULTAT, ResultatObtenu); // the held values stay
            // The repeat changes no value here, yet the held certificate is marked as modified.
            EXPECT_EQ(garde->State, osModified);
        } else {
            EXPECT_EQ(garde->State, osNew);
        }
    }
    // The loop worked on lists of its own, so this list's certificate is untouched.
    EXPECT_EQ(ceb->TYPE_RESULTAT, ResultatObtenu);

    // A qualification not obtained loses its profiles, also just set ones.
    qualif->TYPE_RESULTAT = ResultatPasObtenu;
    // Adding a certificate that is already in the list returns the same one and applies the rule
    // on profiles again; this is how a result changed after the first Add takes effect.
    EXPECT_EQ(liste.Add(qualif), qualif);
    EXPECT_TRUE(qualif->GetNomsCQ().isEmpty());
    auto *autre = Nouveau(2025, "1 D3 7 P", "7P", CertificatQualification, ResultatPasObtenu);
    autre->SetNomsCQ({QStringLiteral("Puériculture")});
    autre = liste.Add(autre);
    EXPECT_TRUE(autre->GetNomsCQ().isEmpty());
    ASSERT_TRUE(liste.Save());
    // The 2024 row was first saved with "Aide-soignant", so a count of 0 shows that the second
    // Save updated it and that an emptied profile is written as NULL.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME WHERE ELEVE_ID = 12 AND NOM_CQ1 IS NOT NULL"))
            .toInt(),
        0);
    // Read back from the table: the C.E.B. of 2024 and the qualifications of 2024 and 2025.
    TDiplomes relue(12);
    EXPECT_EQ(relue.Count(), 3);
    // Both qualifications have the result "not obtained" by now, so these searches look at the
    // type and the year, not at success. The year given to FindLastQualificationBefore is
    // excluded: 2025 gives the 2024 row and 2024 gives none, although a C.E.B. of that year
    // exists.
    EXPECT_EQ(relue.FindLastQualification()->ANNEE_SCOLAIRE, 2025);
    EXPECT_EQ(relue.FindLastQualificationBefore(2025)->ANNEE_SCOLAIRE, 2024);
    EXPECT_EQ(relue.FindLastQualificationBefore(2024), nullptr);
    // The indexes run from 0 to 2; the one just past the end gives nullptr.
    EXPECT_EQ(relue.GetItem(3), nullptr);
}

TEST_F(DiplomesAttestations, UnCodeDeGrilleCompleteDeBlancsEstLuSansEux)
{
    // The grid code is stored with trailing blanks and only the second profile column is filled.
    // The certificate must be found under "ABC", and its profile list must begin with the name
    // that is there, not with an empty entry for the NULL first column.
    ExecSql(
        QStringLiteral("INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                       "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION, NOM_CQ2) VALUES (500, 30, 2024, "
                       "'1 D3 6 P', 'ABC      ', 4, 1, 2, 'Cuisinier')"));
    TDiplomes l(30);
    TDiplome *d = l.Find(2024, QStringLiteral("1 D3 6 P"), QStringLiteral("ABC"), CertificatQualification);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GRILLE_CODE, QStringLiteral("ABC"));
    EXPECT_EQ(d->TYPE_SESSION, 2);
    EXPECT_EQ(d->GetNomsCQ(), QStringList{QStringLiteral("Cuisinier")});
}

// The deliberation records under the report cards' bit, the wizard under
// the certificates' one; a refused save writes nothing.
TEST_F(DiplomesAttestations, UnCertificatDemandeLeDroitDeSonModule)
{
    struct Cas
    {
        int module;          // the list's
        qint64 autorisation; // the user's bits
        bool modification;
        bool accepte;
    };
    // The 1 is widened before the shift because Autorisation has 64 bits; an int would overflow
    // for a high module number.
    const qint64 bulletins = qint64(1) << ModuleDroit::Bulletins;
    const qint64 certificats = qint64(1) << ModuleDroit::Certificats;
    // The module given to the list decides which bit is needed, and the other module's bit does
    // not replace it. The last case has the right bit but no right to modify, and is refused as
    // well.
    const Cas cas[] = {{ModuleDroit::Bulletins, bulletins, true, true},
                       {ModuleDroit::Bulletins, certificats, true, false},
                       {ModuleDroit::Certificats, certificats, true, true},
                       {ModuleDroit::Certificats, bulletins, true, false},
                       {ModuleDroit::Bulletins, bulletins, false, false}};
    // Each case uses a pupil of its own, so its row count cannot include a row written by an
    // earlier case.
    int eleve = 100;
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(eleve));
        // Starts from a user with all rights and then narrows only the two fields under test, so
        // that a refusal can come from nothing else.
        CurrentUser = UtilisateurTousDroits();
        CurrentUser.Autorisation = c.autorisation;
        CurrentUser.DroitModification = c.modification;
        TDiplomes l(eleve, c.module);
        l.Add(Nouveau(2024, "1 D2 4 G", "4G", 1, ResultatObtenu));
        if (c.accepte)
            EXPECT_NO_THROW(l.Save());
        else
            EXPECT_THROW(l.Save(), EDroitRefuse);
        // Put back before the count, so that the query does not run under the restricted user; the
        // destructor would do it only at the end of the test.
        CurrentUser = sauveUser;
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME WHERE ELEVE_ID = %1").arg(eleve)).toInt(),
            c.accepte ? 1 : 0);
        ++eleve;
    }
}

// The pupil's certificate of a type is the one of his class and grid this year.
TEST_F(DiplomesAttestations, LeCertificatDeLEleveEstCeluiDeSaClasseCetteAnnee)
{
    // Two near misses: the first has the right class and grid but the year before, the second the
    // right year but another class and grid. The pupil therefore has two certificates and still
    // none that FindDiplome may return.
    ExecSql(QStringLiteral(
        "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
        "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (600, 44, 2023, '1 D1 1D', 'DIFF', "
        "7, 4, 1), (601, 44, 2024, '1 D1 2D', 'AUTRE', 7, 4, 1)"));
    TEleve eleve(2024);
    eleve.ELEVE_ID = 44;
    eleve.CLASSE_CODE = QStringLiteral("1 D1 1D");
    // The blanks at the end are deliberate: the certificate created from this pupil must carry
    // "DIFF" without them, and the second pupil below finds it under that code.
    eleve.GRILLE_CODE = QStringLiteral("DIFF  ");
    EXPECT_EQ(eleve.GetDiplomes()->Count(), 2);
    EXPECT_EQ(eleve.FindDiplome(CertificatCEB), nullptr);
    TDiplome *ceb = eleve.GetOrCreateDiplome(CertificatCEB, ResultatObtenuApresAnalyse, 2);
    ASSERT_NE(ceb, nullptr);
    EXPECT_EQ(eleve.FindDiplome(CertificatCEB), ceb);
    // The certificate now exists, so this call returns it and ignores the result and session
    // passed; they serve only when one is created.
    EXPECT_EQ(eleve.GetOrCreateDiplome(CertificatCEB, ResultatObtenu, 1), ceb);
    EXPECT_EQ(ceb->TYPE_RESULTAT, ResultatObtenuApresAnalyse);
    EXPECT_EQ(ceb->GRILLE_CODE, QStringLiteral("DIFF"));
    ASSERT_TRUE(eleve.GetDiplomes()->Save());

    // A second pupil object, so that the values checked come from the table and not from the first
    // one's list.
    TEleve relu(2024);
    relu.ELEVE_ID = 44;
    relu.CLASSE_CODE = QStringLiteral("1 D1 1D");
    relu.GRILLE_CODE = QStringLiteral("DIFF");
    const TDiplome *lu = relu.FindDiplome(CertificatCEB);
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(lu->TYPE_RESULTAT, ResultatObtenuApresAnalyse);
    EXPECT_EQ(lu->TYPE_SESSION, 2);
    EXPECT_EQ(relu.FindDiplome(CertificatQualification), nullptr);
    // The two inserted rows and the created one: the search for a qualification just above found
    // nothing and added nothing.
    EXPECT_EQ(relu.GetDiplomes()->Count(), 3);
}

// The settings as delivered.
TEST_F(DiplomesAttestations, LesParametresDesCertificatsLivres)
{
    const TParamDiplomes p;
    struct CasTypes
    {
        int niveau, typeEns;
        quint32 types;
    };
    // The pairs are a level and a teaching type, and the answer has one bit for each certificate
    // type that can be given there. A pair with no certificate, such as level 1 with type 1, gives
    // 0.
    const CasTypes types[] = {{6, 5, Bits({2, 3, 4, 5, 7, 10})},
                              {4, 5, Bits({1, 7, 9, 10})},
                              {7, 3, Bits({3, 4, 5, 6, 8})},
                              {1, 8, Bits({7})},
                              {1, 1, 0}};
    for (const CasTypes &c : types) {
        SCOPED_TRACE(std::to_string(c.niveau) + "/" + std::to_string(c.typeEns));
        EXPECT_EQ(p.GetTypesResultat(c.niveau, c.typeEns), c.types);
    }
    // The same settings read the other way round, from the certificate type to its levels. They
    // agree with the table above: type 7 appears there at levels 6, 4 and 1 but not at 7, and type
    // 8 at level 7 alone.
    EXPECT_EQ(p.GetNiveaux(CertificatCEB), Bits({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p.GetNiveaux(8), Bits({7}));
    EXPECT_EQ(p.GetTypesEnseignement(CertificatCEB, 2), Bits({8, 9}));
    EXPECT_EQ(p.GetTypesEnseignement(2, 7), Bits({2, 5}));

    const TParamResultatDiplomes r;
    struct CasResultats
    {
        int type;
        QList<int> presents; // empty: the type has no entry
    };
    const CasResultats resultats[] = {
        {CertificatCEB, {1, 4, 17}}, {1, {1, 2, 3, 4}}, {4, {1, 3, 4}}, {10, {1, 4}}, {11, {}}};
    for (const CasResultats &c : resultats) {
        SCOPED_TRACE(std::to_string(c.type));
        const TParamResultatDiplome *d = r.FindByType(c.type);
        // A type without an entry gives nullptr, so the case ends here, before the pointer is
        // used.
        if (c.presents.isEmpty()) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        // The table has 18 places indexed by the result number. An accepted result holds its own
        // number and the others hold 0, so for the C.E.B. places 1, 4 and 17 are filled.
        for (int res = 0; res < 18; ++res) {
            EXPECT_EQ(d->Accepte(res), c.presents.contains(res)) << res;
            EXPECT_EQ(d->Resultats[res].Resultat, c.presents.contains(res) ? res : 0) << res;
        }
    }
    // 18 is the first number past the table and must be answered with false instead of being used
    // as an index.
    EXPECT_FALSE(r.FindByType(1)->Accepte(18));
}

TEST_F(DiplomesAttestations, LesNomsDesTypesDeCertificat)
{
    struct Cas
    {
        int type;
        const char *court, *code;
    };
    // The types 0 and 11, just outside the range, give empty names. Type 10 has no code of its
    // own, and CodeCertificat then gives the short name.
    const Cas cas[] = {{0, "", ""},
                       {1, "C.E.S.D.D.", "CE2D"},
                       {7, "C.E.B.", "CEB"},
                       {10, "certif. qualification spécifique", "certif. qualification spécifique"},
                       {11, "", ""}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.type));
        EXPECT_EQ(NomCourtCertificat(c.type), QString::fromUtf8(c.court));
        EXPECT_EQ(CodeCertificat(c.type), QString::fromUtf8(c.code));
    }
    EXPECT_EQ(NomLongCertificat(7), QStringLiteral("certificat d'étude de base (CEB)"));
    EXPECT_TRUE(NomLongCertificat(0).isEmpty());
}

} // namespace
