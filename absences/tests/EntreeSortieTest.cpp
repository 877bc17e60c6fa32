// The day's entries, exits and lunch-time movements, and the pupils absent
// all day.

#include "absences/Class_AbsencesMidi.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/tests/AbsencesFixture.h"

#include "core/Droits.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "platform/DbError.h"

#include <functional>
#include <ostream>

namespace {

class EntreeSortie : public AbsencesDb
{
protected:
    static TDateTime At(int h, int m) { return TDateTime::EncodeDateTime(1899, 12, 30, h, m, 0); }
    static QString Heure(TDateTime t) { return FormatDateTimeSql(t); }
    int P(int i) const { return school.studentIds.at(i); }
    static TDateTime LitDate(const QString &sql)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsDateTime();
    }
    static int Rows(const QString &where)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE ") + where).toInt();
    }

    const TDateTime jour = Day(2025, 1, 15);
};

// Entries: the first time stays, and the answer tells whether it was written.
TEST_F(EntreeSortie, AnEntryIsWrittenOnceAndTheFirstTimeStays)
{
    // The register's day keeps no time, whatever the caller passes.
    TEntreeSortie reg(8, jour + 0.4);
    EXPECT_TRUE(reg.AddEntree(P(0), jour + 8.0 / 24));
    EXPECT_FALSE(reg.AddEntree(P(0), jour + 9.0 / 24)) << "already entered";
    EXPECT_TRUE(reg.AddEntree(P(1), At(8, 30)));
    QStringList liste{QStringLiteral("stale")};
    reg.ListEntrees(liste);
    EXPECT_EQ(liste, (QStringList{QString::number(P(0)), QString::number(P(1))}));
    EXPECT_EQ(Heure(LitDate(
                  QStringLiteral("SELECT HEURE_ENTREE FROM ENTREE_SORTIE WHERE ELEVE_ID = %1").arg(P(0)))),
              Heure(At(8, 0)));
    EXPECT_EQ(Rows(QStringLiteral("DATE_JOUR = '2025-01-15 00:00:00'")), 2);
    // Another day of the same pupil is another row.
    TEntreeSortie demain(8, jour + 1);
    EXPECT_TRUE(demain.AddEntree(P(0), At(8, 10)));

    // In a caller's transaction the duplicate is seen before any insert.
    DataModule1->DBItm->StartTransaction();
    EXPECT_FALSE(reg.AddEntree(P(1), At(9, 0)));
    EXPECT_TRUE(reg.AddEntree(P(2), At(9, 0)));
    DataModule1->DBItm->Commit();
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 4);

    // Any other error is the caller's to hear.
    DataModule1->DBItm->Execute(QStringLiteral("DROP TABLE ENTREE_SORTIE"));
    try {
        reg.AddEntree(P(3), At(8, 0));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_NE(e.Kind(), DbErrorKind::KeyViolation);
    }
}

// Pupils read ahead without a row enter without a look-up in a caller's
// transaction; a row made since the reading, here or elsewhere, is never
// doubled: the transaction's owner hears of another workstation's.
TEST_F(EntreeSortie, EntriesReadAheadNeverDoubleARow)
{
    enum Meanwhile { Nothing, OtherWorkstation, OwnExit, RowBeforeReading };
    struct Case
    {
        const char *name;
        Meanwhile meanwhile;
        bool transaction;
        bool written;      // AddEntree's answer
        bool raises;       // the key violation reaches the caller
        const char *entry; // the row's entry time afterwards, "" none
    };
    const Case cases[] = {
        {"nothing meanwhile, in a transaction", Nothing, true, true, false, "08:00"},
        {"nothing meanwhile, alone", Nothing, false, true, false, "08:00"},
        {"another workstation's entry, in a transaction", OtherWorkstation, true, false, true, "07:30"},
        {"another workstation's entry, alone", OtherWorkstation, false, false, false, "07:30"},
        {"the register's own exit made the row", OwnExit, true, false, false, ""},
        {"a row there before the reading", RowBeforeReading, true, false, false, "07:30"},
    };
    TDatabase &db = *DataModule1->DBItm;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.Execute(QStringLiteral("DELETE FROM ENTREE_SORTIE"));
        const auto autrePoste = [&] {
            db.Execute(QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, HEURE_ENTREE) VALUES "
                                      "(%1, '2025-01-15 00:00:00', '1899-12-30 07:30:00')")
                           .arg(P(0)));
        };
        TEntreeSortie reg(8, jour);
        if (c.meanwhile == RowBeforeReading)
            autrePoste();
        // Pupil 1 has no row: read with pupil 0, entered normally.
        reg.PrechargeEntrees({P(0), P(1)});
        if (c.meanwhile == OtherWorkstation)
            autrePoste();
        if (c.meanwhile == OwnExit)
            reg.SetHeureSortie(P(0), jour, At(11, 0));
        if (c.transaction)
            db.StartTransaction();
        bool written = false, raised = false;
        try {
            written = reg.AddEntree(P(0), At(8, 0));
        } catch (const EDatabaseError &e) {
            raised = true;
            EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
        }
        if (c.transaction) {
            if (raised) {
                db.Rollback();
            } else {
                EXPECT_TRUE(reg.AddEntree(P(1), At(8, 5)));
                db.Commit();
            }
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(Rows(QStringLiteral("ELEVE_ID = %1").arg(P(0))), 1);
        const TDateTime entree =
            LitDate(QStringLiteral("SELECT HEURE_ENTREE FROM ENTREE_SORTIE WHERE ELEVE_ID = %1").arg(P(0)));
        EXPECT_EQ(entree.IsZero() ? QString() : FormatTimeShort(entree), QString::fromLatin1(c.entry));
        // The reading holds once: a second entry looks the row up.
        db.StartTransaction();
        EXPECT_FALSE(reg.AddEntree(P(0), At(9, 0)));
        db.Commit();
    }
}

// Exits and lunch-time movements: one row a pupil and day, the last time wins.
TEST_F(EntreeSortie, ExitsAndLunchMovementsShareTheDayRow)
{
    TEntreeSortie reg(8, jour);
    reg.AddEntree(P(0), At(8, 0));
    reg.SetHeureSortie(P(0), jour, At(11, 0));
    reg.SetHeureSortie(P(0), jour, jour + 14.5 / 24); // later: overwrites, the time alone counts
    reg.SetHeureSortie(P(1), jour, At(10, 15));       // without entry
    reg.SetMidiSortie(P(2), jour, At(12, 5));         // only out at lunch
    reg.SetMidiSortie(P(3), jour, At(12, 0));
    reg.SetMidiEntree(P(3), jour, At(13, 20));
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 4);

    QStringList entrees, sorties, midi;
    reg.ListEntrees(entrees);
    reg.ListSorties(sorties);
    reg.ListMidi(midi);
    EXPECT_EQ(entrees, QStringList{QString::number(P(0))}) << "an exit alone is no entry";
    EXPECT_EQ(sorties, (QStringList{QString::number(P(0)), QString::number(P(1))}));
    EXPECT_EQ(midi, (QStringList{QString::number(P(2)), QString::number(P(3))}));

    struct Cas
    {
        int eleve;
        TDateTime sortie;
        bool midi;
        TDateTime retour, sortieMidi;
    };
    const Cas cas[] = {
        {P(0), jour + 14.5 / 24, false, {}, {}},
        {P(1), jour + At(10, 15).Value(), false, {}, {}},
        {P(2), {}, true, {}, At(12, 5)},
        {P(3), {}, true, At(13, 20), At(12, 0)},
        {P(4), {}, false, {}, {}},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(Heure(reg.GetHeureSortie(c.eleve)), Heure(c.sortie)) << c.eleve;
        TDateTime retour = jour, sortieMidi = jour;
        EXPECT_EQ(reg.GetMidi(c.eleve, retour, sortieMidi), c.midi) << c.eleve;
        EXPECT_EQ(Heure(retour), Heure(c.retour)) << c.eleve;
        EXPECT_EQ(Heure(sortieMidi), Heure(c.sortieMidi)) << c.eleve;
    }

    // The mailing of an exit: only a pupil with an exit that day.
    const TDateTime mail = jour + 16.0 / 24;
    reg.SetDateMail(P(1), mail);
    reg.SetDateMail(P(2), mail); // out at lunch only
    reg.SetDateMail(P(5), mail); // no row
    EXPECT_EQ(Heure(reg.GetDateMail(P(1))), Heure(mail)) << "the list shows the mailing";
    EXPECT_TRUE(reg.GetDateMail(P(2)).IsZero());
    EXPECT_EQ(Rows(QStringLiteral("DATE_MAIL IS NOT NULL")), 1);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 4);

    // A lookup reads the list as it was: another register's exit shows
    // once the list is read again.
    TEntreeSortie autre(8, jour);
    autre.SetHeureSortie(P(4), jour, At(15, 0));
    EXPECT_TRUE(reg.GetHeureSortie(P(4)).IsZero());
    reg.ListSorties(sorties);
    EXPECT_EQ(Heure(reg.GetHeureSortie(P(4))), Heure(jour + At(15, 0).Value()));
}

// Absent all day: as many absent periods as the day has.
TEST_F(EntreeSortie, AbsentAllDayNeedsEveryPeriod)
{
    AddPeriods(P(0), jour, {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);
    AddPeriods(P(1), jour, {1, 2, 3, 4, 5, 6, 7}, kAbsent);
    AddPeriods(P(2), jour, {1, 2, 3, 4, 5, 6, 7}, kAbsent);
    AddPeriods(P(2), jour, {9}, kAbsent); // beyond the day's periods
    AddPeriods(P(3), jour, {1, 2, 3, 4, 5, 6, 7}, kAbsent);
    AddPeriods(P(3), jour, {8}, kRetard);
    AddPeriods(P(4), jour, {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, AddJustification(medical));
    AddPeriods(P(5), jour - 1, {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);
    QStringList liste;
    TEntreeSortie(8, jour).ListAbsentsJour(liste);
    EXPECT_EQ(liste, (QStringList{QString::number(P(0)), QString::number(P(4))}));
    TEntreeSortie(7, jour).ListAbsentsJour(liste);
    QStringList sept;
    for (int i = 0; i <= 4; ++i)
        sept << QString::number(P(i));
    EXPECT_EQ(liste, sept) << "seven periods a day: the eighth is no longer the day's";
}

// The register's writers ask for the change right and the absences module.
TEST_F(EntreeSortie, WritersAskForTheAbsencesRight)
{
    const std::pair<const char *, std::function<void(TEntreeSortie &, int)>> ecrits[] = {
        {"entrée", [](TEntreeSortie &r, int e) { r.AddEntree(e, At(8, 0)); }},
        {"sortie", [this](TEntreeSortie &r, int e) { r.SetHeureSortie(e, jour, At(11, 0)); }},
        {"sortie de midi", [this](TEntreeSortie &r, int e) { r.SetMidiSortie(e, jour, At(12, 0)); }},
        {"retour de midi", [this](TEntreeSortie &r, int e) { r.SetMidiEntree(e, jour, At(13, 0)); }},
    };
    int n = 0;
    for (const auto &[nom, ecrit] : ecrits)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(nom) + " / " + u.nom);
            const int eleve = P(n++ % 50);
            DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ENTREE_SORTIE"));
            TEntreeSortie reg(8, jour);
            SessionDroits session(u.user);
            if (RefuseAttendu(u.manque, {.module = true})) {
                EXPECT_THROW(ecrit(reg, eleve), EDroitRefuse);
                EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 0);
            } else {
                EXPECT_NO_THROW(ecrit(reg, eleve));
                EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 1);
            }
        }
}

} // namespace
