// The kiosk's movement files, loss file and print log, and the replay of the
// meals served offline: exactly once, even when a replay is interrupted.

#include "kiosks/JournalBorne.h"
#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace {

// Checks the journal's files byte by byte in a temporary folder, then replays them into
// REPAS_ELEVE and compares the stored rows and the report's counters. JournalFichiers and the
// tests on lines and pairing work without a database. JournalRejeu registers the kiosk schema
// ahead of its meal fixture and gives the replay a context whose lookups read the fixture's own
// maps. A replay test lays down its day files and a loss file first, then calls the journal, which
// removes the loss file once the replay is complete. The random tests use fixed seeds, so a
// failure comes back on the next run.
QByteArray JournalTestCp1252(const QString &text)
{
    QByteArray b;
    for (const QChar c : text)
        b.append(char(Cp1252Code(c)));
    return b;
}

// A file that cannot be opened reads as empty, the same as a file with nothing in it; tests that
// must tell them apart ask QFile::exists or the journal.
QByteArray JournalTestLit(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void JournalTestEcrit(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Readable and writable by the user, by nobody else.
bool JournalTestPrive(const QString &path)
{
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions autres = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Both owner bits must be set and none of the six group and other bits may be.
    return (p & QFile::ReadOwner) && (p & QFile::WriteOwner) && !(p & autres);
}

// Cut at each CR LF; the last piece is what follows the last one.
QList<QByteArray> JournalTestLignes(const QByteArray &octets)
{
    QList<QByteArray> morceaux;
    for (qsizetype debut = 0;;) {
        // "a\r\nb" gives "a" and "b"; "a\r\n" gives "a" and an empty piece. The list therefore
        // always holds at least one piece, and callers may take the last without checking.
        const qsizetype fin = octets.indexOf("\r\n", debut);
        morceaux << octets.mid(debut, fin < 0 ? -1 : fin - debut);
        if (fin < 0)
            return morceaux;
        debut = fin + 2;
    }
}

TDateTime JournalAt(int y, int mo, int d, int h, int mi, int s)
{
    return TDateTime::EncodeDateTime(y, mo, d, h, mi, s, 0);
}

// ---- Files alone: no database.

class JournalFichiers : public ::testing::Test
{
protected:
    ~JournalFichiers() override { Clock::Reset(); }
    QTemporaryDir dir;
    // Built from the path of dir, which has to stay declared above it.
    TJournalBorne journal{dir.path()};
};

TEST_F(JournalFichiers, DayFileNamedWithoutLeadingZeros)
{
    // The second case lies one second before midnight: the time of day must not push the name to
    // the next day.
    const struct
    {
        TDateTime date;
        const char *nom;
    } cas[] = {{JournalAt(2024, 3, 5, 0, 0, 0), "5-3-2024"},
               {JournalAt(2024, 12, 15, 23, 59, 59), "15-12-2024"},
               {JournalAt(2025, 1, 1, 8, 0, 0), "1-1-2025"}};
    for (const auto &c : cas)
        EXPECT_EQ(GetMovementFileName(c.date), QLatin1String(c.nom));
    EXPECT_EQ(journal.MovementFilePath(JournalAt(2024, 3, 5, 9, 0, 0)),
              dir.path() + QStringLiteral("/5-3-2024.csv"));
}

TEST_F(JournalFichiers, LinesGoToTheirOwnDayWithTheHeaderInWindows1252)
{
    QString erreur;
    // This line and the next are one second apart, on either side of midnight, and must land in
    // two files, each with its own header.
    ASSERT_TRUE(
        journal.AppendMovementLine(QStringLiteral("E123"), 4, JournalAt(2025, 1, 15, 23, 59, 59), erreur))
        << erreur.toStdString();
    ASSERT_TRUE(
        journal.AppendMovementLine(QStringLiteral("E123"), 5, JournalAt(2025, 1, 16, 0, 0, 0), erreur))
        << erreur.toStdString();
    ASSERT_TRUE(journal.AppendMovementLine(QStringLiteral("P9"), 4, JournalAt(2025, 1, 16, 12, 5, 7), erreur))
        << erreur.toStdString();
    // The identifier -1 stands for no meal.
    ASSERT_TRUE(
        journal.AppendMovementLine(QStringLiteral("P9"), -1, JournalAt(2025, 1, 17, 12, 0, 0), erreur));
    // The append with identifier -1 answered true, yet it must not even create the day's file.
    EXPECT_FALSE(QFile::exists(journal.MovementFilePath(JournalAt(2025, 1, 17, 0, 0, 0))));

    const QByteArray entete = JournalTestCp1252(kEnteteMouvements) + "\r\n";
    EXPECT_TRUE(entete.contains('\xE9')); // "élève" as one byte
    EXPECT_EQ(JournalTestLit(dir.path() + QStringLiteral("/15-1-2025.csv")),
              entete + "E123;4;15/01/2025;23:59:59\r\n");
    EXPECT_EQ(JournalTestLit(dir.path() + QStringLiteral("/16-1-2025.csv")),
              entete + "E123;5;16/01/2025;00:00:00\r\nP9;4;16/01/2025;12:05:07\r\n");
    EXPECT_TRUE(JournalTestPrive(dir.path() + QStringLiteral("/16-1-2025.csv")));
}

TEST_F(JournalFichiers, TornLastLineSetAsideBeforeTheNextLine)
{
    const QString path = journal.MovementFilePath(JournalAt(2025, 1, 15, 0, 0, 0));
    // The file ends inside its second line, without CR LF, as a write cut short would leave it.
    JournalTestEcrit(path,
                     JournalTestCp1252(kEnteteMouvements) + "\r\nE1;4;15/01/2025;10:00:00\r\nE2;4;15/0");
    QString erreur;
    ASSERT_TRUE(journal.AppendMovementLine(QStringLiteral("E3"), 4, JournalAt(2025, 1, 15, 10, 1, 0), erreur))
        << erreur.toStdString();
    // The torn piece is gone and E3 starts a line of its own; appended directly, it would have run
    // on from "E2;4;15/0" and both meals would be unreadable.
    EXPECT_EQ(JournalTestLit(path), JournalTestCp1252(kEnteteMouvements) +
                                        "\r\nE1;4;15/01/2025;10:00:00\r\nE3;4;15/01/2025;10:01:00\r\n");
    // Searched for rather than compared whole, because the file also has a header line of its own.
    EXPECT_TRUE(
        JournalTestLit(journal.Path(kFichierQuarantaine))
            .contains(JournalTestCp1252(QStringLiteral("15-1-2025.csv;ligne tronquée;E2;4;15/0\r\n"))));

    // Torn in its header: the file gets a whole one back.
    const QString autre = journal.MovementFilePath(JournalAt(2025, 1, 16, 0, 0, 0));
    JournalTestEcrit(autre, "Matricule de l");
    ASSERT_TRUE(journal.AppendMovementLine(QStringLiteral("E4"), 4, JournalAt(2025, 1, 16, 9, 0, 0), erreur));
    EXPECT_EQ(JournalTestLit(autre),
              JournalTestCp1252(kEnteteMouvements) + "\r\nE4;4;16/01/2025;09:00:00\r\n");
}

TEST_F(JournalFichiers, UnwritableFolderAnswersInFrenchAndWritesNothing)
{
    // Two folder levels are missing, so opening the file fails, and the last check makes sure that
    // the journal did not create them.
    TJournalBorne ailleurs(dir.path() + QStringLiteral("/absent/encore"));
    QString erreur;
    EXPECT_FALSE(
        ailleurs.AppendMovementLine(QStringLiteral("E1"), 4, JournalAt(2025, 1, 15, 10, 0, 0), erreur));
    EXPECT_TRUE(
        erreur.startsWith(QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier csv.\r\n"
                                         "Le code d'erreur est :")))
        << erreur.toStdString();
    EXPECT_FALSE(ailleurs.WriteConnectionLossFile(JournalAt(2025, 1, 15, 10, 0, 0), erreur));
    EXPECT_FALSE(ailleurs.AppendPrintLog(JournalAt(2025, 1, 15, 10, 0, 0), erreur));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/absent")).exists());
}

TEST_F(JournalFichiers, CancelRemovesTheOrdersLinesButNeverTheHeader)
{
    const TDateTime t = JournalAt(2025, 1, 15, 11, 0, 0);
    QString erreur;
    // Three lines of the same person and second, told apart by their type alone, so the line left
    // over shows which end was cut.
    for (int type : {4, 5, 6})
        ASSERT_TRUE(journal.AppendMovementLine(QStringLiteral("E1"), type, t, erreur));
    ASSERT_TRUE(journal.RemoveLastMovementLines(2, t, erreur)) << erreur.toStdString();
    const QByteArray entete = JournalTestCp1252(kEnteteMouvements) + "\r\n";
    EXPECT_EQ(JournalTestLit(journal.MovementFilePath(t)), entete + "E1;4;15/01/2025;11:00:00\r\n");
    // Five lines are asked for and one is left: the removal stops at the header and still
    // succeeds.
    ASSERT_TRUE(journal.RemoveLastMovementLines(5, t, erreur)) << erreur.toStdString();
    EXPECT_EQ(JournalTestLit(journal.MovementFilePath(t)), entete);
    // Rewritten whole, still the user's alone.
    EXPECT_TRUE(JournalTestPrive(journal.MovementFilePath(t)));
}

TEST_F(JournalFichiers, LossFileKeepsTheFirstLoss)
{
    QString erreur;
    TDateTime date, heure;
    EXPECT_FALSE(journal.ReadConnectionLoss(date, heure));
    ASSERT_TRUE(journal.WriteConnectionLossFile(JournalAt(2025, 1, 13, 11, 0, 5), erreur))
        << erreur.toStdString();
    // The second loss is accepted with true but leaves the file as it was: the replay must start
    // from the earliest moment, or the meals of the 13th would be passed over.
    ASSERT_TRUE(journal.WriteConnectionLossFile(JournalAt(2025, 1, 14, 8, 0, 0), erreur))
        << erreur.toStdString();
    EXPECT_EQ(JournalTestLit(journal.Path(kFichierPerte)),
              "Date de la perte; Heure de la perte\r\n13/01/2025;11:00:05\r\n");
    ASSERT_TRUE(journal.ReadConnectionLoss(date, heure));
    // Date and time come back as two separate values, as the file holds them.
    EXPECT_EQ(date.ToDate(), QDate(2025, 1, 13));
    EXPECT_EQ(heure.ToTime(), QTime(11, 0, 5));

    // Unreadable values are an error, never a guess.
    JournalTestEcrit(journal.Path(kFichierPerte),
                     "Date de la perte; Heure de la perte\r\n2025-01-13;11h\r\n");
    // Written as a try block because the message is checked too, not only the type of the
    // exception.
    try {
        journal.ReadConnectionLoss(date, heure);
        ADD_FAILURE() << "une perte illisible a été lue";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ne peuvent pas être lues")))
            << e.Message().toStdString();
    }
}

TEST_F(JournalFichiers, PrintLogCreatedOnceThenAppended)
{
    QString erreur;
    ASSERT_TRUE(journal.AppendPrintLog(JournalAt(2025, 1, 15, 9, 0, 0), erreur));
    ASSERT_TRUE(journal.AppendPrintLog(JournalAt(2025, 1, 15, 14, 30, 0), erreur));
    EXPECT_EQ(JournalTestLit(journal.Path(kFichierImpression)),
              "Date impression; Heure impression\r\n15/01/2025;09:00:00\r\n15/01/2025;14:30:00\r\n");
}

// Exactly four fields in fixed widths are accepted. An empty identifier is valid, since a sale at
// the counter has none; a missing seconds part, a one-digit month, a trailing semicolon, the 31st
// of February and 24:00:00 are all refused.
TEST(JournalLignes, OnlyExactLinesRead)
{
    const struct
    {
        const char *texte;
        bool lue;
    } cas[] = {{"E1;4;15/01/2025;10:00:00", true},  {";4;15/01/2025;10:00:00", true},
               {"E1;4;15/01/2025;10:00", false},    {"E1;4;15/1/2025;10:00:00", false},
               {"E1;x;15/01/2025;10:00:00", false}, {"E1;4;15/01/2025;10:00:00;", false},
               {"E1;4;31/02/2025;10:00:00", false}, {"E1;4;15/01/2025", false},
               {"E1;4;15/01/2025;24:00:00", false}, {"E1;4;15/01/2025;10:60:00", false},
               {"E1;4;15/01/2025;1 :00:00", false}, {"E1;4;15-01-2025;10:00:00", false}};
    for (const auto &c : cas) {
        const auto l = LitLigneMouvement(QLatin1String(c.texte));
        EXPECT_EQ(l.has_value(), c.lue) << c.texte;
        if (l)
            EXPECT_EQ(FormatLigneMouvement(*l), QLatin1String(c.texte));
    }
}

// Random damage to movement lines: a line is read exactly when Qt reads its
// four fields as a number, a date and a time in the pinned forms, and then it
// writes back as it stood.
TEST(JournalLignes, LignesMuteesAuHasard)
{
    // A fixed seed makes the 5000 rounds the same at each run.
    QRandomGenerator random(1515);
    // The separators appear twice so that they are drawn more often, since a misplaced one changes
    // the number or the shape of the fields. The accented letter and the null character are added
    // apart.
    const QString alphabet = QStringLiteral("0123456789;;//::-+ E\t\r") + QChar(0xE9) + QChar(0);
    int lues = 0, refusees = 0;
    for (int round = 0; round < 5000; ++round) {
        TLigneMouvement base;
        base.Matricule = QStringLiteral("E%1").arg(random.bounded(1000));
        base.TypeRepasId = random.bounded(20000);
        // Up to 899 days after 1 January 2024, so the dates run to 18 June 2026 and include a 29
        // February.
        base.Date = TDateTime::FromDate(QDate(2024, 1, 1).addDays(random.bounded(900)));
        base.Heure = TDateTime::EncodeTime(random.bounded(24), random.bounded(60), random.bounded(60));
        QString ligne = FormatLigneMouvement(base);
        const int mutations = 1 + random.bounded(3);
        // One to three changes, stopping early if the line becomes empty, as no position could be
        // drawn from it.
        for (int m = 0; m < mutations && !ligne.isEmpty(); ++m) {
            const int at = random.bounded(int(ligne.size()));
            const QChar c = alphabet.at(random.bounded(int(alphabet.size())));
            switch (random.bounded(3)) {
            case 0:
                ligne[at] = c;
                break;
            case 1:
                ligne.insert(at, c);
                break;
            default:
                ligne.remove(at, 1);
            }
        }
        SCOPED_TRACE(ligne.toStdString());
        const QStringList champs = ligne.split(QLatin1Char(';'));
        bool typeLu = false;
        // The checks run from left to right: the field count protects the indexes after it, and
        // toInt sets typeLu before it is read. Writing the number back refuses forms such as "+4"
        // or "007", which toInt alone would accept. The lengths 10 and 8 do the same for the date
        // and the time.
        const bool attendu =
            champs.size() == 4 && QString::number(champs[1].toInt(&typeLu)) == champs[1] && typeLu &&
            champs[2].size() == 10 && QDate::fromString(champs[2], QStringLiteral("dd/MM/yyyy")).isValid() &&
            champs[3].size() == 8 && QTime::fromString(champs[3], QStringLiteral("HH:mm:ss")).isValid();
        const auto l = LitLigneMouvement(ligne);
        EXPECT_EQ(l.has_value(), attendu);
        if (!l) {
            ++refusees;
            continue;
        }
        ++lues;
        EXPECT_EQ(FormatLigneMouvement(*l), ligne);
        // The date must carry no time of day, and the two checks below keep the time a fraction of
        // one day, from 0 up to but not including 1.
        EXPECT_EQ(l->Date, DateOnly(l->Date));
        EXPECT_GE(l->Heure.Value(), 0.0);
        EXPECT_LT(l->Heure.Value(), 1.0);
    }
    // Both sides were met often.
    EXPECT_GT(lues, 500);
    EXPECT_GT(refusees, 500);
}

TEST(JournalAppariement, EachRowPairsOneMovement)
{
    // All the keys share one day, so only the pupil, the type and the second decide a pairing
    // here.
    auto k = [](int eleve, int type, int seconde) {
        TCleRepas c;
        c.EleveId = eleve;
        c.TypeId = type;
        c.Jour = 45672;
        c.Seconde = seconde;
        return c;
    };
    // Three identical movements, two stored rows: the third is left over.
    const QList<TCleRepas> mouvements = {k(1, 4, 100), k(1, 4, 100), k(2, 4, 100), k(1, 4, 100),
                                         k(1, 5, 100)};
    const QList<TCleRepas> lignes = {k(1, 4, 100), k(2, 4, 101), k(1, 4, 100), k(1, 5, 100)};
    // Each result is the index of the row taken, or -1. The first two movements take rows 0 and 2;
    // the third misses row 1 by one second; the fourth equals the first but finds both of its rows
    // taken; the last takes row 3.
    EXPECT_EQ(ApparieRepas(mouvements, lignes), (QList<int>{0, 2, -1, -1, 3}));
    EXPECT_EQ(ApparieRepas(mouvements, {}), (QList<int>{-1, -1, -1, -1, -1}));
}

// ---- The replay into the meal rows.

struct JournalKiosquesDabord
{
    JournalKiosquesDabord() { RegisterKiosksSchema(); }
};

// The private base is listed first so that the kiosk schema is registered before RepasAnneeDb is
// constructed.
class JournalRejeu : private JournalKiosquesDabord, public RepasAnneeDb
{
protected:
    JournalRejeu()
    {
        // Makes 15 January 2025 the current day for the replay, so the day files of these tests
        // run up to today.
        Clock::SetFixed(JournalAt(2025, 1, 15, 16, 0, 0));
        contexte.AnneeScolaire = kYear;
        contexte.BorneId = 7;
        contexte.Machine = QStringLiteral("BORNE-1");
        contexte.Version = QStringLiteral("9.1.2.3");
        // Searches the map at the time of the call, so a pupil that a test adds after this
        // constructor is found too. An unknown identifier gives no value, which the replay reports
        // as a rejected line.
        contexte.FindStudent = [this](const QString &code) -> std::optional<TEleveCds> {
            const auto it = eleves.find(code);
            return it == eleves.end() ? std::nullopt : std::optional<TEleveCds>(it->second);
        };
        contexte.FindStaff = [this](const QString &code) -> std::optional<TPersonnelCds> {
            const auto it = personnels.find(code);
            return it == personnels.end() ? std::nullopt : std::optional<TPersonnelCds>(it->second);
        };
        // externe and autre are copies. Changing them would not change what the lookup returns; a
        // test that needs another kind of pupil uses the reference AddEleve gives back.
        externe = AddEleve("E1", 5001);
        autre = AddEleve("E2", 5002);
        boisson = AddType("Boisson", 3, 0, 120);
        TPersonnelCds p;
        p.Id = 901;
        p.Matricule = QStringLiteral("P1");
        p.TypeTarif = 1;
        personnels[p.Matricule] = p;
    }

    TEleveCds &AddEleve(const char *matricule, int id)
    {
        TEleveCds e;
        e.Id = id;
        e.Matricule = QLatin1String(matricule);
        e.TypeEleve = 1;
        // Returns the element stored in the map, not the local. References into a std::map stay
        // valid when more elements are inserted, so a test may add several pupils and then go on
        // changing each.
        return eleves[e.Matricule] = e;
    }

    // Writes the bytes itself instead of calling AppendMovementLine, so that a test can lay down a
    // foreign header, unreadable lines or lines of another day. A file already there for that day
    // is replaced.
    void Jour(int d, const QStringList &lignes, const QString &entete = kEnteteMouvements)
    {
        QByteArray b = JournalTestCp1252(entete) + "\r\n";
        for (const QString &l : lignes)
            b += JournalTestCp1252(l) + "\r\n";
        JournalTestEcrit(journal.MovementFilePath(Day(2025, 1, d)), b);
    }

    void Perte(int d, int h, int mi, int s)
    {
        QString erreur;
        // The journal keeps the first loss, so this sets the moment only when no loss file is
        // present; tests that call it again do so after a finished replay has removed the former
        // one.
        ASSERT_TRUE(journal.WriteConnectionLossFile(JournalAt(2025, 1, d, h, mi, s), erreur))
            << erreur.toStdString();
    }

    struct Rangee
    {
        int eleve = 0, personnel = 0, type = 0, annee = 0, borne = 0;
        QString heure, machine, version;
        Currency cout;
        bool facturer = false;
        // Compares all the fields, so whole lists of expected and stored rows can be checked in
        // one comparison.
        bool operator==(const Rangee &) const = default;
    };

    // Reads one day's rows in the order of their ids, so a test can also check the order in which
    // the replay saved them.
    static QList<Rangee> Rangees(int d)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE DATE_REPAS = :dJour ORDER BY REPAS_ELEVE_ID"));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(Day(2025, 1, d));
        q.Open();
        QList<Rangee> r;
        for (; !q.Eof(); q.Next()) {
            Rangee x;
            x.eleve = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
            x.personnel = q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger();
            x.type = q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger();
            x.annee = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
            x.borne = q.FieldByName(QStringLiteral("BORNE_ID")).AsInteger();
            // Kept as text in whole seconds, which is as fine as a movement line goes.
            x.heure = q.FieldByName(QStringLiteral("HEURE_REPAS"))
                          .AsDateTime()
                          .ToTime()
                          .toString(QStringLiteral("HH:mm:ss"));
            x.machine = q.FieldByName(QStringLiteral("MACHINE_PRIS")).AsString();
            x.version = q.FieldByName(QStringLiteral("VERSION_QUIO")).AsString();
            x.cout = q.FieldByName(QStringLiteral("COUT")).AsCurrency();
            x.facturer = q.FieldByName(QStringLiteral("FLG_FACTURER")).AsInteger() == 1;
            r << x;
        }
        return r;
    }

    // Builds a movement line of January 2025. The day is padded to two digits because the reader
    // refuses a shorter date: type 4 on day 5 gives "E1;4;05/01/2025;12:00:00".
    QString L(const char *matricule, int type, int d, const char *heure) const
    {
        return QStringLiteral("%1;%2;%3/01/2025;%4")
            .arg(QLatin1String(matricule))
            .arg(type)
            .arg(d, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(heure));
    }

    // A kiosk-made row, as the online recording would have stored it.
    void Stocke(int eleveId, int type, int d, int h, int mi, int s)
    {
        // Sets neither a kiosk id nor a machine name, and the tests still expect the replay to
        // recognise the row: the pupil, type, day and second are enough.
        TRepasEleves repas(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = Day(2025, 1, d);
        r->HEURE_REPAS = TDateTime::EncodeTime(h, mi, s);
        r->FLG_REPAS_PRIS = true;
        repas.Add(r);
        ASSERT_TRUE(repas.Save());
    }

    QTemporaryDir dir;
    TJournalBorne journal{dir.path()};
    TContexteRejeu contexte;
    std::map<QString, TEleveCds> eleves;
    std::map<QString, TPersonnelCds> personnels;
    TEleveCds externe, autre;
    TypeFixture boisson;
};

TEST_F(JournalRejeu, RowsFilledAndPricedForTheLinesOwnPerson)
{
    GlobalParams.FLG_TARIF = true;
    GlobalParams.R_IS_PAYAN = false;
    // A reference into the fixture's map, so the flag set next is what the replay's lookup sees.
    TEleveCds &interne = AddEleve("I1", 5003);
    interne.Interne = true;
    TEleveCds &facture = AddEleve("F1", 5004);
    facture.Facturer = true;
    facture.TypeEleve = 3;
    TEleveCds &retake = AddEleve("S1", 5005);
    retake.Session2 = true;
    retake.TypeEleve = 2;
    // One hour before the first line, so none of the six is held back as already recorded.
    Perte(15, 11, 0, 0);
    Jour(15, {L("E1", repas.id, 15, "12:00:00"), L("I1", repas.id, 15, "12:00:01"),
              L("I1", boisson.id, 15, "12:00:01"), L("F1", repas.id, 15, "12:00:02"),
              L("S1", sandwich.id, 15, "12:00:03"), L("P1", repas.id, 15, "12:00:04")});

    const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
    ASSERT_TRUE(r.Termine) << r.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.Ecrits, 6);
    // Fills in what all the rows share: kiosk 7, the machine and the version, which come from the
    // replay's context and not from the line.
    auto row = [](int eleve, int personnel, int type, int annee, const char *heure, Currency cout,
                  bool facturer) {
        Rangee x{eleve,
                 personnel,
                 type,
                 annee,
                 7,
                 QLatin1String(heure),
                 QStringLiteral("BORNE-1"),
                 QStringLiteral("9.1.2.3"),
                 cout,
                 facturer};
        return x;
    };
    // Pupils pay the price at the index of their TypeEleve: 1 for E1, 3 for F1, 2 for S1. The
    // staff member, with TypeTarif 1, is expected at index 4.
    const QList<Rangee> attendu = {
        row(externe.Id, 0, repas.id, kYear, "12:00:00", repas.tarif[1], false),
        // A boarder's meal is free; his side product is not.
        row(interne.Id, 0, repas.id, kYear, "12:00:01", Currency(), false),
        row(interne.Id, 0, boisson.id, kYear, "12:00:01", boisson.tarif[1], false),
        // Billed to an outside body: the full price, flagged.
        row(facture.Id, 0, repas.id, kYear, "12:00:02", repas.tarif[3], true),
        row(0, 901, repas.id, kYear, "12:00:04", repas.tarif[4], false),
        // The retake pupil eats on last year's account (its rows saved last).
        row(retake.Id, 0, sandwich.id, kYear - 1, "12:00:03", sandwich.tarif[2], false)};
    EXPECT_EQ(Rangees(15), attendu);
    EXPECT_FALSE(journal.ConnectionLossFilePresent());
    // A finished replay leaves neither the loss file nor its own progress file behind.
    EXPECT_FALSE(QFile::exists(journal.Path(kFichierEtatRejeu)));
}

TEST_F(JournalRejeu, ReplayTables)
{
    const struct
    {
        const char *nom;
        int perteJour, perteHeure;
        const char *heures[3]; // three lines of E1's meal on the 15th
        int stockes;           // E1's meal rows of 12:00:00 already there
        // In each case the first three counts add up to the three lines of the file: 2 + 1 + 0 for
        // the first, 2 + 0 + 1 for the second.
        int ecrits, dejaPresents, avantPerte, joursManquants;
    } cas[] = {
        // Three identical lines, one of them stored: two written.
        {"identiques", 15, 8, {"12:00:00", "12:00:00", "12:00:00"}, 1, 2, 1, 0, 0},
        // Loss at 12:00:00: the line of 11:59:59 reached the database before it.
        {"heure de la perte", 15, 12, {"11:59:59", "12:00:00", "12:00:01"}, 0, 2, 0, 1, 0},
        // Days without a file are passed over.
        {"jours manquants", 13, 8, {"12:00:00", "12:00:00", "12:00:01"}, 0, 3, 0, 0, 2},
        // Everything there already: nothing written.
        {"tout présent", 15, 8, {"12:00:00", "12:00:00", "12:00:00"}, 3, 0, 3, 0, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from an empty table; rows left by the case before would pair with its
        // lines and lower the number written.
        QSqlQuery(DataModule1->DBItm->Connection()).exec(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        for (int i = 0; i < c.stockes; ++i)
            Stocke(externe.Id, repas.id, 15, 12, 0, 0);
        Jour(15, {L("E1", repas.id, 15, c.heures[0]), L("E1", repas.id, 15, c.heures[1]),
                  L("E1", repas.id, 15, c.heures[2])});
        // The third case sets the loss on the 13th, and with no file for the 13th or the 14th that
        // makes its two missing days.
        Perte(c.perteJour, c.perteHeure, 0, 0);
        const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
        ASSERT_TRUE(r.Termine) << r.Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.Ecrits, c.ecrits);
        EXPECT_EQ(r.DejaPresents, c.dejaPresents);
        EXPECT_EQ(r.AvantPerte, c.avantPerte);
        EXPECT_EQ(r.JoursManquants, c.joursManquants);
        // No line may be stored twice, so the table holds the rows put there beforehand plus the
        // ones reported as written.
        EXPECT_EQ(Rangees(15).size(), c.ecrits + c.stockes);
        EXPECT_FALSE(journal.ConnectionLossFilePresent());
    }
}

TEST_F(JournalRejeu, BadLinesSetAsideTheOthersRecorded)
{
    Perte(14, 8, 0, 0);
    // A foreign file (another program's log) is never read as movements.
    Jour(14, {L("E1", repas.id, 14, "12:00:00")}, QStringLiteral("Date;Action"));
    // Eight lines: the first and last are written, the one without an identifier is counted apart,
    // and the blank one is not counted at all. The other four are rejected: a cut line, an unknown
    // identifier, an unknown type and a line dated the 14th in the file of the 15th.
    Jour(15,
         {L("E1", repas.id, 15, "12:00:00"), QStringLiteral("E1;4;15/01"), L("X9", repas.id, 15, "12:00:01"),
          L("", repas.id, 15, "12:00:02"), L("E2", 99999, 15, "12:00:03"), QStringLiteral("   "),
          L("E2", repas.id, 14, "12:00:04"), L("E2", sandwich.id, 15, "12:00:05")});
    const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
    ASSERT_TRUE(r.Termine);
    EXPECT_EQ(r.Ecrits, 2);
    EXPECT_EQ(r.SansMatricule, 1);
    EXPECT_EQ(r.Rejetes, 4);
    // The foreign file's only line would have been valid under the right header, so an empty day
    // shows that it was skipped whole.
    EXPECT_TRUE(Rangees(14).isEmpty());
    EXPECT_EQ(Rangees(15).size(), 2);
    EXPECT_EQ(r.FichierQuarantaine, journal.Path(kFichierQuarantaine));
    const QString messages = r.Messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(
        messages.contains(QStringLiteral("Le fichier 14-1-2025.csv n'est pas un fichier de mouvements")));
    EXPECT_TRUE(messages.contains(QStringLiteral("1 vente(s) au comptoir sans matricule")));
    EXPECT_TRUE(messages.contains(r.FichierQuarantaine));
    const QByteArray rejetes = JournalTestLit(r.FichierQuarantaine);
    for (const char *attendu : {"15-1-2025.csv;ligne illisible;E1;4;15/01\r\n", ";matricule inconnu;X9;",
                                ";type de repas inconnu;E2;99999;", ";date d'un autre jour;E2;"})
        EXPECT_TRUE(rejetes.contains(attendu)) << attendu;
}

TEST_F(JournalRejeu, OneLineAloneRecordedOnce)
{
    TRapportRejeu r;
    // The same report goes through three calls and adds up: the first line is written, its repeat
    // is recognised, and the last lacks its time. The last two both answer false, and only the
    // counters tell them apart.
    EXPECT_TRUE(journal.ReplayMovementLine(L("E1", repas.id, 15, "12:30:00"), contexte, r));
    EXPECT_FALSE(journal.ReplayMovementLine(L("E1", repas.id, 15, "12:30:00"), contexte, r));
    EXPECT_FALSE(journal.ReplayMovementLine(QStringLiteral("E1;%1;15/01/2025").arg(repas.id), contexte, r));
    EXPECT_EQ(r.Ecrits, 1);
    EXPECT_EQ(r.DejaPresents, 1);
    EXPECT_EQ(r.Rejetes, 1);
    EXPECT_EQ(Rangees(15).size(), 1);
}

TEST_F(JournalRejeu, UnreadableLossFileWritesNothingAndKeepsIt)
{
    // The day file is in order, so the loss file alone can be what stops the replay.
    Jour(15, {L("E1", repas.id, 15, "12:00:00")});
    JournalTestEcrit(journal.Path(kFichierPerte), "Date de la perte; Heure de la perte\r\nhier;midi\r\n");
    const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
    EXPECT_FALSE(r.Termine);
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages.first().contains(QStringLiteral("rien n'a été enregistré")));
    EXPECT_TRUE(Rangees(15).isEmpty());
    EXPECT_TRUE(journal.ConnectionLossFilePresent());
}

// A database that refuses the meal rows of one pupil while it lives.
class JournalPanne
{
public:
    // The fault is a trigger in the database itself, so the failure arises inside the replay's own
    // inserts. PostgreSQL needs a function for the trigger to call; the other branch raises the
    // error directly in the trigger's body.
    explicit JournalPanne(int eleveId)
    {
        if (Pg()) {
            // Replaced if it exists, because the destructor drops the trigger and leaves the
            // function in place.
            Exec(QStringLiteral("CREATE OR REPLACE FUNCTION journal_panne() RETURNS trigger AS $$ BEGIN "
                                "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Exec(QStringLiteral("CREATE TRIGGER journal_panne BEFORE INSERT ON REPAS_ELEVE FOR EACH ROW "
                                "WHEN (NEW.ELEVE_ID = %1) EXECUTE FUNCTION journal_panne()")
                     .arg(eleveId));
        } else {
            Exec(QStringLiteral(
                     "CREATE TRIGGER journal_panne BEFORE INSERT ON REPAS_ELEVE WHEN NEW.ELEVE_ID = %1 "
                     "BEGIN SELECT RAISE(ABORT, 'panne'); END")
                     .arg(eleveId));
        }
    }
    ~JournalPanne()
    {
        // PostgreSQL names the table when dropping a trigger, while the other form takes only the
        // trigger's name.
        Exec(Pg() ? QStringLiteral("DROP TRIGGER journal_panne ON REPAS_ELEVE")
                  : QStringLiteral("DROP TRIGGER journal_panne"));
    }

private:
    static bool Pg() { return DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL; }
    static void Exec(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
};

TEST_F(JournalRejeu, InterruptedReplayTakenUpWritingNothingTwice)
{
    Perte(13, 8, 0, 0);
    // E2's row is already stored when the replay starts, so nothing is inserted for him on this
    // day and the trigger does not fire.
    Jour(13, {L("E1", repas.id, 13, "12:00:00"), L("E2", repas.id, 13, "12:00:00")});
    Jour(14, {L("E1", repas.id, 14, "12:00:00"), L("E2", repas.id, 14, "12:00:01"),
              L("E1", sandwich.id, 14, "12:00:02")});
    Jour(15, {L("E1", repas.id, 15, "12:00:00")});
    // Day 13 holds the failing pupil too: his row is there already, so that
    // the fault falls in the middle, on day 14.
    Stocke(autre.Id, repas.id, 13, 12, 0, 0);
    {
        // The fault lasts for this block only; its destructor removes the trigger before the
        // second replay.
        JournalPanne panne(autre.Id);
        const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
        EXPECT_FALSE(r.Termine);
        // Only E1's meal of the 13th counts. E1's lines of the 14th went back with the rollback
        // and must not be counted as written.
        EXPECT_EQ(r.Ecrits, 1);
        ASSERT_FALSE(r.Messages.isEmpty());
        EXPECT_TRUE(r.Messages.last().startsWith(
            QStringLiteral("Les repas hors connexion du 14/01/2025 n'ont pas pu être enregistrés")));
        EXPECT_EQ(Rangees(13).size(), 2);
        EXPECT_TRUE(Rangees(14).isEmpty()); // the day's transaction rolled back whole
        // The replay stops at the day that failed and does not go on to the 15th, though its only
        // line could have been written.
        EXPECT_TRUE(Rangees(15).isEmpty());
        EXPECT_TRUE(journal.ConnectionLossFilePresent());
    }
    // Kept to show that taking up the replay leaves the finished day as it was, field by field.
    const QList<Rangee> jour13 = Rangees(13);

    const TRapportRejeu suite = journal.ReplayOfflineMeals(contexte);
    ASSERT_TRUE(suite.Termine) << suite.Messages.join(QLatin1Char('\n')).toStdString();
    // The three lines of the 14th and the one of the 15th.
    EXPECT_EQ(suite.Ecrits, 4);
    EXPECT_EQ(Rangees(13), jour13);
    EXPECT_EQ(Rangees(14).size(), 3);
    EXPECT_EQ(Rangees(15).size(), 1);
    EXPECT_FALSE(journal.ConnectionLossFilePresent());

    // A crash after the commits but before the state was kept: the same loss
    // comes back without its progress, and every line pairs with its row.
    Perte(13, 8, 0, 0);
    const TRapportRejeu encore = journal.ReplayOfflineMeals(contexte);
    ASSERT_TRUE(encore.Termine);
    EXPECT_EQ(encore.Ecrits, 0);
    // All the lines of the three days: 2, 3 and 1.
    EXPECT_EQ(encore.DejaPresents, 6);
    EXPECT_EQ(Rangees(13).size() + Rangees(14).size() + Rangees(15).size(), 6);
}

// Random damage to a day file (torn lines, split lines, foreign bytes) and
// now and then to the loss file: every line is written once, set aside with
// its reason, or counted as before the loss or a counter sale; the rows are
// exactly the lines read whole. A loss that cannot be read writes nothing
// and stays.
TEST_F(JournalRejeu, FichiersAbimesAuHasard)
{
    const TypeFixture types[] = {repas, sandwich, boisson};
    // Undamaged, these seven lines give four rows, one rejected line for the unknown X9, one
    // counter sale and one meal a second before the loss at 08:00:00.
    const QStringList lignes = {L("E1", repas.id, 15, "12:00:00"), L("E2", sandwich.id, 15, "12:00:01"),
                                L("P1", repas.id, 15, "12:00:02"), L("E1", boisson.id, 15, "12:00:03"),
                                L("X9", repas.id, 15, "12:00:04"), L("", repas.id, 15, "12:00:05"),
                                L("E2", repas.id, 15, "07:59:59")};
    const QByteArray entete = JournalTestCp1252(kEnteteMouvements) + "\r\n";
    const QByteArray perte = JournalTestCp1252(kEntetePerte) + "\r\n15/01/2025;08:00:00";
    // CR and LF are in the set, so a change can split a line in two or break the end of one, and
    // the last byte is an accented letter in Windows-1252.
    const QByteArray alphabet("0123456789;/: E\r\n\xE9", 18);
    // Takes the bytes by value: the caller's text stays whole and each round starts from undamaged
    // data.
    const auto mute = [&](QRandomGenerator &random, QByteArray octets) {
        const int mutations = 1 + random.bounded(3);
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
        return octets;
    };
    QRandomGenerator random(1944);
    int ecrits = 0, rejetes = 0, pertesRefusees = 0;
    for (int round = 0; round < 250; ++round) {
        QSqlQuery(DataModule1->DBItm->Connection()).exec(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        // Hidden files are listed too, so no loss, progress or quarantine file of an earlier round
        // is left in the folder.
        for (const QString &nom : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(nom));
        QByteArray donnees;
        for (const QString &l : lignes)
            donnees += JournalTestCp1252(l) + "\r\n";
        // One round in eight, 31 of the 250, damages the loss file and leaves the movements whole;
        // the others do the reverse, so each round has one source of damage.
        const bool perteAbimee = round % 8 == 7;
        if (!perteAbimee)
            donnees = mute(random, donnees);
        JournalTestEcrit(journal.MovementFilePath(Day(2025, 1, 15)), entete + donnees);
        // The header line is kept up to its LF and only the values after it are damaged.
        const QByteArray fichierPerte = perteAbimee ? perte.left(perte.indexOf('\n') + 1) +
                                                          mute(random, perte.mid(perte.indexOf('\n') + 1))
                                                    : perte;
        JournalTestEcrit(journal.Path(kFichierPerte), fichierPerte);
        SCOPED_TRACE(QString::fromLatin1(donnees + "|" + fichierPerte).toStdString());

        TDateTime dateLue, heureLue;
        bool perteLue = false, perteRefusee = false;
        try {
            // Read before the replay, which removes the file when it finishes. The damage may also
            // leave a valid but different date or time, and the expected rows below are worked out
            // from what was really read.
            perteLue = journal.ReadConnectionLoss(dateLue, heureLue);
        } catch (const Exception &) {
            perteRefusee = true;
        }
        const TRapportRejeu r = journal.ReplayOfflineMeals(contexte);
        const QList<Rangee> rangees = Rangees(15);
        QSqlQuery toutes(DataModule1->DBItm->Connection());
        ASSERT_TRUE(toutes.exec(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")) && toutes.next());
        // No row on any other day.
        EXPECT_EQ(toutes.value(0).toInt(), rangees.size());
        if (perteRefusee) {
            ++pertesRefusees;
            EXPECT_FALSE(r.Termine);
            ASSERT_EQ(r.Messages.size(), 1);
            EXPECT_TRUE(
                r.Messages.first().contains(QStringLiteral("rien n'a été enregistré")) ||
                r.Messages.first().contains(QStringLiteral("n'est pas un fichier de perte de connexion")))
                << r.Messages.first().toStdString();
            EXPECT_TRUE(rangees.isEmpty());
            // Byte for byte the damaged file: a refused loss is not rewritten either.
            EXPECT_EQ(JournalTestLit(journal.Path(kFichierPerte)), fichierPerte);
            continue;
        }
        ASSERT_TRUE(r.Termine) << r.Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(journal.ConnectionLossFilePresent());
        // The day's lines as the file holds them: complete ones, then a torn end.
        QList<QByteArray> morceaux = JournalTestLignes(donnees);
        // Whatever follows the last CR LF. It is empty when the file ends cleanly, otherwise it is
        // the torn line that must be set aside.
        const QByteArray dechire = morceaux.takeLast();
        // A changed digit can move the loss past the 15th, and then the day's file is not replayed
        // at all.
        const bool rejoue = perteLue && DateOnly(dateLue) <= Day(2025, 1, 15);
        int comptees = dechire.isEmpty() ? 0 : 1;
        QStringList attendues;
        for (const QByteArray &m : std::as_const(morceaux)) {
            QString texte;
            // The cast keeps bytes of 0x80 and above from becoming negative on platforms where
            // char is signed.
            for (const char b : m)
                texte += Cp1252Char(static_cast<unsigned char>(b));
            if (TrimBlanks(texte).isEmpty())
                continue;
            // Counted before the checks below, because rejected lines and lines before the loss
            // are part of the sum compared later; blank lines are not.
            ++comptees;
            const auto l = LitLigneMouvement(texte);
            if (!l || !rejoue || l->Date != Day(2025, 1, 15))
                continue;
            // Holds only on the day of the loss, and only for strictly earlier times: a meal at
            // the very second of the loss is expected among the rows.
            if (DateOnly(dateLue) == l->Date && l->Heure.Value() < heureLue.Value())
                continue;
            const auto eleve = eleves.find(l->Matricule);
            const auto personnel = personnels.find(l->Matricule);
            const bool typeConnu = std::any_of(std::begin(types), std::end(types),
                                               [&](const TypeFixture &t) { return t.id == l->TypeRepasId; });
            // A line gives a row only if both its type and its person are known. The text compared
            // is pupil, staff member, type and time, with 0 for whichever person the line does not
            // name.
            if (typeConnu && (eleve != eleves.end() || personnel != personnels.end()))
                attendues << QStringLiteral("%1/%2/%3/%4")
                                 .arg(eleve != eleves.end() ? eleve->second.Id : 0)
                                 .arg(eleve != eleves.end() ? 0 : personnel->second.Id)
                                 .arg(l->TypeRepasId)
                                 .arg(l->Heure.ToTime().toString(QStringLiteral("HH:mm:ss")));
        }
        QStringList ecrites;
        for (const Rangee &x : rangees)
            ecrites << QStringLiteral("%1/%2/%3/%4").arg(x.eleve).arg(x.personnel).arg(x.type).arg(x.heure);
        // Sorting leaves repeated entries in both lists, so a line written twice or left out still
        // shows, while the order of saving does not matter.
        attendues.sort();
        ecrites.sort();
        EXPECT_EQ(ecrites, attendues);
        EXPECT_EQ(r.Ecrits, ecrites.size());
        // The table was emptied at the start of the round, so no line can find a row already
        // there.
        EXPECT_EQ(r.DejaPresents, 0);
        // Each counted line must fall into exactly one of the four counters. When the loss lies
        // after the 15th the file is not replayed and the sum says nothing.
        if (rejoue)
            EXPECT_EQ(r.Ecrits + r.AvantPerte + r.SansMatricule + r.Rejetes, comptees);
        // Each line set aside once, with its file and reason.
        const QByteArray quarantaine = JournalTestLit(journal.Path(kFichierQuarantaine));
        EXPECT_EQ(quarantaine.isEmpty(), r.Rejetes == 0);
        int mises = 0;
        QList<QByteArray> mis = JournalTestLignes(quarantaine);
        // The quarantine file ends with CR LF, so its last piece is empty and is not a line.
        mis.removeLast();
        for (const QByteArray &q : std::as_const(mis)) {
            if (q.startsWith("Fichier;Motif;Ligne"))
                continue;
            ++mises;
            EXPECT_TRUE(q.startsWith("15-1-2025.csv;ligne illisible;") ||
                        q.startsWith("15-1-2025.csv;ligne tronqu") ||
                        q.startsWith("15-1-2025.csv;matricule inconnu;") ||
                        q.startsWith("15-1-2025.csv;type de repas inconnu;") ||
                        q.startsWith("15-1-2025.csv;date d'un autre jour;"))
                << q.toStdString();
        }
        EXPECT_LE(mises, r.Rejetes);
        ecrits += r.Ecrits;
        rejetes += r.Rejetes;
    }
    // Lower limits over the whole run: without them the rounds could pass while hardly ever
    // writing a row, rejecting a line or refusing a loss file.
    EXPECT_GT(ecrits, 300);
    EXPECT_GT(rejetes, 100);
    EXPECT_GT(pertesRefusees, 5);
}

} // namespace
