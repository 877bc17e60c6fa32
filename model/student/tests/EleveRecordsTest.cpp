/*
 * Writes rows straight into the test database with SQL, then reads them back through TEleve and
 * compares the result. Three ways of reading are covered: the address is read once and kept, the
 * INFO_ELEVE values are fetched at each call, and the study record is kept only once it has an
 * enrolment date. A TEleve finds its rows by ELEVE_ID, so that is set before the read. Tests built
 * on a table of cases give each case its own pupil number. The fixture restores the global
 * settings, which one test changes.
 */
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "model/student/Class_Eleve.h"
#include "model/student/tests/StudentFixture.h"

#include <QTemporaryDir>
#include <optional>

namespace {

// A text bound as a parameter, NULL for a null QString.
void BindText(TQuery &q, const char *name, const QString &value)
{
    // Null and empty are kept apart: a null QString is stored as NULL, an empty one as an empty
    // text. The street line cases use both.
    if (value.isNull())
        q.ParamByName(QLatin1String(name)).Clear();
    else
        q.ParamByName(QLatin1String(name)).SetAsString(value);
}

// No value is stored as NULL, so 0 remains a stored value of its own.
void BindInt(TQuery &q, const char *name, std::optional<int> value)
{
    if (value)
        q.ParamByName(QLatin1String(name)).SetAsInteger(*value);
    else
        q.ParamByName(QLatin1String(name)).Clear();
}

// Copies the global settings before the test body and puts them back afterwards, so a SIEL_MAIL
// set by one test doesn't reach the next.
class RecordsDb : public StudentDb
{
protected:
    RecordsDb() { savedParams = GlobalParams; }
    ~RecordsDb() override { GlobalParams = savedParams; }

    // One column of the pupil's INFO_ELEVE row, the row made when missing.
    static void SetInfoEleve(int eleveId, const char *column, const QVariant &value)
    {
        // Inserts only when the pupil has no row, so repeated calls for one pupil go on changing
        // the same row and leave its other columns alone.
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID) SELECT %1 WHERE NOT EXISTS "
                            "(SELECT 1 FROM INFO_ELEVE WHERE ELEVE_ID = %1)")
                 .arg(eleveId));
        TQueryInternal q;
        // A column name can't be bound as a parameter, so it goes into the text; callers pass
        // literals. The value itself is bound.
        q.SQL().Add(
            QStringLiteral("UPDATE INFO_ELEVE SET %1 = :v WHERE ELEVE_ID = :nId").arg(QLatin1String(column)));
        // An invalid QVariant stands for NULL. An int is bound as an integer, and any other type
        // goes in as text.
        if (!value.isValid())
            q.ParamByName(QStringLiteral("v")).Clear();
        else if (value.typeId() == QMetaType::Int)
            q.ParamByName(QStringLiteral("v")).SetAsInteger(value.toInt());
        else
            q.ParamByName(QStringLiteral("v")).SetAsString(value.toString());
        q.ParamByName(QStringLiteral("nId")).SetAsInteger(eleveId);
        q.ExecSQL();
    }

    TQuioGlobalParams savedParams;
};

TEST_F(RecordsDb, StreetLines)
{
    struct Case
    {
        const char *rue, *numero, *boite, *ligne;
    };
    // The number always follows the street after one space, and the box is added as " bte 3" only
    // when it isn't blank. So a street without number ends in a space, and three missing parts
    // still give a single space.
    const Case cases[] = {
        {"Rue Haute", "12", "3", "Rue Haute 12 bte 3"},
        {"Rue Haute", "12", "  ", "Rue Haute 12"},
        {"Rue Haute", "12", nullptr, "Rue Haute 12"},
        {"Place du Marché", "", "", "Place du Marché "},
        {nullptr, nullptr, nullptr, " "},
    };
    // Turns nullptr into a null QString, stored as NULL, while "" stays an empty text. UTF-8 is
    // needed for the accent in "Marché".
    auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        TQueryInternal q;
        // Each placeholder appears twice, so both responsables get the same address and the four
        // readers below must give the same line.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE, RESPONSABLE2_ADRESSE, "
            "RESPONSABLE2_NUMERO, "
            "RESPONSABLE2_NUM_BOITE) VALUES (:nId, :sRue, :sNum, :sBte, :sRue, :sNum, :sBte)"));
        q.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
        BindText(q, "sRue", text(c.rue));
        BindText(q, "sNum", text(c.numero));
        BindText(q, "sBte", text(c.boite));
        q.ExecSQL();
        TEleve e(2024);
        e.ELEVE_ID = id;
        SCOPED_TRACE(c.ligne);
        // The free function gets the same three parts as the row, so the line built directly and
        // those read back from the table are held to one expected text.
        EXPECT_EQ(LigneAdresse(text(c.rue), text(c.numero), text(c.boite)), QString::fromUtf8(c.ligne));
        EXPECT_EQ(e.GetAdresseComplete(), QString::fromUtf8(c.ligne));
        EXPECT_EQ(e.GetAdresseResponsable1(), QString::fromUtf8(c.ligne));
        EXPECT_EQ(e.GetAdresseResponsable2(), QString::fromUtf8(c.ligne));
        EXPECT_EQ(e.GetAdresseCompleteResponsable2(), QString::fromUtf8(c.ligne));
    }
}

// The addressee of the first responsable and the two courtesy titles.
TEST_F(RecordsDb, AddresseeAndCivilities)
{
    // The ages below depend on this day: born on 15 March 2007 the pupil is 18, born on 16 March
    // 2007 still 17.
    Clock::SetFixed(Day(2025, 3, 15));
    // The first fields are what is stored or set on the pupil; from destinatairePupil on they are
    // what GetAdresse must give back.
    struct Case
    {
        const char *label;
        TDateTime naissance;
        const char *sexe;
        const char *qualite1;
        std::optional<int> civilite1;
        const char *qualite2;
        std::optional<int> civilite2;
        bool destinatairePupil;
        const char *qualiteLue;
        int civiliteLue1, civiliteLue2;
    };
    // "Mère" reads as title 2 and "Père" as 1, whatever is stored: the first case stores 1 and 2
    // and reads 2 and 1. Another quality keeps the stored title, and NULL reads as 0. Once the
    // pupil is an adult he is the addressee, the first quality is empty and the first title
    // follows his sex: M gives 1, F gives 2, X gives 0. The second responsable's title still
    // follows that person's own quality.
    const Case cases[] = {
        {"mother of a minor", Day(2010, 5, 1), "M", "Mère", 1, "Père", 2, false, "Mère", 2, 1},
        {"qualities read trimmed, any case", Day(2010, 5, 1), "F", " mère ", 0, "PÈRE", 0, false, " mère ", 2,
         1},
        {"other quality keeps the stored title", Day(2010, 5, 1), "F", "Tuteur", 3, "Grand-mère", 2, false,
         "Tuteur", 3, 2},
        {"nothing stored", Day(2010, 5, 1), "F", nullptr, std::nullopt, nullptr, std::nullopt, false, "", 0,
         0},
        {"turns 18 today", Day(2007, 3, 15), "M", "Mère", 2, "Père", 1, true, "", 1, 1},
        {"adult daughter", Day(2005, 1, 1), "F", "Père", 1, nullptr, 3, true, "", 2, 3},
        {"adult of unknown sex", Day(2005, 1, 1), "X", "Mère", 2, nullptr, std::nullopt, true, "", 0, 0},
        {"17 until tomorrow", Day(2007, 3, 16), "M", "Père", 0, nullptr, std::nullopt, false, "Père", 1, 0},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ADRESSE (ELEVE_ID, NOM_RESP, PRENOM_RESP, QUALITE_RESP, RESPONSABLE1_CIVILITE, "
            "RESPONSABLE2_NOM, RESPONSABLE2_QUALITE, RESPONSABLE2_CIVILITE) "
            "VALUES (:nId, 'Dubois', 'Anne', :sQ1, :iC1, 'Martin', :sQ2, :iC2)"));
        q.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
        BindText(q, "sQ1", c.qualite1 ? QString::fromUtf8(c.qualite1) : QString());
        BindInt(q, "iC1", c.civilite1);
        BindText(q, "sQ2", c.qualite2 ? QString::fromUtf8(c.qualite2) : QString());
        BindInt(q, "iC2", c.civilite2);
        q.ExecSQL();

        TEleve e(2024);
        e.ELEVE_ID = id;
        e.NOM = QStringLiteral("Lambert");
        e.PRENOM = QStringLiteral("Noé");
        // Birth date and sex come from the object, not from the ADRESSE row, so both must be set
        // before GetAdresse works out the addressee and the first title.
        e.NAISSANCE_DATE = c.naissance;
        tInfoEleve info;
        info.SetSexeType(QLatin1String(c.sexe));
        e.SetInfo(info);
        const tAdresseEleve a = e.GetAdresse();
        // The addressee has fields of its own. For an adult it becomes Lambert while NOM_RESP
        // below still holds Dubois.
        EXPECT_EQ(a.NomDestinataire,
                  c.destinatairePupil ? QStringLiteral("Lambert") : QStringLiteral("Dubois"));
        EXPECT_EQ(a.PrenomDestinataire, c.destinatairePupil ? QStringLiteral("Noé") : QStringLiteral("Anne"));
        EXPECT_EQ(a.NOM_RESP, QStringLiteral("Dubois")); // the stored names stay
        EXPECT_EQ(a.PRENOM_RESP, QStringLiteral("Anne"));
        // Trimming and case folding serve the comparison only: " mère " comes back with its
        // blanks.
        EXPECT_EQ(a.QUALITE_RESP, QString::fromUtf8(c.qualiteLue));
        EXPECT_EQ(a.RESPONSABLE1_CIVILITE, c.civiliteLue1);
        EXPECT_EQ(a.RESPONSABLE2_CIVILITE, c.civiliteLue2);
        EXPECT_EQ(a.RESPONSABLE2_NOM, QStringLiteral("Martin"));
    }
}

TEST_F(RecordsDb, AddressFieldsNissAndCountries)
{
    // Pupil 1 uses 'be' in lower case and 'FR'; the 'XX' of pupil 2 is left out of this list on
    // purpose.
    Exec(QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS) VALUES ('BE', 'Belgique'), "
                        "('FR', 'France'), ('NL', 'Pays-Bas')"));
    // The first row fills the fields with values that differ from one another, so a swapped column
    // shows up. The second is mostly NULL, with an unknown country and a blank one for the second
    // responsable.
    Exec(QStringLiteral(
        "INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE, CODE_POSTAL2, LOCALITE, CODE_PAYS, "
        "TEL_DOMICILE, TEL_BUREAU, TEL_SMS, TEL_GSM, TELEPHONE3, MAIL, FLG_RESPONSABLE1_MAIL, "
        "RESPONSABLE1_NISS, "
        "RESPONSABLE2_ADRESSE, RESPONSABLE2_NUMERO, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, "
        "RESPONSABLE2_CODE_PAYS, RESPONSABLE2_PRENOM, RESPONSABLE2_TELEPHONE2, RESPONSABLE2_MAIL, "
        "FLG_RESPONSABLE2_MAIL, FLG_RESPONSABLE2_COURRIER, RESPONSABLE2_NISS) VALUES "
        "(1, 'Rue Neuve', '4', 'A', '4000', 'Liège', 'be', '041234567', '042345678', '0470111111', "
        "'0470222222', '0470333333', 'fam@x.example', 1, ' 85 07 30 033 61 ', 'Rue Longue', '9', '59000', "
        "'Lille', 'FR', 'Paul', '0033612345678', 'paul@x.example', 0, 1, '85.07.30-033.61'), "
        "(2, 'Dorpstraat', '1', NULL, '9000', 'Gent', 'XX', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, '  ', NULL, NULL, NULL, NULL, NULL, NULL)"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    const tAdresseEleve a = e.GetAdresse();
    // The postcode comes from the column CODE_POSTAL2, though the field is called CODE_POSTAL.
    EXPECT_EQ(a.ADRESSE + QLatin1Char('|') + a.NUMERO + QLatin1Char('|') + a.NUM_BOITE + QLatin1Char('|') +
                  a.CODE_POSTAL + QLatin1Char('|') + a.LOCALITE,
              QStringLiteral("Rue Neuve|4|A|4000|Liège"));
    // Only the lookup of the country's name ignores case; the code itself stays as stored.
    EXPECT_EQ(a.CODE_PAYS, QStringLiteral("be"));
    EXPECT_EQ(a.LIBELLE_PAYS, QStringLiteral("Belgique")); // the code in any case
    EXPECT_EQ(a.TEL_DOMICILE + QLatin1Char('|') + a.TEL_BUREAU + QLatin1Char('|') + a.TEL_SMS +
                  QLatin1Char('|') + a.TEL_GSM + QLatin1Char('|') + a.TELEPHONE3,
              QStringLiteral("041234567|042345678|0470111111|0470222222|0470333333"));
    EXPECT_EQ(a.MAIL, QStringLiteral("fam@x.example"));
    EXPECT_EQ(a.FLG_RESPONSABLE1_MAIL, 1);
    // Inner blanks go as well as outer ones: ' 85 07 30 033 61 ' becomes 85073003361.
    EXPECT_EQ(a.RESPONSABLE1_NISS, QStringLiteral("85073003361"));
    EXPECT_EQ(a.RESPONSABLE2_NISS, QStringLiteral("85.07.30-033.61")); // only blanks go
    EXPECT_EQ(a.RESPONSABLE2_ADRESSE + QLatin1Char('|') + a.RESPONSABLE2_NUMERO + QLatin1Char('|') +
                  a.RESPONSABLE2_CODE_POSTAL + QLatin1Char('|') + a.RESPONSABLE2_LOCALITE + QLatin1Char('|') +
                  a.RESPONSABLE2_CODE_PAYS + QLatin1Char('|') + a.RESPONSABLE2_LIBELLE_PAYS,
              QStringLiteral("Rue Longue|9|59000|Lille|FR|France"));
    EXPECT_EQ(a.RESPONSABLE2_PRENOM, QStringLiteral("Paul"));
    EXPECT_EQ(a.RESPONSABLE2_TELEPHONE2, QStringLiteral("0033612345678"));
    EXPECT_EQ(a.RESPONSABLE2_MAIL, QStringLiteral("paul@x.example"));
    EXPECT_EQ(a.FLG_RESPONSABLE2_MAIL, 0);
    EXPECT_EQ(a.FLG_RESPONSABLE2_COURRIER, 1);

    TEleve inconnu(2024);
    inconnu.ELEVE_ID = 2;
    const tAdresseEleve b = inconnu.GetAdresse();
    // An unknown code is kept and only its name stays empty, so the stored value isn't lost to the
    // caller.
    EXPECT_EQ(b.CODE_PAYS, QStringLiteral("XX"));
    EXPECT_TRUE(b.LIBELLE_PAYS.isEmpty());
    EXPECT_TRUE(b.RESPONSABLE2_LIBELLE_PAYS.isEmpty());
    EXPECT_TRUE(b.RESPONSABLE1_NISS.isEmpty());
    // The column is NULL here and reads as 0.
    EXPECT_EQ(b.FLG_RESPONSABLE2_COURRIER, 0);
}

TEST_F(RecordsDb, TheAddressIsReadOnce)
{
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, LOCALITE) VALUES (1, 'Namur')"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    EXPECT_EQ(e.GetAdresse().LOCALITE, QStringLiteral("Namur"));
    // Changed behind the object's back: the answer below must still be Namur, from the record kept
    // at the first call.
    Exec(QStringLiteral("UPDATE ADRESSE SET LOCALITE = 'Dinant' WHERE ELEVE_ID = 1"));
    EXPECT_EQ(e.GetAdresse().LOCALITE, QStringLiteral("Namur"));

    // Without a row the empty record is kept as well.
    TEleve sansLigne(2024);
    sansLigne.ELEVE_ID = 5;
    EXPECT_TRUE(sansLigne.GetAdresse().LOCALITE.isEmpty());
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, LOCALITE) VALUES (5, 'Arlon')"));
    EXPECT_TRUE(sansLigne.GetAdresse().LOCALITE.isEmpty());

    // A pupil not yet saved finds nothing, and reads once he has his identifier.
    TEleve nouveau(2024);
    // This empty answer must not be kept, unlike the one of sansLigne. The row of pupil 5 exists
    // by now, so the same object finds Arlon as soon as it has the identifier.
    EXPECT_TRUE(nouveau.GetAdresse().LOCALITE.isEmpty());
    nouveau.ELEVE_ID = 5;
    EXPECT_EQ(nouveau.GetAdresse().LOCALITE, QStringLiteral("Arlon"));

    tAdresseEleve remplace;
    remplace.LOCALITE = QStringLiteral("Mons");
    // Replaces the kept record. The row holds Dinant and the old copy Namur, so Mons can only come
    // from this call.
    e.SetAdresse(remplace);
    EXPECT_EQ(e.GetAdresse().LOCALITE, QStringLiteral("Mons"));
}

TEST_F(RecordsDb, SmsPhoneOfTheSecondResponsableIsTheLastFlagged)
{
    // The flags of the three phones, where nullopt is NULL. Only the third number varies; the
    // other two are fixed in the INSERT.
    struct Case
    {
        std::optional<int> f1, f2, f3;
        const char *t3;
        const char *attendu;
    };
    // The phones are taken in order and the last usable one wins. With flags 1, 0, 1 and a blank
    // third number, the third is passed over and the answer falls back to the first, 0470000001.
    // NULL counts as not flagged, and no usable phone gives an empty text.
    const Case cases[] = {
        {1, 0, 0, "0470000003", "0470000001"},
        {1, 1, std::nullopt, "0470000003", "0470000002"},
        {1, 1, 1, "0470000003", "0470000003"},
        {0, 0, 0, "0470000003", ""},
        {std::nullopt, std::nullopt, std::nullopt, "0470000003", ""},
        {1, 0, 1, "   ", "0470000001"}, // a flagged phone without number is passed over
        {0, 0, 1, nullptr, ""},
        {2, 0, 0, "0470000003", ""}, // only 1 flags a phone
        {0, 1, 0, " 0470000003 ", "0470000002"},
        {0, 0, 1, " 0470000003 ", "0470000003"},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        TQueryInternal q;
        // The numbers differ in their last digit, so the answer tells which of the three phones
        // was chosen.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ADRESSE (ELEVE_ID, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
            "RESPONSABLE2_TELEPHONE3, FLG_RESPONSABLE2_SMS_TEL1, FLG_RESPONSABLE2_SMS_TEL2, "
            "FLG_RESPONSABLE2_SMS_TEL3) VALUES (:nId, '0470000001', '0470000002', :sT3, :i1, :i2, :i3)"));
        q.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
        BindText(q, "sT3", c.t3 ? QString::fromLatin1(c.t3) : QString());
        BindInt(q, "i1", c.f1);
        BindInt(q, "i2", c.f2);
        BindInt(q, "i3", c.f3);
        q.ExecSQL();
        TEleve e(2024);
        e.ELEVE_ID = id;
        // The pupil number is also the rank of the case, counted from 1.
        EXPECT_EQ(e.GetTelSmsResponsable2(), QLatin1String(c.attendu)) << "case " << id;
    }
}

TEST_F(RecordsDb, InfoEleveReaders)
{
    // The texts are stored with blanks around them to show that the readers trim. Blanks inside
    // stay, as in the bank account. Two of the yes/no columns hold the text '1' and FLG_STATUT_LMV
    // a number.
    Exec(QStringLiteral(
        "INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL_ELEVE, CODE_LOGIN, TYPE_SORTIE_AUTO, PERSONNE_AUTORISEE, "
        "COURRIER_RESPONSABLE, BIBLIO_PAYE, COMPTE_BANCAIRE, REMARQUE_PAIEMENT, LEVEL_COMPETENCE, "
        "TARIF_GARDERIE, "
        "FLG_STATUT_LMV, MAIL) VALUES (1, ' zoe@eleves.example ', ' ZLEFEVRE ', 2, ' Mamie Jeanne ', '1', "
        "'1', "
        "' BE71 0961 2345 6769 ', ' payé en deux fois ', ' B2 ', 2, 1, ' famille@x.example ')"));
    // Three ways of saying no: the text '0', NULL and the number 0.
    Exec(
        QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, COURRIER_RESPONSABLE, BIBLIO_PAYE, FLG_STATUT_LMV) "
                       "VALUES (2, '0', NULL, 0)"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    EXPECT_EQ(e.GetMailEleve(), QStringLiteral("zoe@eleves.example"));
    EXPECT_EQ(e.GetCodeLogin(), QStringLiteral("ZLEFEVRE"));
    EXPECT_EQ(e.GetTypeSortieAuto(), 2);
    EXPECT_EQ(e.GetPersonneAutorisee(), QStringLiteral("Mamie Jeanne"));
    EXPECT_TRUE(e.IsCourrierResponsable());
    EXPECT_TRUE(e.IsBiblioPaye());
    EXPECT_EQ(e.LoadCompteBancaire(), QStringLiteral("BE71 0961 2345 6769"));
    EXPECT_EQ(e.LoadRemarquePaiement(), QStringLiteral("payé en deux fois"));
    EXPECT_EQ(e.LoadLevelCompetence(), QStringLiteral("B2"));
    EXPECT_EQ(e.GetTarifGarderie(), 2);
    // Both spellings of the method exist and must give the same answer.
    EXPECT_TRUE(e.GetStatutLmv());
    EXPECT_TRUE(e.GetStatutLMV());
    // Comes from the column MAIL, while GetMailEleve above reads MAIL_ELEVE; the two addresses
    // differ so that a mix-up would show.
    EXPECT_EQ(e.LoadMailInfoEleve(), QStringLiteral("famille@x.example"));

    TEleve autre(2024);
    autre.ELEVE_ID = 2;
    EXPECT_FALSE(autre.IsCourrierResponsable());
    EXPECT_FALSE(autre.IsBiblioPaye());
    EXPECT_FALSE(autre.GetStatutLmv());
    EXPECT_EQ(autre.GetTypeSortieAuto(), 0); // NULL
    EXPECT_EQ(autre.GetTarifGarderie(), 0);
    EXPECT_TRUE(autre.GetMailEleve().isEmpty());

    // Values the readers do not know read as none.
    SetInfoEleve(2, "TYPE_SORTIE_AUTO", 3);
    SetInfoEleve(2, "TARIF_GARDERIE", -1);
    EXPECT_EQ(autre.GetTypeSortieAuto(), 0);
    EXPECT_EQ(autre.GetTarifGarderie(), 0);
    // Read afresh at each call.
    SetInfoEleve(2, "TYPE_SORTIE_AUTO", 1);
    // The same object answered 0 just before, so this 1 can't come from a kept value.
    EXPECT_EQ(autre.GetTypeSortieAuto(), 1);
}

// Three causes, one expected answer: no row for the pupil, no identifier yet, and a query that
// fails. In each the readers give an empty text, 0 or false and raise nothing.
TEST_F(RecordsDb, InfoEleveReadersWithoutRowOrTableAnswerNothing)
{
    TEleve sansLigne(2024);
    sansLigne.ELEVE_ID = 9;
    TEleve nouveau(2024); // not yet saved
    // A read that fails: the table is gone.
    TEleve erreur(2024);
    erreur.ELEVE_ID = 1;
    // Takes the pupil by const reference, so the readers called here must remain const.
    auto check = [](const TEleve &e) {
        EXPECT_TRUE(e.GetMailEleve().isEmpty());
        EXPECT_TRUE(e.GetMailPassword().isEmpty());
        EXPECT_TRUE(e.GetCodeLogin().isEmpty());
        EXPECT_EQ(e.GetTypeSortieAuto(), 0);
        EXPECT_TRUE(e.GetPersonneAutorisee().isEmpty());
        EXPECT_FALSE(e.IsCourrierResponsable());
        EXPECT_FALSE(e.IsBiblioPaye());
        EXPECT_TRUE(e.LoadCompteBancaire().isEmpty());
        EXPECT_TRUE(e.LoadRemarquePaiement().isEmpty());
        EXPECT_TRUE(e.LoadLevelCompetence().isEmpty());
        EXPECT_EQ(e.GetTarifGarderie(), 0);
        EXPECT_FALSE(e.GetStatutLmv());
        EXPECT_TRUE(e.LoadMailInfoEleve().isEmpty());
        EXPECT_EQ(e.GetOrganismeId(), 0);
    };
    // Pupil 1 gets values that aren't empty, so the empty answers after the drop can come only
    // from the failed read.
    Exec(QStringLiteral(
        "INSERT INTO INFO_ELEVE (ELEVE_ID, TYPE_SORTIE_AUTO, COURRIER_RESPONSABLE, "
        "TARIF_GARDERIE, FLG_STATUT_LMV, ORGANISME_ID, MAIL) VALUES (1, 1, '1', 1, 1, 4, 'a@b')"));
    // Proves that this object could read its row while the table was there; without that, the last
    // check would show nothing.
    ASSERT_EQ(erreur.GetTypeSortieAuto(), 1);
    // This check and the next must run before the drop, or they would meet the failing query
    // instead of a missing row.
    check(sansLigne);
    check(nouveau);
    Exec(QStringLiteral("DROP TABLE INFO_ELEVE"));
    check(erreur);
}

TEST_F(RecordsDb, FamilyMailFollowsTheSielSetting)
{
    struct Case
    {
        bool siel;
        const char *mailAdresse, *mailInfo, *attendu;
    };
    // With the setting on, the mail comes from ADRESSE, otherwise from INFO_ELEVE, trimmed either
    // way. Neither falls back on the other: a NULL in the chosen table gives an empty text even
    // when the other holds an address.
    const Case cases[] = {
        {true, " resp@x.example ", "info@x.example", "resp@x.example"},
        {true, nullptr, "info@x.example", ""},
        {false, "resp@x.example", " info@x.example ", "info@x.example"},
        {false, "resp@x.example", nullptr, ""},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, MAIL) VALUES (:nId, :sMail)"));
        q.ParamByName(QStringLiteral("nId")).SetAsInteger(id);
        BindText(q, "sMail", c.mailAdresse ? QString::fromLatin1(c.mailAdresse) : QString());
        q.ExecSQL();
        // Both tables get a row for each case, so the setting alone decides which mail is read.
        SetInfoEleve(id, "MAIL", c.mailInfo ? QVariant(QString::fromLatin1(c.mailInfo)) : QVariant());
        // Set before GetMail, which depends on it; the fixture's destructor puts the old value
        // back.
        GlobalParams.SIEL_MAIL = c.siel;
        TEleve e(2024);
        e.ELEVE_ID = id;
        EXPECT_EQ(e.GetMail(), QLatin1String(c.attendu)) << "case " << id;
    }
}

TEST_F(RecordsDb, PlatformPasswordIsDecipheredOnRead)
{
    // The key files live in this folder, which is deleted with the object at the end of the test.
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
    // Must come before Encrypt: reading back needs the same school key as enciphering.
    Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("a/quio-ecole.key")));
    const QString chiffre = Secrets::Encrypt(QStringLiteral("kx7rpa2m"));
    // If Encrypt gave its text back unchanged, the first case would pass as a clear value and
    // prove nothing about deciphering.
    ASSERT_NE(chiffre, QStringLiteral("kx7rpa2m"));
    // A null attendu means the read must raise an error, an empty one that it must give an empty
    // password.
    struct Case
    {
        const char *label;
        QVariant stored;
        const char *attendu;
    };
    // A stored text that isn't enciphered is given back trimmed. "enc:AAAA" is taken for a cipher,
    // so failing to decipher it raises an error and the raw text isn't returned.
    const Case cases[] = {
        {"enciphered", chiffre, "kx7rpa2m"},
        {"older clear value", QStringLiteral(" motpasse "), "motpasse"},
        {"none", QVariant(), ""},
        {"not a valid cipher", QStringLiteral("enc:AAAA"), nullptr},
    };
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        SetInfoEleve(id, "MAIL_PASSWORD", c.stored);
        TEleve e(2024);
        e.ELEVE_ID = id;
        if (c.attendu)
            EXPECT_EQ(e.GetMailPassword(), QLatin1String(c.attendu)) << c.label;
        else
            EXPECT_THROW(e.GetMailPassword(), Secrets::ESecretError) << c.label;
    }
    // Without the school's key the stored secret is an error, not an empty password.
    Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("b/quio-ecole.key")));
    // Pupil 1 still holds the enciphered value of the first case, which could be read a moment
    // ago; only the key file has changed.
    TEleve e(2024);
    e.ELEVE_ID = 1;
    EXPECT_THROW(e.GetMailPassword(), Secrets::ESecretError);
    // The key path outlives this test, so it mustn't go on pointing into the temporary folder.
    Secrets::SetSchoolKeyFile(QString());
}

TEST_F(RecordsDb, StudyRecordFields)
{
    // The second class has 'x' as its level, which isn't a number, and "P 45" in its code; both
    // matter for pupil 2 below.
    Exec(QStringLiteral(
        "INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) VALUES "
        "('5 TQ', '3e degré', '5e année', '5', 3), ('4 P 45', '2e degré', '4e année', 'x', 5)"));
    // The first grid has the phase 'P2' and the article 45 flag set, while the study of pupil 1
    // leaves both NULL: one must be taken over from the grid and the other not.
    Exec(QStringLiteral(
        "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF, PHASE, SECTEUR_PROFESS, GROUPE_PROFESS, "
        "METIER, CODE_DOMINANTE, CODE_OPTION_GRP, HEURE_OPTION_GRP, CODE_ETNIC, TYPE_OPTION_SPECIFIQUE, "
        "FLG_ARTICLE45) VALUES ('5 TQ', 'INFO', 'Informatique', 'P2', 'Industrie', 'Informatique', "
        "'Technicien', 7, '0123', 16, 'ETN(5)', 2, 1), ('4 P 45', 'ALT', 'Alternance', NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // Study 1 fills nearly every column with a value of its own. Study 2 is NULL almost
    // throughout, to show what each field reads as when nothing is stored.
    Exec(QStringLiteral(
        "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, INSCRIPTION_DATE, "
        "SOUS_CLASSE, CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, CODE_IMPLANTATION, "
        "CODE_INTEXT, "
        "ANCIENNE_ECOLE, DISPENSE_CG, TYPE_RESULTAT, RESULTAT, RESTRICTIONS, CONSEIL, RESTRICTION2, "
        "RESTRICTION2_FORMESECTION, CONSEIL5, CONSEIL5_FORMESECTION, ATTESTATION_ID, FORME_SECTION_AUTORISE, "
        "TITULAIRE_ID, IGNORE_AN_PHASE, FLG_SOUS_RESERVE, MOTIVATION, STAGE_EFFECTUE, DATE_CERTIFICAT, "
        "FLG_HISTORIQUE, LIBELLE_OPTION, ECOLE_ID, DATE_INTEGRATION, CEFA_ANNEE_DEGRE, TYPE, FORME, "
        "MATURITE, "
        "FLG_FONDAMENTAL, DATE_MAJ, FLG_ARTICLE45, PHASE_SP) VALUES "
        "(1, 1, 2024, '5 TQ', 'INFO', '2024-08-26 00:00:00', 'B', 'C', 'A', 'N', 'D', 'NORD', 'E', "
        "'Athénée de Huy', '1', 2, 1, 'Restr.', 'Conseil', 'sauf TQ', 12, 'vers P', 48, 77, 9, 31, '1', 1, "
        "'Motivé', 2, '2025-06-27 00:00:00', 1, 'Option info', 5, '2024-11-04 00:00:00', 2, 'T', 'F', 'M', "
        "1, "
        "'2024-09-02 10:30:00', NULL, NULL), "
        "(2, 2, 2024, '4 P 45', 'ALT', '2024-09-01 00:00:00', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, ' OBS ')"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    // One record gathers three tables: the study itself, its class through CLASSE_CODE, and its
    // grid.
    const tEtudeEleve t = e.GetEtude();
    EXPECT_EQ(t.ANNEE + QLatin1Char('|') + t.DEGRE + QLatin1Char('|') + t.DESCRIPTIF,
              QStringLiteral("5e année|3e degré|Informatique"));
    EXPECT_EQ(t.NIVEAU, 5);
    EXPECT_EQ(t.TYPE_ENSEIGNEMENT, 3);
    // One letter for each of the four codes, so the joined word also proves that none was swapped.
    EXPECT_EQ(t.CODE_RELIGION + t.CODE_LANGUE + t.CODE_LANGUE_2 + t.CODE_LANGUE_3, QStringLiteral("CAND"));
    EXPECT_EQ(t.CODE_IMPLANTATION + QLatin1Char('|') + t.SOUS_CLASSE + QLatin1Char('|') + t.CODE_INTEXT,
              QStringLiteral("NORD|B|E"));
    EXPECT_EQ(t.ANCIENNE_ECOLE, QStringLiteral("Athénée de Huy"));
    EXPECT_EQ(t.DISPENSE_CG, QStringLiteral("1"));
    EXPECT_EQ(t.TYPE_RESULTAT, 2);
    EXPECT_EQ(t.RESULTAT, 1);
    EXPECT_EQ(t.RESTRICTIONS + QLatin1Char('|') + t.CONSEIL, QStringLiteral("Restr.|Conseil"));
    // The columns count from 1 and the arrays from 0: RESTRICTION2 is read into index 1, and
    // CONSEIL5 into index 4.
    EXPECT_EQ(t.RESTRICTION_N[1], QStringLiteral("sauf TQ"));
    EXPECT_EQ(t.RESTRICTION_N_FORMESECTION[1], 12);
    // The general RESTRICTIONS text, 'Restr.', must not end up in the first numbered place.
    EXPECT_TRUE(t.RESTRICTION_N[0].isEmpty());
    EXPECT_EQ(t.CONSEIL_N[4], QStringLiteral("vers P"));
    EXPECT_EQ(t.CONSEIL_N_FORMESECTION[4], 48);
    EXPECT_EQ(t.ATTESTATION_ID, 77);
    EXPECT_EQ(t.FORME_SECTION_AUTORISE, 9);
    EXPECT_EQ(t.TITULAIRE_ID, 31);
    EXPECT_EQ(t.IGNORE_AN_PHASE, QStringLiteral("1"));
    EXPECT_EQ(t.FLG_SOUS_RESERVE, 1);
    EXPECT_EQ(t.MOTIVATION, QStringLiteral("Motivé"));
    EXPECT_EQ(t.STAGE_EFFECTUE, 2);
    EXPECT_EQ(t.DATE_CERTIFICAT, Day(2025, 6, 27));
    EXPECT_EQ(t.FLG_HISTORIQUE, 1);
    EXPECT_EQ(t.LIBELLE_OPTION, QStringLiteral("Option info"));
    EXPECT_EQ(t.ECOLE_ID, 5);
    EXPECT_EQ(t.DATE_INTEGRATION, Day(2024, 11, 4));
    EXPECT_EQ(t.CEFA_ANNEE_DEGRE, 2);
    EXPECT_EQ(t.TYPE + t.FORME + t.MATURITE, QStringLiteral("TFM"));
    EXPECT_TRUE(t.FlgFondamental);
    // The time of day is kept along with the date.
    EXPECT_EQ(t.DATE_MAJ, TDateTime::EncodeDateTime(2024, 9, 2, 10, 30, 0));
    EXPECT_EQ(t.SECTEUR_PROFESS + QLatin1Char('|') + t.GROUPE_PROFESS + QLatin1Char('|') + t.METIER,
              QStringLiteral("Industrie|Informatique|Technicien"));
    // The numbers 7 and 16 come back as text, and the option group code keeps its leading zero.
    EXPECT_EQ(t.CODE_DOMINANTE + QLatin1Char('|') + t.CODE_OPTION_GRP + QLatin1Char('|') +
                  t.HEURE_OPTION_GRP + QLatin1Char('|') + t.CODE_ETNIC,
              QStringLiteral("7|0123|16|ETN(5)"));
    EXPECT_EQ(t.TYPE_OPTION_SPECIFIQUE, 2);
    // The letter is dropped on the way: 'P2' becomes 2.
    EXPECT_EQ(t.Phase, QStringLiteral("2")); // the grid's phase when the study has none
    // The study's own article-45 flag counts, not the grid's.
    EXPECT_FALSE(t.FlgArticle45);

    TEleve vide(2024);
    vide.ELEVE_ID = 2;
    const tEtudeEleve v = vide.GetEtude();
    EXPECT_EQ(v.NIVEAU, 0); // "x" is no number
    EXPECT_EQ(v.TYPE_ENSEIGNEMENT, 5);
    // The study holds ' OBS ' and its grid has no phase; the record then reads 1.
    EXPECT_EQ(v.Phase, QStringLiteral("1"));
    // Neither the study nor the grid sets the flag here, so the class code alone makes it true.
    EXPECT_TRUE(v.FlgArticle45); // "P 45" in the class code
    EXPECT_FALSE(v.FlgFondamental);
    EXPECT_FALSE(v.FlgDateLibre);
    EXPECT_FALSE(vide.IsDateLibre());
    // All five columns are NULL and each reads as 0.
    EXPECT_EQ(v.RESULTAT + v.TYPE_RESULTAT + v.TITULAIRE_ID + v.STAGE_EFFECTUE + v.CEFA_ANNEE_DEGRE, 0);
}

TEST_F(RecordsDb, StudyRecordIsReadAgainWhileItHasNoEnrolmentDate)
{
    // INSCRIPTION_DATE is left out, so the record is complete enough to read but not yet to keep.
    // No class or grid row is added for '3G' either, and the study is still found.
    Exec(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, DATE_LIBRE) "
                        "VALUES (1, 1, 2024, '3G', NULL)"));
    TEleve e(2024);
    e.ELEVE_ID = 1;
    EXPECT_EQ(e.GetEtude().CLASSE_CODE, QStringLiteral("3G"));
    EXPECT_FALSE(e.IsDateLibre());
    Exec(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '4G', DATE_LIBRE = '2025-02-03 00:00:00'"));
    // The same object sees the change, since its first read had found no enrolment date.
    EXPECT_EQ(e.GetEtude().CLASSE_CODE, QStringLiteral("4G"));
    EXPECT_TRUE(e.IsDateLibre());
    Exec(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = '2024-09-01 00:00:00'"));
    // The first read that finds the date, and so the one that is kept from here on.
    EXPECT_EQ(e.GetEtude().INSCRIPTION_DATE, Day(2024, 9, 1));
    Exec(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '5G', DATE_LIBRE = NULL"));
    // The table now says 5G without a free date, but both answers come from the kept record.
    // IsDateLibre therefore follows GetEtude and doesn't query the table by itself.
    EXPECT_EQ(e.GetEtude().CLASSE_CODE, QStringLiteral("4G"));
    EXPECT_TRUE(e.IsDateLibre());

    // A record the school year writes back stays as written.
    tEtudeEleve ecrit = e.GetEtude();
    ecrit.SOUS_CLASSE = QStringLiteral("C");
    e.SetEtude(ecrit);
    EXPECT_EQ(e.GetEtude().SOUS_CLASSE, QStringLiteral("C"));

    // A pupil not yet saved has no study row to find.
    TEleve nouveau(2024);
    EXPECT_TRUE(nouveau.GetEtude().CLASSE_CODE.isEmpty());
}

} // namespace
