// The certificates wizard's model: the documents of each type, the year-end
// decisions copied into the certificates, the CESS numbers, the annex lists
// of the attestations catalogue and the pupils' annex keys.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "internships/DocumentsDiplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by the ETUDES rows, the pupils and the attestations catalogue, so that each pupil is
// looked up under the year his study row was written for.
constexpr int kMcAnnee = 2025;

// GoogleTest builds a fresh fixture for each test, so each one starts with the three classes below
// and no pupil. Tests add pupils with Eleve(), run the certificate functions on them and read the
// stored row back with Diplome(), which checks the database rather than the objects in memory.
class ModeleCertificats : public ::testing::Test
{
protected:
    ModeleCertificats() : sauveUser(CurrentUser)
    {
        // The order counts: both schemas are registered before the data module is built, and SQL
        // runs only once the module exists.
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        // 6G and 6TQ share degree and year but differ in TYPE_ENSEIGNEMENT (1 and 3), while 5G
        // differs from 6G by its year. The annex key test relies on these differences.
        ExecSql(
            QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) VALUES "
                           "('6G', '3', '6', 6, 1), ('6TQ', '3', '6', 6, 3), ('5G', '3', '5', 5, 1)"));
    }
    // CurrentUser is a global that several tests replace, so it is put back here to keep one
    // test's rights from reaching the next.
    ~ModeleCertificats() override { CurrentUser = sauveUser; }

    // A pupil of the year with his study row: decision and its session.
    TEleve *Eleve(int id, const char *classe, int decision, int session, const char *langues = "")
    {
        // Up to three comma-separated codes. "N,A," splits into "N", "A" and an empty string, and
        // the default "" into a single empty one; value() returns an empty string past the end, so
        // the three columns are filled in both cases.
        const QStringList l = QString::fromLatin1(langues).split(QLatin1Char(','));
        // The id serves as both ETUDE_ID and ELEVE_ID, so a test must not use the same id twice.
        // The decision goes to TYPE_RESULTAT and its session to RESULTAT.
        ExecSql(QStringLiteral(
                    "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                    "INSCRIPTION_DATE, TYPE_RESULTAT, RESULTAT, CODE_LANGUE, CODE_LANGUE_2, "
                    "CODE_LANGUE_3) VALUES (%1, %1, %2, '%3', 'GR %3', '2025-09-01 00:00:00', %4, %5, "
                    "'%6', '%7', '%8')")
                    .arg(id)
                    .arg(kMcAnnee)
                    .arg(QLatin1String(classe))
                    .arg(decision)
                    .arg(session)
                    .arg(l.value(0), l.value(1), l.value(2)));
        auto e = std::make_unique<TEleve>(kMcAnnee);
        e->ELEVE_ID = id;
        e->CLASSE_CODE = QString::fromLatin1(classe);
        // The grid code is padded with three blanks here but not in the ETUDES row, and the annex
        // key test expects keys without them ("GR 6TQ").
        e->GRILLE_CODE = QStringLiteral("GR ") + QLatin1String(classe) + QStringLiteral("   ");
        // The fixture owns the pupil. The returned pointer stays valid when the vector grows,
        // because only the unique_ptr moves and not the pupil itself.
        eleves.push_back(std::move(e));
        return eleves.back().get();
    }

    // Condenses a certificate to "result/session/number" so that one comparison covers the three
    // columns: result 1, session 2 and no number give "1/2/". COALESCE is needed because a NULL
    // number would turn the whole concatenation into NULL.
    static QString Diplome(int eleve, int type)
    {
        return FirstValue(QStringLiteral("SELECT %1 || '/' || %2 || '/' || COALESCE(NUMERO, '') FROM DIPLOME "
                                         "WHERE ELEVE_ID = %3 AND TYPE_CERTIFICAT = %4")
                              .arg(QStringLiteral("CAST(TYPE_RESULTAT AS VARCHAR(5))"),
                                   QStringLiteral("CAST(TYPE_SESSION AS VARCHAR(5))"))
                              .arg(eleve)
                              .arg(type))
            .toString();
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
    // Declared after env and so destroyed before it: the pupils go while the data module still
    // exists.
    std::vector<std::unique_ptr<TEleve>> eleves;
};

// Keeps the slot order and the unused slots, which carry number 0, so comparing the vectors also
// checks the length of the list.
std::vector<int> NumerosDocuments(const TRapportsCertificat &documents)
{
    std::vector<int> n;
    for (const TRapportCertificat &d : documents)
        n.push_back(d.Numero);
    return n;
}

TEST_F(ModeleCertificats, LesDocumentsDeChaqueTypeDansLOrdreLivre)
{
    const TDocumentsDiplomes documents;
    struct Cas
    {
        int type;
        std::vector<int> numeros;
    };
    // Each list has eleven slots, filled from the front and padded with 0. The order is not
    // numerical: type 3 starts with 2, then 1. Types 11 and 0 have no document and still give
    // eleven empty slots.
    const Cas cas[] = {
        {1, {2, 3, 4, 19, 0, 0, 0, 0, 0, 0, 0}},   {2, {2, 5, 6, 12, 18, 0, 0, 0, 0, 0, 0}},
        {3, {2, 1, 11, 15, 0, 0, 0, 0, 0, 0, 0}},  {4, {2, 10, 13, 14, 17, 20, 21, 32, 34, 0, 0}},
        {10, {2, 32, 33, 0, 0, 0, 0, 0, 0, 0, 0}}, {11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.type));
        EXPECT_EQ(NumerosDocuments(documents.GetDocuments(c.type)), c.numeros);
    }
    // Each entry is the fixed table's.
    const TRapportsCertificat qualification = documents.GetDocuments(4);
    // Slot 1 is the second document: number 10 for type 4, and number 3 for type 1 below.
    EXPECT_EQ(qualification[1].Libelle, QStringLiteral("Procès Verbal pour le certificat de qualification"));
    EXPECT_EQ(qualification[1].Tag, 30);
    EXPECT_TRUE(qualification[1].PageClasse);
    const TRapportsCertificat ce2d = documents.GetDocuments(1);
    EXPECT_EQ(ce2d[1].Libelle, QStringLiteral("Annexes 4"));
    EXPECT_EQ(ce2d[1].Tag, 100);
    EXPECT_FALSE(ce2d[1].PageClasse);
}

TEST_F(ModeleCertificats, LaTableFixeDesDocuments)
{
    struct Cas
    {
        int numero;
        const char *libelle;
        int tag;
        bool pageClasse, actif;
    };
    // Numbers 7 and 9 are inactive but still have an entry, 7 with an empty label and 9 with a
    // real one. A caller therefore has to look at Actif, since a non-null result does not mean the
    // document is in use.
    const Cas cas[] = {
        {1, "Procès Verbal pour le certificat d'étude", 11, true, true},
        {6, "Annexes 5", 20, false, true},
        {7, "", 0, false, false},
        {9, "Annexe 8", 0, false, false},
        {25, "Transmission informatique de l'Annexe A vers l'administration", 250, true, true},
        {26, "Transmission informatique des procès verbaux vers l'administration", 250, true, true},
        {34, "Liste des résultats par matricule", 350, true, true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.numero));
        const TRapportCertificat *d = DocumentCertificat(c.numero);
        // ASSERT rather than EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Numero, c.numero);
        EXPECT_EQ(d->Libelle, QString::fromUtf8(c.libelle));
        EXPECT_EQ(d->Tag, c.tag);
        EXPECT_EQ(d->PageClasse, c.pageClasse);
        EXPECT_EQ(d->Actif, c.actif);
    }
    // Numbers run from 1 to 34. 0, which marks an unused slot in the lists by type, is no document
    // either.
    EXPECT_EQ(DocumentCertificat(0), nullptr);
    EXPECT_EQ(DocumentCertificat(35), nullptr);
}

// A row naming no document is skipped; past the eleventh document the rows
// are ignored.
TEST_F(ModeleCertificats, UnTypeNeGardeQueOnzeDocumentsConnus)
{
    ExecSql(QStringLiteral("DELETE FROM PARAM_CERTIFICAT_DOCUMENT WHERE TYPE_CERTIFICAT = 5"));
    // Thirteen rows, of which the second names document 99, leaving twelve known documents: 1 and
    // 3 to 13.
    for (int k = 1; k <= 13; ++k)
        ExecSql(QStringLiteral("INSERT INTO PARAM_CERTIFICAT_DOCUMENT (TYPE_CERTIFICAT, RAPPORT_ID, ORDRE) "
                               "VALUES (5, %1, %2)")
                    .arg(k == 2 ? 99 : k)
                    .arg(k));
    // Built after the rows are written, so that whatever it loads on construction includes them.
    const TDocumentsDiplomes documents;
    // The skipped row takes no slot: the eleven places go to 1 and 3 to 12, and only 13 is
    // dropped.
    EXPECT_EQ(NumerosDocuments(documents.GetDocuments(5)),
              (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// The decision and its session go into the certificate once; a certificate
// already holding them, or a pupil without decision, is left alone.
TEST_F(ModeleCertificats, LesDecisionsDeLaDeliberationSontCopieesUneFois)
{
    CurrentUser = UtilisateurTousDroits();
    TEleve *nouveau = Eleve(1, "6TQ", 1, 2);
    TEleve *sansDecision = Eleve(2, "6TQ", 0, 0);
    TEleve *egal = Eleve(3, "6TQ", 3, 1);
    TEleve *different = Eleve(4, "6TQ", 1, 1);
    // Certificates held beforehand: egal's matches his study row (3/1), different's has another
    // result for the same session (4/1 against 1/1), and sansDecision's 4/2 must survive a study
    // row of 0/0.
    SetResultatDiplome(egal, 2, 3, 1);
    SetResultatDiplome(different, 2, 4, 1);
    SetResultatDiplome(sansDecision, 2, 4, 2);
    const QList<TEleve *> tous{nouveau, sansDecision, egal, different};

    // Counts the certificates written: the one created for nouveau and the one changed for
    // different.
    EXPECT_EQ(UpdateDiplomeFromDelibe(tous, 2), 2);
    struct Cas
    {
        int eleve;
        const char *attendu;
    };
    const Cas cas[] = {{1, "1/2/"}, {2, "4/2/"}, {3, "3/1/"}, {4, "1/1/"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.eleve));
        EXPECT_EQ(Diplome(c.eleve, 2), QString::fromLatin1(c.attendu));
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 4);
    // In memory and read again from the database: nothing left to copy.
    EXPECT_EQ(UpdateDiplomeFromDelibe(tous, 2), 0);
    // New objects for the same pupils hold no certificate in memory, so this second check depends
    // on what was stored.
    QList<TEleve *> relus;
    for (int id : {1, 2, 3, 4}) {
        auto e = std::make_unique<TEleve>(kMcAnnee);
        e->ELEVE_ID = id;
        e->CLASSE_CODE = QStringLiteral("6TQ");
        e->GRILLE_CODE = QStringLiteral("GR 6TQ");
        relus.append(e.get());
        eleves.push_back(std::move(e));
    }
    EXPECT_EQ(UpdateDiplomeFromDelibe(relus, 2), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 4);
}

// A user who may not write the certificates copies nothing; one with the
// certificates' right and not the report cards' does.
TEST_F(ModeleCertificats, LaCopieDemandeLeDroitDesCertificats)
{
    // The pupil has a decision waiting to be copied, so an empty DIPLOME table below can only come
    // from the refusal.
    TEleve *e = Eleve(1, "6TQ", 1, 1);
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // Of the listed users, only those lacking the modification right or the module itself are
        // of interest here.
        if (u.manque != TManqueDroit::Modification && u.manque != TManqueDroit::Module)
            continue;
        SCOPED_TRACE(u.nom);
        CurrentUser = u.user;
        EXPECT_THROW(UpdateDiplomeFromDelibe({e}, 2), EDroitRefuse);
        EXPECT_THROW(SetNumeroCESS(e, QStringLiteral("1234-56789")), EDroitRefuse);
        // The refusal has to come before any change: no row in the table and no certificate
        // attached to the pupil in memory.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 0);
        EXPECT_EQ(e->FindDiplome(2), nullptr);
    }
    TUser certificats = UtilisateurTousDroits();
    // The assignment replaces the whole mask, leaving the certificates module's bit as the only
    // one set.
    certificats.Autorisation = qint64(1) << ModuleDroit::Certificats;
    CurrentUser = certificats;
    EXPECT_EQ(UpdateDiplomeFromDelibe({e}, 2), 1);
    EXPECT_EQ(Diplome(1, 2), QStringLiteral("1/1/"));
}

TEST_F(ModeleCertificats, LeNumeroCESSSuitLaNomenclature)
{
    CurrentUser = UtilisateurTousDroits();
    TEleve *e = Eleve(1, "6TQ", 0, 0);
    ASSERT_TRUE(SetNumeroCESS(e, QStringLiteral("1234-56789")));
    // Without any decision the number alone creates the certificate, with result and session at 0.
    EXPECT_EQ(Diplome(1, 2), QStringLiteral("0/0/1234-56789"));
    struct Cas
    {
        const char *saisie;
        bool accepte;
        const char *enregistre;
    };
    // The accepted form is four digits, a hyphen and five digits, with surrounding blanks removed.
    // The cases build on one another: the first stores 2345-67890, each refused entry must leave
    // that number in place, and the last replaces it. Reordering them changes the expected values.
    const Cas cas[] = {
        {" 2345-67890 ", true, "2345-67890"},
        {"123456789A", false, "2345-67890"}, // ten characters, not the form
        {"12345-6789", false, "2345-67890"},
        {"1234-5678", false, "2345-67890"},
        {"1234-567890", false, "2345-67890"},
        {"abcd-efghi", false, "2345-67890"},
        {"", false, "2345-67890"},
        {"0001-00002", true, "0001-00002"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.saisie);
        // Declared inside the loop so that an accepted number is checked to leave the message
        // empty.
        QString erreur;
        EXPECT_EQ(SetNumeroCESS(e, QString::fromLatin1(c.saisie), &erreur), c.accepte);
        EXPECT_EQ(erreur, c.accepte ? QString() : kMessageNumeroCESS);
        EXPECT_EQ(Diplome(1, 2), QStringLiteral("0/0/") + QLatin1String(c.enregistre));
        EXPECT_EQ(e->FindDiplome(2)->NUMERO, QLatin1String(c.enregistre));
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 1);
}

// A result recorded on a held certificate keeps its number; the profiles of
// a qualification not obtained go.
TEST_F(ModeleCertificats, UnResultatSEcritSurLeCertificatTenu)
{
    CurrentUser = UtilisateurTousDroits();
    TEleve *e = Eleve(1, "6TQ", 0, 0);
    SetNumeroCESS(e, QStringLiteral("1234-56789"));
    SetResultatDiplome(e, 2, 1, 2);
    EXPECT_EQ(Diplome(1, 2), QStringLiteral("1/2/1234-56789"));
    const QStringList profils{QStringLiteral("Cuisinier"), QStringLiteral("Commis")};
    TDiplome *cq = SetResultatDiplome(e, 4, 1, 1, &profils);
    EXPECT_EQ(cq->GetProfils(), profils);
    SetResultatDiplome(e, 4, 4, 1);
    // Both NULL and an empty string count as a cleared profile.
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT NOM_CQ1 FROM DIPLOME WHERE TYPE_CERTIFICAT = 4")).isNull() ||
        FirstValue(QStringLiteral("SELECT NOM_CQ1 FROM DIPLOME WHERE TYPE_CERTIFICAT = 4"))
            .toString()
            .isEmpty());
    // One row for type 2 and one for type 4: later results update the certificate already held
    // instead of adding another.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 2);
}

TEST_F(ModeleCertificats, LesListesDAnnexesParClasseAgeEtAnnexe)
{
    // Ages 0 and 0 set no limit, as entries 1 and 5 show below. Entry 3 has no annex number, entry
    // 4 belongs to another class, and 5a and 05a differ only by the leading zero.
    ExecSql(QStringLiteral(
        "INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, NUMERO_ANNEXE, AGE_MIN, "
        "AGE_MAX) "
        "VALUES (1, 'C1', 1, '12', 0, 0), (2, 'C1', 4, '5a', 12, 14), (3, 'C1', 5, '', 15, 18), "
        "(4, 'C2', 1, '5', 0, 0), (5, 'C1', 1, '05a', 0, 0)"));
    const TAttestations a(kMcAnnee);
    // Joins label and identifier as "Annexe 5a#2", so one comparison checks the text, the entry
    // behind it and the order.
    auto Libelles = [](const TAttestationLines &l) {
        QStringList s;
        for (const auto &x : l)
            s << x.first + QLatin1Char('#') + QString::number(x.second->Id);
        return s;
    };
    // Annexes sort by their numeric value, the entry without a number first: 5a and 05a come
    // before 12, where a plain text sort would put 05a, then 12, then 5a.
    EXPECT_EQ(Libelles(a.ListeAnnexesClasse(QStringLiteral("C1"))),
              (QStringList{QStringLiteral("Aucune attestation spécifique#3"), QStringLiteral("Annexe 5a#2"),
                           QStringLiteral("Annexe 05a#5"), QStringLiteral("Annexe 12#1")}));
    struct Cas
    {
        int age;
        QStringList ids;
    };
    // Both age bounds are inclusive or exclude as follows: at 11 entry 2 (12 to 14) is still out,
    // at 12 it is in, and at 15 it is out again while entry 3 (15 to 18) comes in.
    const Cas cas[] = {
        {11, {QStringLiteral("Annexe 05a#5"), QStringLiteral("Annexe 12#1")}},
        {12, {QStringLiteral("Annexe 5a#2"), QStringLiteral("Annexe 05a#5"), QStringLiteral("Annexe 12#1")}},
        {15,
         {QStringLiteral("Aucune attestation spécifique#3"), QStringLiteral("Annexe 05a#5"),
          QStringLiteral("Annexe 12#1")}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.age));
        EXPECT_EQ(Libelles(a.ListeAnnexesClasseAge(QStringLiteral("C1"), c.age)), c.ids);
    }
    auto Ids = [](const QList<TAttestation *> &l) {
        QList<int> ids;
        for (const TAttestation *x : l)
            ids << x->Id;
        return ids;
    };
    // The search covers all classes and ignores leading zeros, but not the letter: "5a" finds 5a
    // and 05a, while "05" finds only the 5 of class C2.
    EXPECT_EQ(Ids(a.ListeParAnnexe(QStringLiteral("5a"))), (QList<int>{2, 5}));
    EXPECT_EQ(Ids(a.ListeParAnnexe(QStringLiteral("05"))), (QList<int>{4}));
    EXPECT_EQ(Ids(a.ListeParAnnexe(QStringLiteral("12"))), (QList<int>{1}));
    // An empty search finds nothing, even though entry 3 has an empty annex number. The class code
    // on the next line is matched with its case.
    EXPECT_TRUE(a.ListeParAnnexe(QString()).isEmpty());
    EXPECT_TRUE(a.ListeAnnexesClasse(QStringLiteral("c1")).isEmpty());
}

TEST_F(ModeleCertificats, LaCleDAnnexeDUnEleve)
{
    struct Cas
    {
        int id;
        const char *classe;
        const char *langues;
        const char *cle;
    };
    // Only 6G adds the three languages to the grid code. A missing language keeps its hyphen ("GR
    // 6G-N-A-"), so the position of the others is not lost.
    const Cas cas[] = {{1, "6G", "N,A,D", "GR 6G-N-A-D"},
                       {2, "6G", "N,A,", "GR 6G-N-A-"},
                       {3, "6TQ", "N,A,D", "GR 6TQ"},
                       {4, "5G", "N,A,D", "GR 5G"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.classe);
        EXPECT_EQ(Eleve(c.id, c.classe, 0, 0, c.langues)->GetCleAnnexe(), QString::fromLatin1(c.cle));
    }
}

} // namespace
