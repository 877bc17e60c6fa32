// The kiosks' settings file: made once, read by each kind of kiosk with its
// own rules, written in place, and an error that stops the operation with the
// warning, keeping what was read before it and saving nothing.

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/KioskIni.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/MealsCatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so tests that
// need to know whether the file is there ask QFile::exists instead. Without the Text flag, CR LF
// and LF stay distinct.
QByteArray IniLire(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper when it fails, not the test that called it, and it compiles
// only in a function returning void. The bytes go out as given, and the QFile destructor closes
// the file before the kiosk code opens it.
void IniEcrire(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A kiosk folder of its own, the clock fixed, and the school settings put back.
class KioskIniFichier : public ::testing::Test
{
protected:
    // The day, hour, minute and second are chosen so that padding shows: DatePhoto must come out
    // as 15/01/2025 07:05:09, with its zeros.
    KioskIniFichier() { Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 7, 5, 9)); }
    // Runs even when an ASSERT ends the test early, so altered GlobalParams or a set clock cannot
    // leak into the next test.
    ~KioskIniFichier() override
    {
        GlobalParams = m_params;
        Clock::Reset();
    }

    // Only builds the path. The test framework makes a new fixture for each test, so every test
    // starts with an empty folder and no settings file.
    QString Chemin() const { return dir.filePath(QStringLiteral("ParametreRepas.ini")); }
    // A kiosk that started without the database: nothing is registered.
    KioskIni HorsLigne(KioskProfile profile) const
    {
        KioskIni ini(profile, Chemin());
        ini.Offline = true;
        return ini;
    }

    QTemporaryDir dir;

private:
    // Copied while the fixture is being built, before the test body can change GlobalParams; the
    // destructor puts this copy back.
    TQuioGlobalParams m_params = GlobalParams;
};

TEST_F(KioskIniFichier, CreatedOnceWithItsFiveLines)
{
    KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
    ASSERT_TRUE(ini.CreateSettingsFile());
    const QByteArray attendu = "Mode=0\r\nTypeRepas=-1\r\nLibelleRepas=Inconnu\r\nDatePhoto=15/01/2025 07:05:09\r\n"
                               "RepasMultipleDefaut=0\r\n";
    EXPECT_EQ(IniLire(Chemin()), attendu);
    // The mask keeps just the read bits of the group and of others, and both must be off. The
    // owner's bits are not compared.
    EXPECT_EQ(QFile::permissions(Chemin()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // An existing file is left as it is, whoever asks.
    IniEcrire(Chemin(), "Mode=2\n");
    // The content ends in LF alone and lacks the other four lines, so either a rewrite or a
    // completion of the file would change the bytes compared here.
    for (KioskProfile p : {KioskProfile::MealKiosk, KioskProfile::CardScanKiosk, KioskProfile::OrderingTerminal}) {
        KioskIni autre = HorsLigne(p);
        EXPECT_TRUE(autre.CreateSettingsFile());
        EXPECT_EQ(IniLire(Chemin()), QByteArray("Mode=2\n"));
    }
    // The terminal never makes it.
    QFile::remove(Chemin());
    KioskIni terminal = HorsLigne(KioskProfile::OrderingTerminal);
    // True means that no error occurred, not that a file now exists.
    EXPECT_TRUE(terminal.CreateSettingsFile());
    EXPECT_FALSE(QFile::exists(Chemin()));
}

// One row of the reading table: a label for the failure trace, the file content as a C string,
// which therefore ends at the first NUL, and the checks to run on the settings read.
struct CasLecture
{
    const char *nom;
    const char *fichier;
    std::function<void(const KioskSettings &)> attendu;
};

TEST_F(KioskIniFichier, MealKioskReadsItsKeysWithTheirAbsentRules)
{
    // Values held before the read, which the keys that keep their value keep.
    const auto avant = [] {
        // These values differ from the defaults of keys that do not keep theirs, so the two absent
        // rules can be told apart: without its key NumeroDoc goes from 7 to 1, while Mode stays at
        // 2.
        KioskSettings s;
        s.Mode = 2;
        s.TypeRepas = 5;
        s.LibelleRepas = QStringLiteral("Potage");
        s.MultipleRepas = true;
        s.NumeroDoc = 7;
        s.GroupeID = 3;
        s.BorneID = 4;
        s.PushButtonMultiRepas = true;
        s.ModeEnReseau = true;
        s.LimitationService = {QStringLiteral("9")};
        return s;
    };
    const CasLecture cas[] = {
        {"empty file: kept values kept, the others to their default", "",
         [](const KioskSettings &s) {
             EXPECT_EQ(s.Mode, 2);
             EXPECT_EQ(s.TypeRepas, 5);
             EXPECT_EQ(s.LibelleRepas, QStringLiteral("Potage"));
             EXPECT_TRUE(s.MultipleRepas);
             EXPECT_EQ(s.NumeroDoc, 1);
             EXPECT_EQ(s.GroupeID, 0);
             EXPECT_EQ(s.BorneID, 0);
             EXPECT_FALSE(s.PushButtonMultiRepas);
             EXPECT_FALSE(s.ModeEnReseau);
             EXPECT_TRUE(s.LimitationService.isEmpty());
             EXPECT_TRUE(s.RepasChoisis.isEmpty()); // not mode 0
         }},
        {"empty values count as absent", "Mode=\r\nNumeroDoc=\r\nLibelleRepas=\r\nGroupeID=\r\n",
         [](const KioskSettings &s) {
             // An empty value never reaches the number conversion, which would refuse it: Mode=
             // keeps the 2 held before and NumeroDoc= gives 1, exactly as if the lines were not
             // there.
             EXPECT_EQ(s.Mode, 2);
             EXPECT_EQ(s.NumeroDoc, 1);
             EXPECT_EQ(s.LibelleRepas, QStringLiteral("Potage"));
             EXPECT_EQ(s.GroupeID, 0);
         }},
        {"mode 0 makes the meal type the one chosen",
         "mode=0\r\nTYPEREPAS=12\r\nLibelleRepas=Repas chaud\r\nNumeroDoc=3\r\nBorneID=-2\r\n",
         [](const KioskSettings &s) {
             // Key names match whatever their case, so mode and TYPEREPAS are found. With Mode at
             // 0 the list of chosen meals is rebuilt from TypeRepas alone, here 12. A negative
             // BorneID is accepted.
             EXPECT_EQ(s.Mode, 0);
             EXPECT_EQ(s.TypeRepas, 12);
             EXPECT_EQ(s.RepasChoisis, QList<int>{12});
             EXPECT_EQ(s.LibelleRepas, QStringLiteral("Repas chaud"));
             EXPECT_EQ(s.NumeroDoc, 3);
             EXPECT_EQ(s.BorneID, -2);
         }},
        {"a flag is on only for exactly 1",
         "MultipleRepas=yes\r\nPushButtonMultiRepas=1\r\nModeEnReseau= 1\r\nScanAndroid=true\r\n"
         "AffichageRestaurant=1\r\nActiveCapsLock=0\r\n",
         [](const KioskSettings &s) {
             // MultipleRepas was true before the read. Without its key it would have stayed true,
             // but a key that is present with another text than 1 turns it off. The text is not
             // trimmed either, so " 1" is off.
             EXPECT_FALSE(s.MultipleRepas);
             EXPECT_TRUE(s.PushButtonMultiRepas);
             EXPECT_FALSE(s.ModeEnReseau);
             EXPECT_FALSE(s.ScanAndroid);
             EXPECT_TRUE(s.AffichageRestaurant);
             EXPECT_FALSE(s.ActiveCapsLock);
         }},
        {"the first matching name wins, whatever its case", "ModeEnReseau=0\r\nMODEENRESEAU=1\r\nGroupeID=8\r\ngroupeid=9\r\n",
         [](const KioskSettings &s) {
             // Later duplicates are ignored rather than overriding: 0 then 1 leaves the flag off,
             // and 8 then 9 gives 8.
             EXPECT_FALSE(s.ModeEnReseau);
             EXPECT_EQ(s.GroupeID, 8);
         }},
        {"services cut at the commas, empty pieces dropped", "LimitationService=1,,3,\r\n",
         [](const KioskSettings &s) { EXPECT_EQ(s.LimitationService, QStringList({"1", "3"})); }},
        {"a blank stays in front of its number", "LimitationService=1, 2\r\n",
         [](const KioskSettings &s) { EXPECT_EQ(s.LimitationService, QStringList({"1", " 2"})); }},
        {"service 0 is no limit", "LimitationService=0\r\n",
         [](const KioskSettings &s) { EXPECT_TRUE(s.LimitationService.isEmpty()); }},
        {"offline: code and options from the file, absent ones 0 and 1",
         "Code_Secu=4321\r\nOptionInterneBorne=3\r\n",
         [](const KioskSettings &s) {
             // Offline there are no school settings to take these from. An option without a key
             // becomes 1, not 0, so a 0 has to be written out in the file to be found again.
             EXPECT_EQ(s.Code_Secu, 4321);
             EXPECT_EQ(s.OptionExterneBorne, 1);
             EXPECT_EQ(s.OptionInterneBorne, 3);
             EXPECT_EQ(s.OptionFacturerBorne, 1);
             EXPECT_EQ(s.OptionPersonnelBorne, 1);
         }},
    };
    // Each case gets a new file, a new KioskIni and the same starting values. This matters because
    // a successful read also saves the file, and its results would otherwise carry over to the
    // next case.
    for (const CasLecture &c : cas) {
        SCOPED_TRACE(c.nom);
        IniEcrire(Chemin(), c.fichier);
        KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
        ini.Settings = avant();
        ASSERT_TRUE(ini.ReadSettings()) << ini.LastError().toStdString();
        c.attendu(ini.Settings);
    }
}

// Works on KioskIniFile directly, below KioskIni, so the exception itself is seen instead of the
// warning box. None of the values is empty, so the default 99 must never come back: a bad number
// throws and does not fall back to it.
TEST_F(KioskIniFichier, NumbersAreStrictSigned32BitDecimals)
{
    struct Cas
    {
        const char *valeur;
        bool valide;
        // Compared only when valide is true; the 0 in the refused rows has no meaning.
        int lu;
    };
    // The bounds are tested on the edge: 2147483647 is read, and one more is refused instead of
    // wrapping to a negative number. A sign is allowed, but blanks, a decimal point and a
    // hexadecimal prefix are not.
    const Cas cas[] = {{"12", true, 12},          {"-1", true, -1},
                       {"+3", true, 3},           {"-2147483648", true, std::numeric_limits<int>::min()},
                       {"2147483647", true, std::numeric_limits<int>::max()},
                       {"2147483648", false, 0},  {" 1", false, 0},
                       {"1 ", false, 0},          {"1.0", false, 0},
                       {"0x10", false, 0},        {"-", false, 0},
                       {"abc", false, 0}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.valeur);
        // The object is made before the file is written, so the content must come from Load and
        // not from the constructor.
        KioskIniFile f(Chemin());
        IniEcrire(Chemin(), QByteArray("GroupeID=") + c.valeur + "\r\n");
        f.Load();
        if (c.valide) {
            EXPECT_EQ(f.ReadInteger(QStringLiteral("GroupeID"), 99), c.lu);
        } else {
            // A try block rather than EXPECT_THROW, because the message matters too: it must quote
            // the value untouched, blanks included, and name the key. ADD_FAILURE catches the case
            // where nothing is thrown.
            try {
                f.ReadInteger(QStringLiteral("GroupeID"), 99);
                ADD_FAILURE() << "no error";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("« %1 » n'est pas un nombre entier valide (clé GroupeID).")
                              .arg(QString::fromLatin1(c.valeur)));
            }
        }
    }
}

TEST_F(KioskIniFichier, AnErrorKeepsWhatWasReadBeforeItAndSavesNothing)
{
    // Line feeds alone: a save would have made them CR LF.
    const QByteArray contenu = "Mode=1\nTypeRepas=4\nNumeroDoc=deux\nAffichageRepas=2\nGroupeID=6\n";
    IniEcrire(Chemin(), contenu);
    // One answer for the one box expected; Shown() then gives its kind and text.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
    // These three differ from what a full read would leave: the file has 2 and 6 for the first
    // two, and the absent Code_Secu would become 0. Finding 1, 5 and 77 afterwards shows that the
    // read stopped at NumeroDoc.
    ini.Settings.AffichageRepas = 1;
    ini.Settings.GroupeID = 5;
    ini.Settings.Code_Secu = 77;
    EXPECT_FALSE(ini.ReadSettings());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier ini.\r\nLe code d'erreur "
                             "est :« deux » n'est pas un nombre entier valide (clé NumeroDoc)."));
    // LastError holds the bare reason, while the box puts the general sentence in front of it.
    EXPECT_EQ(ini.LastError(), QStringLiteral("« deux » n'est pas un nombre entier valide (clé NumeroDoc)."));
    EXPECT_EQ(ini.Settings.Mode, 1);
    EXPECT_EQ(ini.Settings.TypeRepas, 4);
    EXPECT_EQ(ini.Settings.AffichageRepas, 1);
    EXPECT_EQ(ini.Settings.GroupeID, 5);
    EXPECT_EQ(ini.Settings.Code_Secu, 77);
    EXPECT_EQ(IniLire(Chemin()), contenu);

    // Read once the value is a number: the same file, saved as it was.
    IniEcrire(Chemin(), "Mode=1\nNumeroDoc=2\n");
    // The same object can be used again after a failed read. This time the read goes through and
    // saves, which turns the LF endings into CR LF while the lines stay the same.
    EXPECT_TRUE(ini.ReadSettings());
    EXPECT_EQ(ini.Settings.NumeroDoc, 2);
    EXPECT_EQ(IniLire(Chemin()), QByteArray("Mode=1\r\nNumeroDoc=2\r\n"));
}

TEST_F(KioskIniFichier, UnreadableOrUnwritableFilesStopWithTheWarning)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    // A folder where the file should be: it cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ParametreRepas.ini")));
    KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
    // A directory cannot be opened as a file under any account, whereas removed permissions would
    // not stop a privileged one.
    EXPECT_FALSE(ini.ReadSettings());
    EXPECT_EQ(ini.LastError(), QStringLiteral("Le fichier ParametreRepas.ini ne peut pas être lu."));

    // A folder that does not exist: nothing can be created there.
    KioskIni ailleurs(KioskProfile::MealKiosk, dir.filePath(QStringLiteral("absent/ParametreRepas.ini")));
    // The parent folder is not created on the way: the call fails and the folder is still absent
    // afterwards. Each KioskIni has its own LastError, but both warnings land in the same
    // responder, hence the index 1 below.
    EXPECT_FALSE(ailleurs.CreateSettingsFile());
    EXPECT_EQ(ailleurs.LastError(), QStringLiteral("Le fichier ParametreRepas.ini ne peut pas être écrit."));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("absent"))).exists());
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().at(1).text,
              QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier ini.\r\nLe code d'erreur "
                             "est :Le fichier ParametreRepas.ini ne peut pas être écrit."));
}

TEST_F(KioskIniFichier, WritingReplacesInPlaceAppendsAndRemoves)
{
    // The file mixes what a write must carry through: a line without an equals sign, an unknown
    // key whose value contains one, and a known key in another case.
    IniEcrire(Chemin(), "# note\r\nTYPEREPAS=3\r\nAutreCle=x=y\r\nLibelleRepas=Potage\r\nMode=1\r\n");
    KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
    ini.Settings.Mode = 0;
    ini.Settings.TypeRepas = 14;
    ini.Settings.GroupeID = 2;
    ini.Settings.AffichageRepas = 1;
    // An empty text removes its line instead of leaving LibelleRepas= behind. GroupeID and
    // AffichageRepas have no line yet and are added at the end, while TYPEREPAS and Mode change
    // where they stand and keep their spelling.
    ini.Settings.LibelleRepas.clear();
    ini.Settings.RepasChoisis = {3, 4};
    // A trap: this year must not reach the file, since only an online write records it.
    ini.Settings.AnneeScolaire = 2020;
    ASSERT_TRUE(ini.WriteSettings());
    // Offline the school year and the code stay as the file has them.
    EXPECT_EQ(IniLire(Chemin()),
              QByteArray("# note\r\nTYPEREPAS=14\r\nAutreCle=x=y\r\nMode=0\r\nGroupeID=2\r\nAffichageRepas=1\r\n"));
    // The write also brings the chosen meals into line with the settings: with Mode at 0, the list
    // of 3 and 4 becomes the single TypeRepas, 14.
    EXPECT_EQ(ini.Settings.RepasChoisis, QList<int>{14});

    // Windows-1252 both ways; a character outside it is refused, nothing written.
    ini.Settings.LibelleRepas = QStringLiteral("Crêpe €");
    ASSERT_TRUE(ini.WriteSettings());
    // In Windows-1252 the byte EA is ê and 80 is €, which Latin-1 does not have. The hexadecimal
    // escape ends at the p because p is not a hexadecimal digit; a letter from a to f there would
    // be swallowed by it.
    EXPECT_TRUE(IniLire(Chemin()).contains("LibelleRepas=Cr\xEApe \x80\r\n"));
    KioskIni relu = HorsLigne(KioskProfile::MealKiosk);
    ASSERT_TRUE(relu.ReadSettings());
    EXPECT_EQ(relu.Settings.LibelleRepas, QStringLiteral("Crêpe €"));

    const QByteArray avant = IniLire(Chemin());
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Mode changes along with the label, from 0 to 2, so a write that went part of the way before
    // meeting the refused character would show in the bytes compared below.
    ini.Settings.Mode = 2;
    ini.Settings.LibelleRepas = QStringLiteral("Soupe ☕");
    EXPECT_FALSE(ini.WriteSettings());
    EXPECT_EQ(ini.LastError(), QStringLiteral("Le caractère « ☕ » ne peut pas être écrit dans le fichier "
                                              "ParametreRepas.ini."));
    EXPECT_EQ(IniLire(Chemin()), avant);
}

TEST_F(KioskIniFichier, OnlineWritesKeepTheCodeAndOptionsForAnOfflineStart)
{
    // The year is set only here and not in enLigne.Settings, so the AnneeScolaire=2024 found in
    // the file comes from GlobalParams. The code and the options have equal values in both places.
    GlobalParams.ANNEE = 2024;
    GlobalParams.CODE_BORNE = 2468;
    GlobalParams.BORNE_EXTE = 2;
    GlobalParams.BORNE_INTE = 3;
    GlobalParams.BORNE_FACT = 0;
    GlobalParams.BORNE_PERS = 1;
    ASSERT_TRUE(HorsLigne(KioskProfile::MealKiosk).CreateSettingsFile());
    // The write of an online kiosk (its read registers: that is the machines' test).
    KioskIni enLigne(KioskProfile::MealKiosk, Chemin());
    enLigne.Settings.Code_Secu = 2468;
    enLigne.Settings.OptionExterneBorne = 2;
    enLigne.Settings.OptionInterneBorne = 3;
    enLigne.Settings.OptionFacturerBorne = 0;
    enLigne.Settings.OptionPersonnelBorne = 1;
    ASSERT_TRUE(enLigne.WriteSettings());
    // Must follow WriteSettings: the start date is a new key, added after the options, and the
    // endsWith check below relies on that order. Unlike DatePhoto it has no time.
    ASSERT_TRUE(enLigne.WriteStartDate());
    const QByteArray fichier = IniLire(Chemin());
    // The line breaks on both sides make this match a whole line, not a part of a longer key or
    // number.
    EXPECT_TRUE(fichier.contains("\r\nAnneeScolaire=2024\r\n"));
    EXPECT_TRUE(fichier.endsWith("Code_Secu=2468\r\nOptionExterneBorne=2\r\nOptionInterneBorne=3\r\n"
                                 "OptionFacturerBorne=0\r\nOptionPersonnelBorne=1\r\nDerniereDateAllumage=15/01/2025\r\n"));

    // The next start without the database is locked and ordered the same way.
    GlobalParams = TQuioGlobalParams{};
    KioskIni horsLigne = HorsLigne(KioskProfile::MealKiosk);
    ASSERT_TRUE(horsLigne.ReadSettings());
    // GlobalParams was emptied just before, so these values can only come from the file.
    EXPECT_EQ(horsLigne.Settings.AnneeScolaire, 2024);
    EXPECT_EQ(horsLigne.Settings.Code_Secu, 2468);
    EXPECT_EQ(horsLigne.Settings.OptionExterneBorne, 2);
    EXPECT_EQ(horsLigne.Settings.OptionInterneBorne, 3);
    // The telling one: an absent option reads as 1, so this 0 survives only because the online
    // write put OptionFacturerBorne=0 in the file.
    EXPECT_EQ(horsLigne.Settings.OptionFacturerBorne, 0);
    EXPECT_EQ(horsLigne.Settings.OptionPersonnelBorne, 1);
}

TEST_F(KioskIniFichier, CardScanKioskReadsAndWritesItsOwnKeys)
{
    // The content holds keys of another profile on purpose. NumeroDoc=x would stop a meal kiosk,
    // and GroupeID=4 must be left unread.
    IniEcrire(Chemin(), "Mode=1\r\nRepasMultipleDefaut=6\r\nConnexionTerminal=1\r\nCode_Implantation=IMP2\r\n"
                        "NumeroDoc=x\r\nGroupeID=4\r\nCode_Secu=11\r\n");
    KioskIni ini = HorsLigne(KioskProfile::CardScanKiosk);
    ini.Settings.TypeRepas = -1;
    // NumeroDoc is not one of its keys: its bad value is never read.
    ASSERT_TRUE(ini.ReadSettings()) << ini.LastError().toStdString();
    EXPECT_EQ(ini.Settings.Mode, 1);
    EXPECT_EQ(ini.Settings.TypeRepas, -1);
    EXPECT_EQ(ini.Settings.RepasMultipleDefaut, 6);
    EXPECT_TRUE(ini.Settings.ConnexionTerminal);
    EXPECT_EQ(ini.Settings.Code_Implantation, QStringLiteral("IMP2"));
    // Still the value from before the read, although the file says 4.
    EXPECT_EQ(ini.Settings.GroupeID, 0);
    EXPECT_EQ(ini.Settings.Code_Secu, 11);

    // The clock moves between the read and the write, so the DatePhoto checked below must be the
    // moment of the write.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 2, 18, 0, 1));
    ini.Settings.LibelleRepas = QStringLiteral("Sandwich");
    ASSERT_TRUE(ini.WriteSettings());
    const QByteArray fichier = IniLire(Chemin());
    EXPECT_TRUE(fichier.contains("\r\nLibelleRepas=Sandwich\r\nDatePhoto=02/03/2025 18:00:01\r\n"));
    // A key the profile does not read is not written either: the unread 0 in the settings must not
    // replace the 4 in the file.
    EXPECT_FALSE(fichier.contains("GroupeID=0"));
    EXPECT_FALSE(fichier.contains("AnneeScolaire"));
}

// Random damage to a meal kiosk's file read offline: either every number
// reads as Qt reads it and the file is saved back with all its lines, or the
// read stops on one key with its French reason, the numbers before it read,
// the ones after it untouched, and the file left as it was.
TEST_F(KioskIniFichier, FichiersAbimesAuHasard)
{
    // A valid file to start from. OptionExterneBorne, OptionFacturerBorne and OptionPersonnelBorne
    // are left out so that the absent rules are used in undamaged rounds of reading too, and the
    // label holds a Windows-1252 byte.
    const QByteArray bon =
        "Mode=0\r\nTypeRepas=12\r\nLibelleRepas=Cr\xEApe\r\nAnneeScolaire=2024\r\nMultipleRepas=1\r\n"
        "NumeroDoc=3\r\nAffichageRepas=1\r\nGroupeID=4\r\nBorneID=-2\r\nModeEnReseau=1\r\n"
        "LimitationService=1,3\r\nCode_Secu=4321\r\nOptionInterneBorne=0\r\n";
    // The numbers in reading order; -1: an absent key keeps the value held.
    const struct
    {
        const char *cle;
        int KioskSettings::*champ;
        int absent;
    } nombres[] = {{"Mode", &KioskSettings::Mode, -1},
                   {"TypeRepas", &KioskSettings::TypeRepas, -1},
                   {"AnneeScolaire", &KioskSettings::AnneeScolaire, -1},
                   {"NumeroDoc", &KioskSettings::NumeroDoc, 1},
                   {"AffichageRepas", &KioskSettings::AffichageRepas, 0},
                   {"GroupeID", &KioskSettings::GroupeID, 0},
                   {"BorneID", &KioskSettings::BorneID, 0},
                   {"Code_Secu", &KioskSettings::Code_Secu, 0},
                   {"OptionExterneBorne", &KioskSettings::OptionExterneBorne, 1},
                   {"OptionInterneBorne", &KioskSettings::OptionInterneBorne, 1},
                   {"OptionFacturerBorne", &KioskSettings::OptionFacturerBorne, 1},
                   {"OptionPersonnelBorne", &KioskSettings::OptionPersonnelBorne, 1}};
    // Put in every number before the read; a field that still holds it was not touched. It differs
    // from every absent default in the table.
    constexpr int kTemoin = 777;
    // The length is given because the last byte is a NUL, at which a plain C string would stop.
    // The set favours digits, signs, blanks and line ends, which break numbers and lines, and adds
    // bytes outside ASCII.
    const QByteArray alphabet("0123456789+-= x\r\n\t\xE9\x81\0", 21);
    // Group 1 is the refused value and group 2 its key. The option lets the dot also match a line
    // break, should a damaged value contain one.
    const QRegularExpression motif(
        QStringLiteral("^« (.*) » n'est pas un nombre entier valide \\(clé (\\w+)\\)\\.$"),
        QRegularExpression::DotMatchesEverythingOption);
    // A constant seed gives the same damage on each run, so a failing round can be reproduced.
    QRandomGenerator random(1830);
    // Counts of the two outcomes. Without the minimum checked at the end, a change that made
    // almost every round fall on one side would leave the other nearly untested and still pass.
    int lus = 0, refuses = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray octets = bon;
        // One round in 25, that is 120 of the 3000, also cuts the file short, possibly down to
        // nothing.
        if (round % 25 == 24)
            octets.truncate(random.bounded(int(octets.size())));
        const int mutations = 1 + random.bounded(3);
        // The emptiness test comes before each draw because a cut or a removal may have emptied
        // the array, and then no valid position is left to choose.
        for (int m = 0; m < mutations && !octets.isEmpty(); ++m) {
            const int at = random.bounded(int(octets.size()));
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            switch (random.bounded(3)) {
            case 0:
                octets[at] = c;
                break;
            case 1:
                octets.insert(at, c);
                break;
            default:
                octets.remove(at, 1);
            }
        }
        IniEcrire(Chemin(), octets);
        // Loaded before ReadSettings, which may save the file. This copy is the reference for what
        // the damaged bytes contain, with the same key lookup for duplicates and case.
        KioskIniFile fichier(Chemin());
        fichier.Load();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        KioskIni ini = HorsLigne(KioskProfile::MealKiosk);
        for (const auto &n : nombres)
            ini.Settings.*n.champ = kTemoin;
        SCOPED_TRACE(octets.toStdString());
        // A number read: as Qt's own reading gives it, or its absent rule.
        const auto commeLu = [&](const auto &n) {
            // The comparison goes one way: a number that was accepted must convert to the same
            // value with Qt. A refused text is not put to Qt, whose conversion is more lenient
            // about blanks around a number.
            const QString texte = fichier.ReadString(QLatin1String(n.cle));
            if (texte.isEmpty()) {
                EXPECT_EQ(ini.Settings.*n.champ, n.absent < 0 ? kTemoin : n.absent) << n.cle;
                return;
            }
            bool ok = false;
            EXPECT_EQ(ini.Settings.*n.champ, texte.toInt(&ok)) << n.cle;
            EXPECT_TRUE(ok) << n.cle;
        };
        if (ini.ReadSettings()) {
            ++lus;
            EXPECT_TRUE(ini.LastError().isEmpty());
            EXPECT_TRUE(boxes.Shown().isEmpty());
            for (const auto &n : nombres)
                commeLu(n);
            KioskIniFile relu(Chemin());
            relu.Load();
            // Lines are compared rather than bytes, because a save may change the line endings.
            EXPECT_EQ(relu.Lines(), fichier.Lines());
            continue;
        }
        ++refuses;
        EXPECT_EQ(boxes.Shown().size(), 1);
        const QRegularExpressionMatch m = motif.match(ini.LastError());
        ASSERT_TRUE(m.hasMatch()) << ini.LastError().toStdString();
        // The message must quote the value as the file has it, under the key it names.
        EXPECT_EQ(m.captured(1), fichier.ReadString(m.captured(2)));
        // Turns true at the refused key. If GroupeID is bad, Mode to AffichageRepas are checked as
        // read, and GroupeID and all the rows after it must still hold 777.
        bool apres = false;
        for (const auto &n : nombres) {
            if (m.captured(2) == QLatin1String(n.cle)) {
                apres = true;
                EXPECT_EQ(ini.Settings.*n.champ, kTemoin) << n.cle;
            } else if (apres) {
                EXPECT_EQ(ini.Settings.*n.champ, kTemoin) << n.cle;
            } else {
                commeLu(n);
            }
        }
        // Fails if the key named in the message is not in the table, in which case the loop would
        // have checked every row as read.
        EXPECT_TRUE(apres);
        EXPECT_EQ(IniLire(Chemin()), octets);
    }
    // Both sides were met often.
    EXPECT_GT(lus, 300);
    EXPECT_GT(refuses, 300);
}

// ---------------------------------------------------------------- with the database

struct IniKiosquesDabord
{
    IniKiosquesDabord() { RegisterKiosksSchema(); }
};

// The order of the bases matters. C++ builds them from left to right, so the schema is registered
// before MealsCatalogueDb starts; swapped, the registration would come after its constructor.
class KioskIniBase : private IniKiosquesDabord, public MealsCatalogueDb
{
protected:
    QString Chemin() const { return dir.filePath(QStringLiteral("ParametreRepas.ini")); }
    // An online kiosk: Offline is left alone and Poste is filled in before any read, because the
    // read registers the machine under this identity.
    KioskIni Borne(KioskProfile profile) const
    {
        KioskIni ini(profile, Chemin());
        ini.Poste = {QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("cantine"), QStringLiteral("BORNE-1"),
                     QStringLiteral("9.1.0.0")};
        return ini;
    }
    static int Machines() { return Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE")); }

    QTemporaryDir dir;
};

TEST_F(KioskIniBase, MealKioskStartUpWithoutAFile)
{
    GlobalParams.ANNEE = 2024;
    GlobalParams.CODE_BORNE = 0;
    // From here the calls follow a kiosk's start: make the file, read it, write it, note the start
    // date. The second read then checks that the machine is not registered twice.
    KioskIni ini = Borne(KioskProfile::MealKiosk);
    ASSERT_TRUE(ini.CreateSettingsFile());
    ASSERT_TRUE(ini.ReadSettings());
    EXPECT_EQ(ini.Settings.Mode, 0);
    EXPECT_EQ(ini.Settings.TypeRepas, -1);
    // The -1 of the new file is copied into the list like any other meal type, so the list is not
    // empty.
    EXPECT_EQ(ini.Settings.RepasChoisis, QList<int>{-1});
    ASSERT_TRUE(ini.WriteSettings());
    ASSERT_TRUE(ini.WriteStartDate());
    ASSERT_TRUE(ini.ReadSettings());
    EXPECT_EQ(ini.Settings.AnneeScolaire, 2024);
    const QByteArray fichier = IniLire(Chemin());
    EXPECT_TRUE(fichier.startsWith("Mode=0\r\nTypeRepas=-1\r\nLibelleRepas=Inconnu\r\nDatePhoto=15/01/2025 "
                                   "10:30:00\r\nRepasMultipleDefaut=0\r\n"));
    EXPECT_TRUE(fichier.contains("\r\nAnneeScolaire=2024\r\n"));
    EXPECT_TRUE(fichier.endsWith("\r\nDerniereDateAllumage=15/01/2025\r\n"));
    // Registered as a touch till, once for both reads.
    EXPECT_EQ(Machines(), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT TYPE_BORNE FROM REPAS_MACHINE")), kTypeBorneCaisse);
    // The read leaves the identifier of the registered row in MachineId.
    EXPECT_EQ(ini.MachineId, Int(QStringLiteral("SELECT REPAS_MACHINE_ID FROM REPAS_MACHINE")));

    // Online the school's code wins over the file's.
    GlobalParams.CODE_BORNE = 1357;
    // The file and the school now disagree, 9999 against 1357, so the result shows which one was
    // used.
    IniEcrire(Chemin(), "Code_Secu=9999\r\n");
    ASSERT_TRUE(ini.ReadSettings());
    EXPECT_EQ(ini.Settings.Code_Secu, 1357);
}

TEST_F(KioskIniBase, TerminalWithoutARowReadsTheFileAndMakesTheRow)
{
    IniEcrire(Chemin(), "ModeBorneCommande=2\r\nSecondeAffichageSolde=6\r\nSecondeTimeOut=0\r\n"
                        "SecondeRefreshEcole=30\r\nMultiSupplement=1\r\nActiveFacture=1\r\nActiveBoutonWindows=yes\r\n");
    KioskIni ini = Borne(KioskProfile::OrderingTerminal);
    // Two rules of flags: OnlySandwich and ConnexionTerminal keep their value
    // when absent, the others are off.
    ini.Settings.OnlySandwich = true;
    // All four flags start as true and none has a key in the file, so the value after the read
    // shows which absent rule each follows.
    ini.Settings.ConnexionTerminal = true;
    ini.Settings.ActiveTraceur = true;
    ini.Settings.DesactiveDateSandwich = true;
    ASSERT_TRUE(ini.ReadSettings()) << ini.LastError().toStdString();
    const KioskSettings &s = ini.Settings;
    EXPECT_EQ(s.ModeBorneCommande, 2);
    EXPECT_EQ(s.SecondeAffichageSolde, 6);
    // A present 0 is a valid number for a required key; only an absent or empty one stops the
    // read.
    EXPECT_EQ(s.SecondeTimeOut, 0);
    EXPECT_EQ(s.SecondeRefreshEcole, 30);
    EXPECT_TRUE(s.MultiSupplement);
    EXPECT_TRUE(s.ActiveFacture);
    EXPECT_FALSE(s.ActiveBoutonWindows);
    EXPECT_TRUE(s.OnlySandwich);
    EXPECT_TRUE(s.ConnexionTerminal);
    EXPECT_FALSE(s.ActiveTraceur);
    EXPECT_FALSE(s.DesactiveDateSandwich);

    TRepasMachines machines;
    // An ASSERT, since the next lines use the first machine and would have none to read if the row
    // had not been made.
    ASSERT_EQ(machines.Count(), 1);
    const TRepasMachine *m = machines.GetMachine(0);
    EXPECT_EQ(m->Id, ini.MachineId);
    EXPECT_EQ(m->TYPE_BORNE, kTypeBorneReservation);
    EXPECT_EQ(m->NOM_MACHINE, QStringLiteral("BORNE-1"));
    // Not from the file, which has no such key: the row records the settings as they stand after
    // the read, including a value that was kept.
    EXPECT_TRUE(m->ONLY_SANDWICH);
    EXPECT_TRUE(m->MULTI_SUPPLEMENT);
    EXPECT_FALSE(m->ACTIVE_BOUTON_WINDOWS);
    EXPECT_EQ(m->MODE_BORNE_COMMANDE, 2);
    EXPECT_EQ(m->SECONDE_AFFICHAGE_SOLDE, 6);
    EXPECT_EQ(m->SECONDE_TIME_OUT, 0);
    EXPECT_EQ(m->SECONDE_REFRESH_ECOLE, 30);

    // With its row the terminal no longer opens the file.
    QFile::remove(Chemin());
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET SECONDE_TIME_OUT = 45, ONLY_SANDWICH = 0"));
    // A new object, so nothing is remembered from the first read. Only the version in its Poste
    // differs: the same row must be found again and updated with it, not doubled.
    KioskIni ensuite = Borne(KioskProfile::OrderingTerminal);
    ensuite.Poste.VERSION_QUIO = QStringLiteral("9.2.0.0");
    ASSERT_TRUE(ensuite.ReadSettings()) << ensuite.LastError().toStdString();
    EXPECT_EQ(ensuite.Settings.SecondeTimeOut, 45);
    EXPECT_FALSE(ensuite.Settings.OnlySandwich);
    // Neither the file, now removed, nor the UPDATE supplies this 2; it was stored in the row when
    // the first read made it.
    EXPECT_EQ(ensuite.Settings.ModeBorneCommande, 2);
    EXPECT_FALSE(QFile::exists(Chemin()));
    EXPECT_EQ(Machines(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VERSION_QUIO FROM REPAS_MACHINE")).toString(),
              QStringLiteral("9.2.0.0"));
}

// Unlike the meal kiosk's numbers, these have no default. The cases cover a key that is absent,
// one that is empty, which gives the same message, and one that is not a number.
TEST_F(KioskIniBase, TerminalStopsOnAMissingOrBadRequiredKey)
{
    const struct
    {
        const char *fichier;
        const char *erreur;
    } cas[] = {
        {"ModeBorneCommande=0\r\nSecondeAffichageSolde=5\r\nSecondeRefreshEcole=1\r\n",
         "La clé SecondeTimeOut est absente du fichier ParametreRepas.ini."},
        {"ModeBorneCommande=0\r\nSecondeAffichageSolde=5\r\nSecondeTimeOut=\r\nSecondeRefreshEcole=1\r\n",
         "La clé SecondeTimeOut est absente du fichier ParametreRepas.ini."},
        {"ModeBorneCommande=un\r\nSecondeAffichageSolde=5\r\nSecondeTimeOut=3\r\nSecondeRefreshEcole=1\r\n",
         "« un » n'est pas un nombre entier valide (clé ModeBorneCommande)."},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.fichier);
        IniEcrire(Chemin(), c.fichier);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        KioskIni ini = Borne(KioskProfile::OrderingTerminal);
        EXPECT_FALSE(ini.ReadSettings());
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, KioskIniErrorText(QString::fromUtf8(c.erreur)));
        // The failure comes before the registration, so no half-filled row is left that the next
        // start would read instead of the file.
        EXPECT_EQ(Machines(), 0);
        EXPECT_EQ(IniLire(Chemin()), QByteArray(c.fichier));
    }
}

TEST_F(KioskIniBase, AFailedRegistrationShowsTheWarningAndSavesNothing)
{
    const QByteArray contenu = "Mode=2\nBorneID=3\n";
    IniEcrire(Chemin(), contenu);
    // With its table gone the registration has to fail, while the file itself reads without
    // trouble.
    ExecSql(QStringLiteral("DROP TABLE REPAS_MACHINE"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    KioskIni ini = Borne(KioskProfile::MealKiosk);
    EXPECT_FALSE(ini.ReadSettings());
    ASSERT_EQ(boxes.Shown().size(), 1);
    // Only the opening sentence is compared, as the text after it comes from the database error.
    EXPECT_TRUE(boxes.Shown().at(0).text.startsWith(KioskIniErrorText(QString())));
    EXPECT_FALSE(ini.LastError().isEmpty());
    // What was read stays; the file is as it was.
    EXPECT_EQ(ini.Settings.Mode, 2);
    EXPECT_EQ(ini.Settings.BorneID, 3);
    EXPECT_EQ(ini.MachineId, 0);
    // The LF endings are still there, so the registration comes before the save: had the file been
    // saved first, they would be CR LF.
    EXPECT_EQ(IniLire(Chemin()), contenu);
}

} // namespace
