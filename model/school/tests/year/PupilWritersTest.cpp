// The pupil writers of the school year: identity, study rows, class changes
// and reception-class integrations, on the fixture school.

#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/PupilRows.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

// Flattens one study row into a single text so that whole histories can be compared with one
// equality. An empty date shows as "-", which keeps an open row distinct from a closed one. The
// fields maj, temporaire, titulaireNull, grilleDaspa and siteDaspa are left out, so a test that
// cares about them has to check them itself.
QString Resume(const EtudeLue &r)
{
    auto d = [](TDateTime t) { return t.IsZero() ? QStringLiteral("-") : t.ToIsoText(); };
    return QStringList{QString::number(r.annee), r.classe,       r.grille,    r.sousClasse,     r.site,
                       d(r.inscription),         d(r.insClasse), d(r.sortie), d(r.integration), r.classeDaspa,
                       r.sousClasseDaspa}
        .join(QLatin1Char('|'));
}

// Keeps the order in which EtudesDe returns the rows. Comparing two of these lists therefore also
// catches a row added, lost or moved, not just a changed field.
QStringList Resumes(int eleveId)
{
    QStringList l;
    for (const EtudeLue &r : EtudesDe(eleveId))
        l << Resume(r);
    return l;
}

} // namespace

// The three paths of SaveEleve told apart by the id: -1 creates a pupil and returns his new key, a
// known id updates that pupil and returns the same id, and an unknown id is refused with 0 and a
// message box.
TEST_F(YearDb, SaveEleveWritesANewOrTheGivenPupilAndNeverAKeyBelowOne)
{
    const int existing = AddPupil(QStringLiteral("Ancien"), QStringLiteral("Nom"), QStringLiteral("M1"));
    const auto ecole = Load();
    const TDateTime birth = Day(2011, 4, 2);
    // Just the id and the name vary between calls. The matricule is always M9, so the pupil
    // created above with M1 shows whether the update reached that column.
    auto save = [&](int id, const char *nom) {
        return ecole->SaveEleve(id, QString::fromUtf8(nom), QStringLiteral("Léa"), QStringLiteral("F"),
                                QStringLiteral("Namur"), QStringLiteral("BE"), birth, QStringLiteral("BE"),
                                QStringLiteral("11040212345"), QStringLiteral("M9"));
    };

    const int created = save(-1, "Nouvelle");
    EXPECT_GT(created, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(created)).toString(),
              QStringLiteral("Nouvelle"));
    // The date goes through the database and back through QDateTime, so this compares the stored
    // day with the one given and not two copies of the same variable.
    EXPECT_EQ(TDateTime::FromDateTime(
                  Scalar(QStringLiteral("SELECT NAISSANCE_DATE FROM ELEVES WHERE ELEVE_ID = %1").arg(created))
                      .toDateTime()),
              birth);

    EXPECT_EQ(save(existing, "Renommé"), existing);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT NOM || '/' || MATRICULE FROM ELEVES WHERE ELEVE_ID = %1").arg(existing))
            .toString(),
        QStringLiteral("Renommé/M9"));

    // Taken after the creation and the update, so it is the baseline for both refusals below: the
    // unknown id and the missing counter must each leave the number of pupils as it is here.
    const int count = Scalar(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt();
    // The answer is scripted before the call because the refusal opens a message box while
    // SaveEleve is still running.
    boxes.Script(MessageAnswer::Ok);
    EXPECT_EQ(save(987654, "Inconnu"), 0);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown().back().text.startsWith(QStringLiteral("Il existe plusieurs élèves")));

    // Without its counter no identifier can be drawn: nothing is written,
    // and never the key -1.
    Exec(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'ELEVES'"));
    boxes.Script(MessageAnswer::Ok);
    EXPECT_EQ(save(-1, "SansCompteur"), 0);
    // The list of shown boxes accumulates over the test: one from the unknown id, one from the
    // missing counter.
    EXPECT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ELEVES")).toInt(), count);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID < 1")).toInt(), 0);
}

// Four saves for one pupil end in two rows. Saves that are not temporary share the open row, and
// temporary ones share a second row, whichever class they name.
TEST_F(YearDb, SaveEtudeEleveWritesTheOpenRowOrTheTemporaryRowOnce)
{
    const int id = AddPupil(QStringLiteral("Etude"), QStringLiteral("Ecrite"));
    const auto ecole = Load();
    // The class code is passed twice, so one argument sets both codes of the row. The last
    // argument is the teacher's id, with 0 for none.
    auto save = [&](const char *classe, const char *sous, bool temporaire, int titulaire) {
        ecole->SaveEtudeEleve(id, QLatin1String(classe), QLatin1String(classe), Day(2024, 9, 2),
                              QLatin1String(sous), QStringLiteral("C"), QStringLiteral("N"),
                              QStringLiteral("CENTRE"), QStringLiteral("A"), QString(),
                              QStringLiteral("Ecole X"), temporaire, titulaire);
    };
    save("3G", "A", false, 0);
    save("4G", "B", false, school.teacherIds.front());
    // The first temporary save must leave the 4G row alone and add its own row beside it.
    save("5G", "C", true, 0);
    std::vector<EtudeLue> rows = EtudesDe(id);
    ASSERT_EQ(rows.size(), 2u);
    // The open row was written once, then updated.
    EXPECT_EQ(rows[0].classe, QStringLiteral("4G"));
    EXPECT_EQ(rows[0].sousClasse, QStringLiteral("B"));
    // The first save gave teacher 0 and the second a real id, so the update must have filled the
    // column. On the temporary row, saved with 0, it stays null.
    EXPECT_FALSE(rows[0].titulaireNull);
    EXPECT_TRUE(rows[0].sortie.IsZero());
    EXPECT_EQ(rows[0].annee, kYear);
    EXPECT_FALSE(rows[0].maj.IsZero());
    // A new temporary row: no sub-class yet, kept until the end of June of
    // the year after next.
    EXPECT_EQ(rows[1].temporaire, QStringLiteral("O"));
    // The "C" passed on creation is not stored: a new temporary row gets a single blank. The
    // sub-class is taken on a later save, as the "D" below shows.
    EXPECT_EQ(rows[1].sousClasse, QStringLiteral(" "));
    // With the school year 2024 this is 30 June 2026. A temporary row thus has an exit date from
    // the start, unlike the open row.
    EXPECT_EQ(rows[1].sortie, Day(kYear + 2, 6, 30));
    EXPECT_TRUE(rows[1].titulaireNull);

    // A second temporary save finds the row of the first and updates it, so the count stays at
    // two.
    save("6G", "D", true, 0);
    rows = EtudesDe(id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].classe, QStringLiteral("6G"));
    EXPECT_EQ(rows[1].sousClasse, QStringLiteral("D"));
}

// A change of class is accepted inside the loaded year or in the one that follows, and refused
// before or beyond. Accepted, it closes the old row and adds one; refused, it throws and writes
// nothing.
TEST_F(YearDb, ChangeClasseElevesClosesTheOpenRowAndOpensTheNewOne)
{
    struct Case
    {
        const char *name;
        TDateTime change;
        int newYear; // 0: refused
        // The enrolment date expected on the new row. Within the same year it is carried over from
        // the old row; in a new year it is the day of the change itself.
        TDateTime newInscription;
    };
    // For the first case, a change on 15 January 2025 closes 3G on 14 January, opens 4G on the
    // 15th and keeps the enrolment of 26 August 2024. For the second, 1 September 2025 belongs to
    // year 2025, so the enrolment starts again on that day.
    const Case cases[] = {
        {"inside the year", Day(2025, 1, 15), kYear, Day(2024, 8, 26)},
        {"after the year's end", Day(2025, 9, 1), kYear + 1, Day(2025, 9, 1)},
        {"two years on", Day(2026, 10, 1), 0, TDateTime()},
        {"before the year", Day(2024, 6, 3), 0, TDateTime()},
    };
    std::vector<int> ids;
    // All the pupils are written before the single Load() below, because GetEleveById looks them
    // up in the loaded year. Each case has its own pupil, so one change cannot disturb the next.
    for (const Case &c : cases) {
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        e.insClasse = e.inscription;
        ids.push_back(AddPupil(QStringLiteral("Change"), QLatin1String(c.name)));
        AddStudy(ids.back(), e);
    }
    const auto ecole = Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        TEleve *eleve = ecole->GetEleveById(ids[i]);
        ASSERT_NE(eleve, nullptr);
        const QStringList before = Resumes(ids[i]);
        // Wrapped once so that the refused and the accepted cases run exactly the same call, the
        // former inside EXPECT_THROW.
        auto change = [&] {
            ecole->ChangeClasseEleve(eleve, QStringLiteral("4G"), QStringLiteral("4G"), c.change,
                                     QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("N"),
                                     QStringLiteral("CENTRE"), QStringLiteral("A"), QString());
        };
        if (c.newYear == 0) {
            EXPECT_THROW(change(), Exception);
            // The throw alone is not enough: the old row must not have been closed before the
            // refusal.
            EXPECT_EQ(Resumes(ids[i]), before);
            continue;
        }
        change();
        const std::vector<EtudeLue> rows = EtudesDe(ids[i]);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].classe, QStringLiteral("3G"));
        // Subtracting 1 from a date goes back one day, so the two rows meet without a gap or a
        // shared day.
        EXPECT_EQ(rows[0].sortie, c.change - 1);
        EXPECT_EQ(rows[1].classe, QStringLiteral("4G"));
        EXPECT_EQ(rows[1].sousClasse, QStringLiteral("B"));
        EXPECT_EQ(rows[1].annee, c.newYear);
        EXPECT_EQ(rows[1].insClasse, c.change);
        EXPECT_EQ(rows[1].inscription, c.newInscription);
        EXPECT_TRUE(rows[1].sortie.IsZero());
        // The writer also updates the pupil in memory: no reload takes place between the change
        // and this check.
        EXPECT_EQ(eleve->GetEtude().SOUS_CLASSE, QStringLiteral("B"));
    }
}

// The flag is written in the database and in memory for a pupil the loaded year holds. For another
// pupil the call does nothing and raises no error.
TEST_F(YearDb, SetMailResponsable1WritesOnlyForAPupilOfTheYear)
{
    const int id = school.studentIds.front();
    // He gets an address row with the flag at 1 but no study row, so the year does not hold him.
    // The row must exist, otherwise the final check would have nothing to find unchanged.
    const int stranger = AddPupil(QStringLiteral("Hors"), QStringLiteral("Annee"));
    Exec(
        QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, FLG_RESPONSABLE1_MAIL) VALUES (%1, 1)").arg(stranger));
    const auto ecole = Load();
    ecole->SetMailResponsable1(id, false);
    ecole->SetMailResponsable1(stranger, false);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FLG_RESPONSABLE1_MAIL FROM ADRESSE WHERE ELEVE_ID = %1").arg(id))
                  .toInt(),
              0);
    EXPECT_EQ(ecole->GetEleveById(id)->GetAdresse().FLG_RESPONSABLE1_MAIL, 0);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT FLG_RESPONSABLE1_MAIL FROM ADRESSE WHERE ELEVE_ID = %1").arg(stranger))
            .toInt(),
        1);
}

// ---------------------------------------------------------------- reception class

class DaspaDb : public YearDb
{
protected:
    // Builds a history of three rows, which the tests read in this order: rows[0] is last year's
    // 3G, rows[1] the reception row closed on 30 September 2024, rows[2] the reception row open
    // since 1 October. Rows that the writers add come after these.
    DaspaDb()
    {
        AddClassCode(QStringLiteral("DASPA"), QStringLiteral("DASPA"), 0, 0);
        // Last year the pupil already spent some weeks in 2G through an
        // integration: his history there must stay.
        pupil = AddPupil(QStringLiteral("Nouveau"), QStringLiteral("Venu"));
        Etude history;
        history.year = kYear - 1;
        history.classe = history.grille = QStringLiteral("3G");
        history.inscription = Day(2024, 3, 4);
        history.insClasse = Day(2024, 3, 4);
        history.sortie = Day(2024, 6, 30);
        history.integration = Day(2024, 3, 4);
        history.classeDaspa = QStringLiteral("DASPA");
        history.sousClasseDaspa = QStringLiteral("A");
        AddStudy(pupil, history);
        // An earlier reception row of the year, closed long ago.
        Etude early;
        early.classe = early.grille = QStringLiteral("DASPA");
        early.inscription = early.insClasse = Day(2024, 8, 26);
        early.sortie = Day(2024, 9, 30);
        AddStudy(pupil, early);
        // Copied from the closed row, so both rows of the year share the enrolment of 26 August
        // 2024 and differ just in class start and exit.
        Etude daspa = early;
        daspa.insClasse = Day(2024, 10, 1);
        daspa.sortie = TDateTime();
        AddStudy(pupil, daspa);
        // Gives the three rows one and the same DATE_MAJ, so the fixture ranks none of them as
        // changed later than another. Only what a writer does afterwards can make that difference.
        Exec(QStringLiteral("UPDATE ETUDES SET DATE_MAJ = '2024-09-30 10:00:00' WHERE ELEVE_ID = %1")
                 .arg(pupil));
    }
    // Set by the constructor. The tests use it as the id of the pupil with the history above.
    int pupil = 0;
};

// Takes one integration through its whole life: start, move to another class, cancellation. The
// last step must restore the exact history of the first line, which also proves that the steps in
// between touched nothing else.
TEST_F(DaspaDb, AnIntegrationStartsMovesAndIsCancelledOnlyForTheYear)
{
    const QStringList start = Resumes(pupil);
    {
        const auto ecole = Load();
        ecole->IntegreEleveDaspa(pupil, QStringLiteral("CENTRE"), QStringLiteral("2G"), QStringLiteral("2C"),
                                 QStringLiteral("A"), Day(2025, 1, 13));
    }
    // The integration adds a fourth row. Starting on 13 January 2025, it closes the open reception
    // row on the 12th.
    std::vector<EtudeLue> rows = EtudesDe(pupil);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].sortie, Day(2025, 1, 12)); // the reception row, closed the day before
    // Refers into rows, which is assigned again further down, so it must not be used after that
    // point.
    const EtudeLue &integration = rows[3];
    EXPECT_EQ(integration.classe, QStringLiteral("2G"));
    EXPECT_EQ(integration.insClasse, Day(2025, 1, 13));
    EXPECT_EQ(integration.integration, Day(2025, 1, 13));
    // The enrolment comes from the rows of the year, not from the first day of the integration.
    EXPECT_EQ(integration.inscription, Day(2024, 8, 26));
    EXPECT_EQ(integration.classeDaspa, QStringLiteral("DASPA"));
    EXPECT_EQ(integration.grilleDaspa, QStringLiteral("DASPA"));
    EXPECT_EQ(integration.sousClasseDaspa, QStringLiteral("A"));
    EXPECT_EQ(integration.siteDaspa, QStringLiteral("CENTRE"));

    {
        // As the windows do: the year loaded again between the steps.
        const auto ecole = Load();
        // Moves the integration in place: there are still four rows, and both the class start and
        // the integration date of the last one become 3 February. Calling IntegreEleveDaspa a
        // second time would add a row instead, as the next test shows.
        ecole->ChangeClasseIntegration(pupil, QStringLiteral("CENTRE"), QStringLiteral("3G"),
                                       QStringLiteral("3G"), QStringLiteral("A"), Day(2025, 2, 3));
    }
    rows = EtudesDe(pupil);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].classe, QStringLiteral("3G"));
    EXPECT_EQ(rows[3].insClasse, Day(2025, 2, 3));
    EXPECT_EQ(rows[3].integration, Day(2025, 2, 3));

    {
        const auto ecole = Load();
        // The codes given are those of the integration as it stands after the move, 3G and not the
        // 2G it began with.
        ecole->AnnuleIntegration(pupil, QStringLiteral("CENTRE"), QStringLiteral("3G"), QStringLiteral("3G"),
                                 QStringLiteral("A"));
    }
    // Back as before: the integration row gone, the reception row closed
    // last open again, the one closed in September and last year's row kept.
    EXPECT_EQ(Resumes(pupil), start);
}

// A second integration while the first is still open closes the first and adds a fifth row. The
// reception class must then come from the integration row, since no reception row is open any
// more.
TEST_F(DaspaDb, AnIntegratedPupilMovingOnKeepsHisReceptionClass)
{
    const auto ecole = Load();
    ecole->IntegreEleveDaspa(pupil, QStringLiteral("CENTRE"), QStringLiteral("2G"), QStringLiteral("2C"),
                             QStringLiteral("A"), Day(2025, 1, 13));
    // Runs on the same loaded school, without a reload, so the second call depends on what the
    // first one left in memory and in the database. Starting on 3 March, it closes the 2G row on 2
    // March.
    ecole->IntegreEleveDaspa(pupil, QStringLiteral("CENTRE"), QStringLiteral("3G"), QStringLiteral("3G"),
                             QStringLiteral("A"), Day(2025, 3, 3));
    const std::vector<EtudeLue> rows = EtudesDe(pupil);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].sortie, Day(2025, 3, 2));
    EXPECT_EQ(rows[4].classeDaspa, QStringLiteral("DASPA"));
    EXPECT_EQ(rows[4].sousClasseDaspa, QStringLiteral("A"));
    // The class and sub-class are carried over from one integration to the next, the grid is not.
    // On a first integration, started from the reception row, grilleDaspa is filled.
    EXPECT_TRUE(rows[4].grilleDaspa.isEmpty());

    // Has no study row and is created after Load(), so the loaded year cannot know him.
    const int stranger = AddPupil(QStringLiteral("Pas"), QStringLiteral("Ici"));
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the braced list could not be looped over.
    for (auto call : {+[](TEcole &e, int id) {
                          e.IntegreEleveDaspa(id, QStringLiteral("CENTRE"), QStringLiteral("2G"),
                                              QStringLiteral("2C"), QStringLiteral("A"), Day(2025, 1, 13));
                      },
                      +[](TEcole &e, int id) {
                          e.AnnuleIntegration(id, QStringLiteral("CENTRE"), QStringLiteral("2G"),
                                              QStringLiteral("2C"), QStringLiteral("A"));
                      }}) {
        // Caught by hand rather than with EXPECT_THROW because the message is checked too.
        // ADD_FAILURE does not stop the loop, so both writers are tried.
        try {
            call(*ecole, stranger);
            ADD_FAILURE() << "a pupil the year does not hold was written";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Aucun élève n'a été trouvé"));
        }
    }
}

// ModifieDatesEtude finds a row by its present class start and exit dates, then gives it new ones.
// The enrolment of the whole year follows the earliest class start.
TEST_F(DaspaDb, TheDatesOfAStudyRowChangeAndTheYearsEnrolmentFollows)
{
    const auto ecole = Load();
    // Describes the open row: started on 1 October, exit date left empty. The empty date is part
    // of the search and has to match a row without exit.
    tEtudeEleve open;
    open.DATE_INS_CLASSE = Day(2024, 10, 1);
    // The open row moves first, from 1 to 7 October. The earlier row can then be stretched to 6
    // October without the two overlapping between the calls.
    ecole->ModifieDatesEtude(pupil, open, Day(2024, 10, 7), TDateTime());
    tEtudeEleve early;
    early.DATE_INS_CLASSE = Day(2024, 8, 26);
    early.DATE_SORTIE = Day(2024, 9, 30);
    // The year's first class day goes from 26 to 28 August here, so this one call must also
    // rewrite the enrolment of the open row, which it was not asked to change.
    ecole->ModifieDatesEtude(pupil, early, Day(2024, 8, 28), Day(2024, 10, 6));
    const std::vector<EtudeLue> rows = EtudesDe(pupil);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].insClasse, Day(2024, 10, 7));
    EXPECT_TRUE(rows[2].sortie.IsZero()); // found although its exit date is empty
    EXPECT_EQ(rows[1].insClasse, Day(2024, 8, 28));
    EXPECT_EQ(rows[1].sortie, Day(2024, 10, 6));
    // Every row of the year starts on the first day in a class of the year.
    EXPECT_EQ(rows[1].inscription, Day(2024, 8, 28));
    EXPECT_EQ(rows[2].inscription, Day(2024, 8, 28));
    EXPECT_EQ(rows[0].inscription, Day(2024, 3, 4)); // last year's row untouched
}

// ---------------------------------------------------------------- failures

// A writer whose later statement fails leaves the pupil as it was.
TEST_F(DaspaDb, AWriterInterruptedBetweenStatementsLeavesNoHalfWrittenPupil)
{
    // The three cases below write the class code PANNE, and with this in place each of those
    // writes is expected to fail.
    InstallePanneEtudes();
    const auto ecole = Load();
    struct Case
    {
        const char *name;
        // How many message boxes the writer shows before the exception reaches the caller. The
        // change of class shows one, the other two none.
        int boxes;
        // A std::function, since the lambdas of the table all have different types. They capture
        // the loaded school by reference, so it has to outlive the loop.
        std::function<void()> write;
    };
    const Case cases[] = {
        {"change of class", 1,
         [&] {
             ecole->ChangeClasseEleve(ecole->GetEleveById(pupil), QStringLiteral("PANNE"),
                                      QStringLiteral("X"), Day(2025, 1, 15), QStringLiteral("A"), QString(),
                                      QString(), QStringLiteral("CENTRE"), QString(), QString());
         }},
        {"integration", 0,
         [&] {
             ecole->IntegreEleveDaspa(pupil, QStringLiteral("CENTRE"), QStringLiteral("PANNE"),
                                      QStringLiteral("X"), QStringLiteral("A"), Day(2025, 1, 13));
         }},
        {"study row", 0,
         [&] {
             ecole->SaveEtudeEleve(pupil, QStringLiteral("PANNE"), QStringLiteral("X"), Day(2024, 9, 2),
                                   QStringLiteral("A"), QString(), QString(), QStringLiteral("CENTRE"),
                                   QString(), QString(), QString(), false, 0);
         }},
    };
    // Taken once for all cases: if one of them left something behind, the comparisons of the
    // following ones would fail as well.
    const QStringList before = Resumes(pupil);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.boxes; ++i)
            boxes.Script(MessageAnswer::Ok);
        // The boxes of earlier cases stay in the list, so the check compares the growth and not
        // the total.
        const int shown = boxes.Shown().size();
        EXPECT_THROW(c.write(), Exception);
        EXPECT_EQ(boxes.Shown().size(), shown + c.boxes);
        EXPECT_EQ(Resumes(pupil), before);
        // A transaction left open would swallow the writes of the next case, and its half-done
        // work would still be visible on this connection.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    }
}

// Several class definitions may describe the same period. The loader merges them into one entry
// per year and period, sorted, in an array of six.
TEST_F(YearDb, TheDaspaReportCardPeriodsComeFromItsTwoModels)
{
    int nextId = 0;
    // Writes one class definition with its periods. Each call draws its own id, so two definitions
    // can share a model and a year and still stand for different classes.
    auto definition = [&](int modele, int annee,
                          std::initializer_list<std::tuple<int, TDateTime, TDateTime>> periodes) {
        const int id = ++nextId;
        Exec(QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                            "ANNEESCOLAIRE) VALUES (%1, 'DASPA', 'DASPA', %2, %3)")
                 .arg(id)
                 .arg(modele)
                 .arg(annee));
        for (const auto &[num, debut, fin] : periodes)
            Exec(QStringLiteral(
                     "INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, DATE_DEBUT, "
                     "DATE_FIN) VALUES (%1, %2, '%3', '%4')")
                     .arg(id)
                     .arg(num)
                     .arg(debut.ToDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00"),
                          fin.ToDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00")));
    };
    // Period 2 starts on 20 December, the day period 1 ends, and is expected from the 21st. Period
    // 4 is not among the entries expected below.
    definition(308, 2024,
               {{1, Day(2024, 9, 2), Day(2024, 12, 20)},
                {2, Day(2024, 12, 20), Day(2025, 3, 28)},
                {3, Day(2025, 3, 31), Day(2025, 6, 27)},
                {4, Day(2025, 6, 30), Day(2025, 7, 4)}});
    // Joined with the definition above, period 1 runs from 2 September to 20 December: the later
    // end wins over 13 December.
    definition(308, 2024, {{1, Day(2024, 9, 2), Day(2024, 12, 13)}}); // another class, other dates
    definition(308, 2023, {{1, Day(2023, 9, 4), Day(2023, 12, 22)}});
    definition(308, 2022, {{1, Day(2022, 9, 5), Day(2022, 12, 23)}}); // too old
    definition(801, 2024, {{1, Day(2024, 9, 9), Day(2024, 12, 6)}});  // the older model
    const auto ecole = Load();

    struct Attendu
    {
        int annee, periode;
        TDateTime debut, fin;
    };
    // Takes the array by reference with its size, so the compiler refuses one of another length.
    // Entries past the expected ones must have year 0, the mark of an unused entry.
    auto verifie = [](const TPeriodeDaspa(&lues)[6], std::initializer_list<Attendu> attendus) {
        size_t i = 0;
        for (const Attendu &a : attendus) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lues[i].AnneeScolaire, a.annee);
            EXPECT_EQ(lues[i].Periode, a.periode);
            EXPECT_EQ(lues[i].DateDebut, a.debut);
            EXPECT_EQ(lues[i].DateFin, a.fin);
            ++i;
        }
        for (; i < 6; ++i)
            EXPECT_EQ(lues[i].AnneeScolaire, 0);
    };
    TPeriodeDaspa periodes[6];
    ecole->ChargePeriodesDaspa(periodes);
    // One entry per year and period, the class definitions' dates joined;
    // a period starting on or before the end of the one before it in the
    // same year starts the day after.
    verifie(periodes, {{2023, 1, Day(2023, 9, 4), Day(2023, 12, 22)},
                       {2024, 1, Day(2024, 9, 2), Day(2024, 12, 20)},
                       {2024, 2, Day(2024, 12, 21), Day(2025, 3, 28)},
                       {2024, 3, Day(2025, 3, 31), Day(2025, 6, 27)}});

    TPeriodeDaspa une;
    ecole->GetPeriodeDaspa(2024, 2, une);
    EXPECT_EQ(une.DateDebut, Day(2024, 12, 21));
    // The variable still holds period 2 from the call before, so a year of 0 shows that a period
    // not found clears the result.
    ecole->GetPeriodeDaspa(2024, 4, une);
    EXPECT_EQ(une.AnneeScolaire, 0);

    // Adds three periods to the one of 2023 and the three of 2024, seven in all for six places.
    // They are written after Load(), so the loader must read the database again on each call.
    definition(308, 2025, {{1, Day(2025, 9, 1), Day(2025, 12, 19)},
                           {2, Day(2026, 1, 5), Day(2026, 3, 27)},
                           {3, Day(2026, 3, 30), Day(2026, 6, 26)}});
    try {
        ecole->ChargePeriodesDaspa(periodes);
        ADD_FAILURE() << "a seventh period was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Le nombre maximal de périodes (6) a été dépassé. Veuillez contacter "
                                 "votre responsable Quio."));
    }
    // The array is filled up to its last place before the exception: one entry for 2023, three for
    // 2024, then periods 1 and 2 of 2025.
    EXPECT_EQ(periodes[5].AnneeScolaire, 2025);

    // With model 308 gone, the dates come from model 801. The same array is used again, so the
    // entries of the overfull load must also have been cleared.
    Exec(QStringLiteral("DELETE FROM BULLETIN_CLASSE WHERE MODELEID = 308"));
    ecole->ChargePeriodesDaspa(periodes);
    verifie(periodes, {{2024, 1, Day(2024, 9, 9), Day(2024, 12, 6)}});
}

// The replacement reaches three tables: study rows, report card definitions and class subjects. In
// each case it is limited to the loaded year.
TEST_F(YearDb, AGridCodeIsReplacedInTheYearsRowsOnly)
{
    const int id = AddPupil(QStringLiteral("Ancienne"), QStringLiteral("Grille"));
    // A row with the same class and grid codes one year earlier, which must keep the old code.
    Etude past;
    past.year = kYear - 1;
    past.classe = QStringLiteral("1G");
    past.grille = QStringLiteral("1C");
    AddStudy(id, past);
    Exec(QStringLiteral(
             "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, ANNEESCOLAIRE) "
             "VALUES (1, '1G', '1C', 1, %1), (2, '1G', '1C', 1, %2)")
             .arg(kYear)
             .arg(kYear - 1));
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, CODEETUDE, CODEGRILLE, "
                        "ANNEESCOLAIRE) VALUES (900001, 1, '1G', '1C', %1)")
             .arg(kYear));
    // Counted before the replacement, so the number of renamed rows can be compared with it. Zero
    // would make that comparison meaningless, hence the ASSERT that follows.
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE CLASSE_CODE = '1G' AND "
                                           "GRILLE_CODE = '1C' AND ANNEE_SCOLAIRE = %1")
                                .arg(kYear))
                         .toInt();
    ASSERT_GT(rows, 0);
    const auto ecole = Load();
    ecole->RemplaceCodeGrille(QStringLiteral("1G"), QStringLiteral("1C"), QStringLiteral("1C-SP"));
    auto count = [](const char *table, const char *where) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                          .arg(QLatin1String(table), QLatin1String(where)))
            .toInt();
    };
    // The years are written out here: 2024 is kYear and 2023 the year before. They have to change
    // together with the fixture's year.
    EXPECT_EQ(count("ETUDES", "GRILLE_CODE = '1C-SP' AND ANNEE_SCOLAIRE = 2024"), rows);
    EXPECT_EQ(count("ETUDES", "GRILLE_CODE = '1C' AND ANNEE_SCOLAIRE = 2023"), 1);
    EXPECT_EQ(count("BULLETIN_CLASSE", "CODEGRILLE = '1C-SP'"), 1);
    EXPECT_EQ(count("BULLETIN_CLASSE", "CODEGRILLE = '1C' AND ANNEESCOLAIRE = 2023"), 1);
    EXPECT_EQ(count("MATIERES_CLASSES", "CODEGRILLE = '1C-SP'"), 1);
}

// The trade data go from one grid to another within a class. The class code counts as much as the
// grid code, since CIBLE exists in two classes.
TEST_F(YearDb, AGridTakesTheTradeDataOfAnotherGridOfItsClass)
{
    AddClassCode(QStringLiteral("SP3"), QStringLiteral("SOURCE"), 3, 3);
    AddClassCode(QStringLiteral("SP3"), QStringLiteral("CIBLE"), 3, 3);
    AddClassCode(QStringLiteral("SP4"), QStringLiteral("CIBLE"), 3, 4);
    // Selects on the grid code alone, which is enough because SOURCE is created for SP3 and not
    // for SP4.
    Exec(QStringLiteral("UPDATE GRILLE SET METIER = 'Boulanger', SECTEUR_PROFESS = 'Alimentation', "
                        "GROUPE_PROFESS = 'Boulangerie', PHASE = '2' WHERE GRILLE_CODE = 'SOURCE'"));
    const auto ecole = Load();
    ecole->CopieInfosGrille(QStringLiteral("SP3"), QStringLiteral("SOURCE"), QStringLiteral("CIBLE"));
    // Another class's grid of that code, and a source that does not exist, change nothing.
    ecole->CopieInfosGrille(QStringLiteral("SP4"), QStringLiteral("SOURCE"), QStringLiteral("CIBLE"));
    // In SQL a null joined to a text gives null, so each column goes through COALESCE. A grid
    // without any of the four values reads as "|||".
    auto grid = [](const char *classe) {
        return Scalar(QStringLiteral(
                          "SELECT COALESCE(METIER, '') || '|' || COALESCE(SECTEUR_PROFESS, '') || '|' || "
                          "COALESCE(GROUPE_PROFESS, '') || '|' || COALESCE(PHASE, '') FROM GRILLE "
                          "WHERE CLASSE_CODE = '%1' AND GRILLE_CODE = 'CIBLE'")
                          .arg(QLatin1String(classe)))
            .toString();
    };
    EXPECT_EQ(grid("SP3"), QStringLiteral("Boulanger|Alimentation|Boulangerie|2"));
    EXPECT_EQ(grid("SP4"), QStringLiteral("|||"));
}

// SetClasseDaspa writes to two rows at once: the reception class named on the integration, and the
// grid and sub-class of the reception row that was left for it.
TEST_F(DaspaDb, TheFilesDaspaClassGoesOnTheOpenRowAndTheLastReceptionRow)
{
    const auto ecole = Load();
    // Closes the second reception row on 12 January, so that both reception rows are now closed
    // and the writer has to choose between them.
    ecole->IntegreEleveDaspa(pupil, QStringLiteral("CENTRE"), QStringLiteral("2G"), QStringLiteral("2C"),
                             QStringLiteral("A"), Day(2025, 1, 13));
    ecole->SetClasseDaspa(pupil, QStringLiteral("DASPA"), QStringLiteral("DASPA-2"), QStringLiteral("B"));
    const std::vector<EtudeLue> rows = EtudesDe(pupil);
    ASSERT_EQ(rows.size(), 4u);
    // The open row (the integration) names the file's DASPA class...
    EXPECT_EQ(rows[3].classe, QStringLiteral("2G"));
    EXPECT_EQ(rows[3].classeDaspa, QStringLiteral("DASPA"));
    EXPECT_EQ(rows[3].sousClasseDaspa, QStringLiteral("B"));
    // ...and the reception row changed last takes its grid and sub-class,
    // the one closed in September keeps its own.
    EXPECT_EQ(rows[2].grille, QStringLiteral("DASPA-2"));
    EXPECT_EQ(rows[2].sousClasse, QStringLiteral("B"));
    EXPECT_EQ(rows[1].grille, QStringLiteral("DASPA"));
    EXPECT_EQ(rows[1].sousClasse, QStringLiteral("A"));
    EXPECT_EQ(rows[0].classe, QStringLiteral("3G")); // last year's row as it was
    EXPECT_EQ(rows[0].sousClasseDaspa, QStringLiteral("A"));
}
