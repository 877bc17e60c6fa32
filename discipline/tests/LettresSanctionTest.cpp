// Letter data of sanctions: the schedule texts, the copies, the data file
// read back, the letters of the ticked rows and the logging of their sending.
#include "discipline/LettresSanction.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/GestionSanctions.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

TDateTime LJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

TDateTime LHeure(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0, 0);
}

// Keeps the names in the letter's order, so comparing two of these lists checks the order as well
// as the names.
QStringList NomsAttributs(const TLettreSanction &l)
{
    QStringList n;
    for (const TAttributLettre &a : l.Attributs)
        n << a.Nom;
    return n;
}

TEST(LettresSanctionTextes, ScheduleTextOfBothRoutes)
{
    // Monday 3 March 2025 9:00-10:00, Wednesday 5 March 13:00 without end.
    const TJourSanction lundi{LJour(2025, 3, 3), LHeure(9, 0), LHeure(10, 0)};
    const TJourSanction mercredi{LJour(2025, 3, 5), LHeure(13, 0), TDateTime()};
    const TJourSanction vendredi{LJour(2025, 3, 7), TDateTime(), TDateTime()};
    // The expected texts are built from these, so the table below checks how days and hours are
    // joined, not how a day is spelled.
    const QString l = FormatDayMonth(lundi.Date), m = FormatDayMonth(mercredi.Date),
                  v = FormatDayMonth(vendredi.Date);
    struct Cas
    {
        QList<TJourSanction> jours;
        bool virgules;
        QString attendu;
    };
    // The flag decides what stands before the last day: false gives "et", true keeps a comma. With
    // three days and false, the text runs "A, B et C". A start without an end prints "à 13h00", a
    // day without times prints alone, and no day gives an empty text.
    const QList<Cas> cas = {
        {{lundi, mercredi}, false, l + " de 9h00 à 10h00 et " + m + " à 13h00"},
        {{lundi, mercredi}, true, l + " de 9h00 à 10h00, " + m + " à 13h00"},
        {{lundi, mercredi, vendredi}, false, l + " de 9h00 à 10h00, " + m + " à 13h00 et " + v},
        {{vendredi}, false, v},
        {{}, false, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        EXPECT_EQ(TexteHoraireSanction(c.jours, c.virgules), c.attendu);
    }
    // Ties FormatDayMonth to a literal text; without this, a wrong day name would appear on both
    // sides of the comparisons above and go unnoticed.
    EXPECT_TRUE(l.startsWith(QStringLiteral("lundi 3 mars"))) << l.toStdString();
    EXPECT_EQ(HeureLettre(LHeure(8, 30)), QStringLiteral("8h30"));
    // The follow-up text is the letter's label, a fixed phrase and the full date of the fact; the
    // letters' e-mail subject starts with the same text.
    EXPECT_EQ(TexteSuiviLettre(QStringLiteral("Lettre de retenue"), LJour(2025, 3, 3)),
              QStringLiteral("Lettre de retenue concernant les faits du ") +
                  FormatDateFull(LJour(2025, 3, 3)));
}

TEST(LettresSanctionTextes, CopiesByChannelAgeAndFlags)
{
    struct Cas
    {
        int canal;
        bool billet;
        int courrier2, mail2;
        bool mineur;
        int attendu;
    };
    // By post, a second copy needs both the second responsable's post flag and a pupil under age:
    // flag 1 gives 2 for a minor and 1 otherwise. By e-mail the mail flag is enough, and the first
    // mail row gives 2 for a pupil of age. One channel's flag has no effect on the other, and a
    // notice goes out once whatever the flags.
    const QList<Cas> cas = {
        {kCanalCourrier, false, 1, 0, true, 2}, {kCanalCourrier, false, 1, 0, false, 1},
        {kCanalCourrier, false, 0, 1, true, 1}, {kCanalCourrier, true, 1, 1, true, 1},
        {kCanalMail, false, 0, 1, false, 2},    {kCanalMail, false, 1, 0, true, 1},
        {kCanalMail, true, 0, 1, true, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3/%4/%5")
                         .arg(c.canal)
                         .arg(c.billet)
                         .arg(c.courrier2)
                         .arg(c.mail2)
                         .arg(c.mineur)
                         .toStdString());
        EXPECT_EQ(NombreExemplaires(c.canal, c.billet, c.courrier2, c.mail2, c.mineur), c.attendu);
    }
    // The code is matched in either case, as "LU" and "fr" show. "BE" prints no country at all.
    EXPECT_EQ(PaysResponsable2(QStringLiteral("LU")), QStringLiteral("GRAND DUCHÉ DU LUXEMBOURG"));
    EXPECT_EQ(PaysResponsable2(QStringLiteral("fr")), QStringLiteral("FRANCE"));
    EXPECT_EQ(PaysResponsable2(QStringLiteral("BE")), QString());
}

TEST(LettresSanctionTextes, DataFileReadsBackAsTyped)
{
    TLettreSanction a;
    // Chosen to break a careless writer: quotes, '&' and angle brackets need escaping, and the
    // euro sign doesn't exist in the ISO-8859-1 that the file declares. A raw line break in an XML
    // attribute is read back as a space, so it has to be written as a character reference to
    // survive.
    a.Attributs = {{"NomEleve", "D'Artagnan & <Fils>"},
                   {"PrenomEleve", "Jean \"Jo\""},
                   {"ResumeFait", "Amende de 5 € payée\nle 3/3"},
                   {"EleveID", "12"},
                   {"SanctionID", "34"}};
    TLettreSanction b;
    // Covers the gaps: an attribute present but empty, a pupil number that isn't a number, and no
    // SanctionID.
    b.Attributs = {{"NomEleve", "Ünal"}, {"MailResponsable", ""}, {"EleveID", "x"}};
    const QStringList lignes = LignesDonneesLettres({a, b});
    // Stops the test on a short list, because at(1) below would be out of bounds.
    ASSERT_GE(lignes.size(), 4);
    EXPECT_EQ(lignes.first(), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_EQ(lignes.at(1), QStringLiteral("<Root>"));
    EXPECT_EQ(lignes.last(), QStringLiteral("</Root>"));

    QList<TLettreSanction> lues;
    QString erreur;
    ASSERT_TRUE(LitDonneesLettres(lignes.join(QLatin1Char('\n')), lues, &erreur)) << erreur.toStdString();
    ASSERT_EQ(lues.size(), 2);
    EXPECT_EQ(NomsAttributs(lues.at(0)), NomsAttributs(a));
    for (const TAttributLettre &x : a.Attributs) {
        SCOPED_TRACE(x.Nom.toStdString());
        EXPECT_EQ(lues.at(0).Valeur(x.Nom), x.Valeur);
    }
    // These two fields were not set on the letter that was written; the reader derives them from
    // the EleveID and SanctionID attributes. For the second letter, "x" gives 0.
    EXPECT_EQ(lues.at(0).EleveId, 12);
    EXPECT_EQ(lues.at(0).SanctionId, 34);
    EXPECT_EQ(lues.at(1).Valeur(QStringLiteral("NomEleve")), QStringLiteral("Ünal"));
    // An empty attribute is written and read back as present, which its value alone could not
    // show.
    EXPECT_TRUE(lues.at(1).Possede(QStringLiteral("MailResponsable")));
    EXPECT_EQ(lues.at(1).EleveId, 0);

    // A broken file is refused, the list left as it was.
    QList<TLettreSanction> garde{a};
    // The quote opened before x is not closed, so parsing fails. The list passed in holds one
    // letter beforehand and must still hold it, which means results go to the caller after the
    // whole text has been read.
    EXPECT_FALSE(LitDonneesLettres(QStringLiteral("<Root><Eleve NomEleve=\"x></Root>"), garde, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(garde.size(), 1);
}

// Serves as the first base of the fixture, so both schemas are registered before its database
// members are built.
struct SchemaLettres
{
    SchemaLettres()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

class LettresSanction : private SchemaLettres, public ::testing::Test
{
protected:
    // The body runs after the members are initialised, so the school already has its pupils here.
    LettresSanction()
    {
        e1 = school.studentIds.at(0);
        e2 = school.studentIds.at(1);
    }
    // Opens a new school object on the same data at each call. A test that changes a pupil by SQL
    // can so read the new details, apart from what an earlier object may already hold.
    std::unique_ptr<TEcole> Ecole() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    int Fait(int eleve, TDateTime jour)
    {
        return AddDisciplineFact({eleve, jour, TDateTime(), QStringLiteral("A lancé une craie"), QString(),
                                  QString(), QString(), QStringLiteral("M. Lenoir"), QString(), QString()});
    }
    // Birth date, post and mail flags of the second responsable.
    static void Famille(int eleve, TDateTime naissance, int courrier2, int mail2)
    {
        // Writes straight to the tables, so call it before a school object reads the pupil. The
        // two responsables get different e-mail addresses, which lets the tests tell whose letter
        // is whose, and the second one gets country LU for the page printer's rows.
        ExecSql(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = '%1' WHERE ELEVE_ID = %2")
                    .arg(naissance.ToDate().toString(Qt::ISODate))
                    .arg(eleve));
        ExecSql(
            QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_COURRIER = %1, FLG_RESPONSABLE2_MAIL = %2, "
                           "MAIL = 'resp1@exemple.be', RESPONSABLE2_MAIL = 'resp2@exemple.be', "
                           "RESPONSABLE2_CODE_PAYS = 'LU' WHERE ELEVE_ID = %3")
                .arg(courrier2)
                .arg(mail2)
                .arg(eleve));
    }
    // e1: a postponed detention over two days; e2: an exclusion of one day.
    void Sanctions()
    {
        // The order is fixed by the numbers: a sanction needs its fact's, a planned day its
        // sanction's. The list is loaded last so that it sees all of them.
        faitA = Fait(e1, LJour(2024, 10, 1));
        sA = AddDisciplineSanction(faitA, QStringLiteral("Retenue 2H"), 1);
        AddPlannedDay(sA, LJour(2024, 10, 7), false, LHeure(9, 0), LHeure(10, 0));
        AddPlannedDay(sA, LJour(2024, 10, 9), false, LHeure(13, 0));
        faitB = Fait(e2, LJour(2024, 10, 2));
        sB = AddDisciplineSanction(faitB, QStringLiteral("Renvoi 1 Jour"), 0);
        AddPlannedDay(sB, LJour(2024, 10, 14), false);
        // Asks for "Retenue" in October, which leaves out e2's "Renvoi 1 Jour". The list has one
        // row per planned day, so sanction sA gives two rows.
        liste = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), LJour(2024, 10, 1),
                                      LJour(2024, 10, 31), false);
    }
    // The pointers lead into liste.Lignes itself; they hold only while that list is neither
    // reloaded nor changed.
    QList<const TLigneGestionSanction *> Lignes() const
    {
        QList<const TLigneGestionSanction *> r;
        for (const TLigneGestionSanction &l : liste.Lignes)
            r << &l;
        return r;
    }

    // Declaration order matters: the data module first, then the demo school written through it,
    // then ecole, whose initialiser calls Ecole() and needs both. Destruction runs the other way,
    // so ecole goes before the data module.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TEcole> ecole = Ecole();
    TListeGestionSanctions liste;
    int e1 = 0, e2 = 0, faitA = 0, faitB = 0, sA = 0, sB = 0;
};

TEST_F(LettresSanction, OneLetterPerSanctionInItsCopiesWithEveryAttributeInOrder)
{
    // Born in 2012, so under age, with the post flag set and the mail flag clear: the one setting
    // that gives two copies by post.
    Famille(e1, LJour(2012, 5, 1), 1, 0);
    Sanctions();
    ASSERT_EQ(liste.Lignes.size(), 2); // both days of e1's detention ticked
    const TModeleLettre modele{kModeleLettreRetenue, QStringLiteral("Lettre de retenue"), "{\\rtf1}", true};

    QList<TLettreSanction> lettres;
    // Two rows go in, but they are two days of a single sanction. They are merged into one letter,
    // which then comes out twice because of its recipients, not its days.
    BuildLetterRecords(ecole.get(), Lignes(), lettres, kCanalCourrier, false, 1, modele.Libelle, modele);
    ASSERT_EQ(lettres.size(), 2); // responsables 1 and 2 of a minor asking for post
    // The whole list is compared, so an attribute added, dropped, renamed or moved fails the test.
    const QStringList ordre = {"NomEleve",
                               "PrenomEleve",
                               "Nom",
                               "Prenom",
                               "Classe",
                               "EleveID",
                               "NomResponsable",
                               "PrenomResponsable",
                               "Adresse",
                               "CodePostal",
                               "Localite",
                               "Pays",
                               "MailResponsable",
                               "CiviliteResponsable",
                               "NomEcole",
                               "AdresseEcole",
                               "CPEcole",
                               "LocaliteEcole",
                               "TelephoneEcole",
                               "DateJour",
                               "AnneeScolaire",
                               "NomEcoleOfficiel",
                               "ResumeFait",
                               "LibelleSanction",
                               "LieuSanction",
                               "DateSanction",
                               "HeureSanction",
                               "NomProfesseur",
                               "TravailImpose",
                               "DateFait",
                               "SanctionReportee",
                               "HoraireSanction",
                               "NumRTF",
                               "SanctionID",
                               "MailObjet",
                               "Cordonnee"};
    EXPECT_EQ(NomsAttributs(lettres.at(0)), ordre);
    TEleve *eleve = ecole->GetEleveById(e1);
    const TLettreSanction &l = lettres.at(0);
    EXPECT_EQ(l.Valeur("MailResponsable"), QStringLiteral("resp1@exemple.be"));
    // The copies follow the recipients: the first goes to the first responsable, the second to the
    // other.
    EXPECT_EQ(lettres.at(1).Valeur("MailResponsable"), QStringLiteral("resp2@exemple.be"));
    EXPECT_EQ(l.Valeur("SanctionReportee"), QStringLiteral("Report de sanction"));
    EXPECT_EQ(l.Valeur("NumRTF"), QStringLiteral("1"));
    EXPECT_EQ(l.Valeur("Cordonnee"), QStringLiteral("1"));
    EXPECT_EQ(l.Valeur("SanctionID"), QString::number(sA));
    // The single date and hour come from the earliest day, 7 October at 9:00, while
    // HoraireSanction covers both days. The hour is padded here ("09:00") but not in the schedule
    // text ("9h00").
    EXPECT_EQ(l.Valeur("HeureSanction"), QStringLiteral("09:00"));
    EXPECT_EQ(l.Valeur("DateSanction"), FormatDateFull(LJour(2024, 10, 7)));
    EXPECT_EQ(l.Valeur("HoraireSanction"), FormatDayMonth(LJour(2024, 10, 7)) + " de 9h00 à 10h00 et " +
                                               FormatDayMonth(LJour(2024, 10, 9)) + " à 13h00");
    // The subject is the follow-up text plus " - " and the pupil's name; TexteSuivi, checked next,
    // is without the name.
    EXPECT_EQ(l.Valeur("MailObjet"), "Lettre de retenue concernant les faits du " +
                                         FormatDateFull(LJour(2024, 10, 1)) + " - " + eleve->GetNomPrenom());
    EXPECT_EQ(l.TexteSuivi,
              "Lettre de retenue concernant les faits du " + FormatDateFull(LJour(2024, 10, 1)));
    EXPECT_EQ(l.EleveId, e1);
    EXPECT_EQ(l.SanctionId, sA);

    // Notices: once; e-mail without the second responsable's flag: once.
    for (const auto &[canal, billet] : {std::pair{kCanalCourrier, true}, std::pair{kCanalMail, false}}) {
        // A new list for each pass, so the size counts this call's letters alone. The post flag is
        // still set here, so the single notice comes from its being a notice.
        QList<TLettreSanction> autres;
        BuildLetterRecords(ecole.get(), Lignes(), autres, canal, billet, 0, modele.Libelle, modele);
        EXPECT_EQ(autres.size(), 1) << canal << billet;
    }
    // Of age: letters to the pupil's own address only.
    Famille(e1, LJour(2000, 5, 1), 1, 0);
    // Opened after the birth date was changed, so that the pupil's age is read anew. The post flag
    // is still 1; age alone removes the second copy.
    auto autreEcole = Ecole();
    QList<TLettreSanction> majeur;
    BuildLetterRecords(autreEcole.get(), Lignes(), majeur, kCanalCourrier, false, 0, modele.Libelle, modele);
    ASSERT_EQ(majeur.size(), 1);
    EXPECT_EQ(majeur.at(0).Valeur("MailResponsable"), QStringLiteral("resp1@exemple.be"));
}

TEST_F(LettresSanction, PagePrinterRowsOnePerSanctionAndSecondResponsableForMinors)
{
    Famille(e1, LJour(2012, 5, 1), 1, 0);
    Sanctions();
    int trouvees = 0;
    const QList<TLigneLettre> rows = LignesLettresPageImprimante(ecole.get(), Lignes(), &trouvees);
    // The count is of sanctions, not of rows: one detention is found, and it gives two rows, one
    // for each responsable.
    EXPECT_EQ(trouvees, 1);
    ASSERT_EQ(rows.size(), 2);
    QStringList noms;
    for (const TAttributLettre &a : rows.at(0).Champs)
        noms << a.Nom;
    // The page printer has its own field names and order, separate from the letters' attributes:
    // the pupil's number, for one, travels as ParamUser, on both rows.
    EXPECT_EQ(noms, (QStringList{"LibelleEcole",
                                 "AdresseEcole",
                                 "NumeroEcole",
                                 "CP_Ecole",
                                 "LocaliteEcole",
                                 "DateLongJour",
                                 "PrenomEleve",
                                 "NomEleve",
                                 "PrenomResponsable",
                                 "NomResponsable",
                                 "RueResponsable",
                                 "NumeroResponsable",
                                 "LocaliteResponsable",
                                 "CodeResponsable",
                                 "PaysResponsable",
                                 "Classe",
                                 "ParamUser",
                                 "ResumeFait",
                                 "SanctionReportee",
                                 "LibelleSanction",
                                 "NomProf",
                                 "Travail",
                                 "LieuSanction",
                                 "HoraireSanction",
                                 "DateSanction",
                                 "HeureSanction"}));
    EXPECT_EQ(rows.at(0).Valeur("ParamUser"), QString::number(e1));
    EXPECT_EQ(rows.at(1).Valeur("ParamUser"), QString::number(e1));
    EXPECT_EQ(rows.at(1).Valeur("PaysResponsable"), QStringLiteral("GRAND DUCHÉ DU LUXEMBOURG"));
    // Written with a capital S here, while the letter attribute reads "Report de sanction"; the
    // comparison is exact, so the two texts can't be shared.
    EXPECT_EQ(rows.at(0).Valeur("SanctionReportee"), QStringLiteral("Report de Sanction"));
    EXPECT_EQ(rows.at(0).Valeur("DateSanction"), QStringLiteral("07/10/2024"));
    // This route joins the days with a comma even before the last one, where the letter attribute
    // uses "et". The date differs too: 07/10/2024 here, the full form there.
    EXPECT_EQ(rows.at(0).Valeur("HoraireSanction"), FormatDayMonth(LJour(2024, 10, 7)) +
                                                        " de 9h00 à 10h00, " +
                                                        FormatDayMonth(LJour(2024, 10, 9)) + " à 13h00");
    EXPECT_TRUE(rows.at(0).SansDateCourrier);
}

TEST_F(LettresSanction, SendingLogsEveryLetterAndSetsTheLetterDateTogether)
{
    Sanctions();
    // Counted before and after, so that documents already in the table don't disturb the result.
    const auto documents = [](int eleve) {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(eleve))
            .toInt();
    };
    const int avant1 = documents(e1), avant2 = documents(e2);
    const TDateTime quand = TDateTime::EncodeDateTime(2024, 10, 20, 10, 15, 0, 0);
    // Four entries go in and 3 come out: pupil 999999 is unknown, so that entry is passed over
    // without stopping the others. Sanction sA stands twice, which gives e1 two documents but
    // still one letter date.
    const int n = EnregistreEnvoiLettres(ecole.get(),
                                         {{e1, faitA, sA, QStringLiteral("Billet de retenue")},
                                          {e1, faitA, sA, QStringLiteral("Lettre de retenue")},
                                          {e2, faitB, sB, QStringLiteral("Lettre de renvoi")},
                                          {999999, 0, 0, QStringLiteral("Inconnu")}},
                                         kCanalCourrier, quand);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(documents(e1), avant1 + 2);
    EXPECT_EQ(documents(e2), avant2 + 1);
    for (int s : {sA, sB}) {
        // The sending has a time, 10:15, but the day alone is compared, so the test doesn't depend
        // on whether the column keeps the hour.
        const TDateTime date = TDateTime::FromDateTime(
            FirstValue(
                QStringLiteral("SELECT DATECOURIER FROM SANCTION_DISCIPLINE WHERE SANCTION_ID = %1").arg(s))
                .toDateTime());
        EXPECT_EQ(date.ToDate(), QDate(2024, 10, 20)) << s;
    }
    // The descending order puts the highest number first, so FirstValue sees the entry written
    // last.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOM_DOCUMENT FROM DOCUMENT_ELEVE WHERE ELEVEID = %1 AND "
                                        "TYPE_COMMUNIC = 1 ORDER BY DOCUMENT_ELEVE_ID DESC")
                             .arg(e2))
                  .toString(),
              QStringLiteral("Lettre de renvoi"));
}

// A refused letter date of the second pupil takes back the first pupil's
// entries and date too.
TEST_F(LettresSanction, AFailedSendingRecordWritesNothing)
{
    Sanctions();
    // Runs raw SQL on the module's own connection. A failed ASSERT leaves just the lambda, so the
    // test carries on after it.
    const auto brut = [](const QString &sql) {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    const bool pg = DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL;
    if (pg) {
        // PostgreSQL wants the refusal in a function that the trigger calls. It raises for sB
        // alone; for other rows RETURN NEW lets the update through, as a BEFORE trigger returning
        // null would skip it.
        brut(QStringLiteral("CREATE OR REPLACE FUNCTION lettres_refus() RETURNS trigger AS $$ BEGIN "
                            "IF NEW.SANCTION_ID = %1 THEN RAISE EXCEPTION 'refus'; END IF; "
                            "RETURN NEW; END $$ LANGUAGE plpgsql")
                 .arg(sB));
        brut(QStringLiteral("CREATE TRIGGER lettres_refus BEFORE UPDATE ON SANCTION_DISCIPLINE FOR EACH ROW "
                            "EXECUTE FUNCTION lettres_refus()"));
    } else {
        // Here the condition sits in the trigger's WHEN and the body raises the error directly,
        // with no separate function.
        brut(QStringLiteral("CREATE TRIGGER lettres_refus BEFORE UPDATE ON SANCTION_DISCIPLINE WHEN "
                            "NEW.SANCTION_ID = %1 BEGIN SELECT RAISE(ABORT, 'refus'); END")
                 .arg(sB));
    }
    const auto documents = [](int eleve) {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(eleve))
            .toInt();
    };
    const int avant1 = documents(e1), avant2 = documents(e2);
    // The order matters: e1's entry is handled first and meets no refusal, so there is something
    // to take back when sB's update is refused.
    const QList<TEnvoiLettre> envois = {{e1, faitA, sA, QStringLiteral("Lettre de retenue")},
                                        {e2, faitB, sB, QStringLiteral("Lettre de renvoi")}};
    // The error starts in the database, so the test asks for some exception and doesn't tie itself
    // to a type.
    EXPECT_ANY_THROW(
        EnregistreEnvoiLettres(ecole.get(), envois, kCanalCourrier, TDateTime::EncodeDate(2024, 10, 20)));
    EXPECT_EQ(documents(e1), avant1);
    EXPECT_EQ(documents(e2), avant2);
    // A null column shows that sA's date, accepted before the refusal, was undone along with the
    // rest.
    for (int s : {sA, sB})
        EXPECT_TRUE(
            FirstValue(
                QStringLiteral("SELECT DATECOURIER FROM SANCTION_DISCIPLINE WHERE SANCTION_ID = %1").arg(s))
                .isNull())
            << s;
    // PostgreSQL needs the table's name to drop a trigger; the other dialect takes the trigger's
    // name alone.
    brut(QStringLiteral("DROP TRIGGER lettres_refus") +
         (pg ? QStringLiteral(" ON SANCTION_DISCIPLINE") : QString()));
    // The same entries go through once the trigger is gone. This shows that the refusal came from
    // it and that the failed call left the connection usable.
    EXPECT_EQ(
        EnregistreEnvoiLettres(ecole.get(), envois, kCanalCourrier, TDateTime::EncodeDate(2024, 10, 20)), 2);
    // One more than at the start, not two: the failed attempt left no entry behind.
    EXPECT_EQ(documents(e1), avant1 + 1);
}

} // namespace
