// The presence tablet's file, its period settings and its import into the
// absence registers.

#include "absences/tests/AbsencesFixture.h"
#include "core/WorkstationSettings.h"
#include "core/base/Exception.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "platform/TFileTable.h"
#include "platform/TQuery.h"
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Checks the presence list of the tablet in three stages. Records are first put in a list, saved
// to a temporary file and read back, and damaged or foreign files must be refused without being
// altered. Then the period times are written to the user settings, read back and used to turn a
// clock time into a period number. Last, files built with the same list class are imported into
// the database, and the rows of ABSENCES are compared with the records. The settings and the
// current user are shared state, so the tests put them back themselves.
TDateTime Jour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// A file that cannot be opened gives the same empty array as an empty file. Comparing two reads
// therefore proves that a file was kept only if the first read returned bytes.
QByteArray Octets(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empties the whole user key, not just the period values. The sync matters because the functions
// under test take no settings object and open the key on their own.
void ViderReglages()
{
    auto cle = UserRegistryKey();
    cle->clear();
    cle->sync();
}

// ---- the file

TEST(PresencesFichier, NextCodeCyclesThroughTheFourCodes)
{
    // The record starts without a code, and each call moves it one step and returns the new code:
    // none, present, absent, late, then none again. The fourth call proves that the cycle closes.
    TOffLinePresence p(7, kPresenceAucune, 2, Jour(2024, 10, 7));
    EXPECT_EQ(p.NextCode(), kPresencePresent);
    EXPECT_EQ(p.NextCode(), kPresenceAbsent);
    EXPECT_EQ(p.NextCode(), kPresenceRetard);
    EXPECT_EQ(p.NextCode(), kPresenceAucune);
    EXPECT_EQ(TextePresence(kPresencePresent), QStringLiteral("Présent"));
    EXPECT_EQ(TextePresence(kPresenceAbsent), QStringLiteral("Absent"));
    EXPECT_EQ(TextePresence(kPresenceRetard), QStringLiteral("Retard"));
    EXPECT_TRUE(TextePresence(kPresenceAucune).isEmpty());
    EXPECT_EQ(CouleurPresence(kPresencePresent), QColor(146, 177, 237));
    EXPECT_EQ(CouleurPresence(kPresenceAbsent), QColor(215, 0, 0));
    EXPECT_EQ(CouleurPresence(kPresenceRetard), QColor(198, 0, 0));
}

TEST(PresencesFichier, MissingFileIsCreatedEmptyThenSavedAndReadBackInOrder)
{
    QTemporaryDir dossier;
    // The subfolder does not exist in a fresh temporary folder, so the list has to create the
    // folder as well as the file.
    const QString chemin = dossier.filePath(QStringLiteral("sous/presences.qio"));
    {
        // The inner block destroys this list before the file is looked for, so the later list
        // opens a file that is already on disk.
        TOffLineAllPresences vide(chemin);
        EXPECT_EQ(vide.Count(), 0);
    }
    ASSERT_TRUE(QFile::exists(chemin));

    TOffLineAllPresences liste(chemin);
    // Neither the pupils (30, 10, 20) nor the days are in ascending order. A list that sorted its
    // records would fail the comparison after reading back.
    liste.SetPresence(TOffLinePresence(30, kPresenceAbsent, 2, Jour(2024, 10, 8)));
    liste.SetPresence(TOffLinePresence(10, kPresencePresent, 1, Jour(2024, 10, 7)));
    liste.SetPresence(TOffLinePresence(20, kPresenceRetard, 1, Jour(2024, 10, 7)));
    // Same pupil, period and day: the code changes, no second record.
    TOffLinePresence *tenue = liste.SetPresence(TOffLinePresence(30, kPresenceAucune, 2, Jour(2024, 10, 8)));
    EXPECT_EQ(liste.Count(), 3);
    // The returned pointer is the record held at index 0. Replacing a code keeps the record's
    // place, and setting it to none does not remove the record, so the count stays at 3.
    EXPECT_EQ(tenue, liste.Get(0));
    liste.SaveToFile(chemin);

    // A second object reads the file, so the values compared below come from disk and not from the
    // memory of the list that saved them.
    const TOffLineAllPresences relue(chemin);
    ASSERT_EQ(relue.Count(), 3);
    const struct
    {
        int eleve, code, periode;
        TDateTime date;
    } attendues[] = {{30, kPresenceAucune, 2, Jour(2024, 10, 8)},
                     {10, kPresencePresent, 1, Jour(2024, 10, 7)},
                     {20, kPresenceRetard, 1, Jour(2024, 10, 7)}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(relue.Get(i)->ELEVEID, attendues[i].eleve);
        EXPECT_EQ(relue.Get(i)->Code, attendues[i].code);
        EXPECT_EQ(relue.Get(i)->PERIODE, attendues[i].periode);
        EXPECT_EQ(relue.Get(i)->DATE, attendues[i].date);
    }
    EXPECT_EQ(relue.Find(10, 1, Jour(2024, 10, 7) + 0.5), relue.Get(1)); // the day, whatever the hour
    // The period alone differs here, and the day alone on the next line. Either difference is
    // enough for the pupil's record not to match.
    EXPECT_EQ(relue.Find(10, 2, Jour(2024, 10, 7)), nullptr);
    EXPECT_EQ(relue.Find(10, 1, Jour(2024, 10, 8)), nullptr);
}

// A file holding the four fields with one row of the given values.
void EcritBrut(const QString &chemin, const QVariant &eleve, const QVariant &date, const QVariant &periode,
               const QVariant &code)
{
    // The table is filled directly because SetPresence would merge a duplicate instead of writing
    // it. Columns go by position: 0 pupil, 1 date, 2 period, 3 code. The first row is valid, which
    // makes the tested row record 2, the number the messages must give.
    TFileTable t;
    AjouteChampsPresences(t);
    t.Append();
    t.SetValue(0, 5);
    t.SetValue(1, QDate(2024, 10, 7));
    t.SetValue(2, 1);
    t.SetValue(3, 1);
    // This second Append also has to keep the row filled above, since Post is called once, after
    // the last row.
    t.Append();
    t.SetValue(0, eleve);
    t.SetValue(1, date);
    t.SetValue(2, periode);
    t.SetValue(3, code);
    t.Post();
    t.SaveToFile(chemin);
}

TEST(PresencesFichier, BadFilesAreRefusedNamingFileAndRecordAndKeptAsTheyAre)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("presences.qio"));
    struct Cas
    {
        const char *nom;
        // Returns void because the ASSERT macros used in some of the lambdas need it. A failed
        // ASSERT leaves that lambda, not the test.
        std::function<void()> prepare;
        const char *attendu;
    };
    // The lambdas hold chemin by reference and run in the loop below, while it still exists. In
    // the last case the codes differ (1, then 2) but pupil, day and period are equal: these three
    // identify a presence, so the second row is refused whatever its code.
    const Cas cas[] = {
        {"torn",
         [&] {
             TOffLineAllPresences l(chemin);
             for (int i = 0; i < 200; ++i)
                 l.SetPresence(TOffLinePresence(i + 1, kPresencePresent, 1, Jour(2024, 10, 7)));
             l.SaveToFile(chemin);
             // Read before the file is opened again, because opening with WriteOnly empties it.
             // Half of the bytes are then written back, which cuts the table short.
             const QByteArray tout = Octets(chemin);
             QFile f(chemin);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(tout.left(tout.size() / 2));
         },
         "presences.qio"},
        {"foreign: the school file",
         [&] {
             // A well-formed table without rows: its fields alone must be enough to refuse it.
             TFileTable t;
             AjouteChampsHorsLigne(t);
             t.SaveToFile(chemin);
         },
         "ses champs ne sont pas ceux de la table"},
        {"foreign: text",
         [&] {
             QFile f(chemin);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("ELEVEID;DATE;PERIODE;TYPEABSENCE\r\n5;07/10/2024;1;1\r\n");
         },
         "presences.qio"},
        {"code out of range", [&] { EcritBrut(chemin, 6, QDate(2024, 10, 7), 1, 7); },
         "enregistrement 2 : code de présence 7 inconnu"},
        {"period out of range", [&] { EcritBrut(chemin, 6, QDate(2024, 10, 7), 99, 1); },
         "enregistrement 2 : période 99"},
        {"empty field", [&] { EcritBrut(chemin, 6, QVariant(), 1, 1); }, "enregistrement 2 : un champ est vide"},
        {"twice the same", [&] { EcritBrut(chemin, 5, QDate(2024, 10, 7), 1, 2); },
         "enregistrement 2 : l'élève 5 a déjà une présence"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Without this, a case that builds its list on the path would first load what the previous
        // case left there, and fail before preparing its own file.
        QFile::remove(chemin);
        c.prepare();
        const QByteArray avant = Octets(chemin);
        try {
            TOffLineAllPresences l(chemin);
            // Reached when the bad file was accepted. ADD_FAILURE records the failure without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const EPresencesHorsLigne &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.attendu))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("presences.qio"))) << e.Message().toStdString();
        }
        // The constructor creates an empty file when none exists. It must not do the same over a
        // file it could not read, as the presences inside would be lost.
        EXPECT_EQ(Octets(chemin), avant);
    }
}

// ---- periods

TEST(PresencesPeriodes, QuellePeriodeIsTheLastStartNotAfterTheMinute)
{
    const QStringList heures{QStringLiteral("08:25"), QStringLiteral("09:15"), QStringLiteral("10:20")};
    // Period numbers start at 1, and 0 means before the first start. 9:14:59 is still period 1
    // because 09:15 has not been reached, while 9:20 gives 2. The last period has no end, so 23:59
    // gives 3 just as 10:20:30 does.
    const struct
    {
        int h, m, s;
        int attendue;
    } cas[] = {{8, 24, 59, 0}, {8, 25, 0, 1}, {9, 14, 59, 1}, {9, 20, 0, 2}, {10, 20, 30, 3}, {23, 59, 0, 3}, {0, 0, 0, 0}};
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1:%2:%3").arg(c.h).arg(c.m).arg(c.s).toStdString());
        EXPECT_EQ(QuellePeriode(heures, TDateTime::EncodeDateTime(2024, 10, 7, c.h, c.m, c.s)), c.attendue);
    }
    EXPECT_EQ(QuellePeriode({}, TDateTime::EncodeDateTime(2024, 10, 7, 12, 0, 0)), 0);
    EXPECT_EQ(LibellePeriodeTablette(1), QStringLiteral("1re heure"));
    EXPECT_EQ(LibellePeriodeTablette(2), QStringLiteral("2e heure"));
    EXPECT_EQ(LibellePeriodeTablette(10), QStringLiteral("10e heure"));
}

// The settings outlive a test, so they are cleared on both sides: before, against values already
// present, and after, even when an assertion stopped the test.
class PresencesReglages : public ::testing::Test
{
protected:
    void SetUp() override { ViderReglages(); }
    void TearDown() override { ViderReglages(); }
};

TEST_F(PresencesReglages, WrittenSettingsReadBackAndStaleOnesGo)
{
    // Four periods first, then two: the second write must also remove the times of periods 3 and
    // 4. The hour given as 9:15 reads back as 09:15.
    ASSERT_TRUE(EcritReglagesPeriodes({"08:25", "09:15", "10:20", "11:10"}));
    ASSERT_TRUE(EcritReglagesPeriodes({"08:25", "9:15"}));
    WriteRegistryInteger(kHorsLigneAnnee, 2024);
    const TReglagesPeriodes r = LitReglagesPeriodes();
    EXPECT_EQ(r.annee, 2024);
    EXPECT_EQ(r.heures, (QStringList{"08:25", "09:15"}));
    // Reads the key itself, because LitReglagesPeriodes would hide a leftover third time behind a
    // count of 2.
    EXPECT_TRUE(ReadRegistryString(kReglagePeriode + QStringLiteral("3")).isEmpty());
    ViderReglages();
    EXPECT_TRUE(LitReglagesPeriodes().heures.isEmpty()); // nothing set: no period
}

TEST_F(PresencesReglages, ValuesOutOfRangeAreRefusedNamingTheValue)
{
    // The count is stored as text, which lets a case hold a word instead of a number. With a count
    // of 3 and two times, the third reads as an empty value and is the one named. When two times
    // are in the wrong order, the message names the later position, period 2.
    const struct
    {
        const char *nom;
        QString nombre;
        QStringList heures;
        const char *attendu;
    } cas[] = {
        {"too many", QStringLiteral("99"), {}, "« QUIO_NB_PERIODES » du poste vaut 99"},
        {"negative", QStringLiteral("-1"), {}, "« QUIO_NB_PERIODES » du poste vaut -1"},
        {"not a number", QStringLiteral("huit"), {}, "« QUIO_NB_PERIODES » du poste n'est pas un nombre"},
        {"not a time", QStringLiteral("2"), {"08:25", "9h15"}, "« QUIO_PERIODE_2 » du poste (« 9h15 »)"},
        {"missing time", QStringLiteral("3"), {"08:25", "09:15"}, "« QUIO_PERIODE_3 » du poste («  »)"},
        {"out of order", QStringLiteral("2"), {"09:15", "08:25"}, "« QUIO_PERIODE_2 » du poste (08:25) ne vient pas"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // A case may write fewer times than the one before it, whose values would otherwise
        // remain.
        ViderReglages();
        auto cle = UserRegistryKey();
        // Written key by key because EcritReglagesPeriodes takes a list of times and could not
        // store a count that disagrees with it.
        cle->setValue(kReglageNbPeriodes, c.nombre);
        for (int k = 0; k < c.heures.size(); ++k)
            cle->setValue(kReglagePeriode + QString::number(k + 1), c.heures.at(k));
        cle->sync();
        try {
            LitReglagesPeriodes();
            ADD_FAILURE() << "read";
        } catch (const EPresencesHorsLigne &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.attendu))) << e.Message().toStdString();
        }
    }
}

// ---- import into the registers

class PresencesImport : public AbsencesDb
{
protected:
    void SetUp() override
    {
        chemin = dossier.filePath(kPresencesFichier);
        ecole = LoadYear();
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
    }

    struct Ligne
    {
        // justif is the type of the justification, not the key of its row, and 0 when the absence
        // has none.
        int periode, type, justif;
        bool operator==(const Ligne &) const = default;
    };
    // The stored periods of a pupil's day, as the table holds them.
    static std::vector<Ligne> Stockees(int eleveId, TDateTime jour)
    {
        // Reads the table and not the loaded school year, so a change made in memory but not
        // stored does not pass. The ORDER BY lets the result be compared with a literal list.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT HEURE, TYPE_ABSENCE, JUSTIF_ID FROM ABSENCES WHERE ELEVE_ID = :i AND "
                                   "DATE_ABS = :d ORDER BY HEURE"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.Open();
        std::vector<Ligne> lignes;
        for (; !q.Eof(); q.Next()) {
            int justif = 0;
            if (!q.FieldByName(QStringLiteral("JUSTIF_ID")).IsNull()) {
                // The absence row holds the key of a justification, so a second query turns that
                // key into its type.
                TQueryInternal m;
                m.SQL().Add(QStringLiteral("SELECT TYPE_JUSTIF_ID FROM JUSTIFICATIFS WHERE JUSTIF_ID = :j"));
                m.ParamByName(QStringLiteral("j")).SetAsInteger(q.FieldByName(QStringLiteral("JUSTIF_ID")).AsInteger());
                m.Open();
                justif = m.FieldByName(QStringLiteral("TYPE_JUSTIF_ID")).AsInteger();
            }
            lignes.push_back({q.FieldByName(QStringLiteral("HEURE")).AsInteger(),
                              q.FieldByName(QStringLiteral("TYPE_ABSENCE")).AsInteger(), justif});
        }
        return lignes;
    }

    void Ecrit(std::initializer_list<TOffLinePresence> presences)
    {
        // Built without a path, so nothing is loaded from an earlier file. Records go through
        // SetPresence, which keeps one per pupil, period and day.
        TOffLineAllPresences l;
        for (const TOffLinePresence &p : presences)
            l.SetPresence(p);
        l.SaveToFile(chemin);
    }

    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<TEcole> ecole;
    int a = 0, b = 0;
    const TDateTime lundi = Day(2025, 1, 13);
};

TEST_F(PresencesImport, CodesBecomePresenceAbsenceAndLateOnceAndTheFileGoes)
{
    Ecrit({TOffLinePresence(a, kPresencePresent, 1, lundi), TOffLinePresence(a, kPresenceAbsent, 2, lundi),
           TOffLinePresence(a, kPresenceRetard, 3, lundi), TOffLinePresence(a, kPresenceAucune, 4, lundi),
           TOffLinePresence(b, kPresenceAbsent, 1, lundi)});
    // Of the five records, four are stored. The one without a code is counted as ignored, not
    // rejected, so it does not keep the file from being deleted.
    const TImportPresences bilan = ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR"));
    EXPECT_EQ(bilan.enregistres, 4);
    EXPECT_EQ(bilan.ignores, 1);
    EXPECT_TRUE(bilan.rejets.isEmpty());
    EXPECT_FALSE(QFile::exists(chemin));
    // A presence is stored with a justification of type kModelePresent, while absence and lateness
    // have none. Period 4, which had no code, leaves no row.
    EXPECT_EQ(Stockees(a, lundi),
              (std::vector<Ligne>{{1, kPresent, kModelePresent}, {2, kAbsent, 0}, {3, kRetard, 0}}));
    EXPECT_EQ(Stockees(b, lundi), (std::vector<Ligne>{{1, kAbsent, 0}}));

    // The same file again (a copy kept elsewhere): nothing written twice.
    Ecrit({TOffLinePresence(a, kPresencePresent, 1, lundi), TOffLinePresence(a, kPresenceAbsent, 2, lundi),
           TOffLinePresence(b, kPresenceAbsent, 1, lundi)});
    // The year is loaded again so that the second import starts from what the database holds.
    auto relue = LoadYear();
    const TImportPresences encore = ImportePresencesHorsLigne(relue.get(), chemin, QStringLiteral("SECR"));
    EXPECT_EQ(encore.enregistres, 0);
    // Records already stored count as ignored too, here all three.
    EXPECT_EQ(encore.ignores, 3);
    EXPECT_EQ(Stockees(a, lundi).size(), 3u);
    EXPECT_EQ(Stockees(b, lundi).size(), 1u);
}

TEST_F(PresencesImport, RecordsTheYearCannotTakeStayInTheFileTheOthersAreStored)
{
    // Three reasons for rejection, then one good record: an unknown pupil, a period 9 that the day
    // does not have, and a day in 2023. The good one comes last, so a rejection must not stop the
    // run.
    Ecrit({TOffLinePresence(999999, kPresenceAbsent, 1, lundi), TOffLinePresence(a, kPresenceAbsent, 9, lundi),
           TOffLinePresence(a, kPresenceAbsent, 2, Day(2023, 1, 9)), TOffLinePresence(b, kPresenceRetard, 2, lundi)});
    const TImportPresences bilan = ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR"));
    EXPECT_EQ(bilan.enregistres, 1);
    ASSERT_EQ(bilan.rejets.size(), 3);
    EXPECT_TRUE(bilan.rejets.at(0).startsWith(QStringLiteral("Élève 999999 le 13/01/2025, 1re heure : élève inconnu")))
        << bilan.rejets.at(0).toStdString();
    EXPECT_TRUE(bilan.rejets.at(1).contains(QStringLiteral("9e heure : la période")));
    EXPECT_TRUE(bilan.rejets.at(2).contains(QStringLiteral("09/01/2023")));
    EXPECT_EQ(Stockees(b, lundi), (std::vector<Ligne>{{2, kRetard, 0}}));
    EXPECT_TRUE(Stockees(a, lundi).empty());
    // The file is rewritten with the rejected records alone, in their former order, so they can be
    // imported once their cause is gone.
    const TOffLineAllPresences restent(chemin);
    ASSERT_EQ(restent.Count(), 3);
    EXPECT_EQ(restent.Get(0)->ELEVEID, 999999);
    EXPECT_EQ(restent.Get(1)->PERIODE, 9);
}

TEST_F(PresencesImport, WithoutTheRightNothingIsStoredAndTheFileStays)
{
    Ecrit({TOffLinePresence(a, kPresenceAbsent, 1, lundi)});
    const QByteArray avant = Octets(chemin);
    // Session and modification right are granted, so the refusal can come only from the missing
    // authorisation bit.
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = true;
    CurrentUser.Autorisation = 0; // no Absences bit
    EXPECT_THROW(ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR")), EDroitRefuse);
    // Put back at once, because CurrentUser is global and would carry the refusal into later
    // tests.
    CurrentUser = TUser{};
    EXPECT_EQ(Octets(chemin), avant);
    EXPECT_TRUE(Stockees(a, lundi).empty());
}

TEST_F(PresencesImport, ADatabaseFailureHalfWayStoresNothingAndAnotherRunStoresAllOnce)
{
    // The order matters: the first pupil's row must be written before the second's is refused, or
    // nothing would need undoing.
    Ecrit({TOffLinePresence(a, kPresenceAbsent, 1, lundi), TOffLinePresence(b, kPresenceAbsent, 1, lundi)});
    const QByteArray avant = Octets(chemin);
    // The second pupil's row is refused by the server, after the first's.
    TDatabase &db = *DataModule1->DBItm;
    // PostgreSQL needs a separate trigger function, and RETURN NEW lets the other pupils' rows
    // through. The other dialect puts the condition in WHEN and aborts with RAISE.
    if (TestDatabase::UsesPostgres()) {
        db.Execute(QStringLiteral("CREATE FUNCTION PRESENCES_REFUS() RETURNS trigger AS $$ BEGIN IF NEW.ELEVE_ID = %1 "
                                  "THEN RAISE EXCEPTION 'refus'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                       .arg(b));
        db.Execute(QStringLiteral("CREATE TRIGGER PRESENCES_REFUS BEFORE INSERT ON ABSENCES FOR EACH ROW EXECUTE "
                                  "FUNCTION PRESENCES_REFUS()"));
    } else {
        db.Execute(QStringLiteral("CREATE TRIGGER PRESENCES_REFUS BEFORE INSERT ON ABSENCES WHEN NEW.ELEVE_ID = %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'refus'); END")
                       .arg(b));
    }
    EXPECT_ANY_THROW(ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR")));
    EXPECT_EQ(Octets(chemin), avant);
    EXPECT_TRUE(Stockees(a, lundi).empty());

    db.Execute(QStringLiteral("DROP TRIGGER PRESENCES_REFUS") +
               (TestDatabase::UsesPostgres() ? QStringLiteral(" ON ABSENCES") : QString()));
    // The same loaded year is used again after the failure. If it still held the first pupil's
    // absence in memory, that record would count as already stored and the total would be 1
    // instead of 2.
    const TImportPresences bilan = ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR"));
    EXPECT_EQ(bilan.enregistres, 2);
    EXPECT_EQ(Stockees(a, lundi), (std::vector<Ligne>{{1, kAbsent, 0}}));
    EXPECT_EQ(Stockees(b, lundi), (std::vector<Ligne>{{1, kAbsent, 0}}));
    EXPECT_FALSE(QFile::exists(chemin));
}

} // namespace
