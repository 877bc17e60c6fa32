// The counters, day lines and week-view codes of one day drawn as a picture,
// the per-model figure, and the registers of the closed years.
#include "absences/tests/AbsencesFixture.h"

#include <vector>

namespace {

// Draws a school day as one token per period, stores it as absence rows, and checks what a pupil's
// register makes of it: half-day counters, the day's text line, the codes of its two halves and
// the figure per justification model. The rows go into the table first and the model list and
// register are built afterwards, so the results come from stored data. The last test works through
// whole pupils instead, with rows in the archive table, to see which register counts which year.
// The dates are offsets from this day, a Monday.
const TDateTime kJourCompte = TDateTime::EncodeDate(2024, 10, 7);

// Turns picture strings into rows for one pupil. It keeps the id of the removed model between
// tokens, so the letters of one picture that stand for a missing model share that id.
class CompteursAbsences : public AbsencesDb
{
protected:
    // A picture of eight periods: "." nothing, "O" absent, "R" late, "P"
    // present; followed by a model's code: M medical, E excuse, X refused,
    // S information, G a model since removed.
    void Dessine(int eleve, TDateTime jour, const QString &image)
    {
        // The position of a token gives its period, so a gap has to be drawn as "."; "O . R" marks
        // periods 1 and 3. Extra spaces are skipped and do not shift anything.
        const QStringList tokens = image.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int p = 1; p <= tokens.size(); ++p) {
            const QString t = tokens[p - 1];
            if (t == QLatin1String("."))
                continue;
            // A first letter other than "O" or "R" falls through to a presence, which is how "PS"
            // becomes a present period carrying an information note.
            const int kind = t[0] == QLatin1Char('O')   ? kAbsent
                             : t[0] == QLatin1Char('R') ? kRetard
                                                        : kPresent;
            int justif = 0;
            // Each token with a second letter gets a justification of its own, so "OE OE OE"
            // stores three justifications of one model and not one shared by three periods.
            if (t.size() > 1)
                justif = AddJustification(ModeleDuCode(t[1]), 3);
            AddPeriods(eleve, jour, {p}, kind, justif);
        }
    }
    int ModeleDuCode(QChar c)
    {
        // A letter outside M, E, X and S lands in the default branch and is treated as the removed
        // model.
        switch (c.unicode()) {
        case 'M':
            return medical;
        case 'E':
            return excuse;
        case 'X':
            return refused;
        case 'S':
            return info;
        default:
            if (!disparu) {
                // The model is added to obtain a real id, then its row is deleted. Justifications
                // stored with that id afterwards point at a model the list cannot find. A non-zero
                // disparu means this was already done, so "OG OG OG" creates and deletes one
                // model.
                disparu = AddModel(QStringLiteral("Ancien motif"), 0, QStringLiteral("G"), true);
                DataModule1->DBItm->Execute(
                    QStringLiteral("DELETE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = %1").arg(disparu));
            }
            return disparu;
        }
    }
    int disparu = 0;
};

TEST_F(CompteursAbsences, ADayPictureGivesItsCountersLineAndCodes)
{
    struct Cas
    {
        const char *image;
        int absent, injustifie, invalide, justifie, type1, medical, retards, retardsInjustifies;
        const char *ligne, *codeMatin, *codeApresMidi;
    };
    const Cas cas[] = {
        // Thresholds 3 and 2, each category by itself.
        {"O O OM . . . . .", 1, 0, 0, 0, 0, 0, 0, 0, "07/10: OOM-- ---", "", ""},
        {". . . . . O O .", 1, 1, 0, 0, 0, 0, 0, 0, "07/10: ----- OO-", "", ""},
        {"O O O O O O O O", 2, 2, 0, 0, 0, 0, 0, 0, "07/10: OOOOO OOO", "A", "A"},
        {"OX OX OX . . . . .", 1, 1, 1, 0, 0, 0, 0, 0, "07/10: XXX-- ---", "", ""},
        {"OE OE OE . . OE OE OE", 2, 0, 0, 2, 2, 0, 0, 0, "07/10: EEE-- EEE", "", "E"},
        {". . . . . OM OM OM", 1, 0, 0, 1, 0, 1, 0, 0, "07/10: ----- MMM", "", "M"},
        {"R RX RE . . . . .", 0, 0, 0, 0, 0, 0, 3, 2, "07/10: RXE-- ---", "", ""},
        {"O O R . . OM . .", 0, 0, 0, 0, 0, 0, 1, 1, "07/10: OOR-- M--", "", ""},
        {"PS PS PS PS PS . . .", 0, 0, 0, 0, 0, 0, 0, 0, "07/10: SSSSS ---", "S", ""},
        // A justification whose model is gone is not valid and has no code.
        {"OG OG OG . . . . .", 1, 1, 1, 0, 0, 0, 0, 0, "07/10: \?\?\?-- ---", "", ""},
        {"R R R R R . . .", 0, 0, 0, 0, 0, 0, 5, 5, "07/10: RRRRR ---", "R", ""},
    };
    for (size_t i = 0; i < std::size(cas); ++i) {
        const Cas &c = cas[i];
        SCOPED_TRACE(c.image);
        // A pupil per case keeps the pictures apart, since they are all drawn on the same day.
        const int eleve = school.studentIds.at(int(i));
        Dessine(eleve, kJourCompte, QString::fromLatin1(c.image));
        TModeleJustificatifs modeles;
        TAbsences a(eleve, &modeles, Rules());
        const TDateTime d = kJourCompte;
        EXPECT_EQ(a.CountHalfDaysAbsent(d, d), c.absent);
        EXPECT_EQ(a.CountHalfDaysUnjustified(d, d), c.injustifie);
        EXPECT_EQ(a.CountHalfDaysInvalid(d, d), c.invalide);
        EXPECT_EQ(a.CountHalfDaysJustified(d, d), c.justifie);
        EXPECT_EQ(a.CountHalfDaysJustifiedType1(d, d), c.type1);
        EXPECT_EQ(a.CountHalfDaysMedical(d, d), c.medical);
        EXPECT_EQ(a.CountLateArrivals(d, d), c.retards);
        EXPECT_EQ(a.CountUnjustifiedLateArrivals(d, d), c.retardsInjustifies);
        EXPECT_EQ(a.GetLignesJours(d, d).value(0), QString::fromLatin1(c.ligne));
        QString code;
        TJustificatifAbsence *j = nullptr;
        a.GetDay(d)->GetCodeMatin(6, code, j);
        EXPECT_EQ(code, QString::fromLatin1(c.codeMatin));
        // A justification comes back just when the code is a model's letter: "S" has one, while
        // "A", "R" and an empty code leave the pointer null.
        EXPECT_EQ(j != nullptr, code.size() == 1 && code != QLatin1String("A") && code != QLatin1String("R"));
        a.GetDay(d)->GetCodeApresMidi(6, code, j);
        EXPECT_EQ(code, QString::fromLatin1(c.codeApresMidi));
    }
}

TEST_F(CompteursAbsences, TheDayListsTellUnjustifiedFromAbsentPeriods)
{
    const int eleve = school.studentIds.front();
    Dessine(eleve, kJourCompte, QStringLiteral("O O OM OM OM . . ."));
    Dessine(eleve, kJourCompte + 1.0, QStringLiteral("OM OM OM OM OM OM OM OM"));
    TModeleJustificatifs modeles;
    TAbsences a(eleve, &modeles, Rules());
    // The first day has an absent morning and expects 1, the second has both halves absent and
    // expects 3.
    const std::vector<TJourCarteAbsence> absents = a.GetJoursAbsents(kJourCompte, kJourCompte + 6.0);
    const std::vector<TJourCarteAbsence> injustifies = a.GetJoursNonJustifies(kJourCompte, kJourCompte + 6.0);
    ASSERT_EQ(absents.size(), 2u);
    EXPECT_EQ(absents[0].Code, 1);
    EXPECT_EQ(absents[1].Code, 3);
    // The fully medical day drops out. The first day stays listed for its bare periods 1 and 2,
    // but with code 0, since its morning also holds medical periods and is not an unjustified
    // half-day.
    ASSERT_EQ(injustifies.size(), 1u);
    EXPECT_EQ(injustifies[0].Code, 0);
    EXPECT_TRUE(injustifies[0].Periodes[1] && injustifies[0].Periodes[2] && !injustifies[0].Periodes[3]);
}

// The recapitulation's figure: a late-arrival model counts its late
// arrivals, another its half-days, valid or not.
TEST_F(CompteursAbsences, APerModelFigureCountsLateArrivalsOrHalfDays)
{
    const int bus = AddModel(QStringLiteral("Retard du bus"), 0, QStringLiteral("T"), true);
    // The flag is set in the table before the model list is built below, so the list sees this
    // model as one for late arrivals.
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE TYPE_JUSTIF SET FLG_DEFAUT_RETARD = 1 WHERE TYPE_JUSTIF_ID = %1").arg(bus));
    const int eleve = school.studentIds.front();
    const int jBus = AddJustification(bus), jRefus = AddJustification(refused);
    AddPeriods(eleve, kJourCompte, {1, 2}, kRetard, jBus);
    AddPeriods(eleve, kJourCompte + 1.0, {1, 2, 3}, kAbsent, jBus);
    AddPeriods(eleve, kJourCompte + 1.0, {6, 7}, kAbsent, jBus);
    AddPeriods(eleve, kJourCompte + 2.0, {1, 2, 3}, kAbsent, jBus);
    AddPeriods(eleve, kJourCompte + 3.0, {6, 7}, kAbsent, jRefus);
    AddPeriods(eleve, kJourCompte + 3.0, {1, 2}, kPresent, jRefus);
    TModeleJustificatifs modeles;
    TAbsences a(eleve, &modeles, Rules());
    // CountModele takes no dates, so the register is first given the days it has to cover.
    a.ExtendRange(kJourCompte, kJourCompte + 4.0);
    // The bus model has two late periods and three absent half-days; the late ones win, giving 2.
    // The refused model gets 1 from periods 6 and 7, and its two present periods add nothing.
    EXPECT_EQ(a.CountModele(modeles.FindById(bus)), 2);
    EXPECT_EQ(a.CountModele(modeles.FindById(refused)), 1);
    EXPECT_EQ(a.CountModele(modeles.FindById(medical)), 0);
    // Without its late arrivals the bus model counts its three half-days.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ABSENCES WHERE TYPE_ABSENCE = 2"));
    // A fresh register is needed because the first one was loaded before the late rows were
    // deleted. It counts the morning and afternoon of the second day and the morning of the third:
    // 3.
    TAbsences b(eleve, &modeles, Rules());
    b.ExtendRange(kJourCompte, kJourCompte + 4.0);
    EXPECT_EQ(b.CountModele(modeles.FindById(bus)), 3);
}

// The pupil's three registers: the year's, and the archived years before.
TEST_F(CompteursAbsences, ThePreviousYearsReadTheArchivesAndAClosedYearToo)
{
    const int eleveId = school.studentIds.front();
    // Inserts absent periods 1 to n of a day straight into the archive table, reusing one query
    // with new parameters for each row.
    auto archive = [eleveId](TDateTime jour, int periodes) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                                   "VALUES (:iEleve, :dJour, :iHeure, 1)"));
        for (int p = 1; p <= periodes; ++p) {
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
            q.ExecSQL();
        }
    };
    archive(TDateTime::EncodeDate(2023, 10, 9), 8);  // last year: a whole day
    archive(TDateTime::EncodeDate(2022, 10, 10), 3); // two years back: a morning
    AddPeriods(eleveId, kJourCompte, {6, 7}, kAbsent);
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 4 WHERE ELEVE_ID = %1").arg(eleveId));

    // The year is loaded once the rows and the initial count of 4 are in place.
    const std::unique_ptr<TEcole> ecole = LoadYear();
    TEleve *eleve = ecole->GetEleveById(eleveId);
    ASSERT_NE(eleve, nullptr);
    const TDateTime debut = TDateTime::EncodeDate(2022, 8, 15), fin = TDateTime::EncodeDate(2025, 6, 30);
    // The range spans three school years, yet the current register finds just its own afternoon of
    // periods 6 and 7.
    EXPECT_EQ(eleve->GetAbsences()->CountHalfDaysAbsent(debut, fin), 1);
    // Both archived days count here: two half-days from the eight periods of 2023 and one from the
    // three periods of 2022.
    EXPECT_EQ(eleve->GetAbsencesAnneeMoins1()->CountHalfDaysAbsent(debut, fin), 3);
    EXPECT_EQ(eleve->GetAbsencesAnneePrecedente(), eleve->GetAbsencesAnneeMoins1());
    EXPECT_EQ(eleve->GetAbsencesDeuxAnsAvant(), eleve->GetAbsencesAnneeMoins2());
    EXPECT_NE(eleve->GetAbsencesAnneeMoins1(), eleve->GetAbsencesAnneeMoins2());
    // One half-day of this year plus the 4 initial ones. The initial ones count as unjustified
    // too, so the next figure is the same.
    EXPECT_EQ(eleve->CountAbsentHalfDays(), 5);
    EXPECT_EQ(eleve->CountUnjustifiedHalfDays(), 5);
    eleve->ReleaseAbsences();
    EXPECT_TRUE(eleve->Cache.IsEmpty(TCacheEleve::Absences));

    // A closed year reads its own rows from the archives.
    const std::unique_ptr<TEcole> passee = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(),
                                                                    false, TDateTime(), std::nullopt, true);
    TEleve *ancien = passee->GetEleveById(eleveId);
    ASSERT_NE(ancien, nullptr);
    EXPECT_EQ(ancien->GetAbsences()->CountHalfDaysAbsent(debut, fin), 3);
    // Its year holds no row, and today's initial absences are not its own.
    EXPECT_EQ(ancien->CountAbsentHalfDays(), 0);
    EXPECT_EQ(ancien->CountUnjustifiedHalfDays(), 0);
}

} // namespace
