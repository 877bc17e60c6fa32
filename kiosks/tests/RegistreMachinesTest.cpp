// The kiosk computers' rows: found by address and user, one row per computer
// and user however many kiosks register at once, the meal settings' save
// leaving what the kiosk wrote, and an older database's doubles merged.
// A row for any user is stored by the meal settings with a NULL user.

#include "kiosks/Class_RepasMachine.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/MealsCatalogueFixture.h"
#include "platform/Schema.h"
#include "tests/support/database/TestDatabase.h"

#include <QVariant>

#include <vector>

namespace {

// Bases are constructed in the order they are declared, so deriving from this one first has the
// kiosks schema registered before the MealsCatalogueDb part of the fixture is built.
struct RegistreKiosquesDabord
{
    RegistreKiosquesDabord() { RegisterKiosksSchema(); }
};

// Poste() gives each kiosk this one address, so in the tests that register kiosks the user alone
// tells two rows apart.
const QString kRegistreMac = QStringLiteral("00-1A-2B-3C-4D-5E");

class RegistreMachines : private RegistreKiosquesDabord, public MealsCatalogueDb
{
protected:
    // A row as an older program or the meal settings left it; a null user
    // or address is written NULL.
    static void Ligne(int id, const char *mac, const char *user, int flagPersonnel = 0)
    {
        // Plain SQL, past TRepasMachines, lets a test choose the id and leave states such as
        // doubles or a NULL address. The table's indexes still apply: a second row for the same
        // address and user throws while UX_REPAS_MACHINE_1 exists.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO REPAS_MACHINE (REPAS_MACHINE_ID, ADRESSE_MAC, USER_WINDOWS, "
                                   "NOM_MACHINE, SURNOM_MACHINE, TYPE_BORNE, FLG_NEW_PERSONNEL) VALUES (:iId, :sMac, "
                                   ":sUser, :sNom, :sSurnom, 2, :iFlag)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        if (mac)
            q.ParamByName(QStringLiteral("sMac")).SetAsString(QString::fromLatin1(mac));
        else
            q.ParamByName(QStringLiteral("sMac")).Clear();
        // A null pointer and "" give different rows: the first is stored as NULL, the second is
        // bound as an empty text. Tests use both forms for the row open to any user.
        if (user)
            q.ParamByName(QStringLiteral("sUser")).SetAsString(QString::fromLatin1(user));
        else
            q.ParamByName(QStringLiteral("sUser")).Clear();
        // ANCIEN serves as a marker: a row that still holds it was not refreshed by a
        // registration. The surname carries the id, so the row that survives a merge can be
        // recognised.
        q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("ANCIEN"));
        q.ParamByName(QStringLiteral("sSurnom")).SetAsString(QStringLiteral("Surnom %1").arg(id));
        q.ParamByName(QStringLiteral("iFlag")).SetAsInteger(flagPersonnel);
        q.ExecSQL();
    }

    static TPosteBorne Poste(const QString &user, const char *nom = "BORNE-1", const char *version = "9.1.0.0")
    {
        return {kRegistreMac, user, QString::fromLatin1(nom), QString::fromLatin1(version)};
    }

    static std::vector<int> Ids()
    {
        // The collection is made anew at each call, so the ids are those stored at that moment.
        // They keep the collection's order, and comparing with a vector checks that order too.
        std::vector<int> ids;
        TRepasMachines machines;
        for (int i = 0; i < machines.Count(); ++i)
            ids.push_back(machines.GetMachine(i)->Id);
        return ids;
    }

    static QVariant Colonne(int id, const char *colonne)
    {
        // A column name cannot be a bound parameter, hence the text substitution. Reading the
        // column directly shows what is stored, whatever a TRepasMachine in memory still holds.
        return FirstValue(QStringLiteral("SELECT %1 FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %2")
                              .arg(QLatin1String(colonne))
                              .arg(id));
    }
};

TEST_F(RegistreMachines, FoundByExactAddressAndUserOrTheRowForAnyUser)
{
    // Rows 21 and 22 share an address, one for any user and one for cantine. Row 23 has the same
    // address in lower case and must count as another computer.
    Ligne(21, "00-1A-2B-3C-4D-5E", "");
    Ligne(22, "00-1A-2B-3C-4D-5E", "cantine");
    Ligne(23, "00-1a-2b-3c-4d-5e", "eve");
    Ligne(24, "AA-AA-AA-AA-AA-AA", "cantine");
    TRepasMachines machines;
    // The last case ends its address with a blank and must find nothing by either lookup: the
    // address is compared as given, not trimmed.
    const struct
    {
        const char *mac;
        const char *user;
        int machine; // 0: none
        // The id expected from FindByMac, which takes no user: "Cantine" finds no machine by
        // address and user, yet the address alone still gives 24.
        int parMac;
    } cas[] = {
        {"00-1A-2B-3C-4D-5E", "cantine", 21, 21}, // the row for any user comes first
        {"00-1A-2B-3C-4D-5E", "autre", 21, 21},
        {"00-1a-2b-3c-4d-5e", "eve", 23, 23},
        {"00-1a-2b-3c-4d-5e", "cantine", 0, 23}, // case counts in the address
        {"AA-AA-AA-AA-AA-AA", "cantine", 24, 24},
        {"AA-AA-AA-AA-AA-AA", "Cantine", 0, 24}, // and in the user
        {"00-1A-2B-3C-4D-5E ", "cantine", 0, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.mac) + " " + c.user);
        const TRepasMachine *m = machines.FindMachine(QString::fromLatin1(c.mac), QString::fromLatin1(c.user));
        // A null result is turned into 0, so a single comparison covers both the found and the not
        // found cases.
        EXPECT_EQ(m ? m->Id : 0, c.machine);
        const TRepasMachine *parMac = machines.FindByMac(QString::fromLatin1(c.mac));
        EXPECT_EQ(parMac ? parMac->Id : 0, c.parMac);
    }
}

TEST_F(RegistreMachines, RegistrationMakesOrRefreshesOneRow)
{
    // New: the kiosk's identity.
    const int id = TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneCaisse);
    EXPECT_EQ(Ids(), std::vector<int>{id});
    EXPECT_EQ(Colonne(id, "ADRESSE_MAC").toString(), kRegistreMac);
    EXPECT_EQ(Colonne(id, "USER_WINDOWS").toString(), QStringLiteral("cantine"));
    EXPECT_EQ(Colonne(id, "NOM_MACHINE").toString(), QStringLiteral("BORNE-1"));
    EXPECT_EQ(Colonne(id, "VERSION_QUIO").toString(), QStringLiteral("9.1.0.0"));
    EXPECT_EQ(Colonne(id, "TYPE_BORNE").toInt(), kTypeBorneCaisse);

    // Found: refreshed, what the meal settings gave it kept.
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET SURNOM_MACHINE = 'Caisse 1', RESTAURANT_ID = 4"));
    EXPECT_EQ(TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine"), "BORNE-9", "9.2.0.0"),
                                              kTypeBorneCaisse),
              id);
    EXPECT_EQ(Ids(), std::vector<int>{id});
    EXPECT_EQ(Colonne(id, "NOM_MACHINE").toString(), QStringLiteral("BORNE-9"));
    EXPECT_EQ(Colonne(id, "VERSION_QUIO").toString(), QStringLiteral("9.2.0.0"));
    EXPECT_EQ(Colonne(id, "SURNOM_MACHINE").toString(), QStringLiteral("Caisse 1"));
    EXPECT_EQ(Colonne(id, "RESTAURANT_ID").toInt(), 4);

    // Another user of the computer gets his own row.
    const int autre = TRepasMachines::RegisterMachine(Poste(QStringLiteral("eve")), kTypeBorneCaisse);
    // The address is the same as before; the user alone makes this a second row instead of a
    // refresh of the first.
    EXPECT_NE(autre, id);
    EXPECT_EQ(Ids(), (std::vector<int>{id, autre}));
}

TEST_F(RegistreMachines, TheRowForAnyUserIsRefreshedAndKeepsItsEmptyUser)
{
    // The cast is needed because a braced list of "" and a bare nullptr has no common type for the
    // loop to deduce.
    for (const char *vide : {"", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(vide ? "empty" : "NULL");
        // The second pass inserts the same ids and the same row for cantine again, which the
        // unique index would refuse if the first pass's rows were still there.
        ExecSql(QStringLiteral("DELETE FROM REPAS_MACHINE"));
        Ligne(31, "00-1A-2B-3C-4D-5E", vide);
        Ligne(32, "00-1A-2B-3C-4D-5E", "cantine");
        // Row 32 matches the user exactly, yet row 31 must be the one refreshed, the same
        // preference as in FindMachine. Registration and lookup have to agree, or a kiosk would
        // write one row and read another.
        EXPECT_EQ(TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneCaisse), 31);
        EXPECT_EQ(Ids(), (std::vector<int>{31, 32}));
        EXPECT_EQ(Colonne(31, "NOM_MACHINE").toString(), QStringLiteral("BORNE-1"));
        // isEmpty() holds for NULL and for "", so one check serves both passes. Writing cantine
        // here would also give row 31 the same address and user as row 32.
        EXPECT_TRUE(Colonne(31, "USER_WINDOWS").toString().isEmpty());
        EXPECT_EQ(Colonne(32, "NOM_MACHINE").toString(), QStringLiteral("ANCIEN"));
    }
}

TEST_F(RegistreMachines, TwoKiosksOfOneComputerOnTwoConnectionsMakeOneRow)
{
    // A second connection to the same test database plays the other kiosk; it is handed to
    // RegisterMachine as the last argument.
    auto posteB = env.Db().Connect(QStringLiteral("dbitm-borne-b"));
    const int a = TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneCaisse);
    // These settings go in with the second registration only. The row it finds must take them
    // along with the new type and version, although the first registration made it without any.
    TRepasMachine reglages;
    reglages.MODE_BORNE_COMMANDE = 1;
    reglages.SECONDE_TIME_OUT = 20;
    const int b = TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine"), "BORNE-1", "9.5.0.0"),
                                                  kTypeBorneReservation, &reglages, posteB.get());
    EXPECT_EQ(a, b);
    EXPECT_EQ(Ids(), std::vector<int>{a});
    EXPECT_EQ(Colonne(a, "TYPE_BORNE").toInt(), kTypeBorneReservation);
    EXPECT_EQ(Colonne(a, "VERSION_QUIO").toString(), QStringLiteral("9.5.0.0"));
    EXPECT_EQ(Colonne(a, "SECONDE_TIME_OUT").toInt(), 20);

    // The unique index, not the lookup, is what keeps them to one: a row the
    // lookup could not see (another kiosk's, made meanwhile) is refreshed.
    ExecSql(QStringLiteral("DELETE FROM REPAS_MACHINE"));
    Ligne(41, "00-1A-2B-3C-4D-5E", "cantine");
    // Id 42 is free, so the refusal can only come from the address and user being taken already.
    EXPECT_THROW(Ligne(42, "00-1A-2B-3C-4D-5E", "cantine"), Exception);
    EXPECT_EQ(TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneCaisse, nullptr,
                                              posteB.get()),
              41);
    EXPECT_EQ(Ids(), std::vector<int>{41});
}

TEST_F(RegistreMachines, TheMealSettingsSaveLeavesWhatTheKioskWrote)
{
    // Settings given at the first registration are stored with the new row; the administration's
    // copy must show the same three values when it is loaded below.
    TRepasMachine reglages;
    reglages.MODE_BORNE_COMMANDE = 2;
    reglages.SECONDE_TIME_OUT = 30;
    reglages.SECONDE_AFFICHAGE_SOLDE = 5;
    const int id = TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneReservation,
                                                   &reglages);
    // The administration reads the row; the kiosk starts again meanwhile.
    TRepasMachines admin;
    // From here on the administration holds a copy with BORNE-1 and a time-out of 30. The changes
    // made below through other paths leave that copy stale, which is the situation under test.
    ASSERT_EQ(admin.Count(), 1);
    TRepasMachine *m = admin.GetMachine(0);
    EXPECT_EQ(m->MODE_BORNE_COMMANDE, 2);
    EXPECT_EQ(m->SECONDE_TIME_OUT, 30);
    EXPECT_EQ(m->SECONDE_AFFICHAGE_SOLDE, 5);
    auto posteB = env.Db().Connect(QStringLiteral("dbitm-borne-b"));
    TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine"), "BORNE-2", "9.3.0.0"), kTypeBorneReservation,
                                    nullptr, posteB.get());
    // None of these columns is edited by the administration. A save that wrote the whole row would
    // put its stale time-out of 30 back over the 40 set here.
    ExecSql(QStringLiteral("UPDATE REPAS_MACHINE SET SECONDE_TIME_OUT = 40, MODE_CAISSE = 3, NUM_DOC = 2"));

    m->SURNOM_MACHINE = QStringLiteral("Borne du hall");
    m->LOCALISATION = QStringLiteral("Hall d'entrée");
    m->ONLY_SANDWICH = true;
    m->TAILLE_BTN_SUPP = 120;
    // The machine is already in the collection; passing it again hands the edited copy over for
    // the next Save().
    admin.AddMachine(m);
    // The row changed since it was read: the first save is refused, nothing
    // written; the second writes the administration's own changes only.
    EXPECT_THROW(admin.Save(), Exception);
    // Registration gave the row no surname, so a column that is still NULL shows that the refused
    // save did not write part of its changes.
    EXPECT_TRUE(Colonne(id, "SURNOM_MACHINE").isNull());
    EXPECT_EQ(Colonne(id, "NOM_MACHINE").toString(), QStringLiteral("BORNE-2"));
    // No new read or edit comes between the two saves: the refusal must leave the four changes
    // pending in the collection so that simply saving again succeeds.
    ASSERT_TRUE(admin.Save());

    EXPECT_EQ(Colonne(id, "SURNOM_MACHINE").toString(), QStringLiteral("Borne du hall"));
    EXPECT_EQ(Colonne(id, "LOCALISATION").toString(), QStringLiteral("Hall d'entrée"));
    EXPECT_EQ(Colonne(id, "ONLY_SANDWICH").toInt(), 1);
    EXPECT_EQ(Colonne(id, "TAILLE_BTN_SUPP").toInt(), 120);
    // The remaining checks cover columns the administration did not edit; each must hold the last
    // value written elsewhere, such as BORNE-2 from the second registration.
    EXPECT_EQ(Colonne(id, "NOM_MACHINE").toString(), QStringLiteral("BORNE-2"));
    EXPECT_EQ(Colonne(id, "VERSION_QUIO").toString(), QStringLiteral("9.3.0.0"));
    // Still 2 after the second registration, which passed nullptr for the settings: a kiosk
    // starting without settings must not reset the stored ones.
    EXPECT_EQ(Colonne(id, "MODE_BORNE_COMMANDE").toInt(), 2);
    EXPECT_EQ(Colonne(id, "SECONDE_TIME_OUT").toInt(), 40);
    EXPECT_EQ(Colonne(id, "MODE_CAISSE").toInt(), 3);
    EXPECT_EQ(Colonne(id, "NUM_DOC").toInt(), 2);
    EXPECT_EQ(Colonne(id, "TYPE_BORNE").toInt(), kTypeBorneReservation);
}

TEST_F(RegistreMachines, AnOlderDatabasesDoublesAreMergedBeforeTheIndex)
{
    TDatabase &db = *DataModule1->DBItm;
    // Counts the indexes of that name in the engine's own catalogue. UPPER is needed because
    // PostgreSQL folds unquoted names to lower case while SQLite keeps them as written.
    const auto index = [](const char *nom) {
        return FirstValue(TestDatabase::UsesPostgres()
                              ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE UPPER(indexname) = '%1'")
                                    .arg(QLatin1String(nom))
                              : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                               "UPPER(name) = '%1'")
                                    .arg(QLatin1String(nom)))
            .toInt();
    };
    ASSERT_EQ(index("UX_REPAS_MACHINE_1"), 1); // a new database has it
    // The version 2 database: the plain address index and doubled rows.
    ExecSql(QStringLiteral("DROP INDEX UX_REPAS_MACHINE_1"));
    ExecSql(QStringLiteral("CREATE INDEX IX_REPAS_MACHINE_1 ON REPAS_MACHINE (ADRESSE_MAC)"));
    // With the stored version turned back, Schema::Ensure has to take the module from 2 up to 4
    // again, the merge included.
    ExecSql(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 2 WHERE MODULE = 'kiosks'"));
    // Doubles can be inserted only because the unique index was dropped first. Ids 5, 2 and 9 come
    // out of order so that keeping the lowest id differs from keeping the first inserted. Rows 3
    // and 4 are the NULL and the empty form of the same user.
    Ligne(5, "00-1A-2B-3C-4D-5E", "cantine");
    Ligne(2, "00-1A-2B-3C-4D-5E", "cantine");
    // The flag is set on a row that will not survive, so it is kept only if the merge carries it
    // over to row 2.
    Ligne(9, "00-1A-2B-3C-4D-5E", "cantine", 1);
    Ligne(3, "00-1A-2B-3C-4D-5E", nullptr);
    Ligne(4, "00-1A-2B-3C-4D-5E", "");
    Ligne(6, "AA-AA-AA-AA-AA-AA", "cantine");
    Ligne(7, nullptr, nullptr); // rows without an address are no kiosk's: left alone
    Ligne(8, nullptr, nullptr);

    // The second pass runs on the database already merged and must find the same rows, indexes and
    // version: Ensure has to be repeatable.
    for (int passe = 1; passe <= 2; ++passe) {
        SCOPED_TRACE(passe);
        ASSERT_NO_THROW(Schema::Ensure(db));
        // The connection is shared with the rest of the program, so a transaction left open by the
        // merge would take in whatever is written next.
        EXPECT_FALSE(db.InTransaction());
        // Rows 5, 2 and 9 become 2, rows 3 and 4 become 3, and row 6 had no double. Rows 7 and 8
        // both stay, as the merge skips a NULL address.
        EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 6, 7, 8}));
        EXPECT_EQ(Colonne(2, "SURNOM_MACHINE").toString(), QStringLiteral("Surnom 2"));
        EXPECT_EQ(Colonne(2, "FLG_NEW_PERSONNEL").toInt(), 1); // the reload request of row 9
        // Row 6 has the same user as row 9 but another address, so the carried flag must not reach
        // it.
        EXPECT_EQ(Colonne(6, "FLG_NEW_PERSONNEL").toInt(), 0);
        EXPECT_TRUE(Colonne(3, "USER_WINDOWS").isValid());
        EXPECT_EQ(index("UX_REPAS_MACHINE_1"), 1);
        EXPECT_EQ(index("IX_REPAS_MACHINE_1"), 0);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'kiosks'")).toInt(), 4);
    }
    // The kiosk then finds the row it always had: the oldest.
    EXPECT_EQ(TRepasMachines::RegisterMachine(Poste(QStringLiteral("cantine")), kTypeBorneCaisse), 2);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 6, 7, 8}));
}

} // namespace
