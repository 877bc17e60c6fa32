// The settings' writes of the school calendar: course periods kept in
// order, school holidays inside the year, the meal settings' closures left
// to them, and nothing written without the settings right.
#include "model/school/CalendrierScolaire.h"
#include "core/base/DateParsing.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

#include <functional>
#include <optional>

namespace {

// Builds a bare time of day with its seconds at zero, the form in which period starts are passed
// to the calls under test.
TDateTime Heure(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

// Fixture holding three course periods and two closures. Tests write through the calendar
// functions, then compare Heures() and Conges(), which read the tables again, so a change made
// only in memory or only in the table is noticed.
class Calendrier : public SchoolDb
{
protected:
    Calendrier()
    {
        // Period 2 has a neighbour on both sides, 08:25 before it and 10:20 after it, so both of
        // its limits can be tried.
        Exec(QStringLiteral("INSERT INTO PERIODE_COURS (PERIODE, HEURE) VALUES (1, '08:25'), (2, '09:15'), "
                            "(3, '10:20')"));
        // School year 2020-2021; one school holiday and one meal closure.
        Exec(QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, "
                            "TYPE_ENSEIGNEMENT_CONCERNE, FLG_REPAS, AJOUT_MODULE_REPAS) VALUES "
                            "(1, '2020-11-02 00:00:00', '2020-11-06 00:00:00', 'Toussaint', 0, 0, 0), "
                            "(2, '2020-10-14 00:00:00', NULL, 'Cuisine fermée', 0, 1, 1)"));
        // The two closures above were inserted with fixed identifiers, so the counter is moved to
        // 2 by hand. The next holiday saved then takes 3, which the expected texts rely on.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 2 WHERE TABLE_NAME = 'CONGES'"));
    }

    // Gives the stored periods as one line, such as "1=08:25 2=09:15 3=10:20", and an empty string
    // when the table has no row.
    static QString Heures()
    {
        QStringList l;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT PERIODE, HEURE FROM PERIODE_COURS ORDER BY PERIODE"));
        q.Open();
        for (; !q.Eof(); q.Next())
            l << q.FieldByName(QStringLiteral("PERIODE")).AsString() + QLatin1Char('=') +
                     q.FieldByName(QStringLiteral("HEURE")).AsString();
        return l.join(QLatin1Char(' '));
    }

    // Gives each stored closure as identifier, label, start, end, teaching level and meal flag, in
    // identifier order and separated by " | ". An end date that is NULL reads as zero and is shown
    // as "-".
    static QString Conges()
    {
        QStringList l;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT * FROM CONGES ORDER BY CONGE_ID"));
        q.Open();
        // The six values go into a single arg call, which fills all the places in one pass, so a
        // label containing a percent sign could not disturb the values after it.
        for (; !q.Eof(); q.Next())
            l << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(q.FieldByName(QStringLiteral("CONGE_ID")).AsString(),
                          q.FieldByName(QStringLiteral("LIBELLE")).AsString(),
                          q.FieldByName(QStringLiteral("DATE_DEBUT"))
                              .AsDateTime()
                              .ToDate()
                              .toString(Qt::ISODate),
                          q.FieldByName(QStringLiteral("DATE_FIN")).AsDateTime().IsZero()
                              ? QStringLiteral("-")
                              : q.FieldByName(QStringLiteral("DATE_FIN"))
                                    .AsDateTime()
                                    .ToDate()
                                    .toString(Qt::ISODate),
                          q.FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT_CONCERNE")).AsString(),
                          q.FieldByName(QStringLiteral("AJOUT_MODULE_REPAS")).AsString());
        return l.join(QStringLiteral(" | "));
    }
};

// Each step on the stored periods; a refused one changes nothing, in the
// list or in the table, and says why in French.
TEST_F(Calendrier, PeriodsStayInOrder)
{
    // One list serves all the steps, which therefore build on each other: the period added at
    // 11:10 is the one later moved to 11:05 and then removed. Reordering the steps changes the
    // expected tables.
    TPeriodeCours periodes;
    const struct
    {
        const char *pas;
        // The step is held as a function so that LitHeurePeriode also runs inside the try block
        // below. "8h30" and "24:10" are refused while being read, before any period is touched.
        std::function<bool()> ecrit;
        const char *refus; // the start of the message, null when accepted
        // The whole table after the step. A refused step repeats the text of the step before it.
        const char *table;
    } pas[] = {
        {"période 2 à l'heure de la 1", [&] { return ChangeHeurePeriode(periodes, 2, Heure(8, 25)); },
         "La période 2 doit commencer après", "1=08:25 2=09:15 3=10:20"},
        {"période 2 à l'heure de la 3", [&] { return ChangeHeurePeriode(periodes, 2, Heure(10, 20)); },
         "La période 2 doit commencer après", "1=08:25 2=09:15 3=10:20"},
        {"période qui n'existe pas", [&] { return ChangeHeurePeriode(periodes, 4, Heure(11, 0)); },
         "La période 4 doit commencer après", "1=08:25 2=09:15 3=10:20"},
        {"période 2 à 9:00",
         [&] { return ChangeHeurePeriode(periodes, 2, LitHeurePeriode(QStringLiteral("9:00"))); }, nullptr,
         "1=08:25 2=09:00 3=10:20"},
        {"heure mal formée",
         [&] { return ChangeHeurePeriode(periodes, 1, LitHeurePeriode(QStringLiteral("8h30"))); },
         "« 8h30 » n'est pas une heure correcte", "1=08:25 2=09:00 3=10:20"},
        {"heure hors du jour",
         [&] { return AjoutePeriodeCours(periodes, LitHeurePeriode(QStringLiteral("24:10"))); },
         "« 24:10 » n'est pas une heure correcte", "1=08:25 2=09:00 3=10:20"},
        {"ajout avant la dernière", [&] { return AjoutePeriodeCours(periodes, Heure(10, 20)); },
         "Une nouvelle période doit commencer après le début de la dernière période (10:20)",
         "1=08:25 2=09:00 3=10:20"},
        {"ajout après la dernière", [&] { return AjoutePeriodeCours(periodes, Heure(11, 10)); }, nullptr,
         "1=08:25 2=09:00 3=10:20 4=11:10"},
        {"la nouvelle se modifie", [&] { return ChangeHeurePeriode(periodes, 4, Heure(11, 5)); }, nullptr,
         "1=08:25 2=09:00 3=10:20 4=11:05"},
        {"suppression de la dernière", [&] { return SupprimeDernierePeriodeCours(periodes); }, nullptr,
         "1=08:25 2=09:00 3=10:20"},
    };
    // The limits are strict: period 2 is refused at 08:25 and at 10:20, the exact starts of its
    // neighbours, and accepted at 9:00. A new period is likewise refused at 10:20, the start of
    // the last one.
    for (const auto &p : pas) {
        // Copied before the step, because the list itself may change during it.
        const QStringList avant = periodes.Heures;
        std::optional<QString> refus;
        try {
            EXPECT_TRUE(p.ecrit()) << p.pas;
        } catch (const ECalendrierScolaire &e) {
            // Only the calendar's own refusal is caught. Another kind of exception leaves the loop
            // and fails the test.
            refus = e.Message();
        }
        if (p.refus) {
            // Asserted rather than expected, since the next check reads the message.
            ASSERT_TRUE(refus.has_value()) << p.pas;
            // Only the start of the message is compared, so the table above need not spell out the
            // rest. It is converted from UTF-8 because of its accents.
            EXPECT_TRUE(refus->startsWith(QString::fromUtf8(p.refus)))
                << p.pas << ": " << refus->toStdString();
            EXPECT_EQ(periodes.Heures, avant) << p.pas;
        } else {
            EXPECT_FALSE(refus.has_value()) << p.pas << ": " << refus.value_or(QString()).toStdString();
        }
        EXPECT_EQ(Heures(), QLatin1String(p.table)) << p.pas;
        // Count is held beside the list of starts, so the two must agree after refused steps as
        // well as accepted ones.
        EXPECT_EQ(periodes.Count, periodes.Heures.size()) << p.pas;
    }
    // The steps leave starts at 08:25, 09:00 and 10:20, so 9:05 falls in period 2. With the first
    // start of 09:15 it would still have been before that period.
    EXPECT_EQ(periodes.GetPeriodeCourante(Heure(9, 5)), 2);
    // A second list loaded from the table must equal the one changed in place, down to the way
    // each time is written.
    TPeriodeCours relues;
    EXPECT_EQ(relues.Heures, periodes.Heures);
}

TEST_F(Calendrier, TheLastPeriodGoesUntilThereIsNone)
{
    TPeriodeCours periodes;
    // Each call takes off the highest period, so three calls remove 3, 2 and 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SupprimeDernierePeriodeCours(periodes));
    EXPECT_EQ(Heures(), QString());
    // With nothing left to remove the call throws; it does not return false.
    EXPECT_THROW(SupprimeDernierePeriodeCours(periodes), ECalendrierScolaire);
    // With none, any time of day starts the first one.
    EXPECT_TRUE(AjoutePeriodeCours(periodes, Heure(8, 0)));
    // Numbering starts again at 1 after the table has been emptied.
    EXPECT_EQ(Heures(), QStringLiteral("1=08:00"));
    // A single period has no following start to end it, and 8:30 still belongs to it.
    EXPECT_EQ(periodes.GetPeriodeCourante(Heure(8, 30)), 1);
}

// A date range inside the school year, start not after end, a label; a
// refusal leaves the list and the table as they were.
TEST_F(Calendrier, HolidaysAreARangeInsideTheYear)
{
    // The two rows of the fixture as Conges() shows them. Every case expects this text followed by
    // its own addition.
    const QString stocke =
        QStringLiteral("1 Toussaint 2020-11-02 2020-11-06 0 0 | 2 Cuisine fermée 2020-10-14 - 0 1");
    const struct
    {
        const char *cas;
        QDate debut, fin;
        const char *libelle;
        // Stored in TYPE_ENSEIGNEMENT_CONCERNE, the fifth value of the Conges() text.
        int niveau;
        const char *refus; // null when accepted
        // What the case adds to the stored text, with its leading separator; empty when the
        // holiday is refused.
        const char *ajoute;
    } cas[] = {
        {"fin avant le début",
         {2021, 2, 19},
         {2021, 2, 15},
         "Carnaval",
         0,
         "La date de fin du congé ne peut pas précéder sa date de début.",
         ""},
        {"début avant l'année",
         {2020, 8, 31},
         {2020, 9, 2},
         "Rentrée",
         0,
         "Les dates de congés introduite se trouvent en dehors de l'année scolaire",
         ""},
        {"fin après l'année",
         {2021, 6, 28},
         {2021, 7, 2},
         "Été",
         0,
         "Les dates de congés introduite se trouvent en dehors de l'année scolaire",
         ""},
        {"sans intitulé", {2021, 2, 15}, {2021, 2, 19}, "  ", 0, "L'intitulé du congé est obligatoire.", ""},
        {"une semaine",
         {2021, 2, 15},
         {2021, 2, 19},
         "Carnaval",
         0,
         nullptr,
         " | 3 Carnaval 2021-02-15 2021-02-19 0 0"},
        {"un jour, le dernier de l'année",
         {2021, 6, 30},
         {2021, 6, 30},
         "Délibérations",
         2,
         nullptr,
         " | 3 Délibérations 2021-06-30 - 2 0"},
    };
    // The cases sit on the limits of school year 2020-2021: 31 August 2020 is too early, 2 July
    // 2021 too late, and 30 June 2021 is still accepted. A holiday whose end equals its start is
    // stored without an end date, hence the "-" in the last case.
    for (const auto &c : cas) {
        Exec(QStringLiteral("DELETE FROM CONGES WHERE CONGE_ID > 2"));
        // Puts the counter back with the rows, so each accepted case creates identifier 3 whatever
        // ran before it.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 2 WHERE TABLE_NAME = 'CONGES'"));
        // Built after the clean-up, so that it does not hold the holiday saved by an earlier case.
        // The argument is the year in which the school year starts.
        TConges conges(2020);
        // A list of pointers, so the comparison after a refusal shows that no holiday was added,
        // dropped or replaced by another object.
        const QList<TConge *> avant = CongesScolaires(conges);
        std::optional<QString> refus;
        try {
            // A null holiday asks for a new one; passing an existing one changes it.
            EnregistreCongeScolaire(conges, nullptr,
                                    {TDateTime::FromDate(c.debut), TDateTime::FromDate(c.fin),
                                     QString::fromUtf8(c.libelle), c.niveau});
        } catch (const Exception &e) {
            // The wider exception type is caught here, but its message is compared in full below,
            // so an unrelated error cannot pass for the expected refusal.
            refus = e.Message();
        }
        // An accepted case has no message on either side, so both become empty strings and one
        // comparison serves both outcomes.
        EXPECT_EQ(refus.value_or(QString()), c.refus ? QString::fromUtf8(c.refus) : QString()) << c.cas;
        if (refus)
            EXPECT_EQ(CongesScolaires(conges), avant) << c.cas;
        EXPECT_EQ(Conges(), stocke + QString::fromUtf8(c.ajoute)) << c.cas;
    }
}

TEST_F(Calendrier, AHolidayIsChangedAndDeleted)
{
    TConges conges(2020);
    QList<TConge *> liste = CongesScolaires(conges);
    // Two rows are stored but one is a meal closure, which the list leaves out. The test stops
    // here otherwise, as the lines below use the first item.
    ASSERT_EQ(liste.size(), 1);
    // Passing the listed holiday rewrites its own row: the identifier stays 1 while the end, label
    // and level change.
    EnregistreCongeScolaire(conges, liste[0],
                            {TDateTime::FromDate({2020, 11, 2}), TDateTime::FromDate({2020, 11, 13}),
                             QStringLiteral("Congé d'automne"), 1});
    EXPECT_EQ(
        Conges(),
        QStringLiteral("1 Congé d'automne 2020-11-02 2020-11-13 1 0 | 2 Cuisine fermée 2020-10-14 - 0 1"));
    // A refused change gives the holiday back as it was.
    EXPECT_THROW(EnregistreCongeScolaire(conges, liste[0],
                                         {TDateTime::FromDate({2020, 11, 20}),
                                          TDateTime::FromDate({2020, 11, 13}), QStringLiteral("Autre"), 0}),
                 ECalendrierScolaire);
    // Read through the same pointer as before the refused call, so values copied into the object
    // ahead of the check would show here.
    EXPECT_EQ(liste[0]->LIBELLE, QStringLiteral("Congé d'automne"));
    EXPECT_EQ(liste[0]->DATE_FIN, TDateTime::FromDate({2020, 11, 13}));
    SupprimeCongeScolaire(conges, liste[0]);
    // Only the holiday's row goes. The item is not read again after its removal.
    EXPECT_EQ(Conges(), QStringLiteral("2 Cuisine fermée 2020-10-14 - 0 1"));
    EXPECT_TRUE(CongesScolaires(conges).isEmpty());
}

// The meal settings' closures are neither listed nor changed here.
TEST_F(Calendrier, MealClosuresAreLeftToTheMealSettings)
{
    TConges conges(2020);
    TConge *repas = nullptr;
    // The closure has to be picked out of the full list, because CongesScolaires leaves it out.
    for (int i = 0; i < conges.Count(); ++i)
        if (conges.GetItem(i)->AJOUT_MODULE_REPAS)
            repas = conges.GetItem(i);
    ASSERT_NE(repas, nullptr);
    EXPECT_FALSE(CongesScolaires(conges).contains(repas));
    const QString avant = Conges();
    const std::function<void()> ecritures[] = {
        [&] {
            // The values are acceptable in themselves: a day inside the year, no end date and a
            // label. The refusal can then only come from the holiday being a meal closure.
            EnregistreCongeScolaire(
                conges, repas,
                {TDateTime::FromDate({2020, 10, 14}), TDateTime(), QStringLiteral("Congé"), 0});
        },
        [&] { SupprimeCongeScolaire(conges, repas); },
    };
    for (const auto &ecrit : ecritures) {
        EXPECT_THROW(ecrit(), ECalendrierScolaire);
        EXPECT_EQ(Conges(), avant);
        // The closure must remain in the list as the same object, with its flag and label
        // unchanged, and not merely keep its row.
        EXPECT_TRUE(conges.Items.contains(repas));
        EXPECT_TRUE(repas->AJOUT_MODULE_REPAS);
        EXPECT_EQ(repas->LIBELLE, QStringLiteral("Cuisine fermée"));
    }
}

// Every write needs the change right and the school's module; a refusal
// writes nothing.
TEST_F(Calendrier, WritesNeedTheSettingsRight)
{
    // Both lists are loaded before a restricted user's session begins, so that the refusals below
    // concern the writes and not the reading.
    TPeriodeCours periodes;
    TConges conges(2020);
    // value(0) gives null on an empty list, which the next line turns into a clean stop.
    TConge *toussaint = CongesScolaires(conges).value(0);
    ASSERT_NE(toussaint, nullptr);
    // Each write would be valid for a user with the right: 9:00 lies between 08:25 and 10:20, and
    // 11:10 follows the last start. SetHeure is also called directly, since the list's own method
    // must refuse as well.
    const std::function<void()> ecritures[] = {
        [&] { ChangeHeurePeriode(periodes, 2, Heure(9, 0)); },
        [&] { periodes.SetHeure(2, Heure(9, 0)); },
        [&] { AjoutePeriodeCours(periodes, Heure(11, 10)); },
        [&] { SupprimeDernierePeriodeCours(periodes); },
        [&] {
            EnregistreCongeScolaire(conges, nullptr,
                                    {TDateTime::FromDate({2021, 2, 15}), TDateTime::FromDate({2021, 2, 19}),
                                     QStringLiteral("Carnaval"), 0});
        },
        [&] {
            EnregistreCongeScolaire(
                conges, toussaint,
                {TDateTime::FromDate({2020, 11, 2}), TDateTime(), QStringLiteral("Un jour"), 0});
        },
        [&] { SupprimeCongeScolaire(conges, toussaint); },
    };
    const QString heures = Heures();
    const QString stockes = Conges();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // Users lacking something other than the change right or the module are passed over, as
        // this test states nothing about them.
        if (u.manque != TManqueDroit::Modification && u.manque != TManqueDroit::Module)
            continue;
        // Lives until the end of the iteration, so the writes and the checks after them run as
        // this user.
        SessionDroits session(u.user);
        int i = 0;
        for (const auto &ecrit : ecritures) {
            // The refusal must be the one about rights. A calendar refusal would mean that the
            // values were examined first.
            EXPECT_THROW(ecrit(), EDroitRefuse) << u.nom << " " << i++;
            EXPECT_EQ(Heures(), heures) << u.nom;
            EXPECT_EQ(Conges(), stockes) << u.nom;
        }
        // The loaded objects are checked too, since a write could be refused by the table after
        // changing them in memory.
        EXPECT_EQ(periodes.Count, 3);
        EXPECT_EQ(CongesScolaires(conges), QList<TConge *>{toussaint});
        EXPECT_EQ(toussaint->LIBELLE, QStringLiteral("Toussaint"));
    }
}

} // namespace
