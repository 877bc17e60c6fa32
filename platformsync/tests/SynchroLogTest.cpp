// The synchronisation log: rows stamped by the server under their counter,
// listed newest first from a date on, long texts cut to their column.

#include "platformsync/tests/SynchroFixture.h"

#include <QDate>

namespace {

// Needs neither platform nor engine. The registering base is built before m_module, so the
// database is created with the log's table already known.
class SynchroLogTest : public ::testing::Test, private synchrotest::EnregistreSynchroDabord
{
protected:
    TestDataModule m_module;

    // Inserts the row directly because Ajoute takes neither a number nor a date, and the date test
    // has to choose both. The status is fixed at 0.
    static void LigneDatee(int id, TDateTime date, int module, const char *message)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO SYNCHRO_LOG (SYNCHRO_ID, DATE_SYNCHRO, TYPE_MODULE, TYPE_STATUT, "
                           "MESSAGE) VALUES (:i, :d, :m, 0, :s)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(date);
        q.ParamByName(QStringLiteral("m")).SetAsInteger(module);
        q.ParamByName(QStringLiteral("s")).SetAsString(QString::fromUtf8(message));
        q.ExecSQL();
    }
};

TEST_F(SynchroLogTest, AppendsNumberedRowsAndListsThemNewestFirst)
{
    TSynchroLog log(DebutSynchroLogRecent());
    log.Ajoute(13, 2, QStringLiteral("Dupont"), QStringLiteral("4.1.0.0"), QStringLiteral("SECRETARIAT"),
               QStringLiteral("L'erreur 404 s'est produite sur la plateforme"));
    log.Ajoute(46, 0, QStringLiteral("Dupont"), QStringLiteral("4.1.0.0"), QStringLiteral("SECRETARIAT"),
               QStringLiteral("12 aménagements; dont 2 nouveaux"));

    // Both rows can carry the same second, so the date alone would not settle their order. Module
    // 46, added second, is therefore expected at index 0 and module 13 at index 1.
    const std::vector<TLigneSynchroLog> lignes = log.GetLignes();
    ASSERT_EQ(lignes.size(), 2u);
    // Same second on the server: the later number first.
    EXPECT_EQ(lignes[0].NomModule, QStringLiteral("Aménagements raisonnables"));
    EXPECT_EQ(lignes[0].Statut, 0);
    EXPECT_EQ(lignes[0].Message, QStringLiteral("12 aménagements; dont 2 nouveaux"));
    EXPECT_EQ(lignes[1].NomModule, QStringLiteral("Plateforme web"));
    EXPECT_EQ(lignes[1].Statut, 2);
    EXPECT_EQ(lignes[1].NomUtilisateur, QStringLiteral("Dupont"));
    EXPECT_EQ(lignes[1].Version, QStringLiteral("4.1.0.0"));
    EXPECT_EQ(lignes[1].NomPc, QStringLiteral("SECRETARIAT"));
    // Compares the two numbers with each other, not with fixed values: a difference of 1 shows
    // they follow on, wherever the counter started.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MAX(SYNCHRO_ID) - MIN(SYNCHRO_ID) FROM SYNCHRO_LOG")).toInt(),
              1);
    // The server's clock, to the second.
    const QDateTime maintenant = QDateTime::currentDateTime();
    // Two minutes either way leave room for a slow run and a small gap between the two clocks.
    EXPECT_LE(std::abs(lignes[0].Date.ToDateTime().secsTo(maintenant)), 120);
    EXPECT_EQ(lignes[0].DateTexte,
              lignes[0].Date.ToDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

TEST_F(SynchroLogTest, ListsOnlyRowsAfterItsDate)
{
    const QDate aujourdhui = QDate::currentDate();
    // The three dates lie around the 90-day limit used below: 91 days ago falls outside it, 89 and
    // 2 days ago fall inside.
    LigneDatee(1, TDateTime::FromDate(aujourdhui.addDays(-91)), 4, "trop ancien");
    LigneDatee(2, TDateTime::FromDate(aujourdhui.addDays(-89)), 5, "récent");
    LigneDatee(3, TDateTime::FromDate(aujourdhui.addDays(-2)), 6, "avant-hier");

    const auto messages = [](const TSynchroLog &log) {
        QStringList m;
        for (const TLigneSynchroLog &l : log.GetLignes())
            m << l.Message;
        return m;
    };
    EXPECT_EQ(messages(TSynchroLog(TDateTime::FromDate(aujourdhui.addDays(-90)))),
              (QStringList{QStringLiteral("avant-hier"), QStringLiteral("récent")}));
    // The newest row is two days old and still not listed, so the recent log starts later than
    // that.
    EXPECT_TRUE(messages(TSynchroLog(DebutSynchroLogRecent())).isEmpty());
}

TEST_F(SynchroLogTest, CutsLongTextsToTheirColumns)
{
    TSynchroLog log(DebutSynchroLogRecent());
    // Each text is longer than its column: 300 becomes 250 for the user and the PC, 60 becomes 40
    // for the version, 400 becomes 250 for the message. The row is cut and stored, not refused.
    log.Ajoute(0, 5, QString(300, QLatin1Char('u')), QString(60, QLatin1Char('9')),
               QString(300, QLatin1Char('p')), QString(400, QLatin1Char('m')));
    const std::vector<TLigneSynchroLog> lignes = log.GetLignes();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].Message, QString(250, QLatin1Char('m')));
    EXPECT_EQ(lignes[0].NomUtilisateur.size(), 250);
    EXPECT_EQ(lignes[0].NomPc.size(), 250);
    EXPECT_EQ(lignes[0].Version.size(), 40);
}

// The names come from the number alone, so no database is needed. Numbers outside the list, such
// as 47 and -1, give an empty name.
TEST(SynchroLogNoms, ModulesAndStatusesByNumber)
{
    EXPECT_EQ(NomModuleSynchro(0), QStringLiteral("Général"));
    EXPECT_EQ(NomModuleSynchro(32), QStringLiteral("Cloture de l'année antérieure"));
    EXPECT_EQ(NomModuleSynchro(46), QStringLiteral("Aménagements raisonnables"));
    EXPECT_TRUE(NomModuleSynchro(47).isEmpty());
    EXPECT_TRUE(NomModuleSynchro(-1).isEmpty());
    EXPECT_EQ(NomStatutSynchro(4), QStringLiteral("Synchronisation en cours"));
    // Numbers 5 and 9 share one text, although 8, between them, has its own.
    EXPECT_EQ(NomStatutSynchro(5), NomStatutSynchro(9));
    EXPECT_EQ(NomStatutSynchro(8), QStringLiteral("Configuration plateforme"));
}

} // namespace
