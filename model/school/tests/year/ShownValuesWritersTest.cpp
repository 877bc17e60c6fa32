// Writers of values a user edited in a window, outside the dataset layer:
// another workstation's change of a field made since the window read it is
// kept and the save refused naming the field; a change of another field is
// no conflict.

#include "model/school/Class_Personnel.h"
#include "model/school/tests/year/YearFixture.h"

#include "platform/DbError.h"

#include <functional>
#include <optional>

namespace {

// Plays two workstations in one process: the loaded object stands for the open window, and a
// direct UPDATE stands for the other user. The order is what matters: load, change the row behind
// the object's back, then save through the object.
class ShownValuesWriters : public YearDb
{
protected:
    // Gives NULL a text of its own, so that a stored NULL and a stored empty string do not compare
    // as equal.
    static QString Text(const QString &sql)
    {
        const QVariant v = Scalar(sql);
        return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<NULL>");
    }

    // The refusal's text when `ecrit` is refused through the pupil's box, or
    // nothing when it writes.
    QString Refus(const std::function<void()> &ecrit, bool attendu)
    {
        // An answer is prepared only when a refusal is expected, because only then does the
        // pupil's save show its message box.
        if (attendu)
            boxes.Script(MessageAnswer::Ok);
        // The exception is turned into its text, so the caller can go on to check the row, the
        // cache and the transaction after a refusal.
        try {
            ecrit();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }
};

// The study page's flags and free date: a flag stored "0" or NULL reads as
// the one shown unticked.
TEST_F(ShownValuesWriters, StudyFlagsAreWrittenOverTheRowTheStudiesPageShows)
{
    struct Saisie
    {
        bool dispense, ignore, libre, recouvrement;
        TDateTime date;
    };
    struct Case
    {
        const char *label;
        const char *autre; // another workstation's change, made once the page showed the row
        Saisie saisie;     // what the page leaves
        QString refus;     // the field named, none: written
        const char *stored; // DISPENSE_CG|DATE_LIBRE|IGNORE_AN_PHASE|DEMANDE_RECOUVREMENT
    };
    // A conflict needs a field that was changed on both sides to different values. In the third
    // case the page read no date, the row now has 4 November and the page saves 2 December:
    // refused. In the fourth both sides chose 2 December, so it is written. In the last one the
    // "0" stored elsewhere reads like the NULL that was shown; DISPENSE_CG is not touched here and
    // keeps its "0", while IGNORE_AN_PHASE becomes "1".
    const Case cases[] = {
        {"exemption ticked, nothing else changed", nullptr, {true, false, false, false, TDateTime()}, QString(),
         "1|<NULL>|<NULL>|<NULL>"},
        {"free date set elsewhere, exemption ticked here", "DATE_LIBRE = '2024-11-04 00:00:00'",
         {true, false, false, false, TDateTime()}, QString(), "1|2024-11-04|<NULL>|<NULL>"},
        {"free date set elsewhere and here", "DATE_LIBRE = '2024-11-04 00:00:00'",
         {false, false, true, false, Day(2024, 12, 2)}, QStringLiteral("Eleve libre depuis le"),
         "<NULL>|2024-11-04|<NULL>|<NULL>"},
        {"same free date set elsewhere", "DATE_LIBRE = '2024-12-02 00:00:00', DEMANDE_RECOUVREMENT = '0'",
         {false, false, true, true, Day(2024, 12, 2)}, QString(), "<NULL>|2024-12-02|<NULL>|1"},
        {"flags stored '0' elsewhere read as unticked", "DISPENSE_CG = '0', IGNORE_AN_PHASE = '0'",
         {false, true, false, false, TDateTime()}, QString(), "0|<NULL>|1|<NULL>"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new pupil and a new load for each case, so no change or cached row carries over from
        // the case before.
        const int p = AddPupil(QStringLiteral("Drapeaux"), QStringLiteral("Cas %1").arg(++n));
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        const int ouverte = AddStudy(p, e);
        const auto ecole = Load();
        TEleve *eleve = ecole->GetEleveById(p);
        ASSERT_TRUE(eleve) << c.label;
        eleve->GetEtude(); // the page shows the row as read
        if (c.autre)
            Exec(QStringLiteral("UPDATE ETUDES SET %1 WHERE ETUDE_ID = %2").arg(QLatin1String(c.autre)).arg(ouverte));
        const Saisie &s = c.saisie;
        const QString refus = Refus(
            [&] {
                eleve->SetInfosEtude(false, s.dispense, e.inscription, TDateTime(), s.date, s.ignore, s.recouvrement,
                                     s.libre);
            },
            !c.refus.isEmpty());
        if (c.refus.isEmpty()) {
            EXPECT_TRUE(refus.isEmpty()) << c.label << ": " << refus.toStdString();
        } else {
            // The refusal names the field between brackets, and the box shown to the user must
            // name it as well.
            EXPECT_TRUE(refus.contains(QStringLiteral("(") + c.refus + QStringLiteral(")")))
                << c.label << ": " << refus.toStdString();
            ASSERT_FALSE(boxes.Shown().isEmpty()) << c.label;
            EXPECT_TRUE(boxes.Shown().back().text.contains(c.refus)) << c.label;
            // The other workstation's date is in the database by now, but the object must not pick
            // it up when the save is refused.
            EXPECT_FALSE(eleve->GetEtude().FlgDateLibre) << c.label << ": the cache stays as read";
        }
        EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(DISPENSE_CG, '<NULL>') FROM ETUDES WHERE ETUDE_ID = %1")
                           .arg(ouverte)) +
                      QLatin1Char('|') +
                      [&] {
                          // Cut to the ten characters of the date, so the time part does not enter
                          // the comparison.
                          const QVariant d =
                              Scalar(QStringLiteral("SELECT DATE_LIBRE FROM ETUDES WHERE ETUDE_ID = %1").arg(ouverte));
                          return d.isNull() ? QStringLiteral("<NULL>") : d.toString().left(10);
                      }() +
                      QLatin1Char('|') +
                      Text(QStringLiteral("SELECT COALESCE(IGNORE_AN_PHASE, '<NULL>') || '|' || "
                                          "COALESCE(DEMANDE_RECOUVREMENT, '<NULL>') FROM ETUDES WHERE ETUDE_ID = %1")
                               .arg(ouverte)),
                  QString::fromLatin1(c.stored))
            << c.label;
        // Checked after a refusal as well as after a success: neither may leave the transaction
        // open, or the next case would start inside it.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction()) << c.label;
    }
}

// The staff window's card number, written over the one it shows.
TEST_F(ShownValuesWriters, StaffCardNumberIsWrittenOverTheOneShown)
{
    struct Case
    {
        const char *label;
        const char *autre; // the number another workstation stored meanwhile; nullptr: none
        const char *saisi;
        bool refuse;
        const char *stored;
    };
    // The window shows C-1 in all cases. A number stored meanwhile blocks the save unless it
    // equals the one typed. An empty entry is stored as NULL, whereas the empty string set
    // elsewhere is a real change from C-1: the save is refused and the empty string stays.
    const Case cases[] = {
        {"no change elsewhere", nullptr, "C-2", false, "C-2"},
        {"changed elsewhere", "C-9", "C-2", true, "C-9"},
        {"same number set elsewhere", "C-2", "C-2", false, "C-2"},
        {"cleared here, untouched elsewhere", nullptr, "", false, "<NULL>"},
        {"cleared elsewhere", "", "C-2", true, ""},
    };
    for (const Case &c : cases) {
        const int id = DataModule1->NextCounter(QStringLiteral("PERSONNEL"));
        Exec(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, CODE_CARTE) VALUES (%1, 'Carte', "
                            "'Cas', 'C-1')")
                 .arg(id));
        // The staff member has to be read before the UPDATE below, as C-1 is the value the save
        // compares the row with.
        const auto ecole = Load();
        TPersonnel *p = ecole->GetPersonnels()->GetById(id);
        ASSERT_TRUE(p) << c.label;
        ASSERT_EQ(p->CodeCarte, QStringLiteral("C-1")) << c.label;
        if (c.autre)
            Exec(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = '%1' WHERE PERSONNEL_ID = %2")
                     .arg(QLatin1String(c.autre))
                     .arg(id));
        // Keeps a copy of the exception beyond the catch block, so that its presence, kind and
        // message can be checked together with the stored value.
        std::optional<EDatabaseError> refus;
        try {
            p->SetCodeCarte(QString::fromLatin1(c.saisi));
        } catch (const EDatabaseError &e) {
            refus = e;
        }
        EXPECT_EQ(refus.has_value(), c.refuse) << c.label;
        if (refus) {
            // The kind tells a row changed by someone else from other database errors.
            EXPECT_EQ(refus->Kind(), DbErrorKind::RowChanged) << c.label;
            EXPECT_TRUE(refus->Message().contains(QStringLiteral("(N° de carte)")))
                << c.label << ": " << refus->Message().toStdString();
            EXPECT_EQ(p->CodeCarte, QStringLiteral("C-1")) << c.label << ": the window's value stays as read";
        } else {
            // After a successful save the object takes over the typed number, an empty text
            // included, although the column then holds NULL.
            EXPECT_EQ(p->CodeCarte, QString::fromLatin1(c.saisi)) << c.label;
        }
        EXPECT_EQ(Text(QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id)),
                  QString::fromLatin1(c.stored))
            << c.label;
    }
}

} // namespace
