// The presence tablet's file and the teachers' presence lines fed damaged,
// random and hostile input: never a crash, the file's French message, the
// file and its folder left as they were, nothing written to the registers.

#include "absences/tests/AbsencesFixture.h"
#include "core/base/Exception.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "kiosks/tablets/PresencesProf.h"
#include "platform/TFileTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nothing for what is no plain file (opening a named pipe would wait).
QByteArray LecteursOctets(const QString &chemin)
{
    // Also empty for a path that does not exist or cannot be opened. When a test compares before
    // and after on a folder or a pipe, it therefore compares two empty arrays, and the folder's
    // entry list is the check that counts.
    if (!QFileInfo(chemin).isFile())
        return QByteArray();
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it. Truncate matters when the
// same path is written again: a shorter content would otherwise keep the tail of the longer one.
void LecteursEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

// Every entry of the folder, hidden ones and folders too.
QStringList LecteursEntrees(const QString &dossier)
{
    // Sorted by name, so that two lists taken at different moments compare equal with a plain ==.
    // QDir::System is what makes a named pipe appear on Unix.
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

TDateTime LecteursJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// A well-formed file: `n` presences of pupils 1..n, first period, 7 October.
void LecteursValide(const QString &chemin, int n)
{
    TOffLineAllPresences l;
    // The arguments are pupil, code, period and date. Codes run through 1..3 and periods through
    // 1..8: i = 9 gives pupil 10, code 1, period 2. Each pupil has one record only, so none
    // replaces another and the file holds exactly `n`.
    for (int i = 0; i < n; ++i)
        l.SetPresence(TOffLinePresence(i + 1, 1 + i % 3, 1 + i % 8, LecteursJour(2024, 10, 7)));
    l.SaveToFile(chemin);
}

// One record of the given raw values, written by the table file itself.
void LecteursBrut(const QString &chemin, const QVariant &eleve, const QVariant &periode, const QVariant &code)
{
    // Goes round TOffLinePresence and takes QVariant, so a 64-bit number reaches the file
    // unshortened. Period comes before code here, as in the columns, while the TOffLinePresence
    // constructor takes the code first.
    TFileTable t;
    AjouteChampsPresences(t);
    t.Append();
    t.SetValue(0, eleve);
    t.SetValue(1, QDate(2024, 10, 7));
    t.SetValue(2, periode);
    t.SetValue(3, code);
    t.Post();
    t.SaveToFile(chemin);
}

// A well-formed file changed behind the reader's back by a statement.
void LecteursRetouche(const QString &chemin, const char *sql)
{
    // The saved table is an SQLite base, so plain SQL can put in it values the table file would
    // not write by itself. The statements rely on the three records made here, for instance the
    // one that aims at rowid 2.
    LecteursValide(chemin, 3);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(chemin).constData(), &db), SQLITE_OK);
    // EXPECT and not ASSERT, so that the base is closed even when the statement fails. The error
    // text has to be taken before sqlite3_close, which ends the handle it belongs to.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// 2^32 has 32 low bits at zero, so adding a small number and then cutting to an int gives that
// small number back: 4294967296 + 5 = 4294967301, which would wrap to 5.
constexpr qint64 kLecteursAuDelaInt = qint64(1) << 32;

// One damaged file and what its reading must give. `prepare` receives a path in an empty folder
// and puts there a file, a folder or a pipe. `lus` counts only when `attendu` is null.
struct LecteursCas
{
    const char *nom;
    std::function<void(const QString &chemin)> prepare;
    // A part of the message; null: the file is read, with that many records.
    const char *attendu;
    int lus = 0;
};

// Built once, at the first call. The lambdas capture nothing and get the path as argument, so the
// list can outlive any test that walks it.
const std::vector<LecteursCas> &LecteursCasFichier()
{
    static const std::vector<LecteursCas> cas = {
        {"tronqué à 100 octets",
         [](const QString &c) {
             // An SQLite header is exactly 100 bytes long: the signature stays whole, but nothing
             // is left of the first page behind it.
             LecteursValide(c, 200);
             LecteursEcrit(c, LecteursOctets(c).left(100));
         },
         "n'a pas pu être lu"},
        {"tronqué au milieu",
         [](const QString &c) {
             LecteursValide(c, 200);
             const QByteArray tout = LecteursOctets(c);
             // The 7 keeps the cut off a page boundary. A base is a whole number of pages of at
             // least 512 bytes, so half its size is a multiple of 256: 8192 bytes would be cut at
             // 4103, inside a page.
             LecteursEcrit(c, tout.left(tout.size() / 2 + 7));
         },
         "n'a pas pu être lu"},
        {"en-tête abîmé d'un bit",
         [](const QString &c) {
             LecteursValide(c, 3);
             QByteArray o = LecteursOctets(c);
             // Byte 3 is the "i" of the signature "SQLite format 3": 0x69 with bit 0x10 flipped
             // becomes 0x79, a "y". Everything else in the file stays good.
             o[3] = char(o.at(3) ^ 0x10);
             LecteursEcrit(c, o);
         },
         "fichier endommagé ou d'un autre format"},
        {"taille de page impossible",
         [](const QString &c) {
             LecteursValide(c, 3);
             QByteArray o = LecteursOctets(c);
             // Bytes 16 and 17 of an SQLite header hold the page size, high byte first. 0xFFFF
             // makes 65535, which is no power of two and so no page size at all.
             o[16] = char(0xFF);
             o[17] = char(0xFF);
             LecteursEcrit(c, o);
         },
         "n'a pas pu être lu"},
        {"rien que des zéros", [](const QString &c) { LecteursEcrit(c, QByteArray(8192, '\0')); },
         "n'a pas pu être lu"},
        {"vide", [](const QString &c) { LecteursEcrit(c, QByteArray()); },
         "ce n'est pas un fichier de table"},
        {"texte UTF-8 avec marque d'ordre",
         [](const QString &c) {
             // The literal is cut in two after the mark because a hexadecimal escape takes every
             // hex digit that follows: the first E of ELEVEID would otherwise join \xBF.
             LecteursEcrit(c, "\xEF\xBB\xBF"
                              "ELEVEID;DATE;PERIODE;TYPEABSENCE\r\n5;07/10/2024;1;1\r\n");
         },
         "n'a pas pu être lu"},
        {"texte UTF-16",
         [](const QString &c) {
             const QString t = QStringLiteral("ELEVEID;DATE\r\n5;07/10/2024\r\n");
             // The length is given in bytes, two for each UTF-16 unit. It cannot be left to a
             // search for the end, as every ASCII character here carries a zero byte.
             LecteursEcrit(c, QByteArray("\xFF\xFE", 2) +
                                  QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2));
         },
         "n'a pas pu être lu"},
        {"retours chariot sans saut de ligne",
         [](const QString &c) { LecteursEcrit(c, "ELEVEID\r5\r6\r7\r"); }, "n'a pas pu être lu"},
        {"texte Latin-1", [](const QString &c) { LecteursEcrit(c, "\xC9l\xE8ve;Pr\xE9sent\n"); },
         "n'a pas pu être lu"},
        // Ids and codes past an int: never read as another pupil or code.
        {"élève au-delà d'un entier",
         [](const QString &c) { LecteursBrut(c, kLecteursAuDelaInt + 5, 1, kPresenceAbsent); },
         "enregistrement 1 : élève 4294967301 inconnu"},
        {"élève négatif", [](const QString &c) { LecteursBrut(c, -3, 1, kPresenceAbsent); },
         "enregistrement 1 : élève -3 inconnu"},
        {"période au-delà d'un entier",
         [](const QString &c) { LecteursBrut(c, 5, kLecteursAuDelaInt + 1, kPresenceAbsent); },
         "enregistrement 1 : période 4294967297 en dehors"},
        {"code au-delà d'un entier", [](const QString &c) { LecteursBrut(c, 5, 1, kLecteursAuDelaInt + 2); },
         "enregistrement 1 : code de présence 4294967298 inconnu"},
        {"date avec un octet nul",
         [](const QString &c) { LecteursRetouche(c, "UPDATE ROWS SET C1 = '2024-10-07' || char(0) || 'x'"); },
         "valeur illisible pour son champ"},
        {"date de huit millions de caractères",
         [](const QString &c) { LecteursRetouche(c, "UPDATE ROWS SET C1 = hex(zeroblob(4000000))"); },
         "valeur illisible pour son champ"},
        {"octets dans le numéro d'élève",
         [](const QString &c) { LecteursRetouche(c, "UPDATE ROWS SET C0 = X'00FF' WHERE rowid = 2"); },
         "valeur d'un autre type que son champ"},
        {"nom de champ en UTF-8 invalide",
         [](const QString &c) {
             // In UTF-8, C3 announces one continuation byte and 28 is none, so the name is broken
             // from its first character. The CAST changes the type to text and leaves the bytes as
             // they are.
             LecteursRetouche(c, "UPDATE FIELDS SET NAME = CAST(X'C3284C' AS TEXT) WHERE POS = 0");
         },
         "ses champs ne sont pas ceux de la table"},
        {"un dossier", [](const QString &c) { ASSERT_TRUE(QDir().mkpath(c + QStringLiteral("/dedans"))); },
         "presences.qio"},
        {"un tube nommé",
         [](const QString &c) { ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0600), 0); },
         "presences.qio"},
        // Marked as a write-ahead-log base: read as it is, without the
        // reader leaving files of its own beside it.
        {"marqué journal WAL",
         [](const QString &c) {
             // In an SQLite header, bytes 18 and 19 are the write and read versions, and 2 in both
             // means write-ahead log. An ordinary opening of such a base may create -wal and -shm
             // files beside it, which the test's entry list would show. The four records are
             // untouched and must all be read.
             LecteursValide(c, 4);
             QByteArray o = LecteursOctets(c);
             o[18] = 2;
             o[19] = 2;
             LecteursEcrit(c, o);
         },
         nullptr, 4},
    };
    return cas;
}

TEST(PresencesEndommagees, HostileFilesAreRefusedNamingTheFileAndLeftAsTheyAre)
{
    for (const LecteursCas &c : LecteursCasFichier()) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(kPresencesFichier);
        // A failed ASSERT inside a preparation leaves only its lambda. The test goes on with
        // whatever is in the folder, so read the first failure of a trace before the others.
        c.prepare(chemin);
        // Taken after the preparation and before the reader exists, so that any later difference
        // comes from the reader alone.
        const QStringList entrees = LecteursEntrees(dossier.path());
        const QByteArray avant = LecteursOctets(chemin);
        try {
            // The reader lives only inside the try block. It is destroyed before the checks on the
            // folder, which therefore also see what its destruction leaves behind.
            const TOffLineAllPresences l(chemin);
            if (c.attendu)
                ADD_FAILURE() << "read";
            else
                EXPECT_EQ(l.Count(), c.lus);
        } catch (const EPresencesHorsLigne &e) {
            // Only the presences' own exception is caught. Any other type leaves the loop and
            // fails the whole test, which is how a raw error from a lower layer would show.
            if (!c.attendu)
                ADD_FAILURE() << "refused: " << e.Message().toStdString();
            else {
                // Asked of every refused case on top of its own text. The folder and the pipe
                // expect no more than the file name, so for them this is the stricter check.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("« presences.qio »")))
                    << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.attendu))) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(LecteursEntrees(dossier.path()), entrees);
        EXPECT_EQ(LecteursOctets(chemin), avant);
    }
}

TEST(PresencesEndommagees, AFileItsOwnerCannotReadIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file of mode 000";
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kPresencesFichier);
    LecteursValide(chemin, 3);
    // An empty set of permissions is mode 000: the content is good and only the access is taken
    // away.
    ASSERT_TRUE(QFile::setPermissions(chemin, QFileDevice::Permissions()));
    // The braces are needed: with parentheses the statement would declare a new variable called
    // `chemin` and not build a reader from the path.
    EXPECT_THROW(TOffLineAllPresences{chemin}, EPresencesHorsLigne);
    // With the rights given back the same file reads in full, which shows that the refusal came
    // from the access and not from the content.
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(TOffLineAllPresences(chemin).Count(), 3);
}

// Random damage to a saved file (bytes changed, cut, or trailing bytes):
// either the file's message, with the file and folder untouched, or records
// whose every value is within its range, which save and read back the same.
TEST(PresencesEndommagees, FichiersAbimesAuHasard)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kPresencesFichier);
    // A fixed seed makes each run draw the same damage. One more or one fewer draw anywhere below
    // shifts all the following ones, and with them the counts checked at the end.
    QRandomGenerator random(2142);
    {
        TOffLineAllPresences l;
        for (int i = 0; i < 40; ++i)
            l.SetPresence(TOffLinePresence(1 + random.bounded(5000), random.bounded(4), random.bounded(11),
                                           LecteursJour(2024, 9, 2) + random.bounded(300)));
        l.SaveToFile(chemin);
    }
    const QByteArray bon = LecteursOctets(chemin);
    int lus = 0, refuses = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        QByteArray octets = bon;
        // Of six draws, 0 cuts the file, 1 lengthens it and 2 to 5 change bytes, so about two
        // rounds in three damage the inside. Each round starts again from the good bytes, so
        // damage never adds up.
        switch (random.bounded(6)) {
        case 0:
            // The new length runs from 0 to size - 1: at least one byte goes, and the file may end
            // up empty.
            octets.truncate(random.bounded(int(octets.size())));
            break;
        case 1:
            for (int k = random.bounded(1, 64); k > 0; --k)
                octets.append(char(random.bounded(256)));
            break;
        default:
            for (int m = 1 + random.bounded(3); m > 0; --m) {
                // Drawn again until the byte is not zero. This comes to an end because the file
                // always keeps non-zero bytes: at most three are changed in a round, and the
                // signature alone has more.
                int at = random.bounded(int(octets.size()));
                while (octets.at(at) == 0) // the free space's zeros mean nothing
                    at = random.bounded(int(octets.size()));
                // Half the time a fresh byte, which can by chance equal the old one and leave the
                // file good; otherwise one flipped bit, which always changes it.
                octets[at] = random.bounded(2) ? char(random.bounded(256))
                                               : char(octets.at(at) ^ (1 << random.bounded(8)));
            }
        }
        LecteursEcrit(chemin, octets);
        try {
            const TOffLineAllPresences l(chemin);
            ++lus;
            // A damaged number can turn one pupil's record into a second one for the same pupil,
            // date and period. The reader may refuse the file or keep a single record, but two
            // with one key must not come out.
            QSet<QString> cles;
            for (int i = 0; i < l.Count(); ++i) {
                const TOffLinePresence &p = *l.Get(i);
                EXPECT_GT(p.ELEVEID, 0);
                EXPECT_TRUE(p.PERIODE >= 0 && p.PERIODE <= kPeriodesMax) << p.PERIODE;
                EXPECT_TRUE(p.Code >= kPresenceAucune && p.Code <= kPresenceRetard) << p.Code;
                EXPECT_TRUE(p.DATE.InRange() && !p.DATE.IsZero());
                const QString cle =
                    QStringLiteral("%1/%2/%3").arg(p.ELEVEID).arg(p.DATE.Value()).arg(p.PERIODE);
                EXPECT_FALSE(cles.contains(cle)) << cle.toStdString();
                cles.insert(cle);
            }
            const QString copie = dossier.filePath(QStringLiteral("copie.qio"));
            l.SaveToFile(copie);
            const TOffLineAllPresences relue(copie);
            // ASSERT because the loop below asks `relue` for every index of `l`: with fewer
            // records it would follow pointers that are not there.
            ASSERT_EQ(relue.Count(), l.Count());
            for (int i = 0; i < l.Count(); ++i) {
                EXPECT_EQ(relue.Get(i)->ELEVEID, l.Get(i)->ELEVEID);
                EXPECT_EQ(relue.Get(i)->DATE, l.Get(i)->DATE);
                EXPECT_EQ(relue.Get(i)->PERIODE, l.Get(i)->PERIODE);
                EXPECT_EQ(relue.Get(i)->Code, l.Get(i)->Code);
            }
            // The copy stands in the watched folder, so it has to go before the entry list is
            // checked at the end of the round.
            QFile::remove(copie);
        } catch (const EPresencesHorsLigne &e) {
            ++refuses;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le fichier « presences.qio »")))
                << e.Message().toStdString();
        } catch (const Exception &e) {
            // Handlers are tried in order, so this one gets only what is not the presences' own
            // exception, such as an error of the table file passed on without being turned into
            // the French message.
            ADD_FAILURE() << "not the file's message: " << e.Message().toStdString();
        }
        // Compared with this round's damaged bytes, not with the good ones: the reader must
        // neither repair nor rewrite what it is given.
        EXPECT_EQ(LecteursOctets(chemin), octets);
        EXPECT_EQ(LecteursEntrees(dossier.path()), QStringList{kPresencesFichier});
    }
    // Both sides were met often.
    EXPECT_GT(lus, 60);
    // Keeps the test from becoming empty: if nearly all of the 400 rounds were refused, or nearly
    // all read, one half of the checks above would hardly run.
    EXPECT_GT(refuses, 60);
}

// ---- the import into the registers

class PresencesImportEndommage : public AbsencesDb
{
protected:
    // Counts the whole table, whatever the pupil or date. COUNT gives one row even on an empty
    // table, so the field can be read without testing for a row.
    static int Absences()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES"));
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

TEST_F(PresencesImportEndommage, AHostileFileImportsNothingAndStays)
{
    auto ecole = LoadYear();
    const int a = school.studentIds.at(0);
    const TDateTime lundi = Day(2025, 1, 13);
    const struct
    {
        const char *nom;
        std::function<void(const QString &)> prepare;
    } cas[] = {
        {"tronqué",
         [&](const QString &c) {
             // Every pupil absent for all eight periods, so that the file is big and an import
             // that used the readable half would add rows and be seen in the count.
             TOffLineAllPresences l;
             for (int id : school.studentIds)
                 for (int periode = 1; periode <= 8; ++periode)
                     l.SetPresence(TOffLinePresence(id, kPresenceAbsent, periode, lundi));
             l.SaveToFile(c);
             const QByteArray tout = LecteursOctets(c);
             LecteursEcrit(c, tout.left(tout.size() / 2));
         }},
        // Read as an int, this pupil's id would be that of the first pupil.
        {"élève au-delà d'un entier",
         [&](const QString &c) { LecteursBrut(c, kLecteursAuDelaInt + a, 1, kPresenceAbsent); }},
        {"texte",
         [](const QString &c) {
             // Cut after the mark for the same reason as the text case above: 5 is a hex digit and
             // would be taken into the escape.
             LecteursEcrit(c, "\xEF\xBB\xBF"
                              "5;13/01/2025;1;2\r");
         }},
        {"un dossier", [](const QString &c) { ASSERT_TRUE(QDir().mkpath(c)); }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(kPresencesFichier);
        c.prepare(chemin);
        const QByteArray avant = LecteursOctets(chemin);
        // Counted again for each case, just before the import. An unchanged count also covers an
        // import that would write its first records and then fail on a later one.
        const int absences = Absences();
        try {
            ImportePresencesHorsLigne(ecole.get(), chemin, QStringLiteral("SECR"));
            ADD_FAILURE() << "imported";
        } catch (const EPresencesHorsLigne &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("« presences.qio »")))
                << e.Message().toStdString();
        }
        EXPECT_EQ(Absences(), absences);
        EXPECT_EQ(LecteursOctets(chemin), avant);
        EXPECT_EQ(LecteursEntrees(dossier.path()), QStringList{kPresencesFichier});
    }
}

// ---- the teachers' presence lines

TEST(PresencesProfLignes, HostileLinesGiveSevenCleanFields)
{
    const QString bom(QChar(0xFEFF));
    // Built from a QChar because a zero written inside a plain literal would end the string there
    // when it is converted.
    const QString nul(QChar(0));
    const QString seul(QChar(0xD800)); // a lone surrogate
    const struct
    {
        const char *nom;
        QString ligne;
        QStringList champs;
    } cas[] = {
        {"vide", QString(), {"", "", "", "", "", "", ""}},
        {"complète",
         "07/10/2024|1|DUPONT|3A|MARTIN Léa|Présent|1",
         {"07/10/2024", "1", "DUPONT", "3A", "MARTIN Léa", "Présent", "1"}},
        {"trop courte", "07/10/2024|1", {"07/10/2024", "1", "", "", "", "", ""}},
        {"trop longue", "a|b|c|d|e|f|3|x|y", {"a", "b", "c", "d", "e", "f", "3"}},
        // What a file read line by line leaves at the ends: the status
        // stays "1" or "3" for its icon.
        {"marque d'ordre", bom + "07/10/2024|1|P|C|E|R|1", {"07/10/2024", "1", "P", "C", "E", "R", "1"}},
        {"CR LF", "a|b|c|d|e|f|1\r\n", {"a", "b", "c", "d", "e", "f", "1"}},
        {"CR seul", "a|b|c|d|e|f|3\r", {"a", "b", "c", "d", "e", "f", "3"}},
        {"CR au milieu", "a\r|b|c|d|e|f|1", {"a", "b", "c", "d", "e", "f", "1"}},
        {"octet nul", "a|Du" + nul + "pont|c|d|e|f|1", {"a", "Du" + nul + "pont", "c", "d", "e", "f", "1"}},
        {"surrogat seul", seul + "|b", {seul, "b", "", "", "", "", ""}},
        {"un million de séparateurs", QString(1000000, QLatin1Char('|')), {"", "", "", "", "", "", ""}},
    };
    // Whole lists are compared, so both the number of fields and their content count. Together the
    // cases fix the rules: short lines are filled with empty fields, anything after the seventh is
    // dropped, a leading mark and the line ends closing a field go, while a zero character or a
    // lone surrogate inside a field stays.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ChampsPresenceProf(c.ligne), c.champs);
    }
}

// Random lines of separators, line ends, marks and foreign characters: always
// seven fields, none holding a separator or ending in a line end, and the
// window's join then cut gives them back.
TEST(PresencesProfLignes, LignesAuHasard)
{
    // Three of the 17 characters are separators, so that long lines often have more than seven
    // fields and short ones fewer. The two surrogate halves can meet by chance and form a valid
    // pair, or stay alone.
    const QString alphabet = QStringLiteral("|||ab1 3é\r\n\t") + QChar(0) + QChar(0xFEFF) + QChar(0xD800) +
                             QChar(0xDC00) + QChar(0xFFFD);
    QRandomGenerator random(3311);
    for (int round = 0; round < 500; ++round) {
        QString ligne;
        // From 0 to 59 characters, so the empty line is drawn too.
        for (int n = random.bounded(60); n > 0; --n)
            ligne += alphabet.at(random.bounded(int(alphabet.size())));
        SCOPED_TRACE(round);
        const QStringList champs = ChampsPresenceProf(ligne);
        ASSERT_EQ(champs.size(), 7);
        for (const QString &f : champs) {
            EXPECT_FALSE(f.contains(QLatin1Char('|')));
            EXPECT_FALSE(f.endsWith(QLatin1Char('\r')) || f.endsWith(QLatin1Char('\n')));
        }
        // This holds only if the first cut leaves nothing for a second one to remove: a first
        // field still starting with a byte order mark, or a field still ending in a line end,
        // would come back shorter.
        EXPECT_EQ(ChampsPresenceProf(champs.join(QLatin1Char('|'))), champs);
    }
}

} // namespace
