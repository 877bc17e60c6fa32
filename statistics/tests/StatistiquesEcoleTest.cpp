// The school year's figures: enrolled and absent pupils of a day, lateness
// levels, deliberation ranges, marks of a subject, success per subject,
// certificates per year and per option, free pupils.

#include "statistics/tests/StatistiquesFixture.h"

#include "model/school/Classe_Matieres.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>

namespace {

using Stats = StatistiquesDb;

// Counts pupils, not study rows: DISTINCT keeps a pupil with several rows in ETUDES for 2024 from
// raising the expected figure.
int NbElevesAnnee()
{
    return FirstValue(
               QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024"))
        .toInt();
}

} // namespace

// Gives every study row of 2024 the same entry date and no exit, then moves the entry of pupil a
// and the exit of pupil b. Each day asked can then differ from the full count n by those two
// pupils alone.
TEST_F(Stats, EnrolledOnADayCountsEachPupilOnceFromHisEntryToTheDayBeforeHisExit)
{
    const int a = school.studentIds.at(2), b = school.studentIds.at(3);
    Sql(QStringLiteral(
            "UPDATE ETUDES SET INSCRIPTION_DATE = :dDebut, DATE_SORTIE = NULL WHERE ANNEE_SCOLAIRE = "
            "2024"),
        {{"dDebut", QDate(2024, 9, 2)}});
    // Enrolled in the afternoon: still enrolled that day.
    {
        // The time of day matters here, so the date goes through SetAsDateTime; the Sql calls of
        // this test bind a QDate, which has no time.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = :dEntree WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("dEntree"))
            .SetAsDateTime(TDateTime::EncodeDateTime(2024, 10, 7, 14, 30, 0));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(a);
        q.ExecSQL();
    }
    // The exit date is the first day no longer counted: with 9 October, pupil b is last counted on
    // 8 October.
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ELEVE_ID = :iEleve"),
        {{"dSortie", QDate(2024, 10, 9)}, {"iEleve", b}});
    const int n = NbElevesAnnee();
    ASSERT_GT(n, 10);
    // Taken after the updates, so that whatever the year reads while it is built already has the
    // test's dates.
    auto ecole = Annee();
    // On 1 September nobody has entered. From the 2nd all but a are in, n - 1. On 7 October a
    // counts although his entry is at 14:30 and the day is asked without a time, so n. On the 9th
    // b is out, n - 1 again, and it stays so until June.
    const struct
    {
        QDate jour;
        int attendus;
    } cas[] = {
        {QDate(2024, 9, 1), 0},      {QDate(2024, 9, 2), n - 1}, {QDate(2024, 10, 6), n - 1},
        {QDate(2024, 10, 7), n},     {QDate(2024, 10, 8), n},    {QDate(2024, 10, 9), n - 1},
        {QDate(2025, 6, 30), n - 1},
    };
    // Both methods must give the same figure for each day; the day is added to the first message
    // because the line number alone would not tell which case failed.
    for (const auto &c : cas) {
        EXPECT_EQ(ecole->GetNbElevesInscrits(TDateTime::FromDate(c.jour)), c.attendus)
            << c.jour.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(ecole->CountExpectedPupils(TDateTime::FromDate(c.jour)), c.attendus);
    }
}

namespace {

// Prepares one medical and one other justification model and the list of present pupils. Each test
// takes its pupils from that list by index and writes their absences itself, before it builds the
// year it questions.
class AbsencesJour : public StatistiquesDb
{
protected:
    AbsencesJour()
    {
        medical = Modele(QStringLiteral("Certificat médical"), 0, QStringLiteral("M"));
        excuse = Modele(QStringLiteral("Mot des parents"), 1, QStringLiteral("E"));
        auto ecole = Annee();
        eleves = Presents(*ecole, QString());
    }

    // A half-day's code in the tables: "" nothing, "O" unjustified, "M" and
    // "E" justified by those models.
    void DemiJour(int eleve, TDateTime jour, bool matin, const QString &code, const char *table = "ABSENCES")
    {
        if (code.isEmpty())
            return;
        // The morning is periods 1 to 5 and the afternoon 6 to 8. A half-day is written with all
        // its periods, so it does not depend on where the threshold of a counted absence lies.
        const std::vector<int> periodes = matin ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{6, 7, 8};
        // Zero stays for an unjustified absence. The other two codes make a new justification at
        // each call, so the two half-days of a pupil never share one.
        int justif = 0;
        if (code == QLatin1String("M"))
            justif = Justificatif(medical);
        else if (code == QLatin1String("E"))
            justif = Justificatif(excuse);
        // The 1 marks the periods as absences; the tests pass 2 in the same place for a late
        // arrival.
        Periodes(eleve, jour, periodes, 1, justif, table);
    }

    int medical = 0, excuse = 0;
    QList<int> eleves;
};

} // namespace

// A pupil absent both half-days adds one to a single figure. Medical wins over the other
// justification, which wins over unjustified, whichever half-day holds it: "O" then "M" is one
// medical, "E" then "O" one other.
TEST_F(AbsencesJour, EachAbsentPupilCountsOnceByTheFirstOfMedicalOtherAndUnjustified)
{
    const TDateTime mardi = Jour(2024, 10, 8);
    // Taken together the cases give 3 medical, 2 other and 1 unjustified, three different totals,
    // so two figures swapped by mistake would show.
    const struct
    {
        const char *matin, *apresMidi;
        int m, e, o; // the count this pupil alone adds
    } cas[] = {
        {"O", "M", 1, 0, 0}, {"E", "", 0, 1, 0}, {"O", "O", 0, 0, 1},
        {"E", "O", 0, 1, 0}, {"", "M", 1, 0, 0}, {"M", "E", 1, 0, 0},
    };
    // One pupil for each case, and three more for the absences below that must not count.
    ASSERT_GE(eleves.size(), int(std::size(cas)) + 3);
    int attenduM = 0, attenduE = 0, attenduO = 0, k = 0;
    for (const auto &c : cas) {
        DemiJour(eleves[k], mardi, true, QLatin1String(c.matin));
        DemiJour(eleves[k], mardi, false, QLatin1String(c.apresMidi));
        attenduM += c.m;
        attenduE += c.e;
        attenduO += c.o;
        ++k;
    }
    // Below the morning's threshold, a late arrival, another day: nowhere.
    Periodes(eleves[k++], mardi, {1}, 1);
    Periodes(eleves[k++], mardi, {1, 2, 3, 4, 5}, 2);
    DemiJour(eleves[k++], Jour(2024, 10, 7), true, QStringLiteral("M"));

    auto ecole = Annee();
    // Starting at -1 keeps a figure the method forgot to set from passing for a real zero.
    int m = -1, e = -1, o = -1;
    // The date stands before the last figure here, but after all three in CountAbsentPupils. The
    // figures are all int references, so the compiler will not notice if two of them are
    // exchanged.
    ecole->GetAbsencesDuJour(m, e, mardi, o);
    EXPECT_EQ(m, attenduM);
    EXPECT_EQ(e, attenduE);
    EXPECT_EQ(o, attenduO);
    // Checks the table itself: a case whose m, e and o do not add up to one would break this sum.
    EXPECT_EQ(attenduM + attenduE + attenduO, int(std::size(cas)));
    int m2 = -1, e2 = -1, o2 = -1;
    ecole->CountAbsentPupils(m2, e2, o2, mardi);
    EXPECT_EQ(std::tuple(m2, e2, o2), std::tuple(m, e, o));

    // The variables still hold the figures of the 8th, so a day without absences must set them
    // back to zero, not leave them alone.
    ecole->GetAbsencesDuJour(m, e, Jour(2024, 10, 9), o);
    EXPECT_EQ(std::tuple(m, e, o), std::tuple(0, 0, 0));
}

// Annee(true) must read ARCHIVES_ABSENCES and Annee(false) ABSENCES. In the archives pupil 1 is
// unjustified in the morning and medical in the afternoon, hence one medical, and pupil 2 is one
// other. Pupil 0 is in the current table alone, so he is the single unjustified of the second
// call.
TEST_F(AbsencesJour, APastYearCountsItsArchivedAbsencesOnly)
{
    const TDateTime mardi = Jour(2024, 10, 8);
    DemiJour(eleves[0], mardi, true, QStringLiteral("O"));
    DemiJour(eleves[1], mardi, true, QStringLiteral("O"), "ARCHIVES_ABSENCES");
    DemiJour(eleves[1], mardi, false, QStringLiteral("M"), "ARCHIVES_ABSENCES");
    DemiJour(eleves[2], mardi, false, QStringLiteral("E"), "ARCHIVES_ABSENCES");
    int m = -1, e = -1, o = -1;
    Annee(true)->GetAbsencesDuJour(m, e, mardi, o);
    EXPECT_EQ(std::tuple(m, e, o), std::tuple(1, 1, 0));
    Annee(false)->GetAbsencesDuJour(m, e, mardi, o);
    EXPECT_EQ(std::tuple(m, e, o), std::tuple(0, 0, 1));
}

namespace {

// Asks the figures again from inside the messages, as a window's timer
// would, and posts itself once more each time.
class Relance : public QObject
{
public:
    // The year is kept by reference, so it must outlive this object; the test declares it first
    // for that reason.
    Relance(TEcole &ecole, TDateTime jour) : m_ecole(ecole), m_jour(jour) {}
    bool event(QEvent *ev) override
    {
        if (ev->type() != QEvent::User)
            return QObject::event(ev);
        ++appels;
        // The depth is raised before the inner count and lowered after it. If that count delivered
        // messages, event() would be entered again in between and profondeurMax would reach 2.
        ++profondeur;
        profondeurMax = std::max(profondeurMax, profondeur);
        int m = 0, e = 0, o = 0;
        // The limit ends the chain: calls 1 to 4 post again and count, the fifth does neither.
        if (appels < 5) {
            // Posted before the inner count, so that a message is already waiting while it runs.
            // Posted afterwards, it could not reveal a nested delivery.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            m_ecole.GetAbsencesDuJour(m, e, m_jour, o);
            interieur << std::tuple(m, e, o);
        }
        --profondeur;
        return true;
    }
    int appels = 0, profondeur = 0, profondeurMax = 0;
    QList<std::tuple<int, int, int>> interieur;

private:
    TEcole &m_ecole;
    TDateTime m_jour;
};

} // namespace

TEST_F(AbsencesJour, TheMessagesProcessedBetweenPupilsNeverRunANestedCountsMessages)
{
    const TDateTime mardi = Jour(2024, 10, 8);
    DemiJour(eleves[0], mardi, true, QStringLiteral("O"));
    DemiJour(eleves[1], mardi, true, QStringLiteral("M"));
    DemiJour(eleves[2], mardi, true, QStringLiteral("E"));
    auto ecole = Annee();
    Relance relance(*ecole, mardi);
    // Posted before the outer count starts, so that the first delivery takes place inside it.
    QCoreApplication::postEvent(&relance, new QEvent(QEvent::User));
    int m = -1, e = -1, o = -1;
    ecole->GetAbsencesDuJour(m, e, mardi, o);
    EXPECT_EQ(std::tuple(m, e, o), std::tuple(1, 1, 1));
    // The outer count processed the messages between its three pupils; each
    // inner count left its own posting for the outer one.
    EXPECT_EQ(relance.profondeurMax, 1);
    // The second call comes from the message posted during the first one, which shows that the
    // outer count went on delivering messages after an inner count had run.
    EXPECT_GE(relance.appels, 2);
    // An inner count must also give full figures, although it runs while the outer one is half
    // done on the same year.
    for (const auto &t : relance.interieur)
        EXPECT_EQ(t, std::tuple(1, 1, 1));
    // Delivers what is still waiting while relance and the year both exist; the limit of five
    // calls keeps this from going on forever.
    QCoreApplication::sendPostedEvents(&relance);
}

namespace {

class Retards : public StatistiquesDb
{
protected:
    // Records a discipline fact with the lateness level already dealt with. The number is raised
    // before use, so the first row is 5001 and no two facts of a test share an identifier.
    void Fait(int eleve, TDateTime jour, int niveau)
    {
        Sql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, NIVEAU_RETARD) VALUES "
                           "(:iId, :iEleve, :dJour, :iNiveau)"),
            {{"iId", ++faits}, {"iEleve", eleve}, {"dJour", jour.ToDate()}, {"iNiveau", niveau}});
    }
    int faits = 5000;
};

} // namespace

// The cases fit one level for every three late arrivals, 3 being the step passed below. Seven
// arrivals reach level 2: the pupil is listed with no fact or with level 1, not with level 2. Two
// arrivals reach no level, and six reach level 2, below the 3 already recorded.
TEST_F(Retards, ANewLatenessLevelListsThePupilsWhoseFactsAreBelowIt)
{
    const struct
    {
        const char *nom;
        int retards;
        int niveauFait; // 0: no fact
        bool liste;
    } cas[] = {
        {"7 late arrivals, no fact", 7, 0, true},           {"7 late arrivals, level 1 recorded", 7, 1, true},
        {"7 late arrivals, level 2 recorded", 7, 2, false}, {"2 late arrivals", 2, 0, false},
        {"6 late arrivals, level 3 recorded", 6, 3, false},
    };
    auto ecole = Annee();
    const QList<int> eleves = Presents(*ecole, QString());
    ASSERT_GE(eleves.size(), int(std::size(cas)));
    QList<int> attendus;
    for (int k = 0; k < int(std::size(cas)); ++k) {
        // One late arrival a day from 1 October on, in the first period, so that each falls on its
        // own date.
        for (int r = 0; r < cas[k].retards; ++r)
            Periodes(eleves[k], Jour(2024, 10, 1) + r, {1}, 2);
        if (cas[k].niveauFait)
            Fait(eleves[k], Jour(2024, 11, 4), cas[k].niveauFait);
        if (cas[k].liste)
            attendus << eleves[k];
    }
    QList<TEleve *> liste;
    EXPECT_EQ(ecole->GetElevesNiveauRetard(liste, 3), attendus.size());
    QList<int> ids;
    for (TEleve *e : liste)
        ids << e->ELEVE_ID;
    // The order of the list is not part of what is checked, so both sides are sorted before they
    // are compared.
    std::sort(ids.begin(), ids.end());
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(ids, attendus);
    // A step of zero must give nobody and also empty the list, which still holds the pupils of the
    // call above.
    EXPECT_EQ(ecole->GetElevesNiveauRetard(liste, 0), 0);
    EXPECT_TRUE(liste.isEmpty());
}

// Sets up four pupils with chosen marks, then checks the progress callback over the whole year and
// the pupils returned for several ranges and minimum numbers of failures.
TEST_F(Stats, DeliberationRangesIncludeTheirLowerBoundAndNeverAPupilAtZero)
{
    auto avant = Annee();
    // Pupils of the fundamental classes are left out of the choice. Identifiers are kept, not
    // pointers, because this year object is released before the marks are written and another one
    // is built to read them.
    const QList<int> secondaires = [&] {
        QList<int> ids;
        for (int id : Presents(*avant, QString()))
            if (!avant->GetEleveById(id)->IsClasseFondamental())
                ids << id;
        return ids;
    }();
    avant.reset();
    ASSERT_GE(secondaires.size(), 4);
    const int p50 = secondaires[0], p60 = secondaires[1], p0 = secondaires[2], p45 = secondaires[3];
    CotesPartout(p50, QStringLiteral("10"));
    CotesPartout(p60, QStringLiteral("12"));
    CotesPartout(p0, QString());
    CotesPartout(p45, QStringLiteral("13"));
    // Replaces four marks of 13 by 5, in two subjects over two periods. This pupil is the one
    // found when at least two failures are asked.
    for (int p = 1; p <= 2; ++p)
        for (int k = 0; k < 2; ++k)
            Cote(p45, p, k, QStringLiteral("5"));

    auto ecole = Annee();
    // The callback must be called once per pupil, numbered 1, 2, 3 and so on without a gap. Its
    // second argument must stay at the number of present pupils, although the calls run over all
    // of them, those who left included.
    int appels = 0, dernier = 0;
    bool presentsToujours = true;
    QList<QPair<QString, TEleve *>> resultat;
    ecole->GetElevesDeliberation(
        [&](int numero, int presents, const QString &nom) {
            ++appels;
            EXPECT_EQ(numero, dernier + 1);
            EXPECT_FALSE(nom.isEmpty());
            dernier = numero;
            presentsToujours = presentsToujours && presents == ecole->NbElevesPresents;
        },
        resultat, 0, 101, -1);
    EXPECT_EQ(appels, ecole->NbEleves);
    EXPECT_TRUE(presentsToujours);
    // Without a pupil who left, the two totals would be equal and the checks above could not tell
    // one from the other.
    EXPECT_LT(ecole->NbElevesPresents, ecole->NbEleves);

    // Runs a range with an empty callback, which the method must accept. The return value is
    // compared with the whole list, then the list is cut down to the four chosen pupils, since
    // others of the school may fall in the same range.
    auto ids = [&](int inf, int sup, int minEchecs) {
        QList<QPair<QString, TEleve *>> r;
        const int n = ecole->GetElevesDeliberation({}, r, inf, sup, minEchecs);
        EXPECT_EQ(n, r.size());
        QList<int> l;
        for (const auto &[ligne, e] : r)
            if (QList<int>{p50, p60, p0, p45}.contains(e->ELEVE_ID))
                l << e->ELEVE_ID;
        std::sort(l.begin(), l.end());
        return l;
    };
    // The identifiers come from the data, so the expected lists need the same sorting as the
    // results.
    auto tries = [](QList<int> l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    // The lower bound is in and the upper one out: p50 is in 50-60, p60 in 60-61 but not in 50-60.
    // p45 is in 45-61 and in none of 46-50, 50-60 and 60-61, so he lies from 45 to under 46. p0 is
    // missing even from 0-101. A minimum of 0 or -1 lets pupils without failures through.
    const struct
    {
        int inf, sup, minEchecs;
        QList<int> attendus;
    } cas[] = {
        {50, 60, -1, {p50}}, {45, 61, -1, tries({p50, p60, p45})},
        {0, 101, 2, {p45}},  {0, 101, 0, tries({p50, p60, p45})},
        {46, 50, -1, {}},    {60, 61, -1, {p60}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(ids(c.inf, c.sup, c.minEchecs), c.attendus)
            << c.inf << "-" << c.sup << " min " << c.minEchecs;
}

namespace {

// The class with the most present pupils renamed "1 D1 1C" everywhere the
// year reads its code, and the June periods added.
class Resultats : public StatistiquesDb
{
protected:
    // Chooses the class and adds the periods, but renames nothing: a test that needs the other
    // code calls Renomme itself, before it builds a year.
    Resultats()
    {
        code = ClassePeuplee();
        AjoutePeriodesJuin();
    }

    // The code is held in CLASSE_CODE in four tables and in CODEETUDE in two others, hence the two
    // loops. A table left out would cut the class from its pupils, grids or subjects. The table
    // name goes in with arg() because SQL parameters cannot stand for names.
    void Renomme(const QString &nouveau)
    {
        for (const char *table : {"CLASSE", "SOUSCLASSE", "GRILLE", "ETUDES"})
            Sql(QStringLiteral("UPDATE %1 SET CLASSE_CODE = :sNouveau WHERE CLASSE_CODE = :sAncien")
                    .arg(QLatin1String(table)),
                {{"sNouveau", nouveau}, {"sAncien", code}});
        for (const char *table : {"BULLETIN_CLASSE", "MATIERES_CLASSES"})
            Sql(QStringLiteral("UPDATE %1 SET CODEETUDE = :sNouveau WHERE CODEETUDE = :sAncien")
                    .arg(QLatin1String(table)),
                {{"sNouveau", nouveau}, {"sAncien", code}});
        // Changed last, because each update above still searches for the old code.
        code = nouveau;
    }

    QString code;
};

} // namespace

TEST_F(Resultats, MarkSharesCountTheFourMentionsOfTheSubjectInTheFourthPeriod)
{
    Renomme(QStringLiteral("1 D1 1C"));
    auto avant = Annee();
    const QList<int> eleves = Presents(*avant, code);
    avant.reset();
    ASSERT_GE(eleves.size(), 4);
    const int matiere = school.subjectIds.at(0);
    const char *cotes[] = {"B", "B", "I", "7"};
    for (int k = 0; k < 4; ++k) {
        Cote(eleves[k], 4, 0, QLatin1String(cotes[k]));
        Cote(eleves[k], 4, 1, QStringLiteral("TB")); // another subject
        Cote(eleves[k], 3, 0, QStringLiteral("F"));  // another period
    }
    auto ecole = Annee();
    double i = -1, f = -1, b = -1, tb = -1;
    ecole->GetRepartitionMentions(matiere, i, f, b, tb);
    EXPECT_DOUBLE_EQ(b, 200.0 / 3.0);
    EXPECT_DOUBLE_EQ(i, 100.0 / 3.0);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(tb, 0.0);
    // The second subject has four "TB" in period 4, hence 100 for the last figure and zero for the
    // rest.
    ecole->GetDiagnosticRates(school.subjectIds.at(1), i, f, b, tb);
    EXPECT_EQ(std::tuple(i, f, b, tb), std::tuple(0.0, 0.0, 0.0, 100.0));
    // A subject without any mention must give four zeros, not a division by zero, and must
    // overwrite the 100 left by the call before.
    ecole->GetRepartitionMentions(school.subjectIds.at(2), i, f, b, tb);
    EXPECT_EQ(std::tuple(i, f, b, tb), std::tuple(0.0, 0.0, 0.0, 0.0));
}

// The counterpart of the test above: Renomme is not called, so a "TB" in period 4 under the
// class's own code adds nothing.
TEST_F(Resultats, MarksOfAnotherClassCodeAreNotCounted)
{
    auto avant = Annee();
    const QList<int> eleves = Presents(*avant, code);
    avant.reset();
    ASSERT_FALSE(eleves.isEmpty());
    Cote(eleves[0], 4, 0, QStringLiteral("TB"));
    double i = -1, f = -1, b = -1, tb = -1;
    Annee()->GetRepartitionMentions(school.subjectIds.at(0), i, f, b, tb);
    EXPECT_EQ(std::tuple(i, f, b, tb), std::tuple(0.0, 0.0, 0.0, 0.0));
}

TEST_F(Resultats, SuccessPerSubjectOverTheFifthPeriodWithOneDecimal)
{
    auto avant = Annee();
    const QList<int> eleves = Presents(*avant, code);
    const QString grille = avant->GetEleveById(eleves.value(0))->GRILLE_CODE;
    avant.reset();
    ASSERT_GE(eleves.size(), 3);
    // Subject 0: one failure in three; subject 1: no failure; subject 2: no
    // number; subject 3: not a general course.
    for (int k = 0; k < eleves.size(); ++k) {
        // Just three pupils get a number in subject 0: 8 fails, 14 passes twice. The empty marks
        // of the others must stay out of the total, or the rate would depend on the size of the
        // class.
        Cote(eleves[k], 5, 0, k == 0 ? QStringLiteral("8") : k < 3 ? QStringLiteral("14") : QString());
        Cote(eleves[k], 5, 1, QStringLiteral("16"));
        Cote(eleves[k], 5, 2, QStringLiteral("ABS"));
        Cote(eleves[k], 5, 3, QStringLiteral("12"));
    }
    // Subject 3 has a passing 12 for every pupil, so its type alone can keep it out of the result.
    Sql(QStringLiteral(
            "UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '1' WHERE CODEETUDE = :sCode AND MATIEREID = "
            ":iMatiere"),
        {{"sCode", code}, {"iMatiere", school.subjectIds.at(3)}});
    // Three more grids of the code teaching the four subjects: a subject of
    // the pupils' grid alone is no longer taught by nearly every grid.
    int id = 900001; // above the counter's identifiers
    for (const char *g : {"X1", "X2", "X3"})
        for (int s = 0; s < 4; ++s)
            Sql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                               "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (:iId, "
                               ":sCode, :sGrille, 2024, :iMatiere, :iPos, :sType, 4)"),
                {{"iId", id++},
                 {"sCode", code},
                 {"sGrille", QLatin1String(g)},
                 {"iMatiere", school.subjectIds.at(s)},
                 {"iPos", s + 1},
                 {"sType", s == 3 ? QStringLiteral("1") : QStringLiteral("0")}});
    // The twelve rows above took 900001 to 900012, so this one is 900013. It puts subject 4 in the
    // pupils' grid alone, one grid among at least four.
    const int seul = id;
    Sql(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
            "MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (:iId, :sCode, :sGrille, 2024, "
            ":iMatiere, 9, '0', 4)"),
        {{"iId", seul}, {"sCode", code}, {"sGrille", grille}, {"iMatiere", school.subjectIds.at(4)}});
    // MATIEREID of a mark receives the identifier of the row in MATIERES_CLASSES, not that of the
    // subject. With 15 for everyone, subject 4 has marks to show, so its absence from the result
    // comes from the grids.
    for (int e : eleves)
        Sql(QStringLiteral(
                "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) VALUES "
                "(:iCarte, 5, :iCours, '15')"),
            {{"iCarte", Carte(e)}, {"iCours", seul}});

    auto ecole = Annee();
    QList<QPair<QString, TMatiere *>> matieres, reussites, echecs;
    // The three lists go together by index: the same position holds the subject, its success rate
    // and its failure rate, all with the same TMatiere pointer. Of the five subjects prepared, two
    // must remain.
    ecole->GetTauxReussiteMatieres(matieres, reussites, echecs, code);
    ASSERT_EQ(matieres.size(), 2);
    ASSERT_EQ(reussites.size(), 2);
    ASSERT_EQ(echecs.size(), 2);
    EXPECT_EQ(matieres[0].second->Id, school.subjectIds.at(0));
    EXPECT_EQ(matieres[0].first, matieres[0].second->LIBELLE_OFFICIEL);
    // Two passes out of three marks give 66,7 and one failure 33,3, with a decimal comma and a
    // space before the sign.
    EXPECT_EQ(reussites[0].first, QStringLiteral("66,7 %"));
    EXPECT_EQ(echecs[0].first, QStringLiteral("33,3 %"));
    EXPECT_EQ(reussites[0].second, matieres[0].second);
    EXPECT_EQ(matieres[1].second->Id, school.subjectIds.at(1));
    EXPECT_EQ(reussites[1].first, QStringLiteral("100,0 %"));
    EXPECT_EQ(echecs[1].first, QStringLiteral("0,0 %"));

    // The same through the other order of arguments; another code has none.
    QList<QPair<QString, TMatiere *>> m2, r2, e2;
    ecole->GetSubjectPassRates(m2, r2, code, e2);
    EXPECT_EQ(r2, reussites);
    EXPECT_EQ(e2, echecs);
    // m2, r2 and e2 are full from the call before, so an unknown code must clear them as well as
    // add nothing.
    ecole->GetTauxReussiteMatieres(m2, r2, e2, QStringLiteral("ZZ"));
    EXPECT_TRUE(m2.isEmpty() && r2.isEmpty() && e2.isEmpty());
}

TEST_F(Stats, CertificatesPerYearNewestFirst)
{
    // Clears the results of every year first, so that the rows set below are the only ones that
    // can count.
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = NULL"));
    const QList<int> &ids = school.studentIds;
    for (int k : {0, 1, 2})
        Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 4 WHERE ELEVE_ID = :iEleve"),
            {{"iEleve", ids.at(k)}});
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 1 WHERE ELEVE_ID = :iEleve"),
        {{"iEleve", ids.at(3)}});
    // Moves two pupils to 2021. The years in between have no certificate and must give no line,
    // not a zero.
    for (int k : {4, 5})
        Sql(QStringLiteral(
                "UPDATE ETUDES SET TYPE_RESULTAT = 4, ANNEE_SCOLAIRE = 2021 WHERE ELEVE_ID = :iEleve"),
            {{"iEleve", ids.at(k)}});
    // The update above touches every study row of the three pupils, and the figure counts rows, so
    // the expected number is read from the table instead of being written as 3.
    const int etudes3 =
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID IN (%1, %2, %3)")
                       .arg(ids.at(0))
                       .arg(ids.at(1))
                       .arg(ids.at(2)))
            .toInt();
    // The lists start with old entries to show that the method replaces their content and does not
    // add to it.
    QStringList annees{QStringLiteral("vieux")}, nombres{QStringLiteral("9")};
    Annee()->GetNbCertificatsParAnnee(annees, nombres);
    EXPECT_EQ(annees, (QStringList{QStringLiteral("2024 - 2025"), QStringLiteral("2021 - 2022")}));
    EXPECT_EQ(nombres, (QStringList{QString::number(etudes3), QStringLiteral("2")}));
    // Called on lists that already hold two lines: still two afterwards, not four.
    Annee()->GetAocCounts(annees, nombres);
    EXPECT_EQ(annees.size(), 2);
}

namespace {

// Writes the rows behind the option rates: certificates, tests of a class and results of pupils.
// Identifiers come from the application's own counters. Epreuve returns its identifier because
// Resultat needs it to tie a pupil to the test, so the test row has to come first.
class Options : public StatistiquesDb
{
protected:
    void Diplome(int eleve, const QString &classe, const QString &grille, int annee, int type, int resultat)
    {
        Sql(QStringLiteral(
                "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (:iId, :iEleve, :iAnnee, "
                ":sClasse, :sGrille, :iType, :iResultat, 1)"),
            {{"iId", DataModule1->NextCounter(QStringLiteral("DIPLOME"))},
             {"iEleve", eleve},
             {"iAnnee", annee},
             {"sClasse", classe},
             {"sGrille", grille},
             {"iType", type},
             {"iResultat", resultat}});
    }
    int Epreuve(const QString &classe, const QString &grille, int type)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("EI_CLASSE"));
        Sql(QStringLiteral(
                "INSERT INTO EI_CLASSE (EI_CLASSE_ID, ANNEE, CODE_CLASSE, CODE_GRILLE, NUM_EPREUVE, "
                "TYPE_EVALUATION) VALUES (:iId, 2024, :sClasse, :sGrille, 1, :iType)"),
            {{"iId", id}, {"sClasse", classe}, {"sGrille", grille}, {"iType", type}});
        return id;
    }
    void Resultat(int epreuve, int eleve, int resultat)
    {
        Sql(QStringLiteral(
                "INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, RESULTAT) VALUES (:iId, "
                ":iEleve, :iEpreuve, :iResultat)"),
            {{"iId", DataModule1->NextCounter(QStringLiteral("EI_ELEVE"))},
             {"iEleve", eleve},
             {"iEpreuve", epreuve},
             {"iResultat", resultat}});
    }
};

} // namespace

TEST_F(Options, OptionRatesAreTheCertificatesOfTheOptionsPupilsAndTheirIntegratedTests)
{
    const QString code = ClassePeuplee();
    auto avant = Annee();
    const QList<int> tous = Presents(*avant, code);
    ASSERT_FALSE(tous.isEmpty());
    const QString grille = avant->GetEleveById(tous[0])->GRILLE_CODE;
    // An option belongs to a grid, so only the pupils on the first pupil's grid are kept; they are
    // the denominator of the rate expected below.
    QList<int> eleves;
    for (int id : tous)
        if (avant->GetEleveById(id)->GRILLE_CODE == grille)
            eleves << id;
    ASSERT_GE(eleves.size(), 3);
    ASSERT_TRUE(avant->SetCodeOptionGrille(code, grille, QStringLiteral("0001")));
    avant.reset();

    // Pupil 0: certificate, 3 of 4 tests passed; pupil 1: certificate, no
    // final test (his only one is of another evaluation); pupil 2: not
    // obtained; the others: none of this year.
    Diplome(eleves[0], code, grille, 2024, 4, 1);
    Diplome(eleves[1], code, grille, 2024, 4, 1);
    Diplome(eleves[2], code, grille, 2024, 4, 4);
    if (eleves.size() > 3)
        Diplome(eleves[3], code, grille, 2023, 4, 1);
    // Each turn creates a separate test and one result for it: three passed and one failed, or 75
    // percent for pupil 0.
    for (int r : {1, 1, 1, 0})
        Resultat(Epreuve(code, grille, 2), eleves[0], r);
    Resultat(Epreuve(code, grille, 1), eleves[1], 1);
    // A failed test under another class code. It must not enter the average, and it is used again
    // below to show which code the query holds.
    Resultat(Epreuve(QStringLiteral("AUTRE"), grille, 2), eleves[1], 0);

    auto ecole = Annee();
    double moyenne = -1;
    const double taux = ecole->GetTauxReussiteOption(code, QStringLiteral("0001"), moyenne);
    // All the option's pupils are in the denominator, with or without a certificate: with three
    // pupils, 2 / 3 gives 66.7 percent.
    EXPECT_DOUBLE_EQ(taux, 2.0 / eleves.size() * 100.0);
    // The average is over the two pupils with a certificate, and the one without a counted test
    // weighs as zero: (75 + 0) / 2 = 37.5.
    EXPECT_DOUBLE_EQ(moyenne, 37.5);
    EXPECT_DOUBLE_EQ(ecole->GetQualificationRates(code, QStringLiteral("0001"), moyenne), taux);
    // No grid carries this option here: the rate is zero and the average, still 37.5 from the call
    // before, must be set back to zero too.
    EXPECT_EQ(ecole->GetTauxReussiteOption(code, QStringLiteral("0002"), moyenne), 0.0);
    EXPECT_EQ(moyenne, 0.0);

    // The caller's query keeps the results of its first class code.
    TQueryInternal q;
    int reussies = -1, echouees = -1;
    ecole->GetResultatsEpreuvesEleve(q, code, ecole->GetEleveById(eleves[0]), reussies, echouees);
    EXPECT_EQ(std::pair(reussies, echouees), std::pair(3, 1));
    // With "AUTRE" really applied, pupil 1 would have one failure; 0 and 0 show that the first
    // code still holds. The pupil does change from call to call, as the next one finds the 3 and 1
    // of pupil 0 again. Another class therefore needs a fresh query.
    ecole->GetResultatsEpreuvesEleve(q, QStringLiteral("AUTRE"), ecole->GetEleveById(eleves[1]), reussies,
                                     echouees);
    EXPECT_EQ(std::pair(reussies, echouees), std::pair(0, 0));
    ecole->GetResultatsEpreuvesEleve(q, QStringLiteral("AUTRE"), ecole->GetEleveById(eleves[0]), reussies,
                                     echouees);
    EXPECT_EQ(std::pair(reussies, echouees), std::pair(3, 1));
}

// A pupil counts if he is present, asked for recovery and became free before 15 May 2025; his age
// on that day then decides between minor and adult.
TEST_F(Stats, FreePupilsAreSplitByTheirAgeOnTheFifteenthOfMay)
{
    Sql(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = NULL, DEMANDE_RECOUVREMENT = NULL"));
    auto avant = Annee();
    const QList<int> eleves = Presents(*avant, QString());
    avant.reset();
    ASSERT_GE(eleves.size(), 5);
    ASSERT_FALSE(school.leftIds.isEmpty());
    // Three cases count. Born on 15 May 2007, the first pupil turns 18 on the very day and is an
    // adult; born a day later, the second is still 17. With the fifth, aged 15, that makes two
    // minors and one adult. The other three are old enough to be adults, so one wrongly let in
    // would raise majeurs.
    const struct
    {
        int eleve;
        QDate naissance, libre;
        const char *recouvrement;
    } cas[] = {
        {eleves[0], QDate(2007, 5, 15), QDate(2025, 2, 3), "1"},        // 18 that day: adult
        {eleves[1], QDate(2007, 5, 16), QDate(2025, 2, 3), "1"},        // 17
        {eleves[2], QDate(2006, 1, 1), QDate(2025, 5, 15), "1"},        // not before the day
        {eleves[3], QDate(2006, 1, 1), QDate(2025, 2, 3), "0"},         // no recovery asked
        {eleves[4], QDate(2010, 3, 1), QDate(2024, 11, 4), "1"},        // 15
        {school.leftIds[0], QDate(2006, 1, 1), QDate(2025, 2, 3), "1"}, // left
    };
    for (const auto &c : cas) {
        Sql(QStringLiteral("UPDATE ETUDES SET DATE_LIBRE = :dLibre, DEMANDE_RECOUVREMENT = :sDemande WHERE "
                           "ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = 2024"),
            {{"dLibre", c.libre}, {"sDemande", QLatin1String(c.recouvrement)}, {"iEleve", c.eleve}});
        Sql(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :dNaissance WHERE ELEVE_ID = :iEleve"),
            {{"dNaissance", c.naissance}, {"iEleve", c.eleve}});
    }
    auto ecole = Annee();
    int mineurs = -1, majeurs = -1;
    // The return value is the sum of the two figures, 2 + 1.
    EXPECT_EQ(ecole->GetNbElevesLibres(mineurs, majeurs), 3);
    EXPECT_EQ(mineurs, 2);
    EXPECT_EQ(majeurs, 1);
    EXPECT_EQ(ecole->GetFreePupilCounts(mineurs, majeurs), 3);
}
