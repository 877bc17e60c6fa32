#include "absences/GrilleAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/base/DateRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using M = MessageAnswer;

// ---------------------------------------------------------------- pure rules

TEST(GrilleAbsencesRegles, KeysChooseTheAction)
{
    // Two key ranges give the same actions. Counted from 0x30 or from 0x60, the distance is the
    // period, so 0x31 gives 1 and 0x69 gives 9, while distance 0 means the whole day. The last row
    // sets a bit above the low sixteen and must still give period 5. The letter 'r' comes back as
    // 'R'.
    struct Cas
    {
        int key;
        TActionTouche::Genre genre;
        int periode;
        QChar caractere;
    } cas[] = {
        {0x30, TActionTouche::Journee, 0, {}},
        {0x60, TActionTouche::Journee, 0, {}},
        {0x31, TActionTouche::Periode, 1, {}},
        {0x69, TActionTouche::Periode, 9, {}},
        {0x6A, TActionTouche::ApresMidi, 0, {}},
        {0x6F, TActionTouche::Matin, 0, {}},
        {0x6B, TActionTouche::Plus, 0, {}},
        {0x6D, TActionTouche::Moins, 0, {}},
        {0x2E, TActionTouche::Effacer, 0, {}},
        {'r', TActionTouche::Outil, 0, QLatin1Char('R')},
        {0x10000 | 0x35, TActionTouche::Periode, 5, {}},
    };
    for (const Cas &c : cas) {
        // The trace prints the key in decimal, so a failure on 0x6A is reported as 106.
        SCOPED_TRACE(c.key);
        const TActionTouche a = ActionTouche(c.key);
        EXPECT_EQ(a.genre, c.genre);
        EXPECT_EQ(a.periode, c.periode);
        // Compared for every key, so an action that is no tool letter must leave the character
        // null, just as one without a period must leave 0.
        EXPECT_EQ(a.caractere, c.caractere);
    }
}

TEST(GrilleAbsencesRegles, NavigationSkipsWeekendsAndWeekStartsOnMonday)
{
    const auto D = [](int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); };
    // The step is in days. A step of one that lands on a weekend goes on in the same direction:
    // Monday 7 October minus 1 gives Friday the 4th. A step of seven keeps the weekday, so
    // Wednesday the 9th goes back to Wednesday the 2nd.
    struct Cas
    {
        TDateTime de;
        int pas;
        TDateTime vers;
    } cas[] = {
        {D(2024, 10, 7), -1, D(2024, 10, 4)},  // Monday back: Friday
        {D(2024, 10, 11), 1, D(2024, 10, 14)}, // Friday on: Monday
        {D(2024, 10, 9), 1, D(2024, 10, 10)},  {D(2024, 10, 9), -7, D(2024, 10, 2)},
        {D(2024, 10, 10), 7, D(2024, 10, 17)},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(DateNavigation(c.de, c.pas), c.vers);
    // A Sunday shows the week that began six days earlier; a Monday its own.
    EXPECT_EQ(DatesSemaine(D(2024, 10, 13))[0], D(2024, 10, 7));
    EXPECT_EQ(DatesSemaine(D(2024, 10, 7))[0], D(2024, 10, 7));
    // Index 4 is the Friday: Monday the 7th plus four days is the 11th.
    EXPECT_EQ(DatesSemaine(D(2024, 10, 7))[4], D(2024, 10, 11));
    // The column heading shortens the month and drops the year; the long form below keeps both.
    EXPECT_EQ(EnteteJourSemaine(D(2024, 10, 9)), QStringLiteral("mercredi 9 oct."));
    EXPECT_EQ(DateLongueJour(D(2024, 10, 9)), QStringLiteral("mercredi 9 octobre 2024"));
    // A date turned into a link anchor must read back as the same day; 29 February makes the round
    // trip cross a leap day.
    EXPECT_EQ(DateDepuisAncre(DateAncre(D(2024, 2, 29))), D(2024, 2, 29));
}

TEST(GrilleAbsencesRegles, LabelsLockAndQuestions)
{
    // The suffix depends on the whole number and not on its last digit: 1 takes "re", but 11 takes
    // "e" like 2 and 13.
    EXPECT_EQ(LibellePeriode(1), QStringLiteral("1re"));
    EXPECT_EQ(LibellePeriode(2), QStringLiteral("2e"));
    EXPECT_EQ(LibellePeriode(11), QStringLiteral("11e"));
    EXPECT_EQ(LibellePeriode(13), QStringLiteral("13e"));
    // The server's date is passed in as a fixed value, so the lock is tested without the clock.
    const TDateTime serveur = TDateTime::EncodeDate(2025, 1, 15);
    // A lock of 0 days means no lock: even a date a year back gives the empty text, which stands
    // for "accepted".
    EXPECT_TRUE(RefusDateVerrouillee(serveur - 365, serveur, 0).isEmpty());
    // The limit itself is still open. With 7 days and a server date of 15 January, the 8th passes
    // and the 7th is refused, and the message names the 8th as the first day that can be changed.
    EXPECT_TRUE(RefusDateVerrouillee(serveur - 7, serveur, 7).isEmpty());
    EXPECT_EQ(RefusDateVerrouillee(serveur - 8, serveur, 7),
              QStringLiteral("Les absences ne peuvent être modifiées qu'à partir du ") +
                  FormatDateLong(serveur - 7));
    EXPECT_EQ(QuestionClasse(kSelJour, 0),
              QStringLiteral(
                  "Confirmez-vous l'introduction de ce code pour TOUTE la journée et pour toute la classe "
                  "entière ?"));
    EXPECT_EQ(
        QuestionClasse(kSelPeriode, 3),
        QStringLiteral("Confirmez-vous l'introduction de ce code pour la 3e heure et pour toute la classe "
                       "entière ?"));
    // Zero gives no text at all, so nothing is displayed for it; one takes the singular and three
    // the plural.
    EXPECT_EQ(TexteDemiJoursInjustifies(0), QString());
    EXPECT_EQ(TexteDemiJoursInjustifies(1), QStringLiteral("1 demi-jour inj."));
    EXPECT_EQ(TexteDemiJoursJustifies(3), QStringLiteral("3 demi-jours jus."));
}

TEST(GrilleAbsencesRegles, PeriodChoiceOfTheDialog)
{
    // The request stands for a click on one afternoon, 9 October. The table shows which parts of
    // it each choice keeps.
    TDemandeJustificatif d;
    d.du = TDateTime::EncodeDate(2024, 10, 9);
    d.au = d.du;
    d.codeDemiJour = kSelApresMidi;
    // The two dates typed in the dialog, 11 and 14 October. They differ from the request's own
    // day, so the test sees which pair ends up in the answer.
    const TDateTime a = d.du + 2, b = d.du + 5;
    // Choice 1 keeps the clicked half-day, 2 widens it to the whole day, and 3 takes the typed
    // dates as whole days. Choice 0 means nothing was chosen, which is refused only while the date
    // panel is shown.
    struct Cas
    {
        bool dates;
        int choix;
        bool accepte;
        int code;
        TDateTime du, au;
    } cas[] = {
        {true, 1, true, kSelApresMidi, d.du, d.du},
        {true, 2, true, kSelJour, d.du, d.du},
        {true, 3, true, kSelJour, a, b},
        {true, 0, false, 0, {}, {}},
        // Without its date panel (class-wide half-day) Valider keeps the half-day.
        {false, 0, true, kSelApresMidi, d.du, d.au},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.choix);
        // A new responder for each case, so that Shown() counts that case's boxes alone. Where the
        // choice is accepted, the scripted Ok must stay unused.
        ScriptedMessageResponder boxes{M::Ok};
        d.dates = c.dates;
        TReponseJustificatif r;
        EXPECT_EQ(ValideChoixPeriode(d, c.choix, a, b, r), c.accepte);
        // The answer is examined only after acceptance; the zeros and empty dates in the refused
        // row are fillers and are not compared.
        if (c.accepte) {
            EXPECT_EQ(r.codeDemiJour, c.code);
            EXPECT_EQ(r.du, c.du);
            EXPECT_EQ(r.au, c.au);
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            // ASSERT leaves the test when no box was shown, before the next line would index an
            // empty list.
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner un choix de période."));
        }
    }
}

TEST(GrilleAbsencesRegles, MyJustificationsPeriodAndReload)
{
    const TDateTime today = TDateTime::EncodeDate(2025, 1, 15), debut = TDateTime::EncodeDate(2024, 8, 26);
    TDateTime du, au;
    // Choices 0, 1 and 2 go back a fixed number of days from today: with 15 January 2025, choice 0
    // starts on the 8th.
    for (const auto &[choix, jours] : {std::pair{0, 7}, std::pair{1, 30}, std::pair{2, 90}}) {
        PeriodeMesJustificatifs(choix, today, debut, du, au);
        EXPECT_EQ(au, today);
        EXPECT_EQ(du, today - jours);
    }
    // Choice 3 ignores the day counts and starts with the school year, here 142 days back.
    PeriodeMesJustificatifs(3, today, debut, du, au);
    EXPECT_EQ(du, debut);
    EXPECT_TRUE(du < au);
    // Two equal arguments ask for a reload when they are 0 but not when they are 1; two different
    // ones, 1 and 2, ask for it.
    EXPECT_TRUE(RechargeMesJustificatifs(0, 0));
    EXPECT_FALSE(RechargeMesJustificatifs(1, 1));
    EXPECT_TRUE(RechargeMesJustificatifs(1, 2));
}

// ---------------------------------------------------------------- on the demo school

class GrilleAbsencesDb : public AbsencesMoisDb
{
protected:
    // The session is a member initialiser, so the user's rights are already in force when the body
    // loads the year.
    GrilleAbsencesDb() : session(UtilisateurTousDroits())
    {
        ecole = LoadYear();
        ecole->CodeUtilisateur = QStringLiteral("SECR");
        debut = ecole->GetDateDebutAnnee();
        fin = ecole->GetDateFinAnnee();
        // A pupil without the demo's marks, and a November Tuesday outside its month.
        for (int id : school.studentIds)
            if (!mois.marquesIds.contains(id) && ecole->GetEleveById(id)->Classe->NbEleves() >= 3) {
                // The class needs at least three pupils because the class-wide test indexes into
                // it and asserts that size. The tests use this pointer without a null check, so
                // the demo data must contain such a pupil.
                eleve = ecole->GetEleveById(id);
                break;
            }
        // The neighbouring days that the tests use, from jour - 1 to jour + 2, run from Monday to
        // Thursday, so no weekend comes into the counts.
        jour = Day(2024, 11, 19);
        // The context gets a plain pointer; the fixture's unique_ptr keeps ownership of the
        // school.
        ctx.ecole = ecole.get();
        ctx.userCode = QStringLiteral("SECR");
        ctx.outil.genre = TOutilSaisie::Absent;
        // Stands in for the dialog. It keeps a copy of the request, starts from the default answer
        // and lays the scripted fields over it. Because it captures the fixture, it reads
        // `reponse` at the moment of the call, so a test can change the answer between two
        // recordings.
        ctx.dialogue = [this](const TDemandeJustificatif &d) {
            demandes.push_back(d);
            TReponseJustificatif r = ReponseParDefaut(d);
            r.ok = reponse.ok;
            r.absence = reponse.absence;
            r.existant = reponse.existant;
            r.remarques = reponse.remarques;
            // A zero start date means that the test has no dates of its own, and those of the
            // default answer stay.
            if (!reponse.du.IsZero()) {
                r.du = reponse.du;
                r.au = reponse.au;
            }
            return r;
        };
        // The dialog is accepted unless a test says otherwise.
        reponse.ok = true;
    }

    // Gives the loaded school's own model and not a copy: a flag or colour set through it is what
    // the code under test then sees.
    TModeleJustificatif *Modele(int id) { return ecole->GetModeleJustificatifs()->FindById(id); }
    void Outil(int modeleId)
    {
        ctx.outil.genre = TOutilSaisie::Modele;
        ctx.outil.modele = Modele(modeleId);
    }
    // Without a condition it counts the whole table, so an unchanged total also covers the other
    // pupils.
    static int Rows(const QString &where = QStringLiteral("1=1"))
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ") + where).toInt();
    }
    // Counts in the database, not in the loaded objects. The half-open range from d to d + 1 finds
    // a row whatever time its date carries. The two inserts turn 20241119 into 2024-1119 and then
    // into 2024-11-19.
    int RowsOf(TEleve *e, TDateTime d, int type)
    {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND TYPE_ABSENCE = %2 "
                                  "AND DATE_ABS >= '%3' AND DATE_ABS < '%4'")
                       .arg(e->ELEVE_ID)
                       .arg(type)
                       .arg(FormatDateYYYYMMDD(d).insert(4, '-').insert(7, '-'),
                            FormatDateYYYYMMDD(d + 1).insert(4, '-').insert(7, '-')))
            .toInt();
    }
    // The class-wide functions take a vector, so the class is copied out in its own order. The
    // pupils still belong to the school.
    std::vector<TEleve *> Classe(TEleve *e)
    {
        std::vector<TEleve *> liste;
        for (int i = 0; i < e->Classe->NbEleves(); ++i)
            liste.push_back(e->Classe->GetEleve(i));
        return liste;
    }

    // Declared before the school on purpose: members are built in this order and destroyed in
    // reverse, so the session opens before the year is loaded and closes after the year is
    // released.
    SessionDroits session;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TDateTime debut, fin, jour;
    TContexteSaisie ctx;
    TReponseJustificatif reponse;
    // One entry for each time the dialog was opened, in order; tests clear it to count from a
    // known point.
    std::vector<TDemandeJustificatif> demandes;
};

// Every refusal shows its message (or none) and writes nothing.
TEST_F(GrilleAbsencesDb, RefusalsWriteNothing)
{
    const QString horsAnnee =
        QStringLiteral("La date sélectionnée se situe en dehors de l'année scolaire actuelle.");
    // Each case changes one thing through `prepare`. The dates are functions so that they are
    // evaluated at the call, after `prepare` has run. A null message means that no box may appear,
    // as with the arrow, the eraser and a cancelled dialog.
    struct Cas
    {
        const char *nom;
        std::function<void()> prepare;
        int mode;
        std::function<TDateTime()> du, au;
        QString message;
        TResultatSaisie resultat;
    } cas[] = {
        {"before the year", [] {}, 0, [&] { return debut - 1; }, [&] { return debut - 1; }, horsAnnee,
         TResultatSaisie::Refuse},
        {"last day, Du ... au ...", [] {}, 3, [&] { return fin; }, [&] { return fin + 1; }, horsAnnee,
         TResultatSaisie::Refuse},
        {"past year", [&] { ecole->AnneePassee = true; }, 0, [&] { return jour; }, [&] { return jour; },
         QStringLiteral("Impossible de mettre une absence dans une année antérieure"),
         TResultatSaisie::Refuse},
        {"lock", [&] { GlobalParams.MODIF_JOUR = 7; }, 0, [&] { return jour; }, [&] { return jour; },
         QStringLiteral("Les absences ne peuvent être modifiées qu'à partir du ") +
             FormatDateLong(DataModule1->GetServerDate() - 7),
         TResultatSaisie::Refuse},
        {"edit right", [&] { ecole->LectureSeule = true; }, 0, [&] { return jour; }, [&] { return jour; },
         QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\nVeuillez contacter la personne "
                        "ressource Quio."),
         TResultatSaisie::Refuse},
        {"arrow", [&] { ctx.outil.genre = TOutilSaisie::Fleche; }, 0, [&] { return jour; },
         [&] { return jour; }, QString(), TResultatSaisie::Rien},
        {"eraser", [&] { ctx.outil.genre = TOutilSaisie::Gomme; }, 0, [&] { return jour; },
         [&] { return jour; }, QString(), TResultatSaisie::Rien},
        {"cancelled dialog", [&] { reponse.ok = false; }, 3, [&] { return jour; }, [&] { return jour + 1; },
         QString(), TResultatSaisie::Annule},
    };
    // Both totals are taken once, before the loop, so a row written by one case also shows in the
    // cases after it.
    const int avant = Rows();
    const int justifs = FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share the context, the school and the global parameters, so everything that a
        // `prepare` may have changed is put back first. Otherwise the past-year case would also
        // refuse the ones that follow it.
        ctx.outil = {TOutilSaisie::Absent, nullptr};
        ecole->AnneePassee = false;
        ecole->LectureSeule = false;
        GlobalParams.MODIF_JOUR = 0;
        reponse.ok = true;
        c.prepare();
        ScriptedMessageResponder boxes{M::Ok};
        // The end date comes before the start date in this call. In the "last day" case the start
        // is inside the year and only the end, one day later, is outside, which is enough to
        // refuse the whole range.
        EXPECT_EQ(RecordAbsence(ctx, eleve, c.mode, 2, c.au(), c.du(), c.du()), c.resultat);
        if (c.message.isEmpty())
            EXPECT_TRUE(boxes.Shown().isEmpty());
        else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, c.message);
        }
        EXPECT_EQ(Rows(), avant);
        // Justifications are counted as well: a refusal or a cancelled dialog must not leave one
        // behind without an absence.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt(), justifs);
    }
    // The same lock and rights on the eraser's way.
    GlobalParams.MODIF_JOUR = 7;
    ScriptedMessageResponder boxes{M::Ok};
    EXPECT_EQ(EraseCell(ctx, eleve, 2, jour), TResultatSaisie::Refuse);
    EXPECT_EQ(boxes.Shown().size(), 1);
}

TEST_F(GrilleAbsencesDb, RecordingsOfEachTool)
{
    // This flag lets the information model be recorded without the dialog. The same two-day range
    // opens it once for the plain absence and not at all here.
    ecole->GetModeleJustificatifs()->FindById(info)->PasDetail = true;
    // The counts come from a day of eight periods, five in the morning and three in the afternoon.
    // A two-day range therefore gives 8 rows for the day and 8 for the next.
    struct Cas
    {
        const char *nom;
        int modele; // 0: the tool below
        TOutilSaisie::Genre genre;
        TOrigineSaisie origine;
        // From the week view with a model, `mode` is the whole day and `periode` carries the
        // clicked half-day's code: kSelMatin gives 5 rows. Those cases also pass an end date one
        // day later, yet the next day must stay empty.
        int mode, periode;
        int jours;                      // dateTo - dateFrom
        int absents, retards, presents; // rows of `jour`
        int lendemain;                  // rows of the next day
        std::size_t dialogues;
    } cas[] = {
        {"absent, one period", 0, TOutilSaisie::Absent, TOrigineSaisie::Jour, kSelPeriode, 3, 0, 1, 0, 0, 0,
         0},
        {"late, morning", 0, TOutilSaisie::Retard, TOrigineSaisie::Jour, kSelMatin, 0, 0, 0, 5, 0, 0, 0},
        {"absent, Du ... au ...", 0, TOutilSaisie::Absent, TOrigineSaisie::Jour, kSelJour, 0, 1, 8, 0, 0, 8,
         1},
        {"information, no detail, Du ... au ...", info, TOutilSaisie::Modele, TOrigineSaisie::Jour, kSelJour,
         0, 1, 0, 0, 8, 8, 0},
        {"week, absent afternoon", 0, TOutilSaisie::Absent, TOrigineSaisie::Semaine, kSelApresMidi, 0, 0, 3,
         0, 0, 0, 0},
        {"week, information morning", info, TOutilSaisie::Modele, TOrigineSaisie::Semaine, kSelJour,
         kSelMatin, 1, 0, 0, 5, 0, 0},
        {"week, excuse with dialog", excuse, TOutilSaisie::Modele, TOrigineSaisie::Semaine, kSelJour,
         kSelApresMidi, 1, 3, 0, 0, 0, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ctx.outil = {c.genre, c.modele ? Modele(c.modele) : nullptr};
        ctx.origine = c.origine;
        demandes.clear();
        // Both days are emptied through the pupil's absences before each case, since the expected
        // counts assume that nothing was there.
        eleve->GetAbsences()->ClearHalfDay(kSelMatin, true, jour);
        eleve->GetAbsences()->ClearHalfDay(kSelApresMidi, true, jour);
        eleve->GetAbsences()->ClearHalfDay(kSelMatin, true, jour + 1);
        eleve->GetAbsences()->ClearHalfDay(kSelApresMidi, true, jour + 1);
        ASSERT_EQ(RowsOf(eleve, jour, 1) + RowsOf(eleve, jour, 2) + RowsOf(eleve, jour + 1, 1), 0);
        ScriptedMessageResponder boxes;
        EXPECT_EQ(RecordAbsence(ctx, eleve, c.mode, c.periode, jour + c.jours, jour, jour),
                  TResultatSaisie::Enregistre);
        EXPECT_EQ(RowsOf(eleve, jour, kAbsent), c.absents);
        EXPECT_EQ(RowsOf(eleve, jour, kRetard), c.retards);
        EXPECT_EQ(RowsOf(eleve, jour, kPresent), c.presents);
        // Only absent and present rows are added up for the next day; the single late case covers
        // one day.
        EXPECT_EQ(RowsOf(eleve, jour + 1, kAbsent) + RowsOf(eleve, jour + 1, kPresent), c.lendemain);
        EXPECT_EQ(demandes.size(), c.dialogues);
    }
    // The week's dialog: the clicked day both ends, the clicked half-day, the list and the type shown.
    ASSERT_EQ(demandes.size(), 1u);
    // The loop clears the requests at the start of a case, so what remains here belongs to the
    // last one, the excuse recorded from the week view.
    EXPECT_EQ(demandes[0].du, jour);
    EXPECT_EQ(demandes[0].au, jour);
    EXPECT_EQ(demandes[0].codeDemiJour, kSelApresMidi);
    EXPECT_TRUE(demandes[0].dates && demandes[0].liste && demandes[0].type && demandes[0].remarques);
}

TEST_F(GrilleAbsencesDb, JustificationFromTheDialog)
{
    Outil(excuse);
    // A new justification with its remarks, recorded as a late arrival.
    reponse.absence = false;
    // The apostrophe is there on purpose: the remark has to reach the table unchanged, and the
    // query below doubles it as SQL requires.
    reponse.remarques = QStringLiteral("Rendez-vous l'après-midi");
    ScriptedMessageResponder boxes;
    ASSERT_EQ(RecordAbsence(ctx, eleve, kSelPeriode, 2, jour, jour, jour), TResultatSaisie::Enregistre);
    EXPECT_EQ(RowsOf(eleve, jour, kRetard), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS WHERE REMARQUES = "
                                        "'Rendez-vous l''après-midi' AND USER_CODE = 'SECR'"))
                  .toInt(),
              1);
    // Taken as a copy, because the next recording appends to the vector and could move its
    // elements.
    const TDemandeJustificatif d = demandes.back();
    EXPECT_TRUE(d.demiJourPreselectionne);
    // A click on a single period offers no date panel, although the request still carries a range,
    // here from the day to the day after.
    EXPECT_FALSE(d.dates);
    EXPECT_EQ(d.du, jour);
    EXPECT_EQ(d.au, jour + 1);

    // An existing justification: no new row, and the tool's type, not the choice.
    TJustificatifAbsence *j = eleve->GetAbsences()->GetDay(jour)->GetItem(2)->Justificatif;
    ASSERT_NE(j, nullptr);
    j->Numero = 4; // offered by the newer dialog only with a number
    const int justifs = FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt();
    // The scripted answer still says "late" from the first recording. Period 4 must nevertheless
    // come out as absent, which shows that the choice is not followed with an existing
    // justification.
    reponse.existant = j;
    ASSERT_EQ(RecordAbsence(ctx, eleve, kSelPeriode, 4, jour, jour, jour), TResultatSaisie::Enregistre);
    EXPECT_EQ(eleve->GetAbsences()->GetDay(jour)->GetItem(4)->Type, kAbsent);
    // The same object is compared, not an equal one: periods 2 and 4 share a single justification.
    EXPECT_EQ(eleve->GetAbsences()->GetDay(jour)->GetItem(4)->Justificatif, j);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS")).toInt(), justifs);
    ASSERT_EQ(demandes.back().existants.size(), 1u);

    // The offered lists: number 0 in the older dialog only.
    j->Numero = 0;
    EXPECT_TRUE(JustificatifsOfferts({j}, TGrilleAbsences::Nouvelle).empty());
    EXPECT_EQ(JustificatifsOfferts({j}, TGrilleAbsences::Ancienne).size(), 1u);
}

TEST_F(GrilleAbsencesDb, ClassWideHalfDaySkipsMarkedPupilsAndSharesOneJustification)
{
    std::vector<TEleve *> classe = Classe(eleve);
    // The pupils at index 0 and 1 are used below, and the counts are taken from the class size
    // minus one.
    ASSERT_GE(classe.size(), 3u);
    // One pupil already late in period 7, one refused by the educators' restriction.
    classe[0]->GetAbsences()->AddAbsence(kSelPeriode, 7, jour, jour, kRetard, nullptr, {}, 0);
    Outil(excuse);
    reponse.remarques = QStringLiteral("Classe verte");
    ecole->RestrictionEducateurs = true;
    GlobalVar.EstEducateur = true;
    // Every pupil is refused except those the educator follows: none here.
    ScriptedMessageResponder boxes{M::Yes, M::Ok};
    // The Yes answers the question for the class and the Ok closes the single message that lists
    // the refused pupils.
    TResultatClasse r = RecordHalfDayForClass(ctx, classe, kSelApresMidi, jour);
    // Both flags are put back before the first ASSERT. A failing ASSERT leaves the test at once,
    // and the global one would then still be set for the tests that follow.
    GlobalVar.EstEducateur = false;
    ecole->RestrictionEducateurs = false;
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QuestionDemiJourClasse(kSelApresMidi));
    EXPECT_TRUE(boxes.Shown()[1].text.contains(classe[1]->GetNomMajuscule()));
    // The pupil already marked counts as skipped and not as refused, so the existing mark takes
    // precedence over the educators' restriction. Skipped and refused together make up the whole
    // class.
    EXPECT_EQ(r.ignores, std::vector<TEleve *>{classe[0]});
    EXPECT_EQ(r.refuses.size(), classe.size() - 1);
    EXPECT_EQ(RowsOf(classe[1], jour, kAbsent), 0);

    // Allowed: every unmarked pupil gets the afternoon under one shared justification without number.
    demandes.clear();
    ScriptedMessageResponder boxes2{M::Yes};
    r = RecordHalfDayForClass(ctx, classe, kSelApresMidi, jour);
    EXPECT_EQ(r.enregistres.size(), classe.size() - 1);
    EXPECT_TRUE(r.refuses.empty());
    // One dialog for the whole class, not one per pupil, and without the date panel, since the
    // half-day is already settled.
    ASSERT_EQ(demandes.size(), 1u);
    EXPECT_FALSE(demandes[0].dates);
    EXPECT_EQ(demandes[0].codeDemiJour, kSelApresMidi);
    EXPECT_EQ(RowsOf(classe[0], jour, kAbsent), 0);
    EXPECT_EQ(RowsOf(classe[0], jour, kRetard), 1);
    // The afternoon has three periods, so each recorded pupil gets three rows.
    EXPECT_EQ(RowsOf(classe[1], jour, kAbsent), 3);
    // The refused attempt above used the same remark, so a count of 1 also shows that it created
    // no justification.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS WHERE REMARQUES = 'Classe verte'"))
            .toInt(),
        1);
    // The query above counts the justifications; this one counts those that absence rows point to,
    // so the shared one must really be in use. It also requires number 0.
    EXPECT_EQ(FirstValue(QStringLiteral(
                             "SELECT COUNT(DISTINCT JUSTIF_ID) FROM ABSENCES a WHERE EXISTS (SELECT 1 FROM "
                             "JUSTIFICATIFS j WHERE j.JUSTIF_ID = a.JUSTIF_ID AND j.REMARQUES = "
                             "'Classe verte' AND j.JUSTIF_NUM = 0)"))
                  .toInt(),
              1);

    // The arrow: a word, no question, nothing written.
    ctx.outil = {TOutilSaisie::Fleche, nullptr};
    // From here on the calls aim at the next day, which this test has not touched, and every one
    // of them must leave this total as it is.
    const int avant = Rows();
    ScriptedMessageResponder boxes3{M::Ok};
    RecordForClass(ctx, classe, kSelJour, 0, jour + 1);
    ASSERT_EQ(boxes3.Shown().size(), 1);
    EXPECT_EQ(boxes3.Shown()[0].text,
              QStringLiteral("Veuillez choisir un code d'absence ou un justificatif"));
    EXPECT_EQ(Rows(), avant);

    // The day heading, whole day, answered No: nothing.
    ctx.outil = {TOutilSaisie::Absent, nullptr};
    ScriptedMessageResponder boxes4{M::No};
    EXPECT_EQ(RecordForClass(ctx, classe, kSelJour, 0, jour + 1).resultat, TResultatSaisie::Annule);
    EXPECT_EQ(Rows(), avant);
    // A past year is refused once for the whole class.
    ecole->AnneePassee = true;
    // The confirmation is still asked and answered Yes, and the refusal follows. Two boxes in all
    // means that the refusal is not repeated for each pupil.
    ScriptedMessageResponder boxes5{M::Yes, M::Ok};
    EXPECT_EQ(RecordForClass(ctx, classe, kSelPeriode, 1, jour + 1).resultat, TResultatSaisie::Refuse);
    EXPECT_EQ(boxes5.Shown().size(), 2);
    EXPECT_EQ(Rows(), avant);
}

TEST_F(GrilleAbsencesDb, EraseCellClearsThePeriodOrTheHalfDay)
{
    TAbsences *a = eleve->GetAbsences();
    a->AddAbsence(kSelJour, 0, jour, jour, kAbsent, nullptr, {}, 0);
    ScriptedMessageResponder boxes;
    ASSERT_EQ(EraseCell(ctx, eleve, 2, jour), TResultatSaisie::Enregistre);
    // Eight periods less the second one leave seven.
    EXPECT_EQ(RowsOf(eleve, jour, kAbsent), 7);
    ctx.origine = TOrigineSaisie::Semaine;
    // With the week as origin, the same argument is read as a half-day code instead of a period
    // number. The three afternoon rows go, and 7 - 3 leaves periods 1, 3, 4 and 5.
    ASSERT_EQ(EraseCell(ctx, eleve, kSelApresMidi, jour), TResultatSaisie::Enregistre);
    EXPECT_EQ(RowsOf(eleve, jour, kAbsent), 4);
    // Period 2 was erased, so the morning is only partly absent and the week cell stays empty.
    // Recording the morning again fills the gap and the cell shows "A".
    EXPECT_EQ(TexteDemiJour(a->GetDay(jour), kSelMatin, 6), QString());
    a->AddAbsence(kSelMatin, 0, jour, jour, kAbsent, nullptr, {}, 0);
    EXPECT_EQ(TexteDemiJour(a->GetDay(jour), kSelMatin, 6), QStringLiteral("A"));
}

TEST_F(GrilleAbsencesDb, CellTextsAndColours)
{
    TAbsences *a = eleve->GetAbsences();
    a->AddAbsence(kSelPeriode, 1, jour, jour, kAbsent, nullptr, {}, 0);
    a->AddAbsence(kSelPeriode, 2, jour, jour, kRetard, nullptr, {}, 0);
    TModeleJustificatif *m = Modele(medical);
    m->Couleur = 0x00FF8000; // blue 255, green 128
    a->AddAbsence(kSelPeriode, 3, jour, jour, kRetard, a->NewJustificatif(m), {}, 0);
    TJourAbsence *d = a->GetDay(jour);
    // The same unjustified absence reads "A" in one grid and "O" in the other. Period 3 is a late
    // arrival under a justification: the model's letter and colour replace the "R". A default
    // QColor means that the cell gets no background of its own.
    struct Cas
    {
        int periode;
        TGrilleAbsences grille;
        QString texte;
        QColor couleur, fond;
    } cas[] = {
        {1, TGrilleAbsences::Nouvelle, QStringLiteral("A"), QColor(255, 0, 0), QColor()},
        {1, TGrilleAbsences::Ancienne, QStringLiteral("O"), QColor(255, 0, 0), QColor()},
        {2, TGrilleAbsences::Nouvelle, QStringLiteral("R"), QColor(128, 0, 0), QColor()},
        {3, TGrilleAbsences::Nouvelle, QStringLiteral("M"), QColor(0, 128, 255), QColor(0xF9, 0xCC, 0xFF)},
        {4, TGrilleAbsences::Nouvelle, QString(), QColor(Qt::black), QColor()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.periode);
        // An unmarked period has an item too: period 4 is read here like the others and its
        // justification pointer is used just below.
        const THeureAbsence *h = d->GetItem(c.periode);
        EXPECT_EQ(TexteCellule(h, c.grille), c.texte);
        const TCouleursCellule col = CouleursCellule(c.texte, h, h->Justificatif, c.grille, false);
        EXPECT_EQ(col.texte, c.couleur);
        EXPECT_EQ(col.fond, c.fond);
    }
    // The same cell as the first row, with the last argument true: the background becomes grey
    // where it was unset before.
    EXPECT_EQ(
        CouleursCellule(QStringLiteral("A"), d->GetItem(1), nullptr, TGrilleAbsences::Nouvelle, true).fond,
        QColor(0xF4, 0xF4, 0xF4));
}

TEST_F(GrilleAbsencesDb, ToolBarModelsOfEachGrid)
{
    // A reference to the school's own list, so the flags set below are what the tool bar function
    // reads.
    TModeleJustificatifs &m = *ecole->GetModeleJustificatifs();
    m.FindById(medical)->Fondamental = true;
    m.FindById(refused)->Obsolete = true;
    const auto ids = [&](TGrilleAbsences g) {
        std::vector<int> v;
        for (auto *x : ModelesBarreOutils(m, g))
            v.push_back(x->Id);
        return v;
    };
    const std::vector<int> nouvelle = ids(TGrilleAbsences::Nouvelle);
    const std::vector<int> ancienne = ids(TGrilleAbsences::Ancienne);
    // The newer grid offers exactly the models marked Fondamental, here the single one marked
    // above.
    EXPECT_EQ(nouvelle, std::vector<int>{medical});
    // The older grid works the other way round: the excuse, neither Fondamental nor obsolete, is
    // offered, while the marked, the obsolete and the two "present" models are left out.
    EXPECT_NE(std::find(ancienne.begin(), ancienne.end(), excuse), ancienne.end());
    for (int absent : {medical, refused, kModelePresent, kModelePresentRepas})
        EXPECT_EQ(std::find(ancienne.begin(), ancienne.end(), absent), ancienne.end()) << absent;
}

TEST_F(GrilleAbsencesDb, HistoryLinesByPeriodClass)
{
    TAbsences *a = eleve->GetAbsences();
    TModeleJustificatifs &m = *ecole->GetModeleJustificatifs();
    // A whole day under a valid justification: a green "Journée".
    a->AddAbsence(kSelJour, 0, jour, jour, kAbsent, a->NewJustificatif(m.FindById(medical), 12), {}, 0);
    // The morning absent, the 6th period late: red "Matin", the underlined red "6e", " heure".
    a->AddAbsence(kSelMatin, 0, jour + 1, jour + 1, kAbsent, nullptr, {}, 0);
    a->AddAbsence(kSelPeriode, 6, jour + 1, jour + 1, kRetard, nullptr, {}, 0);
    // A late arrival under a refused motive: underlined on red.
    a->AddAbsence(kSelPeriode, 2, jour + 2, jour + 2, kRetard, a->NewJustificatif(m.FindById(refused)), {},
                  0);
    // Only present entries with an information note: seen only with the toggle.
    a->AddAbsence(kSelPeriode, 3, jour - 1, jour - 1, kPresent, a->NewJustificatif(m.FindById(info)), {}, 0);
    // The year's first day.
    a->AddAbsence(kSelPeriode, 1, debut, debut, kAbsent, nullptr, {}, 0);

    const TReglesAbsences &r = a->Regles();
    EXPECT_EQ(TexteJourHistorique(*a->GetDay(jour), r, false),
              QStringLiteral("<font color=\"#008000\"><b>Journée</b></font>"));
    EXPECT_EQ(
        TexteJourHistorique(*a->GetDay(jour + 1), r, false),
        QStringLiteral("<font color=\"#FF0000\"><b>Matin</b></font>, <font color=\"#FF0000\"><u><b>6e</b></u>"
                       "</font><font color=\"#000000\"> heure</font>"));
    // A late arrival under a refused motive has a class of its own, which the history shows as
    // underlined text on a red background.
    EXPECT_EQ(ClassePeriode(*a->GetDay(jour + 2)->GetItem(2), false), TClassePeriode::LI);
    EXPECT_TRUE(
        TexteJourHistorique(*a->GetDay(jour + 2), r, false)
            .contains(QStringLiteral("<span style=\"background-color:#FF0000\"><u><b>2e</b></u></span>")));
    // An empty text makes the day vanish from the history: with the toggle off, a day of
    // information notes alone does not count.
    EXPECT_EQ(TexteJourHistorique(*a->GetDay(jour - 1), r, false), QString());
    EXPECT_TRUE(TexteJourHistorique(*a->GetDay(jour - 1), r, true).contains(QStringLiteral("#4040FF")));

    // The two lists differ only in the fourth argument. The mark on the year's first day, which is
    // also the start of the range, shows up when it is true and is left out when it is false.
    const QStringList nouvelle = HistoriqueAbsences(*a, debut, fin, false, false);
    const QStringList ancienne = HistoriqueAbsences(*a, debut, fin, true, false);
    // Days are found by their link, built with the same DateAncre as the history, so the test does
    // not depend on the text around it.
    const auto ancre = [](TDateTime d) { return QStringLiteral("href=\"%1\"").arg(DateAncre(d)); };
    EXPECT_FALSE(nouvelle.join(QString()).contains(ancre(debut)));
    EXPECT_TRUE(ancienne.join(QString()).contains(ancre(debut)));
    // Most recent first, one month heading before the month's days.
    const int iNovembre = nouvelle.indexOf(QRegularExpression(QStringLiteral(".*Novembre.*")));
    // The list search matches whole strings, hence the ".*" on both sides; the anchor is escaped
    // so that its characters are taken literally.
    const int iJour2 =
        nouvelle.indexOf(QRegularExpression(".*" + QRegularExpression::escape(ancre(jour + 2)) + ".*"));
    const int iJour =
        nouvelle.indexOf(QRegularExpression(".*" + QRegularExpression::escape(ancre(jour)) + ".*"));
    // A search without result gives -1. Checking the heading first and then the rising order
    // proves that all three lines were found.
    EXPECT_GE(iNovembre, 0);
    EXPECT_LT(iNovembre, iJour2);
    EXPECT_LT(iJour2, iJour);

    // A day's detail: a line per period, the justification once after them.
    const QStringList detail = DetailJour(a->GetDay(jour));
    // Eight period lines and one for the justification they share. Period 1 is at index 0, and the
    // justification comes last at index 8.
    ASSERT_EQ(detail.size(), 9);
    EXPECT_TRUE(detail[0].startsWith(QStringLiteral("1h: ")));
    EXPECT_TRUE(detail[0].contains(QStringLiteral("Certificat médical n° 12")));
    EXPECT_TRUE(detail[8].contains(QStringLiteral("<u>Certificat médical n° 12</u>")));

    // A pupil without marks: the one-line notice.
    TEleve *autre = nullptr;
    for (int id : school.studentIds)
        if (!mois.marquesIds.contains(id) && id != eleve->ELEVE_ID) {
            autre = ecole->GetEleveById(id);
            break;
        }
    // The range is limited to November, so the notice depends on that month alone.
    const QStringList vide =
        HistoriqueAbsences(*autre->GetAbsences(), Day(2024, 11, 1), Day(2024, 11, 30), false, false);
    ASSERT_EQ(vide.size(), 2);
    EXPECT_TRUE(vide[1].contains(QStringLiteral(" Aucune absence n'a été signalée pour cet élève.")));
}

TEST_F(GrilleAbsencesDb, DetailAndSummaryPanels)
{
    TAbsences *a = eleve->GetAbsences();
    a->AddAbsence(kSelPeriode, 1, jour, jour, kAbsent, nullptr, {}, 0);
    TJustificatifAbsence *j =
        a->NewJustificatif(Modele(medical), 31, QStringLiteral("Grippe"), QStringLiteral("DIR"));
    a->AddAbsence(kSelPeriode, 2, jour, jour, kAbsent, j, {}, 0);
    // Without a justification there are two lines, the status and the code of the user who
    // recorded it, which is the one set on the school by the fixture.
    const QStringList d1 = DetailCellule(a->GetDay(jour)->GetItem(1), {});
    ASSERT_EQ(d1.size(), 2);
    EXPECT_TRUE(d1[0].contains(QStringLiteral("Absence injustifiée")));
    EXPECT_TRUE(d1[1].contains(QStringLiteral("SECR")));
    // With a justification there are four: the number is in the first, the justification's own
    // user code in the second, and the remark stands alone in the last.
    const QStringList d2 = DetailCellule(a->GetDay(jour)->GetItem(2), {});
    ASSERT_EQ(d2.size(), 4);
    EXPECT_TRUE(d2[0].contains(QStringLiteral("31")));
    EXPECT_TRUE(d2[1].contains(QStringLiteral("DIR")));
    EXPECT_EQ(d2[3], QStringLiteral("Grippe"));
    EXPECT_TRUE(DetailCellule(a->GetDay(jour)->GetItem(5), {}).isEmpty());

    // The numbers stay at 4 out of 4 in both checks and only the flag changes, so the red comes
    // from `sousMaximum` and not from comparing the two values here.
    TRecapEleve r;
    r.excuses = 4;
    r.maximum = 4;
    r.sousMaximum = false;
    EXPECT_TRUE(LignesRecap(r)[2].startsWith(QStringLiteral("<font color=\"#FF0000\">")));
    r.sousMaximum = true;
    EXPECT_FALSE(LignesRecap(r)[2].contains(QStringLiteral("FF0000")));
    // The real summary must agree with the pupil's own count of absent half-days.
    const TRecapEleve vrai = RecapEleve(eleve);
    EXPECT_EQ(vrai.absents, eleve->CountAbsentHalfDays());
}

TEST_F(GrilleAbsencesDb, DetailDialogChecksTheNumberFirst)
{
    // A justification built by hand and attached to no pupil, which is enough to see which fields
    // are changed.
    TJustificatifAbsence j;
    j.Modele = Modele(medical);
    j.Numero = 3;
    j.Remarques = QStringLiteral("avant");
    {
        // "12b" is not a number, so one box reports it and the confirmation is not reached. The
        // braces end this responder before the next one takes over.
        ScriptedMessageResponder boxes{M::Ok};
        EXPECT_FALSE(
            AppliqueDetailJustificatif(j, Modele(excuse), QStringLiteral("12b"), QStringLiteral("après")));
        EXPECT_EQ(boxes.Shown().size(), 1);
    }
    {
        ScriptedMessageResponder boxes{M::No};
        EXPECT_FALSE(
            AppliqueDetailJustificatif(j, Modele(excuse), QStringLiteral("12"), QStringLiteral("après")));
        EXPECT_EQ(boxes.Shown()[0].text,
                  QStringLiteral("Confirmez-vous la modification de ce justificatif ?"));
    }
    // Checked after both failed attempts: neither a bad number nor a No may leave the
    // justification half changed.
    EXPECT_EQ(j.Modele, Modele(medical));
    EXPECT_EQ(j.Numero, 3);
    EXPECT_EQ(j.Remarques, QStringLiteral("avant"));
    ScriptedMessageResponder boxes{M::Yes};
    // Spaces around the number are accepted: " 12 " is stored as 12.
    EXPECT_TRUE(
        AppliqueDetailJustificatif(j, Modele(excuse), QStringLiteral(" 12 "), QStringLiteral("après")));
    EXPECT_EQ(j.Modele, Modele(excuse));
    EXPECT_EQ(j.Numero, 12);
}

TEST_F(GrilleAbsencesDb, WhichGridTheSelectionCallsFor)
{
    TEleve *primaire = nullptr, *secondaire = nullptr;
    for (int id : school.studentIds) {
        // The conditional on the next line picks the pointer to assign, so each one ends up on the
        // last pupil of its kind.
        TEleve *e = ecole->GetEleveById(id);
        (e->Classe->IsFondamental() ? primaire : secondaire) = e;
    }
    ASSERT_TRUE(primaire && secondaire);
    // The first argument decides first: when false, even a primary pupil gets the older grid. When
    // true, the class type decides, whether a pupil or a class is selected.
    EXPECT_EQ(GrilleSelection(false, primaire, nullptr), TGrilleAbsences::Ancienne);
    EXPECT_EQ(GrilleSelection(true, primaire, nullptr), TGrilleAbsences::Nouvelle);
    EXPECT_EQ(GrilleSelection(true, secondaire, nullptr), TGrilleAbsences::Ancienne);
    EXPECT_EQ(GrilleSelection(true, nullptr, primaire->Classe), TGrilleAbsences::Nouvelle);
    EXPECT_EQ(GrilleSelection(true, nullptr, secondaire->Classe), TGrilleAbsences::Ancienne);
}

} // namespace

namespace {

// "Mes justificatifs": the user's numbered justifications from the chosen
// start to today, the pupil's name and class in place of his identifier.
TEST_F(GrilleAbsencesDb, MyJustificationsListThePeriodChosen)
{
    // The periods are counted back from the current day, so the rows are placed relative to it and
    // not on the fixture's fixed date.
    const TDateTime today = Clock::Today();
    const int recent = AddJustification(medical, 7), ancien = AddJustification(medical, 8);
    // Two periods under one justification must still give one line in the list.
    AddPeriods(eleve->ELEVE_ID, today - 2, {1, 2}, kAbsent, recent);
    // Twenty days back is outside the 7 days of choice 0 and inside the 30 of choice 1, so this
    // one separates the two.
    AddPeriods(eleve->ELEVE_ID, today - 20, {3}, kAbsent, ancien);
    const auto numeros = [&](int choix) {
        QStringList n;
        for (const QStringList &r : LignesMesJustificatifs(*ecole, QStringLiteral("SECR"), choix, today)) {
            // Each line is checked as it is read: five columns, with the number first, then the
            // pupil's name and class.
            EXPECT_EQ(r.size(), 5);
            EXPECT_EQ(r[1], eleve->GetNomPrenom());
            EXPECT_EQ(r[2], eleve->Classe->GetLibelle());
            n << r[0];
        }
        // Sorted so that the comparison does not depend on the order of the lines.
        n.sort();
        return n;
    };
    EXPECT_EQ(numeros(0), QStringList{QStringLiteral("7")});
    EXPECT_EQ(numeros(1), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    EXPECT_EQ(numeros(3), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    // The longest period with another user's code gives nothing: the list is limited to the user's
    // own justifications.
    EXPECT_TRUE(LignesMesJustificatifs(*ecole, QStringLiteral("AUTRE"), 3, today).empty());
}

} // namespace

namespace {

// The school that gives each late arrival its time: the switch, the time
// typed and a cancelled question.
TEST_F(GrilleAbsencesDb, LateTimeOfTheSchoolThatAsksIt)
{
    // With nothing configured the switch is off. It turns on when the setting equals the school's
    // FASE value, and a different value, "99", turns it off again.
    EXPECT_FALSE(EcoleHeureRetard());
    GlobalParams.FASE = QStringLiteral("1234");
    QSettings().setValue(QStringLiteral("Deploiement/EcoleHeureRetard"), QStringLiteral("1234"));
    EXPECT_TRUE(EcoleHeureRetard());
    QSettings().setValue(QStringLiteral("Deploiement/EcoleHeureRetard"), QStringLiteral("99"));
    EXPECT_FALSE(EcoleHeureRetard());
    TDateTime h;
    // Only the form with a colon is read as a time here; "8h47" is refused.
    EXPECT_TRUE(LitHeureRetard(QStringLiteral("08:47"), h));
    EXPECT_EQ(h, TDateTime::EncodeTime(8, 47, 0));
    EXPECT_FALSE(LitHeureRetard(QStringLiteral("8h47"), h));

    ctx.outil = {TOutilSaisie::Retard, nullptr};
    bool repond = false;
    int questions = 0;
    // The callback fills in the time and its return value tells whether the question was answered.
    // It captures by reference, so changing `repond` below changes the next answer.
    ctx.heureRetard = [&](TDateTime &heure) {
        ++questions;
        heure = TDateTime::EncodeTime(8, 47, 0);
        return repond;
    };
    ScriptedMessageResponder boxes;
    // The time was filled in, but the answer was false: the recording is cancelled and no row is
    // written.
    EXPECT_EQ(RecordAbsence(ctx, eleve, kSelPeriode, 1, jour, jour, jour), TResultatSaisie::Annule);
    EXPECT_EQ(RowsOf(eleve, jour, kRetard), 0);
    repond = true;
    EXPECT_EQ(RecordAbsence(ctx, eleve, kSelPeriode, 1, jour, jour, jour), TResultatSaisie::Enregistre);
    // One question for each recording, the cancelled one included.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(eleve->GetAbsences()->GetDay(jour)->GetItem(1)->HeureRetard, TDateTime::EncodeTime(8, 47, 0));
    // An absence asks nothing.
    ctx.outil = {TOutilSaisie::Absent, nullptr};
    EXPECT_EQ(RecordAbsence(ctx, eleve, kSelPeriode, 2, jour, jour, jour), TResultatSaisie::Enregistre);
    // The counter has not moved, so the callback was not called for an absence even though it is
    // still set.
    EXPECT_EQ(questions, 2);
}

} // namespace
