// The national-number search's found pupil read in one statement: the same
// identity, address and latest study as the pupil row and study row read
// apart; and the index of the numbers that an older database gets too.

#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The pupil row and his latest year's study row as two plain statements
// read them: the open row first, then the newest, of those whose class and
// grid exist.
QStringList LectureSepareeNiss(int eleveId)
{
    // Both queries run on the fixture's own connection, outside ChercheEleveParNiss and
    // ChargeEleveTrouve, so the expected values do not depend on the code under test.
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    // Appends exactly `colonnes` values whether a row came back or not. A missing pupil row
    // therefore becomes 27 null strings, and the study columns still start at position 27.
    auto lit = [&conn, eleveId](const QString &sql, QStringList &valeurs, int colonnes) {
        QSqlQuery q(conn);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw Exception(q.lastError().text());
        q.addBindValue(eleveId);
        if (!q.exec())
            throw Exception(q.lastError().text());
        // One row at most is taken, so where several match, the statement's ORDER BY decides which
        // one counts.
        const bool ligne = q.next();
        for (int c = 0; c < colonnes; ++c)
            valeurs << (ligne ? q.value(c).toString() : QString());
    };
    QStringList valeurs;
    // The join to ADRESSE is an inner one: a pupil without an address row gives no row at all, and
    // his name and number come out blank too.
    lit(QStringLiteral(
            "SELECT ELEVES.ELEVE_ID, NOM, PRENOM, SEXE_TYPE, CODE_NATIONALITE, LIEU_NAISSANCE, "
            "CODE_PAYS_NAIS, ADRESSE, NUMERO, CODE_POSTAL2, NUM_BOITE, LOCALITE, NOM_RESP, PRENOM_RESP, "
            "RESPONSABLE1_CIVILITE, QUALITE_RESP, TEL_DOMICILE, TEL_BUREAU, TEL_SMS, RESPONSABLE2_NOM, "
            "RESPONSABLE2_PRENOM, RESPONSABLE2_QUALITE, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
            "RESPONSABLE2_ADRESSE, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE "
            "FROM ELEVES, ADRESSE WHERE ELEVES.ELEVE_ID = ? AND ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID"),
        valeurs, 27);
    // The latest year is taken over all the pupil's study rows before GRILLE and CLASSE are
    // joined. A latest year whose grid is unknown thus gives six blanks rather than falling back
    // to the year before. Within that year an open row ranks 0 and a closed one 1, then the
    // highest ETUDE_ID wins: an open 9Y beats a later closed 9Z, while of two closed rows the one
    // written last is shown.
    lit(QStringLiteral(
            "SELECT T1.ANNEE_SCOLAIRE, T1.CLASSE_CODE, T1.GRILLE_CODE, GRILLE.LIBELLE_OFFICIEL, "
            "CLASSE.NIVEAU, "
            "CLASSE.TYPE_ENSEIGNEMENT FROM ETUDES T1, GRILLE, CLASSE "
            "WHERE T1.ELEVE_ID = ? AND T1.ANNEE_SCOLAIRE = (SELECT MAX(T2.ANNEE_SCOLAIRE) FROM ETUDES T2 "
            "WHERE T2.ELEVE_ID = T1.ELEVE_ID) AND GRILLE.GRILLE_CODE = T1.GRILLE_CODE "
            "AND GRILLE.CLASSE_CODE = T1.CLASSE_CODE AND CLASSE.CLASSE_CODE = T1.CLASSE_CODE "
            "ORDER BY CASE WHEN T1.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, T1.ETUDE_ID DESC"),
        valeurs, 6);
    return valeurs;
}

// The found pupil in the same order; the empty values of "nothing found"
// as the plain reads give them.
QStringList ValeursTrouve(const TEleveTrouve &e)
{
    // A number alone cannot tell a stored 0 from a row that was not read, so the caller passes
    // that knowledge in, and an unread row gives the empty string of the plain read.
    auto nombre = [](int n, bool lu) { return lu ? QString::number(n) : QString(); };
    // Identity and study are judged apart, each by its own key, because a pupil without an address
    // has a study but no identity.
    const bool eleve = e.ELEVE_ID != 0;
    const bool etude = e.ANNEE_SCOLAIRE != 0;
    // The order must follow the two SELECT lists of LectureSepareeNiss, 27 values and then 6. The
    // lists are compared by position, and NormaliseLectureNiss picks its columns by index.
    return {nombre(e.ELEVE_ID, eleve),
            e.NOM,
            e.PRENOM,
            e.SEXE_TYPE,
            e.CODE_NATIONALITE,
            e.LIEU_NAISSANCE,
            e.CODE_PAYS_NAIS,
            e.ADRESSE,
            e.NUMERO,
            e.CODE_POSTAL2,
            e.NUM_BOITE,
            e.LOCALITE,
            e.NOM_RESP,
            e.PRENOM_RESP,
            nombre(e.RESPONSABLE1_CIVILITE, eleve),
            e.QUALITE_RESP,
            e.TEL_DOMICILE,
            e.TEL_BUREAU,
            e.TEL_SMS,
            e.RESPONSABLE2_NOM,
            e.RESPONSABLE2_PRENOM,
            e.RESPONSABLE2_QUALITE,
            e.RESPONSABLE2_TELEPHONE1,
            e.RESPONSABLE2_TELEPHONE2,
            e.RESPONSABLE2_ADRESSE,
            e.RESPONSABLE2_CODE_POSTAL,
            e.RESPONSABLE2_LOCALITE,
            nombre(e.ANNEE_SCOLAIRE, etude),
            e.CLASSE_CODE,
            e.GRILLE_CODE,
            e.LIBELLE_OFFICIEL,
            nombre(e.NIVEAU, etude),
            nombre(e.TYPE_ENSEIGNEMENT, etude)};
}

// The plain values normalised as the found pupil holds them: the sex's
// first letter, the level as a number.
QStringList NormaliseLectureNiss(QStringList v)
{
    // Position 3 is SEXE_TYPE. On an empty value left(1) stays empty, so a pupil who was not read
    // needs no special case.
    v[3] = v[3].left(1);
    // Position 31 is NIVEAU, the fifth of the study columns after the 27 of the pupil. It may
    // carry blanks as text, so " 6" becomes "6"; an empty value must stay empty, since toInt would
    // turn it into "0".
    if (!v[31].isEmpty())
        v[31] = QString::number(v[31].trimmed().toInt());
    // Positions 14 and 32 are RESPONSABLE1_CIVILITE and TYPE_ENSEIGNEMENT, numbers in the found
    // pupil, so their text is brought to the same form.
    for (int i : {14, 32})
        if (!v[i].isEmpty())
            v[i] = QString::number(v[i].toInt());
    return v;
}

// The civility is filled because a NULL would stay empty in the plain read, while ValeursTrouve
// gives a number for any pupil that was read. The text enters the statement as it is, so the
// locality must hold no apostrophe.
void AjouteAdresseNiss(int eleveId, const QString &localite)
{
    DataModule1->DBItm->Execute(
        QStringLiteral(
            "INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, LOCALITE, NOM_RESP, RESPONSABLE1_CIVILITE, "
            "RESPONSABLE2_NOM, RESPONSABLE2_LOCALITE) VALUES (%1, 'Rue Haute', '12', '%2', 'Parent', 1, "
            "'Second', 'Namur')")
            .arg(eleveId)
            .arg(localite));
}

// Each database is asked through its own catalogue. The name is compared in upper case because
// PostgreSQL folds unquoted names to lower case, while SQLite keeps them as they were written.
bool IndexNissPresent()
{
    TDatabase &db = *DataModule1->DBItm;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(db.Dialect().DialectKind() == SqlDialect::Kind::SQLite
                    ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND UPPER(name) = 'IX_ELEVES_NISS'")
                    : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                     "AND UPPER(indexname) = 'IX_ELEVES_NISS'"));
    q.Open();
    return q.Fields(0).AsInteger() == 1;
}

} // namespace

// Stores pupils whose rows differ in one respect each, loads the number lists once, then checks
// every typed number twice: against the rows read apart, and against the direct load by id.
TEST_F(YearDb, NissSearchReadsTheFoundPupilAsHisRowsReadApart)
{
    // The three classes differ in their numbers as well as in their codes, so a study row joined
    // to the wrong class shows up in the level too.
    AddClassCode(QStringLiteral("9Z"), QStringLiteral("9Z"), 3, 6);
    AddClassCode(QStringLiteral("9Y"), QStringLiteral("9Y"), 4, 5);
    AddClassCode(QStringLiteral("9X"), QStringLiteral("9X"), 2, 4);
    // The grid takes the class's code unless another is given, which is how a study gets a grid
    // its class does not have.
    auto etude = [](int eleve, int annee, const char *classe, TDateTime sortie = TDateTime(),
                    const char *grille = nullptr) {
        Etude e;
        e.year = annee;
        e.classe = QLatin1String(classe);
        e.grille = QLatin1String(grille ? grille : classe);
        e.sortie = sortie;
        return AddStudy(eleve, e);
    };
    const TDateTime juin = Day(kYear + 1, 6, 30);

    // One study row this year.
    const int simple = AddPupil(QStringLiteral("Simple"), QStringLiteral("Anne"), QString(),
                                QStringLiteral("F"), QStringLiteral("10.02.03-123.45"));
    AjouteAdresseNiss(simple, QStringLiteral("Huy"));
    etude(simple, kYear, "9Z");
    // Three numbers, one the start of the two others.
    const int court = AddPupil(QStringLiteral("Court"), QStringLiteral("Bob"), QString(), QStringLiteral("M"),
                               QStringLiteral("2002030112"));
    const int long1 = AddPupil(QStringLiteral("Long"), QStringLiteral("Carl"), QString(), QStringLiteral("M"),
                               QStringLiteral("20020301121"));
    const int long2 = AddPupil(QStringLiteral("Long"), QStringLiteral("Dora"), QString(), QStringLiteral("F"),
                               QStringLiteral("20020301122"));
    for (int id : {court, long1, long2}) {
        AjouteAdresseNiss(id, QStringLiteral("Liège"));
        etude(id, kYear, "9Y");
    }
    // Four years: two rows in the latest, the closed one newer than the open one.
    const int historique = AddPupil(QStringLiteral("Ancien"), QStringLiteral("Eric"), QString(),
                                    QStringLiteral("M"), QStringLiteral("30.01.01-001.01"));
    AjouteAdresseNiss(historique, QStringLiteral("Dinant"));
    etude(historique, kYear - 3, "9X");
    etude(historique, kYear - 2, "9X");
    etude(historique, kYear - 1, "9Y");
    // The order of these two calls matters: the closed row is written last and gets the higher
    // ETUDE_ID, so choosing by id alone would wrongly show 9Z.
    etude(historique, kYear, "9Y");
    etude(historique, kYear, "9Z", juin);
    // Two closed rows in the latest year, an open one the year before.
    const int sorti = AddPupil(QStringLiteral("Sorti"), QStringLiteral("Fanny"), QString(),
                               QStringLiteral("F"), QStringLiteral("40.01.01-001.01"));
    AjouteAdresseNiss(sorti, QStringLiteral("Spa"));
    etude(sorti, kYear - 1, "9X");
    etude(sorti, kYear, "9Y", Day(kYear, 10, 1));
    etude(sorti, kYear, "9Z", Day(kYear, 12, 1));
    // The latest year's only row names a grid the class does not have.
    const int sansGrille = AddPupil(QStringLiteral("Grille"), QStringLiteral("Gus"), QString(),
                                    QStringLiteral("M"), QStringLiteral("50.01.01-001.01"));
    AjouteAdresseNiss(sansGrille, QStringLiteral("Ath"));
    etude(sansGrille, kYear - 1, "9X");
    etude(sansGrille, kYear, "9X", TDateTime(), "ZZ");
    // No address row: his identity is not shown, his study is.
    const int sansAdresse = AddPupil(QStringLiteral("Nomade"), QStringLiteral("Hugo"), QString(),
                                     QStringLiteral("M"), QStringLiteral("60.01.01-001.01"));
    etude(sansAdresse, kYear, "9Z");

    // Loaded after all the pupils are stored, as the cases share the two lists filled here.
    const auto ecole = Load();
    QStringList niss, ids;
    ecole->ChargeListeNiss(niss, ids);

    struct Case
    {
        const char *typed;
        int eleve;          // the pupil the number names, 0 for none
        int expectedId;     // the found pupil's ELEVE_ID
        const char *classe; // the study row shown
    };
    // The separators typed need not be those stored: "20.02.03-011.22" finds 20020301122. A number
    // must match whole: "200203011" begins three stored numbers and finds none, and the ten digits
    // of "2002030112" find their own pupil, not the two longer ones. The last case finds a study
    // although the expected id is 0.
    const Case cases[] = {
        {"10.02.03-123.45", simple, simple, "9Z"},
        {"10.02.03-123.46", 0, 0, ""},
        {"2002030112", court, court, "9Y"},
        {"20020301121", long1, long1, "9Y"},
        {"20.02.03-011.22", long2, long2, "9Y"},
        {"200203011", 0, 0, ""},
        {"30.01.01-001.01", historique, historique, "9Y"},
        {"40 01 01 001 01", sorti, sorti, "9Z"},
        {"50.01.01-001.01", sansGrille, sansGrille, ""},
        {"60.01.01-001.01", sansAdresse, 0, "9Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        TEleveTrouve trouve;
        ecole->ChercheEleveParNiss(QLatin1String(c.typed), niss, ids, trouve);
        EXPECT_EQ(trouve.ELEVE_ID, c.expectedId);
        EXPECT_EQ(trouve.CLASSE_CODE, QLatin1String(c.classe));
        // Without a pupil there is no id to read the rows by, so the case ends once the study is
        // seen to be empty too.
        if (c.eleve == 0) {
            EXPECT_EQ(trouve.ANNEE_SCOLAIRE, 0);
            continue;
        }
        EXPECT_EQ(ValeursTrouve(trouve), NormaliseLectureNiss(LectureSepareeNiss(c.eleve)));
        // Loading by id must give the same values as the search by number, including the blanks of
        // a pupil without address or grid.
        TEleveTrouve direct;
        ecole->ChargeEleveTrouve(c.eleve, direct);
        EXPECT_EQ(ValeursTrouve(direct), ValeursTrouve(trouve));
    }
    // An id without rows leaves both keys at 0, the value ValeursTrouve takes as "not read".
    TEleveTrouve personne;
    ecole->ChargeEleveTrouve(999999, personne);
    EXPECT_EQ(personne.ELEVE_ID, 0);
    EXPECT_EQ(personne.ANNEE_SCOLAIRE, 0);
}

TEST_F(YearDb, AnOlderDatabaseGetsTheNationalNumberIndex)
{
    // The index must be there to begin with, or the DROP below would fail for another reason than
    // the one tested.
    ASSERT_TRUE(IndexNissPresent());
    TDatabase &db = *DataModule1->DBItm;
    db.Execute(QStringLiteral("DROP INDEX IX_ELEVES_NISS"));
    // The recorded version goes back together with the index, so that the database looks to
    // Schema::Ensure like one made before version 5.
    db.Execute(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 4 WHERE MODULE = 'student'"));
    // Shows that the drop took effect; otherwise the check after Ensure would pass even if it had
    // done nothing.
    ASSERT_FALSE(IndexNissPresent());
    Schema::Ensure(db);
    EXPECT_TRUE(IndexNissPresent());
    TQueryInternal version;
    version.SetRequestLive(false);
    version.SQL().Add(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'student'"));
    version.Open();
    EXPECT_EQ(version.Fields(0).AsInteger(), 5);
}
