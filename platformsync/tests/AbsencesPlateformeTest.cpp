// The absence files: one rule for the type and justification elements, the
// rows a file reads (models kept at school, entries made from the platform,
// cleared entries, windows of DATE_MODIF), the repair of undated entries,
// and the three uploads against the fake platform, with a refusal in the
// middle.

#include "platformsync/tests/PresencesFixture.h"

#include "platformsync/AbsencesMensuelles.h"
#include "platformsync/AbsencesPlateforme.h"

#include <QRegularExpression>

namespace {

using fakeplatform::Reponse;
using fakeplatform::Statut;
using presencestest::PresencesFixture;
using presencestest::Records;
using presencestest::Valide;
using synchrotest::LignesLog;

// "t" + type_absence and "j" + flg_justifie, in order.
QString AbsTestPaires(const TLigneAbsencePlateforme &l, bool avecLmv)
{
    QStringList out;
    // The pairs keep the order and the repetitions of the rule: type 3 then justified 1 reads "t3
    // j1", and an entry without pairs gives an empty text. An element with any name other than
    // type_absence is shown as "j".
    for (const auto &[element, valeur] : TypeEtJustification(l, avecLmv))
        out << (qstrcmp(element, "type_absence") == 0 ? QStringLiteral("t") : QStringLiteral("j")) +
                   QString::number(valeur);
    return out.join(QLatin1Char(' '));
}

// Feeds one row at a time to TypeEtJustification. Lateness and absence give their type, then 1 or
// 0 as the model is valid or not; without a justification, a presence gives only "j0". An
// information model (type 2) turns this round: a presence gives "t1 j1" and an absence gives
// nothing. The platform's mark adds a second "t1 j1", but only when the caller asks for it.
TEST(TypeEtJustificationAbsence, OneRuleForEveryAbsenceFile)
{
    // In the table, a typeJustif of -1 stands for no justification and a statut of 9 for a cleared
    // entry. The expected text uses the notation of AbsTestPaires, where an empty string means
    // that no pair is written.
    const struct
    {
        const char *cas;
        int valide, typeJustif, typeAbsence, statut;
        bool lmv, avecLmv;
        const char *attendu;
    } cas[] = {
        {"late, no justification", 0, -1, kRetard, 1, false, true, "t2 j0"},
        {"absent, no justification", 0, -1, kAbsent, 1, false, true, "t3 j0"},
        {"present, no justification", 0, -1, kPresent, 1, false, true, "j0"},
        {"cleared entry", 0, -1, 0, 9, false, true, "j0"},
        {"absent, valid general model", 1, 0, kAbsent, 1, false, true, "t3 j1"},
        {"absent, valid counted excuse", 1, 1, kAbsent, 1, false, true, "t3 j1"},
        {"absent, refused model", 0, 0, kAbsent, 1, false, true, "t3 j0"},
        {"absent under an information model", 1, 2, kAbsent, 1, false, true, ""},
        {"late, valid model", 1, 1, kRetard, 1, false, true, "t2 j1"},
        {"late, refused model", 0, 0, kRetard, 1, false, true, "t2 j0"},
        {"present under an information model", 1, 2, kPresent, 1, false, true, "t1 j1"},
        {"present under a general model", 1, 0, kPresent, 1, false, true, ""},
        {"platform presence", 1, 2, kPresent, 1, true, true, "t1 j1 t1 j1"},
        {"platform presence, day-by-day file", 1, 2, kPresent, 1, true, false, "t1 j1"},
        {"platform absence set back, excluded model", 0, 0, kAbsent, 1, true, true, "t3 j0 t1 j1"},
    };
    for (const auto &c : cas) {
        TLigneAbsencePlateforme l;
        l.Valide = c.valide;
        l.TypeJustif = c.typeJustif;
        l.TypeAbsence = c.typeAbsence;
        l.Statut = c.statut;
        l.Lmv = c.lmv;
        // The case's name is added to the message, since all the rows share this one expectation.
        EXPECT_EQ(AbsTestPaires(l, c.avecLmv), QString::fromLatin1(c.attendu)) << c.cas;
    }
}

TEST(ModelesExclusAbsences, ListOfIntegersOrTheFixedPresenceModels)
{
    // A blank setting, even one made of spaces, falls back on the fixed models. A filled one
    // replaces them, with spaces around the numbers ignored.
    EXPECT_EQ(ModelesExclusPlateforme(QString()), (QList<int>{18, 19}));
    EXPECT_EQ(ModelesExclusPlateforme(QStringLiteral("  ")), (QList<int>{18, 19}));
    EXPECT_EQ(ModelesExclusPlateforme(QStringLiteral("7, 18 ,19")), (QList<int>{7, 18, 19}));
    // One item that is not an integer, or an empty one between two commas, refuses the whole list.
    // The result then has no value, which a caller can tell apart from the default list.
    EXPECT_FALSE(ModelesExclusPlateforme(QStringLiteral("18,19) OR (1=1")).has_value());
    EXPECT_FALSE(ModelesExclusPlateforme(QStringLiteral("18,,19")).has_value());
}

// Gives the tests of the three uploads a common register and a way to write the records they
// expect. Dates, pupils, models and the fake platform come from PresencesFixture.
class AbsencesPlateformeTest : public PresencesFixture
{
protected:
    // Pupil A's day of 8 October and pupil B's of 9 and 10 October, dated
    // after SYNCH_ABS except one.
    void Registre()
    {
        // Ten entries, of which seven are sent under the default setting. Pupil A's period 5 is
        // held back by its model, pupil B's period 2 by its old modification date, and the one of
        // 14 August by the start of the year.
        const TDateTime modif = Moment(2024, 10, 8, 10);
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 1, kAbsent, m_medical, modif);
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 2, kRetard, 0, modif);
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 3, kAbsent, m_refuse, modif);
        // The last argument marks an entry made from the platform, which is why its record carries
        // the pair "t1 j1" twice.
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 4, kPresent, kModelePresent, modif, true);
        // An absence under the lunch model, which the default setting keeps at school.
        // TheSettingChoosesTheModelsThatStayAtSchool relies on it to show that a setting replaces
        // that default.
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 5, kAbsent, kModelePresentRepas, modif);
        AjouteSupprimee(Eleve(1), Jour(2024, 10, 9), 1, modif);
        // Modified on 30 August, before the stored synchronisation, so it is not among the changes
        // although its day lies within the year.
        AjouteAbsence(Eleve(1), Jour(2024, 10, 9), 2, kAbsent, 0, Moment(2024, 8, 30, 9));
        AjouteAbsence(Eleve(1), Jour(2024, 10, 9), 3, kPresent, m_info, modif);
        AjouteAbsence(Eleve(1), Jour(2024, 10, 10), 1, kRetard, m_excuse, modif);
        // Before the year: never sent.
        AjouteAbsence(Eleve(1), Jour(2024, 8, 14), 1, kAbsent, 0, modif);
    }
    // Short form for pupil A's day of 8 October, where only the period, the pairs and the status
    // vary.
    QString A(int p, const char *paires, int statut = 1) const
    {
        return Ligne(Eleve(0), "2024-10-08", p, paires, statut);
    }
    // Builds a record as text, to be compared whole with what Records returns, so the order of the
    // elements counts. Status 1 is an entry and 9 a cleared one; the default modification date is
    // the one Registre uses.
    static QString Ligne(int eleve, const char *jour, int p, const char *paires, int statut = 1,
                         const char *modif = "2024-10-08 10:00:00")
    {
        QString r = QStringLiteral("<ideleve>%1</ideleve><date_absence>%2 00:00:00</date_absence><periode>%3</periode>")
                        .arg(eleve)
                        .arg(QString::fromLatin1(jour))
                        .arg(p);
        // "t3 j1" becomes a type_absence of 3 followed by a flg_justifie of 1. Empty parts are
        // skipped, so an empty text adds no element between the period and the date.
        for (const QString &paire : QString::fromLatin1(paires).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r += paire.startsWith(QLatin1Char('t'))
                     ? QStringLiteral("<type_absence>%1</type_absence>").arg(paire.mid(1))
                     : QStringLiteral("<flg_justifie>%1</flg_justifie>").arg(paire.mid(1));
        return r + QStringLiteral("<date_modif>%1</date_modif><statut>%2</statut>")
                       .arg(QString::fromLatin1(modif))
                       .arg(statut);
    }
};

TEST_F(AbsencesPlateformeTest, ChangedEntriesGoInOneFileAndTheStartIsStored)
{
    Registre();
    // Taken before the upload, to check that the date stored afterwards is not earlier than the
    // start of the run.
    const TDateTime avant = m_moteur->HeureServeur();
    ASSERT_TRUE(EnvoieAbsences(*m_moteur, m_ecole.get())) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QList<QByteArray> fichiers = FichiersRecus();
    ASSERT_EQ(fichiers.size(), 1);
    const auto [code, sortie] = Valide("absences.xsd", fichiers.at(0));
    EXPECT_EQ(code, 0) << sortie.toStdString();
    // Compares the full list, so the order is checked too: pupil A before pupil B, then by day and
    // period, with the cleared entry in its place among the others.
    EXPECT_EQ(Records(fichiers.at(0)),
              (QStringList{A(1, "t3 j1"), A(2, "t2 j0"), A(3, "t3 j0"), A(4, "t1 j1 t1 j1"),
                           Ligne(Eleve(1), "2024-10-09", 1, "j0", 9), Ligne(Eleve(1), "2024-10-09", 3, "t1 j1"),
                           Ligne(Eleve(1), "2024-10-10", 1, "t2 j1")}));
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral(" absences ")).size(), 2); // startsynchro, upload
    // Dates count in days, so 2.0 / 86400 allows two seconds for rounding.
    EXPECT_GE(SynchAbs() - avant, -2.0 / 86400);
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("7 Absences synchronisées"));
}

TEST_F(AbsencesPlateformeTest, ASettingThatIsNotAListFailsTheStepAndSendsNothing)
{
    Registre();
    // The semicolon makes the value unreadable as a comma-separated list. The step must then fail
    // rather than fall back on the default models, which could send entries the school meant to
    // keep.
    synchrotest::Param(QStringLiteral("JUS_EX_LMV"), QStringLiteral("18;19"));
    const TDateTime avant = SynchAbs();
    EXPECT_FALSE(EnvoieAbsences(*m_moteur));
    EXPECT_TRUE(FichiersRecus().isEmpty());
    // The mark does not move, so the same entries are still due once the setting can be read.
    EXPECT_EQ(SynchAbs(), avant);
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut absences nok")));
    EXPECT_TRUE(LignesLog().front().Message.contains(QStringLiteral("JUS_EX_LMV")));
}

TEST_F(AbsencesPlateformeTest, TheSettingChoosesTheModelsThatStayAtSchool)
{
    Registre();
    // The setting now names the medical model alone. It replaces the default list: period 1 stays
    // at school and the lunch entry, held back before, goes out.
    synchrotest::Param(QStringLiteral("JUS_EX_LMV"), QString::number(m_medical));
    ASSERT_TRUE(EnvoieAbsences(*m_moteur));
    const QStringList r = Records(FichiersRecus().at(0));
    EXPECT_FALSE(r.contains(A(1, "t3 j1")));
    // The lunch model is an information one: the entry goes, without a pair.
    EXPECT_TRUE(r.contains(A(5, ""))) << r.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AbsencesPlateformeTest, UndatedEntriesTakeTheLastSynchronisationWeekByWeek)
{
    // Three entries without a modification date: two within the weeks the repair goes through, and
    // one of 20 July beyond them.
    AjouteAbsence(Eleve(0), Jour(2024, 9, 10), 1, kAbsent, 0, std::nullopt);
    AjouteAbsence(Eleve(0), Jour(2025, 7, 10), 1, kAbsent, 0, std::nullopt);
    AjouteAbsence(Eleve(0), Jour(2025, 7, 20), 1, kAbsent, 0, std::nullopt);
    ASSERT_TRUE(HasAbsencesSansDateModif(*m_moteur));
    CompleteDatesModifAbsences(*m_moteur);
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DATE_ABS, DATE_MODIF FROM ABSENCES ORDER BY DATE_ABS"));
    q.Open();
    // The stored synchronisation plus one second, so that a repaired entry counts as modified
    // after it and is taken by the next upload.
    const TDateTime marque = Moment(2024, 9, 1, 8) + 1.0 / 86400;
    ASSERT_FALSE(q.Eof());
    // The tolerance of 1e-6 day is about 0.09 s, tight enough to prove that the added second is
    // there.
    EXPECT_NEAR(q.Fields(1).AsDateTime().Value(), marque.Value(), 1e-6);
    q.Next();
    EXPECT_NEAR(q.Fields(1).AsDateTime().Value(), marque.Value(), 1e-6);
    q.Next();
    // After the last week that ends before 15 July: left undated.
    EXPECT_TRUE(q.Fields(1).IsNull());
    // The entry of 20 July is still undated, so the question keeps its answer after the repair.
    EXPECT_TRUE(HasAbsencesSansDateModif(*m_moteur));
}

// A day at a time: the window of SYNCH_ABS, a day's file, the stored end.
class AbsencesParJourTest : public AbsencesPlateformeTest
{
protected:
    // Sets the last synchronisation the given number of days back and puts one entry in each of
    // the three following days, 0.1 day (2 h 24) after each day's start. The period, 1 to 3, then
    // tells which day a record comes from.
    void Ecart(double jours)
    {
        m_debut = m_moteur->HeureServeur() - jours;
        FixeSynchAbs(m_debut);
        // Read back after storing, so that the entries and the expectations start from the value
        // the upload will read, with its stored precision.
        m_debut = SynchAbs();
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 1, kAbsent, 0, m_debut + 0.1);
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 2, kAbsent, 0, m_debut + 1.1);
        AjouteAbsence(Eleve(0), Jour(2024, 10, 8), 3, kAbsent, 0, m_debut + 2.1);
    }
    TDateTime m_debut;
};

TEST_F(AbsencesParJourTest, TwoWholeDaysGoInTwoFilesAndTheEndOfTheSecondIsStored)
{
    // Two days and five hours hold two whole days. The third entry, at 2 days 2 h 24, is already
    // in the past, but its day is not complete, so it waits for a later run.
    Ecart(2 + 5.0 / 24);
    ASSERT_TRUE(EnvoieAbsencesParJour(*m_moteur));
    const QList<QByteArray> fichiers = FichiersRecus();
    ASSERT_EQ(fichiers.size(), 2);
    EXPECT_EQ(Records(fichiers.at(0)).size(), 1);
    EXPECT_TRUE(Records(fichiers.at(0)).at(0).contains(QStringLiteral("<periode>1</periode>")));
    EXPECT_TRUE(Records(fichiers.at(1)).at(0).contains(QStringLiteral("<periode>2</periode>")));
    EXPECT_EQ(Valide("absences.xsd", fichiers.at(1)).first, 0);
    // The mark stops at the end of the last whole day and not at the present time; otherwise the
    // entries of the unfinished day would be skipped.
    EXPECT_NEAR(SynchAbs().Value(), (m_debut + 2).Value(), 2.0 / 86400);
    EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut absences1day ok"));
}

TEST_F(AbsencesParJourTest, LessThanADaySendsNoFileAndAnswersFalse)
{
    // After 20 hours no day is complete. The answer is false because nothing was sent, yet the
    // step is reported as ok to the platform and the mark stays where it was.
    Ecart(20.0 / 24);
    EXPECT_FALSE(EnvoieAbsencesParJour(*m_moteur));
    EXPECT_TRUE(FichiersRecus().isEmpty());
    EXPECT_EQ(m_plateforme->Actions().last(), QStringLiteral("setstatut absences1day ok"));
    EXPECT_NEAR(SynchAbs().Value(), m_debut.Value(), 1.0 / 86400);
}

TEST_F(AbsencesParJourTest, ARefusedDayStopsTheRunAndKeepsTheDaysBefore)
{
    // Three whole days are due. The platform accepts the first upload and refuses the second, so
    // the third day is never tried.
    Ecart(3 + 1.0 / 24);
    m_plateforme->RepondSuite(QStringLiteral("upload"), {{200, Statut(200)}, {200, Statut(500)}});
    EXPECT_FALSE(EnvoieAbsencesParJour(*m_moteur));
    // The refused file counts among those received: the refusal comes in answer to the upload. The
    // mark moves only to the end of the first day, so the next run starts again with the refused
    // one.
    EXPECT_EQ(FichiersRecus().size(), 2);
    EXPECT_NEAR(SynchAbs().Value(), (m_debut + 1).Value(), 2.0 / 86400);
    EXPECT_FALSE(m_plateforme->Actions().contains(QStringLiteral("setstatut absences1day ok")));
}

// The whole year again, month by month.
class AbsencesMensuellesTest : public AbsencesPlateformeTest
{
protected:
    void Annee()
    {
        // Five entries at the edges of the period: the last day of August, September, a cleared
        // one in December, the last day of June, and 1 July, which no monthly file takes.
        const TDateTime modif = Moment(2024, 9, 2, 10);
        AjouteAbsence(Eleve(0), Jour(2024, 8, 31), 1, kAbsent, 0, modif);
        AjouteAbsence(Eleve(0), Jour(2024, 9, 2), 1, kRetard, 0, modif);
        AjouteSupprimee(Eleve(0), Jour(2024, 12, 3), 2, modif);
        AjouteAbsence(Eleve(0), Jour(2025, 6, 30), 1, kPresent, kModelePresent, modif, true);
        AjouteAbsence(Eleve(0), Jour(2025, 7, 1), 1, kAbsent, 0, modif);
    }
};

TEST_F(AbsencesMensuellesTest, ElevenMonthsFromAugustToJuneThenTheStartIsStored)
{
    Annee();
    const TDateTime avant = SynchAbs();
    const TDateTime heure = m_moteur->HeureServeur();
    ASSERT_TRUE(EnvoieAbsencesMensuelles(*m_moteur, m_ecole.get()));
    const QList<QByteArray> fichiers = FichiersRecus();
    ASSERT_EQ(fichiers.size(), 11);
    const char *modif = "2024-09-02 10:00:00";
    // The index is the month's rank from August: 0 is August, 1 September, 4 December and 10 June.
    EXPECT_EQ(Records(fichiers.at(0)), QStringList{Ligne(Eleve(0), "2024-08-31", 1, "t3 j0", 1, modif)});
    EXPECT_EQ(Records(fichiers.at(1)), QStringList{Ligne(Eleve(0), "2024-09-02", 1, "t2 j0", 1, modif)});
    EXPECT_EQ(Records(fichiers.at(4)), QStringList{Ligne(Eleve(0), "2024-12-03", 2, "j0", 9, modif)});
    EXPECT_EQ(Records(fichiers.at(10)), QStringList{Ligne(Eleve(0), "2025-06-30", 1, "t1 j1 t1 j1", 1, modif)});
    // A month without entries still gets its upload, with a valid file that holds no record.
    for (int i : {2, 3, 5, 6, 7, 8, 9}) {
        EXPECT_TRUE(Records(fichiers.at(i)).isEmpty()) << i;
        EXPECT_EQ(Valide("absences.xsd", fichiers.at(i)).first, 0);
    }
    EXPECT_EQ(Valide("absences.xsd", fichiers.at(10)).first, 0);
    // The date must have changed and must not be earlier than the start of the run, within two
    // seconds.
    EXPECT_NE(SynchAbs(), avant);
    EXPECT_GE(SynchAbs() - heure, -2.0 / 86400);
    // Four of the five entries are counted, as the one of 1 July is left out.
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("4 Absences synchronisées"));
    EXPECT_FALSE(m_plateforme->Actions().join(QLatin1Char('\n')).contains(QStringLiteral("setstatut")));
}

TEST_F(AbsencesMensuellesTest, ARefusedMonthEndsTheRunWithoutStoringTheDate)
{
    Annee();
    const TDateTime avant = SynchAbs();
    // Four months are accepted and the fifth, December, is refused.
    std::vector<Reponse> suite(4, Reponse{200, Statut(200)});
    suite.push_back({200, Statut(605)});
    m_plateforme->RepondSuite(QStringLiteral("upload"), suite);
    EXPECT_FALSE(EnvoieAbsencesMensuelles(*m_moteur));
    EXPECT_EQ(FichiersRecus().size(), 5);
    // Each month opens its own synchronisation, the refused one included, and none is opened after
    // it.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("startsynchro")).size(), 5);
    // Unlike the day-by-day upload, the accepted months do not move the mark: it is stored only
    // after the whole year has gone through.
    EXPECT_EQ(SynchAbs(), avant);
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Erreur lors de la lecture du fichier sur la plateforme"));
    EXPECT_EQ(m_refus.size(), 1);
}

TEST(NomMoisAbsences, AugustFirstJulyLast)
{
    // Names follow the school year's order. July has one although the monthly upload ends with
    // June, and a rank past the twelfth month gives an empty text.
    EXPECT_EQ(NomMoisAbsences(0), QStringLiteral("août"));
    EXPECT_EQ(NomMoisAbsences(4), QStringLiteral("décembre"));
    EXPECT_EQ(NomMoisAbsences(11), QStringLiteral("juillet"));
    EXPECT_TRUE(NomMoisAbsences(12).isEmpty());
}

} // namespace
