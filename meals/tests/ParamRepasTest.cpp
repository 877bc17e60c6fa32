// The meal settings of the general page: tags to codes, the rows as shown,
// the save's checks in their order, the values written in their fixed forms,
// the first start of the balance history and the settings held in memory.

#include "meals/ParamRepas.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/ParamCodes.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/DocumentsSchema.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

namespace {

// Gives the text exactly as stored, without going through LitParamRepas, so that "-5.0" and "-5",
// or "9:30:00" and "09:30:00", count as different.
QString PrtValeur(const char *code)
{
    return FirstValue(
               QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)))
        .toString();
}

// An UPDATE only: a code whose row was deleted stays absent, and a test that needs it again must
// insert it. The value is put between quotes as it stands, so it must hold no apostrophe.
void PrtPose(const char *code, const char *valeur)
{
    ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = '%2'")
                .arg(QString::fromUtf8(valeur), QLatin1String(code)));
}

// Several values are in other forms than the page shows or writes, such as "-5.0", "9:30:00" and
// "0042". An untouched row that was written again would thus change its text and be noticed.
void PrtPoseTout()
{
    for (const auto &[code, valeur] : {std::pair{"REPA_LIMIT", "-5.0"},
                                       {"REPA_ALERT", "3,5"},
                                       {"REPA_LIMIF", "0"},
                                       {"REPA_HEURE", "9:30:00"},
                                       {"REPA_HEURF", "10:15:00"},
                                       {"SYNCH_REPA", "0"},
                                       {"SYNCH_RPS", ""},
                                       {"RESERV_H24", "1"},
                                       {"REPA_COMPT", "BE68539007547034"},
                                       {"REPA_BIC", "GKCCBEBB"},
                                       {"REPA_ECOLE", "ECOLE DU CENTRE"},
                                       {"REPA_ADRES", "RUE HAUTE 1"},
                                       {"REPA_CP", "5000"},
                                       {"REPA_LOCAL", "NAMUR"},
                                       {"REPA_TYP_B", "2"},
                                       {"BORNE_EXTE", "1"},
                                       {"BORNE_INTE", "2"},
                                       {"BORNE_FACT", "3"},
                                       {"BORNE_PERS", ""},
                                       {"CODE_BORNE", "0042"},
                                       {"FLG_RESERV", "0"},
                                       {"NBR_RESERV", "12"},
                                       {"NBR_RESER2", "0"},
                                       {"MAX_EXTRA", "2"},
                                       {"REPA_MERCR", "1"},
                                       {"HEUR_EXTRA", ""}})
        PrtPose(code, valeur);
}

class ParamRepasTest : public ::testing::Test
{
protected:
    ParamRepasTest()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        // Global settings and locale are copied before the test changes them. PrtPoseTout needs
        // the database, so it has to follow the creation of env.
        saved = GlobalParams;
        savedLocale = QLocale();
        PrtPoseTout();
        // With the year 2024 and an empty start date, the first save that has SYNCH_REPA ticked
        // begins the history on 1 September 2024 at 00:00:01.
        GlobalParams.ANNEE = 2024;
        GlobalParams.SYNCH_RPS = TDateTime();
    }
    // These three are shared by the whole process and would otherwise leak into the tests that run
    // next. The data module goes after this body, when the members are destroyed.
    ~ParamRepasTest() override
    {
        GlobalParams = saved;
        CurrentUser = TUser();
        QLocale::setDefault(savedLocale);
    }

    // The page as loaded, nothing changed.
    static TSaisieParamRepas Saisie()
    {
        TSaisieParamRepas s;
        // Lus keeps the rows as they were read. The save holds them against the database, so a
        // change made elsewhere after this moment can be noticed.
        s.Lus = LitParamRepas(*DataModule1->DBItm);
        const TAffichageParamRepas a = AffichageParamRepas(s.Lus);
        s.Textes = a.Textes;
        s.Cases = a.Cases;
        s.Heures = a.Heures;
        s.Listes = a.Listes;
        return s;
    }
    // Typing sets the text and marks the code as modified. The mark matters where the shown text
    // differs from the stored one: "0042" is shown as "42" and must not be written back unless
    // someone typed in it. Ticks, times and lists are set directly in the tests, with no mark.
    static void Tape(TSaisieParamRepas &s, const char *code, const char *texte)
    {
        s.Textes[QLatin1String(code)] = QString::fromUtf8(texte);
        s.Modifies.insert(QLatin1String(code));
    }

    TQuioGlobalParams saved;
    QLocale savedLocale;
    std::unique_ptr<TestDataModule> env;
};

// The tag is the 1-based place of the code; every control of the page has one.
TEST_F(ParamRepasTest, TagsAreOneBasedPlacesInTheCodeTable)
{
    EXPECT_EQ(CodeParamRepasParTag(96), QStringLiteral("REPA_LIMIT"));
    EXPECT_EQ(CodeParamRepasParTag(99), QStringLiteral("REPA_ALERT"));
    EXPECT_EQ(CodeParamRepasParTag(137), QStringLiteral("SYNCH_RPS"));
    // 0 and ParamCodeCount + 1 are the first tags outside the range on either side; both give an
    // empty code.
    EXPECT_EQ(CodeParamRepasParTag(0), QString());
    EXPECT_EQ(CodeParamRepasParTag(ParamCodeCount + 1), QString());
    const struct
    {
        const char *code;
        int tag;
    } tags[] = {{"REPA_LIMIT", 96},  {"REPA_ALERT", 99},  {"REPA_HEURE", 113}, {"SYNCH_REPA", 122},
                {"RESERV_H24", 191}, {"REPA_LIMIF", 198}, {"REPA_HEURF", 236}, {"REPA_COMPT", 101},
                {"REPA_BIC", 102},   {"REPA_ECOLE", 103}, {"REPA_ADRES", 104}, {"REPA_CP", 106},
                {"REPA_LOCAL", 105}, {"REPA_TYP_B", 107}, {"BORNE_EXTE", 127}, {"BORNE_INTE", 128},
                {"BORNE_FACT", 129}, {"BORNE_PERS", 130}, {"CODE_BORNE", 126}, {"FLG_RESERV", 146},
                {"NBR_RESERV", 167}, {"NBR_RESER2", 267}, {"MAX_EXTRA", 171},  {"REPA_MERCR", 202},
                {"HEUR_EXTRA", 243}};
    // Together with the lookup of each code below, the equal size shows that the page has these
    // settings and no others. SYNCH_RPS is not among them: it has a place in the code table, but
    // the save fills it in by itself.
    ASSERT_EQ(ParametresRepas().size(), int(std::size(tags)));
    for (const auto &t : tags) {
        SCOPED_TRACE(t.code);
        EXPECT_EQ(TagParamRepas(QLatin1String(t.code)), t.tag);
        EXPECT_NE(ParametreRepas(QLatin1String(t.code)), nullptr);
    }
}

// Numbers read back as numbers, the code without its leading zeros, ticks
// exactly "1", the kiosk entries one below the stored number, a missing row
// shown nowhere.
TEST_F(ParamRepasTest, TheRowsAsThePageShowsThem)
{
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'REPA_BIC'"));
    // As a number "01" equals 1, but it is not the text "1", so the box must come out unticked.
    PrtPose("SYNCH_REPA", "01");
    const TAffichageParamRepas a = AffichageParamRepas(LitParamRepas(*DataModule1->DBItm));
    EXPECT_EQ(a.Textes.value(QStringLiteral("REPA_LIMIT")), QStringLiteral("-5"));
    EXPECT_EQ(a.Textes.value(QStringLiteral("REPA_ALERT")), QStringLiteral("3,5"));
    EXPECT_EQ(a.Textes.value(QStringLiteral("CODE_BORNE")), QStringLiteral("42"));
    EXPECT_EQ(a.Textes.value(QStringLiteral("NBR_RESERV")), QStringLiteral("12"));
    EXPECT_EQ(a.Textes.value(QStringLiteral("REPA_COMPT")), QStringLiteral("BE68539007547034"));
    // A missing row leaves no key at all, which differs from a row with an empty value: that one
    // has a key and an empty text.
    EXPECT_FALSE(a.Textes.contains(QStringLiteral("REPA_BIC")));
    EXPECT_EQ(a.Textes.value(QStringLiteral("REPA_TYP_B")), QStringLiteral("2"));
    // The bank layout uses its number as the index without a shift: "2" selects entry 2.
    EXPECT_EQ(a.Listes.value(QStringLiteral("REPA_TYP_B")), 2);
    EXPECT_EQ(a.Heures.value(QStringLiteral("REPA_HEURE")), TDateTime::EncodeTime(9, 30, 0));
    EXPECT_FALSE(a.Cases.value(QStringLiteral("SYNCH_REPA")));
    EXPECT_TRUE(a.Cases.value(QStringLiteral("RESERV_H24")));
    EXPECT_FALSE(a.Cases.value(QStringLiteral("HEUR_EXTRA")));
    // Kiosk entries are shifted by one: "1" selects entry 0 and "3" entry 2. An empty value gives
    // -1, no selection.
    EXPECT_EQ(a.Listes.value(QStringLiteral("BORNE_EXTE")), 0);
    EXPECT_EQ(a.Listes.value(QStringLiteral("BORNE_FACT")), 2);
    EXPECT_EQ(a.Listes.value(QStringLiteral("BORNE_PERS")), -1);

    // An empty code stays empty; an unknown bank layout shows none, an
    // unreadable one the first.
    PrtPose("CODE_BORNE", "");
    PrtPose("REPA_TYP_B", "9");
    TAffichageParamRepas b = AffichageParamRepas(LitParamRepas(*DataModule1->DBItm));
    EXPECT_EQ(b.Textes.value(QStringLiteral("CODE_BORNE")), QString());
    EXPECT_EQ(b.Listes.value(QStringLiteral("REPA_TYP_B")), -1);
    PrtPose("REPA_TYP_B", "x");
    b = AffichageParamRepas(LitParamRepas(*DataModule1->DBItm));
    EXPECT_EQ(b.Listes.value(QStringLiteral("REPA_TYP_B")), 0);
}

// Each check in the page's order with its message and control; a refused
// page writes nothing, even the values before the refused one.
TEST_F(ParamRepasTest, EachCheckInOrderRefusesAndWritesNothing)
{
    // Where a case has two bad values, the expected control is the one checked first. The pairs
    // fix the order: CODE_BORNE before REPA_LIMIT, REPA_LIMIT before NBR_RESERV, NBR_RESERV before
    // REPA_ALERT. "12-4" has four characters, so only the digit check can refuse it, while "123"
    // fails on length alone. "99999999999" is all digits but too large for a 32-bit integer.
    const struct
    {
        const char *nom;
        QList<std::pair<const char *, const char *>> saisies;
        const char *code; // the control refused, none when saved
        // Points to the expected message constant, and is null together with code when the save
        // must succeed.
        const QString *message;
    } cas[] = {
        {"code avec un moins",
         {{"CODE_BORNE", "12-4"}, {"REPA_LIMIT", "x"}},
         "CODE_BORNE",
         &kParamRepasCodeChiffres},
        {"code de trois chiffres", {{"CODE_BORNE", "123"}}, "CODE_BORNE", &kParamRepasCodeQuatre},
        {"découvert vide", {{"REPA_LIMIT", ""}, {"NBR_RESERV", ""}}, "REPA_LIMIT", &kParamRepasMontant},
        {"découvert deux virgules", {{"REPA_LIMIT", "1,2,3"}}, "REPA_LIMIT", &kParamRepasMontant},
        {"fondamental", {{"REPA_LIMIF", "-"}}, "REPA_LIMIF", &kParamRepasMontant},
        {"limite vide", {{"NBR_RESERV", ""}, {"REPA_ALERT", ""}}, "NBR_RESERV", &kParamRepasEntier},
        {"limite précédée d'un blanc", {{"NBR_RESERV", " 5"}}, "NBR_RESERV", &kParamRepasEntier},
        {"limite négative", {{"NBR_RESER2", "-1"}}, "NBR_RESER2", &kParamRepasEntier},
        {"limite trop grande", {{"NBR_RESER2", "99999999999"}}, "NBR_RESER2", &kParamRepasEntier},
        {"extras avec virgule", {{"MAX_EXTRA", "1,5"}}, "MAX_EXTRA", &kParamRepasEntier},
        {"seuil vide", {{"REPA_ALERT", ""}}, "REPA_ALERT", &kParamRepasMontant},
        {"tout juste",
         {{"CODE_BORNE", "1234"}, {"REPA_LIMIT", "-7,5"}, {"NBR_RESERV", "0"}},
         nullptr,
         nullptr},
        {"code vidé", {{"CODE_BORNE", ""}}, nullptr, nullptr},
        {"code lu sans ses zéros, non retapé", {}, nullptr, nullptr},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Only these two rows are set back for each case, because the checks below compare them
        // with fixed texts and an accepted case overwrites them.
        PrtPose("CODE_BORNE", "0042");
        PrtPose("REPA_COMPT", "BE68539007547034");
        TSaisieParamRepas s = Saisie();
        // A valid change goes along with every case. It must be stored when the page is accepted
        // and must not be when another field is refused.
        Tape(s, "REPA_COMPT", "BE00000000000000");
        for (const auto &[code, texte] : c.saisies)
            Tape(s, code, texte);
        if (c.code) {
            // Caught by hand and not with EXPECT_THROW, since the control and the message carried
            // by the exception are checked too. Returning without an exception is reported as a
            // failure.
            try {
                EnregistreParamRepas(*DataModule1->DBItm, s);
                ADD_FAILURE() << "saved";
            } catch (const EParamRepasRefuse &e) {
                EXPECT_EQ(e.Code(), QLatin1String(c.code));
                EXPECT_EQ(e.Message(), *c.message);
            }
            EXPECT_EQ(PrtValeur("REPA_COMPT"), QStringLiteral("BE68539007547034"));
            EXPECT_EQ(PrtValeur("CODE_BORNE"), QStringLiteral("0042"));
        } else {
            EnregistreParamRepas(*DataModule1->DBItm, s);
            EXPECT_EQ(PrtValeur("REPA_COMPT"), QStringLiteral("BE00000000000000"));
            // A typed code is stored as typed, even when emptied. An untouched one keeps "0042":
            // the page shows it as "42", which the four-digit check would refuse, so that check
            // must leave untyped codes alone.
            EXPECT_EQ(PrtValeur("CODE_BORNE"), s.Modifies.contains(QStringLiteral("CODE_BORNE"))
                                                   ? s.Textes.value(QStringLiteral("CODE_BORNE"))
                                                   : QStringLiteral("0042"));
        }
    }
    // These come from the case "tout juste". The later cases do not type in these fields, so their
    // saves must leave both rows as they are.
    EXPECT_EQ(PrtValeur("REPA_LIMIT"), QStringLiteral("-7,5"));
    EXPECT_EQ(PrtValeur("NBR_RESERV"), QStringLiteral("0"));
}

// The forms written, whatever the machine's locale: amounts with the
// decimal comma, times "hh:mm:ss", ticks "1"/"0", kiosk entries "1" to "3",
// the first start of the balance history; an edit typed back to its value
// and the untouched ones are not written; memory follows the page.
TEST_F(ParamRepasTest, FixedFormsWrittenAndMemoryFollowsUnderAnyLocale)
{
    for (const QLocale &locale :
         {QLocale(QLocale::French, QLocale::Belgium), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The first locale's pass has rewritten rows and started the history, so both the rows and
        // the start held in memory are set back, or the second pass would find nothing to start.
        PrtPoseTout();
        GlobalParams.SYNCH_RPS = TDateTime();
        // Memory is given values that disagree with the rows. REPA_CP must be brought into line
        // with its row although nobody edits it, while CODE_BORNE must keep its 7.
        GlobalParams.REPA_CP = QStringLiteral("1000");
        GlobalParams.CODE_BORNE = 7;
        TSaisieParamRepas s = Saisie();
        Tape(s, "REPA_LIMIT", "-7,5");
        Tape(s, "REPA_COMPT", "BE68539007547034"); // typed back as it was
        Tape(s, "REPA_LOCAL", "LIEGE");
        // Five digits are accepted, so four is the least length for the code and not the only one.
        Tape(s, "CODE_BORNE", "98765");
        Tape(s, "REPA_TYP_B", "4");
        s.Heures[QStringLiteral("REPA_HEURF")] = TDateTime::EncodeTime(7, 5, 0);
        s.Cases[QStringLiteral("SYNCH_REPA")] = true;
        // The lists hold indexes and the rows numbers from 1: index 1 is stored as "2" and index
        // 2, on the next line, as "3".
        s.Listes[QStringLiteral("BORNE_PERS")] = 1;
        s.Listes[QStringLiteral("BORNE_EXTE")] = 2;
        const TResultatParamRepas r = EnregistreParamRepas(*DataModule1->DBItm, s);
        // The exact list, in the order of writing. REPA_COMPT is missing because its typed text
        // equals the stored one. SYNCH_RPS is there without any edit: ticking SYNCH_REPA with no
        // start yet makes the save add it.
        EXPECT_EQ(r.Ecrits, (QStringList{"CODE_BORNE", "REPA_LIMIT", "REPA_TYP_B", "REPA_LOCAL", "REPA_HEURF",
                                         "SYNCH_REPA", "SYNCH_RPS", "BORNE_EXTE", "BORNE_PERS"}));
        EXPECT_EQ(PrtValeur("REPA_LIMIT"), QStringLiteral("-7,5"));
        EXPECT_EQ(PrtValeur("REPA_HEURF"), QStringLiteral("07:05:00"));
        EXPECT_EQ(PrtValeur("REPA_HEURE"), QStringLiteral("9:30:00")); // the same time in an older form
        EXPECT_EQ(PrtValeur("SYNCH_REPA"), QStringLiteral("1"));
        EXPECT_EQ(PrtValeur("HEUR_EXTRA"), QString()); // unticked as read
        EXPECT_EQ(PrtValeur("SYNCH_RPS"), QStringLiteral("2024-09-01 00:00:01"));
        EXPECT_EQ(r.DebutHistoire, QStringLiteral("2024-09-01 00:00:01"));
        EXPECT_EQ(PrtValeur("BORNE_EXTE"), QStringLiteral("3"));
        EXPECT_EQ(PrtValeur("BORNE_PERS"), QStringLiteral("2"));
        EXPECT_EQ(PrtValeur("REPA_TYP_B"), QStringLiteral("4"));

        EXPECT_DOUBLE_EQ(GlobalParams.REPA_LIMIT, -7.5);
        EXPECT_DOUBLE_EQ(GlobalParams.REPA_ALERT, 3.5);
        // Not among the written codes, yet memory now holds the row's "5000" in place of "1000":
        // the refresh covers untouched settings too.
        EXPECT_EQ(GlobalParams.REPA_CP, QStringLiteral("5000"));
        EXPECT_EQ(GlobalParams.REPA_LOCAL, QStringLiteral("LIEGE"));
        EXPECT_EQ(GlobalParams.REPA_TYP_B, 4);
        EXPECT_EQ(GlobalParams.REPA_HEURF, TDateTime::EncodeTime(7, 5, 0));
        EXPECT_EQ(GlobalParams.BORNE_EXTE, 3);
        EXPECT_EQ(GlobalParams.BORNE_INTE, 2);
        EXPECT_EQ(GlobalParams.BORNE_PERS, 2);
        EXPECT_EQ(GlobalParams.NBR_RESERV, 12);
        EXPECT_TRUE(GlobalParams.SYNCH_REPA);
        EXPECT_TRUE(GlobalParams.REPA_MERCR);
        EXPECT_EQ(GlobalParams.CODE_BORNE, 7); // the kiosk reads it at its own start
        EXPECT_EQ(GlobalParams.SYNCH_RPS, TDateTime::EncodeDateTime(2024, 9, 1, 0, 0, 1));

        // Ticked again later: the start stays.
        GlobalParams.ANNEE = 2025;
        // The year is now 2025, so a history begun anew would start on 2025-09-01 and be seen. The
        // page is loaded afresh and left alone, hence nothing at all is written.
        const TResultatParamRepas r2 = EnregistreParamRepas(*DataModule1->DBItm, Saisie());
        EXPECT_TRUE(r2.Ecrits.isEmpty()) << r2.Ecrits.join(u' ').toStdString();
        EXPECT_EQ(PrtValeur("SYNCH_RPS"), QStringLiteral("2024-09-01 00:00:01"));
        // Put back for the next locale, whose pass expects the start in 2024 again.
        GlobalParams.ANNEE = 2024;
    }
}

// The history's start held by the row but not yet in memory is read back
// after the save, and not written again; a missing row is never created.
TEST_F(ParamRepasTest, HistoryStartReadBackAndMissingRowsLeftOut)
{
    PrtPose("SYNCH_REPA", "1");
    // The row has a start in the day-first form while memory has none. It must be read as 1
    // September, not 9 January, and must not be taken for a first start, which would replace it
    // with the 2024 date.
    PrtPose("SYNCH_RPS", "01/09/2023 00:00:01");
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM IN ('REPA_BIC', 'MAX_EXTRA')"));
    // Loaded after the deletion, so the two rows are already missing from what was read. The save
    // then lists them in Absents and goes on; a row that disappears after loading refuses the save
    // instead.
    TSaisieParamRepas s = Saisie();
    s.Textes[QStringLiteral("MAX_EXTRA")] = QStringLiteral("3");
    Tape(s, "REPA_BIC", "AAAA");
    Tape(s, "MAX_EXTRA", "3");
    const TResultatParamRepas r = EnregistreParamRepas(*DataModule1->DBItm, s);
    EXPECT_EQ(r.Absents, (QStringList{"MAX_EXTRA", "REPA_BIC"}));
    EXPECT_FALSE(r.Ecrits.contains(QStringLiteral("SYNCH_RPS")));
    EXPECT_EQ(PrtValeur("SYNCH_RPS"), QStringLiteral("01/09/2023 00:00:01"));
    EXPECT_EQ(GlobalParams.SYNCH_RPS, TDateTime::EncodeDateTime(2023, 9, 1, 0, 0, 1));
    // Counts the rows themselves, as the values alone would not show that an empty row had been
    // added.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM IN ('REPA_BIC', 'MAX_EXTRA')"))
            .toInt(),
        0);
}

// Another workstation's change of a setting the page writes refuses the
// whole save, naming it, and the values written before it in the same save
// are taken back; memory keeps what it held. A setting only the other
// workstation changed keeps its value.
TEST_F(ParamRepasTest, AnotherWorkstationsChangeRefusesTheWholeSave)
{
    // Each statement in autre runs between the loading of the page and its save. refus is a label
    // that the message must contain, or null when the save must go through.
    const struct
    {
        const char *nom;
        const char *autre;
        const char *refus;
    } cas[] = {
        {"limite des bornes changée", "UPDATE PARAM SET VALEUR = '3' WHERE CODE_PARAM = 'BORNE_PERS'",
         "Personnels"},
        {"ligne ôtée", "DELETE FROM PARAM WHERE CODE_PARAM = 'BORNE_PERS'", "Personnels"},
        {"heure changée", "UPDATE PARAM SET VALEUR = '11:00:00' WHERE CODE_PARAM = 'REPA_HEURF'",
         "Heure maximum pour commander un repas au fondamental"},
        {"autre réglage", "UPDATE PARAM SET VALEUR = 'AUTRE' WHERE CODE_PARAM = 'REPA_ECOLE'", nullptr},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Deleted and inserted again because the case "ligne ôtée" removes the row, and PrtPose
        // cannot bring it back. Deleting first avoids a duplicate in the other cases.
        ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'BORNE_PERS'"));
        ExecSql(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('BORNE_PERS', '')"));
        PrtPose("REPA_ECOLE", "ECOLE DU CENTRE");
        PrtPose("REPA_HEURF", "10:15:00");
        PrtPose("REPA_LIMIT", "-5.0");
        GlobalParams.REPA_LIMIT = -5;
        TSaisieParamRepas s = Saisie();
        // REPA_LIMIT is written before REPA_HEURF and BORNE_PERS, so when one of those is refused
        // this change has already been made and has to be rolled back.
        Tape(s, "REPA_LIMIT", "-9");
        s.Listes[QStringLiteral("BORNE_PERS")] = 0;
        s.Heures[QStringLiteral("REPA_HEURF")] = TDateTime::EncodeTime(7, 5, 0);
        // Goes through a second connection, and only after Saisie has read the rows. Run earlier,
        // the change would be part of what was read and there would be no conflict.
        env->Db().Connect(QStringLiteral("autre-poste"))->Execute(QString::fromUtf8(c.autre));
        if (c.refus) {
            try {
                EnregistreParamRepas(*DataModule1->DBItm, s);
                ADD_FAILURE() << "saved";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.refus))) << e.Message().toStdString();
            }
            // The text must be "-5.0" again, not an equal amount in another form, and memory must
            // still hold -5: the globals may change only once the whole save has succeeded.
            EXPECT_EQ(PrtValeur("REPA_LIMIT"), QStringLiteral("-5.0"));
            EXPECT_DOUBLE_EQ(GlobalParams.REPA_LIMIT, -5);
        } else {
            EnregistreParamRepas(*DataModule1->DBItm, s);
            EXPECT_EQ(PrtValeur("REPA_LIMIT"), QStringLiteral("-9"));
            EXPECT_EQ(PrtValeur("BORNE_PERS"), QStringLiteral("1"));
            // The page did not change this setting, so it neither checks nor writes the row, and
            // the other workstation's value stays.
            EXPECT_EQ(PrtValeur("REPA_ECOLE"), QStringLiteral("AUTRE"));
        }
    }
}

// Without the meal module's change right nothing is written.
TEST_F(ParamRepasTest, WithoutTheRightNothingIsWritten)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // Only users lacking the change right, lacking the module or lacking nothing are tried;
        // the other kinds are passed over.
        if (u.manque != TManqueDroit::Modification && u.manque != TManqueDroit::Module &&
            u.manque != TManqueDroit::Rien)
            continue;
        SCOPED_TRACE(u.nom);
        // Set back for each user, since the one with all rights stores "AUTRE" and would upset the
        // check for those after.
        PrtPose("REPA_BIC", "GKCCBEBB");
        CurrentUser = u.user;
        // Loading and typing work for every user tried here; the refusal comes from the save
        // alone.
        TSaisieParamRepas s = Saisie();
        Tape(s, "REPA_BIC", "AUTRE");
        if (u.manque == TManqueDroit::Rien) {
            EnregistreParamRepas(*DataModule1->DBItm, s);
            EXPECT_EQ(PrtValeur("REPA_BIC"), QStringLiteral("AUTRE"));
        } else {
            EXPECT_THROW(EnregistreParamRepas(*DataModule1->DBItm, s), EDroitRefuse);
            EXPECT_EQ(PrtValeur("REPA_BIC"), QStringLiteral("GKCCBEBB"));
        }
    }
}

} // namespace
