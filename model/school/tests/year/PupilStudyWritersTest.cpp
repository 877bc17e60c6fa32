// The pupil's study-row writers that need the year (exit date, study flags,
// certificate), the study history, the deletion of a history row by its id,
// and the platform login made for a pupil.

#include "model/school/tests/year/YearFixture.h"

#include "platform/DbError.h"

#include <functional>
#include <optional>

namespace {

// Adds to the year's database short reads of one stored value and a ready-made 3G study, so that
// the tests compare the row in the table with the pupil's cached record.
class StudyWriters : public YearDb
{
protected:
    // NULL and a missing row both give "<NULL>", which keeps them apart from a stored empty text.
    static QString Text(const QString &sql)
    {
        const QVariant v = Scalar(sql);
        return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<NULL>");
    }

    // NULL and a missing row give the zero date, so a cleared date can be compared with
    // TDateTime() directly.
    static TDateTime DateOf(const QString &sql)
    {
        const QVariant v = Scalar(sql);
        return v.isValid() && !v.isNull() ? TDateTime::FromDateTime(v.toDateTime()) : TDateTime();
    }

    // Without arguments this is an open enrolment from 26 August 2024. The year keeps Etude's
    // default; a test that needs an older one sets it afterwards.
    static Etude En3G(TDateTime inscription = Day(2024, 8, 26), TDateTime sortie = TDateTime())
    {
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        e.inscription = inscription;
        e.sortie = sortie;
        return e;
    }
};

// Each pupil has a closed and an open row in the same class, so writing to the wrong one is seen
// at once. The table, the cached date and the cached flag are checked after the call.
TEST_F(StudyWriters, ExitDateGoesOnTheRowOfTheCachedExitAndTheFlagFollows)
{
    struct Case
    {
        const char *label;
        TDateTime sortie;
        bool radie;
    };
    // The flag depends on the date and not merely on its presence: 14 March 2025 sets it, while 15
    // September 2025 is stored just the same but leaves it false.
    const Case cases[] = {
        {"within the year", Day(2025, 3, 14), true},
        {"after the year", Day(2025, 9, 15), false},
        {"cleared", TDateTime(), false},
    };
    for (const Case &c : cases) {
        // A new pupil for each case keeps the rows of one case out of the next.
        const int p = AddPupil(QStringLiteral("Sortie"), QString::fromLatin1(c.label));
        const int fermee = AddStudy(p, En3G(Day(2024, 8, 26), Day(2024, 10, 1)));
        const int ouverte = AddStudy(p, En3G(Day(2024, 10, 2)));
        const auto ecole = Load();
        TEleve *e = ecole->GetEleveById(p);
        ASSERT_TRUE(e) << c.label;
        // The cached exit is empty, which points to the open row; the closed row must keep its 1
        // October.
        ASSERT_TRUE(e->DATE_SORTIE.IsZero()) << c.label;
        e->SetDateSortie(c.sortie);
        EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
                  c.sortie)
            << c.label;
        EXPECT_NE(Text(QStringLiteral("SELECT DATE_MAJ FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
                  QStringLiteral("<NULL>"))
            << c.label;
        EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ETUDE_ID = %1").arg(fermee)),
                  Day(2024, 10, 1))
            << c.label;
        EXPECT_EQ(e->DATE_SORTIE, c.sortie) << c.label;
        EXPECT_EQ(e->FlgSortie, c.radie) << c.label;
        // The cache follows: the same row is found again.
        e->SetDateSortie(Day(2025, 1, 31));
        EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
                  Day(2025, 1, 31))
            << c.label;
    }
}

// The cached exit is empty but the stored row has since received one, so no row matches. The
// refusal must leave the table, the cache and the transaction state as they were.
TEST_F(StudyWriters, ExitDateOfAPupilWithoutThatRowIsRefusedAndRaised)
{
    const int p = AddPupil(QStringLiteral("Deja"), QStringLiteral("Parti"));
    const int ouverte = AddStudy(p, En3G());
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(p);
    ASSERT_TRUE(e);
    // Another workstation closed the row meanwhile.
    Exec(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = '2024-12-20' WHERE ETUDE_ID = %1").arg(ouverte));
    // The answer is queued before the call because the refusal shows a message before it throws.
    boxes.Script(MessageAnswer::Ok);
    EXPECT_THROW(e->SetDateSortie(Day(2025, 2, 1)), Exception);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Aucune mise à jour n'a été effectuée.\r\n"
                             "Cet élève n'etait déjà plus inscrit dans l'établissement."));
    // The cache must not take a date that was never stored, or the next write would look for the
    // wrong row.
    EXPECT_TRUE(e->DATE_SORTIE.IsZero());
    EXPECT_FALSE(e->FlgSortie);
    EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
              Day(2024, 12, 20));
    // A transaction left open by the exception would carry over into the next writer.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
}

// The row is looked for by its dates and not by an id, so two rows with the same dates cannot be
// told apart, and neither may be written.
TEST_F(StudyWriters, StudyFlagsWriteTheMatchingRowOrRefuseTwo)
{
    const QString refus =
        QStringLiteral("Aucune mise à jour n'a été effectuée.\r\nImpossible de modifier ces "
                       "informations. Veuillez contacter votre support QUIO");
    struct Case
    {
        const char *label;
        int rows; // open rows of the year with the same enrolment date
        bool libre, recouvrement;
        const char
            *stored; // DISPENSE_CG|DATE_LIBRE set|IGNORE_AN_PHASE|DEMANDE_RECOUVREMENT of the first row
    };
    // Recovery is asked for in all three cases but stored only for a free pupil: the second case
    // passes true and still leaves NULL. In the third the first row keeps its NULLs, which shows
    // that nothing was written before the refusal.
    const Case cases[] = {
        // Only what changed is written: the unticked flags stay as stored.
        {"free, in recovery", 1, true, true, "1|1|<NULL>|1"},
        {"not free: no date, no recovery", 1, false, true, "1|0|<NULL>|<NULL>"},
        {"two rows with those dates", 2, true, true, "<NULL>|0|<NULL>|<NULL>"},
    };
    for (const Case &c : cases) {
        const int p = AddPupil(QStringLiteral("Libre"), QString::fromLatin1(c.label));
        const int premiere = AddStudy(p, En3G());
        // Starts at 1 because the first row is already there; a case with one row adds none.
        for (int i = 1; i < c.rows; ++i)
            AddStudy(p, En3G());
        const auto ecole = Load();
        TEleve *e = ecole->GetEleveById(p);
        ASSERT_TRUE(e) << c.label;
        if (c.rows > 1)
            boxes.Script(MessageAnswer::Ok);
        // The date of 4 November 2024 is passed even when the pupil is not free, so the second
        // case proves that it is then left out.
        auto ecrit = [&] {
            e->SetInfosEtude(false, true, Day(2024, 8, 26), TDateTime(), Day(2024, 11, 4), false,
                             c.recouvrement, c.libre);
        };
        if (c.rows > 1) {
            EXPECT_THROW(ecrit(), Exception) << c.label;
            // The last message is read because the responder belongs to the whole test, not to one
            // case.
            ASSERT_FALSE(boxes.Shown().isEmpty()) << c.label;
            EXPECT_EQ(boxes.Shown().back().text, refus) << c.label;
        } else {
            ecrit();
            EXPECT_EQ(e->GetEtude().FlgDateLibre, c.libre) << c.label;
            // The cache must follow what was stored and not what was asked: recovery without the
            // free flag reads false.
            EXPECT_EQ(e->GetEtude().FlgDemandeRecouvrement, c.libre && c.recouvrement) << c.label;
        }
        // Each column goes through COALESCE because joining a NULL with || makes the whole text
        // NULL, which would hide the other three.
        EXPECT_EQ(
            Text(QStringLiteral("SELECT COALESCE(DISPENSE_CG, '<NULL>') || '|' || "
                                "CASE WHEN DATE_LIBRE IS NULL THEN '0' ELSE '1' END || '|' || "
                                "COALESCE(IGNORE_AN_PHASE, '<NULL>') || '|' || "
                                "COALESCE(DEMANDE_RECOUVREMENT, '<NULL>') FROM ETUDES WHERE ETUDE_ID = %1")
                     .arg(premiere)),
            QString::fromLatin1(c.stored))
            << c.label;
    }
}

// Writes the date, then clears it through the false flag, checking both times that the table and
// the cached study agree.
TEST_F(StudyWriters, CertificateDateIsWrittenAndClearedOnTheOpenRow)
{
    const int p = AddPupil(QStringLiteral("Certif"), QStringLiteral("Icat"));
    const int ouverte = AddStudy(p, En3G());
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(p);
    ASSERT_TRUE(e);
    e->SetDateCertificat(true, Day(2025, 6, 27));
    EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_CERTIFICAT FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
              Day(2025, 6, 27));
    EXPECT_EQ(e->GetEtude().DATE_CERTIFICAT, Day(2025, 6, 27));
    e->SetDateCertificat(false, TDateTime()); // the class's row of the shown year, by its codes
    EXPECT_EQ(Text(QStringLiteral("SELECT DATE_CERTIFICAT FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte)),
              QStringLiteral("<NULL>"));
    EXPECT_TRUE(e->GetEtude().DATE_CERTIFICAT.IsZero());
}

// Two record windows on the same pupil, both showing the study row as read:
// the second's change of a value the first changed is refused naming it;
// its change of another value is written and the first's stays.
TEST_F(StudyWriters, TheStudiesPageWritesOnlyOverTheValuesItShows)
{
    struct Case
    {
        const char *label;
        QString langue1, langue2; // the second window's
        QString refus;
        const char *stored;
    };
    // The first window has already stored N. Entering E over the empty value still shown is a
    // conflict. Leaving the first language empty is no change, so N stays while D is written.
    // Entering N again agrees with what is stored and is let through.
    const Case cases[] = {
        {"first language by both", QStringLiteral("E"), QString(), QStringLiteral("Langue 1"), "N|<NULL>"},
        {"second language", QString(), QStringLiteral("D"), QString(), "N|D"},
        {"same first language", QStringLiteral("N"), QStringLiteral("D"), QString(), "N|D"},
    };
    for (const Case &c : cases) {
        const int p = AddPupil(QStringLiteral("Langues"), QString::fromLatin1(c.label));
        const int ouverte = AddStudy(p, En3G());
        // Two separate loads give two caches of the same row; with one, the second window would
        // already see the first one's change.
        const auto premiere = Load();
        const auto seconde = Load();
        TEleve *a = premiere->GetEleveById(p);
        TEleve *b = seconde->GetEleveById(p);
        ASSERT_TRUE(a && b) << c.label;
        a->GetEtude(); // both pages show the row as read
        b->GetEtude();
        ASSERT_TRUE(a->SetEtudeAffichee(QStringLiteral("N"), QString(), QString(), QString(), -1)) << c.label;
        // Each case gets its own responder, which hides the fixture's inside this loop and answers
        // the message a refusal may show.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The error is kept so that it can be examined after the catch. Another kind of exception
        // is not caught here and fails the test.
        std::optional<EDatabaseError> refus;
        try {
            b->SetEtudeAffichee(c.langue1, c.langue2, QString(), QString(), -1);
        } catch (const EDatabaseError &e) {
            refus = e;
        }
        if (c.refus.isEmpty()) {
            EXPECT_FALSE(refus) << c.label;
            EXPECT_EQ(b->GetEtude().CODE_LANGUE_2, c.langue2) << c.label;
        } else {
            ASSERT_TRUE(refus) << c.label;
            EXPECT_EQ(refus->Kind(), DbErrorKind::RowChanged) << c.label;
            EXPECT_TRUE(refus->Message().contains(QStringLiteral("(") + c.refus + QStringLiteral(")")))
                << c.label << ": " << refus->Message().toStdString();
            EXPECT_TRUE(b->GetEtude().CODE_LANGUE.isEmpty()) << c.label << ": the cache stays as read";
        }
        // Checked after a refusal as well: the first window's N must still be there, and nothing
        // of the second's.
        EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(CODE_LANGUE, '<NULL>') || '|' || "
                                      "COALESCE(CODE_LANGUE_2, '<NULL>') FROM ETUDES WHERE ETUDE_ID = %1")
                           .arg(ouverte)),
                  QString::fromLatin1(c.stored))
            << c.label;
    }
}

// Builds five rows that differ in year, enrolment, class change and exit, checks their order, then
// adds enough older ones to pass the limit.
TEST_F(StudyWriters, HistoryIsNewestFirstKeepsUnknownClassesAndStopsAt49)
{
    AddClassCode(QStringLiteral("7H"), QStringLiteral("7H"), 2, 7);
    const int p = AddPupil(QStringLiteral("Histo"), QStringLiteral("Rique"));
    // This class code is never added, so the row must come back with an empty description and
    // level 0, as in "2022:ZZ-JAMAIS::0", instead of being dropped by a join.
    Etude inconnue = En3G(Day(2022, 9, 1), Day(2023, 6, 30));
    inconnue.year = 2022;
    inconnue.classe = inconnue.grille = QStringLiteral("ZZ-JAMAIS");
    const int ancienne = AddStudy(p, inconnue);
    Etude septieme = En3G(Day(2023, 9, 1), Day(2024, 6, 30));
    septieme.year = 2023;
    septieme.classe = septieme.grille = QStringLiteral("7H");
    const int h7 = AddStudy(p, septieme);
    // Same enrolment: the class change (a DATE_INS_CLASSE) comes before
    // the first class (none); among two of the same change, the open row first.
    const int premiereClasse = AddStudy(p, En3G(Day(2024, 8, 26), Day(2024, 11, 30)));
    Etude change = En3G(Day(2024, 8, 26), Day(2025, 1, 10));
    change.insClasse = Day(2024, 12, 1);
    const int changeFerme = AddStudy(p, change);
    // The same study is written again without an exit, so the two rows differ in that date alone.
    change.sortie = TDateTime();
    const int changeOuvert = AddStudy(p, change);
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(p);
    ASSERT_TRUE(e);

    QList<int> ordre;
    QStringList details;
    for (const tEtudeEleve &t : e->GetHistoriqueEtudes()) {
        ordre << t.ETUDE_ID;
        details << QStringLiteral("%1:%2:%3:%4")
                       .arg(t.ANNEE_SCOLAIRE)
                       .arg(t.CLASSE_CODE, t.DESCRIPTIF)
                       .arg(t.NIVEAU);
    }
    EXPECT_EQ(ordre, (QList<int>{changeOuvert, changeFerme, premiereClasse, h7, ancienne}));
    // The first three entries belong to the current enrolment; from position 3 on come the two
    // older years, whose class details are compared.
    EXPECT_EQ(details.mid(3),
              (QStringList{QStringLiteral("2023:7H:Grille 7H:7"), QStringLiteral("2022:ZZ-JAMAIS::0")}));

    // With these 50 the pupil has 55 rows. Their enrolments run from 1 September to 20 October
    // 2010, before the others, so the cut to 49 must fall at the old end and leave the newest row
    // in front.
    for (int i = 0; i < 50; ++i)
        AddStudy(p, En3G(TDateTime::FromDate(QDate(2010, 9, 1).addDays(i)), Day(2011, 6, 30)));
    const QList<tEtudeEleve> limite = e->GetHistoriqueEtudes();
    ASSERT_EQ(limite.size(), 49);
    EXPECT_EQ(limite.front().ETUDE_ID, changeOuvert);
}

// The id alone is not enough to delete a row: it must exist and belong to the pupil named. A
// deleted row must be found again in ETUDES_SUPPRIMEE with the code of the user who did it.
TEST_F(StudyWriters, DeletingAHistoryRowByItsIdArchivesItOrRefusesAStrangersRow)
{
    const int p = AddPupil(QStringLiteral("Efface"), QStringLiteral("Moi"));
    const int autre = AddPupil(QStringLiteral("Autre"), QStringLiteral("Eleve"));
    const int visee = AddStudy(p, En3G(Day(2023, 9, 1), Day(2024, 6, 30)));
    const int gardee = AddStudy(p, En3G());
    const int etrangere = AddStudy(autre, En3G());
    const auto ecole = Load();

    struct Case
    {
        const char *label;
        int eleve, etude;
        bool refuse;
    };
    // The order matters: the last case repeats the deletion made by the third and must be refused,
    // as the row is gone by then.
    const Case cases[] = {
        {"unknown id", p, 987654, true},
        {"another pupil's row", p, etrangere, true},
        {"the pupil's row", p, visee, false},
        {"already deleted", p, visee, true},
    };
    for (const Case &c : cases) {
        if (c.refuse)
            EXPECT_THROW(ecole->SupprimeEtudeId(c.eleve, c.etude, QStringLiteral("SECR")), Exception)
                << c.label;
        else
            ecole->SupprimeEtudeId(c.eleve, c.etude, QStringLiteral("SECR"));
        // Checked after refusals and successes alike, since either path could leave the
        // transaction open.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction()) << c.label;
    }
    // Of the three rows only the one aimed at is gone; the pupil's other row and the stranger's
    // remain.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ETUDE_ID IN (%1, %2, %3)")
                       .arg(visee)
                       .arg(gardee)
                       .arg(etrangere)),
              QStringLiteral("2"));
    EXPECT_EQ(Text(QStringLiteral(
                  "SELECT ETUDE_ID || '|' || USER_CODE || '|' || CLASSE_CODE FROM ETUDES_SUPPRIMEE")),
              QStringLiteral("%1|SECR|3G").arg(visee));
}

// The candidate is the first name's initial and the name, in upper case: Marc Afree gives MAFREE.
// While an account holds it, a number is added and raised until the login is free.
TEST_F(StudyWriters, LoginIsMadeOnceFreeAmongEveryAccountWithoutRegardToCase)
{
    struct Case
    {
        const char *label;
        const char *nom;
        const char *motDePasse;                     // nullptr: the commitments access is off
        const char *login;                          // already stored
        std::function<void(const QString &)> setup; // given the candidate in lower case
        const char *attendu;
    };
    // The accounts already there hold the candidate in lower case, so an exact comparison would
    // miss them. With "mauser" held by a user and "mauser1" by a parent, both MAUSER and MAUSER1
    // are taken and the result is MAUSER2. A stored login of blanks counts as none and is
    // replaced.
    const Case cases[] = {
        {"access off", "Aoff", nullptr, nullptr, nullptr, ""},
        {"kept", "Akept", "x", "deja", nullptr, "deja"},
        {"free", "Afree", "x", nullptr, nullptr, "MAFREE"},
        {"blanks are no login", "Ablank", "x", "  ", nullptr, "MABLANK"},
        {"a teacher holds it", "Ateach", "x", nullptr,
         [](const QString &l) {
             Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_LOGIN) "
                                 "VALUES (99001, 'T', 'T', '%1')")
                      .arg(l));
         },
         "MATEACH1"},
        {"a user holds it, a parent the next", "Auser", "x", nullptr,
         [](const QString &l) {
             Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM) VALUES ('%1', 'U')").arg(l));
             Exec(QStringLiteral("INSERT INTO PARENT (PARENT_ID, CODE_LOGIN) VALUES (99002, '%1')")
                      .arg(l + QStringLiteral("1")));
         },
         "MAUSER2"},
        {"another pupil holds it", "Apupil", "x", nullptr,
         [](const QString &l) {
             Exec(
                 QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, CODE_LOGIN) VALUES (99003, '%1')").arg(l));
         },
         "MAPUPIL1"},
    };
    for (const Case &c : cases) {
        // The name differs in each case, so the logins of earlier cases do not take the candidate
        // of a later one.
        const int p = AddPupil(QString::fromLatin1(c.nom), QStringLiteral("Marc"));
        if (c.setup)
            c.setup(QStringLiteral("m") + QString::fromLatin1(c.nom).toLower());
        // The quotes are put around the value and not in the statement, so that a nullptr becomes
        // a real NULL instead of the text 'NULL'.
        Exec(
            QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL_PASSWORD, CODE_LOGIN) VALUES (%1, %2, %3)")
                .arg(p)
                .arg(c.motDePasse ? QStringLiteral("'%1'").arg(QLatin1String(c.motDePasse))
                                  : QStringLiteral("NULL"))
                .arg(c.login ? QStringLiteral("'%1'").arg(QLatin1String(c.login)) : QStringLiteral("NULL")));
        // The record is built by hand with only the id and the two names, which is all this test
        // sets before asking for a login.
        TEleve e(kYear);
        e.ELEVE_ID = p;
        e.NOM = QString::fromLatin1(c.nom);
        e.PRENOM = QStringLiteral("Marc");
        EXPECT_EQ(e.GetCodeLogin(), QLatin1String(c.attendu)) << c.label;
        // Stored at once: a second call reads it back, not a new one.
        const QString stocke = *c.attendu ? QString::fromLatin1(c.attendu) : QStringLiteral("<NULL>");
        EXPECT_EQ(Text(QStringLiteral("SELECT CODE_LOGIN FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(p)),
                  stocke)
            << c.label;
        EXPECT_EQ(e.GetCodeLogin(), QLatin1String(c.attendu)) << c.label;
    }
}

} // namespace
